// The demand of the induction-motor controller and the speed-control unit.
//
// The driver's controller is turned into one demand EimcDemand between -1
// (full electric braking) and +1 (full power) by the controller type: 0 the
// position itself, 1 and 2 positions that move the demand at a rate, 3 the
// universal controller list. The speed-control unit (cruise control) holds a
// target speed with a PI controller whose output limits the demand; it may
// ask the train brake to act and reports when it holds the train standing.
#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "core/coupling_flags.h"
#include "core/log.h"
#include "core/utilities.h"
#include "physics/fiz_reader.h"
#include "physics/vehicle_parameters.h"

namespace
{

// Value moved toward the target by at most Step.
double move_toward(double Value, double Target, double Step)
{
    // The target itself bounds the result, so a large step cannot overshoot: from 0.3 toward 0
    // with a step of 0.5 the value becomes 0.
    return (Value < Target) ? std::min(Target, Value + Step) : std::max(Target, Value - Step);
}

double bounded(double Value, double Low, double High)
{
    // High is applied last and so wins should the bounds ever cross.
    return std::min(std::max(Value, Low), High);
}

double sign_of(double Value)
{
    return (Value > 0.0) ? 1.0 : ((Value < 0.0) ? -1.0 : 0.0);
}

// The driver's direct brake demand: the EP command of an EN57 handle in EP
// operation, else the independent brake.
double direct_brake_demand(TVehicleParameters const& V)
{
    if (V.BrakeHandle == brakehandle_mhz_en57)
    {
        // The EN57 handle commands the direct brake only from operating mode 4 up; in lower modes,
        // or without a handle object, the demand is 0 and the independent brake is not consulted.
        return (V.BrakeOpModeFlag >= 4 && V.Handle) ? V.Handle->EPCommand(V.BrakeCtrlPosR) : 0.0;
    }
    return V.LocalBrakePosA;
}

double indirect_brake_pressure(TVehicleParameters const& V)
{
    // Without a brake object the pressure reads as 0, so none of the thresholds tested below is
    // reached.
    return V.Brake ? V.Brake->IndirectBrakePressure() : 0.0;
}

UniversalControllerPosition const& controller_row(TVehicleParameters const& V, int Position)
{
    // Positions outside the list take its first or last row, so callers may pass any position; the
    // list must hold at least one row.
    return V.UCList[static_cast<std::size_t>(std::clamp(Position, 0, static_cast<int>(V.UCList.size()) - 1))];
}

// "SpeedButtons": up to ten speeds separated by "|"; a piece that is not a
// number leaves its button as it was.
void read_speed_buttons(TVehicleParameters& V, std::string const& Text)
{
    auto const pieces = split_string(Text, '|');
    // Surplus pieces are ignored, and buttons beyond the last piece keep their speeds.
    std::size_t const count = std::min(pieces.size(), V.SpeedButtons.size());
    for (std::size_t index = 0; index < count; ++index)
    {
        auto& button = V.SpeedButtons[index];
        try
        {
            double const speed = std::stod(pieces[index]);
            if (std::isfinite(speed))
            {
                // Skips the error message below, which an infinite or NaN value reaches just like
                // a piece that std::stod rejects.
                button = speed;
                continue;
            }
        }
        catch (std::invalid_argument const&)
        {
        }
        catch (std::out_of_range const&)
        {
        }
        write_error_log("Bad vehicle: " + V.TypeName + ": \"SpeedButtons\" piece \"" + pieces[index] +
                            "\" is not a number, " + to_string_double(button) + " is kept",
                        log_type::generic);
    }
}

} // namespace

