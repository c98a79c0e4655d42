/*
 * Drives cParser over fixture files, inline text and generated trees, and compares the tokens it
 * returns and the lines it logs. Tokens pass from the source through comment removal, includes,
 * parameter substitution and random choice before a test sees them, and an empty string marks the
 * end. The first tests fix ordinary reading: includes, node groups, progress, the token queue and
 * whole-line mode. The ParserBounds tests feed it input that would otherwise recurse or grow
 * without end, and check that each bound drops only the offending part, is logged once and lets
 * the reading go on.
 */
#include "core/parser.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/globals.h"
#include "core/node_groups.h"
#include "tests/support/files.h"
#include "tests/support/log_lines.h"
#include "tests/support/runaway_includes.h"
#include "tests/support/saved_value.h"
#include "tests/support/scratch_folder.h"

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::StartsWith;

namespace
{

std::string const data_dir = std::string(KQ29_TEST_DATA_DIR) + "/parser/";

// Reads until the first empty string. With the default breaks it yields words; passing only "\n\r"
// makes the parser return whole lines, which also selects the line form of include.
std::vector<std::string> all_tokens(cParser& parser, bool lower = true, char const* breaks = "\n\r\t ;")
{
    std::vector<std::string> tokens;
    for (auto token = parser.readString(lower, breaks); !token.empty(); token = parser.readString(lower, breaks))
    {
        tokens.push_back(token);
    }
    return tokens;
}

// Node groups as the scene graph keeps them: a group opened while another is
// open joins it; closing pops the innermost entry.
class fake_group_registry : public node_group_registry
{
public:
    std::uint32_t create() override
    {
        ++creates;
        // With nothing open a new number is handed out; otherwise the innermost group is pushed
        // again, so that every create has its own entry to close. Two nested creates give 1 and 1
        // with two entries, and the first close leaves group 1 open.
        std::uint32_t const group = open.empty() ? ++groups : open.back();
        open.push_back(group);
        return group;
    }
    std::uint32_t close() override
    {
        ++closes;
        if (!open.empty())
        {
            open.pop_back();
        }
        // Returns the group that is in force after the close, or 0 when none is left.
        return handle();
    }
    std::uint32_t handle() const override { return open.empty() ? 0 : open.back(); }

    std::vector<std::uint32_t> open;
    std::uint32_t groups = 0;
    int creates = 0;
    int closes = 0;
};

// Installs a registry for one scope and removes it at the end. Declare it after the registry it
// points to, so that it is destroyed first and no pointer to a dead registry stays installed.
struct group_registry_installed
{
    explicit group_registry_installed(node_group_registry& registry) { install_node_group_registry(&registry); }
    ~group_registry_installed() { install_node_group_registry(nullptr); }
};

} // namespace

