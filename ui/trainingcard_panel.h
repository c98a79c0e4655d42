#pragma once

// The training report window, "Raport szkolenia": the instructor fills in the form, starts the training and ends
// it; at the end a thread of its own writes the report "reports/" + name + ".html" from the template
// "report_template.html", whose "{{CONTENT}}" line becomes the form's contents (every text HTML-escaped). A modal
// window shows the archiving and its outcome by the status: 2 archiving, 1 archived (the form is reset), 0 a
// failure, -1 the recording not archived.
//
// The report name is the start's local year, month, day, hour and minute written together, "_", the trainee, "_",
// the instructor, every character but ASCII letters, digits, "-" and "_" turned into "_"; a name whose report
// exists already gets "_2", "_3", ... so that no report is ever overwritten.
//
// The captions are the system's own Polish texts and are not translated. Main thread, but for `archive`, which runs
// on the archive thread and reads the form, the start time and the name while the modal keeps them unchanged.

#include <atomic>
#include <ctime>
#include <functional>
#include <string>
#include <string_view>
#include <thread>

#include "application/ui_layer.h"

// The form's texts as the report shows them.
struct training_form
{
    std::string place;
    std::string trainee;
    std::string birth_date;
    std::string company;
    std::string instructor;
    std::string segment;
    std::string remarks;
};

// & < > " ' as character references.
std::string html_escaped(std::string_view Text);
// The name of a report started at the local time: see above (without the uniqueness suffix).
std::string training_report_name(std::tm const& Start, std::string_view Trainee, std::string_view Instructor);
// The template with its "{{CONTENT}}" lines (the first 11 characters) replaced by the content block of the form,
// every other line copied without its "\n". Date "y-m-d", start and end "h:m"; no distance line for 0 km or less.
std::string fill_report_template(std::string_view Template, training_form const& Form, std::string const& Date,
                                 std::string const& Start, std::string const& End, float Distance);
// "y-m-d" and "h:m" of a local time, plain decimal numbers.
std::string report_date(std::tm const& Time);
std::string report_clock(std::tm const& Time);

class trainingcard_panel : public ui_panel
{
public:
    static constexpr std::size_t field_size = 256;
    static constexpr std::size_t remarks_size = 4096;
    static constexpr char const* modal_title = "Zapisywanie danych";

    trainingcard_panel(std::string Name, bool Is_open);
    ~trainingcard_panel() override;
    trainingcard_panel(trainingcard_panel const&) = delete;
    trainingcard_panel& operator=(trainingcard_panel const&) = delete;

    void render_contents() override;
    // the outside recording of a training; none in this system: both report success
    virtual int start_recording() { return 1; }
    virtual int stop_recording(std::string const&) { return 1; }

    // the form emptied, not started, status 0, no name, distance 0
    void reset();
    // the report's name while a training runs, else null
    std::string const* recording_name() const { return started ? &report_name : nullptr; }

    // "Rozpocznij szkolenie" and "Zakończ szkolenie", as their buttons do; the end takes the distance from the
    // physics of the first train's vehicle
    void start_training();
    void end_training();
    // writes the report (on the archive thread) and sets the status
    void archive();
    // waits for a report being written
    void join();

    int status() const { return m_status.load(); }
    // the form's texts up to their first NUL
    training_form form() const;

    std::string place;
    std::string trainee;
    std::string birth_date;
    std::string company;
    std::string instructor;
    std::string segment;
    std::string remarks;
    std::time_t start_time{0};
    bool started{false};
    float distance{0.f};
    std::string report_name;
    // the clock of the start and the end; the system's own unless a test gives another
    std::function<std::time_t()> clock;

private:
    std::thread m_archive;
    std::atomic<int> m_status{0};
};
