// The driver's controls: the main and secondary controllers, the reverser,
// the cab's activation, the electrodynamic brake switch and the pedals.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "brakes/driver_handle.h"
#include "core/coupling_flags.h"
#include "physics/vehicle_parameters.h"

namespace
{

// The deactivation bits of InactiveCabFlag and the activation's own.
constexpr int inactive_pantograph_hold = 4;
constexpr int inactive_door_permits = 16;
// The two spring-brake bits are independent: this one sets the brake as a cab is left, the next
// one releases it as a cab is activated. With only this bit set, ActivateCab leaves the brake as
// it finds it.
constexpr int inactive_spring_brake = 32;
constexpr int inactive_spring_release = 64;
// Works on both sides of a cab change: DeactivateCab returns the reverser to 0, and while
// ActiveCab is 0 ReverserForward and ReverserBackward refuse to move it. With the bit clear the
// reverser can be moved without an active cab, but CabDir stays 0 because it is multiplied by
// ActiveCab.
constexpr int inactive_reverser_locked = 128;

// The row of the resistor table at a controller position, which the
// definition may set beyond the table.
ResistorStep const& resistor_row(TVehicleParameters const& V, int Position)
{
    // RList must hold at least one row, as clamp needs an upper bound that is not below its lower
    // one. With 10 rows, position 12 reads row 9 and position 4 reads row 4.
    auto const last = static_cast<int>(V.RList.size()) - 1;
    return V.RList[static_cast<std::size_t>(std::clamp(Position, 0, last))];
}

// Kinds whose main controller moves a plain count of notches, with no look at the resistor table.
// The diesel engine is kept apart because a count of 2 or more runs it to the end and each step up
// also updates CompressorAllow.
bool plain_kind(int EngineType)
{
    return EngineType == enginekind_none || EngineType == enginekind_dumb || EngineType == enginekind_induction_motor ||
           EngineType == enginekind_diesel_electric;
}

// Both controller words, in this order, to the control-coupled train.
void send_controllers(TVehicleParameters& V)
{
    V.SendCommandToCoupled("MainCtrl", V.MainCtrlPos, V.ActiveCab, coupling_control);
    V.SendCommandToCoupled("ScndCtrl", V.ScndCtrlPos, V.ActiveCab, coupling_control);
}

// The speed-control unit goes off: no set point, and no demand where it
// overrode the driver's.
void speed_control_off(TVehicleParameters& V)
{
    V.SpeedCtrlValue = 0.0;
    V.SpeedCtrlUnit.IsActive = false;
    if (V.OverrideManual)
    {
        V.EimcDemand = 0.0;
    }
}

// Moving the main controller away from where the speed-control unit was
// switched on switches it off, where the option asks for it.
void main_controller_moved(TVehicleParameters& V)
{
    // Compares the position after the move, so callers change MainCtrlPos first. Engaged at 5, a
    // step to 6 or 4 switches the unit off, while arriving at 5 leaves it alone.
    if (V.EIMCtrlType == 0 && (V.SpeedCtrlATOF & 1) != 0 && V.MainCtrlPos != V.SpeedCtrlEngagedPos)
    {
        // A count of 2 takes the secondary controller straight to 0. The call is refused when it
        // already stands there, so the unit is switched off separately below instead of relying on
        // that call.
        V.SecondaryControllerDecrease(2);
        speed_control_off(V);
    }
}

} // namespace

void TVehicleParameters::RestartRelayTimer(bool MainController, double Limit)
{
    // While a branch change is pending, a main controller move is judged by this branch alone; the
    // Limit test belongs to the outer condition and is not tried as a fallback. Secondary
    // controller moves pass false and go by Limit in any case.
    if (MainController && BranchChangePending)
    {
        if (RelayTimer >= IniCDelay && MainCtrlPos == 1)
        {
            RelayTimer = 0.0;
        }
    }
    else if (RelayTimer > Limit)
    {
        // Only a timer already past the limit starts again, so quick moves do not keep pushing the
        // delay back: with a limit of 0.5, a timer at 0.7 returns to 0 and one at 0.3 keeps its
        // value.
        RelayTimer = 0.0;
    }
}

