/*
 * Checks the definition reader at three levels: the helpers that pull one key's value out of a
 * line, the dispatch that hands lines to section and row readers, and whole reads and reloads from
 * files. The dispatch tests swap recording functions into the global reader tables, run
 * ReadFizDefinition on a small text and compare the recorded calls with an expected list. Those
 * tables, the call log, LoadErrorCode and Global are shared by the whole process, so a test that
 * alters a table puts the old entries back, and the reload tests set the pause state back to 0.
 * The read tests look at results, log lines and kept defaults.
 */
#include "physics/fiz_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/globals.h"
#include "core/log.h"
#include "physics/vehicle_parameters.h"
#include "tests/support/files.h"
#include "tests/support/log_lines.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/saved_value.h"

namespace fs = std::filesystem;

namespace
{

// The trailing slash is part of the value: the other folders named in this file end in one too, or
// are empty for the current directory, and one test compares TypeFolder with this exact string.
std::string const data_folder = std::string(KQ29_TEST_DATA_DIR) + "/";

bool has_line(std::vector<std::string> const& Lines, std::string const& Line)
{
    return std::find(Lines.begin(), Lines.end(), Line) != Lines.end();
}

// --- keys ---------------------------------------------------------------------

struct int_case
{
    char const* line;
    // An empty text means that there is no default, so an absent key leaves the field as it was.
    char const* default_text;
    // The expected return value: whether the line held the key with a value. It stays false when
    // the default text was used.
    bool present;
    int expected; // the field starts at -7
};

// The return value and the field are checked apart because they can disagree. "Param. M =40" with
// the default "0" returns false, yet the field becomes 0; without a default it returns false and
// the field keeps its -7. "Param. M=abc" returns true and also gives 0, so a 0 alone does not tell
// whether the key was there.
TEST(fiz_keys, an_integer_key_is_found_after_a_blank_and_converted_as_a_stream_would)
{
    int_case const cases[] = {
        {"Param. M=40 Vmax=120", "", true, 40}, {"M=40", "", true, 40}, // at the very start of the line
        {"Param. M =40", "", false, -7},                                // a blank before "=": absent, the field stays
        {"Param. M =40", "0", false, 0},                                // ... and then the default text counts
        {"Param. M=  40", "", true, 40},                                // blanks after "=" are skipped
        {"Param.M=40", "", false, -7},                                  // glued to the section word: absent
        {"Param. M=40;", "", true, 40},                                 // the leading number counts
        {"Param. M=1 M=2", "", true, 1},                                // the first one wins
        {"Param. XM=5 M=6", "", true, 6},                               // "XM=" is another key
        {"Param. M=2.75", "", true, 2},                                 // a decimal number gives its whole part
        {"Param. M=abc", "", true, 0},                                  // no number: 0
        {"Param. M=", "", false, -7},                                   // nothing after "=": absent
        {"Param. M=   ", "9", false, 9},                                // blanks only: absent as well
        {"Param. M=40\tVmax=1", "", true, 40},                          // a tab is no blank, but ends the number
        {"Param. Vmax=120", "", false, -7},                             // the key is not there
        {"Param. Vmax=120", "15", false, 15},
    };
    for (auto const& c : cases)
    {
        // Set afresh for each case, to a number that no line or default text here produces, so -7
        // afterwards means that nothing was written.
        int value = -7;
        EXPECT_EQ(extract_int_value(value, "M", c.line, c.default_text), c.present) << c.line;
        EXPECT_EQ(value, c.expected) << c.line;
    }
}

TEST(fiz_keys, the_value_text_ends_at_the_next_blank)
{
    EXPECT_EQ(extract_key_value("Axle", "Wheels: D=1 Axle=Co'Co' Ad=2"), "Co'Co'");
    EXPECT_EQ(extract_key_value("Axle", "Wheels: D=1 Axle= Bo'Bo'"), "Bo'Bo'");
    EXPECT_EQ(extract_key_value("Axle", "Wheels: D=1 Axle=Bo'Bo'   "), "Bo'Bo'");
    EXPECT_EQ(extract_key_value("Axle", "Wheels: D=1"), "");
    // An empty key finds nothing, although the line does contain a blank followed by "=1".
    EXPECT_EQ(extract_key_value("", "Wheels: =1"), "");
}

TEST(fiz_keys, each_type_converts_its_own_way)
{
    float f = 1.f;
    EXPECT_TRUE(extract_float_value(f, "Floor", "Dimensions: Floor=0.6", ""));
    // An exact comparison: the text must convert to the same float as the literal, with no detour
    // that rounds differently.
    EXPECT_EQ(f, 0.6f);
    double d = 1.0;
    // The exponent belongs to the number and the trailing "x" ends it: -1.5e-1 is -0.15.
    EXPECT_TRUE(extract_double_value(d, "Cx", "Dimensions: Cx=-1.5e-1x", ""));
    EXPECT_DOUBLE_EQ(d, -0.15);
    // d still holds -0.15 here, so the 0.3 below can come only from the default text.
    EXPECT_FALSE(extract_double_value(d, "Cx", "Dimensions:", "0.3"));
    EXPECT_DOUBLE_EQ(d, 0.3);
    long l = 0;
    EXPECT_TRUE(extract_long_value(l, "N", "X: N=-12", ""));
    EXPECT_EQ(l, -12);
    std::string s = "kept";
    // Unlike the numbers, a string keeps ";" and what follows it; a blank or, as the next case
    // shows, a tab ends it.
    EXPECT_TRUE(extract_string_value(s, "Axle", "Wheels: Axle=Bo'Bo';x", ""));
    EXPECT_EQ(s, "Bo'Bo';x");
    EXPECT_TRUE(extract_string_value(s, "Axle", "Wheels: Axle=A\tB", ""));
    EXPECT_EQ(s, "A"); // one word
    s = "kept";
    EXPECT_FALSE(extract_string_value(s, "LoadQ", "Load:", ""));
    EXPECT_EQ(s, "kept");
    EXPECT_FALSE(extract_string_value(s, "Presets", "Switches:", "0|1|3|2"));
    EXPECT_EQ(s, "0|1|3|2");
}

TEST(fiz_keys, a_flag_is_true_only_for_yes)
{
    std::pair<char const*, bool> const cases[] = {
        {"yes", true}, {"YES", true}, {"Yes", true}, {"true", false}, {"1", false}, {"yes;", false}, {"no", false},
    };
    for (auto const& [value, expected] : cases)
    {
        // Starting from the opposite of the expected value makes a call that writes nothing fail
        // the check below.
        bool flag = !expected;
        // The key is present in each of these lines, so the result is true even where the flag
        // becomes false: the return value reports the key, not the flag.
        EXPECT_TRUE(extract_bool_value(flag, "Flat", std::string("Engine: Flat=") + value, "")) << value;
        EXPECT_EQ(flag, expected) << value;
    }
    bool flag = true;
    EXPECT_FALSE(extract_bool_value(flag, "Flat", "Engine:", ""));
    EXPECT_TRUE(flag); // absent, no default text: unchanged
    EXPECT_FALSE(extract_bool_value(flag, "Flat", "Engine:", "no"));
    EXPECT_FALSE(flag);
    // The default text goes through the same comparison as a value in the line, so "Yes" counts in
    // this letter case too.
    EXPECT_FALSE(extract_bool_value(flag, "Flat", "Engine:", "Yes"));
    EXPECT_TRUE(flag);
}

// --- dispatch -----------------------------------------------------------------

// The section words of the tables, in the order of fiz_table.
constexpr std::array<char const*, fiz_table_count> table_words = {
    "Cntrl.",  "MotorParamTable:", "MotorParamTable0:", "RList:",      "UCList:",
    "DList:",  "DMList:",          "V2NList:",          "HTCList:",    "PmaxList:",
    "ffList:", "WWList:",          "WiperList:",        "LightsList:", "CompressorList:",
};

// The call log, filled by the two recording functions below. It has to be global because the
// dispatch tables hold plain functions that carry no state of their own; recording_readers empties
// it before each run.
std::vector<std::string> calls;

// Leaves the reader's state alone, so that any reset of the row counter seen in the results was
// made by the dispatch and not by a section reader.
void record_section(TVehicleParameters&, fiz_reader&, std::string const& Line)
{
    calls.push_back("section " + Line);
}

// A row reader is not told which table it serves, so the table number is a template argument and
// each table gets a function of its own. The function advances TableRowCounter itself, as the
// dispatch leaves that to row readers; the recorded number is the value before the step, so the
// first row is 0.
template <std::size_t Table>
bool record_row(TVehicleParameters&, fiz_reader& Reader, std::string const& Line)
{
    calls.push_back(std::string(table_words[Table]) + " row " + std::to_string(Reader.TableRowCounter++) + ": " + Line);
    return true;
}

// Puts recording readers into every slot of the dispatch tables for as long
// as it lives.
class recording_readers
{
public:
    // Saves the current entries first and overwrites them afterwards. In the other order the
    // destructor would put the recorders back and later tests would run without the real readers.
    recording_readers()
    {
        calls.clear();
        // This is a view of the global table, not a copy, which is why the loop below changes the
        // real entries. The copy is the vector m_sections.
        auto const sections = fiz_sections();
        m_sections.assign(sections.begin(), sections.end());
        for (auto& section : sections)
        {
            // The section word stays, so lines are still matched as in a normal read and only the
            // function they reach differs.
            section.reader = record_section;
        }
        auto const rows = fiz_row_readers();
        m_rows.assign(rows.begin(), rows.end());
        install(rows, std::make_index_sequence<fiz_table_count>{});
    }
    // Writes the saved entries back to the same positions. The tables keep their size meanwhile,
    // so the copies fit exactly.
    ~recording_readers()
    {
        std::copy(m_sections.begin(), m_sections.end(), fiz_sections().begin());
        std::copy(m_rows.begin(), m_rows.end(), fiz_row_readers().begin());
    }

private:
    // Expands to one assignment per table: Rows[0] gets record_row<0>, Rows[1] gets record_row<1>,
    // and so on up to fiz_table_count - 1. A run-time loop could not supply the template argument.
    template <std::size_t... Table>
    static void install(std::span<fiz_row_reader> Rows, std::index_sequence<Table...>)
    {
        ((Rows[Table] = record_row<Table>), ...);
    }

