// The device step of a vehicle, once per movement step: the pending command,
// the relays or the diesel engine, the pantographs and the main switch, the
// motor blowers, the converter, the compressors, heating and compartment
// lights, the brake block, the doors, the PLC program, and the power exchanged
// with the coupled vehicles on the high-voltage, 110 V and 24 V networks.
#include <algorithm>
#include <cmath>

#include "core/coupling_flags.h"
#include "physics/vehicle_parameters.h"

namespace
{

constexpr int sound_relay = 8;

bool starts_by_hand(int Start)
{
    return Start == start_manual || Start == start_mixed;
}

bool starts_by_itself(int Start)
{
    return Start == start_automatic || Start == start_mixed;
}

bool low_voltage(TVehicleParameters const& V)
{
    return V.Power24vIsAvailable || V.Power110vIsAvailable;
}

// The record of the network at one end.
template <typename End>
auto& record(End& Coupler, int Network)
{
    switch (Network)
    {
    case coupling_power110v:
        return Coupler.Power110V;
    case coupling_power24v:
        return Coupler.Power24V;
    default:
        return Coupler.PowerHV;
    }
}

// A low-voltage network passes a coupling that holds every bit the end's
// power transfer needs, when the end offers that network.
bool passes_low_voltage(TCoupler const& Coupler, int Network)
{
    return (Coupler.CouplingFlags & Coupler.PowerCoupling) == Coupler.PowerCoupling &&
           (Coupler.PowerFlag & Network) == Network;
}

// No voltage offered and no current at either end, and no coupled neighbour offering any: what an exchange leaves
// on a network that neither the vehicle (without a source of its own on it) nor its neighbours carry.
bool network_at_rest(TVehicleParameters const& V, int Network)
{
    for (auto const& coupler : V.Couplers)
    {
        auto const& own = record(coupler, Network);
        if (own.Voltage != 0.0 || own.Current != 0.0 || own.Live || own.Local)
        {
            return false;
        }
        if (coupler.Connected != nullptr && coupler.ConnectedEnd >= 0 && coupler.ConnectedEnd <= 1 &&
            record(coupler.Connected->Couplers[coupler.ConnectedEnd], Network).Live)
        {
            return false;
        }
    }
    return true;
}

// The series motor's current range: the high range needs the controller at
// zero on an et42, and a single motor branch on the others.
void select_current_range(TVehicleParameters& V)
{
    bool const et42 = V.TrainType == trainkind_et42;
    if (V.MaxCurrentSwitch)
    {
        int const row = std::clamp(V.ResistorStepIndex, 0, static_cast<int>(rlist_capacity) - 1);
        if (et42 ? V.MainCtrlPos == 0 : V.RList[static_cast<std::size_t>(row)].ParallelBranches < 2)
        {
            V.ImaxActive = V.ImaxHi;
        }
    }
    else if (!et42 || V.MainCtrlPos == 0)
    {
        V.ImaxActive = V.ImaxLo;
    }
}

// The fan of the braking resistors runs while regenerating takes more than
// Imaxrpc over the line current, and BRVto seconds longer.
void braking_resistor_fan(TVehicleParameters& V, double dt)
{
    double const line = V.InductionMotorLineCurrent();
    if (line < 0.0 && std::abs(V.InductionMotorBrakingCurrent()) - std::abs(line) > V.Imaxrpc)
    {
        V.BrakeResistorFanTimer = 0.0;
        V.BrakeResistorFan = true;
    }
    else
    {
        V.BrakeResistorFanTimer += dt;
        // (a fan at rest is not looked up: the limit sits with the engine's constants, away from the step's fields)
        if (V.BrakeResistorFan && V.BrakeResistorFanTimer > V.BRVto)
        {
            V.BrakeResistorFan = false;
        }
    }
}

// An automatic main switch closes once the supply has been there for MainInitTime.
void main_switch_closing(TVehicleParameters& V, double dt)
{
    double supply = 0.0;
    switch (V.EnginePowerSource.SourceType)
    {
    case powersupply_accumulator:
        supply = std::max(0.0, V.Voltage24);
        break;
    case powersupply_current_collector:
        supply = std::max(0.0, V.PantographVoltage);
        break;
    default:
        break;
    }
    if (supply <= 0.1 && V.CoupledHighVoltage() <= 0.1)
    {
        V.MainInitTimer = V.MainInitTime;
    }
    else if (V.MainInitTimer >= 0.0)
    {
        V.MainInitTimer -= dt;
    }
    else if (V.MainStart != start_manual && !V.Mains && !V.DieselStartRequest)
    {
        V.SetMainSwitch(true, 2);
    }
}

void converter(TVehicleParameters& V, double dt)
{
    if (V.ConverterStart == start_disabled)
    {
        V.ConverterSwitch = false;
        return;
    }
    if (V.ConverterOverloadWhenMainIsOff && !V.Mains && V.Power24vIsAvailable)
    {
        V.ConverterOverloadRelay = true;
    }
    if (V.ConverterStart == start_automatic)
    {
        V.ConverterSwitch = V.Mains;
    }
    else if (V.ConverterStart == start_direction)
    {
        V.ConverterSwitch = V.ActiveDir != 0;
    }

    bool const supplied = (V.PWR > 1.0) ? V.Mains : V.CoupledHighVoltage() > 0.0;
    if (V.ConverterSwitch && V.ConverterAllowLocal && !V.ConverterOverloadRelay && !V.PantPressLock && supplied)
    {
        if (V.ConverterTimer <= 0.0)
        {
            V.ConverterFlag = true;
        }
        else
        {
            V.ConverterTimer -= dt;
        }
    }
    else
    {
        V.ConverterFlag = false;
        V.ConverterTimer = V.ConverterStartDelay;
    }

    // a converter switched off resets its relay, unless the relay is held by a fault
    if (V.ConverterOverloadRelayStart == start_converter && (!V.ConverterSwitch || !V.ConverterAllowLocal) &&
        (V.FaultFlags & fault_converterrelay) == 0)
    {
        V.ConverterOverloadRelay = false;
    }
}

// A heating generator driven by the vehicle's engine puts out a voltage that
// rises with the engine speed.
void heating_generator(TVehicleParameters& V)
{
    auto& source = V.HeatingPowerSource;
    if (source.SourceType != powersupply_generator || source.GeneratorEngine != enginekind_main ||
        source.GeneratorMaxRPM <= 0.0)
    {
        return;
    }
    double const n = V.EngineSpeed;
    source.GeneratorEngineSpeed = n;
    double output = 0.0;
    if (V.HeatingSwitch)
    {
        double const speed = std::abs(n);
        if (speed < source.GeneratorMinRPM)
        {
            output = source.GeneratorMinVoltage * speed / source.GeneratorMinRPM;
        }
        else
        {
            double const span = source.GeneratorMaxRPM - source.GeneratorMinRPM;
            double const t = span > 0.0 ? std::clamp((speed - source.GeneratorMinRPM) / span, 0.0, 1.0) : 1.0;
            output = t * source.GeneratorMaxVoltage + (1.0 - t) * source.GeneratorMinVoltage;
        }
    }
    source.GeneratorVoltage = (n > 0.0) ? output : (n < 0.0) ? -output : 0.0;
}

// The train heating draws its power from the voltage its source gives; a
// heating without voltage draws nothing.
void heating(TVehicleParameters& V)
{
    if (!V.HeatingSwitch)
    {
        V.HeatingActive = false;
        return;
    }
    double voltage = 0.0;
    auto const& source = V.HeatingPowerSource;
    switch (source.SourceType)
    {
    case powersupply_generator:
        voltage = source.GeneratorVoltage;
        break;
    case powersupply_current_collector:
        voltage = V.PantographVoltage;
        break;
    case powersupply_power_cable:
        voltage = (source.PowerTrans == powerkind_electric) ? V.CoupledHighVoltage() : 0.0;
        break;
    case powersupply_main:
        voltage = V.Mains ? std::max(V.PantographVoltage, V.CoupledHighVoltage()) : 0.0;
        break;
    default:
        break;
    }
    V.HeatingActive = voltage > 0.1;
    if (V.HeatingActive)
    {
        V.TotalCurrent += V.HeatingP * 1000.0 / voltage;
    }
}

void compartment_lights(TVehicleParameters& V)
{
    V.CompartmentLightsOn =
        low_voltage(V) && !V.CompartmentLightsSwitchOff &&
        (V.CompartmentLightsOn || V.CompartmentLightsStart != start_manual || V.CompartmentLightsSwitch);
    if (!V.CompartmentLightsOn)
    {
        V.CompartmentLightsLevel = 0.f;
    }
    else
    {
        V.CompartmentLightsLevel = V.Power110vIsAvailable ? 1.f : V.Power24vIsAvailable ? 0.5f : 0.f;
    }
}

// A valve opens when it is powered and asked to, and closes when it loses
// power with a spring, or is told to lower. The common valve follows a raise
// request in any start mode, a pantograph's own only when worked by hand.
void pantograph_valve(TPantValve& Valve, bool Powered, bool Lower, bool RaiseByHandOnly)
{
    if ((!Powered && Valve.Spring) || (starts_by_hand(Valve.Start) && Powered && Lower))
    {
        Valve.IsOpen = false;
    }
    else if (!Valve.IsOpen)
    {
        bool const raised = Valve.Raise && (!RaiseByHandOnly || starts_by_hand(Valve.Start));
        Valve.IsOpen = Powered && (raised || starts_by_itself(Valve.Start));
    }
}

} // namespace

