// Traction of vehicles with inverter-fed induction motors and of
// diesel-electric vehicles.
//
// The induction motor: a smoothed force demand (ForceRamp) becomes the force
// the inverters realise within the limits of power, adhesion-free break-down
// force and supply; the machine equations then give the slip and supply
// frequency, flux, currents, torque and powers, and the line current with the
// share held back while feeding back into a line at its highest voltage.
//
// The diesel-electric vehicle: the engine speed follows the controller, the
// force follows a straight line up to the speed where the generator's power
// runs out and the power hyperbola above it, the generator's current and
// voltage follow from the motors' torque, and the automatic relay steps the
// motors' field shunt.
#include <algorithm>
#include <cmath>

#include "core/coupling_flags.h"
#include "physics/vehicle_parameters.h"

namespace
{

// 2π as the single-precision constant the motor model was tuned with.
constexpr double two_pi_f = static_cast<double>(6.2831854820251465f);

// a / b, and 0 where b is 0: constants a definition leaves out are 0.
double ratio(double a, double b)
{
    // Catches an exact 0 only; a tiny divisor still gives a huge quotient.
    return (b != 0.0) ? a / b : 0.0;
}

// A standing vehicle counts as moving forwards, so the result is never 0 and a force multiplied by
// it does not vanish at a standstill.
double sign_of_velocity(TVehicleParameters const& Vehicle)
{
    return (Vehicle.Velocity >= 0.0) ? 1.0 : -1.0;
}

// An index outside the table yields a default row, which lets callers pass controller positions
// unchecked. The row is static, so the returned reference stays valid. The three lookups below
// work alike.
DieselElectricPosition const& de_row(TVehicleParameters const& Vehicle, int Index)
{
    static DieselElectricPosition const none{};
    return (Index >= 0 && Index < static_cast<int>(Vehicle.DEList.size())) ? Vehicle.DEList[Index] : none;
}

ShuntStage const& shunt_stage(TVehicleParameters const& Vehicle, int Index)
{
    static ShuntStage const none{};
    return (Index >= 0 && Index < static_cast<int>(Vehicle.DEShuntTable.size())) ? Vehicle.DEShuntTable[Index] : none;
}

ShuntingPosition const& shunting_row(TVehicleParameters const& Vehicle, int Index)
{
    static ShuntingPosition const none{};
    return (Index >= 0 && Index < static_cast<int>(Vehicle.ShuntingTable.size())) ? Vehicle.ShuntingTable[Index]
                                                                                  : none;
}

MotorCharacteristic const& motor_row(TVehicleParameters const& Vehicle, int Index)
{
    static MotorCharacteristic const none{};
    return (Index >= 0 && Index < static_cast<int>(Vehicle.MotorParamTable.size())) ? Vehicle.MotorParamTable[Index]
                                                                                    : none;
}

double train_brake_demand(TVehicleParameters const& Vehicle)
{
    return Vehicle.Brake ? Vehicle.Brake->IndirectBrakePressure() : 0.0;
}

void set_brake_suppression(TVehicleParameters& Vehicle, double Share)
{
    if (Vehicle.Brake)
    {
        Vehicle.Brake->SetTrainBrakeSuppression(Share);
    }
}

// Active is renewed near the end of InductionMotorForce, so a count taken at its start reflects
// the previous step.
int active_inverters(TVehicleParameters const& Vehicle)
{
    return static_cast<int>(std::count_if(Vehicle.Inverters.begin(), Vehicle.Inverters.end(),
                                          [](InverterState const& Inverter) { return Inverter.Active; }));
}

// Closed doors still hold the vehicle while a permit is needed and given on either side.
bool doors_hold(TVehicleParameters const& Vehicle)
{
    auto const& doors = Vehicle.Doors;
    return !doors[0].IsClosed || !doors[1].IsClosed ||
           (Vehicle.DoorNeedPermit && (doors[0].Permit || doors[1].Permit));
}

// --- the induction motor ----------------------------------------------------------------------

// Everything the motor model keeps goes to 0 while the main circuit is off.
void reset_induction_motor(TVehicleParameters& Vehicle)
{
    // SwitchedOn and the fault flags are left alone. Since Active is cleared, the first step after
    // a reset counts no active inverter and keeps the force at 0; force can build up from the step
    // after.
    for (auto& inverter : Vehicle.Inverters)
    {
        inverter.Demand = 0.0;
        inverter.Active = false;
    }
    Vehicle.MotorCurrent = 0.0;
    Vehicle.MotorTorque = 0.0;
    Vehicle.WheelTorque = 0.0;
    Vehicle.AxleForce = 0.0;
    Vehicle.TractionForce = 0.0;
    Vehicle.LineCurrent = 0.0;
    Vehicle.ForceRamp = 0.0;
    Vehicle.EnginePower = 0.0;
    Vehicle.eimv = TInductionMotorValues{};
    set_brake_suppression(Vehicle, 0.0);
    Vehicle.InverterSoundPitch = 0.0;
}

// The secondary controller sets the speed the speed-control unit holds.
void speed_lever(TVehicleParameters& Vehicle, double dt)
{
    double& setting = Vehicle.SpeedLeverSetting;
    double& timer = Vehicle.SpeedLeverTimer;
    // Here the lever's positions are commands: 0 clears, 1 lowers and 3 raises the setting by 10,
    // 2 puts the setting into force, 4 selects Vmax.
    if (Vehicle.SCPN == 4 && Vehicle.SpeedCtrlTypeTime)
    {
        // Taken before the switch, so a value changed below shows in the active flag at the next
        // call.
        Vehicle.SpeedCtrlActive = Vehicle.SpeedCtrlValue > 0.0;
        switch (Vehicle.ScndCtrlPos)
        {
        case 0:
            setting = 0.0;
            Vehicle.SpeedCtrlValue = 0.0;
            // A timer preset to 10 lets the next move to position 1 or 3 act at once, as long as
            // SpeedCtrlDelay is below 10.
            timer = 10.0;
            break;
        case 1:
        case 3:
            // While the lever is held, the setting moves once per delay and stays within 0 and
            // Vmax: with Vmax 125, 120 goes up to 125. SpeedCtrlValue does not follow until
            // position 2 is reached.
            if (timer > Vehicle.SpeedCtrlDelay)
            {
                timer = 0.0;
                setting = (Vehicle.ScndCtrlPos == 1) ? std::max(setting - 10.0, 0.0)
                                                     : std::min(setting + 10.0, Vehicle.Vmax);
            }
            else
            {
                timer += dt;
            }
            break;
        case 2:
            timer = 10.0;
            Vehicle.SpeedCtrlValue = setting;
            break;
        case 4:
            setting = Vehicle.Vmax;
            Vehicle.SpeedCtrlValue = Vehicle.Vmax;
            timer = 10.0;
            break;
        default:
            break;
        }
    }
    else if (Vehicle.SCPN > 1)
    {
        // In this branch the setting remembers the lever's position, not a speed. The new value
        // counts once the lever has rested longer than the delay: position 5 of 10 with Vmax 120
        // gives 60.
        if (Vehicle.ScndCtrlPos == setting)
        {
            timer += dt;
            if (timer > Vehicle.SpeedCtrlDelay)
            {
                float const share = static_cast<float>(Vehicle.ScndCtrlPos) / static_cast<float>(Vehicle.SCPN);
                Vehicle.SpeedCtrlValue = std::trunc(share * static_cast<float>(Vehicle.Vmax));
            }
        }
        else
        {
            timer = 0.0;
            setting = Vehicle.ScndCtrlPos;
        }
        Vehicle.SpeedCtrlActive = Vehicle.SpeedCtrlValue > 0.0;
    }
}

// Whether the motors brake electrically: open doors hold the train with the
// electric brake, the train brake and the independent brake ask for it.
void braking_mode(TVehicleParameters& Vehicle, double b, bool L)
{
    // The order of the tests matters: doors come first, then the two ways to release, then the
    // ways to apply. If none matches, the flag keeps its state, which gives the thresholds a dead
    // band: with no other demand or request, a blending of 0.015 neither releases nor applies.
    bool& flag = Vehicle.DynamicBrakeFlag;
    double const blending = Vehicle.BlendingBrakeDemand;
    if (doors_hold(Vehicle))
    {
        flag = true;
    }
    else if (b < 0.25 && !L && !(blending >= 0.01))
    {
        flag = false;
    }
    else if (b < 0.25 && Vehicle.BlendingBrakeRequest && Vehicle.LocalBrakePosA < 0.01)
    {
        flag = false;
    }
    else if ((Vehicle.BrakePress > 0.25 && b > 0.25) || L || blending > 0.02)
    {
        flag = true;
    }
}

// The share of the power the motors may deliver at the supply's voltage.
double inverter_power_limit(TVehicleParameters const& Vehicle)
{
    // A zero p or cfu makes the limit 0 rather than infinite, and so leaves no tractive power.
    double const limit = ratio(ratio((Vehicle.Imax - Vehicle.I0) * Vehicle.MotorVoltage * 0.001 * two_pi_f * Vehicle.cim,
                                     Vehicle.p),
                               Vehicle.cfu);
    return std::min(limit, Vehicle.Pmax);
}

// The value of the inverter sound at the supply frequency: the rows of DEList
// map frequency (EngineRpm) to the value (PositionPower). Beyond the last
// filled row there is nothing to interpolate towards, and the sound is 0.
double inverter_sound_pitch(TVehicleParameters const& Vehicle)
{
    // RListSize comes from the definition and may exceed the table, so the smaller number counts.
    int const n = std::min(Vehicle.RListSize, static_cast<int>(Vehicle.DEList.size()));
    double const f = std::abs(Vehicle.eimv.fp);
    if (n <= 0 || std::abs(Vehicle.eimv.If) <= 1.0 || f <= 0.0001)
    {
        return 0.0;
    }
    // Takes the first segment whose upper end reaches f: between rows 10 -> 1 and 20 -> 2 a
    // frequency of 15 gives 1.5. Below the first row the first segment is extended.
    for (int i = 0; i + 1 < n; ++i)
    {
        auto const& low = Vehicle.DEList[i];
        auto const& high = Vehicle.DEList[i + 1];
        if (f <= high.EngineRpm)
        {
            // At least 1, so two rows with the same frequency do not divide by 0.
            double const span = std::max(high.EngineRpm - low.EngineRpm, 1.0);
            return low.PositionPower + (high.PositionPower - low.PositionPower) * (f - low.EngineRpm) / span;
        }
    }
    return 0.0;
}

// --- the diesel-electric vehicle ----------------------------------------------------------

// The force of the straight line up to the hyperbola's start, scaled by Share.
double straight_line_force(TVehicleParameters const& Vehicle, double LastPower, double v, double Share)
{
    // Starts at Ftmax and, with Cr at 1, meets the hyperbola at Vhyp. For Ftmax 300000, a
    // hyperbola force of 150000 at Vhyp 10 and v 5, the result is 225000 times Share.
    double const Ftmax = Vehicle.Ftmax;
    return (Ftmax - (Ftmax - 1000.0 * LastPower / (Vehicle.Vhyp + Vehicle.Vadd)) * (v / Vehicle.Vhyp) / Vehicle.Cr) *
           Share;
}

double hyperbola_force(TVehicleParameters const& Vehicle, double Power, double v)
{
    return 1000.0 * Power / (Vehicle.Vadd + v) / Vehicle.Cr;
}

// The automatic relay of the field shunt: the stage follows the current or
// the speed by the relay's kind.
int shunt_stage_step(TVehicleParameters& Vehicle, int s, double x, double P)
{
    // Returns the new stage without storing it. In the simple kinds the test for stepping down
    // already sees a stage just stepped up, so the thresholds of neighbouring stages must not
    // overlap if the step is to hold.
    double const I = Vehicle.MotorCurrent;
    double const V = Vehicle.Speed;
    int const top = Vehicle.SCPN;
    int const position = Vehicle.MainCtrlPos;
    auto up = [&](int Stage) { return shunt_stage(Vehicle, Stage).ShuntUp; };
    auto dn = [&](int Stage) { return shunt_stage(Vehicle, Stage).ShuntDown; };
    // Low controller positions cap the stage: position 9 brings stage 4 down to 2, position 7
    // brings any stage to 0.
    auto limit_low_positions = [&] {
        if (position < 11)
        {
            s = std::min(s, 2);
        }
        if (position < 8)
        {
            s = 0;
        }
    };
    switch (Vehicle.RelayType)
    {
    // Falling current steps up, rising current steps down. The power share x scales both
    // thresholds: with x 0.5 and a limit of 400, the step up comes at 200.
    case 0:
        if (s < top && I <= x * up(s))
        {
            ++s;
        }
        if (s > 0 && x * dn(s) <= I)
        {
            --s;
        }
        break;
    case 1:
        if (s < top && V > up(s))
        {
            ++s;
        }
        if (s > 0 && V < dn(s))
        {
            --s;
        }
        break;
    // Steps up by speed, but just while the power stays below 99 % of what is available; steps
    // back by current.
    case 2:
        if (s < top && V > up(s) && Vehicle.EnginePower < 0.99 * P)
        {
            ++s;
        }
        if (s > 0 && I > dn(s))
        {
            --s;
        }
        break;
    // Uses the speed at the wheel rim, turned into km/h by 3.6, and steps up in the last
    // controller position alone. The step also pulls the engine speed down, for example from 15 to
    // 10.95 revolutions per second.
    case 41: {
        double const v = Vehicle.WheelRotation * two_pi_f * 0.5 * Vehicle.D * Vehicle.CabDir;
        if (s < top && position == Vehicle.MCPN && 3.6 * v > up(s))
        {
            ++s;
            Vehicle.EngineSpeed *= 0.73;
        }
        if (s > 0 && I > dn(s))
        {
            --s;
        }
        break;
    }
    // Above position 10 the stage rises by current and falls by speed, but not below 1. At 10 and
    // below, stage 1 is left by current against row 0, and higher stages by speed against their
    // own row.
    case 45:
        if (position > 10)
        {
            if (s < top && I < up(s))
            {
                ++s;
            }
            if (s > 1 && V < dn(s - 1))
            {
                --s;
            }
        }
        if (s > 0 && position < 11)
        {
            if (s == 1 && I > dn(0))
            {
                s = 0;
            }
            else if (s > 1 && V < dn(s))
            {
                --s;
            }
        }
        limit_low_positions();
        break;
    // The rows work in pairs: even ones hold currents, odd ones speeds. Stage 1 steps up when the
    // current is under row 0's limit and the speed over row 1's; it steps down when the current is
    // over row 2's limit and the speed under row 1's.
    case 46: {
        bool stepped = false;
        if (s < top && position >= 12)
        {
            bool const even = (s % 2) == 0;
            if ((even && I < up(s)) || (!even && I < up(s - 1) && V > up(s)))
            {
                ++s;
                stepped = true;
            }
        }
        if (!stepped && s > 0 && position < 12 && V < 50.0)
        {
            bool const even = (s % 2) == 0;
            if ((even && I > dn(s)) || (!even && I > dn(s + 1) && dn(s) > V))
            {
                --s;
            }
        }
        limit_low_positions();
        break;
    }
    default:
        break;
    }
    return s;
}

} // namespace

