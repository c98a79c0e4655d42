/*
 * Checks the general helpers for text encoding, strings, paths and number formatting, then file
 * lookup and file replacement on real folders. The first groups are pure calls compared with fixed
 * results. The lookup tests build a small tree in a scratch folder and query it by relative and
 * absolute names, with links and permissions added where a test needs them. File replacement is
 * tested through the complete call and through the object that writes piece by piece.
 */
#include "core/utilities.h"

#include <gtest/gtest.h>

#include "core/parser.h"
#include "core/replace_file.h"
#include "tests/support/files.h"
#include "tests/support/scratch_folder.h"

#include <bit>
#include <chrono>
#include <cstdint>
#include <cmath>
#include <filesystem>
#include <stdexcept>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{

// The 18 Polish letters in windows-1250, capitals first, and what
// `iconv -f CP1250 -t UTF-8` makes of them.
const std::string polish_win1250 = "\xA5\xC6\xCA\xA3\xD1\xD3\x8C\x8F\xAF\xB9\xE6\xEA\xB3\xF1\xF3\x9C\x9F\xBF";
// Same order as above, two bytes for each letter, so 18 bytes become 36.
const std::string polish_utf8_by_iconv = "\xC4\x84\xC4\x86\xC4\x98\xC5\x81\xC5\x83\xC3\x93\xC5\x9A\xC5\xB9\xC5\xBB"
                                         "\xC4\x85\xC4\x87\xC4\x99\xC5\x82\xC5\x84\xC3\xB3\xC5\x9B\xC5\xBA\xC5\xBC";

} // namespace

TEST(Encoding, Win1250ToUtf8MatchesIconvForPolishLetters)
{
    EXPECT_EQ(win1250_to_utf8(polish_win1250), polish_utf8_by_iconv);
    // ASCII and other high bytes pass through unchanged
    EXPECT_EQ(win1250_to_utf8("\xB9x"), "\xC4\x85x");
    EXPECT_EQ(win1250_to_utf8("a\x80\xB1z"), "a\x80\xB1z");
    EXPECT_EQ(win1250_to_utf8(""), "");
}

TEST(Encoding, StripPolishDiacritics)
{
    // The hyphen and the byte 0x80 are no Polish letters and must survive. ascii_transliterate
    // differs here: it turns 0x80 into E.
    std::string text = polish_win1250 + "-\x80";
    strip_polish_diacritics(text);
    EXPECT_EQ(text, "ACELNOSZZacelnoszz-\x80");
}

TEST(Encoding, AsciiTransliterate)
{
    EXPECT_EQ(ascii_transliterate("\xBF\xF3\xB3w"), "zolw");
    // The second argument asks for underscores to become spaces; without it they stay. Tabs and
    // line feeds become spaces in either case, as the call without the argument shows.
    EXPECT_EQ(ascii_transliterate("a_b", true), "a b");
    EXPECT_EQ(ascii_transliterate("a_b", false), "a_b");
    EXPECT_EQ(ascii_transliterate("a\tb\n"), "a b ");
    // euro, typographic quote, dash, Ł, ß, ×; plus-minus is kept
    EXPECT_EQ(ascii_transliterate("\x80\x93\x96\xA3\xDF\xD7\xB1"), "E\"-LBx\xB1");
    // every Polish letter goes to its base letter
    EXPECT_EQ(ascii_transliterate(polish_win1250), "ACELNOSZZacelnoszz");
}

TEST(Strings, CaseAndCharacters)
{
    // Only ASCII letters change case. The byte 0xC6, a capital letter in windows-1250, stays as it
    // is, and so does its small form 0xE6 in the upper-case direction.
    EXPECT_EQ(to_lower_copy("AbC-\xC6Z"), "abc-\xC6z");
    EXPECT_EQ(to_upper_copy("abc-\xE6z"), "ABC-\xE6Z");
    EXPECT_EQ(replace_char("a.b.c", '.', '/'), "a/b/c");
    std::string path = "textures\\pkp\\a.dds";
    replace_slashes(path);
    EXPECT_EQ(path, "textures/pkp/a.dds");
}

