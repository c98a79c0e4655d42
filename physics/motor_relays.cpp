// The protective relays of the traction circuit and the operations around
// them: tripping and resetting the overload, ground and converter overload
// relays, the current ranges of series motors and the shunting mode of
// diesel vehicles, cutting out damaged motors, and the values the cab's
// meters and lamps show, gathered over the control couplings of a unit.
#include <algorithm>
#include <cmath>

#include "core/coupling_flags.h"
#include "physics/vehicle_parameters.h"

namespace
{

// The sound of a relay.
constexpr int sound_relays = 9;

// Null counts as unpowered, so a missing neighbour can be passed in unchecked.
bool powered(TVehicleParameters const* V)
{
    return V != nullptr && V->PWR > 0.01;
}

// The neighbour at End when the coupling there carries control.
TVehicleParameters const* control_neighbour(TVehicleParameters const& V, int End)
{
    auto const& coupler = V.Couplers[End];
    return (coupler.CouplingFlags & coupling_control) != 0 ? coupler.Connected : nullptr;
}

// The vehicle of the unit that answers for this one: itself when it has
// power, else a powered control-coupled neighbour, the one behind it
// winning; none without either.
TVehicleParameters const* answering_vehicle(TVehicleParameters const& V)
{
    if (powered(&V))
    {
        return &V;
    }
    TVehicleParameters const* answer = nullptr;
    for (int end = 0; end < 2; ++end)
    {
        auto const* neighbour = control_neighbour(V, end);
        if (powered(neighbour))
        {
            // The loop goes on after a match, so a powered neighbour at end 1 replaces the one
            // found at end 0.
            answer = neighbour;
        }
    }
    return answer;
}

} // namespace

// Only the change to tripped raises the incident and the sound; repeated calls while tripped do
// nothing. The relay stays tripped until ResetRelays clears it.
void TVehicleParameters::TripOverloadRelay()
{
    if (!MotorOverloadRelay)
    {
        MotorOverloadRelay = true;
        IncidentFlag = true;
        SoundFlags |= sound_relays;
    }
}

// Mask picks the relays: 1 ground, 4 motor overload, 8 converter overload. Mode 0 keeps the reset
// to this vehicle, 1 sends it over control and permanent couplings, other values over control
// couplings alone. The result covers only this vehicle.
bool TVehicleParameters::ResetRelays(int Mask, int Mode)
{
    bool const supply = Power24vIsAvailable || Power110vIsAvailable;
    // The traction relays reset only with the main controller no further than its brake positions,
    // the secondary at 0, a direction chosen and no main switch fault.
    bool const at_zero = MainCtrlPos <= CombinedControllerBrakePositions() && ScndCtrlPos == 0 && ActiveDir != 0 &&
                         (FaultFlags & fault_mainswitch) == 0;
    bool const traction_relays =
        (EngineType == enginekind_series_motor || EngineType == enginekind_diesel_electric) && at_zero;
    bool reset = false;

    if ((Mask & 1) != 0 && traction_relays && (GroundRelayStart == 1 || GroundRelayStart == 3))
    {
        // GroundRelay is true when set, the reverse of the overload relays, which are true when
        // tripped. Its old state must be read before the next line changes it.
        reset = reset || (!GroundRelay && supply);
        GroundRelay = GroundRelay || supply;
    }
    if ((Mask & 4) != 0 && traction_relays && MotorOverloadRelay && supply)
    {
        MotorOverloadRelay = false;
        reset = true;
    }
    // This relay does not depend on the controllers or the engine type, but its converter must be
    // switched off first.
    if ((Mask & 8) != 0 && ConverterOverloadRelayStart == start_manual && !ConverterSwitch && ConverterOverloadRelay &&
        supply)
    {
        ConverterOverloadRelay = false;
        reset = true;
    }

    if (reset)
    {
        SoundFlags |= sound_relays;
    }
    if (Mode != 0)
    {
        // the other vehicles press their buttons too, whatever happened here
        SendCommandToCoupled("RelayReset", Mask, ActiveCab,
                             Mode == 1 ? coupling_control | coupling_permanent : coupling_control);
    }
    return reset;
}

bool TVehicleParameters::MotorOverloadRelayReset(int Mode)
{
    // The mask is 5, so the converter overload relay is left alone.
    return ResetRelays(1 | 4, Mode);
}

// Returns whether the state changed here. With Send the command goes out even when it did not.
bool TVehicleParameters::SetMaxCurrentSwitchState(bool State, bool Send)
{
    bool const changed = MaxCurrentSwitch != State;
    MaxCurrentSwitch = State;
    if (Send)
    {
        SendCommandToCoupled("MaxCurrentSwitch", State ? 1.0 : 0.0, ActiveCab, coupling_control);
    }
    return changed;
}

bool TVehicleParameters::SetMaxCurrentSwitch(bool State)
{
    if (!SetMaxCurrentSwitchState(State, true))
    {
        // pressed again in the same state, it works the shunting mode of a
        // standing diesel
        if ((EngineType == enginekind_diesel && ShuntModeAllowed && ActiveDir == 0) ||
            (EngineType == enginekind_diesel_electric && ShuntModeAllowed && MainControllerAtNeutral()))
        {
            ShuntModeActive = State;
            return true;
        }
        return false;
    }
    if (TrainType != trainkind_ezt)
    {
        // Its result is dropped: the return value speaks for the maximum current switch only.
        SetMinCurrentSwitch(State);
    }
    return true;
}

