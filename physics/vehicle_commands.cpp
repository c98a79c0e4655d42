// Commands between coupled vehicles: the command slot of a vehicle, sending
// a command word along the couplings and the interpreter of the words.
#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_map>

#include "core/coupling_flags.h"
#include "core/random.h"
#include "core/utilities.h"
#include "physics/fiz_reader.h"
#include "physics/vehicle_parameters.h"

namespace
{

// The sound bit of a door permit given.
constexpr int sound_door_permit = 65536;

// Two command values are the same command also when both are NaN, so that
// such a command that comes round a ring of vehicles ends there too.
bool same_value(double A, double B)
{
    return A == B || (std::isnan(A) && std::isnan(B));
}

// A command word as the interpreter received it.
struct received
{
    std::string_view word;
    double Value1;
    double Value2;
    int Coupling;
};

// What one word does on the receiving vehicle. A word that passes on is then
// sent on with the same values and mask, and the sending gives the result;
// the others give the result of their effect.
struct command_word
{
    bool passes_on;
    bool (*effect)(TVehicleParameters&, received const&);
};

bool is_one(double Value)
{
    return Value == 1.0;
}

// A controller position within 0..Positions, or none.
bool controller_position(double Value, int Positions, int& Position)
{
    int const position = command_floor(Value);
    if (position < 0 || position > Positions)
    {
        return false;
    }
    Position = position;
    return true;
}

// The electro-pneumatic brake command of the leading vehicle.
void electro_pneumatic_command(TVehicleParameters& V, double Level)
{
    if (Level < 0.001)
    {
        V.EpFuse = true;
    }
    bool const suppressed = V.EpFuse && ((V.EP_max_Vel > 0.001 && V.Speed > V.EP_max_Vel) ||
                                         (V.EP_min_Im > 0.001 && std::abs(V.MotorCurrent) > V.EP_min_Im));
    if (V.Brake)
    {
        V.Brake->SetEPInput(suppressed ? 0.0 : Level);
    }
    V.BrakeStage = command_int(Level);
    V.EpBrakeActive = V.BrakeStage > 0;
    if (Level < 0.001)
    {
        V.EpFuse = true;
    }
    V.BrakePosRecord = V.BrakePosTable[V.BrakeCtrlPosNo];
}

// The side bits of the door words name physical sides along the train: the
// sign of Value2 flips with each vehicle that faces the other way.
bool addresses_side(int Bits, double Value2, int Side)
{
    int const s = Value2 > 0.0 ? 1 : 2;
    return (Bits & (Side == 0 ? 3 - s : s)) != 0;
}

// "PantValve": the sender's pantograph (bit 7) and whether its active cab is
// the rear one (bit 6 clear) turn into this vehicle's own pantograph.
void pantograph_valve_command(TVehicleParameters& V, received const& C)
{
    int const code = command_int(C.Value1);
    bool through_control = false;
    if (V.TrainType != trainkind_ezt && V.TrainType != trainkind_et41)
    {
        int const arrived = C.Value2 == -1.0 ? 1 : 0;
        through_control = (V.Couplers[arrived].CouplingFlags & coupling_control) != 0;
    }
    int const index = ((code >> 7) & 1) ^ ((code >> 6) & 1) ^ (through_control ? 1 : 0) ^ (V.ActiveCab != -1 ? 1 : 0);
    V.OperatePantographValve(index, code & 63, 0);
}

// "Load=<name>" and "UnLoad=<name>": one step of loading or unloading at a
// place, true once it has ended. The command stays pending meanwhile.
bool exchange_command(TVehicleParameters& V, received const& C, bool Unload)
{
    std::string name;
    extract_string_value(name, Unload ? "UnLoad" : "Load", C.word, "");
    name = to_lower_copy(name);
    double const range = C.Value2 > 1.0 ? C.Value2 : 10.0;
    double const distance = TVehicleParameters::PointGap(V.Location, V.CommandIn.Location, V.L, V.L);
    if (V.Speed < 0.1 && distance < range)
    {
        if (!Unload && V.MaxLoad > 0.f && (V.OverLoadFactor + 1.0) * V.MaxLoad > V.LoadAmount)
        {
            if (V.LoadAmount == 0.f)
            {
                V.SetLoad(name, 0.f);
            }
            return V.ExchangeLoad(V.LoadSpeed, name);
        }
        if (Unload && V.LoadAmount > 0.f)
        {
            // the command path unloads at the loading rate
            return V.ExchangeLoad(-V.LoadSpeed, name);
        }
    }
    V.CommandTimer = 0.0;
    return false;
}

// "DoorOpen" and "DoorClose": the addressed sides take the request of a
// remote open or close, where the doors are worked from afar and have the
// low-voltage supply.
template <bool Open>
bool door_request(TVehicleParameters& V, received const& C)
{
    int const control = Open ? V.OpenCtrl : V.CloseCtrl;
    bool const remote =
        control == doorcontrol_driver || control == doorcontrol_conductor || control == doorcontrol_mixed;
    if (!remote || !(V.Power24vIsAvailable || V.Power110vIsAvailable))
    {
        return true;
    }
    int const bits = command_int(C.Value1);
    for (int side = 0; side < 2; ++side)
    {
        if (addresses_side(bits, C.Value2, side))
        {
            auto& door = V.Doors[static_cast<std::size_t>(side)];
            door.RemoteOpen = Open;
            door.RemoteClose = !Open;
        }
    }
    return true;
}

// The switch takes the state "= 1" of the word ...
template <auto Switch>
bool switch_to_one(TVehicleParameters& V, received const& C)
{
    V.*Switch = is_one(C.Value1);
    return true;
}

// ... unless its device starts by the start mode Mode.
template <auto Switch, auto Start, int Mode>
bool switch_to_one_unless(TVehicleParameters& V, received const& C)
{
    if (V.*Start != Mode)
    {
        V.*Switch = is_one(C.Value1);
    }
    return true;
}

// The switch takes the state "> 0", when its device starts by hand.
template <auto Switch, auto Start>
bool manual_switch(TVehicleParameters& V, received const& C)
{
    if (V.*Start == start_manual)
    {
        V.*Switch = C.Value1 > 0.0;
    }
    return true;
}

// The blowers of a group follow the switches of the train unless the group
// is worked by its own switches (a manual or mixed start).
template <bool TMotorBlowers::*Field, int Group>
bool blowers_switch(TVehicleParameters& V, received const& C)
{
    auto& blowers = V.MotorBlowers[Group];
    if (blowers.Start != start_manual && blowers.Start != start_mixed)
    {
        blowers.*Field = is_one(C.Value1);
    }
    return true;
}

std::unordered_map<std::string_view, command_word> const& command_words()
{
    using V = TVehicleParameters;
    using C = received;
    static std::unordered_map<std::string_view, command_word> const words{
        {"MainCtrl",
         {true,
          [](V& v, C const& c)
          {
              if (controller_position(c.Value1, v.MCPN, v.MainCtrlPos))
              {
                  v.RestartRelayTimer(true, v.SCDelay);
              }
              return true;
          }}},
        {"ScndCtrl",
         {true,
          [](V& v, C const& c)
          {
              if (controller_position(c.Value1, v.SCPN, v.ScndCtrlPos))
              {
                  v.RestartRelayTimer(false, v.SCDelay);
              }
              return true;
          }}},
        {"EIMIC", {true, [](V& v, C const& c) { return (v.EimcValue = c.Value1), true; }}},
        {"Brake", {true, [](V& v, C const& c) { return electro_pneumatic_command(v, c.Value1), true; }}},
        {"BrakeReleaser",
         {false,
          [](V& v, C const& c)
          {
              // the releaser sends the word on itself
              return v.SetBrakeReleaser(static_cast<int>(c.Value1 + 0.5));
          }}},
        {"WaterPumpBreakerSwitch", {true, switch_to_one<&V::WaterPumpBreakerSwitch>}},
        {"WaterPumpSwitch", {true, switch_to_one_unless<&V::WaterPumpSwitch, &V::WaterStart, start_battery>}},
        {"WaterPumpSwitchOff", {true, switch_to_one_unless<&V::WaterPumpSwitchOff, &V::WaterStart, start_battery>}},
        {"WaterHeaterBreakerSwitch", {true, switch_to_one<&V::WaterHeaterBreakerSwitch>}},
        {"WaterHeaterSwitch", {true, switch_to_one<&V::WaterHeaterSwitch>}},
        {"WaterCircuitsLinkSwitch",
         {true,
          [](V& v, C const& c)
          {
              if (v.WaterAuxCircuit)
              {
                  v.WaterCircuitsLinkSwitch = is_one(c.Value1);
              }
              return true;
          }}},
        {"FuelPumpSwitch", {true, switch_to_one_unless<&V::FuelPumpSwitch, &V::FuelStart, start_automatic>}},
        {"FuelPumpSwitchOff", {true, switch_to_one_unless<&V::FuelPumpSwitchOff, &V::FuelStart, start_automatic>}},
        {"OilPumpSwitch", {true, switch_to_one_unless<&V::OilPumpSwitch, &V::OilStart, start_automatic>}},
        {"OilPumpSwitchOff", {true, switch_to_one_unless<&V::OilPumpSwitchOff, &V::OilStart, start_automatic>}},
        {"MotorBlowersFrontSwitch", {true, blowers_switch<&TMotorBlowers::Switch, 0>}},
        {"MotorBlowersFrontSwitchOff", {true, blowers_switch<&TMotorBlowers::SwitchOff, 0>}},
        {"MotorBlowersRearSwitch", {true, blowers_switch<&TMotorBlowers::Switch, 1>}},
        {"MotorBlowersRearSwitchOff", {true, blowers_switch<&TMotorBlowers::SwitchOff, 1>}},
        {"CompartmentLightsSwitch",
         {true, switch_to_one_unless<&V::CompartmentLightsSwitch, &V::CompartmentLightsStart, start_automatic>}},
        {"CompartmentLightsSwitchOff",
         {true, switch_to_one_unless<&V::CompartmentLightsSwitchOff, &V::CompartmentLightsStart, start_automatic>}},
        {"MainSwitch", {true, [](V& v, C const& c) { return v.OperateMainSwitch(c.Value1 > 0.0), true; }}},
        {"HeatingSwitch", {true, [](V& v, C const& c) { return (v.HeatingSwitch = c.Value1 > 0.0), true; }}},
        {"Direction",
         {true,
          [](V& v, C const& c)
          {
              v.ActiveDir = command_floor(c.Value1);
              v.CabDir = v.ActiveDir * v.ActiveCab;
              return true;
          }}},
        {"CabActivisation",
         {true,
          [](V& v, C const& c)
          {
              int const cab = command_int(c.Value1 * c.Value2);
              v.ActiveCab = (cab == -1 || cab == 1) ? cab : 0;
              v.CabDir = v.ActiveCab * v.ActiveDir;
              v.CabMaster = false;
              return true;
          }}},
        {"AutoRelaySwitch",
         {true, [](V& v, C const& c) { return (v.AutoRelaySwitch = is_one(c.Value1) && v.AutoRelay == 2), true; }}},
        {"RelayReset", {true, [](V& v, C const& c) { return v.ResetRelays(command_int(c.Value1), 0), true; }}},
        {"ConverterSwitch", {true, manual_switch<&V::ConverterSwitch, &V::ConverterStart>}},
        {"BatterySwitch", {true, manual_switch<&V::BatterySwitch, &V::BatteryStart>}},
        {"CompressorSwitch", {true, [](V& v, C const& c) { return v.SetCompressorSwitch(is_one(c.Value1), 0), true; }}},
        {"CompressorPreset",
         {true,
          [](V& v, C const& c)
          {
              // within the list and within the entries there are
              int const last = std::clamp(v.CompressorListSize, 0, static_cast<int>(compressor_list_entries) - 1);
              v.CompressorPreset = std::clamp(command_int(c.Value1), 0, last);
              return true;
          }}},
        {"DoorPermit",
         {true,
          [](V& v, C const& c)
          {
              int const bits = std::abs(command_int(c.Value1));
              for (int side = 0; side < 2; ++side)
              {
                  if (addresses_side(bits, c.Value2, side))
                  {
                      v.SetDoorPermitSide(side, c.Value1 > 0.0);
                  }
              }
              return true;
          }}},
        {"DoorOpen", {true, door_request<true>}},
        {"DoorClose", {true, door_request<false>}},
        {"DoorLock", {true, switch_to_one<&V::DoorLock>}},
        {"DoorStep", {true, switch_to_one<&V::DoorStep>}},
        {"DoorMode", {true, switch_to_one<&V::DoorMode>}},
        {"DepartureSignal", {true, switch_to_one<&V::DepartureSignal>}},
        {"PantValve", {true, [](V& v, C const& c) { return pantograph_valve_command(v, c), true; }}},
        {"PantsValve",
         {true, [](V& v, C const& c) { return v.OperateSelectedPantographsValve(command_int(c.Value1), 0), true; }}},
        {"PantAllDown", {true, [](V& v, C const& c) { return v.SetPantographsAllDown(is_one(c.Value1), 0), true; }}},
        {"MaxCurrentSwitch",
         {true, [](V& v, C const& c) { return v.SetMaxCurrentSwitchState(is_one(c.Value1), false), true; }}},
        {"MinCurrentSwitch", {false, [](V& v, C const& c) { return v.SetMinCurrentSwitch(is_one(c.Value1)); }}},
        {"SetDamage",
         {false,
          [](V& v, C const& c)
          {
              // the bits are a positive number; Value2 says whether they are set or cleared
              int const bits = command_floor(c.Value1);
              if (bits <= 0 || (c.Value2 != 1.0 && c.Value2 != -1.0))
              {
                  return false;
              }
              auto flags = static_cast<unsigned int>(v.DamageFlags);
              bool const changed = apply_flag_change(flags, c.Value2 == 1.0 ? bits : -bits);
              v.DamageFlags = static_cast<int>(flags);
              return changed;
          }}},
        {"Emergency_brake",
         {false, [](V& v, C const& c) { return v.SetEmergencyBrake(command_floor(c.Value1) == 1); }}},
        {"BrakeDelay",
         {false,
          [](V& v, C const& c)
          {
              int const mode = command_floor(c.Value1);
              bool const changed = v.Brake && v.Brake->SelectDelayMode(mode);
              if (changed)
              {
                  v.BrakeDelayFlag = mode;
              }
              v.SendCommandToCoupled(c.word, c.Value1, c.Value2, c.Coupling);
              return changed;
          }}},
        {"Sandbox", {false, [](V& v, C const& c) { return v.SetSandbox(is_one(c.Value1), 0); }}},
        {"CabSignal",
         {false,
          [](V& v, C const&)
          {
              if (v.SecuritySystem.AwareSystemCabSignal && v.SecuritySystem.Powered)
              {
                  v.SecuritySystem.CabSignalAlarm = true;
              }
              return true;
          }}},
        {"SpeedCntrl",
         {true,
          [](V& v, C const& c)
          {
              if (v.EngineType == enginekind_induction_motor || v.SpeedCtrl)
              {
                  v.SpeedCtrlValue = std::round(c.Value1);
                  if (std::isfinite(v.SpeedCtrlValue))
                  {
                      // the set point is the speed the unit holds, within its range
                      v.SpeedCtrlTargetVel = std::min(std::max(v.SpeedCtrlValue, v.MinVel), v.MaxVel);
                  }
              }
              return true;
          }}},
        {"SpeedCtrlUnit.Parking",
         {true, [](V& v, C const& c) { return (v.SpeedCtrlUnit.Parking = c.Value1 != 0.0), true; }}},
        {"SpringBrakeActivate",
         {false,
          [](V& v, C const& c)
          {
              // without a supply the spring brake stays as it is, and the command ends here
              if (!v.Power24vIsAvailable && !v.Power110vIsAvailable)
              {
                  return true;
              }
              v.SpringBrake.Activate = c.Value1 > 0.0;
              return v.SendCommandToCoupled(c.word, c.Value1, c.Value2, c.Coupling);
          }}},
    };
    return words;
}

} // namespace

