// Diesel engines with mechanical or hydraulic transmission: the engine's
// torque and fuel, the torque converter with its lock-up clutch, the main
// clutch, the hydrodynamic retarder, the automatic gearbox, the engine
// management of the device step, the oil pressure, and the thermal network of
// engine, oil and cooling water that diesel-electric vehicles share.
#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "core/coupling_flags.h"
#include "core/globals.h"
#include "physics/vehicle_parameters.h"

namespace
{

// Where the retarder sits: on the axle, on the gearbox's input shaft, on the engine.
constexpr int retarder_at_axle = 0;
constexpr int retarder_at_shaft = 1;
constexpr int retarder_at_engine = 2;

// Gives 1, 0 or -1. Equal speeds yield 0, so a friction torque multiplied by it has no direction
// when there is no slip.
double sign_of(double x)
{
    return (x > 0.0) - (x < 0.0);
}

// The gear engaged, as a row of the gear table.
MotorCharacteristic const& engaged_gear(TVehicleParameters const& V)
{
    // An index outside the table falls back to the nearest row, so the reference returned points
    // into the table whatever the gear counter holds.
    int const g = std::clamp(V.FieldStepIndex, 0, static_cast<int>(motor_table_capacity) - 1);
    return V.MotorParamTable[g];
}

// The row of the fuel-demand table the main controller stands at.
ResistorStep const& controller_row(TVehicleParameters const& V)
{
    int const p = std::clamp(V.MainCtrlPos, 0, static_cast<int>(rlist_capacity) - 1);
    return V.RList[p];
}

// Engine turns per axle turn: the final drive, the shunting mode and the gear.
double transmission_ratio(TVehicleParameters const& V)
{
    // The gear's own ratio sits in TorqueSaturation: a TransRatio of 3 with a gear of 2 gives 6
    // engine turns per axle turn. A row holding 0 is neutral and makes the whole ratio 0.
    double const shunt = V.ShuntModeActive ? V.ShuntMode : 1.0;
    return V.TransRatio * shunt * engaged_gear(V).TorqueSaturation;
}

bool low_voltage_supply(TVehicleParameters const& V)
{
    return V.Power24vIsAvailable || V.Power110vIsAvailable;
}

// rev/s the engine idles at during its start.
double start_idle_speed(TVehicleParameters const& V)
{
    // The diesel-electric table is in rev/min, nmin already in rev/s: a first row of 600 gives 10.
    return V.EngineType == enginekind_diesel ? V.nmin : V.DEList[0].EngineRpm / 60.0;
}

// The converter is asked for torque.
bool converter_powered(TVehicleParameters const& V)
{
    return V.EIMCtrlType < 1 ? V.MainCtrlPos > 0 : V.EimcValue > 0.005;
}

// Moves the converter's oil fill and the lock-up clutch by one step, both as fractions from 0 to
// 1. It has to run before DieselEngineStep works out the torques, which are scaled by these two
// values.
void converter_step(TVehicleParameters& V, double n, double dt)
{
    if (!V.IsTC)
    {
        // Without a converter the fill stays 0, which GearboxStep reads in mode 0 as an order to
        // open the main clutch.
        V.ConverterFill = 0.0;
        V.TC_LR = 0.0;
        return;
    }
    bool const powered = converter_powered(V);
    // Between 0.8 and 0.9 of nmin the engine counts as neither running nor stalling, so the fill
    // holds. With nmin at 10 rev/s it fills above 9 and drains below 8.
    bool const running = V.Mains && n > 0.9 * V.nmin;
    bool const stalling = !V.Mains || n < 0.8 * V.nmin;
    // This test comes first: without a torque demand the converter drains below MaxVelANS even
    // though the engine runs. Above that speed a running engine keeps it filled.
    if (!powered && V.Speed < V.MaxVelANS)
    {
        V.ConverterFill -= dt * V.TC_FRD;
    }
    else if (running)
    {
        V.ConverterFill += dt * V.TC_FRI;
    }
    else if (stalling)
    {
        V.ConverterFill -= dt * V.TC_FRD;
    }
    V.ConverterFill = std::clamp(V.ConverterFill, 0.0, 1.0);

    // the lock-up clutch, whose state TC_LR carries
    double const release = powered ? V.TC_LS : V.TC_ULS;
    // Under power the clutch engages and releases about the same speed TC_LS; when coasting it
    // releases only below TC_ULS. With 60 and 40, a vehicle that locked up under power and now
    // coasts at 50 meets neither branch and keeps its state.
    if (V.Speed > V.TC_LS && running && powered)
    {
        // The flag changes at once while TC_LR ramps. The governor in DieselDeviceStep reads the
        // flag, the torque step reads the ramp.
        V.LockUp = true;
        V.TC_LR += dt * V.TC_FRI;
    }
    else if (V.Speed < release || stalling)
    {
        V.LockUp = false;
        V.TC_LR -= dt * V.TC_FRD;
    }
    V.TC_LR = std::clamp(V.TC_LR, 0.0, 1.0);
}

// Approaches a fan's speed to its target, at most 50 up and 100 down per second.
void fan_approach(float& Speed, double Target, double dt)
{
    // The difference is clamped before it is scaled by dt, so the last stretch is a gradual
    // approach: over 0.1 s a fan at 0 with a target of 1000 gains 5, one at 990 gains 1.
    Speed += static_cast<float>(std::clamp(Target - Speed, -100.0, 50.0) * dt);
}

// Runs a fan down by itself.
template <typename T>
void fan_rundown(T& Speed, double Rate, double dt)
{
    // The floor of 0 stops the fan instead of reversing it when Rate * dt exceeds 1.
    Speed *= static_cast<T>(std::max(1.0 - Rate * dt, 0.0));
}

// The temperature alarms of one reading: below Min (5 less with the engine
// running), above Max (8 less once raised); a key of 0 or less is no alarm.
bool too_cold(float T, float Min, bool Mains)
{
    // With Min at 40 the alarm comes below 40 on a stopped engine and below 35 on a running one.
    return Min > 0.f && T < (Mains ? Min - 5.f : Min);
}

bool too_hot(float T, float Max, bool Raised)
{
    // Raised must be the previous result for the same reading. With Max at 90 the alarm comes
    // above 90 and stays until the reading is down to 82.
    return Max > 0.f && (T > Max || (Raised && T > Max - 8.f));
}

} // namespace