void TVehicleParameters::ReadSpeedControlSection(std::string const& Line)
{
    extract_bool_value(SpeedCtrl, "SpeedCtrl", Line, "");
    // An induction-motor vehicle with secondary controller positions gets the unit even where the
    // key leaves it off.
    if (!SpeedCtrl && EngineType == enginekind_induction_motor && SCPN > 0)
    {
        SpeedCtrl = true;
    }
    extract_double_value(SpeedCtrlDelay, "SpeedCtrlDelay", Line, "");
    std::string text;
    if (extract_string_value(text, "SpeedCtrlType", Line, ""))
    {
        SpeedCtrlTypeTime = (text == "Time");
    }
    extract_int_value(SpeedCtrlATOF, "SpeedCtrlATOF", Line, "");
    text.clear();
    if (extract_string_value(text, "SpeedButtons", Line, ""))
    {
        read_speed_buttons(*this, text);
    }
    extract_bool_value(OverrideManual, "OverrideManual", Line, "");
    extract_bool_value(BrakeIntervention, "BrakeIntervention", Line, "");
    extract_double_value(InitPwr, "InitPwr", Line, "");
    extract_double_value(MaxPwrVel, "MaxPwrVel", Line, "");
    extract_double_value(StartVel, "StartVel", Line, "");
    extract_double_value(VelStep, "VelStep", Line, "");
    extract_double_value(PwrStep, "PwrStep", Line, "");
    extract_double_value(MinPwr, "MinPwr", Line, "");
    extract_double_value(MaxPwr, "MaxPwr", Line, "");
    extract_double_value(MinVel, "MinVel", Line, "");
    extract_double_value(MaxVel, "MaxVel", Line, "");
    extract_double_value(Offset, "Offset", Line, "");
    extract_double_value(kPpos, "kPpos", Line, "");
    extract_double_value(kPneg, "kPneg", Line, "");
    extract_double_value(kIpos, "kIpos", Line, "");
    extract_double_value(kIneg, "kIneg", Line, "");
    extract_double_value(BrakeIntMaxVel, "BrakeIntMaxVel", Line, "");
    extract_double_value(PowerUpSpeed, "PowerUpSpeed", Line, "");
    extract_double_value(PowerDownSpeed, "PowerDownSpeed", Line, "");
}

// --- the controller's demand ----------------------------------------------------

