/*
 * Turns the text of a vehicle definition into fields of a TVehicleParameters, and supplies the
 * helpers that section and row readers parse with. ReadFizDefinition makes a fresh fiz_reader,
 * whose read() opens the file and passes each line to handle_line(), which picks a handler from
 * the marker, section and row tables. What one line leaves for the next is held in the open-table
 * flags and TableRowCounter, so lines must be handled in file order. ReloadFiz takes the same path
 * over a vehicle that is already filled, with a pause bit set meanwhile.
 */
#include "physics/fiz_reader.h"

#include <algorithm>
#include <cstdint>
#include <locale>
#include <sstream>

#include "core/globals.h"
#include "core/log.h"
#include "core/parser.h"
#include "core/utilities.h"
#include "physics/vehicle_parameters.h"

// One code shared by all reads: the next read overwrites it, so it has to be consulted before
// another definition is loaded.
int LoadErrorCode = 0;

namespace
{

// The pause bit the reload holds while it reads.
constexpr std::uint32_t reload_pause_bit = 8;

// Converts the value text into the target as a stream would.
template <typename Type>
void convert(Type& Target, std::string_view Text)
{
    std::istringstream stream{std::string(Text)};
    // The classic locale keeps "." as the decimal point whatever the program's global locale is;
    // under one with a decimal comma, "2.5" could stop at 2.
    stream.imbue(std::locale::classic());
    stream >> Target;
}

template <typename Type>
bool extract_value(Type& Target, std::string_view Key, std::string_view Line, std::string_view Default)
{
    auto const value = extract_key_value(Key, Line);
    if (!value.empty())
    {
        convert(Target, value);
        return true;
    }
    if (!Default.empty())
    {
        // The default goes through the same conversion, yet the result stays false: it tells
        // whether the key was present, not whether the target was set.
        convert(Target, Default);
    }
    return false;
}

// A type name comes from scenery data and becomes a path below the folder
// given with it: it may not be absolute nor climb out with "..".
bool type_name_stays_inside(std::string_view Name)
{
    if (!Name.empty() && (Name.front() == '/' || Name.front() == '\\'))
    {
        return false;
    }
    std::size_t start = 0;
    while (start <= Name.size())
    {
        auto const stop = Name.find_first_of("/\\", start);
        auto const end = (stop == std::string_view::npos) ? Name.size() : stop;
        // Whole path segments are compared, so "a/../b" is refused while "a..b" passes.
        if (Name.substr(start, end - start) == "..")
        {
            return false;
        }
        start = end + 1;
    }
    return true;
}

} // namespace

// --- keys ---------------------------------------------------------------------

std::string extract_key_value(std::string_view Key, std::string_view Line)
{
    if (Key.empty())
    {
        return {};
    }
    // A hit inside a longer key must not end the search. For key "V" in "MaxV=3 V=5" the hit at 3
    // follows an "x" and is skipped; the one at 7 follows a blank and gives "5".
    for (auto at = Line.find(Key); at != std::string_view::npos; at = Line.find(Key, at + 1))
    {
        auto const equals = at + Key.size();
        // The length test stands before the indexing, so a key that ends the line is not read past
        // its end.
        if ((at != 0 && Line[at - 1] != ' ') || equals >= Line.size() || Line[equals] != '=')
        {
            continue;
        }
        auto const begin = Line.find_first_not_of(' ', equals + 1);
        if (begin == std::string_view::npos)
        {
            // nothing but blanks after the "=": read as absent
            return {};
        }
        auto const end = Line.find(' ', begin);
        return std::string(Line.substr(begin, end == std::string_view::npos ? end : end - begin));
    }
    return {};
}

bool extract_int_value(int& Target, std::string_view Key, std::string_view Line, std::string_view Default)
{
    return extract_value(Target, Key, Line, Default);
}

bool extract_long_value(long& Target, std::string_view Key, std::string_view Line, std::string_view Default)
{
    return extract_value(Target, Key, Line, Default);
}

bool extract_float_value(float& Target, std::string_view Key, std::string_view Line, std::string_view Default)
{
    return extract_value(Target, Key, Line, Default);
}

bool extract_double_value(double& Target, std::string_view Key, std::string_view Line, std::string_view Default)
{
    return extract_value(Target, Key, Line, Default);
}

bool extract_string_value(std::string& Target, std::string_view Key, std::string_view Line, std::string_view Default)
{
    // Stream extraction into a string stops at any white space, so a tab ends the word too, and of
    // a default text with blanks only the first word is taken.
    return extract_value(Target, Key, Line, Default);
}