// Turns the wheels' rotation into the speed of the transmission's input and runs the engine step
// with the fill that DieselDeviceStep last set.
double TVehicleParameters::DieselEngineSpeedStep(double dt)
{
    double const ns = transmission_ratio(*this) * WheelRotation * ActiveDir;
    return DieselEngineStep(EngineFill, ns, dt);
}

// Advances the engine by one step and returns the torque passed on to the gearbox. It adds up the
// torques on the crankshaft, updates the converter, decides whether the main clutch holds or
// slips, and integrates the speed from what is left over.
double TVehicleParameters::DieselEngineStep(double Fill, double ShaftSpeedIn, double dt)
{
    double const n = EngineSpeed;
    double ns = ShaftSpeedIn * ActiveCab;
    if (engaged_gear(*this).TorqueSaturation < 0.001 || ActiveDir == 0)
    {
        // nothing holds the transmission's input back
        ns = n;
    }
    // Slip is measured against the input speed stored at the end of the last step, so it must be
    // saved before the branches below overwrite ShaftSpeed.
    ShaftSpeedPrev = ShaftSpeed;
    double const sp = ShaftSpeedPrev;

    // the torque curve
    double M = -Mstand;
    if (n > 0.0)
    {
        // A curve needs two points to interpolate; with fewer, the parabola below stands in.
        if (DMList.size() >= 2)
        {
            M = InterpolateCurve(DMList, n) * Fill - Mstand;
        }
        else
        {
            // The parabola peaks at Mmax and falls to Mnmax at DieselNmax. With nMmax 15,
            // DieselNmax 25, Mmax 1000 and Mnmax 800, a speed of 20 gives t = -0.5 and 950 before
            // the fill and Mstand. The two speeds must differ, as their difference is the divisor.
            double const t = (n - nMmax) / (nMmax - DieselNmax);
            M = (Mmax - (Mmax - Mnmax) * t * t) * Fill - Mstand;
        }
        FuelRate = n * FuelConsumptionFactor * Fill;
    }
    else
    {
        FuelRate = 0.0;
    }
    // Stored before the retarder, compression and starter are added, so DieselEnginePower sees
    // only the engine's own net torque.
    MotorTorque = M;
    FuelUsed += FuelRate * dt / 3600.0;
    if (IsRetarder && R_Place == retarder_at_engine)
    {
        M -= RetarderTorque(n, dt);
    }

    // compression holds a nearly stopped engine; the starter turns it
    if (n < nmin / 10.0 && EngineAngle < std::numbers::pi / 2.0)
    {
        // With no fuel the drag is now twice Mstand.
        M -= Mstand;
    }
    if (Starter)
    {
        // The starter is strongest at standstill, Mstand / 0.3 or about 3.3 times the drag, and
        // weakens to about 0.77 times at nmin. An nmin of 0 counts as standstill.
        double const relative = nmin > 0.0 ? std::max(n / nmin, 0.0) : 0.0;
        M += Mstand / (relative + 0.3);
    }
    EngineTorque = M;

    converter_step(*this, n, dt);

    // the converter's torques, and what the lock-up clutch can carry
    double out = 0.0;
    double in = 0.0;
    // Without a converter this exceeds what the main clutch can carry at full engagement, so a
    // slipping clutch takes the first branch below and the converter's torques, both 0, play no
    // part.
    double lockup = 2.0 * engagefriction + 1.0;
    if (IsTC)
    {
        // The speed ratio across the converter, 0 with the output stalled and 1 with both sides
        // equal; the lower bound keeps a standing engine from dividing by zero.
        double const s = sp / std::max(n, 0.01);
        double const T = (n * n * TC_TII + (n - sp) * TC_TIO + sp * sp * TC_TOO) * ConverterFill;
        double k = 1.0;
        if (HTCList.size() < 2)
        {
            if (s >= TC_CP)
            {
                // Above TC_CP the converter no longer multiplies torque: both sides carry the same
                // amount, fading to 0 at equal speeds. With TC_CP 0.85 and s 0.925, k is 0.5.
                k = (1.0 - s) / (1.0 - TC_CP);
                in = k * T;
            }
            else
            {
                // The multiplication falls from TC_TMMax at stall to 1 at TC_CP. With TC_TMMax 2.5
                // and s at half of TC_CP, k is 0.25 * 1.5 + 1 = 1.375.
                double const d = 1.0 - s / TC_CP;
                k = d * d * (TC_TMMax - 1.0) + 1.0;
                in = T;
            }
            out = k * T;
        }
        else
        {
            // With a table k scales the output alone while it is above 1; below 1 it reduces the
            // input as well, so the engine is never loaded with more than T.
            k = InterpolateCurve(HTCList, s);
            out = k * T;
            in = std::min(k, 1.0) * T;
        }
        ConverterRatio = k;
        lockup = TC_LT * TC_LR;
    }
    ConverterTorqueOut = out;
    ConverterTorqueIn = in;

    // the main clutch carries as much as it is engaged: an open clutch
    // leaves the engine free
    double const C = engagefriction * ClutchEngagement;
    // The path is only as strong as its weaker part, either the main clutch or the converter
    // together with its lock-up.
    double const L = std::min(C, std::abs(in) + lockup);
    double next = n;
    double delivered = 0.0;
    if (std::abs(M) <= L && std::abs(sp - n) <= 0.1)
    {
        // it holds: the engine turns with the shaft as far as the torque lets it
        ClutchSlip = 0.0;
        // L - M is the most that can slow the engine and L + M the most that can speed it up. With
        // n 20, M 100, L 300, EngineAIM 10 and dt 0.1 the engine can reach 18 to 24: a shaft at 19
        // is met exactly, one at 17 leaves it at 18.
        next = std::min(std::max(n - (L - M) / EngineAIM * dt, ns), n + (L + M) / EngineAIM * dt);
        delivered = M;
    }
    else
    {
        // Friction acts against the slip: a faster engine drives the shaft, a slower one is driven
        // by it.
        double const sigma = sign_of(n - sp);
        double excess = 0.0;
        if (C <= lockup)
        {
            // The lock-up outlasts the main clutch, so the converter turns as one with the engine
            // and all slip is in the main clutch.
            ShaftSpeed = n;
            delivered = sigma * C;
            excess = M - sigma * C;
        }
        else if (C <= std::abs(out) + lockup)
        {
            ShaftSpeed = n - (ns - n) * (C - lockup) / out;
            delivered = sigma * C;
            excess = M - sigma * C;
        }
        else
        {
            // The main clutch carries more than the converter and lock-up together, so it does not
            // slip and the shaft turns with the transmission; the slip is inside the converter.
            ShaftSpeed = ns;
            delivered = sigma * std::abs(out) + lockup;
            excess = M - sigma * (std::abs(in) + lockup);
        }
        ClutchSlip = n - sp;
        next = n + excess / EngineAIM * dt;
        // the speeds met during the step
        if ((n - sp) * (next - ns) < 0.0 && C > 0.1)
        {
            // The two speeds crossed, so the engine is set to the shaft's speed instead of
            // swinging past it; the next step can then find the clutch holding. With n 20, sp 18,
            // ns 18.2 and a computed 18.1, it becomes 18.2. A nearly open clutch (C up to 0.1)
            // does not catch.
            next = ns;
        }
        if (n * next <= 0.0 && n * excess < 0.0)
        {
            // A braking torque may stop the engine within the step but not turn it backwards.
            next = 0.0;
        }
    }
    EngineSpeed = next;

    if (IsRetarder && R_Place == retarder_at_shaft)
    {
        // Uses the shaft speed set in the slip branches, so it has to come before ShaftSpeed is
        // overwritten below.
        delivered -= RetarderTorque(ShaftSpeed, dt);
    }
    if (EngineSpeed <= 0.0 && !Starter)
    {
        // the engine stalled; a standing engine leaves the switch as it is
        if (Mains)
        {
            SetMainSwitch(false, 2);
        }
        EngineSpeed = 0.0;
    }
    // The speed worked out in the branches served this step only; the next one measures its slip
    // from ns.
    ShaftSpeed = ns;
    return delivered;
}

