// The switches of electrical and auxiliary equipment: the set operations
// with the words they send to the coupled vehicles, the pantograph valves,
// sanding and the main switch.
#include "physics/switch_form.h"
#include "physics/vehicle_parameters.h"

// Carries out switch operations on this vehicle and passes them to the coupled ones. Most setters
// go through set_switch, which sends the state asked for, not the state the switch ended in, so a
// vehicle whose own switch is held back can still work the others. A Notify of 0 keeps an
// operation local; the command interpreter calls in this way for received words, as it forwards
// them itself. The pantograph valves take numbered operations, sanding merges a manual and an
// automatic request, and the main switch closes only after MainSwitchCanClose agrees.
bool set_switch(TVehicleParameters& V, bool& Switch, bool State, int Notify, std::string_view Word, bool Changes)
{
    bool const old = Switch;
    if (Changes)
    {
        Switch = State;
    }
    if (Notify != 0)
    {
        V.SendCommandToCoupled(Word, State ? 1.0 : 0.0, V.ActiveCab, notify_coupling(Notify));
    }
    return Switch != old;
}

namespace
{

// Operations 0 to 2 set both requests together, so raise and lower exclude each other there.
// Operations 3 to 6 touch one request and leave the other as it was, so 3 after 2 leaves both on.
// Other numbers change nothing, which matters because a received code can carry up to 63.
void operate_valve(TPantValve& Valve, int Operation)
{
    switch (Operation)
    {
    case 0:
        Valve.Raise = false;
        Valve.Lower = false;
        break;
    case 1:
        Valve.Raise = true;
        Valve.Lower = false;
        break;
    case 2:
        Valve.Raise = false;
        Valve.Lower = true;
        break;
    case 3:
        Valve.Raise = true;
        break;
    case 4:
        Valve.Raise = false;
        break;
    case 5:
        Valve.Lower = true;
        break;
    case 6:
        Valve.Lower = false;
        break;
    default:
        break;
    }
}

// The receiving side takes the blower words in exactly the other start modes, so a group obeys
// either its own switches or those of the train.
bool starts_by_hand(TMotorBlowers const& Blowers)
{
    return Blowers.Start == start_manual || Blowers.Start == start_mixed;
}

} // namespace

// Does not use set_switch, because the word must leave through both ends: a second value of 1
// selects end 1 and -1 selects end 0. It goes out even when this battery does not start by hand,
// and each receiver checks its own start mode.
bool TVehicleParameters::SetBatterySwitch(bool State, int Notify)
{
    bool const old = BatterySwitch;
    if (BatteryStart == start_manual)
    {
        BatterySwitch = State;
    }
    if (Notify != 0)
    {
        // the battery is switched along the whole train, both ways
        SendCommandToCoupled("BatterySwitch", State ? 1.0 : 0.0, 1.0, notify_coupling(Notify));
        SendCommandToCoupled("BatterySwitch", State ? 1.0 : 0.0, -1.0, notify_coupling(Notify));
    }
    return BatterySwitch != old;
}

// The tests run before set_switch, so an unchanged state or another AutoRelay value sends no word.
// The 2 addresses every control-coupled vehicle.
bool TVehicleParameters::SetAutoRelaySwitch(bool State)
{
    return AutoRelay == 2 && State != AutoRelaySwitch &&
           set_switch(*this, AutoRelaySwitch, State, 2, "AutoRelaySwitch");
}

// The start mode holds back only this vehicle's switch, not the word. The light and pump setters
// below differ: a start mode that rules them out also stops the word.
bool TVehicleParameters::SetConverterSwitch(bool State, int Notify)
{
    return set_switch(*this, ConverterSwitch, State, Notify, "ConverterSwitch", ConverterStart == start_manual);
}

bool TVehicleParameters::SetHeatingSwitch(bool State, int Notify)
{
    return set_switch(*this, HeatingSwitch, State, Notify, "HeatingSwitch");
}

bool TVehicleParameters::SetCompartmentLightsSwitch(bool State, int Notify)
{
    return CompartmentLightsStart != start_automatic &&
           set_switch(*this, CompartmentLightsSwitch, State, Notify, "CompartmentLightsSwitch");
}

bool TVehicleParameters::SetCompartmentLightsSwitchOff(bool State, int Notify)
{
    return CompartmentLightsStart != start_automatic &&
           set_switch(*this, CompartmentLightsSwitchOff, State, Notify, "CompartmentLightsSwitchOff");
}

bool TVehicleParameters::SetFuelPumpSwitch(bool State, int Notify)
{
    return FuelStart != start_automatic && set_switch(*this, FuelPumpSwitch, State, Notify, "FuelPumpSwitch");
}

bool TVehicleParameters::SetFuelPumpSwitchOff(bool State, int Notify)
{
    return FuelStart != start_automatic && set_switch(*this, FuelPumpSwitchOff, State, Notify, "FuelPumpSwitchOff");
}

