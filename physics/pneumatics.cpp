// The vehicle's air system step by step: the brake pipe with the train brake
// handle, the independent brake handle, the emergency valve and the
// distributor valve; the main pipe with the spring brake cylinder and the main
// reservoir; the compressor; air exchanged with the coupled neighbours; and
// the braking force the cylinder pressure gives. The battery's charge is
// stepped with them.
//
// Air moves as pending flows: a step reads the pressures, posts its flows and
// applies them once. It posts flows into the neighbours' pipes too, which they
// apply in their own step.
#include <algorithm>
#include <array>
#include <cmath>

#include "brakes/air_flow.h"
#include "core/coupling_flags.h"
#include "physics/vehicle_parameters.h"

namespace
{

constexpr int brake_subsystem_lst = 7; // LSt and EStED

constexpr int asb_fitted = 128;

// The length that sizes the vehicle's share of the pipe and its hose: a
// vehicle without a length counts as 14 m, as its pipe's capacity does.
double pipe_length(TVehicleParameters const& V)
{
    return (V.L > 0.0) ? V.L : 14.0;
}

bool air_system_built(TVehicleParameters const& V)
{
    return V.Brake && V.Handle && V.LocHandle && V.Pipe && V.Pipe2 && V.SpringBrake.Cylinder;
}

// The neighbour at the end when the coupling carries all the bits and the
// neighbour has its air system.
TVehicleParameters* coupled_through(TVehicleParameters const& V, int End, int Bits)
{
    auto const& coupler = V.Couplers[End];
    auto* neighbour = coupler.Connected;
    if (neighbour == nullptr || (coupler.CouplingFlags & Bits) != Bits || !air_system_built(*neighbour))
    {
        return nullptr;
    }
    return neighbour;
}

// Air flowing into a resting neighbour wakes its physics.
void wake_on_flow(TVehicleParameters& Neighbour, double Flow)
{
    if (Flow * Flow > 1e-14 && !Neighbour.PhysicsActive)
    {
        Neighbour.PhysicsActive = true;
        Neighbour.ActiveTime = 0.0;
    }
}

void keep_above_vacuum(double& Pressure, TReservoir& Pipe)
{
    if (Pressure < -1.0)
    {
        Pressure = -1.0;
        Pipe.SetPressure(-1.0);
        Pipe.ApplyFlow();
    }
}

// The cylinder pressure of the load setting in force.
double selected_max_pressure(TVehicleParameters const& V)
{
    switch (V.LoadFlag)
    {
    case 0:
        return V.MaxLBP;
    case 1:
        return V.TareMaxBP;
    case 2:
        return V.MedMaxBP;
    default:
        return V.MaxBP;
    }
}

// The mass the load weighing of a valve sees: the vehicle with its load,
// without the share of its rotating parts.
double weighed_mass(TVehicleParameters const& V)
{
    return V.TotalMass - V.Mred;
}

} // namespace