double TVehicleParameters::ElectricBrakeDemand() const
{
    // This handle asks for the electric brake from position 4 on, and a missing handle asks for
    // nothing; otherwise the independent brake's position is the demand.
    if (BrakeHandle == brakehandle_mhz_en57)
    {
        return (BrakeCtrlPosR < 4.0 || !Handle) ? 0.0 : Handle->EPCommand(BrakeCtrlPosR);
    }
    return LocalBrakePosA;
}

bool TVehicleParameters::AutoSanding(bool Request, bool Send)
{
    bool const wanted = Request && SandingAuto;
    // Nothing to do while the request stands, so this can be called at every step.
    if (wanted == SandingAutoRequest)
    {
        return false;
    }
    bool changed = false;
    if (!wanted)
    {
        SandingAutoRequest = false;
        changed = true;
    }
    else if (SandAmount > 0.0)
    {
        SandingAutoRequest = true;
        changed = true;
    }
    // Reached without sand too: the request then stays unset, the result is false, and the next
    // call tries again. Manual sanding is kept whatever the automatic request does.
    SetSandbox(SandingManual || SandingAutoRequest, Send ? 1 : 0);
    return changed;
}

void TVehicleParameters::InductionMotorSupplyCheck()
{
    if (!Mains)
    {
        return;
    }
    // The highest available voltage counts, so a vehicle with lowered pantographs can live on its
    // neighbour. The heating coupling contributes while the heating is switched on.
    double const coupled = std::max(CoupledVoltage(coupling_highvoltage),
                                    HeatingSwitch ? CoupledVoltage(coupling_heating) : 0.0);
    double const supply = std::max(PantographVoltage, coupled);
    auto const& limits = EnginePowerSource.CollectorParameters;
    // The upper limit has a margin of 200 V: a MaxV of 4000 trips above 4200. The lower one has
    // none.
    if (supply < limits.MinV || supply > limits.MaxV + 200.0)
    {
        // The incident is recorded if the switch call reports success, not for the mere attempt.
        if (SetMainSwitch(false, (TrainType == trainkind_ezt) ? 1 : 0))
        {
            IncidentFlag = true;
        }
    }
}