bool TVehicleParameters::SetOilPumpSwitch(bool State, int Notify)
{
    return OilStart != start_automatic && set_switch(*this, OilPumpSwitch, State, Notify, "OilPumpSwitch");
}

bool TVehicleParameters::SetOilPumpSwitchOff(bool State, int Notify)
{
    return OilStart != start_automatic && set_switch(*this, OilPumpSwitchOff, State, Notify, "OilPumpSwitchOff");
}

// For the water pump it is the battery start, not the automatic one, that rules out the switch.
bool TVehicleParameters::SetWaterPumpSwitch(bool State, int Notify)
{
    return WaterStart != start_battery && set_switch(*this, WaterPumpSwitch, State, Notify, "WaterPumpSwitch");
}

bool TVehicleParameters::SetWaterPumpSwitchOff(bool State, int Notify)
{
    return WaterStart != start_battery && set_switch(*this, WaterPumpSwitchOff, State, Notify, "WaterPumpSwitchOff");
}

bool TVehicleParameters::SetWaterPumpBreakerSwitch(bool State, int Notify)
{
    return set_switch(*this, WaterPumpBreakerSwitch, State, Notify, "WaterPumpBreakerSwitch");
}

bool TVehicleParameters::SetWaterHeaterBreakerSwitch(bool State, int Notify)
{
    return set_switch(*this, WaterHeaterBreakerSwitch, State, Notify, "WaterHeaterBreakerSwitch");
}

bool TVehicleParameters::SetWaterHeaterSwitch(bool State, int Notify)
{
    return set_switch(*this, WaterHeaterSwitch, State, Notify, "WaterHeaterSwitch");
}

bool TVehicleParameters::SetWaterCircuitsLinkSwitch(bool State, int Notify)
{
    return WaterAuxCircuit && set_switch(*this, WaterCircuitsLinkSwitch, State, Notify, "WaterCircuitsLinkSwitch");
}

// The group is tested first because it indexes the MotorBlowers array; any number but 0 or 1
// returns false before the array is read.
bool TVehicleParameters::SetMotorBlowersSwitch(bool State, int Group, int Notify)
{
    return (Group == 0 || Group == 1) && starts_by_hand(MotorBlowers[Group]) &&
           set_switch(*this, MotorBlowers[Group].Switch, State, Notify,
                      Group == 0 ? "MotorBlowersFrontSwitch" : "MotorBlowersRearSwitch");
}

bool TVehicleParameters::SetMotorBlowersSwitchOff(bool State, int Group, int Notify)
{
    return (Group == 0 || Group == 1) && starts_by_hand(MotorBlowers[Group]) &&
           set_switch(*this, MotorBlowers[Group].SwitchOff, State, Notify,
                      Group == 0 ? "MotorBlowersFrontSwitchOff" : "MotorBlowersRearSwitchOff");
}

bool TVehicleParameters::SetPantographsAllDown(bool State, int Notify)
{
    return set_switch(*this, PantAllDown, State, Notify, "PantAllDown");
}

bool TVehicleParameters::HasCurrentCollectors() const
{
    return EnginePowerSource.SourceType == powersupply_current_collector &&
           EnginePowerSource.CollectorParameters.CollectorsNo > 0;
}

// A vehicle without collectors leaves its own valves alone but still sends the word, so it can
// work the pantographs of others. True means that the index was valid, not that a valve changed.
bool TVehicleParameters::OperatePantographValve(int Index, int Operation, int Notify)
{
    if (Index < 0 || Index > 1)
    {
        return false;
    }
    if (HasCurrentCollectors())
    {
        operate_valve(Pantographs[Index], Operation);
    }
    if (Notify != 0)
    {
        // bit 7: the pantograph, bit 6: the active cab is not the rear one,
        // the low bits: the operation; the receiver turns it into its own
        int const code = 192 + Operation - (Index == 0 ? 128 : 0) - (ActiveCab == -1 ? 64 : 0);
        // Pantograph 0, operation 1 and active cab 1 give 192 + 1 - 128 = 65: bit 7 clear, bit 6
        // set, and 65 & 63 gives back operation 1. The operation must stay within 0..63 or it
        // would spill into those two bits.
        SendCommandToCoupled("PantValve", code, ActiveCab, notify_coupling(Notify));
    }
    return true;
}

// Each call takes away one collector down to 0, but only the call that first sets the damage bit
// returns true. With two collectors the second call returns false and leaves none;
// HasCurrentCollectors is then false and the valves no longer respond.
bool TVehicleParameters::BreakPantograph()
{
    bool const changed = (DamageFlags & damage_pantograph) == 0;
    DamageFlags |= damage_pantograph;
    auto& collectors = EnginePowerSource.CollectorParameters.CollectorsNo;
    if (collectors > 0)
    {
        --collectors;
    }
    return changed;
}

