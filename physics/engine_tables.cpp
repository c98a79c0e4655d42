// The rows of the traction tables of a vehicle definition and the curves
// they make.
#include <iterator>
#include <string_view>

#include "core/log.h"
#include "core/utilities.h"
#include "physics/fiz_reader.h"
#include "physics/fiz_rows.h"
#include "physics/vehicle_parameters.h"

namespace
{

// A row of two values into a curve, the key divided by KeyDivisor and the
// value by ValueDivisor. The counter counts the good rows.
bool read_curve_row(curve_map& Curve, int& Counter, std::string const& Line, std::string_view Table, double KeyDivisor,
                    double ValueDivisor)
{
    fiz_row row(Line);
    if (!row.has(2))
    {
        report_missing_arguments(Table, Counter + 1);
        return false;
    }
    double const key = row.number() / KeyDivisor;
    double const value = row.number() / ValueDivisor;
    // a key given again keeps its first value
    Curve.emplace(key, value);
    ++Counter;
    return true;
}

// The row index of a motor table row, or -1 when it lies outside the table's
// Size rows, which is reported.
int motor_row_index(fiz_row& Row, std::size_t Size, std::string_view Table, int Counter)
{
    int const index = Row.integer();
    if (index < 0 || static_cast<std::size_t>(index) >= Size)
    {
        write_log(std::string(Table) + ": row index " + to_string_int(index) + " outside 0.." +
                      to_string_int(static_cast<int>(Size) - 1) + " in line " + to_string_int(Counter),
                  log_type::generic);
        return -1;
    }
    return index;
}

// The flag that may close a motor table row: set by a 1, cleared by anything else.
bool auto_advance(fiz_row& Row)
{
    return Row.has(1) && Row.integer() == 1;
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
    fiz_row row(Line);
    auto* step = full_row(row, 5, RList, Reader.TableRowCounter, "Read RList");
    if (step == nullptr)
    {
        return false;
    }
    step->ControllerPosition = row.integer();
    step->Resistance = row.number();
    step->ParallelBranches = row.integer();
    step->MotorsInSeries = row.integer();
    row.takeBool(step->AutoAdvance);
    step->FieldStep = row.has(1) ? row.integer() : 0;
    return true;
}

bool TVehicleParameters::ReadDListRow(fiz_reader& Reader, std::string const& Line)
{
    // a short row sets the columns it has
    fiz_row row(Line);
    row.has(3);
    auto* step = next_row(RList, Reader.TableRowCounter, "Read DList");
    if (step == nullptr)
    {
        return false;
    }
    row.takeInt(step->ControllerPosition).takeDouble(step->Resistance).takeInt(step->MotorsInSeries);
    return true;
}

bool TVehicleParameters::ReadDMListRow(fiz_reader& Reader, std::string const& Line)
{
    // engine speed in rev/min, torque
    return read_curve_row(DMList, Reader.TableRowCounter, Line, "Read DMList", 60.0, 1.0);
}

bool TVehicleParameters::ReadV2NListRow(fiz_reader& Reader, std::string const& Line)
{
    // vehicle speed, engine speed in rev/min
    return read_curve_row(V2NList, Reader.TableRowCounter, Line, "Read V2nmaxList", 1.0, 60.0);
}

bool TVehicleParameters::ReadHTCListRow(fiz_reader& Reader, std::string const& Line)
{
    return read_curve_row(HTCList, Reader.TableRowCounter, Line, "Read HTCList", 1.0, 1.0);
}

bool TVehicleParameters::ReadPmaxListRow(fiz_reader& Reader, std::string const& Line)
{
    return read_curve_row(PmaxList, Reader.TableRowCounter, Line, "Read PmaxList", 1.0, 1.0);
}

bool TVehicleParameters::ReadFfListRow(fiz_reader& Reader, std::string const& Line)
{
    fiz_row row(Line);
    auto* position = full_row(row, 2, DEList, Reader.TableRowCounter, "Read FList");
    if (position == nullptr)
    {
        return false;
    }
    position->EngineRpm = row.number();
    position->PositionPower = row.number();
    return true;
}

bool TVehicleParameters::ReadUCListRow(fiz_reader& Reader, std::string const& Line)
{
    // a short row sets the columns it has
    fiz_row row(Line);
    row.has(10);
    auto* position = next_row(UCList, Reader.TableRowCounter, "Read UCList");
    if (position == nullptr)
    {
        return false;
    }
    int ignored = 0;
    row.takeInt(ignored).takeInt(position->BrakePosition);
    row.takeDouble(position->MinValue).takeDouble(position->MaxValue).takeDouble(position->TargetValue);
    row.takeDouble(position->RiseRate).takeDouble(position->FallRate);
    for (auto& value : position->Unused)
    {
        row.takeInt(value);
    }
    return true;
}

bool TVehicleParameters::ReadMotorParamTable0Row(fiz_reader& Reader, std::string const& Line)
{
    fiz_row row(Line);
    if (!row.has(7))
    {
        report_missing_arguments("Read MPT0", Reader.TableRowCounter);
        return false;
    }
    int const index = motor_row_index(row, motor_table_capacity, "Read MPT0", Reader.TableRowCounter);
    if (index < 0)
    {
        return false;
    }
    auto& step = MotorParamTable[static_cast<std::size_t>(index)];
    if (EngineType == enginekind_diesel)
    {
        // a gear, its ratio first
        for (double* column : {&step.TorqueSaturation, &step.EmfOffset, &step.EmfGain, &step.TorqueOffset,
                               &step.TorqueGain, &step.EmfSaturation})
        {
            *column = row.number();
        }
    }
    else
    {
        for (double* column : {&step.TorqueGain, &step.TorqueSaturation, &step.TorqueOffset, &step.EmfGain,
                               &step.EmfSaturation, &step.EmfOffset})
        {
            *column = row.number();
        }
    }
    if (row.has(1))
    {
        step.AutoAdvance = (row.integer() == 1);
    }
    return true;
}

bool TVehicleParameters::ReadMotorParamTableRow(fiz_reader& Reader, std::string const& Line)
{
    ++Reader.TableRowCounter;
    unsigned needed = 0;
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

    fiz_row row(Line);
    if (!row.has(needed))
    {
        report_missing_arguments("Read MPT", Reader.TableRowCounter);
        return false;
    }
    int const index = motor_row_index(row, rows, "Read MPT", Reader.TableRowCounter);
    if (index < 0)
    {
        return false;
    }
    auto& step = MotorParamTable[static_cast<std::size_t>(index)];
    switch (EngineType)
    {
    case enginekind_series_motor:
        step.TorqueGain = row.number();
        step.TorqueSaturation = row.number();
        step.EmfGain = row.number();
        step.EmfSaturation = row.number();
        step.AutoAdvance = auto_advance(row);
        break;
    case enginekind_diesel:
        step.TorqueSaturation = row.number(); // the gear ratio
        step.EmfGain = row.number();
        step.TorqueGain = row.number();
        step.AutoAdvance = auto_advance(row);
        break;
    default:
        step.TorqueGain = row.number();
        step.TorqueSaturation = row.number();
        step.EmfGain = row.number();
        step.EmfSaturation = row.number();
        DEShuntTable[static_cast<std::size_t>(index)].ShuntUp = row.number();
        DEShuntTable[static_cast<std::size_t>(index)].ShuntDown = row.number();
        break;
    }
    return true;
}