// A false result does not prove that nothing moved. Longer runs are made of calls with a count of
// 1, each sending its own words, and the outer call may still end in false when a later notch is
// refused.
bool TVehicleParameters::MainControllerIncrease(int Count)
{
    if (MCPN < 1 || ActiveCab == 0 || (TrainType == trainkind_et22 && ScndCtrlPos != 0) ||
        (TrainType == trainkind_ezt && ActiveDir == 0))
    {
        return false;
    }
    if (MainCtrlPos >= MCPN)
    {
        // a secondary controller coupled to the main one goes on from its end
        if (!CoupledCtrl || ScndCtrlPos >= SCPN)
        {
            return false;
        }
        // The count plays no part here: each call adds one secondary step. With MCPN 10 and SCPN
        // 3, three calls at position 10 bring the secondary controller to 3 and a fourth is
        // refused.
        ++ScndCtrlPos;
    }
    else if (plain_kind(EngineType))
    {
        if (Count >= 2)
        {
            // The recursion takes one notch and passes on the rest: a count of 3 from 4 goes
            // through 5 and 6 to 7. With MCPN 5 and no coupled controller it stops at 5 and
            // returns false, the notch to 5 having been sent by the inner call.
            bool const first = MainControllerIncrease(1);
            if (!first || !MainControllerIncrease(Count - 1))
            {
                return false;
            }
        }
        else
        {
            ++MainCtrlPos;
            main_controller_moved(*this);
        }
    }
    else if (EngineType == enginekind_wheels_driven)
    {
        if (!PedalStroke(Count))
        {
            return false;
        }
    }
    else if (EngineType == enginekind_series_motor)
    {
        if (ActiveDir == 0)
        {
            return false;
        }
        if (Count >= 2)
        {
            // notch by notch up to the next running position; each notch has
            // sent its own words
            if (TrainType != trainkind_et40)
            {
                // The notch is taken before its row is tested, so a start from a running position
                // leaves it first. With resistances 5, 3 and 0 at positions 1, 2 and 3, a run from
                // 0 ends at 3. It also ends at the first refused notch.
                while (MainControllerIncrease(1) && resistor_row(*this, MainCtrlPos).Resistance > 0.0)
                {
                }
            }
            return false;
        }
        ++MainCtrlPos;
        // The position is raised first because the test needs the row of the new notch. A refusal
        // must take the step back before returning, and as it returns ahead of send_controllers
        // the coupled vehicles are not told of the attempt.
        if (TrainType == trainkind_et42 && ImaxActive == ImaxHi &&
            resistor_row(*this, MainCtrlPos).ParallelBranches > 1)
        {
            // no parallel connection at the high current setting
            --MainCtrlPos;
            return false;
        }
        // With the electrodynamic brake on, 20 is the last position reachable: a step from 20
        // gives 21, is set back to 20 and is refused without sending anything.
        if (TrainType == trainkind_et42 && DynamicBrakeFlag && MainCtrlPos > 20)
        {
            MainCtrlPos = 20;
            return false;
        }
    }
    else if (EngineType == enginekind_diesel)
    {
        if (Count >= 2)
        {
            // The bound on MainCtrlPos matters with a coupled secondary controller: without it the
            // inner call at MCPN would carry on into the secondary positions, and the run would
            // not end at the last main position.
            while (MainCtrlPos < MCPN && MainControllerIncrease(1))
            {
            }
        }
        else
        {
            ++MainCtrlPos;
        }
        CompressorAllow = MainControllerPowerPosition() > 0;
    }
    else
    {
        return false;
    }
    send_controllers(*this);
    // Stepping up uses SCDelay, stepping down SCDDelay. Paths that returned earlier after several
    // notches have restarted the timer inside each accepted notch.
    RestartRelayTimer(true, SCDelay);
    return true;
}