TEST(Parser, ReadsAFixtureTreeWithIncludesParametersAndComments)
{
    fake_group_registry groups;
    group_registry_installed installed(groups);
    saved_value const cached{Global.region_cache_loaded, true};
    log_lines log;

    // as the scenery reader opens it: wires off, below the data folder
    cParser parser("main.scn", cParser::buffer_FILE, data_dir, false);
    ASSERT_FALSE(parser.fail());
    std::vector<std::string> tokens;
    std::vector<std::uint32_t> group_of;
    std::string b_file;
    std::int64_t b_line = 0;
    std::int64_t after_a_line = 0;
    for (auto token = parser.readString(); !token.empty(); token = parser.readString())
    {
        tokens.push_back(token);
        // Sampled right after each read, so group_of[i] is the group that was open when tokens[i]
        // came back.
        group_of.push_back(groups.handle());
        if (token == "in_b")
        {
            b_file = parser.currentFileName();
            b_line = parser.currentLine();
            // While an include is being read, the main file has no current line to offer and
            // mainLine gives -1.
            EXPECT_EQ(parser.mainLine(), -1);
        }
        if (token == "after_a")
        {
            after_a_line = parser.currentLine();
        }
    }

    EXPECT_THAT(tokens, ElementsAre("first", "alpha", "xbetay", "none", "none", // a.inc with Alpha, Beta
                                    "in_b", "beta",                             // a.inc passes (p2) on
                                    "end_of_a", "after_a", "after_missing", "after_traction", "after_terrain",
                                    "Quoted Run; kepttail", "last"));
    // found although written with a backslash and in other letter case
    EXPECT_EQ(b_file, data_dir + "sub/b.inc");
    EXPECT_EQ(b_line, 1);
    EXPECT_EQ(after_a_line, 2);
    EXPECT_EQ(parser.mainLine(), 11);

    // a.inc and the B.inc inside it share one group; the missing file opened
    // (and closed) its own; every group is closed at the end
    EXPECT_EQ(group_of[0], 1u);
    // Index 5 is "in_b", read two files deep, and index 8 is "after_a", the first token back in
    // the main file, where no group is open.
    EXPECT_EQ(group_of[5], 1u);
    EXPECT_EQ(group_of[8], 0u);
    EXPECT_EQ(groups.creates, 3);
    EXPECT_EQ(groups.closes, 3);
    EXPECT_TRUE(groups.open.empty());

    auto const lines = log.take();
    EXPECT_THAT(lines, Contains("Bad include: can't open file \"missing.inc\""));
    EXPECT_THAT(lines, Contains("SBT found, ignoring: terrain_ter.scm"));
    // Just the missing file counts as an error. The terrain file left out because of the region
    // cache is reported in other words.
    EXPECT_EQ(log.count_starting_with("Bad include: "), 1u);
}

TEST(Parser, FollowsWireAndTerrainIncludesWhenAsked)
{
    // With no region cache loaded the terrain has to come from its text file, and the last
    // constructor argument turns wire includes on. Both are the reverse of the fixture test above.
    saved_value const cached{Global.region_cache_loaded, false};
    log_lines log;
    cParser parser("include tr/wires.inc end include terrain_ter.scm end", cParser::buffer_TEXT, data_dir, true);
    EXPECT_THAT(all_tokens(parser), ElementsAre("wire", "terrain"));
    EXPECT_THAT(log.take(), Contains("including terrain: terrain_ter.scm"));
}

TEST(Parser, BoundsSelfIncludesSubstitutionsAndIncludesOutsideTheDataFolder)
{
    log_lines log;
    cParser parser("mends.scn", cParser::buffer_FILE, data_dir);
    auto const tokens = all_tokens(parser);

    // One "step" for each permitted level of the file that includes itself, then the echoed token
    // and "done".
    ASSERT_EQ(tokens.size(), static_cast<std::size_t>(cParser::max_include_depth) + 2);
    for (int i = 0; i < cParser::max_include_depth; ++i)
    {
        EXPECT_EQ(tokens[i], "step");
    }
    // echo.inc reads "(p1)" with "x(p1)" as parameter 1: each substitution
    // adds an "x" and brings the reference back, until the bound leaves it
    auto const& echoed = tokens[cParser::max_include_depth];
    // Compared inside EXPECT_TRUE so that a failure prints the length and not the whole token.
    EXPECT_TRUE(echoed == std::string(cParser::max_parameter_substitutions, 'x') + "(p1)")
        << echoed.size() << " characters";
    EXPECT_EQ(tokens.back(), "done");

    auto const lines = log.take();
    EXPECT_THAT(lines, Contains("Bad include: more than 32 nested includes, skipping file \"loop.inc\""));
    EXPECT_THAT(lines, Contains("Bad include: refusing file \"../../outside.inc\" outside the data folder"));
    EXPECT_THAT(lines, Contains("Bad include: refusing file \"/etc/hostname\" outside the data folder"));
    EXPECT_THAT(lines, Contains(StartsWith("Bad include: parameter references do not end in")));
    // Four messages in all: the depth bound, two refused paths and the endless substitution. Any
    // further one would mean that a skipped include had been tried again or reported twice.
    EXPECT_EQ(log.count_starting_with("Bad include: "), 4u);
}

