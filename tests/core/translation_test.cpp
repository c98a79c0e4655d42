/*
 * Checks how translations are read from gettext files and looked up, and the fixed tables of cab
 * control labels and coupling names. The fixture tests work in the test data folder, set the
 * language in Global, load a table and inspect both its answers and the log. The other parsing
 * tests feed text straight to parse_po, which takes one entry per call. A lookup that finds no
 * usable translation gives the caller's own text back.
 */
#include "core/translation.h"

#include <cstdlib>
#include <set>
#include <sstream>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/globals.h"
#include "tests/support/log_lines.h"
#include "tests/support/scratch_folder.h"

using ::testing::Contains;

namespace
{

std::string const data_dir = std::string(KQ29_TEST_DATA_DIR) + "/parser/";

// The table reads "lang/" below the working folder.
class Translations : public ::testing::Test
{
protected:
    // The language is global state, so it must not leak into the tests that follow.
    void TearDown() override { Global.lang = "pl"; }

    // Loads the language and returns the log lines it wrote.
    std::vector<std::string> load(translation_table& table, std::string const& language)
    {
        Global.lang = language;
        // Has to exist before load() runs, or the lines written during loading would be missed.
        log_lines log;
        table.load();
        return log.take();
    }

private:
    // Entered when the fixture is built, before the test body, so relative paths such as
    // "lang/xx.po" work there.
    working_folder m_inside{data_dir};
};

} // namespace

TEST_F(Translations, FixturesAreValidGettextFiles)
{
    // A nonzero status means the tool could not be run; the test is then skipped, since the
    // fixtures themselves may be fine.
    if (std::system("msgfmt --version > /dev/null 2>&1") != 0)
    {
        GTEST_SKIP() << "msgfmt is not installed";
    }
    for (auto const* file : {"lang/xx.po", "lang/crlf.po"})
    {
        EXPECT_EQ(std::system(("msgfmt --check -o /dev/null " + std::string(file) + " 2>/dev/null").c_str()), 0)
            << file;
    }
}

TEST_F(Translations, LoadsEntriesWithContextsDuplicatesAndEscapes)
{
    // line feeds, and carriage returns before them, read the same; the last
    // entry counts although no blank line follows it
    for (auto const* language : {"xx", "crlf"})
    {
        SCOPED_TRACE(language);
        translation_table table;
        EXPECT_THAT(load(table, language), Contains("translation: 6 strings loaded"));

        EXPECT_STREQ(table.lookup_cstr("Quit", false), "Koniec"); // the first of the two entries
        EXPECT_STREQ(table.lookup_cstr("Long text", false), "A and \"quoted\"\t\\");
        EXPECT_STREQ(table.lookup_cstr("Last", false), "Ostatni");
        // empty translations and the header are not stored; a text with a
        // context is found only under its context
        char const* pause = "Pause";
        // Compares addresses, not characters: a miss must return the very pointer passed in.
        EXPECT_EQ(table.lookup_cstr(pause, false), pause);
        EXPECT_STREQ(table.lookup_cstr("", false), "");
        std::string const open = "Open";
        // A miss returns a reference to the argument itself, which is why the text is a named
        // variable that outlives the call.
        EXPECT_EQ(&table.lookup(open, false), &open);
        // The key is the context, the byte 0x1D and the text. The escape ends before the O because
        // that is no hexadecimal digit.
        EXPECT_EQ(table.lookup(std::string("menu\x1DOpen"), false), "Otworz");
        EXPECT_EQ(table.cab_control_label("brakeopmode_sw:"), "tryb pracy hamulca");
    }
}

TEST_F(Translations, MissingLanguageFileLeavesEnglish)
{
    translation_table table;
    EXPECT_THAT(load(table, "zz"), Contains("translation: cannot open lang file: lang/zz.po"));
    EXPECT_STREQ(table.lookup_cstr("Quit", false), "Quit");
}