void TVehicleParameters::UpdateEimControllerValue(double dt)
{
    double const brake = direct_brake_demand(*this);
    double const zeros = EIMCtrlAddZeros ? 1.0 : 0.0;
    double const zeros_and_emergency = zeros + (EIMCtrlEmergency ? 1.0 : 0.0);
    int const positions = MCPN;
    int const pos = MainCtrlPos;
    // Taken before EimcPrevPos is renewed at the end of the controller part, so it holds for
    // exactly one step after each move.
    bool const position_changed = pos != EimcPrevPos;
    double& demand = EimcDemand;

    switch (EIMCtrlType)
    {
    case 0:
    {
        // the position is the demand, unless a brake or the cab asks for more
        double d = (positions > 0) ? static_cast<double>(pos) / positions : 0.0;
        // The independent brake outranks both the cab's input and the controller position; the
        // cab's input in turn replaces the position.
        if (brake > 0.01)
        {
            d = -brake;
        }
        else if (EimcCabInput > 0.01)
        {
            d = EimcCabInput;
        }
        if (EIMCtrlAddZeros || EIMCtrlEmergency)
        {
            // the first power position and the first brake position give next to nothing
            if (d > 0.001 && positions > zeros)
            {
                // Stretches the remaining positions over the full range. With 10 positions and one
                // added zero, position 1 gives (1 - 1) / 9, raised to 0.002, position 5 gives 0.44
                // and position 10 still gives 1. The floor keeps the demand recognisable as power.
                d = std::max(0.002, (positions * d - zeros) / (positions - zeros));
            }
            else if (d < -0.001 && BrakeHandle != brakehandle_mhz_en57)
            {
                // The same for braking, counted in tenths. With both options set, -0.1 gives
                // -0.002 and -0.9 already gives (-9 + 1) / 8 = -1; what goes beyond -1 is cut by
                // the final limit.
                d = std::min(-0.002, (10.0 * d + zeros) / (10.0 - zeros_and_emergency));
            }
        }
        if (d > 0.001 && SpeedCtrlUnit.IsActive)
        {
            d = std::max(d, MinPwr);
        }
        demand = d;
        break;
    }
    case 1:
    {
        // positions 0 and 1 brake, 2 to 5 hold or ease off, 6 and 7 add power
        double const rate = 0.14 * dt;
        switch (pos)
        {
        case 0:
            demand = move_toward(demand, -1.0, rate);
            break;
        case 1:
            demand = (demand > 0.0) ? std::max(0.0, demand - rate) : demand;
            break;
        case 2:
        case 3:
        case 4:
            demand = move_toward(demand, 0.0, rate);
            break;
        case 5:
            demand = (demand < 0.0) ? std::min(0.0, demand + rate) : demand;
            break;
        case 6:
        case 7:
            demand = move_toward(demand, 1.0, rate);
            break;
        default:
            break;
        }
        // The wrong side of zero is cleared at once, not at the rate: no braking is left from
        // position 3 up and no power up to position 3. So 3 gives 0 immediately, 2 eases off
        // braking only, 4 eases off power only, and 5 holds the power reached.
        if (pos >= 3 && demand < 0.0)
        {
            demand = 0.0;
        }
        if (pos <= 3 && demand > 0.0)
        {
            demand = 0.0;
        }
        break;
    }
    case 2:
    {
        // a small step as a position is taken, then a steady rate once it is held
        double step = 0.0;
        // A move gives one step of 0.01, then nothing happens until the position has been held
        // longer than IniCDelay, so short taps change the demand in small fixed amounts.
        if (position_changed)
        {
            step = 0.01;
        }
        else if (EimcPosTimer > IniCDelay)
        {
            // SCDelay serves here as a rate per second, not as a time: at 0.2 the demand needs 5 s
            // from 0 to 1.
            step = SCDelay * dt;
        }
        switch (pos)
        {
        case 0:
        case 1:
            // The outer limit drops any remaining power at once; only the braking builds up step
            // by step. Position 4 mirrors this for power.
            demand = std::min(0.0, move_toward(demand, -1.0, step));
            break;
        case 2:
            demand = (demand > 0.0) ? std::max(0.0, demand - step) : demand;
            break;
        case 3:
            demand = (demand < 0.0) ? std::min(0.0, demand + step) : demand;
            break;
        case 4:
            demand = std::max(0.0, move_toward(demand, 1.0, step));
            break;
        default:
            break;
        }
        break;
    }
    case 3:
    {
        auto const& row = controller_row(*this, pos);
        if (IntegratedBrakePN)
        {
            // A controller move takes precedence: the brake handle is set to the new row's
            // position even if the driver moved it in the same step.
            if (row.BrakePosition == BrakeCtrlPosNo || position_changed)
            {
                SetTrainBrakePosition(row.BrakePosition);
            }
            else
            {
                // the driver moved the brake handle alone: it stays within the
                // controller's brake range, and the controller of the cab
                // that leads follows it
                int const lowest = controller_row(*this, positions).BrakePosition;
                // Relies on the rows' brake positions falling as the controller position rises:
                // the top position has the lowest, position 0 the highest.
                int const highest = controller_row(*this, 0).BrakePosition;
                int const notch = std::min(std::max(BrakeCtrlPosNo, lowest), highest);
                if (notch != BrakeCtrlPosNo)
                {
                    SetTrainBrakePosition(notch);
                }
                if (CabOccupied == ActiveCab && CabMaster)
                {
                    // Each pass reads MainCtrlPos anew, since the call moves it, and the loop ends
                    // when the rows agree or the controller will not move. The local pos and row
                    // keep the old position, so the next step treats this as a position change.
                    while (BrakeCtrlPosNo > controller_row(*this, MainCtrlPos).BrakePosition &&
                           MainControllerDecrease(1))
                    {
                    }
                    while (BrakeCtrlPosNo < controller_row(*this, MainCtrlPos).BrakePosition &&
                           MainControllerIncrease(1))
                    {
                    }
                }
            }
        }
        double down = 0.0;
        double up = 0.0;
        if (position_changed)
        {
            // Only the sign of the rate counts for the first step, so a row with a zero rate
            // leaves the demand where it is.
            down = sign_of(row.FallRate) * 0.01;
            up = sign_of(row.RiseRate) * 0.01;
        }
        else if (EimcPosTimer > IniCDelay)
        {
            down = row.FallRate * dt;
            up = row.RiseRate * dt;
        }
        if (demand > row.TargetValue)
        {
            demand = std::max(row.TargetValue, demand - down);
        }
        if (demand < row.TargetValue)
        {
            demand = std::min(row.TargetValue, demand + up);
        }
        // The row's limits apply at once, regardless of the rates: entering a row whose MaxValue
        // is 0 removes all power in the same step.
        demand = bounded(demand, row.MinValue, row.MaxValue);
        // Once the train brake's pressure exceeds 0.3, electric braking is dropped, unless the
        // locomotive brake is integrated.
        if (indirect_brake_pressure(*this) > 0.3 && demand < 0.0 && !IntegratedLocBrake)
        {
            demand = 0.0;
        }
        // Placed after the row's limits, so the driver's direct brake may demand more braking than
        // the row's MinValue allows.
        if (!IntegratedBrake && !IntegratedLocBrake && brake > 0.01)
        {
            demand = -brake;
        }
        break;
    }
    default:
        break;
    }
    // The timer is renewed only after the switch, because the types above still need the time
    // spent at the position up to the last step.
    if (position_changed)
    {
        EimcPosTimer = 0.0;
        EimcPrevPos = pos;
    }
    else
    {
        EimcPosTimer += dt;
    }

    if (LocalBrakeTraxx)
    {
        // the electric brake takes over the independent brake while it is applied
        double const rate = 0.17 * dt;
        double share = LocalBrakeEDShare;
        if (brake < 0.05)
        {
            share -= rate;
        }
        else if (brake > 0.15)
        {
            // The share starts no lower than the cylinder's present filling, then grows by 0.17
            // per second: at half of MaxLBP it begins at 0.5. Between 0.05 and 0.15 of brake
            // demand it is held, unless the train brake's pressure ratio exceeds it, which resets
            // it to 0.
            share = std::max((MaxLBP > 0.0) ? BrakePress / MaxLBP : 0.0, share + rate);
        }
        else if (MaxLBP > 0.0 && indirect_brake_pressure(*this) / MaxLBP > share)
        {
            share = 0.0;
        }
        LocalBrakeEDShare = bounded(share, 0.0, 1.0);
        if (LocalBrakeEDShare > 0.04 && demand > 0.0)
        {
            demand = 0.0;
        }
    }

    // no power without the main switch, a direction or the air, with the
    // spring brake on where it cuts the drive, or with doors open
    bool const allowed = (Mains || PWR == 0.0) && !(SpringBrake.IsActive && SpringBrakeCutsOffDrive) &&
                         !LowPipeCutOff && CabDir != 0;
    // Only an upper limit, so electric braking stays possible when power is not allowed. A vehicle
    // whose PWR is 0 passes without a closed main switch.
    double limit = allowed ? 1.0 : 0.0;
    if (Doors[0].IsOpen || Doors[1].IsOpen)
    {
        limit = (allowed && SpringBrake.IsActive && ReleaseParkingBySpringBrakeWhenDoorIsOpen) ? 0.001 : 0.0;
    }
    demand = std::min(limit, std::max(-1.0, demand));
}