TEST(Parser, RefusesAnIncludeThatLinksOutOfTheDataTreeAndReadsOneThatLinksInside)
{
    namespace fs = std::filesystem;
    temp_folder outside{"kq29-parser-outside-"};
    write_file(outside.path() / "secret.inc", "secret");
    scratch_folder tree{"kq29-parser-tree-"};
    fs::create_directories("scenery/parts");
    write_file("scenery/parts/real.inc", "real");
    // The target of a relative link is resolved from the folder that holds the link, so this one
    // leads to scenery/parts/real.inc and stays inside the tree.
    fs::create_symlink("parts/real.inc", "scenery/in.inc");
    fs::create_symlink(outside.path() / "secret.inc", "scenery/out.inc");
    // Here the folder itself is the link: "away/secret.inc" looks like a path inside the tree, and
    // the way out shows only once the links are resolved.
    fs::create_symlink(outside.path(), "scenery/away");
    struct link_case
    {
        char const* name;
        bool read;
    };
    // the tree is the working folder below a relative prefix, the prefix itself when that is absolute
    for (std::string const& prefix : {std::string("scenery/"), (fs::current_path() / "scenery/").string()})
    {
        for (auto const& c :
             {link_case{"in.inc", true}, link_case{"out.inc", false}, link_case{"away/secret.inc", false}})
        {
            SCOPED_TRACE(prefix + c.name);
            log_lines log;
            cParser parser("include " + std::string(c.name) + " end after", cParser::buffer_TEXT, prefix);
            // A refused include costs nothing but its own content; "after" has to be read in
            // either case.
            auto const expected =
                c.read ? std::vector<std::string>{"real", "after"} : std::vector<std::string>{"after"};
            EXPECT_EQ(all_tokens(parser), expected);
            EXPECT_EQ(log.count_starting_with("Bad include: refusing file \"" + std::string(c.name) +
                                              "\" outside the data folder"),
                      c.read ? 0u : 1u);
        }
    }
}

TEST(Parser, RandomChoiceDrawsAsComputedByHand)
{
    // The first two draws of MT19937 seeded with 5489 are 3499211612 and
    // 581869302, both even. Inner list [b c]: i = 1, m = 2, every draw is
    // accepted (4294967295 % 2 == 1), j = 0: swap -> [c b] -> "c". Outer
    // list [a c]: j = 0 again: swap -> [c a] -> "c". Two draws in all.
    Global.simulation_random.seed(5489u);
    cParser parser("[ a [ b c ] ] next");
    EXPECT_EQ(read_token_or_random_choice(parser, "\n\r\t ;"), "c");
    EXPECT_EQ(parser.readString(), "next");

    std::mt19937 expected(5489u);
    // Skips the two draws worked out above. If the choice had taken more or fewer, the next number
    // of the shared engine would differ from this one.
    expected.discard(2);
    EXPECT_EQ(Global.simulation_random(), expected());

    cParser empty("[ ] after");
    // An empty list yields an empty string, the same value as the end of the source, yet its
    // closing bracket is consumed and reading goes on behind it.
    EXPECT_EQ(read_token_or_random_choice(empty, "\n\r\t ;"), "");
    EXPECT_EQ(empty.readString(), "after");
}