TEST(TranslationEntries, EscapeAtTheEndOfALineStopsThere)
{
    translation_table table;
    // Three values broken off inside an escape: \x without digits, \x with one digit, and a lone
    // backslash at the end of the input. The text before the escape is kept, and the first two
    // must not swallow the entry after them.
    std::istringstream input(
        "msgid \"k1\"\nmsgstr \"v\\x\n\nmsgid \"k2\"\nmsgstr \"w\\x4\n\nmsgid \"k3\"\nmsgstr \"z\\");
    while (table.parse_po(input))
    {
    }
    EXPECT_STREQ(table.lookup_cstr("k1", false), "v");
    EXPECT_STREQ(table.lookup_cstr("k2", false), "w");
    EXPECT_STREQ(table.lookup_cstr("k3", false), "z");
}

TEST(TranslationEntries, RememberedAnswersKeepTheirPointer)
{
    translation_table table;
    std::istringstream input("msgid \"Start\"\nmsgstr \"Jazda\"\n");
    table.parse_po(input);
    // Static, so the address stays valid for the whole run; both lookups pass this same address.
    static char const start[] = "Start";
    auto const* first = table.lookup_cstr(start, true);
    EXPECT_STREQ(first, "Jazda");
    EXPECT_EQ(table.lookup_cstr(start, true), first);
}

TEST(TranslationEntries, AFormatIsTranslatedOnlyWithTheSameConversions)
{
    translation_table table;
    // The translations keep the conversion, change its type, add a second one, keep two beside a
    // literal percent sign, and swap %d for %n. A mismatch must yield the original, because the
    // caller's arguments were chosen for that text.
    std::istringstream input("msgid \"Uncouple %s\"\nmsgstr \"Odczep %s\"\n\n"
                             "msgid \"plus %d next\"\nmsgstr \"plus %s nastepne\"\n\n"
                             "msgid \"at %d km\"\nmsgstr \"%d km i %d\"\n\n"
                             "msgid \"%d%% of %s\"\nmsgstr \"%d%% z %s\"\n\n"
                             "msgid \"speed %d\"\nmsgstr \"%n predkosc\"\n");
    while (table.parse_po(input))
    {
    }
    EXPECT_STREQ(table.lookup_format("Uncouple %s", false), "Odczep %s");
    EXPECT_STREQ(table.lookup_format("plus %d next", false), "plus %d next");
    EXPECT_STREQ(table.lookup_format("at %d km", false), "at %d km");
    EXPECT_STREQ(table.lookup_format("%d%% of %s", false), "%d%% z %s");
    EXPECT_STREQ(table.lookup_format("speed %d", false), "speed %d");
    EXPECT_STREQ(table.lookup_format("untranslated %d", false), "untranslated %d");
    // A doubled percent sign prints itself and is left out, while a lone one at the end is
    // reported as a conversion.
    EXPECT_EQ(format_conversions("%-5.1f and %%, %s%"), (std::vector<std::string>{"%-5.1f", "%s", "%"}));
}

TEST(ControlLabels, TableHoldsEveryCabControl)
{
    auto const& labels = cab_control_label_table();
    EXPECT_EQ(labels.size(), 152u);
    std::set<std::string> distinct;
    for (auto const& [control, label] : labels)
    {
        EXPECT_EQ(control.back(), ':') << control;
        distinct.insert(label);
    }
    // Controls may share a label: 152 entries use 102 different texts.
    EXPECT_EQ(distinct.size(), 102u);

    // The shared table, with no language loaded by this test. The colon is part of the key, so
    // "mainctrl" without it gets an empty label.
    auto& table = translation_table_instance();
    EXPECT_EQ(table.cab_control_label("universal7:"), "interactive part");
    EXPECT_EQ(table.cab_control_label("mainctrl"), "");
    EXPECT_EQ(table.cab_control_label(""), "");
}

TEST(ControlLabels, CouplingNames)
{
    // Types are single bits, so 3, which is 1 and 2 together, has no name.
    EXPECT_EQ(coupling_type_name(3), "unknown"); // two bits at once
    EXPECT_EQ(coupling_type_name(0), "faux");
    EXPECT_EQ(coupling_type_name(1024), "power 3x400V");
}