// --- the speed-control unit -------------------------------------------------------

void TVehicleParameters::UpdateSpeedControl(double dt)
{
    auto& unit = SpeedCtrlUnit;
    int const positions = MCPN;
    int const pos = MainCtrlPos;

    double power = SpeedCtrlPowerSet;
    if (EIMCtrlType == 0)
    {
        // With this type the controller itself is the power set-point, rewritten at every step. A
        // braking position makes it 0, which also closes the unit's output range below.
        power = std::max(0.0, EimcDemand);
        SpeedCtrlPowerSet = power;
    }
    else
    {
        // With 4 positions, 0 and 1 block the unit, 4 releases it, and 2 and 3 keep the previous
        // state. The pressure test comes last, so a brake application blocks even at the top, and
        // afterwards the top position is needed to release the unit.
        if (EIMCtrlType == 2 || EIMCtrlType == 3)
        {
            // the unit acts with the controller at its top
            if (pos < positions - 2)
            {
                unit.Blocked = true;
            }
            else if (pos > positions - 1)
            {
                unit.Blocked = false;
            }
            if (!BrakeIntervention && (indirect_brake_pressure(*this) > 0.4 || PipePress < HiPP - 0.2))
            {
                unit.Blocked = true;
            }
        }
        if (EIMCtrlType == 3 && controller_row(*this, pos).RiseRate <= 0.0)
        {
            // Only the local limit is zeroed; SpeedCtrlPowerSet survives, and the output later
            // ramps up again from 0.
            power = 0.0;
            SpeedCtrlOutput = 0.0;
        }
    }

    if (!unit.IsActive)
    {
        // An output of 1 leaves the driver's demand unlimited, and the cleared integral gives the
        // next engagement a fresh start.
        SpeedCtrlOutput = 1.0;
        SpeedCtrlIntegral = 0.0;
        unit.Parking = false;
        SendCommandToCoupled("SpeedCtrlUnit.Parking", 0.0, ActiveCab, coupling_control);
        return;
    }

    if (unit.Blocked)
    {
        SpeedCtrlIntegral = 0.0;
        SpeedCtrlOutput = 0.0;
    }
    else
    {
        if (OverrideManual && EimcDemand > 0.0009)
        {
            // Overwrites the controller's own state: types 1 to 3 continue from this value in the
            // next step, while type 0 computes its demand anew.
            EimcDemand = 1.0;
        }
        // With a target of 60, an offset of -0.5 and a speed of 58.5 the error is 1, and a kPpos
        // of 0.5 gives u = 0.5. The floor at 0 keeps a negative offset from making the wanted
        // speed negative.
        double const error = std::max(0.0, SpeedCtrlTargetVel + Offset) - Speed;
        // The lower bound lies beyond -1 so that the excess can be told apart: with a kPneg of
        // 0.5, u passes -1.1 once the speed is over 2.2 km/h too high.
        double u = bounded(((error > 0.0) ? kPpos : kPneg) * error, -1.2, 1.0);
        bool const may_brake = EngineType != enginekind_diesel || Speed < BrakeIntMaxVel;
        if (u < -1.0)
        {
            // SpeedCtrlOutput is still the last step's value here, so the train brake is requested
            // only after the unit's own braking has practically reached its limit. A diesel must
            // also be below BrakeIntMaxVel.
            unit.StrongBrakeRequest = u < -1.1 && may_brake && SpeedCtrlOutput < -0.99 * power;
            u = -1.0;
        }
        unit.ReleaseRequest = u > 0.0 || Speed == 0.0;

        double& integral = SpeedCtrlIntegral;
        // The integral runs only while the proportional part is short of its limit, and is cleared
        // otherwise, so that it cannot wind up during a long acceleration.
        if (std::abs(u) < 0.999)
        {
            // The gain follows the sign of the integral, not that of the speed error.
            integral += ((integral >= 0.0) ? kIpos : kIneg) * u * dt;
            integral = bounded(integral, u - 1.0, 1.0 - u);
        }
        else
        {
            integral = 0.0;
        }

        double const target = bounded(u + integral, -power, power);
        double& output = SpeedCtrlOutput;
        // The output approaches the target at separate rates up and down; at the default 1000 per
        // second a step of 0.01 s allows a change of 10, so it follows at once.
        output = (target > output) ? std::min(target, output + PowerUpSpeed * dt)
                                   : std::max(target, output - PowerDownSpeed * dt);
        // Speed is a magnitude, so the default of -1 disables this limit, and likewise the
        // StartVel condition below.
        if (Speed < MaxPwrVel)
        {
            output = std::min(output, InitPwr);
        }
        if (Speed < StartVel && pos < positions)
        {
            EimcDemand = 0.0;
            output = 0.0;
        }
    }

    // Needs an exact standstill and no power demand; an induction-motor vehicle never reports
    // parking. The state is sent to the coupled vehicles at every step, also when it is false.
    unit.Parking = Speed == 0.0 && EimcDemand <= 0.0 && EngineType != enginekind_induction_motor;
    SendCommandToCoupled("SpeedCtrlUnit.Parking", unit.Parking ? 1.0 : 0.0, ActiveCab, coupling_control);

    // Comes after the output is computed, so this step's output stands; the next step finds the
    // unit inactive and sets the output to 1.
    if ((SpeedCtrlATOF & 2) != 0 && indirect_brake_pressure(*this) > 0.25)
    {
        // a train brake application switches the unit off
        SecondaryControllerDecrease(2);
        unit.IsActive = false;
    }
}