void TVehicleParameters::DieselEnginePower()
{
    // From N m and rev/s to kW: 1000 N m at 20 rev/s is about 126 kW.
    constexpr double kw_per_torque_speed = 2.0 * std::numbers::pi / 1000.0;
    DieselUsefulPower = MotorTorque * EngineSpeed * kw_per_torque_speed;
    // Adding Mstand back gives the power before internal friction, which UpdateTemperatures uses
    // for the engine's heat.
    EnginePower = (MotorTorque + Mstand) * EngineSpeed * kw_per_torque_speed;
}

void TVehicleParameters::DieselEngineForce(double Delivered, double dt)
{
    // A torque of 500 through a ratio of 6 at 0.9 efficiency is 2700 at the wheels, and with D at
    // 0.9 a force of 6000.
    WheelTorque = Delivered * transmission_ratio(*this) * TransEff;
    if (IsRetarder && R_Place == retarder_at_axle)
    {
        // A retarder on the axle turns with the final drive alone, so neither the gear nor the
        // shunting ratio enters.
        WheelTorque -= RetarderTorque(WheelRotation * TransRatio, dt) * TransRatio * TransEff;
    }
    double const force = 2.0 * WheelTorque / D; // of all powered axles together
    AxleForce = NPoweredAxles > 0 ? force / NPoweredAxles : 0.0;
    TractionForce = CabDir * force;
}