TEST(Parser, RandomIndexRejectsTheTopDrawsOfAnUnevenRange)
{
    struct scripted
    {
        std::vector<std::uint32_t> draws;
        std::size_t taken = 0;
        // at() throws when the script runs out, so a function that rejects more draws than
        // expected fails the test instead of reading past the end.
        std::uint32_t operator()() { return draws.at(taken++); }
    };
    // m = 3: 4294967295 / 3 = 1431655765 and 4294967295 % 3 = 0, so only
    // 4294967295 itself is refused
    scripted three{{4294967295u, 4294967294u}};
    // Refusing 4294967295 leaves 4294967295 accepted draws, 0 to 4294967294, which is 1431655765
    // for each of the three remainders. The accepted draw gives index 2.
    EXPECT_EQ(random_index_by_rejection(three, 3), 4294967294u % 3);
    EXPECT_EQ(three.taken, 2u);
    // m = 6: the draws 4294967292 to 4294967295 are refused
    scripted six{{4294967292u, 4294967295u, 4294967291u}};
    // 4294967292 is the largest multiple of 6 in range, so the draws below it share the remainders
    // evenly, and the accepted 4294967291 gives 5.
    EXPECT_EQ(random_index_by_rejection(six, 6), 4294967291u % 6);
    EXPECT_EQ(six.taken, 3u);
    // m = 4: 4294967295 % 4 == 3, every draw is accepted
    scripted four{{4294967295u}};
    EXPECT_EQ(random_index_by_rejection(four, 4), 3u);
}

TEST(Parser, TotalProgressAddsTheNestedShareOfTheRest)
{
    // "include progress.inc end " is 25 of 50 bytes; "aaa " is 4 of 16
    cParser parser("include progress.inc end " + std::string(24, 'x') + "\n", cParser::buffer_TEXT, data_dir);
    ASSERT_EQ(parser.size(), 50);
    EXPECT_EQ(parser.readString(), "aaa");
    EXPECT_EQ(parser.fileProgress(), 50);
    // The outer source is at 50 percent and the nested file at 4 of 16, or 25 percent. A quarter
    // of the remaining 50 is 12.5, and the sum of 62.5 loses its fraction.
    EXPECT_EQ(parser.totalProgress(), 62);
}

TEST(Parser, QueueKeepsTokensWhileDiscardingIsOffAndInsertedTextComesFirst)
{
    // two tokens left for three values: the third keeps its preset
    cParser numbers("1.5 -2 rest");
    EXPECT_EQ(numbers.readString(), "1.5");
    // Reports false because the source ends after two tokens, but those two stay available to the
    // takes that follow.
    EXPECT_FALSE(numbers.fetchTokens(3));
    float values[3] = {0.f, 0.f, 7.f};
    numbers.takeFloat(values[0]).takeFloat(values[1]).takeFloat(values[2]);
    EXPECT_THAT(values, ElementsAre(-2.f, 0.f, 7.f));

    cParser parser("a b");
    EXPECT_EQ(parser.readString(), "a");
    // Inserted text is read before the rest of the source, so the order becomes X, y, b.
    parser.insertText("X y");
    parser.setDiscardQueued(false);
    EXPECT_FALSE(parser.discardQueued());
    // The second argument keeps the letter case. Tokens are lowered by default, and the "X"
    // expected below would be "x".
    EXPECT_TRUE(parser.fetchTokens(1, false));
    EXPECT_TRUE(parser.fetchTokens(2)); // "X" stays queued
    std::string first;
    std::string second;
    parser.takeString(first).takeString(second);
    EXPECT_EQ(first, "X");
    EXPECT_EQ(second, "y");
    EXPECT_EQ(parser.readString(), "b");
    EXPECT_EQ(parser.readString(), "");
}