void TVehicleParameters::UpdateDevices(double dt)
{
    // the pending command, tried again every step until it succeeds; a
    // loading counts its time meanwhile
    if (LoadChangeState > 0)
    {
        CommandTimer += dt;
    }
    ExecutePostedCommand();

    if (EngineType == enginekind_series_motor && ImaxHi > ImaxLo)
    {
        select_current_range(*this);
    }
    braking_resistor_fan(*this, dt);

    // the relays or the engine
    bool changed = false;
    if (EngineType == enginekind_series_motor)
    {
        changed = AutoRelayStep();
    }
    else if (EngineType == enginekind_diesel || EngineType == enginekind_diesel_electric)
    {
        changed = DieselDeviceStep(dt);
    }
    if (changed)
    {
        SoundFlags |= sound_relay;
    }

    TotalCurrent = 0.0;
    Current24 = 0.0;
    Current110 = 0.0;
    if (EngineType == enginekind_series_motor)
    {
        // the ground relay needs the low-voltage supply; unless it is reset by
        // hand it closes again by itself once the supply is back
        bool const supply = low_voltage(*this);
        GroundRelay = GroundRelay && supply;
        if (GroundRelayStart != start_manual)
        {
            GroundRelay = supply;
        }
    }

    UpdatePantographs(dt);
    main_switch_closing(*this, dt);
    UpdateMotorBlowers(dt);
    converter(*this, dt);

    // the compressor
    if (Vv > 0.0)
    {
        MainResPress = MainResVolume / Vv;
        UpdateCompressor(dt);
    }
    else
    {
        CompressorFlag = false;
        MainResPress = 0.0;
    }
    if (PWR > 1.0)
    {
        UpdatePantCompressor(dt);
    }

    heating_generator(*this);
    heating(*this);
    compartment_lights(*this);

    // the brake block; the emergency valve's flow of the last step stays for
    // the handle's cut-off
    LocHandleFlow = 0.0;
    if (Brake)
    {
        Brake->ReleaseStep(dt * AirLeakRate * 0.25);
        BrakePress = Brake->CylinderPressure();
        AuxResPress = Brake->AuxiliaryReservoirPressure();
    }
    UpdateBrakePipe(dt);
    UpdateBattery(dt);
    UpdateMainPipe(dt);

    // the EP circuit runs through the control couplings
    for (int end = 0; end < 2; ++end)
    {
        auto const& coupler = Couplers[end];
        if ((CouplerCheck & (1 << end)) != 0 && (coupler.CouplingFlags & coupling_control) != 0 &&
            coupler.Connected != nullptr)
        {
            EpFuse = EpFuse && coupler.Connected->EpFuse;
        }
    }

    // the anti-slip brake lets go again
    if (ASBTimer > 0.8 && ASB != 128 && Brake)
    {
        Brake->SetAntiSlipState(0);
    }
    ASBTimer += dt;

    UpdateDoors(dt);
    Plc.update(dt);

    ExchangePower(dt, coupling_highvoltage);
    ExchangePower(dt, coupling_power110v);
    ExchangePower(dt, coupling_power24v);
    Voltage24 = std::max(CoupledVoltage(coupling_power24v), LocalVoltage24);
    Power24vIsAvailable = Voltage24 > 0.0;
    Power110vIsAvailable = LocalVoltage110 > 0.0 || CoupledVoltage(coupling_power110v) > 0.0;
}