// Advances the retarder's fill and rotor speed and returns its torque without a sign. As it
// changes state, it must run once per step; R_Place picks the one caller, the engine or shaft case
// in DieselEngineStep or the axle case in DieselEngineForce.
double TVehicleParameters::RetarderTorque(double n, double dt)
{
    // a retarder with its own handle follows the electric-brake demand, not the controller
    double demand = Mains ? (R_WithIndividual ? ElectricBrakeDemand() : std::max(-EimcValue, 0.0)) : 0.0;
    if (Speed < R_MinVel || (R_Place == retarder_at_engine && EngineSpeed < nmin))
    {
        // Only the demand is dropped, so the fill still runs out at R_FRD and the torque fades
        // rather than vanishing.
        demand = 0.0;
    }

    double rotor = 0.0; // rev/min
    // A rotor without a clutch turns all the time; one with a clutch is coupled only while there
    // is a demand and otherwise counts as standing.
    if (!R_IsClutch || demand > 0.0)
    {
        RetarderEngaged = true;
        rotor = 60.0 * n;
        if (R_IsClutch && R_ClutchSpeed != 0.0)
        {
            // the rotor's clutch brings it up to speed gradually
            rotor = sign_of(n) * std::min(std::abs(rotor), std::abs(dt * R_ClutchSpeed + RetarderSpeed));
        }
    }
    else
    {
        RetarderEngaged = false;
    }
    RetarderSpeed = rotor;

    if (RetarderFill < demand)
    {
        // Bounded by the demand so that a long step does not overfill.
        RetarderFill = std::min(demand, RetarderFill + dt * R_FRI);
    }
    else
    {
        RetarderFill = std::max(demand, RetarderFill - dt * R_FRD);
    }

    // full torque up to the retarder's greatest power, then that power
    double const turns = rotor / 60.0;
    // Full torque at this speed, in kW. With R_MT 2000 at 30 rev/s that is 377; an R_MP of 300
    // then cuts the torque to about 1590.
    double const power = std::abs(turns) * R_MT * 2.0 * std::numbers::pi * 0.001;
    double const torque = (R_MP < power) ? R_MT * R_MP / power : R_MT;
    // The square-law limit makes the torque die away with the rotor's speed, however full the
    // retarder is: with R_TII 5 it is at most 500 at 10 rev/s and 0 at standstill.
    RetarderBrakingTorque = std::min(RetarderFill * torque, turns * turns * R_TII);
    return RetarderBrakingTorque;
}

bool TVehicleParameters::SetClutchDemand(double Demand)
{
    // False also means that the demand was already at this value, not only that it was refused.
    if (EngineType != enginekind_diesel || Demand < 0.0 || Demand > 1.0 || Demand == ClutchDemand)
    {
        return false;
    }
    ClutchDemand = Demand;
    return true;
}