TEST(Strings, Tests)
{
    // An empty text is contained in everything.
    EXPECT_TRUE(contains("abc", ""));
    EXPECT_TRUE(contains("abc", "bc"));
    EXPECT_FALSE(contains("abc", "cb"));
    EXPECT_TRUE(contains_char("abc", 'c'));
    EXPECT_FALSE(contains_char("abc", 'C'));
    EXPECT_TRUE(starts_with("models/a", "models/"));
    EXPECT_FALSE(starts_with("mod", "models/"));
    EXPECT_TRUE(ends_with("a.dds", ".dds"));
    EXPECT_FALSE(ends_with("a.DDS", ".dds"));
    EXPECT_TRUE(starts_with_string("abc", "ab"));
    EXPECT_TRUE(ends_with_string("abc", "bc"));
    // Counting stops at the first difference, so the d that matches again after it does not count.
    // The shorter text bounds the result in the next case.
    EXPECT_EQ(common_prefix_length("abcd", "abxd"), 2u);
    EXPECT_EQ(common_prefix_length("ab", "abc"), 2u);
    EXPECT_EQ(common_prefix_length("", "abc"), 0u);
}

TEST(Strings, SplitString)
{
    using pieces = std::vector<std::string>;
    // A separator ends a piece: the one after b adds no empty piece at the end, while the doubled
    // one leaves an empty piece between a and b. By the same rule a lone separator gives one empty
    // piece and an empty text gives none.
    EXPECT_EQ(split_string("a,,b,", ','), (pieces{"a", "", "b"}));
    EXPECT_EQ(split_string("", ','), pieces{});
    EXPECT_EQ(split_string(",", ','), pieces{""});
    EXPECT_EQ(split_string(",a", ','), (pieces{"", "a"}));
    EXPECT_EQ(split_string("abc", ','), pieces{"abc"});
}

TEST(Strings, SplitNameNumber)
{
    // The number is the run of digits at the end, with a minus sign before it taken as part of it.
    // Without digits the number is 0 and the whole text is the name.
    EXPECT_EQ(split_name_number("axis12"), (std::pair<std::string, int>{"axis", 12}));
    EXPECT_EQ(split_name_number("abc"), (std::pair<std::string, int>{"abc", 0}));
    EXPECT_EQ(split_name_number("x-5"), (std::pair<std::string, int>{"x", -5}));
    EXPECT_EQ(split_name_number("7"), (std::pair<std::string, int>{"", 7}));
    // The minus is taken as the start of a number, but no digits follow, so this is an error and
    // not a name with number 0. The next case has digits, but more than an int can hold.
    EXPECT_THROW(split_name_number("button-"), std::invalid_argument);
    EXPECT_THROW(split_name_number("axis99999999999"), std::out_of_range);
}

TEST(Strings, StringToIntOr)
{
    EXPECT_EQ(string_to_int_or("", 7), 7);
    // The default serves empty and blank text only. Other text is read as far as it is a number,
    // so "42x" gives 42, and "x42" gives 0 rather than the default 7.
    EXPECT_EQ(string_to_int_or("   ", 7), 7);
    EXPECT_EQ(string_to_int_or("42x", 7), 42);
    EXPECT_EQ(string_to_int_or(" -3", 7), -3);
    EXPECT_EQ(string_to_int_or("x42", 7), 0);
}

TEST(Paths, DirectoryOfAndExtensions)
{
    // The closing slash stays, so a file name can be appended directly; a bare name gives an empty
    // folder.
    EXPECT_EQ(directory_of("a/b/c.txt"), "a/b/");
    EXPECT_EQ(directory_of("c.txt"), "");

    struct extension_case
    {
        std::string path;
        bool cut;
        std::string after;
    };
    // Only a dot in the last path component starts an extension, and only the last such dot is
    // cut, so "a.tar.gz" becomes "a.tar". Both kinds of slash end a component. When nothing is
    // cut, the result is false and the path is untouched.
    const extension_case cases[] = {
        {"textures/a.b/c.dds", true, "textures/a.b/c"},
        {"../c", false, "../c"},
        {"name", false, "name"},
        {"a.tar.gz", true, "a.tar"},
        {"../a/b.mat", true, "../a/b"},
        // a dotted folder holding a file without extension keeps its name
        {"dynamic/ep07.1/cab", false, "dynamic/ep07.1/cab"},
        {"dynamic\\ep07.1\\cab", false, "dynamic\\ep07.1\\cab"},
        {"./tex", false, "./tex"},
    };
    for (const auto& c : cases)
    {
        std::string path = c.path;
        EXPECT_EQ(erase_extension(path), c.cut) << c.path;
        EXPECT_EQ(path, c.after) << c.path;
    }

    std::string slashes = "//a/b";
    erase_leading_slashes(slashes);
    EXPECT_EQ(slashes, "a/b");
    std::string only = "///";
    erase_leading_slashes(only);
    EXPECT_EQ(only, "");
}