void TVehicleParameters::InductionMotorForce(double dt)
{
    auto const& vigilance = SecuritySystem;
    // Holding the acknowledge button below the vigilance system's minimum speed cuts the motors
    // just as an open main switch does.
    if (!Mains || (vigilance.AwareSystemSifa && vigilance.AcknowledgePressed && vigilance.LastVel < vigilance.AwareMinSpeed))
    {
        reset_induction_motor(*this);
        return;
    }

    int const active = active_inverters(*this);
    InverterShare = ratio(active, InvNo);
    // Has to precede the power limit below, which is capped by Pmax. A single point is no curve
    // and leaves Pmax as it is.
    if (PmaxList.size() > 1)
    {
        Pmax = InterpolateCurve(PmaxList, Speed);
    }

    speed_lever(*this, dt);

    double const b = train_brake_demand(*this);
    bool const L = CabOccupied != 0 && LocHandle && LocHandle->ControlPressure() > 0.25;
    braking_mode(*this, b, L);

    double const s = sign_of_velocity(*this);
    double const c = b * abed;
    double target = 0.0;
    double k = 0.0;
    if (DynamicBrakeFlag)
    {
        double r = 0.0;
        // Fmax and Fr still hold the previous step's results here, Fr being the force realised. r
        // is therefore the share of the wanted braking the motors achieved, and it stays 0 unless
        // they really worked against the motion.
        if (s * eimv.Fmax * CabDir < -1.0)
        {
            r = std::clamp(ratio(-s * CabDir * eimv.Fr, ratio(std::max(c, std::max(0.01, b)) * Fh, MaxLBP)), 0.0, 1.0);
        }
        // Rounded to steps of 0.05 so that the air brake is not corrected for every small change,
        // then reduced by a tenth below full effort: 0.62 becomes 0.6 and then 0.54, while 0.98
        // becomes 1.
        double q = std::round(20.0 * r) / 20.0;
        if (q < 0.975)
        {
            q *= 0.9;
        }
        set_brake_suppression(*this, std::clamp(q, 0.0, 1.0));
        // One inactive inverter is enough to give up electric braking altogether.
        bool const some_inactive = active < static_cast<int>(Inverters.size());
        if ((b > 0.25 && abed < 0.001) || some_inactive)
        {
            eimv.Fzad = 0.0;
            target = 0.0;
        }
        else
        {
            // Fades the electric brake out at low speed: with Vh0 5 and Vh1 15, a speed of 10
            // leaves half. Without a proper range it switches at Vh1, which also avoids dividing
            // by 0.
            double const fade = (Vh1 > Vh0) ? std::clamp((Speed - Vh0) / (Vh1 - Vh0), 0.0, 1.0)
                                            : ((Speed >= Vh1) ? 1.0 : 0.0);
            // Negative values mean braking. ForceRamp follows the target, which includes blending
            // and the fade; Fzad records the demand without them.
            eimv.Fzad = -std::min(std::max(ratio(c, MaxLBP), ElectricBrakeDemand()), 1.0);
            target = -std::max(BlendingBrakeDemand, std::min(ratio(c, MaxLBP), 1.0)) * fade;
        }
        k = 5.0;
    }
    else
    {
        eimv.Fzad = std::max(EimcValue, 0.0);
        target = eimv.Fzad;
        // Makes the force proportional to F0 instead of to the force available in the previous
        // step: F0 300, Fful 150 and a demand of 0.4 give 0.8, and 0.8 of 150 is 0.4 of 300.
        if (Flat && F0 * eimv.Fful > 0.0)
        {
            target = std::min(F0 * eimv.Fzad / eimv.Fful, 1.0);
        }
        set_brake_suppression(*this, 0.0);
        k = 4.0;
    }

    // Overrides either mode, with the fastest ramp of the three, so that the wheels can regain
    // grip.
    if (WheelSlip)
    {
        target = 0.0;
        k = 10.0;
    }
    // Called without slip as well, because that call withdraws the sanding request.
    AutoSanding(WheelSlip, true);

    // The ramp is skipped here: with no inverter working the force demand is gone at once.
    if (active == 0)
    {
        target = 0.0;
        ForceRamp = 0.0;
    }
    // The clamp limits the slope to 0.24 * k per second: 0.96 in traction, 1.2 in braking, 2.4 in
    // slip. Closer than 0.02 to the target the change shrinks with the remaining difference.
    ForceRamp += std::clamp(target - ForceRamp, -0.02, 0.02) * 12.0 * k * dt;

    // the supply's limits
    double const Uz = DynamicBrakeFlag ? Uzh : Uzmax;
    double const fc = DynamicBrakeFlag ? fcfuH : fcfu;
    eimv.Uzsm = std::min(MotorVoltage - DU, Uz);
    // Up to this frequency the voltage can grow along with the frequency; above it the voltage
    // stays at its limit and the flux falls.
    eimv.fkr = ratio(eimv.Uzsm, fc);
    eimv.Pmax = (ForceRamp < 0.0) ? Ph : inverter_power_limit(*this);

    // Uses the slip share of the previous step, as the new one depends on the result. The flux
    // enters the break-down force squared: at twice the frequency fkr, with fc equal to cfu, a
    // quarter of the force is left.
    double const flux_share =
        std::min(ratio(eimv.fkr, std::max(dfmax, std::abs(EngineSpeed) * p + dfmax * eimv.ks)), 1.0) * ratio(fc, cfu);
    eimv.Fkrt = ratio(dfmax * dfic * cim * 0.001 * flux_share * flux_share * TransRatio * NPoweredAxles * 2.0, D);

    // the force limits
    if (ForceRamp < 0.0)
    {
        // Keeps the power limit finite at a standstill. The factor 3.6 below turns kW and km/h
        // into kN: 3000 kW at 90 km/h allow 120 kN.
        double const S = (Speed > 0.0) ? Speed : 0.001;
        double const power_limit = Ph * 3.6 / S;
        double const rho = eimclf ? -std::sqrt(1.0 - 4.0 * ForceRamp) / std::sqrt(5.0) : ForceRamp;
        eimv.Fful = std::min({Fh, eimv.Fkrt, power_limit});
        // The factors -s and CabDir turn the force against the motion, seen from the occupied
        // cab's direction.
        eimv.Fmax = std::min({-Fh * ForceRamp, eimv.Fkrt, power_limit}) * (-s) * CabDir;
        eimv.Fr = std::min({-Fh * rho, eimv.Fkrt, power_limit}) * (-s) * CabDir;
        if (InverterShare < 1.0)
        {
            eimv.Fful = 0.0;
        }
    }
    else
    {
        double const rho = eimclf ? std::sqrt(1.0 + 4.0 * ForceRamp) / std::sqrt(5.0) : ForceRamp;
        // The smallest of the power hyperbola, a line falling with speed and the break-down force.
        // Speeds below 1 count as 1, which bounds the hyperbola at a standstill.
        eimv.Fful = std::min({eimv.Pmax * 3.6 / std::max(Speed, 1.0), F0 - a1 * Speed, eimv.Fkrt});
        eimv.Fmax = ForceRamp * eimv.Fful;
        eimv.Fr = rho * eimv.Fful;
    }

    for (auto& inverter : Inverters)
    {
        // The order matters: Demand uses the Active state of the previous step, a fault under load
        // needs that Demand, and the new Active takes effect in the next step's count.
        inverter.Demand = inverter.Active ? ForceRamp : 0.0;
        inverter.Fault = inverter.FaultAlways || (inverter.FaultUnderLoad && inverter.Demand != 0.0);
        inverter.Active = inverter.SwitchedOn && !inverter.Fault;
    }

    // the machine equations
    double const shaft = CabDir * EngineSpeed * p; // electrical frequency of the rotor
    // Has to come before Fr is overwritten at the end. The force's share of the break-down force
    // sets the slip: a share of 0.5 with dfmax 2 adds 1 to a shaft frequency of 40, and -0.5 gives
    // 39 in braking.
    eimv.ks = ratio(eimv.Fr, eimv.Fkrt);
    eimv.df = eimv.ks * dfmax;
    eimv.fp = eimv.df + shaft;
    // Beyond fkr the flux falls with the frequency, so that the voltage computed next stays at
    // Uzsm in size.
    eimv.pole = (eimv.fkr >= std::abs(eimv.fp)) ? ratio(fc, cfu) : ratio(ratio(eimv.Uzsm, cfu), std::abs(eimv.fp));
    eimv.Us = eimv.fp * eimv.pole * cfu;
    // The sign of the slip carries through to current, torque and power, so braking makes them
    // negative without a separate branch.
    eimv.Ic = (eimv.fp - shaft) * dfic * eimv.pole;
    eimv.If = eimv.Ic * icif;
    eimv.M = eimv.Ic * eimv.pole * cim;
    eimv.Ipoj = ratio(eimv.Ic * NPoweredAxles * InverterShare * eimv.Us, MotorVoltage - DU) + I0;
    eimv.Pm = ActiveDir * eimv.M * NPoweredAxles * InverterShare * EngineSpeed * two_pi_f / 1000.0;
    eimv.Pe = eimv.Ipoj * MotorVoltage / 1000.0;
    eimv.eta = ratio(eimv.Pm, eimv.Pe);
    MotorCurrent = eimv.If;

    // feeding back into a line at its highest voltage is cut back
    double const line_max = EnginePowerSource.CollectorParameters.MaxV;
    // While current is drawn the held-back share decays fastest, and while feeding back below the
    // line's maximum at half that rate.
    if (eimv.Ipoj >= 0.0)
    {
        RegenerationLimit *= 1.0 - 2.0 * dt;
    }
    else if (std::abs(MotorVoltage) < line_max)
    {
        RegenerationLimit *= 1.0 - dt;
    }
    else
    {
        // Rises at once with the voltage but falls slowly, so the feedback does not swing. At
        // exactly the line's maximum the share is at least 100 * 0.007 = 0.7.
        RegenerationLimit =
            std::max((std::abs(MotorVoltage) - (line_max - 100.0)) * 0.007, (1.0 - 0.2 * dt) * RegenerationLimit);
    }
    EnginePower = std::abs(eimv.Us * eimv.Ic * NPoweredAxles) / 1000.0;
    // A held-back share of 0 passes the whole current, 0.7 passes 0.3 of it.
    LineCurrent = (std::min(0.99 - RegenerationLimit, 0.99) + 0.01) * eimv.Ipoj;

    InverterSoundPitch = inverter_sound_pitch(*this);

    MotorTorque = CabDir * eimv.M;
    WheelTorque = MotorTorque * TransRatio * TransEff;
    AxleForce = ratio(2.0 * WheelTorque, D);
    TractionForce = NPoweredAxles * AxleForce * InverterShare;
    // From here on Fr is the realised force in kN, which the next step compares with the wanted
    // braking.
    eimv.Fr = CabDir * TractionForce / 1000.0;
}