void TVehicleParameters::UpdateBrakePipe(double dt)
{
    if (!air_system_built(*this))
    {
        return;
    }
    auto& pipe = *Pipe;
    if (PipePress > 1.0)
    {
        pipe.AddFlow(-PipePress * AirLeakRate * dt);
        pipe.ApplyFlow();
    }
    PipePress = pipe.Pressure();
    HandleFlow = 0.0;

    if (BCPN >= 2)
    {
        // the independent brake
        double demand = LocalBrakeDemand;
        if (EngineType != enginekind_induction_motor)
        {
            demand = LocalBrakePosA;
            if (EIMCtrlType > 0 && IntegratedLocBrake)
            {
                demand = std::max(0.0, -EimcValue);
            }
            if (SpeedCtrlUnit.Parking)
            {
                demand = std::max(SBD, demand);
            }
            demand = std::max(LocalBrakeDemand, demand);
        }
        LocHandleFlow = LocHandle->HandleFlow(demand, Brake->CylinderPressure(), ScndPipePress, dt, 0.0);

        // the train brake handle's supply: the main pipe, unless it is cut off
        LowPipeCutOff = (LowPipeCutOff ? LPOff : LPOn) > PipePress;
        bool const cut = (LowPipeCutOff && !CutOffBypass && BrakeCtrlPosR > HandlePipeUnlockPos) ||
                         (EmergencyCutsOffHandle && EmergencyValveFlow > 0.0);
        // an FV4a on an LSt or EStED locomotive lets no air into an emptied pipe
        bool const fv4a_lock = BrakeHandle == brakehandle_fv4a && PipePress < 2.75 && !Brake->ReleaserFlag() &&
                               BrakeSubsystem == brake_subsystem_lst && TrainType != trainkind_ezt && !CutOffBypass;
        // a supply at the pipe's own pressure lets nothing in
        double const supply = (cut || fv4a_lock) ? PipePress + 0.00001 : ScndPipePress;
        Handle->SetPressureOffset(HandlePressureOffset);

        double const emergency_notch = Handle->PositionOf(handle_notch::emergency);
        double position = BrakeCtrlPosR;
        bool acts = true;
        if ((BrakeOpModes & 1) != 0 && (CabOccupied == 0 || BrakeOpModeFlag == 1))
        {
            // the handle is out of use but for its emergency position
            acts = (BrakeCtrlPosNo == emergency_notch);
        }
        else if (BrakeOpModeFlag >= 4 && BrakeCtrlPosR <= emergency_notch - 0.5 &&
                 (BrakeHandle == brakehandle_mhz_en57 || BrakeHandle == brakehandle_mhz_k8p))
        {
            // the EP brake does the braking
            position = 0.0;
        }
        else if (SpeedCtrlUnit.IsActive && BrakeIntervention && !SpeedCtrlUnit.Blocked &&
                 BrakeCtrlPosNo != emergency_notch)
        {
            position = Handle->PositionOf(handle_notch::neutral);
            if (SpeedCtrlUnit.StrongBrakeRequest)
            {
                position = Handle->PositionOf(handle_notch::full_service);
            }
            if (SpeedCtrlUnit.ReleaseRequest)
            {
                position = Handle->PositionOf(handle_notch::running);
            }
        }
        if (acts)
        {
            HandleFlow = Handle->HandleFlow(position, PipePress, supply, dt, MeanPipePress);
        }
        // what fills the brake pipe comes from the main pipe, partly out of
        // the main reservoir while that is above it
        if (HandleFlow < 0.0)
        {
            if (MainResPress > ScndPipePress)
            {
                MainResVolume += HandleFlow / 1500.0;
                Pipe2->AddFlow(HandleFlow / 3.0);
            }
            else
            {
                Pipe2->AddFlow(HandleFlow);
            }
        }
    }

    // the emergency valve
    EmergencyValveFlow = 0.0;
    bool const spring_brake_moving =
        SpringBrakeDriveEmergencyVel >= 0.0 && Speed > SpringBrakeDriveEmergencyVel && SpringBrake.IsActive;
    if (EmergencyValveFlag || AlarmChainFlag || (EIMCtrlEmergency && LocalBrakePosA >= 1.0) ||
        SecuritySystem.EmergencyBrakeDue() || spring_brake_moving || (ActiveCab == 0 && (InactiveCabFlag & 1) != 0))
    {
        EmergencyValveFlow = PressureFlow(0.0, PipePress, 0.15, 0.25) * dt;
    }
    HandleFlow += EmergencyValveFlow;

    pipe.AddFlow(-HandleFlow);
    pipe.AddFlow(-PipePress * 0.001 * dt);
    double const length = pipe_length(*this);
    HandleFlow /= BrakePipeSize * length * 20.0;
    ValveRefPressure = Brake->ValveReservoirPressure();

    // what the valve is told
    double independent = LocHandle->ControlPressure();
    LocalBrakePress = independent;
    double const load = (MaxBPMass <= 2.0) ? selected_max_pressure(*this) : weighed_mass(*this);
    switch (BrakeValve)
    {
    case brakevalve_W:
    case brakevalve_K:
        if (LocBrakeHandle != 0)
        {
            Brake->SetIndependentPressure(independent);
        }
        Brake->UpdateLoadRatio(load);
        break;
    case brakevalve_KE:
        Brake->SetIndependentPressure(independent);
        Brake->UpdateLoadRatio(load);
        break;
    case brakevalve_EStED:
    case brakevalve_LSt:
        if ((TrainType & (trainkind_et41 | trainkind_et42)) != 0)
        {
            // the two halves of a twin locomotive brake together
            for (int end = 0; end < 2; ++end)
            {
                auto const* neighbour = coupled_through(*this, end, coupling_control | coupling_mainhose);
                if (neighbour != nullptr && (neighbour->TrainType & (trainkind_et41 | trainkind_et42)) != 0)
                {
                    independent = std::max(independent, neighbour->LocHandle->ControlPressure());
                }
            }
        }
        Brake->SetIndependentPressure(independent);
        if (BrakeValve == brakevalve_EStED)
        {
            Brake->UpdateLoadRatio(load);
        }
        break;
    case brakevalve_NESt3:
    case brakevalve_ESt3:
    case brakevalve_ESt4:
    case brakevalve_ESt3AL2:
        Brake->UpdateLoadRatio(load);
        Brake->SetIndependentPressure(independent);
        break;
    case brakevalve_EP1:
    case brakevalve_EP2:
        Brake->UpdateLoadRatio(weighed_mass(*this));
        break;
    case brakevalve_CV1_L_TR:
        Brake->SetIndependentPressure(independent);
        break;
    default:
        break;
    }

    // the EP brake of the FVE408 and FVel6 handles
    if ((BrakeHandle == brakehandle_fve408 || BrakeHandle == brakehandle_fvel6) && CabOccupied != 0)
    {
        double const command =
            (Power24vIsAvailable && ActiveDir != 0 && EpBrakeControl) ? Handle->SecondaryPressure() : 0.0;
        EpBrakeCommand = command;
        EpFuse = (command > 0.0) ? Power110vIsAvailable : true;
        bool const too_fast = EP_max_Vel > 0.0 && Speed > EP_max_Vel;
        bool const motors_brake = EP_min_Im > 0.0 && std::abs(MotorCurrent) > EP_min_Im;
        Brake->SetEPInput((EpFuse && (too_fast || motors_brake)) ? 0.0 : command);
        BrakeStage = static_cast<int>(EpBrakeCommand);
        EpBrakeActive = BrakeStage > 0;
        SendCommandToCoupled("Brake", EpBrakeCommand, ActiveCab, coupling_control);
    }

    pipe.ApplyFlow();
    PipePress = pipe.Pressure();
    double const connected = ((Brake->StatusFlags() & brake_status::cut_out) != 0) ? 0.0 : 1.0;

    // the hoses to the neighbours
    double const hose = BrakePipeSize / (1.0 + 0.015 * length / BrakePipeSize);
    double exchanged = 0.0;
    for (int end = 0; end < 2; ++end)
    {
        auto* neighbour = coupled_through(*this, end, coupling_brakehose);
        if (neighbour == nullptr)
        {
            continue;
        }
        double const flow = PressureFlow(PipePress, neighbour->PipePress, hose, 0.25) * dt * 0.5;
        wake_on_flow(*neighbour, flow);
        neighbour->Pipe->AddFlow(-flow);
        exchanged += flow;
    }

    // the distributor valve; a cut-out valve neither sees nor touches the pipe
    double const valve = Brake->BrakePipeFlow(PipePress * connected, dt, Speed) * connected;
    pipe.AddFlow(valve + exchanged);

    if (ASB == asb_fitted)
    {
        int state = 0;
        if (WheelSlip && Speed > 1.0)
        {
            state = (WheelRotationRate < -0.01) ? 3 : 1;
        }
        Brake->SetAntiSlipState(state);
    }

    pipe.ApplyFlow();
    PipePress = pipe.Pressure();
    if (dt > 0.0)
    {
        HandleFlow /= 100.0 * dt;
    }
    keep_above_vacuum(PipePress, pipe);
    MainResVolume = std::max(0.0, MainResVolume);
}

