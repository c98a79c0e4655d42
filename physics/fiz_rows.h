// Helpers of the row readers of definition tables.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "core/parser.h"

// The tokens of one table row, split on blanks, tabs and semicolons, their
// letter case kept. The cParser operations take them one by one; a take
// from an exhausted row leaves its target alone.
class fiz_row : public cParser
{
public:
    explicit fiz_row(std::string const& Line) : cParser(Line, cParser::buffer_TEXT) {}

    // True when Count tokens are there besides those already taken.
    bool has(unsigned Count) { return fetchTokens(Count, false, "\n\r\t ;"); }
    int integer()
    {
        int value = 0;
        takeInt(value);
        return value;
    }
    double number()
    {
        double value = 0.0;
        takeDouble(value);
        return value;
    }
};

// "<Table>: arguments missing in line <Line>" to the log.
void report_missing_arguments(std::string_view Table, int Line);

// The index of the next row of a table of Capacity rows: the counter's value,
// after which the counter advances. -1 when the table is full, which is
// reported as "<Table>: number of entries exceeded capacity of the data table".
int next_row_index(int& Counter, std::size_t Capacity, std::string_view Table);

// The next row itself, or null when the table is full.
template <typename Row, std::size_t Capacity>
Row* next_row(std::array<Row, Capacity>& Rows, int& Counter, std::string_view Table)
{
    int const index = next_row_index(Counter, Capacity, Table);
    return (index < 0) ? nullptr : &Rows[static_cast<std::size_t>(index)];
}

// The index of the row that a line of at least Count tokens fills, as
// next_row_index gives it. -1 as well for a shorter line, which is reported
// with the number the row would have had and leaves the counter alone.
int full_row_index(fiz_row& Row, unsigned Count, int& Counter, std::size_t Capacity, std::string_view Table);

template <typename Row, std::size_t Capacity>
Row* full_row(fiz_row& Line, unsigned Count, std::array<Row, Capacity>& Rows, int& Counter, std::string_view Table)
{
    int const index = full_row_index(Line, Count, Counter, Capacity, Table);
    return (index < 0) ? nullptr : &Rows[static_cast<std::size_t>(index)];
}