void TVehicleParameters::UpdatePantographs(double)
{
    auto const powered = [this](TPantValve const& Valve) { return !Valve.Solenoid || low_voltage(*this); };
    pantograph_valve(PantsValve, powered(PantsValve), PantsValve.Lower, false);

    bool const collector = EnginePowerSource.SourceType == powersupply_current_collector;
    int const layout = EnginePowerSource.CollectorParameters.PhysicalLayout;
    for (int i = 0; i < 2; ++i)
    {
        auto& pantograph = Pantographs[static_cast<std::size_t>(i)];
        pantograph_valve(pantograph, powered(pantograph), pantograph.Lower || PantAllDown, true);
        pantograph.IsUp = pantograph.IsOpen && PantsValve.IsOpen && collector && (layout & (1 << i)) != 0;
    }
}

void TVehicleParameters::UpdateMotorBlowers(double dt)
{
    for (auto& group : MotorBlowers)
    {
        // at standstill the blowers run on for SustainTime; they start again
        // once the vehicle runs at StartVelocity with current in the motors
        bool forced_off = false;
        if (group.StartVelocity >= 0.f)
        {
            double const current = std::abs(MotorCurrent);
            if (Speed < 0.5 && current < 0.5)
            {
                group.StopTimer += static_cast<float>(dt);
                forced_off = group.StopTimer > group.SustainTime;
            }
            else if (Speed >= group.StartVelocity && current > 0.5)
            {
                group.StopTimer = 0.f;
            }
            else
            {
                forced_off = !group.IsActive;
            }
        }

        bool supplied = Mains;
        if (group.Start == start_battery)
        {
            supplied = Power24vIsAvailable;
        }
        else if (group.Start == start_converter)
        {
            supplied = Power110vIsAvailable;
        }
        group.IsActive =
            supplied && !group.SwitchOff && !forced_off &&
            (group.IsActive || (group.StopTimer == 0.f && !(group.Start == start_manual && !group.Switch)));

        // the revolutions follow the engine, or a fixed figure for a negative factor
        double target = 0.0;
        if (group.IsActive)
        {
            target = (group.Speed > 0.f) ? group.Speed * EngineSpeed * 60.0 : -group.Speed;
        }
        double const revolutions = group.Revolutions;
        if (std::abs(target - revolutions) < 0.01)
        {
            continue;
        }
        if (target > 0.0)
        {
            double const rate = std::max(-0.05 * group.Speed, 50.0);
            group.Revolutions =
                static_cast<float>(revolutions + std::clamp(target - revolutions, -2.0 * rate * dt, rate * dt));
        }
        else
        {
            group.Revolutions = static_cast<float>(revolutions * std::max(1.0 - dt, 0.0));
        }
    }
}