TEST(Paths, InsideDataTree)
{
    struct tree_case
    {
        std::string_view path;
        bool inside;
    };
    // Judged from the text alone, as no files are set up here. A component that is exactly ".." is
    // refused even where the path would end inside, as in "a\..\b", while dots within a name, as
    // in "a..b", are fine. A leading slash of either kind or a drive letter is refused too, and an
    // empty path is accepted.
    constexpr tree_case cases[] = {
        {"models/depot/shed", true}, {"depot\\shed", true},     {"a..b/c", true},    {"", true},
        {"../shed", false},          {"models/../../x", false}, {"a\\..\\b", false}, {"/etc/x", false},
        {"\\server\\x", false},      {"C:/x", false},           {"c:x", false},
    };
    for (auto const& c : cases)
    {
        EXPECT_EQ(inside_data_tree(c.path), c.inside) << c.path;
    }
}

// What files keep to be read again: the shortest text that gives back the same number, in every form it takes
// (exponents both ways, negative zero, the largest and the smallest values), each read back by the parser of the
// scenery text to the same bits. Six significant digits made 2593.01 of 2593.005.
TEST(Formatting, ShortestNumbersReadBackThroughTheParserToTheSameBits)
{
    struct double_case
    {
        double value;
        char const* text;
    };
    // The shorter of the plain and the exponent form is used: 100000 takes six characters and
    // "1e+05" five, while 123456 is shorter written out.
    double_case const doubles[] = {
        {2593.005, "2593.005"},
        {2536.623, "2536.623"},
        {-49998.123457, "-49998.123457"},
        {1.0 / 3.0, "0.3333333333333333"},
        {0.1, "0.1"},
        {-0.0, "-0"},
        {100000.0, "1e+05"},
        {123456.0, "123456"},
        {1e300, "1e+300"},
        {-2.5e-7, "-2.5e-07"},
        {1.7976931348623157e308, "1.7976931348623157e+308"},
        {5e-324, "5e-324"},
    };
    // Collects the numbers of both tables, divided by spaces. The parser below must read them in
    // this same order and with the matching type.
    std::string text;
    for (auto const& c : doubles)
    {
        EXPECT_EQ(to_string_shortest(c.value), c.text);
        text += to_string_shortest(c.value) + ' ';
    }
    struct float_case
    {
        float value;
        char const* text;
    };
    // Floats need a conversion of their own: widened to double first, 0.1f would be written as
    // 0.10000000149011612.
    float_case const floats[] = {
        {0.1f, "0.1"}, {1.435f, "1.435"}, {-0.f, "-0"}, {3.4028235e38f, "3.4028235e+38"}, {1e-45f, "1e-45"},
        {16777216.f, "16777216"},
    };
    for (auto const& c : floats)
    {
        EXPECT_EQ(to_string_shortest(c.value), c.text);
        text += to_string_shortest(c.value) + ' ';
    }

    cParser parser(text, cParser::buffer_TEXT);
    for (auto const& c : doubles)
    {
        // No value in the table is positive zero, so a read that leaves this variable alone fails
        // the comparison.
        double read = 0.0;
        parser.fetchTokens(1, true, " ");
        parser.takeDouble(read);
        // Compares bits because == treats 0.0 and -0.0 as equal and would not notice a lost sign.
        EXPECT_EQ(std::bit_cast<std::uint64_t>(read), std::bit_cast<std::uint64_t>(c.value)) << c.text;
    }
    for (auto const& c : floats)
    {
        float read = 0.f;
        parser.fetchTokens(1, true, " ");
        parser.takeFloat(read);
        EXPECT_EQ(std::bit_cast<std::uint32_t>(read), std::bit_cast<std::uint32_t>(c.value)) << c.text;
    }
    EXPECT_EQ(to_string_double(2593.005), "2593.01") << "what the shortest form mends";
}

