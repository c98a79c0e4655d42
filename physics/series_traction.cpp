// Traction: the frame every engine kind computes its force in, the two simple
// kinds (a force that follows the controllers, and pedals), and the series
// motor: its current from the circuit equation, torque and force, the
// electrodynamic brake with its excited field, the resistor fan, the voltage
// relays, random motor damage and the automatic relay that moves the resistor
// and field steps after the driver's controllers.
//
// The series motor's circuit: m motors in series in each of the parallel
// branches, a motor winding of WindingRes, the circuit's own CircuitRes and
// the resistance R of the step; the back-EMF of a branch at n rev/s and
// current I is EmfGain·m·n·(I / (I + q) − EmfOffset), q = ±EmfSaturation.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/coupling_flags.h"
#include "core/random.h"
#include "physics/vehicle_parameters.h"

namespace
{

constexpr double two_pi = 2.0 * std::numbers::pi;
constexpr int no_field_step = 255; // a resistor step that forces no field step

// a / b, and 0 where b is 0: tables and keys a definition leaves out are 0.
double ratio(double a, double b)
{
    return (b != 0.0) ? a / b : 0.0;
}

// The saturation law of the torque and the back-EMF: x / (x + s).
double saturation(double x, double s)
{
    return ratio(x, x + s);
}

ResistorStep const& resistor_step(TVehicleParameters const& Vehicle, int Index)
{
    static ResistorStep const none{};
    return (Index >= 0 && Index < static_cast<int>(Vehicle.RList.size())) ? Vehicle.RList[Index] : none;
}

MotorCharacteristic const& motor_row(TVehicleParameters const& Vehicle, int Index)
{
    static MotorCharacteristic const none{};
    return (Index >= 0 && Index < static_cast<int>(Vehicle.MotorParamTable.size())) ? Vehicle.MotorParamTable[Index]
                                                                                    : none;
}

ResistorStep const& current_step(TVehicleParameters const& Vehicle)
{
    return resistor_step(Vehicle, Vehicle.ResistorStepIndex);
}

// The field row in force: the field step, or the one the resistor step forces
// when the secondary controller is indexed.
int field_row(TVehicleParameters const& Vehicle)
{
    int const forced = current_step(Vehicle).FieldStep;
    return (Vehicle.SCIM != 0 && forced != no_field_step) ? forced : Vehicle.FieldStepIndex;
}

// The share of the power the controllers ask for.
double controller_share(TVehicleParameters const& Vehicle)
{
    return (Vehicle.ScndCtrlPos + Vehicle.MainCtrlPos) / (Vehicle.SCPN + Vehicle.MCPN + 0.01);
}

// The train brake's demand, 0 without a brake.
double train_brake_demand(TVehicleParameters const& Vehicle)
{
    return Vehicle.Brake ? Vehicle.Brake->IndirectBrakePressure() : 0.0;
}

bool is_collector(TVehicleParameters const& Vehicle)
{
    return Vehicle.EnginePowerSource.SourceType == powersupply_current_collector;
}

// The highest voltage the current collectors and the couplings offer.
double collector_voltage(TVehicleParameters& Vehicle)
{
    return std::max(Vehicle.PantographVoltage, Vehicle.CoupledHighVoltage());
}

// Angles of any sign into 0..2π.
double wrapped_angle(double Angle)
{
    if (Angle >= 0.0 && Angle <= two_pi)
    {
        return Angle;
    }
    double const wrapped = std::fmod(Angle, two_pi);
    if (wrapped < 0.0)
    {
        // a tiny negative remainder rounds to 2π itself, which is still in range
        return wrapped + two_pi;
    }
    return wrapped;
}

void open_main_switch(TVehicleParameters& Vehicle, int Notify)
{
    if (Vehicle.SetMainSwitch(false, Notify))
    {
        Vehicle.IncidentFlag = true;
    }
}

// --- the simple kinds --------------------------------------------------------

void dumb_force(TVehicleParameters& Vehicle)
{
    if (!Vehicle.Mains || Vehicle.ActiveCab == 0)
    {
        return;
    }
    double const force = (Vehicle.Speed <= 0.1)
                             ? Vehicle.Ftmax
                             : std::min(Vehicle.Ftmax, Vehicle.PWR * 1000.0 / std::abs(Vehicle.Velocity));
    Vehicle.TractionForce = Vehicle.CabDir * force * controller_share(Vehicle);
}

// The pedals push while the shaft is in its first half turn and pull back in
// the second.
void pedal_force(TVehicleParameters& Vehicle, double dt)
{
    auto const& source = Vehicle.EnginePowerSource;
    if (source.SourceType == powersupply_internal && source.PowerType == powerkind_bio)
    {
        double const phase = (std::sin(Vehicle.EngineAngle) >= 0.0) ? 1.0 : -1.0;
        Vehicle.TractionForce = phase * Vehicle.PedalForce * Vehicle.TransRatio;
    }
    Vehicle.PedalTimer += dt;
    if (Vehicle.PedalTimer > Vehicle.SCDelay)
    {
        Vehicle.PedalForce = 0.0;
        if (Vehicle.PedalStrokes > 0)
        {
            --Vehicle.PedalStrokes;
        }
    }
    Vehicle.EnginePower = (Vehicle.Speed + 1.0) * Vehicle.TractionForce;
}

// --- the series motor ----------------------------------------------------------

void resistor_fan(TVehicleParameters& Vehicle, double dt)
{
    double const rate = Vehicle.RVentSpeed * dt;
    double& speed = Vehicle.ResistorFanSpeed;
    bool const resistive = current_step(Vehicle).Resistance > Vehicle.RVentCutOff;
    bool running = false;
    double target = 0.0;
    if (Vehicle.Mains && Vehicle.RVent == 1)
    {
        running = Vehicle.ActiveDir != 0 && resistive;
        target = Vehicle.RVentnmax;
    }
    else if (Vehicle.Mains && Vehicle.RVent == 2)
    {
        double const current = std::min(std::abs(Vehicle.MotorCurrent), static_cast<double>(Vehicle.ImaxHi));
        if (std::abs(Vehicle.LineCurrent) > Vehicle.RVentMinI && resistive)
        {
            double const load = ratio(ratio(current, Vehicle.NPoweredAxles), Vehicle.RVentMinI);
            target = std::min(load, 1.0) * Vehicle.RVentnmax * ratio(current, Vehicle.ImaxLo);
            running = true;
        }
        else if (Vehicle.DynamicBrake == 8 && Vehicle.DynamicBrakeFlag)
        {
            target = ratio(current * Vehicle.RVentnmax, Vehicle.ImaxLo);
            running = true;
        }
    }
    if (running)
    {
        speed += (target - speed) * rate;
    }
    else
    {
        speed *= std::max(1.0 - rate, 0.0);
    }
}

void voltage_relays(TVehicleParameters& Vehicle)
{
    bool const collector = is_collector(Vehicle);
    double const voltage = collector_voltage(Vehicle);
    auto const& limits = Vehicle.EnginePowerSource.CollectorParameters;
    Vehicle.NoVoltageRelay = !(collector && voltage < limits.MinV);
    Vehicle.OverVoltageRelay = !collector || voltage <= limits.MaxV || !limits.OverVoltProt;
    if (Vehicle.Mains && !(Vehicle.NoVoltageRelay && Vehicle.OverVoltageRelay))
    {
        open_main_switch(Vehicle, (Vehicle.TrainType == trainkind_ezt) ? 1 : 0);
    }
}

// The excited ED brake: its stages pick the resistor and the current sum the
// excitation is regulated to; the excitation then sets the torque.
void excited_brake(TVehicleParameters& Vehicle, double dt)
{
    double& excitation = Vehicle.BrakeExcitationCurrent;
    if (Vehicle.TUHEX_Stages > 0)
    {
        if (Vehicle.Speed > 100.0)
        {
            Vehicle.BrakeStage = std::min(Vehicle.BrakeStage, 1);
        }
        switch (Vehicle.BrakeStage)
        {
        case 1:
            Vehicle.TUHEX_Sum = Vehicle.TUHEX_Sum1;
            Vehicle.DynBrakeRes = Vehicle.DynBrakeRes1;
            break;
        case 2:
            Vehicle.TUHEX_Sum = Vehicle.TUHEX_Sum2;
            Vehicle.DynBrakeRes = Vehicle.DynBrakeRes1;
            break;
        case 3:
            Vehicle.TUHEX_Sum = Vehicle.TUHEX_Sum3;
            if (excitation > 0.99 * Vehicle.TUHEX_MaxIw && Vehicle.DynBrakeRes == Vehicle.DynBrakeRes1)
            {
                Vehicle.BrakeStageChange = true;
            }
            if (Vehicle.BrakeStageChange && excitation < 0.5 * Vehicle.TUHEX_MaxIw)
            {
                Vehicle.DynBrakeRes = Vehicle.DynBrakeRes2;
                Vehicle.BrakeStageChange = false;
            }
            break;
        default:
            Vehicle.TUHEX_Sum = 0.0;
            Vehicle.DynBrakeRes = Vehicle.DynBrakeRes1;
            break;
        }
    }

    double const sum = std::abs(Vehicle.MotorCurrent) + excitation;
    bool const fall = sum > Vehicle.TUHEX_Sum + Vehicle.TUHEX_Diff || train_brake_demand(Vehicle) < 0.25 ||
                      Vehicle.BrakeStageChange || (Vehicle.BrakeStage == 0 && Vehicle.TUHEX_Stages > 0);
    if (fall)
    {
        excitation -= 500.0 * dt;
        if (excitation < Vehicle.TUHEX_MinIw)
        {
            excitation = 0.0;
            Vehicle.DynamicBrakeFlag = false;
        }
    }
    else if (sum < Vehicle.TUHEX_Sum - Vehicle.TUHEX_Diff)
    {
        excitation = std::min(std::max(excitation + 70.0 * dt, Vehicle.TUHEX_MinIw), Vehicle.TUHEX_MaxIw);
    }

    if (excitation > 0.0)
    {
        auto const& row = motor_row(Vehicle, 0);
        Vehicle.MotorTorque = Vehicle.MotorCurrent * row.TorqueGain *
                              std::max(saturation(excitation, row.TorqueSaturation) - row.TorqueOffset, 0.0);
    }
}

void series_motor_force(TVehicleParameters& Vehicle, double dt)
{
    // the et42's two halves share the voltage on the high current range
    bool const halves = Vehicle.TrainType == trainkind_et42 && Vehicle.ImaxActive == Vehicle.ImaxHi;
    if (halves)
    {
        Vehicle.MotorVoltage /= 2.0;
    }
    double const current = Vehicle.ComputeSeriesMotorCurrent(Vehicle.EngineSpeed, Vehicle.MotorVoltage);
    if (halves)
    {
        Vehicle.MotorVoltage *= 2.0;
    }

    auto const& row = motor_row(Vehicle, field_row(Vehicle));
    double const magnitude = std::abs(current);
    Vehicle.MotorTorque = (saturation(magnitude, row.TorqueSaturation) - row.TorqueOffset) * current * row.TorqueGain;

    bool const braking = Vehicle.DynamicBrakeFlag;
    if (Vehicle.TrainType == trainkind_et42 && braking && std::abs(Vehicle.MotorCurrent) > 300.0)
    {
        Vehicle.TripOverloadRelay();
    }
    if (Vehicle.DynamicBrake == 8 && braking)
    {
        excited_brake(Vehicle, dt);
    }
    auto const& step = current_step(Vehicle);
    if (Vehicle.TrainType == trainkind_et22 && Vehicle.BranchChangePending)
    {
        double const branches = step.ParallelBranches;
        Vehicle.MotorTorque *= ratio(branches, branches + 1.0);
    }

    if (std::abs(Vehicle.MotorCurrent) > Vehicle.ImaxActive)
    {
        Vehicle.OverloadTimer += dt;
    }
    else
    {
        Vehicle.OverloadTimer = 0.0;
    }
    if (Vehicle.OverloadTimer > 0.5 * Vehicle.SCDelay)
    {
        Vehicle.TripOverloadRelay();
    }

    if ((Vehicle.DynamicBrake == 8 || Vehicle.DynamicBrake == 2) && Vehicle.DynamicBrakeFlag)
    {
        Vehicle.LineCurrent = 2.0 * Vehicle.MotorCurrent;
    }
    else if (Vehicle.TrainType == trainkind_ezt && Vehicle.IminActive == Vehicle.IminLo && Vehicle.ScndS)
    {
        Vehicle.LineCurrent = Vehicle.MotorCurrent;
    }
    else
    {
        Vehicle.LineCurrent = step.ParallelBranches * Vehicle.MotorCurrent;
    }

    Vehicle.WheelTorque = Vehicle.MotorTorque * Vehicle.TransRatio * Vehicle.TransEff;
    Vehicle.AxleForce = ratio(2.0 * Vehicle.WheelTorque, Vehicle.D);
    Vehicle.TractionForce = Vehicle.NPoweredAxles * Vehicle.AxleForce;
}

// The automatic ED brake switches itself on while the train brake asks for
// braking and the cylinders fill, and off once they fill past what it covers.
void automatic_brake_request(TVehicleParameters& Vehicle)
{
    bool& flag = Vehicle.DynamicBrakeFlag;
    if (Vehicle.TrainType != trainkind_ezt)
    {
        double const demand = train_brake_demand(Vehicle);
        if ((demand < 0.25 && Vehicle.BrakeExcitationCurrent < 1.0) || Vehicle.BrakePress > 2.1)
        {
            flag = false;
        }
        else if (Vehicle.BrakePress > 0.25 && demand > 0.25)
        {
            flag = true;
        }
        flag = flag && Vehicle.Power110vIsAvailable;
    }
    else
    {
        flag = Vehicle.Power110vIsAvailable &&
               (Vehicle.BrakeStage > 0 || Vehicle.BrakeExcitationCurrent > Vehicle.TUHEX_MinIw) && Vehicle.EpFuse;
    }
}

// Motors run too fast or with too much current trip the main switch now and
// then, and may be damaged for good.
void random_motor_damage(TVehicleParameters& Vehicle, double n, double I)
{
    double const speed = std::abs(n);
    double const current = std::abs(I);
    if (random_fault_test(speed, 1.1 * Vehicle.nmax, 0.01))
    {
        open_main_switch(Vehicle, 2);
    }
    if ((Vehicle.DamageFlags & damage_engine) && random_fault_test(current, Vehicle.ImaxLo / 10.0, 0.01))
    {
        open_main_switch(Vehicle, 2);
    }
    if (random_fault_test(current, 2.0 * Vehicle.ImaxActive, 0.01) ||
        random_fault_test(speed, 1.11 * Vehicle.nmax, 0.01))
    {
        if (!(Vehicle.DamageFlags & damage_engine))
        {
            Vehicle.IncidentFlag = true;
        }
        Vehicle.DamageFlags |= damage_engine;
    }
}

} // namespace