bool TVehicleParameters::SendCommandToCoupled(std::string_view Command, double Value1, double Value2, int Coupling)
{
    // A received command goes on through the other end, away from the
    // vehicle it came from; the sign of Value2 alone would send a command of
    // Value2 0 back from a vehicle that faces the other way. A command of this
    // vehicle's own leaves by the sign.
    int const end = CommandPassFrom >= 0 ? 1 - CommandPassFrom : (Value2 >= 0.0 ? 1 : 0);
    auto const& coupler = Couplers[end];
    auto* const neighbour = coupler.Connected;
    if (neighbour == nullptr || (coupler.CouplingFlags & Coupling) != Coupling)
    {
        return true;
    }
    // a neighbour that faces the other way sends it on through its far end
    int const facing = coupler.ConnectedEnd;
    if (facing == end)
    {
        Value2 = -Value2;
    }
    if (!neighbour->PostCommandIfChanged(Command, Value1, Value2, Coupling))
    {
        return true;
    }
    neighbour->CommandIn.From = facing;
    return neighbour->ExecutePostedCommand();
}

bool TVehicleParameters::PostCommandIfChanged(std::string_view Command, double Value1, double Value2, int Coupling)
{
    if (CommandIn.Command == Command && same_value(CommandIn.Value1, Value1) && same_value(CommandIn.Value2, Value2) &&
        CommandIn.Coupling == Coupling)
    {
        return false;
    }
    CommandIn.Command = Command;
    CommandIn.Value1 = Value1;
    CommandIn.Value2 = Value2;
    CommandIn.Coupling = Coupling;
    CommandIn.From = -1;
    CommandTimer = 0.0;
    return true;
}