double TVehicleParameters::UpdatePantCompressor(double dt)
{
    bool const up = Pantographs[0].IsUp || Pantographs[1].IsUp;
    bool const demand = PantPress < 4.2 && up && starts_by_itself(PantCompressorStart);
    PantCompressorFlag = (PantCompressorFlag || demand) && low_voltage(*this);

    auto const& collector = EnginePowerSource.CollectorParameters;
    if (EnginePowerSource.SourceType != powersupply_current_collector || collector.CollectorsNo <= 0)
    {
        PantPress = HiPP;
        return 4.2;
    }

    bool const feed = PantAutoValve ? PantPress < ScndPipePress : PantCompressorValve;
    if (feed)
    {
        // the main pipe fills the tank
        PantPress = std::min(collector.MaxPress, std::max(0.0, ScndPipePress));
        PantVolume = (PantPress + 1.0) * 0.1;
    }
    else
    {
        if (PantCompressorFlag)
        {
            // a tank that never held air starts from the empty tank's content
            if (PantVolume <= 0.0)
            {
                PantVolume = 0.1;
            }
            double const rate = (TrainType == trainkind_ezt) ? 0.003 : 0.005;
            PantVolume += rate * dt / std::max(PantPress, 1.0) * (0.45 - (0.01 / PantVolume - 0.1)) / 0.45;
        }
        PantPress = std::min(collector.MaxPress, std::max(0.0, 10.0 * PantVolume - 1.0));
    }

    // the tank leaks while its compressor stands
    if (!PantCompressorFlag && PantVolume > 0.1)
    {
        PantVolume -= std::max(0.5 * PantPress, 1.0) * dt * 0.0003;
    }

    // the pressure switch: too little air locks the converter of a unit, or
    // opens the main switch of a vehicle the line does not hold up
    if (PantPress < collector.MinPress && PantPressSwitch)
    {
        if (TrainType == trainkind_ezt)
        {
            PantPressLock = true;
            if (ConverterStart == start_manual)
            {
                ConverterSwitch = false;
            }
            SendCommandToCoupled("ConverterSwitch", 0.0, ActiveCab, coupling_control | coupling_permanent);
        }
        else if (collector.MinV > CoupledHighVoltage())
        {
            SetMainSwitch(false, 0);
        }
        PantPressSwitch = false;
    }
    if (PantPress >= 4.6 && low_voltage(*this))
    {
        PantPressSwitch = true;
        PantPressLock = false;
        if (PantPress >= 4.8)
        {
            PantCompressorFlag = false;
        }
    }
    return PantPress;
}