bool extract_bool_value(bool& Target, std::string_view Key, std::string_view Line, std::string_view Default)
{
    // Handled apart from extract_value because a stream would not read "yes" as a bool. A key that
    // is present with any other word sets the target to false and still returns true.
    auto value = extract_key_value(Key, Line);
    bool const present = !value.empty();
    if (!present)
    {
        if (Default.empty())
        {
            return false;
        }
        value = Default;
    }
    Target = (to_lower_copy(value) == "yes");
    return present;
}

// --- words ------------------------------------------------------------------

bool find_word(std::span<fiz_word const> Table, std::string_view Word, int& Value)
{
    for (auto const& entry : Table)
    {
        if (entry.word == Word)
        {
            Value = entry.value;
            return true;
        }
    }
    return false;
}

int word_or(std::span<fiz_word const> Table, std::string_view Word, int Fallback)
{
    // Fallback is the function's own copy and doubles as the target: a miss leaves it alone, so it
    // is already the answer.
    find_word(Table, Word, Fallback);
    return Fallback;
}

int extract_word_value(std::span<fiz_word const> Table, std::string_view Key, std::string_view Line, int Fallback)
{
    std::string word;
    // The empty default leaves the word empty for an absent key, so a table entry for the empty
    // word would win over Fallback.
    extract_string_value(word, Key, Line, "");
    return word_or(Table, word, Fallback);
}

// --- rows -------------------------------------------------------------------

std::vector<std::string> split_fiz_row(std::string_view Line)
{
    constexpr std::string_view delimiters = "\n\r\t ;";
    std::vector<std::string> tokens;
    // Runs of delimiters are skipped as one, so no empty tokens arise and an empty column shifts
    // the later ones left: "1;;3" gives "1" and "3".
    for (auto begin = Line.find_first_not_of(delimiters); begin != std::string_view::npos;
         begin = Line.find_first_not_of(delimiters, begin))
    {
        // The last token has no delimiter after it; the minimum turns npos into the line's length,
        // and the next search from there ends the loop.
        auto const end = std::min(Line.find_first_of(delimiters, begin), Line.size());
        tokens.emplace_back(Line.substr(begin, end - begin));
        begin = end;
    }
    return tokens;
}

template <typename Type>
Type fiz_number(std::string_view Token)
{
    Type value{};
    convert(value, Token);
    return value;
}

// The template's body is visible only here, so a further number type needs its own instantiation
// line to link.
template int fiz_number<int>(std::string_view Token);
template double fiz_number<double>(std::string_view Token);

std::optional<std::vector<std::string>> fiz_row_tokens(std::string_view Line, std::size_t Count, std::string_view Table,
                                                       int Number)
{
    auto tokens = split_fiz_row(Line);
    // Surplus tokens are kept and accepted; a caller may index 0 to Count - 1 without further
    // checks.
    if (tokens.size() < Count)
    {
        write_log("Read " + std::string(Table) + ": arguments missing in line " + to_string_int(Number),
                  log_type::generic);
        return std::nullopt;
    }
    return tokens;
}

int fiz_next_row(fiz_reader& Reader, std::size_t Capacity, std::string_view Table)
{
    // The counter advances even when the row is refused, so later rows are refused as well until a
    // section line resets it. With a capacity of 17, counter 16 gives the last row; 17 gives -1
    // and leaves 18.
    int const index = Reader.TableRowCounter++;
    if (index < 0 || static_cast<std::size_t>(index) >= Capacity)
    {
        write_log("Read " + std::string(Table) + ": number of entries exceeded capacity of the data table",
                  log_type::generic);
        return -1;
    }
    return index;
}

// --- reading ------------------------------------------------------------------

bool fiz_reader::read(std::string const& Folder)
{
    m_vehicle.TypeFolder = Folder;
    // Stays in force on both early returns below, so a refused name and a file that does not open
    // leave the same code.
    LoadErrorCode = 666;
    TableRowCounter = 0;
    m_open.fill(false);

    auto const file = m_vehicle.TypeName + ".fiz";
    write_log("LOAD FIZ FROM " + file, log_type::generic);
    if (!type_name_stays_inside(m_vehicle.TypeName) || leads_out_of_tree(Folder + file, tree_of(Folder)))
    {
        write_log("E8 - FIZ FILE NOT EXIST.", log_type::generic);
        return false;
    }
    cParser parser(file, cParser::buffer_FILE, Folder);
    if (parser.fail())
    {
        write_log("E8 - FIZ FILE NOT EXIST.", log_type::generic);
        return false;
    }
    // Cleared before the lines are handled and tested again at the end, so a code stored by a
    // line's reader would make the read fail.
    LoadErrorCode = 0;
    // one token is one line; cParser has already dropped its comments and
    // empty lines
    while (!parser.fail())
    {
        auto line = parser.readString(false, "\n\r");
        if (line.empty())
        {
            break;
        }
        handle_line(std::move(line));
    }

    // Has to follow the last line, since the file's keys may change both flags. The state is kept
    // only when both are true; the defaults, false for ModernDimmer and true for
    // ModernDimmerOffPosition, give 2.
    if (!m_vehicle.ModernDimmerOffPosition || !m_vehicle.ModernDimmer)
    {
        m_vehicle.ModernDimmerState = 2;
    }
    write_log("CERROR: " + to_string_int(LoadErrorCode) + ", SUCCES: " + (LoadErrorCode == 0 ? "true" : "false"),
              log_type::generic);
    return LoadErrorCode == 0;
}