// Shifts over several steps: a request opens the clutch, the gear changes once the clutch is open,
// and the clutch closes again. It also sets the clutch demand for the driving mode, and returns
// true when a request or gear changed.
bool TVehicleParameters::GearboxStep()
{
    bool const diesel = EngineType == enginekind_diesel;
    auto const& gear = engaged_gear(*this);
    // The upshift speed rises with demand when TorqueOffset is set: with 40 and 60, half demand
    // shifts at 50. Without it TorqueGain applies throughout.
    double const up = gear.TorqueOffset != 0.0
                          ? gear.TorqueOffset + (gear.TorqueGain - gear.TorqueOffset) * std::max(EimcValue, 0.0)
                          : gear.TorqueGain;
    double const down = (gear.EmfOffset != 0.0 && EimcValue <= 0.0) ? gear.EmfOffset : gear.EmfGain;
    int const mode = controller_row(*this).MotorsInSeries;
    double const fill = controller_row(*this).Resistance;
    int const top = std::min(SCPN, static_cast<int>(motor_table_capacity) - 1);
    bool changed = false;

    if (gear.AutoAdvance && Mains)
    {
        if (mode != 0 || IsTC)
        {
            // No new request is taken while one is pending, so each shift moves a single gear.
            if (ShiftRequest == 0.0)
            {
                if (Speed > up && FieldStepIndex < top)
                {
                    ShiftRequest = 1.0;
                    changed = true;
                }
                else if (Speed < down && FieldStepIndex > 0)
                {
                    ShiftRequest = -1.0;
                    changed = true;
                }
            }
        }
        else
        {
            // idling without a converter: the clutch opens and the gearbox goes down
            ClutchDemand = 0.0;
            if (MainControllerAtNeutral() && FieldStepIndex > 0 && ShiftRequest != -1.0)
            {
                ShiftRequest = -1.0;
                changed = true;
            }
        }
        if (ClutchEngagement < 0.1 && ShiftRequest != 0.0)
        {
            // the clutch is open: the gear changes and the clutch closes again
            FieldStepIndex = std::clamp(FieldStepIndex + static_cast<int>(ShiftRequest), 0, top);
            // Cleared here so that the clutch demand below is not held at 0 by the finished shift.
            ShiftRequest = 0.0;
            ClutchDemand = 1.0;
            changed = true;
        }
    }

    if (Mains)
    {
        if (diesel && ShiftRequest != 0.0)
        {
            // A pending shift overrides the controller's mode; otherwise the clutch would not open
            // far enough to change gear.
            ClutchDemand = 0.0;
        }
        else if (EIMCtrlType < 1)
        {
            bool const fast = Speed > minVelfullengage;
            switch (mode)
            {
            case 0:
                ClutchDemand = ConverterFill > 0.01 ? 1.0 : 0.0;
                break;
            case 1:
                ClutchDemand = 0.5;
                break;
            case 2:
                ClutchDemand = 1.0;
                break;
            case 3:
                ClutchDemand = fast ? 1.0 : 0.5;
                break;
            case 4:
                ClutchDemand = fast ? 1.0 : 0.66;
                break;
            case 5:
                // Below minVelfullengage the clutch engages with the fuel demand: a fill of 0.5
                // gives about 0.26, a full one 0.7.
                ClutchDemand = fast ? 1.0 : (1.0 + fill) * 0.35 * fill;
                break;
            default:
                break;
            }
        }
        else if (ConverterFill > 0.01 || EimcValue > 0.005)
        {
            ClutchDemand = 1.0;
        }
        else if (Speed > R_EngageVel && IsRetarder && RetarderFill > 0.01)
        {
            ClutchDemand = 0.5;
        }
        else
        {
            ClutchDemand = 0.0;
        }
    }
    // Looks the gear up again because it may just have changed. In neutral the clutch stays open
    // whatever was decided above.
    if (diesel && engaged_gear(*this).TorqueSaturation <= 0.0)
    {
        ClutchDemand = 0.0;
    }

    // Without the automatic relay the gear follows the second controller directly and replaces the
    // result of the shifting above.
    if (AutoRelay == 0 && FieldStepIndex != ScndCtrlPos)
    {
        FieldStepIndex = std::clamp(ScndCtrlPos, 0, static_cast<int>(motor_table_capacity) - 1);
        changed = true;
    }
    return changed;
}

float TVehicleParameters::UpdateOilPressure(double dt)
{
    bool const started = (OilStart == start_manual && OilPumpSwitch) ||
                         (OilStart == start_automatic && DieselStartRequest) ||
                         (OilStart == start_mixed && (OilPumpSwitch || DieselStartRequest));
    // The pump holds itself on after its start signal ends, until the supply fails, the engine
    // runs or it is switched off.
    OilPumpActive = low_voltage_supply(*this) && !Mains && !OilPumpSwitchOff && (OilPumpActive || started);

    float const pmin = OilMinPressure > 0.f ? OilMinPressure : 0.15f;
    double target = 0.0;
    if (EngineSpeed > 0.1)
    {
        double const r = EngineRelativeSpeed();
        // Rises in a straight line with engine speed: between 0.15 and 0.65, half speed gives 0.4.
        target = r * OilMaxPressure + (1.0 - r) * pmin;
    }
    else if (OilPumpActive)
    {
        // The pump alone aims 0.1 above the minimum, capped by OilMaxPressure, so the start
        // condition in DieselDeviceStep can be met with the engine standing.
        target = std::min(OilMaxPressure, pmin + 0.1f);
    }
    OilPressureTarget = static_cast<float>(target);

    // Pressure falls at half the rate it rises. With the engine standing, building 0.15 from
    // nothing takes a little over 4 seconds.
    double const rate = (EngineSpeed > 5.0 ? 0.05 : 0.035) * dt;
    double pressure = OilPressure;
    if (pressure < target)
    {
        pressure = std::min(target, pressure + rate);
    }
    else
    {
        pressure = std::max(target, pressure - 0.5 * rate);
    }
    OilPressure = static_cast<float>(std::clamp(pressure, 0.0, 1.5));
    return OilPressure;
}

