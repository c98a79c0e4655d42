// The training report: its name from the start and the form, the report written from the template on the archive
// thread at the end, with every text escaped, and the failures that the status shows.

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cab/driver_cab.h"
#include "cab/train_table.h"
#include "physics/vehicle_parameters.h"
#include "tests/support/files.h"
#include "tests/support/log_lines.h"
#include "tests/support/scratch_folder.h"
#include "ui/trainingcard_panel.h"
#include "vehicle/dynamic_object.h"

namespace
{

namespace fs = std::filesystem;

// The time of the local date and clock.
std::time_t local(int Year, int Month, int Day, int Hour, int Minute)
{
    // std::tm counts years from 1900 and months from 0; days count from 1.
    std::tm time{};
    time.tm_year = Year - 1900;
    time.tm_mon = Month - 1;
    time.tm_mday = Day;
    time.tm_hour = Hour;
    time.tm_min = Minute;
    // A negative value lets mktime work out whether summer time applies, so the clock reads back
    // as given on dates of either kind.
    time.tm_isdst = -1;
    return std::mktime(&time);
}

// Writes over the start of a form field and keeps its length and trailing NULs, provided the text
// fits. A longer text already there would keep its tail, so fields are filled only when empty.
void fill(std::string& Buffer, std::string const& Text)
{
    Buffer.replace(0, Text.size(), Text);
}

// The panel takes its time from the member now, so a test sets the moments of start and end by
// assigning it. The folder is declared before the panel, and so outlives it.
class training_report : public ::testing::Test
{
protected:
    training_report()
    {
        panel.clock = [this] { return now; };
        write_file("report_template.html", "<html><body>\n{{CONTENT}}\n</body></html>\n");
    }

    // starts at the time, ends a quarter of an hour later and waits for the report
    void run_training(std::time_t Start)
    {
        now = Start;
        panel.start_training();
        now = Start + 15 * 60;
        panel.end_training();
        // The report is written on another thread; the status and the file may be read only after
        // this.
        panel.join();
    }