void fiz_reader::handle_line(std::string Line)
{
    // A "#" anywhere drops the whole line, not just the text after it.
    if (contains_char(Line, '#') || starts_with(Line, "//"))
    {
        return;
    }
    // blanks are spaces only: a tab-indented line keeps its tab
    Line.erase(0, std::min(Line.find_first_not_of(' '), Line.size()));
    if (!Line.empty() && Line.back() == '\r')
    {
        Line.pop_back();
    }
    if (Line.empty())
    {
        // A line with nothing left after stripping ends the brake position rows only; other tables
        // stay open until their end marker.
        set_open(fiz_table::brake_positions, false);
        return;
    }

    // The first matching prefix wins here and in the section loop, so a word that begins another
    // must stand after it in its table.
    for (auto const& end : fiz_end_markers())
    {
        if (starts_with(Line, end.marker))
        {
            set_open(end.closes, false);
            if (end.also_closes != fiz_table::none)
            {
                set_open(end.also_closes, false);
            }
            set_open(fiz_table::brake_positions, false);
            return;
        }
    }

    for (auto const& section : fiz_sections())
    {
        if (!starts_with(Line, section.word))
        {
            continue;
        }
        // any section line ends the brake position rows; "Cntrl." opens them anew
        set_open(fiz_table::brake_positions, false);
        if (section.opens != fiz_table::none)
        {
            // Opening a table does not close those already open.
            set_open(section.opens, true);
        }
        if (section.resets_counter)
        {
            // Done before the readers are called, so they see the counter at 0 and may set it
            // themselves.
            TableRowCounter = 0;
        }
        if (section.reader != nullptr)
        {
            section.reader(m_vehicle, *this, Line);
        }
        if (section.own_keys != nullptr)
        {
            // Runs after the section's reader, so its values prevail where both write the same
            // field.
            section.own_keys(m_vehicle, *this, Line);
        }
        return;
    }

    // a row, for the first open table; without one it is dropped
    auto const readers = fiz_row_readers();
    // The order is that of fiz_table, not of opening: with rlist and lightslist both open, a row
    // goes to rlist.
    for (std::size_t table = 0; table < fiz_table_count; ++table)
    {
        if (m_open[table])
        {
            if (readers[table] != nullptr)
            {
                readers[table](m_vehicle, *this, Line);
            }
            // The row counts as used even if its table has no reader or the reader refuses it; it
            // is not offered to another open table.
            return;
        }
    }
}

bool TVehicleParameters::ReadFizDefinition(std::string Folder)
{
    return fiz_reader(*this).read(Folder);
}

bool TVehicleParameters::ReloadFiz()
{
    write_log("[DEV] Reloading FIZ for " + Name, log_type::generic);
    Global.pause_state |= reload_pause_bit;
    // not reset first: the file's keys overwrite their fields again, absent
    // keys keep what they hold, and the brake objects stay as they are; only
    // the accepted loads, which each "Load:" line appends to, and the curves,
    // whose keys keep their first value, start afresh, so that a changed
    // entry is not shadowed by the one read before
    LoadAccepted.clear();
    for (auto* curve : {&DMList, &V2NList, &HTCList, &PmaxList})
    {
        curve->clear();
    }
    // If the file cannot be opened, the lists cleared above stay empty while the other parameters
    // keep their earlier values.
    bool const loaded = ReadFizDefinition(TypeFolder);
    // the pause is the reload's own: it ends with the reload, whatever came of
    // it, and leaves the user's pause bits alone
    Global.pause_state &= ~reload_pause_bit;
    if (loaded)
    {
        write_log("[DEV] FIZ reloaded for " + Name, log_type::generic);
    }
    else
    {
        write_error_log("[DEV] Failed to reload fiz for vehicle " + Name, log_type::generic);
    }
    return loaded;
}