// Runs pumps, start, clutch, gearbox, governor and temperatures in that order, as each uses what
// the ones before it have just set. The result tells whether the gearbox changed.
bool TVehicleParameters::DieselDeviceStep(double dt)
{
    bool const supply = low_voltage_supply(*this);
    bool const diesel = EngineType == enginekind_diesel;
    double const fill = controller_row(*this).Resistance;

    // the water pump and the water heater
    WaterPumpActive = supply && WaterPumpBreakerSwitch && !WaterPumpSwitchOff &&
                      (WaterPumpActive || WaterPumpSwitch || WaterStart == start_battery);
    // Once on, the heater stays on above HeaterMinTemperature until HeaterMaxTemperature is
    // passed: with 40 and 60 it starts below 40 and stops above 60.
    WaterHeaterOn = supply && WaterHeaterBreakerSwitch && WaterHeaterSwitch &&
                    (WaterHeaterOn || HeaterMinTemperature < 0.f || WaterWarnTemperature < HeaterMinTemperature);
    if (HeaterMaxTemperature > 0.f && WaterWarnTemperature > HeaterMaxTemperature)
    {
        WaterHeaterOn = false;
    }

    // Has to precede the start check, which reads the pump state and pressure of this step.
    UpdateOilPressure(dt);

    bool const fuel_started = (FuelStart == start_manual && FuelPumpSwitch) ||
                              (FuelStart == start_automatic && (DieselStartRequest || Mains)) ||
                              (FuelStart == start_mixed && (FuelPumpSwitch || DieselStartRequest || Mains));
    FuelPumpActive = supply && !FuelPumpSwitchOff && (FuelPumpActive || fuel_started);

    // the start
    if (DieselStartRequest)
    {
        bool const oil = OilPumpActive && OilPressure >= OilMinPressure;
        // Low oil pressure cancels the request only with a manual oil pump; in the other modes the
        // request waits for the pressure to build. The temperature alarm read here is the one from
        // the previous step.
        if (!FuelPumpActive || (diesel && fill == 0.0) || (!oil && OilStart == start_manual) || TemperatureAlarm)
        {
            DieselStartRequest = false;
            Starting = false;
        }
        else if (oil)
        {
            Starting = true;
        }
    }
    double const idle = start_idle_speed(*this);
    if (Starting && ActiveTime >= IniCDelay)
    {
        DieselStartRequest = false;
        Starting = false;
        ActiveTime = 0.0;
        Mains = true;
        Starter = true;
        // Begins at about a third of idle, 3.5 rev/s for an idle of 10, and leaves an engine that
        // already turns faster as it is.
        EngineSpeed = std::max(EngineSpeed, 0.35 * idle);
    }
    Starter = Starter && Mains && EngineSpeed < 0.95 * idle;

    // out of fuel, the whole unit stops
    if (Mains && !FuelPumpActive)
    {
        SetMainSwitch(false, 2);
    }

    // the clutch actuator; long steps move it as far as a tenth of a second
    double const step = dt > 0.2 ? 0.1 : dt;
    double const gap = ClutchDemand - ClutchEngagement;
    ClutchEngagement += gap * step * (gap > 0.0 ? EUS : EDS);
    if (std::abs(ClutchDemand - ClutchEngagement) <= 0.11)
    {
        // The actuator covers a share of the remaining gap each step, so the last 0.11 is closed
        // at once. This also brings an opening clutch to 0, below the limit at which GearboxStep
        // changes gear.
        ClutchEngagement = ClutchDemand;
    }

    bool const changed = GearboxStep();

    // the fuel demand and the governor
    double demand = 0.0;
    // Fuel is given ahead of the start, in the last tenth of IniCDelay: from 9 s for a delay of
    // 10.
    if (MCPN > 0 && FuelPumpActive && Starting && ActiveTime >= 0.9 * IniCDelay)
    {
        demand = 1.0;
    }
    else if (Mains && MCPN > 0 && FuelPumpActive)
    {
        if (EIMCtrlType < 1)
        {
            SpeedLimitSetpoint = DieselNmax;
            demand = fill;
        }
        else
        {
            // The gear can cap the fill: an EmfSaturation of 0.2 allows at most 0.8.
            demand = std::clamp(std::min(EimcValue, 1.0 - engaged_gear(*this).EmfSaturation), 0.0, 1.0);
            if (EimcValue <= 0.005 || LockUp)
            {
                if (IsRetarder && RetarderFill > 0.01 && Speed < R_EngageVel)
                {
                    IdleSpeedSetpoint = std::min(IdleSpeedSetpoint + 5.0 * dt, nmin_retarder);
                }
                else
                {
                    IdleSpeedSetpoint = nmin;
                }
            }
            else
            {
                // The idle speed climbs by at most 2.5 rev/s each second but drops at once when
                // the demand falls.
                IdleSpeedSetpoint =
                    std::min(EimcValue * nmin_hdrive_factor + nmin_hdrive, IdleSpeedSetpoint + 2.5 * dt);
            }
            // The limit can lead the engine only by nreg_acc * dt: with a setpoint of 20, an
            // engine at 18, nreg_acc 2 and dt 0.1 it becomes 18.2 unless the curve is lower.
            SpeedLimitSetpoint = (V2NList.empty() || LockUp)
                                     ? DieselNmax
                                     : std::min(InterpolateCurve(V2NList, Speed),
                                                std::min(SpeedLimitSetpoint, EngineSpeed) + nreg_acc * dt);
        }

        if (nmax_cutoff > 0.0)
        {
            bool const shifting = ShiftRequest != 0.0;
            bool const slow = Speed <= minVelfullengage;
            double limit = SpeedLimitSetpoint;
            bool known = true;
            if (EIMCtrlType >= 1)
            {
                limit = EimcValue <= 0.005 ? nmin : SpeedLimitSetpoint;
            }
            else
            {
                switch (controller_row(*this).MotorsInSeries)
                {
                case 0:
                case 1:
                    limit = nmin;
                    break;
                case 2:
                    limit = shifting ? nmin : SpeedLimitSetpoint;
                    break;
                case 3:
                    limit = (shifting || slow) ? nmin : SpeedLimitSetpoint;
                    break;
                case 4:
                    // With nmin 10 and a setpoint of 25 the engine is held to 13.75 while shifting
                    // or slow.
                    limit = (shifting || slow) ? 0.75 * nmin + 0.25 * SpeedLimitSetpoint : DieselNmax;
                    break;
                case 5:
                    limit =
                        Speed < minVelfullengage ? (SpeedLimitSetpoint - nmin) * 0.8 * fill + nmin : SpeedLimitSetpoint;
                    break;
                default:
                    known = false;
                    demand = 0.0;
                    break;
                }
            }
            if (known && EngineSpeed > limit)
            {
                demand = 0.0;
            }
            // Checked after the cut-off, so holding the idle speed wins where both apply.
            if (known && EngineSpeed < IdleSpeedSetpoint && fill > 0.001)
            {
                demand = 1.0;
            }
        }
    }
    // The fill follows with a lag, a fifth of the gap in 0.1 s, and runs out to 0 when the engine
    // is off.
    EngineFill += (std::clamp(demand, 0.0, 1.0) - EngineFill) * 2.0 * dt;

    UpdateTemperatures(dt);
    return changed;
}