TEST(Parser, RandomIncludeLeavesTokensQueuedBeforeItInPlace)
{
    // the include's name comes straight from the scanner: a token already
    // queued by the request in progress is neither dropped nor taken as the name
    cParser parser("a include [ progress.inc ] end b", cParser::buffer_TEXT, data_dir, true, {}, true);
    // One request runs across the include: "a" is already queued when the parser meets it, picks
    // the only name in the list and carries on with the words of that file.
    EXPECT_TRUE(parser.fetchTokens(3));
    std::string tokens[3];
    parser.takeString(tokens[0]).takeString(tokens[1]).takeString(tokens[2]);
    EXPECT_THAT(tokens, ElementsAre("a", "aaa", "bbb"));

    cParser kept("a include progress.inc end", cParser::buffer_TEXT, data_dir, true, {}, true);
    // With discarding off, a readString no longer throws away what an earlier request queued, so
    // the two reads return the two fetched tokens in order.
    kept.setDiscardQueued(false);
    EXPECT_TRUE(kept.fetchTokens(2));
    EXPECT_EQ(kept.readString(), "a");
    EXPECT_EQ(kept.readString(), "aaa");
}

TEST(Parser, LineSetReadsWholeLinesAndTheirIncludes)
{
    cParser parser("first line\ninclude Sub\\B.inc One two\nincludeprogress.inc\nlast line\n", cParser::buffer_TEXT,
                   data_dir);
    // In line mode an include ends with its line and needs no "end": "One" and "two" are
    // parameters, and the included line comes back whole. The third source line shows that the
    // name may even follow the word include without a space.
    EXPECT_THAT(all_tokens(parser, false, "\n\r"),
                ElementsAre("first line", "in_b One", "aaa bbb ccc ddd", "last line"));
}

TEST(Parser, LineIncludeOfATerrainFileFollowsTheRegionCache)
{
    struct terrain_case
    {
        bool cached;
        std::vector<std::string> lines;
        char const* logged;
    };
    for (auto const& test : {terrain_case{true, {"last line"}, "SBT found, ignoring: terrain_ter.scm"},
                             terrain_case{false, {"terrain", "last line"}, "including terrain: terrain_ter.scm"}})
    {
        SCOPED_TRACE(test.cached ? "with a region cache" : "without one");
        saved_value const cached{Global.region_cache_loaded, test.cached};
        log_lines log;
        // The rest of the include line, "1 end", must disappear whether the file is read or
        // ignored; the expected lines contain no trace of it.
        cParser parser("include terrain_ter.scm 1 end\nlast line\n", cParser::buffer_TEXT, data_dir);
        EXPECT_EQ(all_tokens(parser, false, "\n\r"), test.lines);
        EXPECT_THAT(log.take(), Contains(test.logged));
    }
}

TEST(ParserBounds, RandomChoiceListsTooDeepAreDroppedWholeOnEveryPath)
{
    // 40000 levels overflow the stack of a recursive choice; 256 still resolve
    auto const deep = nested_choice(40000);
    auto const limit = nested_choice(cParser::max_choice_depth, "kept");
    auto const common = "\n\r\t ;";
    {
        log_lines log;
        cParser parser(deep + " next " + limit);
        // The list is dropped as a whole: the result is empty, and the next read starts behind its
        // last bracket instead of somewhere among the inner ones.
        EXPECT_EQ(read_token_or_random_choice(parser, common), "");
        EXPECT_EQ(parser.readString(), "next");
        EXPECT_EQ(read_token_or_random_choice(parser, common), "kept");
        EXPECT_EQ(log.count_starting_with("Bad random choice: random choice lists nested more than 256 deep"), 1u);
    }
    struct include_case
    {
        char const* form;
        std::string text;
        char const* breaks;
    };
    // The word form ends at "end" and the line form at the line break, so each needs its own way
    // of skipping a name that was given up.
    for (auto const& test : {include_case{"word", "include " + deep + " end next", common},
                             include_case{"line", "include " + deep + "\nnext\n", "\n\r"}})
    {
        SCOPED_TRACE(test.form);
        log_lines log;
        cParser parser(test.text, cParser::buffer_TEXT, data_dir, true, {}, true);
        EXPECT_THAT(all_tokens(parser, true, test.breaks), ElementsAre("next"));
        EXPECT_EQ(log.count_starting_with("Bad include: random choice lists nested more than 256 deep"), 1u);
        // The overlong list is the sole complaint. The parser must not go on to report an empty
        // file name that it could not open.
        EXPECT_EQ(log.count_starting_with("Bad include: "), 1u);
    }
}