    std::vector<fiz_section> m_sections;
    std::vector<fiz_row_reader> m_rows;
};

// Reads the text as the definition "case.fiz" and answers the readers' calls.
std::vector<std::string> dispatch(std::string const& Text)
{
    // The scratch folder has to exist before the file is written, since both the write and the
    // read use names relative to it. Being declared first it is also destroyed last, after the
    // reader tables are restored.
    scratch_folder folder{"kq29-fiz-"};
    write_file("case.fiz", Text);
    recording_readers recording;
    // The type name "case" selects the file: the reader adds ".fiz" to it.
    TVehicleParameters mvp(0.0, "case", "v1", 0);
    EXPECT_TRUE(mvp.ReadFizDefinition(""));
    return calls;
}

using call_list = std::vector<std::string>;

struct dispatch_case
{
    char const* what;
    char const* text;
    call_list expected;
};

// With several tables open, a row goes to the one that comes first in fiz_table, not to the one
// opened last. After "ffList:" and "WWList:" the row "3" still reaches ffList, while after
// "MotorParamTable0:" and "MotorParamTable:" the row "1 2" reaches the later opened
// MotorParamTable, which stands earlier in the order. The counter belongs to the reader and not to
// a table, so the "WWList:" line sets ffList's next row back to 0.
TEST(fiz_dispatch, lines_go_to_sections_end_markers_and_rows)
{
    dispatch_case const cases[] = {
        {"a section word in other letter case is no section", "param. M=1\nParam. M=2\n", {"section Param. M=2"}},
        {"... and is a row while a table is open",
         "RList:\nparam. M=1\n",
         {"section RList:", "RList: row 0: param. M=1"}},
        {"a tab-indented section word is none, a space-indented one is",
         "\tWheels: D=1\n   Wheels: D=2\n",
         {"section Wheels: D=2"}},
        {"a line with a hash is dropped whole", "Param. M=1 # remark\nParam. M=2\n", {"section Param. M=2"}},
        {"a // line is ignored",
         "Cntrl.\n// remark\n1 0 0 0 Pneumatic\n",
         {"section Cntrl.", "Cntrl. row 0: 1 0 0 0 Pneumatic"}},
        {"rows lose their leading blanks", "DList:\n   3 0.5 1\n", {"section DList:", "DList: row 0: 3 0.5 1"}},
        {"an unclosed table takes the rows after another table's line",
         "RList:\n1 0\nUCList: Size=2\n2 0\n",
         {"section RList:", "RList: row 0: 1 0", "section UCList: Size=2", "RList: row 0: 2 0"}},
        {"one END-MPT closes both motor tables",
         "MotorParamTable0:\n0 1\nMotorParamTable:\n1 2\nEND-MPT\n3 4\n",
         {"section MotorParamTable0:", "MotorParamTable0: row 0: 0 1",
          "section MotorParamTable:", "MotorParamTable: row 0: 1 2"}},
        {"a line that begins with an end marker closes its table",
         "LightsList:\n1 2\nendLx\n3 4\n",
         {"section LightsList:", "LightsList: row 0: 1 2"}},
        {"a blank line closes the brake position rows",
         "Cntrl.\n1 0 0 0 P\n   \n2 0 0 0 P\n",
         {"section Cntrl.", "Cntrl. row 0: 1 0 0 0 P"}},
        {"any end marker closes the brake position rows", "Cntrl.\nendCL\n2 0 0 0 P\n", {"section Cntrl."}},
        {"the brake position rows come before an open table and end at the next section; one counter serves both",
         "RList:\nCntrl.\n1 0\nBrake: MaxBP=3\n2 0\n",
         {"section RList:", "section Cntrl.", "Cntrl. row 0: 1 0", "section Brake: MaxBP=3", "RList: row 1: 2 0"}},
        {"section lines reset the counter only where they should",
         "RList:\n1\nParam.\n2\nBlending:\n3\nDCEMUED:\n4\n5\nSpringBrake:\n6\n",
         {"section RList:", "RList: row 0: 1", "section Param.", "RList: row 1: 2",
          "section Blending:", "RList: row 0: 3", "section DCEMUED:", "RList: row 0: 4", "RList: row 1: 5",
          "section SpringBrake:", "RList: row 0: 6"}},
        {"a table line resets the counter of the tables open before",
         "ffList:\n1\n2\nWWList:\n3\n",
         {"section ffList:", "ffList: row 0: 1", "ffList: row 1: 2", "section WWList:", "ffList: row 0: 3"}},
    };
    for (auto const& c : cases)
    {
        EXPECT_EQ(dispatch(c.text), c.expected) << c.what;
    }
}

// The numbers are positions in table_words. Table 0, the brake positions, has no marker of its own
// here; "END-RL" serves because any end marker closes it.
TEST(fiz_dispatch, every_table_opens_at_its_word_and_closes_at_its_marker)
{
    std::pair<std::size_t, char const*> const tables[] = {
        {0, "END-RL"}, {1, "END-MPT"},  {2, "END-MPT"},  {3, "END-RL"},   {4, "END-UCL"},
        {5, "END-DL"}, {6, "END-DML"},  {7, "END-V2NL"}, {8, "END-HTCL"}, {9, "END-PML"},
        {10, "endff"}, {11, "END-WWL"}, {12, "endwl"},   {13, "endL"},    {14, "endCL"},
    };
    for (auto const& [table, marker] : tables)
    {
        std::string const word = table_words[table];
        // The text goes on with "9 9" after the marker, and the expected list stops at "7 8": a
        // table left open would record one more row.
        EXPECT_EQ(dispatch(word + " Size=1\n7 8\n" + marker + "\n9 9\n"),
                  (call_list{"section " + word + " Size=1", word + " row 0: 7 8"}))
            << word;
    }
}

TEST(fiz_dispatch, every_other_section_takes_its_line_and_no_rows)
{
    char const* const words[] = {
        "Param.",        "Load:",        "Dimensions:", "Wheels:",   "Brake:",      "Doors:",
        "BuffCoupl.",    "BuffCoupl1.",  "BuffCoupl2.", "TurboPos:", "Headlights:", "Blending:",
        "DCEMUED:",      "SpringBrake:", "Light:",      "Security:", "Clima:",      "Power:",
        "SpeedControl:", "Engine:",      "Switches:",   "Circuit:",  "AI:",
    };
    // Ties this list and the table words to the dispatch table. A section added there makes the
    // sum wrong until its word is entered in one of the two lists.
    EXPECT_EQ(std::size(words) + fiz_table_count, fiz_sections().size());
    for (std::string const word : words)
    {
        // No table is open after such a line, so "7 8" reaches no reader and leaves no record.
        EXPECT_EQ(dispatch(word + " X=1\n7 8\n"), call_list{"section " + word + " X=1"}) << word;
    }
}

// -1 tells "the function never ran" apart from the expected 0.
int warning_seen_by_vigilance = -1;

// Notes the warning field as it stands at the moment of the call, which is the only way to see
// afterwards whether it was filled before or after this reader ran.
void vigilance_reader(TVehicleParameters& Vehicle, std::string const&)
{
    warning_seen_by_vigilance = Vehicle.EmergencyBrakeWarningSignal;
}

TEST(fiz_dispatch, the_reader_takes_turbo_pos_and_the_emergency_brake_warning_itself)
{
    auto const security = std::find_if(fiz_sections().begin(), fiz_sections().end(),
                                       [](fiz_section const& s) { return s.word == "Security:"; });
    ASSERT_NE(security, fiz_sections().end());
    auto const kept = *security;
    // The adapter turns a function without a fiz_reader parameter into one that fits the section
    // table. The function is a template argument, so the table still holds a plain function.
    security->reader = fiz_line_call<vigilance_reader>;

    TVehicleParameters mvp(0.0, "t1", "v1", 0);
    // An EXPECT carries on after a failure, so the kept reader is put back below in either case.
    // An ASSERT here would leave the replacement in the table for later tests.
    EXPECT_TRUE(mvp.ReadFizDefinition(data_folder));
    *security = kept;

    EXPECT_EQ(mvp.TypeFolder, data_folder);
    EXPECT_EQ(mvp.TurboPos, 3);
    // The section's usual reader was replaced by one that writes nothing to the vehicle, so this 2
    // was set by the definition reader itself, after the replacement had seen 0.
    EXPECT_EQ(mvp.EmergencyBrakeWarningSignal, 2);
    EXPECT_EQ(warning_seen_by_vigilance, 0); // the vigilance reader ran first
}

std::vector<int> counters_seen;

bool counting_row_reader(TVehicleParameters&, fiz_reader& Reader, std::string const&)
{
    // The post-increment matters: the adapter must hand over the live reader, since a copy would
    // show 0 for each row.
    counters_seen.push_back(Reader.TableRowCounter++);
    return Reader.is_open(fiz_table::rlist);
}

TEST(fiz_dispatch, row_readers_joined_through_the_adapter_get_the_reader)
{
    auto rows = fiz_row_readers();
    auto const index = static_cast<std::size_t>(fiz_table::rlist);
    auto const kept = rows[index];
    rows[index] = fiz_row_call<counting_row_reader>;
    TVehicleParameters mvp(0.0, "t1", "v1", 0);
    EXPECT_TRUE(mvp.ReadFizDefinition(data_folder));
    rows[index] = kept;
    // Four rows arrive, numbered without a gap.
    EXPECT_EQ(counters_seen, (std::vector<int>{0, 1, 2, 3}));
}

// --- the read as a whole ------------------------------------------------------

TEST(fiz_read, a_read_is_logged_from_its_file_name_to_its_result)
{
    // Made before the vehicle, because the first two expected lines come from its constructor.
    log_lines log;
    TVehicleParameters mvp(0.0, "t1", "v1", 0);
    // A left-over error code from an earlier read; a successful read has to bring it back to 0.
    LoadErrorCode = 5;
    EXPECT_TRUE(mvp.ReadFizDefinition(data_folder));
    EXPECT_EQ(LoadErrorCode, 0);
    EXPECT_EQ(log.take(), (std::vector<std::string>{std::string(54, '-'), "init default physic values for v1, [t1]",
                                                    "LOAD FIZ FROM t1.fiz", "CERROR: 0, SUCCES: true"}));
}

TEST(fiz_read, a_missing_file_fails_with_code_666_and_no_result_line)
{
    TVehicleParameters mvp(0.0, "t9", "v1", 0);
    // Two ways to miss the file: the folder exists without a t9.fiz, and the folder itself does
    // not exist. Both must end alike.
    for (std::string const& folder : {data_folder, std::string("no/such/folder/")})
    {
        log_lines log;
        LoadErrorCode = 0;
        EXPECT_FALSE(mvp.ReadFizDefinition(folder));
        EXPECT_EQ(LoadErrorCode, 666);
        auto const lines = log.take();
        // The log is taken after construction here, so the file name line comes first.
        EXPECT_EQ(lines.front(), "LOAD FIZ FROM t9.fiz");
        EXPECT_TRUE(has_line(lines, "E8 - FIZ FILE NOT EXIST."));
        EXPECT_EQ(log.count_starting_with("CERROR"), 0u);
    }
}

TEST(fiz_read, a_type_name_may_not_lead_out_of_its_folder)
{
    // the file is there, one folder up
    scratch_folder folder{"kq29-fiz-"};
    fs::create_directory("dynamic");
    write_file("t1.fiz", "TurboPos: TurboPos=4\n");
    // A step up, a step up behind a detour, a step up with a backslash and an absolute name. The
    // first would join to "dynamic/../t1.fiz", which is the file written above, so without the
    // check that read would succeed.
    for (std::string const type : {"../t1", "a/../../t1", "..\\t1", "/t1"})
    {
        log_lines log;
        TVehicleParameters mvp(0.0, type, "v1", 0);
        EXPECT_FALSE(mvp.ReadFizDefinition("dynamic/")) << type;
        EXPECT_EQ(LoadErrorCode, 666);
        // 0 and not 4 shows that the file one folder up was not read.
        EXPECT_EQ(mvp.TurboPos, 0);
        EXPECT_TRUE(has_line(log.take(), "E8 - FIZ FILE NOT EXIST.")) << type;
    }
    // a name that only looks like one is read
    write_file("dynamic/..t1.fiz", "TurboPos: TurboPos=5\n");
    // The two dots are part of the file name here and not a path step of their own, so the name
    // stays inside the folder.
    TVehicleParameters mvp(0.0, "..t1", "v1", 0);
    EXPECT_TRUE(mvp.ReadFizDefinition("dynamic/"));
    EXPECT_EQ(mvp.TurboPos, 5);
}

TEST(fiz_read, an_empty_file_reads_and_keeps_the_defaults)
{
    log_lines log;
    TVehicleParameters mvp(0.0, "empty", "v1", 0);
    EXPECT_TRUE(mvp.ReadFizDefinition(data_folder));
    EXPECT_EQ(LoadErrorCode, 0);
    EXPECT_TRUE(has_line(log.take(), "CERROR: 0, SUCCES: true"));
    // The constructor's value: with no "Param." line, nothing overwrites it.
    EXPECT_DOUBLE_EQ(mvp.Vmax, -1.0);
    EXPECT_EQ(mvp.BrakePosTable.size(), 13u);
}

// State 0 needs both flags; either one alone still gives 2.
TEST(fiz_read, the_dimmer_is_off_after_loading_unless_the_vehicle_has_a_modern_one)
{
    struct dimmer_case
    {
        bool modern;
        bool off_position;
        int state;
    } const cases[] = {{false, true, 2}, {true, false, 2}, {true, true, 0}};
    for (auto const& c : cases)
    {
        TVehicleParameters mvp(0.0, "empty", "v1", 0);
        // The flags are set by hand on a vehicle whose file is empty, so no "Switches:" line can
        // change them before the state is derived.
        mvp.ModernDimmer = c.modern;
        mvp.ModernDimmerOffPosition = c.off_position;
        EXPECT_TRUE(mvp.ReadFizDefinition(data_folder));
        EXPECT_EQ(mvp.ModernDimmerState, c.state) << c.modern << c.off_position;
    }
    // the test vehicle's "Switches:" line gives no modern dimmer
    TVehicleParameters mvp(0.0, "t1", "v1", 0);
    EXPECT_TRUE(mvp.ReadFizDefinition(data_folder));
    EXPECT_EQ(mvp.ModernDimmerState, 2);
}

TEST(fiz_read, file_names_resolve_without_regard_to_case)
{
    scratch_folder folder{"kq29-fiz-"};
    fs::create_directories("Dynamic/PKP");
    // Both the folders and the file differ in case from the names asked for below, so each part of
    // the path has to be matched.
    write_file("Dynamic/PKP/T1.FIZ", "TurboPos: TurboPos=6\n");
    TVehicleParameters mvp(0.0, "t1", "v1", 0);
    EXPECT_TRUE(mvp.ReadFizDefinition("dynamic/pkp/"));
    EXPECT_EQ(mvp.TurboPos, 6);
}

// --- the developer reload -----------------------------------------------------

TEST(fiz_reload, a_reload_reads_over_the_current_values_and_ends_the_pause)
{
    scratch_folder folder{"kq29-fiz-"};
    write_file("t1.fiz", "TurboPos: TurboPos=3\n");
    TVehicleParameters mvp(0.0, "t1", "v1", 0);
    // ReloadFiz takes no folder argument; this first read is the one that gives the vehicle its
    // folder.
    ASSERT_TRUE(mvp.ReadFizDefinition(""));
    // Comparing shared pointers compares addresses, so a newly built reservoir would be noticed
    // even if its contents were the same.
    auto const pipe = std::make_shared<TReservoir>();
    mvp.Pipe = pipe;

    write_file("t1.fiz", "TurboPos: TurboPos=5\n");
    // Two bits are set before the reload. Both must be there afterwards and no other, so a reload
    // may remove only a pause that it added itself.
    Global.pause_state = 1 | 4;
    {
        log_lines log;
        EXPECT_TRUE(mvp.ReloadFiz());
        auto const lines = log.take();
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.front(), "[DEV] Reloading FIZ for v1");
        EXPECT_EQ(lines.back(), "[DEV] FIZ reloaded for v1");
        EXPECT_TRUE(has_line(lines, "LOAD FIZ FROM t1.fiz"));
    }
    EXPECT_EQ(Global.pause_state, 1u | 4u);
    EXPECT_EQ(mvp.TurboPos, 5);
    EXPECT_EQ(mvp.Pipe, pipe); // the brake system is not rebuilt