bool TVehicleParameters::ExecutePostedCommand()
{
    if (CommandIn.Command.empty())
    {
        return false;
    }
    // The slot stays as it is while the command runs: a command that comes
    // back finds it still pending and ends. The command runs from a copy,
    // as what it sends may reach this vehicle again.
    TVehicleCommand const command = CommandIn;
    int const outer = CommandPassFrom;
    CommandPassFrom = command.From;
    bool const done = ExecuteCommand(command.Command, command.Value1, command.Value2, command.Coupling);
    CommandPassFrom = outer;
    if (done)
    {
        CommandIn = TVehicleCommand{};
        if (!PhysicsActive)
        {
            PhysicsActive = true;
            ActiveTime = 0.0;
        }
    }
    return done;
}

bool TVehicleParameters::ExecuteCommand(std::string_view Command, double Value1, double Value2, int Coupling)
{
    received const command{Command, Value1, Value2, Coupling};
    auto const& words = command_words();
    if (auto const word = words.find(Command); word != words.end())
    {
        bool const result = word->second.effect(*this, command);
        if (!word->second.passes_on)
        {
            return result;
        }
        return SendCommandToCoupled(Command, Value1, Value2, Coupling);
    }
    if (starts_with(Command, "Load="))
    {
        return exchange_command(*this, command, false);
    }
    if (starts_with(Command, "UnLoad="))
    {
        return exchange_command(*this, command, true);
    }
    return false;
}