void TVehicleParameters::UpdateMainPipe(double dt)
{
    if (!air_system_built(*this))
    {
        return;
    }
    auto& pipe = *Pipe2;
    if (ScndPipePress > 1.0)
    {
        pipe.AddFlow(-ScndPipePress * AirLeakRate * dt);
        pipe.ApplyFlow();
    }

    // the spring brake cylinder fills from the main pipe while released and
    // vents while applied
    auto& spring = SpringBrake;
    auto& cylinder = *spring.Cylinder;
    double const brake_cylinder = spring.PNBValve ? BrakePress : 0.0;
    double const fill_to = spring.ShutOff ? 0.0 : spring.MaxSP;
    if (!spring.Activate)
    {
        double const source = std::min(pipe.Pressure(), std::max(brake_cylinder, fill_to));
        double const flow = PressureFlow(source, spring.Pressure, spring.ValveOnArea, 0.25);
        cylinder.AddFlow(-flow);
        // the main pipe gives what fills the cylinder and takes back what
        // flows out of it
        pipe.AddFlow(flow);
    }
    else
    {
        cylinder.AddFlow(-PressureFlow(brake_cylinder, spring.Pressure, spring.ValveOffArea, 0.25));
    }
    if (spring.Pressure > spring.ResetP)
    {
        spring.Latched = true;
    }
    spring.IsActive = (spring.IsActive ? spring.PressOff : spring.PressOn) > spring.Pressure;
    cylinder.ApplyFlow();
    spring.Pressure = cylinder.Pressure();

    // the hoses to the neighbours
    double exchanged = 0.0;
    std::array<TVehicleParameters*, 2> neighbours{};
    for (int end = 0; end < 2; ++end)
    {
        auto* neighbour = coupled_through(*this, end, coupling_mainhose);
        neighbours[end] = neighbour;
        if (neighbour == nullptr)
        {
            continue;
        }
        double const flow = PressureFlow(ScndPipePress, neighbour->ScndPipePress, 0.380025, 0.25) * dt * 0.5;
        wake_on_flow(*neighbour, flow);
        neighbour->Pipe2->AddFlow(-flow);
        exchanged += flow;
    }
    if (neighbours[0] != nullptr && neighbours[1] != nullptr)
    {
        // and past this vehicle, a little
        double const through =
            PressureFlow(neighbours[0]->ScndPipePress, neighbours[1]->ScndPipePress, 0.126675, 0.25) * dt * 0.00025;
        neighbours[0]->Pipe2->AddFlow(through);
        neighbours[1]->Pipe2->AddFlow(-through);
    }

    pipe.AddFlow(Brake->MainPipeFlow(ScndPipePress, dt));

    if (Vv > 0.0)
    {
        double const feed = PressureFlow(MainResPress, ScndPipePress, 0.5067, 0.25) * dt;
        MainResVolume += feed / 1000.0;
        pipe.AddFlow(-feed);
    }

    pipe.AddFlow(exchanged);
    pipe.ApplyFlow();
    ScndPipePress = pipe.Pressure();
    keep_above_vacuum(ScndPipePress, pipe);
}