void TVehicleParameters::ExchangePower(double, int Network)
{
    bool const high_voltage = Network == coupling_highvoltage;

    // the vehicle's own source
    double v = 0.0;
    if (high_voltage)
    {
        if (HeatingActive)
        {
            switch (HeatingPowerSource.SourceType)
            {
            case powersupply_generator:
                v = HeatingPowerSource.GeneratorVoltage - TotalCurrent * 0.02;
                break;
            case powersupply_current_collector:
                v = PantographVoltage;
                break;
            case powersupply_main:
                v = Mains ? PantographVoltage : 0.0;
                break;
            default:
                break;
            }
        }
        if (EnginePowerSource.SourceType == powersupply_current_collector)
        {
            v = std::max(PantographVoltage, v);
        }
    }
    else if (Network == coupling_power24v)
    {
        v = BatterySwitch ? BatteryVoltage : 0.0;
        LocalVoltage24 = v;
    }
    else
    {
        v = ConverterFlag ? BatteryNominalVoltage : 0.0;
        LocalVoltage110 = v;
    }
    double const own_voltage = std::abs(v);
    bool const own = own_voltage > 1.0;
    if (own_voltage == 0.0 && network_at_rest(*this, Network))
    {
        // a network the vehicle has no source on and that no neighbour offers it: the exchange would write its
        // records as they are
        return;
    }

    // high voltage goes on over the line and the heating couplings; the
    // vehicle's own passes the heating coupling only from a working heating
    auto const relays = [&](TCoupler const& Coupler)
    {
        return high_voltage ? (Coupler.CouplingFlags & (coupling_highvoltage | coupling_heating)) != 0
                            : passes_low_voltage(Coupler, Network);
    };
    auto const passes_own = [&](TCoupler const& Coupler)
    {
        if (!high_voltage)
        {
            return passes_low_voltage(Coupler, Network);
        }
        return (Coupler.CouplingFlags & coupling_highvoltage) != 0 ||
               ((Coupler.CouplingFlags & coupling_heating) != 0 && own && HeatingActive);
    };

    // each end offers the larger of the own voltage and what arrives through
    // the other end, less 0.02 V per ampere flowing there
    for (int end : {1, 0})
    {
        auto& coupler = Couplers[static_cast<std::size_t>(end)];
        auto& opposite = Couplers[static_cast<std::size_t>(1 - end)];
        auto& offer = record(coupler, Network);
        double const drop = record(opposite, Network).Current * 0.02;
        offer.Voltage = own_voltage;
        offer.Live = false;
        offer.Local = own;
        if (opposite.Connected != nullptr && opposite.ConnectedEnd >= 0 && opposite.ConnectedEnd <= 1)
        {
            auto const& arriving = record(opposite.Connected->Couplers[opposite.ConnectedEnd], Network);
            double const in = arriving.Live ? arriving.Voltage : 0.0;
            offer.Voltage = std::max(in - drop, own_voltage);
            offer.Live = in > 0.1 && relays(coupler);
        }
        if (own)
        {
            offer.Voltage = std::max(own_voltage - drop, offer.Voltage);
            offer.Live = offer.Live || (own_voltage > 0.1 && passes_own(coupler));
        }
    }

    // the currents: a vehicle without a source of its own shares its draw out
    // over its ends by their voltages and passes on what the neighbours draw;
    // one with a source carries its neighbours' draw itself
    double& draw = high_voltage ? TotalCurrent : (Network == coupling_power110v) ? Current110 : Current24;
    double const sum = std::trunc(record(Couplers[0], Network).Voltage + record(Couplers[1], Network).Voltage);
    double line = 0.0;
    if (high_voltage && !(DynamicBrakeFlag && ResistorsInCircuit))
    {
        line = std::abs(LineCurrent);
        if (InductionMotorLineCurrent() < 0.0)
        {
            line = -line;
        }
    }
    for (int end : {0, 1})
    {
        auto& coupler = Couplers[static_cast<std::size_t>(end)];
        auto& offer = record(coupler, Network);
        offer.Current = 0.0;
        if (coupler.Connected == nullptr || coupler.ConnectedEnd < 0 || coupler.ConnectedEnd > 1)
        {
            continue;
        }
        double const beyond = record(coupler.Connected->Couplers[1 - coupler.ConnectedEnd], Network).Current;
        if (!own)
        {
            if (sum != 0.0)
            {
                offer.Current = (line + draw) * offer.Voltage / sum + (offer.Live ? beyond : 0.0);
            }
        }
        else if (offer.Live)
        {
            draw += beyond;
        }
    }
}

double TVehicleParameters::CoupledHighVoltage()
{
    return std::max(HeatingSwitch ? CoupledVoltage(coupling_heating) : 0.0, CoupledVoltage(coupling_highvoltage));
}