bool TVehicleParameters::MainControllerDecrease(int Count)
{
    if (MCPN < 1 || ActiveCab == 0 || Count == 0)
    {
        return false;
    }
    if (MainCtrlPos < 1)
    {
        // only pedals go on below the first position, backward
        if (EngineType != enginekind_wheels_driven || !PedalStroke(-Count))
        {
            return false;
        }
    }
    else
    {
        if (TrainType == trainkind_et22 && ScndCtrlPos != 0)
        {
            return false;
        }
        // The reverse of the climb in MainControllerIncrease: the secondary steps gained at the
        // end of the main controller are given back, one per call, before the main controller
        // itself moves.
        if (CoupledCtrl && ScndCtrlPos > 0)
        {
            --ScndCtrlPos;
        }
        else if (plain_kind(EngineType))
        {
            if (Count < 0)
            {
                return false;
            }
            if (Count == 1)
            {
                --MainCtrlPos;
                main_controller_moved(*this);
            }
            else
            {
                // From 2 a count of 3 passes 1 and reaches 0, where the third notch is refused.
                // The result is then false although the controller did move, and each notch taken
                // has already been sent.
                bool const first = MainControllerDecrease(1);
                if (!first || !MainControllerDecrease(Count - 1))
                {
                    return false;
                }
            }
        }
        else if (EngineType == enginekind_series_motor)
        {
            if (Count < 1)
            {
                return false;
            }
            if (Count == 1)
            {
                --MainCtrlPos;
            }
            else
            {
                // off a running position, then down to the next one
                if (resistor_row(*this, MainCtrlPos).Resistance == 0.0)
                {
                    MainControllerDecrease(1);
                }
                // If the single step above landed on another running position, the loop does not
                // start. With resistances 5, 3 and 0 at positions 1 to 3, a run from 3 goes to 2
                // and 1, then to 0, where either a zero resistance or a refused notch ends it.
                while (resistor_row(*this, MainCtrlPos).Resistance > 0.0 && MainControllerDecrease(1))
                {
                }
            }
        }
        else if (EngineType == enginekind_diesel)
        {
            // Any count other than 1 runs the controller down as far as it goes, since 0 was
            // turned away at the top; 2 and 5 therefore have the same effect.
            if (Count == 1)
            {
                --MainCtrlPos;
            }
            else
            {
                // the run ends where a single notch is refused, also at a
                // position 0 whose row still has motors in series
                while ((MainCtrlPos > 0 || resistor_row(*this, MainCtrlPos).MotorsInSeries > 0) &&
                       MainControllerDecrease(1))
                {
                }
            }
        }
        else
        {
            return false;
        }
    }
    send_controllers(*this);
    RestartRelayTimer(true, SCDDelay);
    return true;
}