void TVehicleParameters::UpdateCompressor(double dt)
{
    if (CompressorSpeed == 0.0)
    {
        CompressorAllow = false;
        return;
    }
    if (CompressorPerCab)
    {
        if (ActiveCab > 0)
        {
            MinCP = MinCP_A;
            MaxCP = MaxCP_A;
        }
        else if (ActiveCab < 0)
        {
            MinCP = MinCP_B;
            MaxCP = MaxCP_B;
        }
    }

    SafetyValveOpen = MainResPress > (SafetyValveOpen ? MinEVP : MaxEVP);
    if (SafetyValveOpen)
    {
        MainResVolume -= static_cast<float>(PressureFlow(0.0, MainResPress, EVArea, 0.25) * dt);
    }
    MainResVolume = std::max(0.0, MainResVolume - dt * AirLeakRate * 0.1);
    MainResPress = (Vv > 0.0) ? MainResVolume / Vv : 0.0;

    auto const preset = static_cast<std::size_t>(std::clamp(CompressorPreset, 0, int(compressor_list_entries) - 1));
    double const max_pressure = CompressorListMaxFactor[preset] * MaxCP;
    double const min_pressure = CompressorListMinFactor[preset] * MinCP;
    double const speed = CompressorListSpeed[preset] * CompressorSpeed;
    if (CompressorListAllow[preset] >= 2)
    {
        CompressorAllow = true;
    }
    else if (CompressorListAllow[preset] == 1)
    {
        CompressorAllow = false;
    }

    bool const engine_driven = (CompressorPower == compressorpower_engine);
    bool powered = Power110vIsAvailable;
    switch (CompressorPower)
    {
    case compressorpower_main:
        powered = Mains;
        break;
    case compressorpower_converter:
        CompressorAllow = ConverterFlag;
        break;
    case compressorpower_engine:
        powered = Mains;
        CompressorStart = start_automatic;
        break;
    default:
        break;
    }
    bool const allowed = CompressorAllowLocal && (CompressorStart == start_automatic || CompressorAllow);

    bool const governed = max_pressure - min_pressure > 0.0001;
    CompressorGovernorLock =
        governed && MainResPress >= min_pressure && (MainResPress > max_pressure || CompressorGovernorLock);
    bool lock = CompressorGovernorLock;
    for (auto const& coupler : Couplers)
    {
        if (coupler.Connected != nullptr && (coupler.CouplingFlags & coupling_permanent) != 0)
        {
            lock = lock || coupler.Connected->CompressorGovernorLock;
        }
    }

    if (!powered || !allowed || (lock && !engine_driven))
    {
        CompressorFlag = false;
        return;
    }
    if (!CompressorFlag)
    {
        if (ActiveTime <= SCDelay)
        {
            return;
        }
        ActiveTime = 0.0;
    }
    CompressorFlag = true;

    if (max_pressure > 0.0)
    {
        double delivery = (2.0 * max_pressure - MainResPress) * speed / max_pressure * dt;
        if (engine_driven)
        {
            // it turns with the engine, and idles while the governor holds it
            delivery *= lock ? 0.0 : EngineRelativeSpeed();
        }
        MainResVolume += delivery;
    }

    if (MainResPress > max_pressure && (!governed || engine_driven))
    {
        SoundFlags |= 1 | 8;
        if (!governed)
        {
            MainResVolume *= 0.8;
            CompressorGovernorLock = false;
        }
        else if (CompressorTankValve)
        {
            if (max_pressure > 0.0)
            {
                MainResVolume *= min_pressure / max_pressure;
            }
            CompressorGovernorLock = false;
        }
        else
        {
            MainResVolume *= 0.999;
        }
    }
}