TEST(Formatting, Numbers)
{
    EXPECT_EQ(to_string_int(-12), "-12");
    EXPECT_EQ(to_string_uint(4000000000u), "4000000000");
    EXPECT_EQ(to_string_double(1.0 / 3.0), "0.333333");
    EXPECT_EQ(to_string_double(1234567.0), "1.23457e+06");
    EXPECT_EQ(to_string_padded(42, 5), "   42");
    // The second argument is the number of decimals; in the next call the third is the full width,
    // filled with spaces on the left.
    EXPECT_EQ(to_string_fixed(2.345, 1), "2.3");
    EXPECT_EQ(to_string_fixed_padded(2.5, 2, 6), "  2.50");
    // Four is the least number of digits, not a limit: -1 shows all eight digits of its 32 bits.
    EXPECT_EQ(to_hex_string(255, 4), "0x00FF");
    EXPECT_EQ(to_hex_string(-1, 4), "0xFFFFFFFF");
    EXPECT_EQ(location_to_string({1.0, 2.5, -3.0}), "1.00, 2.50, -3.00");
}

TEST(Formatting, MinutesFraction)
{
    // Arguments are the minutes, whether to fill with zeros, and the width. The last character is
    // a raised digit for the tenths, or a space when there are none.
    EXPECT_EQ(format_minutes_fraction(5.0f, true, 3), "05 ");
    EXPECT_EQ(format_minutes_fraction(12.5f, false, 4), " 12\xE2\x81\xB5");
    // The width counts characters, not bytes: the raised 1 takes two bytes, yet the text is three
    // characters wide with its leading space. The float nearest 7.1 lies slightly below it, so
    // cutting the tenths off instead of rounding would lose the mark.
    EXPECT_EQ(format_minutes_fraction(7.1f, false, 3), " 7\xC2\xB9");
    EXPECT_EQ(format_minutes_fraction(45.3f, true, 3), "45\xC2\xB3");
    // overlong text loses its leading characters
    EXPECT_EQ(format_minutes_fraction(123.0f, false, 3), "23 ");
    // outside the ten marks: the nearest one
    EXPECT_EQ(format_minutes_fraction(3.995f, false, 2), "3\xE2\x81\xB9");
    EXPECT_EQ(format_minutes_fraction(-2.5f, false, 3), "-2 ");
    // Not a number has no meaningful minutes, so only the empty mark at the end is checked.
    EXPECT_EQ(format_minutes_fraction(std::nanf(""), false, 2).back(), ' ');
}

TEST(Formatting, FormatStringCutsLongResults)
{
    EXPECT_EQ(format_string("%s=%d", "a", 5), "a=5");
    const std::string long_text(5000, 'x');
    // Of the 5000 characters the first 4095 remain, and the cut raises no error.
    EXPECT_EQ(format_string("%s", long_text.c_str()), std::string(4095, 'x'));
    // The text depends on the time of the run, so there is no fixed result to compare with.
    EXPECT_FALSE(local_time_text().empty());
}

// A data tree as made on Windows, looked up with other letter cases and
// backslashes.
class FileLookup : public ::testing::Test
{
protected:
    // The relative names land in the scratch folder, which is built as a member before SetUp runs.
    void SetUp() override
    {
        fs::create_directories("Textures/PKP");
        fs::create_directories("sounds");
        touch("Textures/PKP/LOCO1.dds");
        touch("Textures/PKP/cab.TGA");
        touch("sounds/horn.wav");
    }
    static void touch(const fs::path& path) { write_file(path, "x"); }

    // Must stay ahead of root, which is initialised from it; members are built in the order of
    // declaration.
    scratch_folder folder{"kq29_lookup_"};
    const fs::path& root = folder.path();
};

TEST_F(FileLookup, ExactPathIsReturnedAsWritten)
{
    EXPECT_TRUE(file_exists("Textures/PKP/LOCO1.dds"));
    EXPECT_EQ(resolve_existing_path("Textures/PKP/LOCO1.dds"), "Textures/PKP/LOCO1.dds");
    // Folders are found as well as files.
    EXPECT_EQ(resolve_existing_path("sounds"), "sounds");
    const auto absolute = (root / "sounds" / "horn.wav").string();
    EXPECT_EQ(resolve_existing_path(absolute), absolute);
}