bool TVehicleParameters::SecondaryControllerIncrease(int Count)
{
    bool switched_brake = false;
    // Here the step is spent on the brake switch and ScndCtrlPos stays at 0. The next step at
    // neutral finds DynamicBrakeFlag cleared and goes through the ordinary checks.
    if (DynamicBrakeFlag && TrainType == trainkind_et42 && ActiveCab != 0 && MainControllerAtNeutral() &&
        ScndCtrlPos == 0)
    {
        // at neutral the secondary controller switches the electrodynamic brake off
        if (!SetDynamicBrakeSwitch(false))
        {
            return false;
        }
        switched_brake = true;
    }
    if (!switched_brake)
    {
        if (SCPN < 1 || ActiveCab == 0)
        {
            return false;
        }
        if (TrainType == trainkind_et42 &&
            (ImaxActive == ImaxHi || (DynamicBrakeFlag && MainControllerPowerPosition() > 0)))
        {
            return false;
        }
        // A coupled secondary controller is moved by the main controller's methods alone, so
        // direct steps are refused in both directions.
        if (ScndCtrlPos >= SCPN || CoupledCtrl)
        {
            return false;
        }
        if (EngineType == enginekind_diesel_electric &&
            (MainControllerAtNeutral() || AutoRelaySwitch || ShuntModeActive || !Mains))
        {
            return false;
        }
        // There is no intermediate stop: with SCPN 4, a count of 2 from position 1 gives 4, while
        // a count of 1 gives 2.
        ScndCtrlPos = Count > 1 ? SCPN : ScndCtrlPos + 1;
        send_controllers(*this);
    }
    RestartRelayTimer(false, SCDelay);
    // With a single secondary position the controller serves as the on switch of the speed
    // control, and it engages only when the main controller is off position 0.
    if (EngineType == enginekind_induction_motor && SCPN == 1 && MainCtrlPos > 0)
    {
        // the speed control holds the speed the vehicle has
        SpeedCtrlValue = Speed;
        if (EIMCtrlType == 0 && (SpeedCtrlATOF & 1) != 0)
        {
            // main_controller_moved later compares against this position, so it has to be stored
            // under the same option and controller type that are tested there.
            SpeedCtrlEngagedPos = MainCtrlPos;
        }
        SpeedCtrlUnit.IsActive = true;
    }
    else if (EngineType == enginekind_diesel && SpeedCtrl && ScndCtrlPos == 1)
    {
        // The set point is a whole number here: 47.6 becomes 48. Engagement needs position 1
        // exactly, so a jump straight to a higher SCPN does not pass through this branch.
        SpeedCtrlValue = std::round(Speed);
        SpeedCtrlUnit.IsActive = true;
    }
    return true;
}

bool TVehicleParameters::SecondaryControllerDecrease(int Count)
{
    bool switched_brake = false;
    // The count must be 1, so the call with 2 from main_controller_moved cannot switch the brake
    // on by accident.
    if (TrainType == trainkind_et42 && ActiveCab != 0 && MainCtrlPos <= CombinedControllerBrakePositions() &&
        ScndCtrlPos == 0 && !DynamicBrakeFlag && Count == 1)
    {
        // at neutral the secondary controller switches the electrodynamic brake on
        if (!SetDynamicBrakeSwitch(true))
        {
            return false;
        }
        switched_brake = true;
    }
    if (!switched_brake)
    {
        if (SCPN < 1 || ActiveCab == 0 || ScndCtrlPos < 1 || CoupledCtrl ||
            (EngineType == enginekind_diesel_electric && AutoRelaySwitch))
        {
            return false;
        }
        ScndCtrlPos = Count > 1 ? 0 : ScndCtrlPos - 1;
        send_controllers(*this);
    }
    RestartRelayTimer(false, SCDDelay);
    // An induction motor with one secondary position can only have come down to 0. The diesel has
    // to ask for position 0, as it may have several positions and keeps its set point on the way
    // down.
    if ((EngineType == enginekind_induction_motor && SCPN == 1) ||
        (EngineType == enginekind_diesel && SpeedCtrl && ScndCtrlPos == 0))
    {
        speed_control_off(*this);
    }
    return true;
}

bool TVehicleParameters::MainControllerAtMax() const
{
    return MainCtrlPos == MCPN;
}

// True throughout the brake positions as well, not just at the neutral notch: with three of them,
// positions 0 to 3 all answer true.
bool TVehicleParameters::MainControllerAtNeutral() const
{
    return MainCtrlPos <= CombinedControllerBrakePositions();
}

// With SpeedCtrl set, this and SecondaryControllerAtZero are both true at every position, so
// neither tells where the controller stands.
bool TVehicleParameters::SecondaryControllerFull() const
{
    return ScndCtrlPos == SCPN || SpeedCtrl;
}

bool TVehicleParameters::SecondaryControllerAtZero() const
{
    return ScndCtrlPos == 0 || SpeedCtrl;
}

int TVehicleParameters::CombinedControllerBrakePositions() const
{
    switch (EIMCtrlType)
    {
    case 1:
    case 2:
        return 3;
    case 3:
        return UCBrakePositions;
    default:
        return 0;
    }
}