TEST(ParserBounds, IncludesInIncludeNamesStopAtTheDepthBound)
{
    // every "include" is the name of the one before it: one level of recursion per word
    auto const words = repeated_word("include", 20000) + "a.inc end after";
    struct words_case
    {
        char const* form;
        bool random;
        char const* breaks;
    };
    for (auto const& test : {words_case{"word", false, "\n\r\t ;"}, words_case{"random word", true, "\n\r\t ;"},
                             words_case{"line", false, "\n\r"}})
    {
        SCOPED_TRACE(test.form);
        log_lines log;
        cParser parser(words, cParser::buffer_TEXT, data_dir, true, {}, test.random);
        // The tokens themselves do not matter here. The point is that the reading ends without
        // exhausting the stack and reports the bound once.
        all_tokens(parser, true, test.breaks);
        EXPECT_EQ(log.count_starting_with("Bad include: more than 32 nested includes"), 1u);
    }
}

TEST(ParserBounds, FilesThatIncludeThemselvesStopAtTheIncludeCount)
{
    temp_folder folder;
    auto const texts = write_runaway_includes(folder.path());
    auto const prefix = folder.path().string() + "/";
    {
        log_lines log;
        cParser parser("fanout.inc", cParser::buffer_FILE, prefix);
        // The reading still comes to a normal end, with no tokens, after the include count has
        // been used up.
        EXPECT_THAT(all_tokens(parser), ElementsAre());
        EXPECT_EQ(log.count_starting_with("Bad include: more than 100000 includes in one reading, skipping file "
                                          "\"fanout.inc\" and every include after it"),
                  1u);
        EXPECT_EQ(log.count_starting_with("Bad include: more than 32 nested includes"), 1u);
        // Two messages in total, one for the depth and one for the count, although the files keep
        // running into the depth bound until the count stops them.
        EXPECT_EQ(log.count_starting_with("Bad include: "), 2u);
    }
    {
        // the bound counts for one reading: the next parser starts afresh
        log_lines log;
        cParser parser("include a.inc Alpha Beta end", cParser::buffer_TEXT, data_dir);
        // These are the eight tokens that a.inc and its nested file give in the fixture test, from
        // "first" to "end_of_a".
        EXPECT_EQ(all_tokens(parser).size(), 8u);
        EXPECT_EQ(log.count_starting_with("Bad include: "), 0u);
    }
}

TEST(ParserBounds, ParametersThatDoubleStopAtTheTokenLength)
{
    temp_folder folder;
    write_runaway_includes(folder.path());
    write_file(folder.path() / "shown.inc", "(p1) include shown.inc (p1)(p1) end\n");
    auto const prefix = folder.path().string() + "/";
    {
        // each level shows its parameter: 1, 2, 4 ... 2^20 bytes, then the doubled one is too long
        log_lines log;
        cParser parser("include shown.inc x end after", cParser::buffer_TEXT, prefix);
        auto const tokens = all_tokens(parser);
        // The levels 0 to 20 give 21 tokens, and "after" is the 22nd. The last of them, 2^20 =
        // 1048576 bytes, is exactly at the limit and still allowed. 21 levels stay below the depth
        // bound of 32, so it is the length that stops the doubling.
        ASSERT_EQ(tokens.size(), 22u);
        for (std::size_t level = 0; level < 21; ++level)
        {
            EXPECT_EQ(tokens[level], std::string(std::size_t(1) << level, 'x'));
        }
        EXPECT_EQ(tokens.back(), "after");
        EXPECT_EQ(log.count_starting_with("Bad include: a token grows past 1048576 bytes with its parameters"), 1u);
        EXPECT_EQ(log.count_starting_with("Bad include: "), 1u);
    }
    {
        log_lines log;
        cParser parser("include doubling.inc x end after", cParser::buffer_TEXT, prefix);
        // The include is skipped, yet the text behind it is read as usual.
        EXPECT_THAT(all_tokens(parser), ElementsAre("after"));
        EXPECT_EQ(log.count_starting_with("Bad include: "), 1u);
    }
    {
        // many parameters each short enough, too long together
        std::string parameters;
        // 1100 references to a parameter of 1000 bytes make 1100000 bytes, more than the 1048576
        // allowed for all parameters of one include, while each alone is far below the token
        // limit.
        for (int i = 0; i < 1100; ++i)
        {
            parameters += "(p1) ";
        }
        write_file(folder.path() / "wide.inc", "include shown.inc " + parameters + "end\n");
        log_lines log;
        cParser parser("include wide.inc " + std::string(1000, 'y') + " end after", cParser::buffer_TEXT, prefix);
        // None of the long parameter shows up, because shown.inc, which would print it, is not
        // opened at all.
        EXPECT_THAT(all_tokens(parser), ElementsAre("after"));
        EXPECT_EQ(log.count_starting_with("Bad include: the parameters of \"shown.inc\" hold more than 1048576 bytes"),
                  1u);
    }
}