double TVehicleParameters::ComputeBrakeForce()
{
    double force = 0.0; // kN, of all blocks at first
    if (LocalBrake == localbrake_manual)
    {
        force = ManualBrakePos / 20.0 * MBF;
    }
    else if (LocalBrake == localbrake_hydraulic)
    {
        if (BrakeHandle != brakehandle_mhz_en57)
        {
            force = LocalBrakePosA * MBF;
        }
        else if (BrakeOpModeFlag >= 4 && Handle)
        {
            force = Handle->EPCommand(BrakeCtrlPosR) * MBF;
        }
    }
    if (ManualBrake)
    {
        force = ManualBrakePos / 20.0 * MBF;
    }
    if (SpringBrake.Latched && SpringBrake.Cylinder)
    {
        force += std::max(0.0, SpringBrake.MinFP - SpringBrake.Cylinder->Pressure()) * SpringBrake.MBF;
    }

    // the rigging passes BRE of a rising piston force on, and holds the
    // blocks until a falling one has dropped below what it holds by as much
    double const piston = (BrakePress * BrakeCylMult - BCS) * BCM - BSA;
    if (BRE * piston > RiggingForce)
    {
        RiggingForce = BRE * piston;
    }
    else if (RiggingForce > (2.0 - BRE) * piston)
    {
        RiggingForce = (2.0 - BRE) * piston;
    }

    int const blocks = NBpA * NAxles;
    if (blocks > 0)
    {
        force = BCN / static_cast<double>(blocks) * ((RiggingForce > 0.0) ? force + RiggingForce : force);
    }
    if ((BrakeSystem == brakesystem_pneumatic || BrakeSystem == brakesystem_electropneumatic) && Brake)
    {
        force *= Brake->FrictionCoefficient(Speed, force);
    }
    BlockForce = force * 1000.0;
    return std::max(1, NBpA) * NAxles * BlockForce;
}