    // a key that is no longer in the file keeps its value
    write_file("t1.fiz", "Param. M=1\n");
    EXPECT_TRUE(mvp.ReloadFiz());
    EXPECT_EQ(mvp.TurboPos, 5);
    // Global outlives the test, and a pause left in it would reach the tests that follow.
    Global.pause_state = 0;
}

TEST(fiz_reload, a_failed_reload_says_so_in_the_error_log_and_still_ends_the_pause)
{
    scratch_folder folder{"kq29-fiz-"};
    fs::create_directory("dynamic");
    write_file("dynamic/t1.fiz", "TurboPos: TurboPos=3\n");
    TVehicleParameters mvp(0.0, "t1", "v1", 0);
    ASSERT_TRUE(mvp.ReadFizDefinition("dynamic/"));
    // The first read has succeeded, so the vehicle holds good values when the file disappears.
    fs::remove("dynamic/t1.fiz");

    saved_value<std::atomic<int>> const debuglog{Global.debuglog, 1}; // the log files, in the scratch folder
    log_service_start();
    Global.pause_state = 2;
    EXPECT_FALSE(mvp.ReloadFiz());
    EXPECT_EQ(Global.pause_state, 2u);
    EXPECT_EQ(LoadErrorCode, 666);
    // Must come before errors.txt is read; a message still waiting in the log service would be
    // missing from the file.
    log_service_drain();
    Global.pause_state = 0;

    std::istringstream errors(read_file("errors.txt"));
    std::vector<std::string> lines;
    for (std::string line; std::getline(errors, line);)
    {
        lines.push_back(line);
    }
    EXPECT_TRUE(has_line(lines, "[DEV] Failed to reload fiz for vehicle v1"));
    // The failed reload leaves the values of the earlier read in place.
    EXPECT_EQ(mvp.TurboPos, 3);
}

} // namespace