double TVehicleParameters::InductionMotorBrakingCurrent() const
{
    return EngineType == enginekind_induction_motor ? eimv.If : 0.0;
}

double TVehicleParameters::InductionMotorLineCurrent() const
{
    return EngineType == enginekind_induction_motor ? LineCurrent : 0.0;
}

bool TVehicleParameters::EngineFuelSupplied() const
{
    return FuelPumpActive;
}

bool TVehicleParameters::GeneratorExcited() const
{
    return Mains && EngineFuelSupplied();
}

void TVehicleParameters::DieselElectricEngineSpeed(double dt)
{
    double target = 0.0;
    if (Mains && EngineFuelSupplied())
    {
        double const top = de_row(*this, MCPN).EngineRpm;
        if (EIMCtrlType < 1)
        {
            // A tripped pressure switch brings the engine down to the speed of position 0 whatever
            // the handle says.
            target = de_row(*this, PressureSwitchTripped ? 0 : MainCtrlPos).EngineRpm;
        }
        else
        {
            double const idle = de_row(*this, 0).EngineRpm;
            // Runs from idle to top speed in proportion: 600 and 1500 with a demand of 0.5 give
            // 1050, or 17.5 per second after the division by 60.
            target = idle + (top - idle) * std::max(EimcValue, 0.0);
        }
        target /= 60.0;
        if (HeatingSwitch && HeatingP > 0.0 && HeatingRPM > 0.0)
        {
            // Heating raises a low engine speed but does not push it past the top position's.
            target = std::max(target, std::min(HeatingRPM, top) / 60.0);
        }
        // Half the current's share, plus a part for the speed still missing, plus 0.2: full
        // current at the target speed gives 0.7.
        EngineFill = std::clamp(ratio(std::abs(MotorCurrent), de_row(*this, MCPN).MaxCurrent) * 0.5 +
                                    (target - EngineSpeed) * 0.35 + 0.2,
                                0.05, 1.0);
    }
    else
    {
        EngineFill = 0.0;
    }

    if (EngineSpeed != target)
    {
        double const old = EngineSpeed;
        double const rate = (EngineSpeed < target) ? 1.0 : -RPMDecRate;
        // The upper bound stops a rising engine at its target. An EngineAIM of 0 gives no change
        // of speed at all.
        EngineSpeed = std::clamp(EngineSpeed + ratio(dt, EngineAIM) * rate, 0.0, std::max(old, target));
        // Snapping to the target ends the adjustment, which an exact comparison guards.
        if (std::abs(EngineSpeed - target) < 0.001)
        {
            EngineSpeed = target;
        }
    }
}