TEST_F(FileLookup, CaseAndBackslashesFallBack)
{
    struct lookup_case
    {
        std::string query;
        std::string on_disk;
    };
    // Only the letter case and the direction of the slashes are corrected. A leading "./", a
    // doubled slash and a slash at the end stay as asked for.
    const lookup_case cases[] = {
        {"textures/pkp/loco1.dds", "Textures/PKP/LOCO1.dds"},
        {"TEXTURES\\pkp\\Cab.tga", "Textures/PKP/cab.TGA"},
        {"./textures//pkp/cab.tga", "./Textures//PKP/cab.TGA"},
        {"textures\\PKP\\", "Textures/PKP/"},
        {"Sounds/HORN.WAV", "sounds/horn.wav"},
    };
    for (const auto& c : cases)
    {
        EXPECT_TRUE(file_exists(c.query)) << c.query;
        EXPECT_EQ(resolve_existing_path(c.query), c.on_disk) << c.query;
        EXPECT_EQ(resolve_path(c.query), c.on_disk) << c.query;
    }
    const auto absolute = root.string() + "/TEXTURES/pkp/loco1.DDS";
    EXPECT_EQ(resolve_existing_path(absolute), root.string() + "/Textures/PKP/LOCO1.dds");
}

TEST_F(FileLookup, MissingPaths)
{
    // Besides plain misses, these use a file as if it were a folder, once with a name after it and
    // once with a bare slash. The path through "x/.." is missing as well: x does not exist, and
    // the pair is not simply cancelled out in the text.
    const char* missing[] = {"",
                             "textures/pkp/eu08.dds",
                             "textures/pkp/loco1.dds/x",
                             "sounds/horn.wav/",
                             "textures/x/../pkp/loco1.dds",
                             "nothing\\at\\all"};
    for (const char* query : missing)
    {
        EXPECT_FALSE(file_exists(query)) << query;
        EXPECT_FALSE(resolve_existing_path(query).has_value()) << query;
    }
    // a name too long for the file system counts as missing, not as an error
    EXPECT_FALSE(file_exists(std::string(300, 'a') + "/x"));
    // a path to create: slashes normalised, nothing else changed
    EXPECT_EQ(resolve_path("logs\\New.txt"), "logs/New.txt");
}

TEST_F(FileLookup, CaseVariantsBacktrack)
{
    // two folders differing only in case; the file is in the second one
    fs::create_directories(root / "Models" / "a");
    // Both folders match "models" without regard to case, and the order in which a folder lists
    // its entries is not fixed. The search must therefore go on to the other one when the first
    // has no "b".
    fs::create_directories(root / "MODELS" / "b");
    touch(root / "MODELS" / "b" / "m.t3d");
    EXPECT_EQ(resolve_existing_path("models/B/M.t3d"), "MODELS/b/m.t3d");
}

TEST_F(FileLookup, FallbackSeesFilesAddedLater)
{
    // a folder last changed long ago, so its listing is kept between lookups
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(1);
    fs::last_write_time(root / "sounds", old);
    // A miss that reads the listing of the folder, so that the next steps can tell whether an
    // outdated one is used.
    EXPECT_FALSE(file_exists("SOUNDS/Bell.wav"));
    touch(root / "sounds" / "bell.wav");
    EXPECT_EQ(resolve_existing_path("SOUNDS/Bell.wav"), "sounds/bell.wav");
    // Gives the folder the very time it had at the first miss. The listing read then must not come
    // back, or the bell would be missing again.
    fs::last_write_time(root / "sounds", old);
    EXPECT_EQ(resolve_existing_path("SOUNDS/Bell.wav"), "sounds/bell.wav");
    // Removing the file changes the folder's time, so the kept listing no longer counts.
    fs::remove(root / "sounds" / "bell.wav");
    EXPECT_FALSE(file_exists("SOUNDS/Bell.wav"));
}