void TVehicleParameters::UpdateTemperatures(double dt)
{
    double const f = Mains ? 1.0 : 0.0;
    double const P = EnginePower;
    double const ambient = Global.scenario_weather_temperature;
    double const r = EngineRelativeSpeed();
    double const oil_capacity = 400.0 * (1.0 - r) + 4000.0 * r;
    // Even with the pump and engine off 200 remains, so the divisions by g below have a nonzero
    // divisor.
    double g = 1000.0 * (WaterPumpActive ? 1.0 : 0.0) + oil_capacity * f + 200.0 * (1.0 - f);

    // the alarms
    WaterTooCold = too_cold(WaterWarnTemperature, WaterMinTemperature, Mains);
    // Passes its own last state in, which gives the alarm its hysteresis.
    WaterTooHot = too_hot(WaterWarnTemperature, WaterMaxTemperature, WaterTooHot);
    AuxWaterTooCold = too_cold(AuxWaterWarnTemperature, WaterAuxMinTemperature, Mains);
    AuxWaterTooHot = too_hot(AuxWaterWarnTemperature, WaterAuxMaxTemperature, AuxWaterTooHot);
    OilTooCold = too_cold(OilTemperature, OilMinTemperature, Mains);
    OilTooHot = too_hot(OilTemperature, OilMaxTemperature, OilTooHot);
    TemperatureAlarm = WaterTooCold || WaterTooHot || AuxWaterTooCold || AuxWaterTooHot || OilTooCold || OilTooHot;

    // the engine block: the heat of combustion less the work, into the water and the air
    double const E = EngineTemperature;
    double const k = CoolingPowerFactor;
    double const heating = HeatingSwitch ? HeatingP : 0.0;
    // With the engine off, f removes the combustion and load terms and leaves only the exchange
    // with the water and the air.
    double const engine = E + dt / 11000.0 *
                                  ((k * 0.21 * P + 12.0) * f / 3600.0 * 44700.0 - (P * k / 950.0 + heating + 70.0) * f -
                                   (E - WaterTemperature) * HeatKFS - (E - ambient) * HeatKFE);

    // the oil, warmed by the engine and cooled by its water circuit
    double const O = OilTemperature;
    double const oil_to_water = WaterAuxCircuit ? O - AuxWaterTemperature : O - WaterTemperature;
    double const oil = O + dt * ((engine - O) * HeatKFO - oil_to_water * HeatKFO2) / (1.885 * oil_capacity);

    double const heater =
        (WaterHeaterOn && WaterPumpActive && WaterOutletTemperature < 60.f && AuxRadiatorTemperature < 60.f) ? 1000.0
                                                                                                             : 0.0;
    g *= 4.189;

    // the radiator fans, by their thermostats; the shutters open with them
    bool const fan_supply = Mains && Power110vIsAvailable;
    // Starts above the set temperature and stops 8 below it: with 80, on above 80 and off at 72.
    WaterFanOn = fan_supply && WaterCoolingTemperature > 0.f &&
                 WaterWarnTemperature > WaterCoolingTemperature - (WaterFanOn ? 8.f : 0.f);
    AuxWaterFanOn = fan_supply && WaterAuxCoolingTemperature > 0.f &&
                    AuxWaterWarnTemperature > WaterAuxCoolingTemperature - (AuxWaterFanOn ? 8.f : 0.f);
    // A negative factor is a fixed speed: -1200 gives 1200, while 1.5 at 20 rev/s gives 1800.
    double const fan_speed =
        WaterCoolingFanSpeed >= 0.0 ? WaterCoolingFanSpeed * EngineSpeed * 60.0 : -WaterCoolingFanSpeed;
    WaterFanTarget = static_cast<float>(fan_speed * WaterFanOn);
    AuxWaterFanTarget = static_cast<float>(fan_speed * AuxWaterFanOn);
    ShuttersOpen = WaterFanOn || !WaterShutters;
    AuxShuttersOpen = AuxWaterFanOn || !WaterAuxShutters;
    // Closed shutters still leave 0.3 of the cooling.
    double const q = 0.7 * ShuttersOpen + 0.3;
    double const aux_q = 0.7 * AuxShuttersOpen + 0.3;
    double const wind = Speed / 3.6;

    if (WaterAuxCircuit)
    {
        double const A = AuxWaterTemperature;
        double const link = WaterCircuitsLinkSwitch ? 80.0 : 0.0;
        double const radiator =
            AuxRadiatorTemperature + dt / g *
                                         (link * (WaterOutletTemperature - A) -
                                          (aux_q * HeatKW * AuxWaterFan + aux_q * HeatKV * wind + 2.0) * (A - ambient));
        // The water leaves the radiator first and is then warmed by the oil; the circuit's
        // temperature is the mean of the two.
        double const water = radiator + (oil - A) * HeatKFO2 / g * dt;
        AuxRadiatorTemperature = static_cast<float>(water);
        AuxWaterWarnTemperature = static_cast<float>(water);
        AuxWaterTemperature = static_cast<float>((water + radiator) / 2.0);
    }

    // the main circuit; the thermostat lets the water through the radiator
    ThermostatOpen =
        WaterFlowTemperature < 0.f || WaterWarnTemperature > WaterFlowTemperature - (ThermostatOpen ? 5.f : 0.f);
    double const W = WaterTemperature;
    // A closed thermostat cuts off fan and wind, leaving only the constant 2.0.
    double const cooling = (q * HeatKW * WaterFan + q * HeatKV * wind + 3.0) * ThermostatOpen + 2.0;
    double heat_in = (engine - W) * HeatKFS;
    if (!WaterAuxCircuit)
    {
        // With an auxiliary circuit the oil's heat has already gone there and must not be counted
        // twice.
        heat_in += (oil - W) * HeatKFO2;
    }
    double const radiator = WaterOutletTemperature + dt / g * (heater - (W - ambient) * cooling);
    double const outlet = radiator + heat_in / g * dt;
    WaterOutletTemperature = static_cast<float>(outlet);
    WaterWarnTemperature = static_cast<float>(outlet);
    WaterTemperature = static_cast<float>((outlet + radiator) / 2.0);
    EngineTemperature = static_cast<float>(engine);
    OilTemperature = static_cast<float>(oil);
}

