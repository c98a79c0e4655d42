/*
 * Logs rows that cannot be stored and hands out table indices; every refusal comes back as -1.
 */
#include "physics/fiz_rows.h"

#include "core/log.h"
#include "core/utilities.h"

void report_missing_arguments(std::string_view Table, int Line)
{
    write_log(std::string(Table) + ": arguments missing in line " + to_string_int(Line), log_type::generic);
}

int next_row_index(int& Counter, std::size_t Capacity, std::string_view Table)
{
    int const index = Counter;
    // Advances even when the table is full, so the counter tells rows offered, not rows stored.
    ++Counter;
    if (index < 0 || static_cast<std::size_t>(index) >= Capacity)
    {
        write_log(std::string(Table) + ": number of entries exceeded capacity of the data table", log_type::generic);
        return -1;
    }
    return index;
}

int full_row_index(fiz_row& Row, unsigned Count, int& Counter, std::size_t Capacity, std::string_view Table)
{
    if (!Row.has(Count))
    {
        report_missing_arguments(Table, Counter + 1);
        return -1;
    }
    return next_row_index(Counter, Capacity, Table);
}
