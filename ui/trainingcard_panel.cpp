/*
 * Takes one training from an empty form to a written HTML report and empties the form again.
 * `start_training` fixes the start time and the report name, `end_training` takes the distance and
 * starts `archive` on a thread, and `render_contents` draws the form and follows m_status until
 * the form may be reset. The thread reads the form without a lock and reports back through the
 * atomic status, so it sets that as its last step. The free functions build names and texts from
 * their arguments alone.
 */
#include "ui/trainingcard_panel.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include <imgui.h>

#include "cab/train_table.h"
#include "core/log.h"
#include "core/replace_file.h"
#include "physics/vehicle_parameters.h"
#include "vehicle/dynamic_object.h"

namespace
{

constexpr char const* template_file = "report_template.html";
constexpr char const* reports_folder = "reports/";

// localtime_r fills the caller's own buffer where localtime would use a shared one; this matters
// because `archive` calls it off the main thread.
std::tm local_time(std::time_t Time)
{
    std::tm local{};
    localtime_r(&Time, &local);
    return local;
}

// The text of a form buffer up to its first NUL.
std::string text_of(std::string const& Buffer)
{
    // Without a NUL, find gives npos and the whole buffer is taken.
    return Buffer.substr(0, Buffer.find('\0'));
}

// The ranges are spelled out, so the locale has no say in which letters pass, as it would with
// isalnum.
bool plain_character(char Character)
{
    return (Character >= 'a' && Character <= 'z') || (Character >= 'A' && Character <= 'Z') ||
           (Character >= '0' && Character <= '9') || Character == '-' || Character == '_';
}

// Works byte by byte, so "Łódź" in UTF-8 becomes "____d__". Slashes and dots are replaced too,
// which keeps the word from adding a folder to the report's path. The cut at the NUL matters
// because `start_training` passes whole form buffers.
std::string plain_word(std::string_view Text)
{
    std::string word(Text.substr(0, Text.find('\0')));
    for (char& character : word)
    {
        if (!plain_character(character))
        {
            character = '_';
        }
    }
    return word;
}

bool read_whole(std::string const& File, std::string& Text)
{
    std::ifstream input(File, std::ios::binary);
    if (!input)
    {
        return false;
    }
    std::ostringstream bytes;
    // An empty file counts as read and gives an empty text.
    bytes << input.rdbuf();
    Text = bytes.str();
    return !input.bad();
}

// The kilometres the physics of the first train's vehicle has counted; 0 without a train.
float first_train_distance()
{
    // Empty slots are passed over and the first filled one decides; if that train has no vehicle
    // or no physics, later trains are not tried.
    for (auto const& cab : simulation::Trains)
    {
        if (cab != nullptr)
        {
            auto const* vehicle = cab->Vehicle;
            return vehicle != nullptr && vehicle->Physics != nullptr ? static_cast<float>(vehicle->Physics->Odometer)
                                                                     : 0.f;
        }
    }
    return 0.f;
}

} // namespace

std::string html_escaped(std::string_view Text)
{
    std::string escaped;
    escaped.reserve(Text.size());
    // Each input character is looked at once, so the "&" of a reference just written is not
    // escaped again: "a<b" becomes "a&lt;b".
    for (char const character : Text)
    {
        switch (character)
        {
        case '&': escaped += "&amp;"; break;
        case '<': escaped += "&lt;"; break;
        case '>': escaped += "&gt;"; break;
        case '"': escaped += "&quot;"; break;
        case '\'': escaped += "&#39;"; break;
        default: escaped += character; break;
        }
    }
    return escaped;
}

std::string report_date(std::tm const& Time)
{
    return std::to_string(Time.tm_year + 1900) + "-" + std::to_string(Time.tm_mon + 1) + "-" +
           std::to_string(Time.tm_mday);
}

std::string report_clock(std::tm const& Time)
{
    return std::to_string(Time.tm_hour) + ":" + std::to_string(Time.tm_min);
}

std::string training_report_name(std::tm const& Start, std::string_view Trainee, std::string_view Instructor)
{
    // The numbers are not padded, so different days can give the same digits: month 1, day 11 and
    // month 11, day 1 both read "111". `start_training` tells equal names apart with its suffix.
    return std::to_string(Start.tm_year + 1900) + std::to_string(Start.tm_mon + 1) + std::to_string(Start.tm_mday) +
           std::to_string(Start.tm_hour) + std::to_string(Start.tm_min) + "_" + plain_word(Trainee) + "_" +
           plain_word(Instructor);
}