double TVehicleParameters::ComputeTractionForce(double dt)
{
    TractionForce = 0.0;

    double delivered = 0.0; // torque of a diesel engine, to its transmission
    switch (EngineType)
    {
    case enginekind_diesel:
        delivered = DieselEngineSpeedStep(dt);
        break;
    case enginekind_diesel_electric:
        DieselElectricEngineSpeed(dt);
        break;
    default:
        EngineSpeed = WheelRotation * TransRatio;
        break;
    }
    EngineAngle = wrapped_angle(EngineAngle + EngineSpeed * dt);

    switch (EngineType)
    {
    case enginekind_series_motor:
        resistor_fan(*this, dt);
        break;
    case enginekind_diesel:
    case enginekind_diesel_electric:
        CoolingFansStep(dt);
        break;
    default:
        break;
    }

    switch (EngineType)
    {
    case enginekind_dumb:
        EnginePower = controller_share(*this) * PWR;
        break;
    case enginekind_series_motor:
        voltage_relays(*this);
        break;
    case enginekind_induction_motor:
        InductionMotorSupplyCheck();
        break;
    case enginekind_diesel:
        DieselEnginePower();
        break;
    case enginekind_diesel_electric:
        DieselElectricLineContactors();
        break;
    default:
        break;
    }

    if (ActiveDir != 0)
    {
        switch (EngineType)
        {
        case enginekind_dumb:
            dumb_force(*this);
            break;
        case enginekind_wheels_driven:
            pedal_force(*this, dt);
            break;
        case enginekind_series_motor:
            series_motor_force(*this, dt);
            break;
        case enginekind_induction_motor:
            InductionMotorForce(dt);
            break;
        case enginekind_diesel:
            DieselEngineForce(delivered, dt);
            break;
        case enginekind_diesel_electric:
            DieselElectricForce(dt);
            break;
        default:
            break;
        }
    }

    if (EngineType == enginekind_diesel_electric)
    {
        DieselElectricIdlePower();
    }
    return TractionForce;
}