TEST_F(FileLookup, FindExistingFileKeepsOrderAndTheGivenNames)
{
    using result = std::pair<std::string, std::string>;
    // names in order, then extensions in order, the fallback counting as found; the pair comes back
    // as asked for, since stores key their entries by it
    EXPECT_EQ(find_existing_file({"textures/pkp/none", "textures\\pkp\\cab"}, {".dds", ".tga"}),
              (result{"textures\\pkp\\cab", ".tga"}));
    // The first extension has no file, so the second is tried. The name comes back in the small
    // letters of the query, not as LOCO1 on disk.
    EXPECT_EQ(find_existing_file({"textures/pkp/loco1"}, {".tga", ".dds"}), (result{"textures/pkp/loco1", ".dds"}));
    EXPECT_EQ(find_existing_file({"Textures/PKP/LOCO1"}, {".dds"}), (result{"Textures/PKP/LOCO1", ".dds"}));
    // An empty extension means the name as it stands. When nothing is found, both parts of the
    // pair are empty.
    EXPECT_EQ(find_existing_file({"a", "b"}, {".x", ""}), (result{"", ""}));
    EXPECT_EQ(find_existing_file({}, {".dds"}), (result{"", ""}));
}

TEST_F(FileLookup, ResolvesInsideFollowsEveryLinkToItsEnd)
{
    temp_folder outside{"kq29_outside_"};
    touch(outside.path() / "secret.dds");
    // a folder beside the tree whose name begins with the tree's
    struct removed_after
    {
        fs::path path;
        // Removes the folder also when the test ends early. The error code form is used because an
        // exception must not leave a destructor.
        ~removed_after()
        {
            std::error_code ignored;
            fs::remove_all(path, ignored);
        }
    } const beside{root.string() + "2"};
    // Comparing the paths as plain text would take this folder for part of the tree, since its
    // path begins with the whole path of the root.
    fs::create_directories(beside.path);
    touch(beside.path / "beside.dds");
    fs::create_symlink("LOCO1.dds", "Textures/PKP/in.dds");
    // A relative link target counts from the folder that holds the link, so this climbs from
    // Textures/PKP to the root and down to sounds.
    fs::create_symlink("../../sounds", "Textures/PKP/sounds");
    fs::create_symlink(outside.path() / "secret.dds", "Textures/out.dds");
    fs::create_symlink(outside.path(), "Textures/away");
    fs::create_symlink(beside.path / "beside.dds", "Textures/beside.dds");
    fs::create_symlink("Textures/out.dds", "twice.dds"); // a link to a link that leads out
    fs::create_symlink("missing.dds", "broken.dds");
    fs::create_symlink("loop", "loop");
    struct link_case
    {
        char const* path;
        bool inside;
    };
    // True needs a target that exists and lies in the tree. Broken links, loops, missing files and
    // an empty path are therefore all false, like the links that lead out.
    for (auto const& c :
         {link_case{"Textures/PKP/LOCO1.dds", true}, link_case{"Textures/PKP/in.dds", true},
          link_case{"Textures/PKP/sounds/horn.wav", true}, link_case{"Textures", true}, link_case{".", true},
          link_case{"Textures/out.dds", false}, link_case{"Textures/away/secret.dds", false},
          link_case{"Textures/beside.dds", false}, link_case{"twice.dds", false}, link_case{"broken.dds", false},
          link_case{"loop", false}, link_case{"none.dds", false}, link_case{"", false}})
    {
        EXPECT_EQ(resolves_inside(c.path), c.inside) << c.path;
    }
    // another folder as the tree
    EXPECT_TRUE(resolves_inside("Textures/PKP/in.dds", "Textures"));
    // The same path is inside when the whole root is the tree; here the link leaves Textures and
    // so it is outside.
    EXPECT_FALSE(resolves_inside("Textures/PKP/sounds/horn.wav", "Textures"));
    EXPECT_TRUE(resolves_inside((outside.path() / "secret.dds").string(), outside.path().string()));
}