    scratch_folder folder{"kq29-training-"};
    trainingcard_panel panel{"Training report", true};
    std::time_t now{0};
};

TEST_F(training_report, the_name_and_the_report_follow_the_start_and_the_form)
{
    fill(panel.trainee, "T");
    fill(panel.instructor, "I");
    fill(panel.place, "Depot");
    run_training(local(2025, 3, 3, 9, 5));
    EXPECT_EQ(panel.status(), 1);
    // Year, month, day, hour and minute are joined without padding: 2025, 3, 3, 9 and 5 give
    // 20253395. The trainee and the instructor follow, each after an underscore.
    EXPECT_EQ(panel.report_name, "20253395_T_I");
    auto const report = read_file("reports/20253395_T_I.html");
    // The template's line end after the body tag is dropped, so the content follows it directly.
    // The line ends checked here belong to the content itself.
    EXPECT_NE(report.find("<html><body><div><b>Miejsce: </b>Depot</div><br />\n"), std::string::npos) << report;
    EXPECT_NE(report.find("<div><b>Data: </b>2025-3-3</div><br />\n"), std::string::npos);
    EXPECT_NE(report.find("<div><b>Czas: </b>9:5 - 9:20</div><br />\n"), std::string::npos);
    EXPECT_NE(report.find("<div><b>Uwagi: </b><br /></div>\n</body></html>"), std::string::npos);
    EXPECT_EQ(report.find("Przebyta"), std::string::npos) << "no distance line at 0 km";
    EXPECT_EQ(report.find('\0'), std::string::npos) << "texts end at their first NUL";
    // the panel's start line: "Czas rozpoczęcia: " and these
    std::time_t const start = local(2025, 3, 3, 9, 5);
    std::tm shown{};
    localtime_r(&start, &shown);
    EXPECT_EQ(report_date(shown) + " " + report_clock(shown), "2025-3-3 9:5");
}

TEST_F(training_report, a_name_is_one_plain_word)
{
    std::tm start{};
    start.tm_year = 125;
    start.tm_mon = 11;
    start.tm_mday = 24;
    start.tm_hour = 18;
    start.tm_min = 30;
    struct name_case
    {
        char const* trainee;
        char const* instructor;
        char const* name;
    };
    // Letters, hyphens and underscores stay; blanks, dots, slashes and other bytes each turn into
    // an underscore. "../../etc" gives six of them, plus the one that separates it from the time.
    // Empty names leave just the two separators.
    std::vector<name_case> const cases{
        {"Jan Nowak/II", "A-B_c", "2025122418" "30_Jan_Nowak_II_A-B_c"},
        {"../../etc", "x", "2025122418" "30_______etc_x"},
        {"Łukasz", "y", "2025122418" "30___ukasz_y"}, // the two bytes of the letter are not ASCII letters
        {"", "", "2025122418" "30__"},
    };
    for (auto const& item : cases)
    {
        EXPECT_EQ(training_report_name(start, item.trainee, item.instructor), item.name) << item.trainee;
    }
}

TEST_F(training_report, form_texts_are_escaped_and_the_report_is_well_formed_html)
{
    fill(panel.trainee, "<b>&");
    fill(panel.remarks, "\"quoted\" 'single' <script>");
    run_training(local(2025, 3, 3, 9, 5));
    // The separator, then "<b>&" as "_b__", then the separator before an empty instructor. The
    // reads below rely on this name.
    ASSERT_EQ(panel.report_name, "20253395__b___");
    auto const written = read_file("reports/20253395__b___.html");
    EXPECT_NE(written.find("szkolonego: </b>&lt;b&gt;&amp;</div>"), std::string::npos) << written;
    EXPECT_NE(written.find("&quot;quoted&quot; &#39;single&#39; &lt;script&gt;"), std::string::npos);
    EXPECT_EQ(written.find("<script>"), std::string::npos);
    // Needs xmllint on the machine. Its messages go to a file, which must stay empty as well as
    // the exit status being 0.
    EXPECT_EQ(std::system("xmllint --html --noout reports/20253395__b___.html 2>xmllint.txt"), 0);
    EXPECT_EQ(read_file("xmllint.txt"), "");
}

TEST_F(training_report, a_template_without_the_marker_is_copied_without_its_line_ends)
{
    // Only the newlines are removed; the carriage return of the second line remains in the report.
    write_file("report_template.html", "<p>one</p>\n<p>two</p>\r\n<p>three</p>");
    run_training(local(2025, 3, 3, 9, 5));
    EXPECT_EQ(read_file("reports/20253395__.html"), "<p>one</p><p>two</p>\r<p>three</p>");
}

TEST_F(training_report, a_distance_is_shown_in_whole_kilometres)
{
    training_form form;
    // 12.6 km is rounded to 13, and whatever follows the marker on its line is discarded.
    auto const text = fill_report_template("{{CONTENT}} rest of the line is replaced too\n", form, "d", "s", "e", 12.6f);
    EXPECT_NE(text.find("<div><b>Przebyta odległość: </b>13 km</div><br />\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("rest of the line"), std::string::npos);
}

TEST_F(training_report, without_reports_the_folder_is_made_and_two_reports_of_a_minute_stay_apart)
{
    ASSERT_FALSE(fs::exists("reports"));
    fill(panel.trainee, "T");
    run_training(local(2025, 3, 3, 9, 5));
    EXPECT_EQ(panel.status(), 1);
    // The form is emptied, so the trainee has to be entered again. With the same minute and names,
    // the second report would take the first one's file, and gets "_2" added instead.
    panel.reset();
    fill(panel.trainee, "T");
    fill(panel.place, "second");
    run_training(local(2025, 3, 3, 9, 5));
    EXPECT_EQ(panel.report_name, "20253395_T__2");
    EXPECT_EQ(read_file("reports/20253395_T_.html").find("second"), std::string::npos) << "the first report kept";
    EXPECT_NE(read_file("reports/20253395_T__2.html").find("second"), std::string::npos);
}

TEST_F(training_report, a_missing_template_is_a_failure_the_status_shows)
{
    // The fixture's constructor wrote the template, so it is removed before the training runs.
    fs::remove("report_template.html");
    log_lines log;
    run_training(local(2025, 3, 3, 9, 5));
    // Status 0 is also what a reset panel shows, so the logged line and the absent report are what
    // tell the failure apart.
    EXPECT_EQ(panel.status(), 0) << "shown as \"Error occured please contact with administrator!\"";
    auto const lines = log.take();
    ASSERT_EQ(lines.size(), 1u);
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    EXPECT_EQ(lines[0].rfind("Bad file: \"report_template.html\"", 0), 0u) << lines[0];
    EXPECT_FALSE(fs::exists("reports/20253395__.html"));
}

TEST_F(training_report, reset_empties_the_form_and_the_name)
{
    fill(panel.trainee, "T");
    run_training(local(2025, 3, 3, 9, 5));
    // The name outlives the end of the training; it is reset that clears it.
    ASSERT_NE(panel.recording_name(), nullptr);
    panel.reset();
    EXPECT_EQ(panel.recording_name(), nullptr);
    // The fields go back to their full size in NULs, not to empty strings, as fill writes into
    // existing characters.
    EXPECT_EQ(panel.trainee, std::string(trainingcard_panel::field_size, '\0'));
    EXPECT_EQ(panel.remarks, std::string(trainingcard_panel::remarks_size, '\0'));
    EXPECT_EQ(panel.status(), 0);
}

// A train that drove some hundred metres before the training ended: the report gives the distance its vehicle's
// physics counted, in whole kilometres.
TEST_F(training_report, the_report_gives_the_distance_the_first_train_drove)
{
    auto vehicle = std::make_unique<TDynamicObject>();
    vehicle->Name = "loco";
    vehicle->Physics = std::make_unique<TVehicleParameters>(0.0, "wagon", "loco", 1);
    auto& physics = *vehicle->Physics;
    physics.ReadParamSection("Param. M=40000 Vmax=100 Category=train");
    physics.ReadDimensionsSection("Dimensions: L=14 H=4 W=3 Cx=0.3");
    physics.ReadWheelsSection("Wheels: D=0.9 Axle=2'2'");
    physics.ComputeTotalMass();
    auto cab = std::make_unique<TDriverCab>();
    cab->Vehicle = vehicle.get();
    simulation::Trains.insert(std::move(cab), "loco");
    // The cab in the global table holds a plain pointer to this test's vehicle. Declared after the
    // vehicle, this guard is destroyed first, so the table is emptied while the vehicle still
    // exists, even when an assertion ends the test early.
    struct trains_emptied
    {
        ~trains_emptied() { simulation::Trains.clear(); }
    } const emptied;

    now = local(2025, 3, 3, 9, 5);
    // Started before the first step, so the whole drive falls within the training.
    panel.start_training();
    // coasting from 90 km/h, the steps as the vehicle table runs them, until some 700 m lie behind
    physics.Velocity = 25.0;
    // At 25 m/s a step covers at most about 0.25 m, so the loop ends just past 700 m.
    constexpr double dt = 0.01;
    TTrackShape const straight{0.0, 25.0, 0.0, 0.0};
    TTrackData const rail{1.435, 0.15, 1, 20, 0, 100.0};
    glm::dvec3 const nowhere{0.0};
    double driven = 0.0;
    while (driven < 700.0)
    {
        physics.UpdateResistanceCoefficients();
        physics.ComputeForces(dt);
        driven += physics.StepMovement(dt, dt, straight, rail, nowhere, nowhere);
    }
    now += 15 * 60;
    panel.end_training();
    panel.join();
    // The panel counts in kilometres, so the tolerance is one metre.
    EXPECT_NEAR(panel.distance, driven / 1000.0, 1e-3);
    // Some 0.7 km is written as 1 km: the distance is rounded, not cut to 0.
    EXPECT_NE(read_file("reports/20253395__.html").find("<div><b>Przebyta odległość: </b>1 km</div><br />"),
              std::string::npos)
        << read_file("reports/20253395__.html");
}

} // namespace