// Negative among the brake positions: with EIMCtrlType 1, position 5 gives 2, position 3 gives 0
// and position 1 gives -2.
int TVehicleParameters::MainControllerPowerPosition() const
{
    return MainCtrlPos - CombinedControllerBrakePositions();
}

bool TVehicleParameters::ReverserUnlocked() const
{
    return MainCtrlPos <= DirChangeMaxPos;
}

bool TVehicleParameters::ReverserForward()
{
    if (!ReverserUnlocked())
    {
        return false;
    }
    if (MCPN > 0 && ActiveDir < 1 && (ActiveCab != 0 || (InactiveCabFlag & inactive_reverser_locked) == 0))
    {
        ++ActiveDir;
        // CabDir is a stored product, so it has to be renewed whenever ActiveCab or ActiveDir
        // changes.
        CabDir = ActiveCab * ActiveDir;
        SendCommandToCoupled("Direction", ActiveDir, ActiveCab, coupling_control);
        return true;
    }
    // pushed on beyond forward, the reverser of a multiple unit sets the
    // high low-current setting
    if (ActiveDir == 1 && TrainType == trainkind_ezt && EngineType != enginekind_induction_motor &&
        MainCtrlPos <= CombinedControllerBrakePositions())
    {
        return SetMinCurrentSwitch(true);
    }
    return false;
}

bool TVehicleParameters::ReverserBackward()
{
    if (!ReverserUnlocked())
    {
        return false;
    }
    // a multiple unit's reverser first leaves the high low-current setting
    if (ActiveDir == 1 && MainCtrlPos == 0 && TrainType == trainkind_ezt && EngineType != enginekind_induction_motor &&
        SetMinCurrentSwitch(false))
    {
        return true;
    }
    if (MCPN > 0 && ActiveDir >= 0 && (ActiveCab != 0 || (InactiveCabFlag & inactive_reverser_locked) == 0))
    {
        if (EngineType == enginekind_wheels_driven)
        {
            // PedalStroke copies ActiveCab into ActiveDir, so lowering ActiveDir alone would be
            // undone by the next stroke. It comes before CabDir, which is computed from both.
            --ActiveCab;
        }
        --ActiveDir;
        CabDir = ActiveCab * ActiveDir;
        SendCommandToCoupled("Direction", ActiveDir, ActiveCab, coupling_control);
        return true;
    }
    return false;
}

bool TVehicleParameters::ActivateCab(bool Force)
{
    if (!Force && ActiveCab != 0)
    {
        return false;
    }
    ActiveCab = CabOccupied;
    CabMaster = true;
    // The reverser may still hold a direction from before the activation, so the product is taken
    // again for the new cab.
    CabDir = ActiveCab * ActiveDir;
    auto& security = SecuritySystem;
    if (security.AwareSystemActive || security.AwareSystemCabSignal || security.RadioStop)
    {
        security.Armed = true;
        if (security.CabDependent)
        {
            security.LastCab = 0;
        }
    }
    SendCommandToCoupled("CabActivisation", 1.0, ActiveCab, coupling_control);
    SendCommandToCoupled("Direction", CabDir, ActiveCab, coupling_control);
    if ((InactiveCabFlag & inactive_spring_release) != 0)
    {
        SetSpringBrake(false);
    }
    return true;
}

bool TVehicleParameters::ActivateCabAutomatic(bool Force)
{
    // Without AutomaticCabActivation nothing is called and the result is false, even when Force is
    // set.
    return AutomaticCabActivation && ActivateCab(Force);
}