void TVehicleParameters::PostCommand(std::string_view Command, double Value1, double Value2, glm::dvec3 const& Where)
{
    CommandIn.Command = Command;
    CommandLast = Command;
    CommandIn.Value1 = Value1;
    CommandIn.Value2 = Value2;
    CommandIn.Location = Where;
    CommandIn.From = -1;
}

void TVehicleParameters::SetDoorPermitSide(int Side, bool State)
{
    if (Side < 0 || Side > 1)
    {
        return;
    }
    auto& door = Doors[Side];
    if (State && !door.Permit)
    {
        SoundFlags |= sound_door_permit;
    }
    door.Permit = State;
}

bool TVehicleParameters::SetEmergencyBrake(bool State)
{
    if (BrakeSystem == 0 || BCPN < 1)
    {
        return false;
    }
    if (State)
    {
        if (EmergencyBrakeLatch)
        {
            return false;
        }
        EmergencyBrakeLatch = true;
        return true;
    }
    // the latch lets go only once the vehicle stands
    if (std::abs(Velocity) < 0.1)
    {
        EmergencyBrakeLatch = false;
        return true;
    }
    return false;
}

double TVehicleParameters::PointGap(glm::dvec3 const& A, glm::dvec3 const& B, double LengthA, double LengthB)
{
    return std::hypot(A.x - B.x, A.y - B.y) - 0.5 * LengthA - 0.5 * LengthB;
}