TEST(ParserBounds, ParametersPutIntoTheTextAreBoundedInAll)
{
    // 1100 tokens that each take a parameter of 1 MiB: the last 76 would pass the bound of 1 GiB written
    temp_folder folder;
    write_file(folder.path() / "many.inc", repeated_word("(p1)", 1100) + "last\n");
    log_lines log;
    cParser parser("include many.inc " + std::string(std::size_t(1) << 20, 'z') + " end after", cParser::buffer_TEXT,
                   folder.path().string() + "/");
    std::size_t big = 0;
    std::vector<std::string> others;
    for (auto token = parser.readString(); !token.empty(); token = parser.readString())
    {
        // Counts the 1 MiB tokens instead of keeping them; storing them would hold a gibibyte in
        // memory.
        if (token.size() == (std::size_t(1) << 20))
        {
            ++big;
        }
        else
        {
            others.push_back(token);
        }
    }
    // 1 GiB holds 1024 substitutions of 1 MiB. The other 76 references yield no token, while
    // "last" and "after", which need no substitution, are still read.
    EXPECT_EQ(big, 1024u);
    EXPECT_THAT(others, ElementsAre("last", "after"));
    EXPECT_EQ(
        log.count_starting_with("Bad include: parameter substitution wrote more than 1073741824 bytes in one reading"),
        1u);
}