// --- the buttons ----------------------------------------------------------------

void TVehicleParameters::SpeedControlPresetButton(int Index)
{
    // The index is checked while still signed, before the cast would turn a negative one into a
    // huge position.
    if (!SpeedCtrl || ScndCtrlPos <= 0 || Index < 0 || Index >= static_cast<int>(SpeedButtons.size()))
    {
        return;
    }
    SpeedCtrlTargetVel = SpeedButtons[static_cast<std::size_t>(Index)];
}

void TVehicleParameters::SpeedControlIncrease()
{
    if (!SpeedCtrl || ScndCtrlPos <= 0 || VelStep <= 0.0)
    {
        return;
    }
    // Goes to the next multiple of VelStep: with a step of 5, both 50 and 52 become 55. The check
    // above keeps the division from a zero step.
    SpeedCtrlTargetVel = std::min(MaxVel, (std::floor(SpeedCtrlTargetVel / VelStep) + 1.0) * VelStep);
}

void TVehicleParameters::SpeedControlDecrease()
{
    if (!SpeedCtrl || ScndCtrlPos <= 0 || VelStep <= 0.0)
    {
        return;
    }
    // Rounding up first makes 52 become 50, and 50 become 45.
    SpeedCtrlTargetVel = std::max(MinVel, (std::ceil(SpeedCtrlTargetVel / VelStep) - 1.0) * VelStep);
}

bool TVehicleParameters::SpeedControlPowerIncrease()
{
    // The exact comparison works because std::min below assigns MaxPwr itself at the end of the
    // range; false tells the caller that nothing changed.
    if (!SpeedCtrl || ScndCtrlPos <= 0 || SpeedCtrlPowerSet == MaxPwr)
    {
        return false;
    }
    SpeedCtrlPowerSet = std::min(MaxPwr, SpeedCtrlPowerSet + PwrStep);
    return true;
}

bool TVehicleParameters::SpeedControlPowerDecrease()
{
    if (!SpeedCtrl || ScndCtrlPos <= 0 || SpeedCtrlPowerSet == MinPwr)
    {
        return false;
    }
    // The last step is shortened to end on MinPwr: from 0.05 with a step of 0.1 and a minimum of 0
    // the set-point becomes 0.
    SpeedCtrlPowerSet = std::max(MinPwr, SpeedCtrlPowerSet - PwrStep);
    return true;
}