std::string fill_report_template(std::string_view Template, training_form const& Form, std::string const& Date,
                                 std::string const& Start, std::string const& End, float Distance)
{
    // Only the text is escaped; the caption goes in as it stands, so it must be a literal and not
    // something typed into the form.
    auto const field = [](char const* Caption, std::string const& Text)
    { return std::string("<div><b>") + Caption + "</b>" + html_escaped(Text) + "</div><br />\n"; };
    std::string content = field("Miejsce: ", Form.place) + field("Data: ", Date) +
                          field("Czas: ", Start + " - " + End) +
                          field("Imię (imiona) i nazwisko szkolonego: ", Form.trainee) +
                          field("Data urodzenia: ", Form.birth_date) + field("Firma: ", Form.company) +
                          field("Imię i nazwisko instruktora: ", Form.instructor) +
                          field("Odcinek trasy: ", Form.segment);
    // The test comes before the rounding: 0.4 km still gets a line, reading "0 km", while 12.6 km
    // reads "13 km".
    if (Distance > 0.f)
    {
        std::ostringstream kilometres;
        kilometres << std::round(Distance);
        content += field("Przebyta odległość: ", kilometres.str() + " km");
    }
    content += "<div><b>Uwagi: </b><br />" + html_escaped(Form.remarks) + "</div>\n";

    std::string output;
    while (!Template.empty())
    {
        // When no "\n" is left, npos makes the rest of the template the last line, and removing
        // all of it ends the loop.
        auto const end = Template.find('\n');
        std::string_view const line = Template.substr(0, end);
        Template.remove_prefix(end == std::string_view::npos ? Template.size() : end + 1);
        // The marker must start the line; whatever follows it on that line is dropped.
        if (line.substr(0, 11) == "{{CONTENT}}")
        {
            output += content;
        }
        else
        {
            output += line;
        }
    }
    return output;
}

trainingcard_panel::trainingcard_panel(std::string Name, bool Is_open)
    : ui_panel(std::move(Name), Is_open), clock([] { return std::time(nullptr); })
{
    title = "Raport szkolenia";
    window_flags = 0;
    // Gives the text buffers their size before the first frame, as the input fields write straight
    // into them.
    reset();
}

trainingcard_panel::~trainingcard_panel()
{
    // The thread uses this object's members, and destroying a std::thread that is still joinable
    // ends the process.
    join();
}

void trainingcard_panel::join()
{
    if (m_archive.joinable())
    {
        m_archive.join();
    }
}

void trainingcard_panel::reset()
{
    started = false;
    m_status.exchange(0);
    report_name.clear();
    for (auto* buffer : {&place, &trainee, &birth_date, &company, &instructor, &segment})
    {
        // The strings keep their full size with NULs behind the text. ImGui edits them in place,
        // which leaves 255 bytes for a field and one for the NUL.
        buffer->assign(field_size, '\0');
    }
    remarks.assign(remarks_size, '\0');
    distance = 0.f;
}

training_form trainingcard_panel::form() const
{
    return {text_of(place),   text_of(trainee), text_of(birth_date), text_of(company),
            text_of(instructor), text_of(segment), text_of(remarks)};
}

void trainingcard_panel::start_training()
{
    start_time = clock();
    started = true;
    std::string const name = training_report_name(local_time(start_time), trainee, instructor);
    // a report of this name may exist from a start in the same minute: the new one gets a name of its own
    report_name = name;
    // Tries the bare name first, then "_2", "_3" and so on until no such file is on disk; the
    // bound keeps the search from running on without end.
    for (int copy = 2; std::filesystem::exists(std::filesystem::path(reports_folder) / (report_name + ".html")) &&
                       copy < 10000;
         ++copy)
    {
        report_name = name + "_" + std::to_string(copy);
    }
    // Any result but 1 becomes the status the modal shows. For 0 and below it offers OK, which
    // resets the form and with it the started training.
    int const result = start_recording();
    if (result != 1)
    {
        m_status.exchange(result);
        ImGui::OpenPopup(modal_title);
    }
}