TEST(ParserBounds, IncludedFilesAreBoundedInBytesByTheSourceTheReadingBeganWith)
{
    // a file of 16 MiB, a comment and one word; the bound is 1000 times the first source, at least 64 MiB
    temp_folder folder;
    std::size_t const size = std::size_t(16) << 20;
    // The 11 bytes taken off are the two comment marks (4) and " inside" (7), so the file is
    // exactly 16 MiB. Being nearly all comment, it costs bytes but gives a single token.
    write_file(folder.path() / "big.inc", "/*" + std::string(size - 11, 'x') + "*/ inside");
    auto const prefix = folder.path().string() + "/";
    auto const includes = repeated_word("include big.inc end", 8) + "after";
    struct bound_case
    {
        char const* name;
        std::size_t source; // bytes of the source, a comment in front of the includes
        long followed;      // includes of big.inc read before the bound stops them
        char const* bound;
    };
    // Four files of 16777216 bytes make exactly 67108864, which the floor still admits, and the
    // fifth is skipped. A source of 100000 bytes allows 100000000: five files take 83886080, and a
    // sixth would reach 100663296.
    for (auto const& test : {bound_case{"a small source: the floor", includes.size(), 4, "67108864"},
                             bound_case{"a source of 100000 bytes: a thousand times it", 100'000, 5, "100000000"}})
    {
        SCOPED_TRACE(test.name);
        // The 5 bytes are the comment marks and the line break around the padding, which brings
        // the source to the exact size that the next assertion checks.
        std::string const padding =
            test.source > includes.size() ? "/*" + std::string(test.source - includes.size() - 5, 'p') + "*/\n" : "";
        std::string const source = padding + includes;
        ASSERT_EQ(source.size(), test.source);
        log_lines log;
        cParser parser(source, cParser::buffer_TEXT, prefix);
        auto const tokens = all_tokens(parser);
        EXPECT_EQ(std::count(tokens.begin(), tokens.end(), "inside"), test.followed);
        EXPECT_EQ(tokens.back(), "after");
        EXPECT_EQ(log.count_starting_with(std::string("Bad include: included files hold more than ") + test.bound +
                                          " bytes in one reading, skipping file \"big.inc\" and every include after it"),
                  1u);
        EXPECT_EQ(log.count_starting_with("Bad include: "), 1u);
    }
    {
        // a reader that sets a bound of its own
        log_lines log;
        cParser parser(includes, cParser::buffer_TEXT, prefix);
        // Replaces the bound derived from the source. 40 MiB has room for two files of 16 MiB, 32
        // in all, but not for a third.
        parser.setIncludedBytesBound(std::uint64_t(40) << 20);
        auto const tokens = all_tokens(parser);
        EXPECT_EQ(std::count(tokens.begin(), tokens.end(), "inside"), 2);
        EXPECT_EQ(log.count_starting_with("Bad include: included files hold more than 41943040 bytes"), 1u);
    }
    // a source of more than 4 GiB / 1000 bytes meets the ceiling
    EXPECT_EQ(cParser::includedBytesBoundFor(5'000'000), std::uint64_t(4) << 30);
    // The ceiling holds for far larger sources too, here one of 2^40 bytes.
    EXPECT_EQ(cParser::includedBytesBoundFor(std::int64_t(1) << 40), std::uint64_t(4) << 30);
}

TEST(ParserBounds, LinesReadByParsersOfTheirOwnShareTheBoundsOfTheFile)
{
    // a reader of lines that reads each line with a parser of its own, as the input-binding readers do: three lines
    // that each start a fan-out of includes, one count of includes for the whole file
    temp_folder folder;
    write_runaway_includes(folder.path());
    auto const prefix = folder.path().string() + "/";
    write_file(folder.path() / "lines.ini", "a include fanout.inc end\nb include fanout.inc end\nc include fanout.inc end\n");
    for (bool const joined : {true, false})
    {
        SCOPED_TRACE(joined ? "joined" : "each line a reading of its own");
        log_lines log;
        cParser file("lines.ini", cParser::buffer_FILE, prefix);
        std::vector<std::string> first_words;
        // The outer parser works in line mode and hands out each line with its include still in
        // it, for the inner parser to follow.
        for (auto line = file.readString(true, "\n\r"); !line.empty(); line = file.readString(true, "\n\r"))
        {
            cParser tokens(line, cParser::buffer_TEXT, prefix);
            if (joined)
            {
                // Must come before the first read from the line's parser, so that its includes
                // count towards the reading of the file from the start.
                tokens.joinReading(file);
            }
            first_words.push_back(tokens.readString());
            // Reading the rest of the line is what sets off the fan-out; the first word alone does
            // not reach the include.
            all_tokens(tokens);
        }
        EXPECT_THAT(first_words, ElementsAre("a", "b", "c"));
        // Joined, the first line uses up the shared count and the other two add no message. Apart,
        // each line starts at zero, runs into the bound itself and reports it. Either way the file
        // goes on to deliver all three lines.
        EXPECT_EQ(log.count_starting_with("Bad include: more than 100000 includes in one reading"), joined ? 1u : 3u);
    }
}