double TVehicleParameters::BrakeForce(double Level, double AtSpeed) const
{
    if (!Brake || NAxles <= 0)
    {
        return 0.0;
    }
    double pressure = MaxBP;
    if (MaxBPMass > 2.0)
    {
        // a full-braking mass at or below the empty mass is always reached
        double const span = MaxBPMass - M;
        pressure = (span > 0.0) ? TareMaxBP + (MaxBP - TareMaxBP) * std::min(1.0, (TotalMass - M) / span) : MaxBP;
    }
    else if (TareMaxBP > 0.1)
    {
        pressure = selected_max_pressure(*this);
    }
    else
    {
        if (DynamicBrake == 8)
        {
            // the automatic electric brake adds to the air brake at speed
            Level += std::min(1.0, Speed * 0.02) * (1.5 - Level);
        }
        int const material = BM % 128;
        bool const blocks = material != 9 && material != 10 && material != 12;
        if ((BrakeDelayFlag & brake_delay::rapid) != 0 && blocks && PWR < 1.0 && AtSpeed < 40.0)
        {
            Level *= 0.5;
        }
        if (TrainType == trainkind_dmu && AtSpeed < 30.0)
        {
            Level -= 0.3;
        }
    }
    double const pads = std::max(1, NBpA) * NAxles;
    double const per_block = ((pressure * Level * BrakeCylMult - BCS) * BCM - BSA) * BRE * BCN / pads;
    // the friction of a block pressed with nothing, for the estimate's
    // negative forces
    return pads * Brake->FrictionCoefficient(AtSpeed, std::max(0.0, per_block)) * per_block * 1000.0;
}

void TVehicleParameters::UpdateBattery(double dt)
{
    double& voltage = BatteryVoltage;
    double const nominal = BatteryNominalVoltage;
    if (voltage <= 0.0 || EngineType == enginekind_diesel || EngineType == enginekind_wheels_driven || nominal <= 0.0)
    {
        voltage = nominal;
        return;
    }
    bool const supply = Power110vIsAvailable || (EngineType == enginekind_diesel_electric && Mains);
    bool const charged = nominal / voltage < 1.22;
    bool const front_lights = (EndLights[0] & 0x3f) != 0;
    bool const rear_lights = (EndLights[1] & 0x3f) != 0;

    double drain = 0.0; // negative: charge
    if (BatterySwitch)
    {
        if (charged)
        {
            drain += supply ? -2.0 * dt : 2.0 * dt;
            drain += Mains ? 0.05 * dt : 0.0;
        }
        else
        {
            drain += PantCompressorFlag ? 0.0046 * dt : 0.0;
            drain += supply ? -50.0 * dt : 0.0;
            drain += Mains ? 0.001 * dt : 0.0;
        }
        drain += front_lights ? 0.003 * dt : 0.0;
        drain += rear_lights ? 0.001 * dt : 0.0;
    }
    else
    {
        drain += charged ? 50.0 * dt : 0.0;
        int const users = int(PantCompressorFlag) + int(Mains) + int(front_lights) + int(rear_lights);
        drain += users * 0.000001 * dt;
    }
    voltage -= drain;

    // an exhausted battery opens the main switch (q below c / 1.57)
    if (voltage * 1.57 < nominal && SetMainSwitch(false, 2) && EngineType != enginekind_diesel &&
        EngineType != enginekind_wheels_driven)
    {
        IncidentFlag = true;
    }
    voltage = std::max(0.01, std::min(voltage, nominal));
}