bool TVehicleParameters::OperateSelectedPantographsValve(int Operation, int Notify)
{
    if (HasCurrentCollectors())
    {
        operate_valve(PantsValve, Operation);
    }
    if (Notify != 0)
    {
        SendCommandToCoupled("PantsValve", Operation, ActiveCab, notify_coupling(Notify));
    }
    return true;
}

bool TVehicleParameters::SetSandbox(bool State, int Notify)
{
    bool changed = false;
    // sand goes off whenever asked; on only with sand left and a direction
    if (State != Sanding && (Sanding || (SandAmount > 0.0 && ActiveDir != 0)))
    {
        Sanding = State;
        changed = true;
    }
    // The word carries the state asked for even if this vehicle refused it, as the receiver tests
    // its own sand and direction.
    if (Notify != 0)
    {
        SendCommandToCoupled("Sandbox", State ? 1.0 : 0.0, ActiveCab, notify_coupling(Notify));
    }
    return changed;
}

bool TVehicleParameters::SetAutoSandbox(bool State)
{
    bool const changed = SandingAuto != State;
    SandingAuto = State;
    return changed;
}

bool TVehicleParameters::SetManualSanding(bool State, int Notify)
{
    bool changed = false;
    if (State != SandingManual && (!State || SandAmount > 0.0))
    {
        SandingManual = State;
        changed = true;
    }
    // Sand keeps flowing after the manual switch is released while the anti-slip control still
    // asks for it. The result covers the manual request alone.
    SetSandbox(SandingManual || SandingAutoRequest, Notify);
    return changed;
}

bool TVehicleParameters::SetDepartureSignal(bool State, int Notify)
{
    return State != DepartureSignal && set_switch(*this, DepartureSignal, State, Notify, "DepartureSignal");
}

bool TVehicleParameters::SetAlarmChain(bool State)
{
    if (State == AlarmChainFlag)
    {
        return false;
    }
    AlarmChainFlag = State;
    return true;
}

// Both fields are compared because closing on a diesel raises only the start request and leaves
// Mains as it was.
bool TVehicleParameters::SetMainSwitch(bool State, int Notify)
{
    bool const mains = Mains;
    bool const request = DieselStartRequest;
    OperateMainSwitch(State);
    if (Notify != 0)
    {
        SendCommandToCoupled("MainSwitch", State ? 1.0 : 0.0, ActiveCab, notify_coupling(Notify));
    }
    return Mains != mains || DieselStartRequest != request;
}

// Opening is unconditional; the checks apply to closing alone.
void TVehicleParameters::OperateMainSwitch(bool State)
{
    // a vehicle without a main controller has no main switch
    if (State == Mains || MCPN == 0)
    {
        return;
    }
    bool const before = Mains;
    if (!State)
    {
        // a pump keeps running after the switch opens only while its own switch is on
        FuelPumpActive = FuelPumpActive && FuelPumpSwitch;
        WaterPumpActive = WaterPumpActive && WaterPumpSwitch;
        Mains = false;
    }
    else if (MainSwitchCanClose())
    {
        if (EngineType == enginekind_diesel || EngineType == enginekind_diesel_electric)
        {
            // the engine's start closes the switch
            DieselStartRequest = true;
        }
        else
        {
            Mains = true;
        }
    }
    // Restarting the time makes MainSwitchCanClose refuse until it exceeds SCDelay. A diesel's
    // start request leaves Mains unchanged and so does not restart it.
    if (Mains != before)
    {
        ActiveTime = 0.0;
    }
}

bool TVehicleParameters::MainSwitchCanClose()
{
    switch (EngineType)
    {
    case enginekind_dumb:
    case enginekind_diesel:
    case enginekind_diesel_electric:
        if (!Power24vIsAvailable)
        {
            return false;
        }
        break;
    case enginekind_series_motor:
    case enginekind_induction_motor:
        // The voltage must be above half the maximum: with 3000 V, exactly 1500 V still refuses.
        if (TractionSupplyVoltage() <= 0.5 * EnginePowerSource.MaxVoltage)
        {
            return false;
        }
        break;
    default:
        break;
    }
    // The secondary controller must stand at 0, except with induction motors.
    if (ScndCtrlPos != 0 && EngineType != enginekind_induction_motor)
    {
        return false;
    }
    // the supply has been there long enough
    if (MainInitTimer > 0.0)
    {
        return false;
    }
    if (ConverterOverloadRelay && !ConverterOverloadWhenMainIsOff)
    {
        return false;
    }
    // These relays are true in their good state, so a single false one blocks closing.
    if (!GroundRelay || !NoVoltageRelay || !OverVoltageRelay)
    {
        return false;
    }
    // not again within SCDelay of its last change or of waking up
    if (ActiveTime <= SCDelay)
    {
        return false;
    }
    // a camshaft must stand at its zero
    if (Camshaft && !ResistorStepAtStart())
    {
        return false;
    }
    return (DamageFlags & damage_derailed) == 0 && (FaultFlags & fault_mainswitch) == 0;
}