TEST_F(FileLookup, LeadsOutOfTreeOnlyForAFileThatIsThereThroughALinkOut)
{
    temp_folder outside{"kq29_outside_"};
    touch(outside.path() / "secret.dds");
    fs::create_symlink(outside.path() / "secret.dds", "Textures/out.dds");
    fs::create_symlink("PKP/LOCO1.dds", "Textures/in.dds");
    fs::create_symlink("missing.dds", "Textures/broken.dds");
    fs::create_symlink("loop", "loop");
    struct link_case
    {
        char const* path;
        bool out;
    };
    // found without regard to case, as the readers find it; what is not there is left to the reader's open
    for (auto const& c : {link_case{"textures\\OUT.dds", true}, link_case{"Textures/out.dds", true},
                          link_case{"Textures/in.dds", false}, link_case{"Textures/PKP/loco1.dds", false},
                          link_case{"Textures/broken.dds", false}, link_case{"loop", false},
                          link_case{"none.dds", false}, link_case{"", false}})
    {
        EXPECT_EQ(leads_out_of_tree(c.path), c.out) << c.path;
    }
    // The second argument names the tree. An ordinary file elsewhere counts as outside it, even
    // with no link on the way.
    EXPECT_TRUE(leads_out_of_tree("Textures/PKP/LOCO1.dds", "sounds"));
}

TEST_F(FileLookup, OtherErrorsAreRaised)
{
    // a link to itself: the test fails with "too many levels of links"
    fs::create_symlink("loop", root / "loop");
    // A path that cannot be examined is an error, unlike a missing one, which gives false. The
    // search over names and extensions passes the error on instead of trying further.
    EXPECT_THROW(file_exists("loop"), fs::filesystem_error);
    EXPECT_THROW(find_existing_file({"loop"}, {""}), fs::filesystem_error);
}

TEST_F(FileLookup, PermissionErrorsAreRaised)
{
    if (geteuid() == 0)
    {
        GTEST_SKIP() << "root is not stopped by folder permissions";
    }
    fs::create_directories(root / "locked" / "inner");
    // Without rights on the outer folder the inner one cannot be looked up, so whether it exists
    // stays unknown and false would be a wrong answer.
    fs::permissions(root / "locked", fs::perms::none);
    EXPECT_THROW(file_exists("locked/inner"), fs::filesystem_error);
    // Gives the rights back so the tree can be removed after the test. The check above is an
    // EXPECT, so this line is reached even when it fails.
    fs::permissions(root / "locked", fs::perms::owner_all);
}

TEST(ReplaceFile, ALinkAtTheFileOrAtItsTemporaryNameIsReplacedNotWrittenThrough)
{
    scratch_folder folder{"kq29_replace_"};
    temp_folder outside{"kq29_outside_"};
    write_file(outside.path() / "kept.txt", "outside");
    fs::create_symlink(outside.path() / "kept.txt", "linked.txt");
    fs::create_symlink(outside.path() / "kept.txt", "planted.txt.tmp");
    write_file("stale.txt.tmp", "half of an earlier write");
    // One name for each starting state: a link at the file itself, a link at its temporary name, a
    // leftover temporary file, and nothing at all. All must end as a plain file with the new text
    // and no temporary beside it.
    for (char const* name : {"linked.txt", "planted.txt", "stale.txt", "new.txt"})
    {
        SCOPED_TRACE(name);
        ASSERT_TRUE(replace_file(name, "written"));
        EXPECT_FALSE(fs::is_symlink(name));
        EXPECT_EQ(read_file(name), "written");
        EXPECT_FALSE(fs::exists(std::string(name) + ".tmp"));
    }
    // Two of the links pointed here, so the old text proves that neither was written through.
    EXPECT_EQ(read_file(outside.path() / "kept.txt"), "outside");
    // a file written chunk by chunk and never committed leaves the old one and no temporary file
    write_file("old.txt", "old");
    {
        // Lives in a block of its own: leaving it destroys the object without a commit, and that
        // has to clear the temporary file.
        replacement_file file("old.txt");
        EXPECT_TRUE(file.write("new "));
        EXPECT_TRUE(file.good());
    }
    EXPECT_EQ(read_file("old.txt"), "old");
    EXPECT_FALSE(fs::exists("old.txt.tmp"));
    // a folder in the temporary file's place: nothing is written, the file stays
    fs::create_directories("old.txt.tmp/inner");
    EXPECT_FALSE(replace_file("old.txt", "new"));
    EXPECT_EQ(read_file("old.txt"), "old");
}
