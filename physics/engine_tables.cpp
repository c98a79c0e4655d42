// The rows of the traction tables of a vehicle definition and the curves
// they make.
#include <initializer_list>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "core/log.h"
#include "core/utilities.h"
#include "physics/fiz_reader.h"
#include "physics/vehicle_parameters.h"

namespace
{

using tokens = std::vector<std::string>;

int integer(tokens const& Tokens, std::size_t Index)
{
    return fiz_number<int>(Tokens[Index]);
}

double number(tokens const& Tokens, std::size_t Index)
{
    return fiz_number<double>(Tokens[Index]);
}

// A row of two values into a curve, the key divided by KeyDivisor and the
// value by ValueDivisor. The counter counts the good rows.
bool read_curve_row(curve_map& Curve, fiz_reader& Reader, std::string const& Line, std::string_view Table,
                    double KeyDivisor, double ValueDivisor)
{
    auto const row = fiz_row_tokens(Line, 2, Table, Reader.TableRowCounter + 1);
    if (!row)
    {
        return false;
    }
    // a key given again keeps its first value
    Curve.emplace(number(*row, 0) / KeyDivisor, number(*row, 1) / ValueDivisor);
    ++Reader.TableRowCounter;
    return true;
}

// The row index a motor table row begins with, or -1 when it lies outside
// the table's Size rows, which is reported.
int motor_row_index(tokens const& Row, std::size_t Size, std::string_view Table, int Counter)
{
    int const index = integer(Row, 0);
    if (index < 0 || static_cast<std::size_t>(index) >= Size)
    {
        write_log("Read " + std::string(Table) + ": row index " + to_string_int(index) + " outside 0.." +
                      to_string_int(static_cast<int>(Size) - 1) + " in line " + to_string_int(Counter),
                  log_type::generic);
        return -1;
    }
    return index;
}

// The flag that may follow the columns of a motor table row: set by a 1,
// cleared by anything else.
bool auto_advance(tokens const& Row, std::size_t Index)
{
    return Index < Row.size() && integer(Row, Index) == 1;
}

// The columns of a row, in order, from the tokens that follow its first Skip.
void read_columns(tokens const& Row, std::size_t Skip, std::initializer_list<double*> Columns)
{
    std::size_t index = Skip;
    for (double* column : Columns)
    {
        *column = number(Row, index++);
    }
}

// The target from the row's column when the row has it: a short row sets the
// columns it has and leaves the others as they were.
template <typename Type>
void set_if_given(tokens const& Row, std::size_t Column, Type& Target)
{
    if (Column < Row.size())
    {
        Target = fiz_number<Type>(Row[Column]);
    }
}

} // namespace

double InterpolateCurve(curve_map const& Curve, double X)
{
    if (Curve.empty())
    {
        return 0.0;
    }
    if (Curve.size() == 1)
    {
        return Curve.begin()->second;
    }
    auto upper = Curve.lower_bound(X);
    if (upper == Curve.begin())
    {
        upper = std::next(upper);
    }
    else if (upper == Curve.end())
    {
        upper = std::prev(upper);
    }
    auto const lower = std::prev(upper);
    return lower->second + (upper->second - lower->second) * (X - lower->first) / (upper->first - lower->first);
}

bool TVehicleParameters::ReadRListRow(fiz_reader& Reader, std::string const& Line)
{
    auto const row = fiz_row_tokens(Line, 5, "RList", Reader.TableRowCounter + 1);
    if (!row)
    {
        return false;
    }
    auto* step = fiz_next_row(RList, Reader, "RList");
    if (step == nullptr)
    {
        return false;
    }
    step->ControllerPosition = integer(*row, 0);
    step->Resistance = number(*row, 1);
    step->ParallelBranches = integer(*row, 2);
    step->MotorsInSeries = integer(*row, 3);
    step->AutoAdvance = (integer(*row, 4) == 1);
    step->FieldStep = (row->size() > 5) ? integer(*row, 5) : 0;
    return true;
}

bool TVehicleParameters::ReadDListRow(fiz_reader& Reader, std::string const& Line)
{
    auto* step = fiz_next_row(RList, Reader, "DList");
    if (step == nullptr)
    {
        return false;
    }
    auto const row = split_fiz_row(Line);
    set_if_given(row, 0, step->ControllerPosition);
    set_if_given(row, 1, step->Resistance);
    set_if_given(row, 2, step->MotorsInSeries);
    return true;
}

bool TVehicleParameters::ReadDMListRow(fiz_reader& Reader, std::string const& Line)
{
    // engine speed in rev/min, torque
    return read_curve_row(DMList, Reader, Line, "DMList", 60.0, 1.0);
}