double TVehicleParameters::ComputeSeriesMotorCurrent(double n, double U)
{
    if (DynamicBrake == 8)
    {
        automatic_brake_request(*this);
    }
    if (Brake)
    {
        Brake->SetTrainBrakeSuppression(DynamicBrakeFlag ? std::abs(MotorCurrent) / 350.0 : 0.0);
    }

    int const s = ResistorStepIndex;
    auto const& step = resistor_step(*this, s);
    double const R = step.Resistance;
    ResistorsInCircuit = R > 0.01 || (DynamicBrakeFlag && DynamicBrake == 8);

    double m = step.MotorsInSeries;
    double Rc = CircuitRes + R;
    if (TrainType == trainkind_et22 && BranchChangePending && s > 1)
    {
        // half way to more parallel branches part of the resistance is bridged
        Rc = (1.0 - ratio(1.0, step.ParallelBranches)) * R + CircuitRes;
    }
    bool const low_current_unit = TrainType == trainkind_ezt && IminActive == IminLo && ScndS;
    if (low_current_unit)
    {
        m = step.ParallelBranches * step.MotorsInSeries;
        if (step.ParallelBranches > 1)
        {
            Rc = CircuitRes;
        }
    }

    double I = 0.0;
    if (DynamicBrakeFlag && !MotorOverloadRelay && DynamicBrake == 8 && Power110vIsAvailable && Mains)
    {
        // the automatic ED brake: the excitation sets the EMF, the braking resistor takes the current
        auto const& row = motor_row(*this, 0);
        double const emf =
            std::max((saturation(BrakeExcitationCurrent, row.EmfSaturation) - row.EmfOffset) * row.EmfGain, 0.0);
        I = -2.0 * n * ratio(emf, DynBrakeRes);
    }
    else if (step.ParallelBranches != 0 && LineContactors && FieldStepIndex < no_field_step)
    {
        auto const& row = motor_row(*this, field_row(*this));
        double const Rm = WindingRes * m + Rc;
        if (DynamicBrakeFlag)
        {
            // the et42's switched ED brake short-circuits its motors
            if (DynamicBrake == 2 && TrainType == trainkind_et42)
            {
                I = -ratio(row.EmfGain * n, WindingRes + Rc);
            }
        }
        else if (Mains)
        {
            // the root of Rm·I² + c·I − a·q = 0, the circuit equation multiplied by I + q
            double const a = m * n * row.EmfOffset * row.EmfGain + U;
            double const q = ((a >= 0.0) ? 1.0 : -1.0) * row.EmfSaturation;
            double const c = q * Rm + row.EmfGain * m * n - a;
            double const discriminant = 4.0 * a * q * Rm + c * c;
            // a circuit without resistance has no finite current, nor has an
            // equation without a real root; with neither a voltage nor a
            // back-EMF the only other root, −q, is the one the multiplication
            // by I + q brought in, and nothing flows
            bool const dead = U == 0.0 && row.EmfGain * m * n == 0.0;
            if (Rm != 0.0 && discriminant >= 0.0 && !dead)
            {
                double const root = std::sqrt(discriminant);
                I = (U > 0.0) ? (root - c) / (2.0 * Rm) : (-c - root) / (2.0 * Rm);
            }
        }
    }

    if (DynamicBrake == 2 && (BrakePress > 2.0 || PipePress < 3.6))
    {
        I = 0.0;
        LineCurrent = 0.0;
    }
    MotorCurrent = I;
    EnginePower = std::abs(LineCurrent) * (step.MotorsInSeries + 1) * std::abs(U) / 1000.0;

    if (std::abs(I) > 0.0)
    {
        random_motor_damage(*this, n, I);
    }
    return I;
}