void TVehicleParameters::DieselElectricLineContactors()
{
    EnginePower = 0.0;
    // The contactors close in the first power position only but stay closed in higher ones. Once
    // they have dropped out, the controller must therefore pass through that position again. The
    // test for opening comes second and wins.
    if (Mains && MainControllerPowerPosition() == 1)
    {
        LineContactors = true;
    }
    if (!(MainCtrlPos > CombinedControllerBrakePositions() && TractionAllowed()))
    {
        LineContactors = false;
    }
}

void TVehicleParameters::DieselElectricForce(double)
{
    // Rim speed in m/s, positive in the occupied cab's direction; it includes wheel slip, unlike
    // Speed.
    double const v = WheelRotation * two_pi_f * 0.5 * D * CabDir;
    double const last = de_row(*this, MCPN).PositionPower;

    double F = 0.0;
    double P = 0.0;
    double Ilim = 0.0;
    double Ugen = 0.0;
    double x = 1.0;
    if (EIMCtrlType >= 1)
    {
        // The demand d sets current and force, while e, held back by an engine still running up,
        // limits voltage and power.
        double const d = std::max(EimcValue, 0.0);
        double const e = std::min(EngineRelativeSpeed(), d);
        auto const& row = de_row(*this, MCPN);
        Ilim = d * row.MaxCurrent;
        Ugen = e * row.MaxVoltage;
        P = last * e;
        if (LineContactors)
        {
            F = (Vhyp * e > v) ? straight_line_force(*this, last, v, d) : hyperbola_force(*this, P, v);
        }
        x = ratio(P, last);
    }
    else if (!ShuntModeActive)
    {
        auto const& row = de_row(*this, MainCtrlPos);
        // Heating takes its power first, and traction gets what is left, not less than 0.
        double const available = std::max(PWR - (HeatingSwitch ? HeatingP : 0.0), 0.0);
        Ugen = row.MaxVoltage;
        Ilim = row.MaxCurrent;
        // The position's power in proportion to the actual engine speed: 1200 kW at 1500 rpm
        // become 960 kW at 20 revolutions per second.
        double const dynamic = (row.EngineRpm > 0.0) ? EngineSpeed * 60.0 / row.EngineRpm * row.PositionPower : 0.0;
        P = std::min(dynamic, available);
        x = ratio(dynamic, last);
        if (LineContactors)
        {
            F = (Vhyp * ratio(available, last) > v) ? straight_line_force(*this, last, v, x)
                                                    : hyperbola_force(*this, P, v);
        }
        // Set anew after the force is found: the line above needed the share before the heating
        // limit, the field shunt relay needs the share really available.
        x = ratio(P, last);
    }
    else
    {
        // ShuntMode blends two pairs of table values, 0 taking W0 and W2, 1 taking W1 and W3.
        if (LineContactors)
        {
            double const sigma = ShuntMode;
            auto const& row = shunting_row(*this, MainCtrlPos);
            MotorVoltage = (1.0 - sigma) * row.W0 + sigma * row.W1;
            P = EngineRelativeSpeed() * sigma * row.W3 + (1.0 - sigma) * row.W2;
            // The added 1.6 bounds the force at a standstill: 100 kW give 62500 N.
            F = 1000.0 * P / (std::abs(v) + 1.6);
        }
        else
        {
            MotorVoltage = 0.0;
        }
        Ugen = 0.0;
        x = 1.0;
    }

    TractionForce = MotorOverloadRelay ? 0.0 : CabDir * F;
    AxleForce = ratio(TractionForce, NPoweredAxles);
    WheelTorque = D * AxleForce * 0.5;
    MotorTorque = ratio(WheelTorque, TransRatio);

    auto const& motor = motor_row(*this, ScndCtrlPos);
    double const torque = std::abs(MotorTorque);
    // EmfGain serves as the torque where the formula changes: up to it the current grows with the
    // root of the torque, above it linearly. The result is the sum over the powered axles.
    double I = (torque <= motor.EmfGain)
                   ? std::sqrt(std::abs(MotorTorque * motor.EmfSaturation)) * NPoweredAxles
                   : std::abs(ratio(torque, motor.TorqueGain) + motor.TorqueSaturation) * NPoweredAxles;
    MotorCurrent = I;

    if (!ShuntModeActive)
    {
        // The force is cut in the same proportion as the current: a limit of 2000 against 2500
        // leaves 0.8 of it.
        if (I > Ilim)
        {
            TractionForce *= ratio(Ilim, I);
            I = Ilim;
            MotorCurrent = Ilim;
        }
        if (I > 0.0)
        {
            if (Flat)
            {
                MotorVoltage = 1000.0 * P / I;
            }
            else
            {
                bool const stepped = EIMCtrlType < 1;
                double const y = stepped ? MainCtrlPos : 100.0;
                double const n = stepped ? MCPN : 100.0;
                double const load = ratio(I, Ilim);
                // Weighs two generator curves by controller position, the straight one in position
                // 1 and the elliptic one in the last. With Ugen 800 and 0.6 of the current limit
                // they give 320 and 640. Stepless control uses the elliptic one alone.
                double const U = ratio(std::sqrt(std::abs(Ugen * Ugen - (load * Ugen) * (load * Ugen))) * (y - 1.0) +
                                           (1.0 - load) * Ugen * (n - y),
                                       n - 1.0);
                MotorVoltage = std::min(1000.0 * P / I, std::max(0.05 * I, U));
            }
        }
        // With no current the generator shows its full voltage, if it is excited.
        if (MotorVoltage > Ugen || I == 0.0)
        {
            MotorVoltage = GeneratorExcited() ? Ugen : 0.0;
        }
        EnginePower = MotorVoltage * I / 1000.0;
    }
    else
    {
        EnginePower = I * MotorVoltage / 1000.0;
        // Too much power lowers the voltage; too little lowers the force instead, so that force
        // and power agree.
        if (EnginePower > P)
        {
            EnginePower = P;
            MotorVoltage = ratio(1000.0 * P, I);
        }
        else if (EnginePower < P)
        {
            TractionForce *= ratio(EnginePower, P);
        }
    }

    // Outside shunting the current has been limited already, so the relay can trip there only if
    // the position's limit exceeds ImaxActive.
    if (ImaxActive > 1 && I > ImaxActive)
    {
        TripOverloadRelay();
    }
    if (MotorOverloadRelay)
    {
        MotorVoltage = 0.0;
    }

    int stage = ScndCtrlPos;
    // Without traction current, or in shunting, the field shunt is dropped at once, past the
    // relay's thresholds.
    if (!LineContactors || ShuntModeActive)
    {
        stage = 0;
    }
    else if (AutoRelaySwitch)
    {
        stage = shunt_stage_step(*this, stage, x, P);
    }
    // Stored last, so the motor row used above belongs to the old stage. The sound bits are added
    // on a real change, leaving other sounds pending.
    if (stage != ScndCtrlPos)
    {
        ScndCtrlPos = stage;
        SoundFlags |= 40;
    }
}

void TVehicleParameters::DieselElectricIdlePower()
{
    // Adds to the power, so it has to run after DieselElectricForce, which assigns it. With 1000
    // kW in the top position and full engine speed it adds 150 kW.
    EnginePower += EngineRelativeSpeed() * 0.15 * de_row(*this, MCPN).PositionPower;
}