bool TVehicleParameters::SetMinCurrentSwitch(bool State)
{
    // Applies to a series motor with two distinct thresholds, or to an EZT without induction
    // motors.
    if (!((EngineType == enginekind_series_motor && IminLo < IminHi) ||
          (TrainType == trainkind_ezt && EngineType != enginekind_induction_motor)))
    {
        return false;
    }
    bool changed = false;
    int const from = State ? IminLo : IminHi;
    // The threshold moves only from the opposite setting. With 200 and 300, switching on turns 200
    // into 300, while any other active value stays. If both settings are equal, nothing counts as
    // changed.
    if (IminActive == from)
    {
        IminActive = State ? IminHi : IminLo;
        changed = IminActive != from;
    }
    if (ActiveCab != 0)
    {
        SendCommandToCoupled("MinCurrentSwitch", State ? 1.0 : 0.0, ActiveCab, coupling_control);
    }
    return changed;
}

bool TVehicleParameters::OverloadThresholdHigh() const
{
    // With thresholds 400 and 600, an active 600 gives true and 400 gives false; two equal
    // thresholds always give false.
    return ImaxLo < ImaxHi && ImaxLo < ImaxActive;
}

bool TVehicleParameters::ResistorStepAtStart() const
{
    return ResistorStepIndex <= CombinedControllerBrakePositions();
}

bool TVehicleParameters::DisconnectDamagedMotors()
{
    if (EngineType != enginekind_series_motor || NPoweredAxles < 1 || ActiveCab != 0 ||
        (DamageFlags & damage_engine) == 0)
    {
        return false;
    }
    DamageFlags &= ~damage_engine;
    // Integer division: 4 axles become 2, and 1 becomes 0, after which the check above refuses
    // further calls. The damage flag is cleared as well, so one damage halves the axles once.
    NPoweredAxles /= 2;
    return true;
}

bool TVehicleParameters::UnitOverloadRelayTripped() const
{
    auto const* answer = answering_vehicle(*this);
    // Without a powered vehicle to answer, the relay reads as not tripped.
    return answer != nullptr && answer->MotorOverloadRelay;
}

bool TVehicleParameters::UnitResistorsEngaged() const
{
    auto const* answer = answering_vehicle(*this);
    return answer != nullptr && answer->ResistorsInCircuit;
}

double TVehicleParameters::CurrentIndicatorValue(int Kind) const
{
    // Every Kind gives the same reading here, taken from this vehicle itself and not rounded.
    if (EngineType == enginekind_diesel_electric)
    {
        return std::abs(MotorCurrent);
    }
    if (EngineType == enginekind_induction_motor && Kind == 1)
    {
        // no limit yet, nothing to show against it
        return RegenerationLimit != 0.0 ? MotorTorque * WindingRes / RegenerationLimit : 0.0;
    }
    if (EngineType == enginekind_induction_motor && Kind == 2)
    {
        return ForceRamp * WindingRes;
    }
    auto const* answer = answering_vehicle(*this);
    if (answer == nullptr)
    {
        return 0.0;
    }
    auto const& v = *answer;
    // Kinds below 1 show the line current; from 1 up, Kind is the number of a motor branch.
    if (Kind < 1)
    {
        return std::floor(std::abs(v.LineCurrent));
    }
    // Keeps the index inside RList whatever the resistor step is.
    int const step = std::clamp(v.ResistorStepIndex, 0, static_cast<int>(rlist_capacity) - 1);
    int const branches = (v.DynamicBrake == 8 && v.DynamicBrakeFlag) ? v.DBAM : v.RList[step].ParallelBranches;
    // A meter for a branch not in use shows 0: with 2 branches, Kind 3 reads 0. On an ET22 with a
    // branch change pending, Kind 1 then reads 0 too.
    if (branches < Kind || (v.TrainType == trainkind_et22 && v.BranchChangePending && branches == Kind + 1))
    {
        return 0.0;
    }
    return std::floor(std::abs(v.MotorCurrent));
}

// Kind 1 is this vehicle, 2 a direct neighbour and 3 the vehicle beyond a neighbour. Here the
// first powered match wins, so end 0 comes before end 1.
double TVehicleParameters::EngineSpeedOfUnitMember(int Kind) const
{
    switch (Kind)
    {
    case 1:
        return std::abs(EngineSpeed);
    case 2:
        for (int end = 0; end < 2; ++end)
        {
            auto const* neighbour = control_neighbour(*this, end);
            if (powered(neighbour))
            {
                return std::abs(neighbour->EngineSpeed);
            }
        }
        return 0.0;
    case 3:
        for (int end = 0; end < 2; ++end)
        {
            auto const* neighbour = control_neighbour(*this, end);
            if (!powered(neighbour))
            {
                // An unpowered vehicle in between ends the search on that side.
                continue;
            }
            auto const* further = control_neighbour(*neighbour, end);
            if (powered(further))
            {
                return std::abs(further->EngineSpeed);
            }
        }
        return 0.0;
    default:
        return 0.0;
    }
}

int TVehicleParameters::SecondaryControllerDisplayPosition() const
{
    // The -1 is for display alone, marking the dynamic brake at position 0; ScndCtrlPos itself
    // does not change.
    if (TrainType == trainkind_et42 && DynamicBrakeFlag && ScndCtrlPos == 0)
    {
        return -1;
    }
    return ScndCtrlPos;
}
