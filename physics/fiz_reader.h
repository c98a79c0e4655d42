// The reader of vehicle definition files (".fiz").
//
// A definition is read line by line. A line either starts a section, whose
// keys stand on the same line as key=value pairs, or closes a table, or is a
// row of a table opened by an earlier section line. The section words, the
// end markers and the row readers of the tables stand in tables
// (fiz_sections.cpp) that each group's readers join by filling in their entry.
//
// One fiz_reader object holds the state of one read: the open tables and the
// row counter. Definitions are read on the main thread, one at a time.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

class TVehicleParameters;

// The result of the last definition read: 666 while the file is not open, 0
// once it is. The vehicle loader and the timetable loader read it.
extern int LoadErrorCode;

// --- keys ---------------------------------------------------------------------

// The value of the key in the line: the key must stand at the start of the
// line or after a blank and be followed directly by "="; the value is what
// follows, blanks skipped, up to the next blank. Only the first such key
// counts. Empty when the key is absent or has nothing after its "=".
std::string extract_key_value(std::string_view Key, std::string_view Line);

// Each reads the key's value into the target by stream extraction (the
// leading number; 0 when there is none) and answers whether the key was in
// the line. An absent key converts the default text instead, or leaves the
// target alone when the default text is empty.
bool extract_int_value(int& Target, std::string_view Key, std::string_view Line, std::string_view Default);
bool extract_long_value(long& Target, std::string_view Key, std::string_view Line, std::string_view Default);
bool extract_float_value(float& Target, std::string_view Key, std::string_view Line, std::string_view Default);
bool extract_double_value(double& Target, std::string_view Key, std::string_view Line, std::string_view Default);
// One blank-delimited word.
bool extract_string_value(std::string& Target, std::string_view Key, std::string_view Line, std::string_view Default);
// True exactly for "yes" in any letter case.
bool extract_bool_value(bool& Target, std::string_view Key, std::string_view Line, std::string_view Default);

// --- words ------------------------------------------------------------------

// A word a key's value may be and the number it stands for.
struct fiz_word
{
    std::string_view word;
    int value;
};

// Finds the word in the table (letter case counts); false leaves the value alone.
bool find_word(std::span<fiz_word const> Table, std::string_view Word, int& Value);
// The number of the word, or the fallback for a word not in the table.
int word_or(std::span<fiz_word const> Table, std::string_view Word, int Fallback = 0);
// The number of the key's word in the line; an absent key is the empty word.
int extract_word_value(std::span<fiz_word const> Table, std::string_view Key, std::string_view Line, int Fallback = 0);

// --- tables -------------------------------------------------------------------

// The tables of a definition, in the order a row is offered to them when
// several are open.
enum class fiz_table : int
{
    brake_positions, // the rows after a "Cntrl." line
    motor_param,
    motor_param0,
    rlist,
    uclist,
    dlist,
    dmlist,
    v2nlist,
    htclist,
    pmaxlist,
    fflist,
    wwlist,
    wiperlist,
    lightslist,
    compressorlist,
    none, // a section line that opens no table
};
inline constexpr std::size_t fiz_table_count = static_cast<std::size_t>(fiz_table::none);

class fiz_reader
{
public:
    explicit fiz_reader(TVehicleParameters& Vehicle) : m_vehicle(Vehicle) {}
    fiz_reader(fiz_reader const&) = delete;
    fiz_reader& operator=(fiz_reader const&) = delete;

    // Reads Folder + TypeName + ".fiz" into the vehicle; true when the file was read.
    bool read(std::string const& Folder);

    bool is_open(fiz_table Table) const { return m_open[static_cast<std::size_t>(Table)]; }

    // The row counter shared by every table of the file: set to 0 by each
    // table's section line and by the lines that ask for it; the row readers
    // advance it.
    int TableRowCounter = 0;

private:
    void handle_line(std::string Line);
    void set_open(fiz_table Table, bool Open) { m_open[static_cast<std::size_t>(Table)] = Open; }

    TVehicleParameters& m_vehicle;
    std::array<bool, fiz_table_count> m_open{};
};

// The tokens of a table row: the line split at line ends, tabs, blanks and ";".
std::vector<std::string> split_fiz_row(std::string_view Line);
// The leading number of a token, converted as the key extractors do: 0 when
// the token does not begin with one. For int and double.
template <typename Type>
Type fiz_number(std::string_view Token);

// The tokens of a row that holds at least Count of them. A shorter row is
// reported as "Read <Table>: arguments missing in line <Number>" and gives none.
std::optional<std::vector<std::string>> fiz_row_tokens(std::string_view Line, std::size_t Count, std::string_view Table,
                                                       int Number);
// The index of the next row of a table of Capacity rows: the reader's row
// counter, which then advances. -1 when the table is full, which is reported
// as "Read <Table>: number of entries exceeded capacity of the data table".
int fiz_next_row(fiz_reader& Reader, std::size_t Capacity, std::string_view Table);
// The next row itself, or null when the table is full.
template <typename Row, std::size_t Capacity>
Row* fiz_next_row(std::array<Row, Capacity>& Rows, fiz_reader& Reader, std::string_view Table)
{
    int const index = fiz_next_row(Reader, Capacity, Table);
    return (index < 0) ? nullptr : &Rows[static_cast<std::size_t>(index)];
}

// A section reader gets the whole line, its leading blanks removed; a row
// reader the same, and answers whether it took the row.
using fiz_line_reader = void (*)(TVehicleParameters& Vehicle, fiz_reader& Reader, std::string const& Line);
using fiz_row_reader = bool (*)(TVehicleParameters& Vehicle, fiz_reader& Reader, std::string const& Line);

struct fiz_section
{
    std::string_view word;    // a line that begins with it (letter case counts) is this section's
    fiz_table opens;          // the table whose rows follow the line, or none
    bool resets_counter;      // the line sets TableRowCounter to 0
    fiz_line_reader reader;   // the section's keys; null while there is none
    fiz_line_reader own_keys; // keys the definition reader takes itself, after the section's reader
};

struct fiz_end_marker
{
    std::string_view marker; // a line that begins with it closes
    fiz_table closes;
    fiz_table also_closes; // or none
};

// The section words in the order they are tested.
std::span<fiz_section> fiz_sections();
// The end markers in the order they are tested, before the section words.
std::span<fiz_end_marker const> fiz_end_markers();
// The row reader of each table (null while there is none), indexed by fiz_table.
std::span<fiz_row_reader> fiz_row_readers();

// Entries for the tables made from a group's own readers: a function or a
// member of TVehicleParameters that takes the line, or the reader and the line.
template <auto Reader>
void fiz_line_call(TVehicleParameters& Vehicle, fiz_reader& State, std::string const& Line)
{
    if constexpr (std::is_invocable_v<decltype(Reader), TVehicleParameters&, fiz_reader&, std::string const&>)
    {
        std::invoke(Reader, Vehicle, State, Line);
    }
    else
    {
        std::invoke(Reader, Vehicle, Line);
    }
}

template <auto Reader>
bool fiz_row_call(TVehicleParameters& Vehicle, fiz_reader& State, std::string const& Line)
{
    if constexpr (std::is_invocable_v<decltype(Reader), TVehicleParameters&, fiz_reader&, std::string const&>)
    {
        return std::invoke(Reader, Vehicle, State, Line);
    }
    else
    {
        return std::invoke(Reader, Vehicle, Line);
    }
}