bool TVehicleParameters::ReadV2NListRow(fiz_reader& Reader, std::string const& Line)
{
    // vehicle speed, engine speed in rev/min
    return read_curve_row(V2NList, Reader, Line, "V2nmaxList", 1.0, 60.0);
}

bool TVehicleParameters::ReadHTCListRow(fiz_reader& Reader, std::string const& Line)
{
    return read_curve_row(HTCList, Reader, Line, "HTCList", 1.0, 1.0);
}

bool TVehicleParameters::ReadPmaxListRow(fiz_reader& Reader, std::string const& Line)
{
    return read_curve_row(PmaxList, Reader, Line, "PmaxList", 1.0, 1.0);
}

bool TVehicleParameters::ReadFfListRow(fiz_reader& Reader, std::string const& Line)
{
    auto const row = fiz_row_tokens(Line, 2, "FList", Reader.TableRowCounter + 1);
    if (!row)
    {
        return false;
    }
    auto* position = fiz_next_row(DEList, Reader, "FList");
    if (position == nullptr)
    {
        return false;
    }
    read_columns(*row, 0, {&position->EngineRpm, &position->PositionPower});
    return true;
}

bool TVehicleParameters::ReadUCListRow(fiz_reader& Reader, std::string const& Line)
{
    auto* position = fiz_next_row(UCList, Reader, "UCList");
    if (position == nullptr)
    {
        return false;
    }
    // the first column is not read
    auto const row = split_fiz_row(Line);
    set_if_given(row, 1, position->BrakePosition);
    set_if_given(row, 2, position->MinValue);
    set_if_given(row, 3, position->MaxValue);
    set_if_given(row, 4, position->TargetValue);
    set_if_given(row, 5, position->RiseRate);
    set_if_given(row, 6, position->FallRate);
    for (std::size_t column = 0; column < position->Unused.size(); ++column)
    {
        set_if_given(row, 7 + column, position->Unused[column]);
    }
    return true;
}

bool TVehicleParameters::ReadMotorParamTable0Row(fiz_reader& Reader, std::string const& Line)
{
    auto const row = fiz_row_tokens(Line, 7, "MPT0", Reader.TableRowCounter);
    if (!row)
    {
        return false;
    }
    int const index = motor_row_index(*row, motor_table_capacity, "MPT0", Reader.TableRowCounter);
    if (index < 0)
    {
        return false;
    }
    auto& step = MotorParamTable[static_cast<std::size_t>(index)];
    if (EngineType == enginekind_diesel)
    {
        // a gear, its ratio first
        read_columns(*row, 1,
                     {&step.TorqueSaturation, &step.EmfOffset, &step.EmfGain, &step.TorqueOffset, &step.TorqueGain,
                      &step.EmfSaturation});
    }
    else
    {
        read_columns(*row, 1,
                     {&step.TorqueGain, &step.TorqueSaturation, &step.TorqueOffset, &step.EmfGain, &step.EmfSaturation,
                      &step.EmfOffset});
    }
    if (row->size() > 7)
    {
        step.AutoAdvance = auto_advance(*row, 7);
    }
    return true;
}

bool TVehicleParameters::ReadMotorParamTableRow(fiz_reader& Reader, std::string const& Line)
{
    ++Reader.TableRowCounter;
    std::size_t needed = 0;
    std::size_t rows = motor_table_capacity;
    switch (EngineType)
    {
    case enginekind_series_motor:
        needed = 5;
        break;
    case enginekind_diesel:
        needed = 4;
        break;
    case enginekind_diesel_electric:
        // the shunt stages have fewer rows than the motor table
        needed = 7;
        rows = shunt_table_capacity;
        break;
    default:
        return false;
    }

    auto const row = fiz_row_tokens(Line, needed, "MPT", Reader.TableRowCounter);
    if (!row)
    {
        return false;
    }
    int const index = motor_row_index(*row, rows, "MPT", Reader.TableRowCounter);
    if (index < 0)
    {
        return false;
    }
    auto& step = MotorParamTable[static_cast<std::size_t>(index)];
    switch (EngineType)
    {
    case enginekind_series_motor:
        read_columns(*row, 1, {&step.TorqueGain, &step.TorqueSaturation, &step.EmfGain, &step.EmfSaturation});
        step.AutoAdvance = auto_advance(*row, 5);
        break;
    case enginekind_diesel:
        // the gear ratio first
        read_columns(*row, 1, {&step.TorqueSaturation, &step.EmfGain, &step.TorqueGain});
        step.AutoAdvance = auto_advance(*row, 4);
        break;
    default:
    {
        auto& stage = DEShuntTable[static_cast<std::size_t>(index)];
        read_columns(*row, 1,
                     {&step.TorqueGain, &step.TorqueSaturation, &step.EmfGain, &step.EmfSaturation, &stage.ShuntUp,
                      &stage.ShuntDown});
        break;
    }
    }
    return true;
}