void trainingcard_panel::end_training()
{
    // Set before the thread exists: set later, it could overwrite the outcome `archive` has
    // already stored and leave the modal waiting.
    m_status.exchange(2);
    distance = first_train_distance();
    // The thread of an earlier training stays joinable after it has finished, and assigning over a
    // joinable std::thread ends the process.
    join();
    m_archive = std::thread([this] { archive(); });
}

void trainingcard_panel::archive()
{
    std::string const date = report_date(local_time(start_time));
    std::string const start = report_clock(local_time(start_time));
    std::string const end = report_clock(local_time(clock()));

    std::string pattern;
    if (!read_whole(template_file, pattern))
    {
        write_error_log(std::string("Bad file: \"") + template_file + "\" cannot be read", log_type::file);
        m_status.exchange(0);
        return;
    }
    std::error_code error;
    // The error_code form does not throw on a file system error; an exception leaving this thread
    // would end the process. A folder that already exists is no error.
    std::filesystem::create_directories(reports_folder, error);
    std::filesystem::path const report = std::filesystem::path(reports_folder) / (report_name + ".html");
    if (error || !replace_file(report.string(), fill_report_template(pattern, form(), date, start, end, distance)))
    {
        write_error_log("Bad file: \"" + report.string() + "\" cannot be written", log_type::file);
        m_status.exchange(0);
        return;
    }
    // stop_recording gets the name before the status changes. Once the status is stored the main
    // thread may reset the form, so nothing may read the members after this.
    m_status.exchange(stop_recording(report_name));
}

void trainingcard_panel::render_contents()
{
    if (ImGui::BeginPopupModal(modal_title, nullptr, 0))
    {
        ImGui::SetWindowSize(ImVec2(-1.f, -1.f));
        // Read once, so that one frame's branches judge the same value although the archive thread
        // may change it meanwhile.
        int const now = m_status.load();
        bool ok = false;
        if (now == 1)
        {
            ImGui::CloseCurrentPopup();
            // A status of 1 means the thread has finished with the form. It is still unjoined
            // here; the next `end_training` or the destructor joins it.
            reset();
        }
        else if (now == 2)
        {
            ImGui::TextUnformatted("Proszę czekać, trwa archiwizacja nagrania...");
        }
        else if (now == 0)
        {
            ImGui::TextUnformatted("Error occured please contact with administrator!");
            ok = ImGui::Button("OK");
        }
        else if (now == -1)
        {
            ImGui::TextUnformatted("The recording of the training has not been archived, please do not start the "
                                   "next training before manually archiving the file!");
            ok = ImGui::Button("OK");
        }
        else if (now < -1)
        {
            ok = ImGui::Button("OK");
        }
        if (ok)
        {
            ImGui::CloseCurrentPopup();
            reset();
        }
        ImGui::EndPopup();
    }
    if (started)
    {
        auto const local = local_time(start_time);
        std::string const line = "Czas rozpoczęcia: " + report_date(local) + " " + report_clock(local);
        ImGui::TextUnformatted(line.c_str());
    }
    struct row
    {
        char const* caption;
        char const* id;
        std::string* buffer;
    };
    for (auto const& [caption, id, buffer] : {row{"Miejsce:", "##place", &place}, row{"Szkolony:", "##trainee", &trainee},
                                              row{"Data urodzenia:", "##birthdate", &birth_date},
                                              row{"Firma:", "##company", &company},
                                              row{"Instruktor:", "##instructor", &instructor},
                                              row{"Odcinek trasy:", "##segment", &segment}})
    {
        ImGui::TextUnformatted(caption);
        ImGui::SameLine();
        // The size includes the final NUL. The "##" ids show no label but keep the fields apart
        // for ImGui, the captions being drawn separately.
        ImGui::InputText(id, buffer->data(), buffer->size());
    }
    ImGui::TextUnformatted("Uwagi");
    ImGui::InputTextMultiline("##remarks", remarks.data(), remarks.size(), ImVec2(-1.f, 200.f));
    if (started)
    {
        if (ImGui::Button("Zakończ szkolenie"))
        {
            end_training();
            // Opened in the same window in which BeginPopupModal looks for it. As the modal is
            // handled at the top of this method, it appears from the next frame on.
            ImGui::OpenPopup(modal_title);
        }
    }
    else if (ImGui::Button("Rozpocznij szkolenie"))
    {
        start_training();
    }
}