bool TVehicleParameters::DeactivateCab(bool Force)
{
    // Unless forced, a cab can be left only from the one the driver occupies, and only on the
    // vehicle that performed the activation.
    if (!Force && (ActiveCab != CabOccupied || !CabMaster))
    {
        return false;
    }
    if ((InactiveCabFlag & inactive_spring_brake) != 0)
    {
        SetSpringBrake(true);
    }
    if ((InactiveCabFlag & inactive_pantograph_hold) != 0)
    {
        PantographHoldRequest = true;
    }
    if ((InactiveCabFlag & inactive_door_permits) != 0)
    {
        SetDoorPermit(0, true, 2);
        SetDoorPermit(1, true, 2);
    }
    if ((InactiveCabFlag & inactive_reverser_locked) != 0)
    {
        ActiveDir = 0;
        // Has to be sent before ActiveCab is cleared below, since the message carries it.
        SendCommandToCoupled("Direction", 0.0, ActiveCab, coupling_control);
    }
    ActiveCab = 0;
    CabDir = 0;
    CabMaster = false;
    DepartureSignal = false;
    auto& security = SecuritySystem;
    if (security.AwareSystemActive || security.AwareSystemCabSignal || security.RadioStop)
    {
        security.Armed = false;
        if (security.CabDependent)
        {
            security.LastCab = 0;
        }
    }
    // ActiveCab is 0 by now, so the occupied cab is passed as the origin instead.
    SendCommandToCoupled("CabActivisation", 0.0, CabOccupied, coupling_control);
    return true;
}

bool TVehicleParameters::DeactivateCabAutomatic(bool Force)
{
    return AutomaticCabActivation && DeactivateCab(Force);
}

bool TVehicleParameters::ChangeOccupiedCab(int Delta)
{
    // The cab stays within -1..1: from 1 a Delta of -2 reaches -1, while a Delta of 1 gives 2 and
    // is refused before anything is changed.
    int const cab = CabOccupied + Delta;
    if (std::abs(cab) > 1)
    {
        return false;
    }
    CabOccupied = cab;
    if (Handle)
    {
        SetTrainBrakePosition(Handle->PositionOf(4));
    }
    if (BCPN >= 1 && (BrakeSystem == 1 || BrakeSystem == 2))
    {
        BrakeCtrlMemPress = PipePress;
    }
    // Neutral is the last brake position, not 0: with EIMCtrlType 2 the controller is put at 3,
    // because 0 would lie among the brake positions. Both positions are written directly, so no
    // controller words are sent.
    MainCtrlPos = CombinedControllerBrakePositions();
    ScndCtrlPos = 0;
    return true;
}

bool TVehicleParameters::SetDynamicBrakeSwitch(bool State)
{
    if (DynamicBrake != 2 || MainCtrlPos > CombinedControllerBrakePositions())
    {
        return false;
    }
    DynamicBrakeFlag = State;
    for (auto const& coupler : Couplers)
    {
        if (coupler.Connected != nullptr && (coupler.CouplingFlags & coupling_control) != 0)
        {
            // The flag is written straight into the vehicles at this one's own couplers; their
            // DynamicBrake type and controller position are not consulted.
            coupler.Connected->DynamicBrakeFlag = State;
        }
    }
    return true;
}

bool TVehicleParameters::PedalStroke(int Count)
{
    if (EngineType != enginekind_wheels_driven || EnginePowerSource.SourceType != powersupply_internal ||
        EnginePowerSource.PowerType != powerkind_bio)
    {
        return false;
    }
    ActiveDir = ActiveCab;
    // ActiveDir has just become ActiveCab, so the product is 1 for cab 1 and for cab -1: pedalling
    // drives towards the cab's front.
    CabDir = ActiveCab * ActiveCab;
    double force = Ftmax;
    if (Speed > 0.0)
    {
        // Power over speed, with PWR in kW and the added 0.1 keeping the divisor above zero. A PWR
        // of 0.2 at a velocity of 3.9 gives 200 / 4 = 50 N, and Ftmax caps the result at low
        // speed.
        force = std::min(PWR * 1000.0 / (std::abs(Velocity) + 0.1), Ftmax);
    }
    // the rider tires
    PedalForce = PedalStrokes > 1000 ? 0.0 : Count * force;
    // Counted after the force is set, and by size alone, so a stroke of 2 at a total of 999 still
    // pushes and the one after it finds 1001 and gives no force.
    PedalStrokes += std::abs(Count);
    return PedalForce > 0.0;
}