double TVehicleParameters::MotorFluxForce(double a, double I, int Row) const
{
    auto const& row = motor_row(*this, Row);
    double const magnitude = std::abs(I);
    return std::max(saturation(magnitude, row.TorqueSaturation) - row.TorqueOffset, 0.0) * a * row.TorqueGain;
}

bool TVehicleParameters::TractionAllowed()
{
    PressureSwitchTripped = PressureSwitch && (BrakePress > 2.0 || PipePress < 3.6);
    return !PressureSwitchTripped && Mains && !MotorOverloadRelay && ActiveDir != 0;
}

double TVehicleParameters::TractionSupplyVoltage()
{
    switch (EnginePowerSource.SourceType)
    {
    case powersupply_current_collector:
        return collector_voltage(*this);
    case powersupply_accumulator:
        return Voltage24;
    default:
        return 0.0;
    }
}

double TVehicleParameters::CoupledVoltage(int Mask)
{
    TPowerTransfer TCoupler::*network = nullptr;
    switch (Mask)
    {
    case coupling_highvoltage:
    case coupling_heating:
        network = &TCoupler::PowerHV;
        break;
    case coupling_power110v:
        network = &TCoupler::Power110V;
        break;
    case coupling_power24v:
        network = &TCoupler::Power24V;
        break;
    default:
        return 0.0;
    }

    double voltage = 0.0;
    for (auto const& coupler : Couplers)
    {
        if (coupler.Connected == nullptr || coupler.ConnectedEnd < 0 || coupler.ConnectedEnd > 1)
        {
            continue;
        }
        bool const coupled = (coupler.CouplingFlags & Mask) == Mask;
        bool const powered = (coupler.CouplingFlags & coupler.PowerCoupling) == coupler.PowerCoupling &&
                             (coupler.PowerFlag & Mask) == Mask;
        if (!coupled && !powered)
        {
            continue;
        }
        auto const& offered = coupler.Connected->Couplers[coupler.ConnectedEnd].*network;
        if (offered.Live)
        {
            voltage = std::max(voltage, offered.Voltage);
        }
    }
    return voltage;
}