// Puts the whole network at one temperature, so no heat flows between its parts at the outset.
void TVehicleParameters::SetTemperatures(double Temperature)
{
    auto const t = static_cast<float>(Temperature);
    AmbientTemperature = t;
    for (float* network :
         {&EngineTemperature, &OilTemperature, &WaterTemperature, &WaterOutletTemperature, &AuxWaterTemperature,
          &AuxRadiatorTemperature, &WaterWarnTemperature, &AuxWaterWarnTemperature})
    {
        *network = t;
    }
}

void TVehicleParameters::CoolingFansStep(double dt)
{
    bool const de = EngineType == enginekind_diesel_electric;
    if (Mains)
    {
        fan_approach(WaterFan, WaterFanTarget, dt);
        fan_approach(AuxWaterFan, AuxWaterFanTarget, dt);
        if (de)
        {
            ResistorFanSpeed += std::clamp(EngineSpeed - ResistorFanSpeed, -100.0, 50.0) * dt;
        }
    }
    else
    {
        // The fan's own speed serves as the rate, so a fast fan slows much more sharply than a
        // slow one.
        fan_rundown(WaterFan, WaterFan, dt);
        fan_rundown(AuxWaterFan, AuxWaterFan, dt);
        if (de)
        {
            fan_rundown(ResistorFanSpeed, RVentSpeed, dt);
        }
    }
}

double TVehicleParameters::EngineIdleRpm() const
{
    switch (EngineType)
    {
    case enginekind_diesel:
        return nmin * 60.0;
    case enginekind_diesel_electric:
    {
        int row = 0;
        if (EIMCtrlType == 1 || EIMCtrlType == 2)
        {
            row = 3;
        }
        else if (EIMCtrlType == 3)
        {
            row = UCBrakePositions;
        }
        return DEList[std::clamp(row, 0, static_cast<int>(delist_capacity) - 1)].EngineRpm;
    }
    default:
        // Other engines get a speed that no real reading exceeds; it is meant for comparing, not
        // for arithmetic.
        return std::numeric_limits<double>::max();
    }
}

double TVehicleParameters::EngineMaxRpm() const
{
    switch (EngineType)
    {
    case enginekind_diesel:
        return DieselNmax * 60.0;
    case enginekind_diesel_electric:
        return DEList[std::clamp(MCPN, 0, static_cast<int>(delist_capacity) - 1)].EngineRpm;
    default:
        return std::numeric_limits<double>::max();
    }
}

double TVehicleParameters::EngineRelativeSpeed() const
{
    double greatest = 0.0; // rev/s
    switch (EngineType)
    {
    case enginekind_diesel:
        greatest = nmax;
        break;
    case enginekind_diesel_electric:
        greatest = EngineMaxRpm() / 60.0;
        break;
    default:
        // Other engine types count as running at full speed.
        return 1.0;
    }
    // an engine without a greatest speed runs at its greatest whenever it turns
    if (greatest <= 0.0)
    {
        return EngineSpeed != 0.0 ? 1.0 : 0.0;
    }
    return std::clamp(std::abs(EngineSpeed) / greatest, 0.0, 1.0);
}