bool TVehicleParameters::AutoRelayStep()
{
    bool changed = false;
    auto const raise_sound = [this](int Bits) { SoundFlags |= Bits; };
    int const brake_positions = CombinedControllerBrakePositions();
    int const power_position = MainCtrlPos - brake_positions;

    // the circuit opens without permission, and at the controller's (or the camshaft's) zero
    bool const allowed = TractionAllowed();
    if (!allowed || (Camshaft ? ResistorStepIndex <= brake_positions : power_position <= 0))
    {
        LineContactors = false;
        if (!DynamicBrakeFlag)
        {
            MotorCurrent = 0.0;
            LineCurrent = 0.0;
            ResistorsInCircuit = false;
        }
    }

    double const current = std::abs(MotorCurrent);
    bool field_up = true;
    bool step_up = true;
    if (AutoRelaySwitch)
    {
        field_up = motor_row(*this, FieldStepIndex).AutoAdvance && current < IminActive;
        step_up = current_step(*this).AutoAdvance ? current < IminActive
                                                  : current_step(*this).ControllerPosition < MainCtrlPos;
    }
    bool const ezt = TrainType == trainkind_ezt;

    if (!LineContactors)
    {
        bool const first_position = (ezt || Camshaft) ? power_position > 0 : power_position == 1;
        if (allowed && ResistorStepIndex == 0 && first_position)
        {
            BranchChangePending = true;
            if (RelayTimer >= IniCDelay)
            {
                LineContactors = true;
                ResistorStepIndex = 1;
                BranchChangePending = false;
                raise_sound(9);
                changed = true;
            }
        }
        else
        {
            BranchChangePending = false;
        }
        if (!LineContactors && (ResistorStepIndex > 0 || FieldStepIndex > 0))
        {
            // the steps go back to their zero
            int const step_before = ResistorStepIndex;
            int const field_before = FieldStepIndex;
            if (!CoupledCtrl)
            {
                if (!Camshaft)
                {
                    ResistorStepIndex = 0;
                }
                else if (ResistorStepIndex > 0 && RelayTimer > SCDDelay)
                {
                    --ResistorStepIndex;
                }
                FieldStepIndex = 0;
            }
            else if (ezt)
            {
                // the camshaft completes its turn: through the rest of the
                // resistor steps and the field steps back to the start
                if (ResistorStepIndex == 1)
                {
                    ResistorStepIndex = 0;
                }
                else if (RelayTimer > SCDDelay)
                {
                    if (ResistorStepIndex > 1 && ResistorStepIndex < RListSize)
                    {
                        ++ResistorStepIndex;
                    }
                    else if (FieldStepIndex < SCPN)
                    {
                        ++FieldStepIndex;
                    }
                    else
                    {
                        ResistorStepIndex = 0;
                        FieldStepIndex = 0;
                    }
                }
            }
            else if (RelayTimer > SCDDelay)
            {
                if (FieldStepIndex > 0)
                {
                    --FieldStepIndex;
                }
                else
                {
                    --ResistorStepIndex;
                }
            }
            changed = changed || ResistorStepIndex != step_before || FieldStepIndex != field_before;
        }
    }
    else
    {
        auto const& step = current_step(*this);
        // field weakening on the running steps, after the secondary controller
        if (step.Resistance == 0.0 && (FieldStepIndex > 0 || ScndCtrlPos > 0) &&
            (!CoupledCtrl || step.ControllerPosition == MainCtrlPos))
        {
            if (FieldStepIndex < ScndCtrlPos && field_up && RelayTimer > SCDelay)
            {
                ++FieldStepIndex;
                raise_sound(32);
                changed = true;
            }
            else if (FieldStepIndex > ScndCtrlPos && !ezt && RelayTimer > SCDDelay)
            {
                --FieldStepIndex;
                raise_sound(32);
                changed = true;
            }
        }

        int const s = ResistorStepIndex;
        auto const& next = resistor_step(*this, s + 1);
        bool const et22_change = TrainType == trainkind_et22 && BranchChangePending;
        bool const up = s < 64 && (step.ControllerPosition < MainCtrlPos ||
                                   (next.ControllerPosition == MainCtrlPos && s < RListSize) || et22_change);
        // running backwards only so many branches may be connected in parallel
        bool const backwards_limit =
            ActiveDir < 0 && TrainType != trainkind_pseudodiesel && next.ParallelBranches > BackwardsBranchesAllowed;
        // fast progression runs over the resistive steps to a running one at once
        bool const fast = resistor_step(*this, MainCtrlPos).Resistance == 0.0 && MainCtrlPos > 0 &&
                          MainCtrlPos < MCPN && FSCircuit == 1;
        if (up)
        {
            bool const high_range = ImaxLo < ImaxHi && ImaxActive > ImaxLo;
            if (backwards_limit || (high_range && next.ParallelBranches > 1))
            {
                // no step into more parallel branches
            }
            else if (fast)
            {
                ++ResistorStepIndex;
                changed = changed || MainCtrlPos - s == 1;
                if (next.Resistance == 0.0)
                {
                    raise_sound(17);
                }
            }
            else if (RelayTimer > SCDelay && step_up)
            {
                bool advanced = false;
                if (et22_change)
                {
                    // the branches are changed over; the change ends after a while
                    if (RelayTimer > 4.0 * SCDelay)
                    {
                        BranchChangePending = false;
                    }
                }
                else if (TrainType == trainkind_et22 && MainCtrlPos > 1 &&
                         next.ParallelBranches > step.ParallelBranches)
                {
                    ++ResistorStepIndex;
                    BranchChangePending = true;
                    advanced = true;
                }
                else
                {
                    ++ResistorStepIndex;
                    advanced = true;
                }
                if (advanced)
                {
                    changed = true;
                    if (step.Resistance == 0.0 && next.Resistance > 0.0)
                    {
                        raise_sound(16);
                    }
                    if (next.Resistance == 0.0 && next.ControllerPosition != MCPN)
                    {
                        raise_sound(17);
                    }
                }
            }
        }
        else if (step.ControllerPosition <= MainCtrlPos)
        {
            // a unit's camshaft turns only forwards
            if (step.Resistance > 0.0 && FieldStepIndex > 0 && !ezt && RelayTimer > SCDDelay)
            {
                --FieldStepIndex;
                raise_sound(32);
                changed = true;
            }
        }
        else if (s > 0)
        {
            bool const below_runs = resistor_step(*this, s - 1).Resistance == 0.0;
            if (fast || (RelayTimer > SCDDelay && !ezt))
            {
                --ResistorStepIndex;
                changed = true;
                if (below_runs)
                {
                    raise_sound(16);
                }
            }
        }
    }

    if (changed)
    {
        RelayTimer = 0.0;
    }
    return changed;
}
