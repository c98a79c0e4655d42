/*
 * Sets up and steps a distributor valve made of a pilot, a middle and a cylinder stage in series.
 * ConfigureParts picks the stages and nozzles and links each stage's output to the next one, and
 * Init sets the reservoirs and the pilot pressure per bar of pipe drop. BrakePipeFlow then moves
 * the braking state through CheckState, fills or vents the pilot, updates the stages and the
 * intermediate reservoir, and applies the collected flows last.
 */
#include "brakes/valve_nest3.h"

#include <algorithm>

#include "brakes/air_flow.h"
#include "brakes/valve_intermediate.h"
#include "core/utilities.h"
#include "core/pooled_allocator.h"

namespace
{

// Nozzle diameters (mm) by distributor size: N1 to N5 and N8 to N11; N6 and
// N7, between the control and intermediate reservoirs, are the same for
// every size.
struct nozzle_row
{
    int size;
    std::array<double, 9> diameters;
};

constexpr nozzle_row nozzle_rows[] = {
    {10, {3.1, 2.0, 1.35, 1.13, 1.6, 1.55, 0.7, 3.1, 1.35}},
    {12, {3.7, 2.5, 1.65, 1.39, 2.65, 1.8, 0.85, 3.7, 1.65}},
    {14, {4.3, 2.85, 1.83, 1.57, 3.4, 2.2, 1.1, 4.3, 1.83}},
    {16, {5.0, 3.4, 2.0, 1.75, 3.8, 2.7, 1.25, 5.0, 2.0}},
    {100, {1.25, 0.907, 0.51, 0.524, 4.2, 2.9, 1.4, 5.19, 2.14}},
    {150, {1.25, 0.907, 0.51, 0.524, 5.8, 4.1, 1.9, 6.33, 2.58}},
    {200, {1.25, 0.7886956521739131, 0.51, 0.524, 7.4, 5.3, 2.5, 7.28, 2.96}},
    {375, {1.25, 0.7886956521739131, 0.51, 0.524, 13.0, 9.6, 4.4, 9.92, 3.99}},
};
constexpr double n6_diameter = 1.1;
constexpr double n7_diameter = 0.9;

// the nozzle between the intermediate and valve reservoirs beside the others
constexpr double equaliser_opening = 0.019635;

} // namespace

bool TNESt3::HasNozzleSize(int size)
{
    return std::any_of(std::begin(nozzle_rows), std::end(nozzle_rows),
                       [size](nozzle_row const& r) { return r.size == size; });
}

void TNESt3::ConfigureParts(int size, std::string_view valve_type)
{
    if (contains(valve_type, "ESt3"))
    {
        Parts[0] = make_pooled<TRura>();
        Parts[2] = make_pooled<TRura>();
        FastFillBelow = 0.7;
    }
    else
    {
        FastFillBelow = -1.0;
        Parts[0] = make_pooled<TRapid>();
        Parts[0]->SetRapidParameters(2.0, contains(valve_type, "-s216") ? 16.0 : 0.0);
        Parts[2] = make_pooled<TPrzeciwposlizg>();
        // Tested after the defaults are in place, so "-ED" replaces both the anti-slip part and
        // the 16.0 of "-s216": a text with both ends up with 18.0.
        if (contains(valve_type, "-ED"))
        {
            Parts[0]->SetRapidParameters(2.0, 18.0);
            Parts[2] = make_pooled<TPrzekED>();
        }
    }
    if (contains(valve_type, "AL2"))
    {
        Parts[1] = make_pooled<TPrzekCiagly>();
    }
    else if (contains(valve_type, "PZZ"))
    {
        Parts[1] = make_pooled<TPrzek_PZZ>();
    }
    else
    {
        Parts[1] = make_pooled<TRura>();
    }
    ContinuousRelease = !contains(valve_type, "3d") && !contains(valve_type, "4d");
    PilotLimitFactor = contains(valve_type, "HBG300") ? 1.0 : 0.0;

    std::array<double, 9> diameters{};
    auto const row = std::find_if(std::begin(nozzle_rows), std::end(nozzle_rows),
                                  [size](nozzle_row const& r) { return r.size == size; });
    if (row != std::end(nozzle_rows))
    {
        diameters = row->diameters;
    }
    for (int i = 0; i < 5; ++i)
    {
        Nozzles[i] = NozzleOpening(diameters[i]);
    }
    Nozzles[5] = NozzleOpening(n6_diameter);
    Nozzles[6] = NozzleOpening(n7_diameter);
    for (int i = 7; i < 11; ++i)
    {
        // The table leaves out N6 and N7, so its index runs two behind: Nozzles[7], which is N8,
        // takes diameters[5], and Nozzles[10] takes diameters[8].
        Nozzles[i] = NozzleOpening(diameters[i - 2]);
    }

    double const cylinder_pressure = Cylinder->Pressure();
    for (std::size_t i = 0; i < Parts.size(); ++i)
    {
        auto& part = *Parts[i];
        part.Source = AuxiliaryReservoir;
        // The stages get 1, 2 and 3 litres. They start at the pressure the cylinder has at this
        // call, and Init does not set them again.
        part.SetCapacity(static_cast<double>(i + 1));
        part.SetPressure(cylinder_pressure);
        part.Output = i + 1 < Parts.size() ? std::shared_ptr<TReservoir>(Parts[i + 1]) : Cylinder;
    }
}

void TNESt3::Init(double pipe_pressure, double high_pipe_pressure, double low_pipe_pressure, double cylinder_pressure,
                  int delay_mode)
{
    DelayMode = delay_mode;
    SetStartPressures(pipe_pressure, cylinder_pressure);
    ControlReservoir->SetCapacity(15.0);
    ControlReservoir->SetPressure(high_pipe_pressure);
    // The whole word is replaced, so a releaser or cut-out bit set earlier is lost here.
    StatusBits = cylinder_pressure > 1.0 ? brake_status::braking : 0;
    IntermediateReservoir->SetCapacity(5.0);
    IntermediateReservoir->SetPressure(pipe_pressure);
    DeepBrakeLatch = false;
    // The 0.05 is the same dead band that BrakePipeFlow takes off the drop, so a valve reservoir
    // at the low pipe pressure asks for exactly the maximum. With 5.0 and 3.5 bar and a maximum of
    // 3.8, the ratio is 3.8 / 1.45, about 2.62.
    PressureRatio = PressureRatioOf(MaxCylinderPressure, high_pipe_pressure - 0.05 - low_pipe_pressure);
    DiscBrakes = HasDiscBrakes();
}

void TNESt3::CheckState(double pilot)
{
    TIntermediateReading const reading{AuxiliaryReservoir->Pressure(), ValveReservoir->Pressure(),
                                       ControlReservoir->Pressure(), IntermediateReservoir->Pressure(), pilot};
    StepIntermediateValveState(*this, reading, PressureRatio, 0.01, 0.1, ServiceTripped, DeepBrakeLatch);
    if ((StatusBits & brake_status::braking) == 0)
    {
        SoundBits |= brake_sound::not_braking;
    }
}

double TNESt3::BrakePipeFlow(double pipe_pressure, double dt, double speed)
{
    using namespace brake_status;
    auto const& N = Nozzles;
    double const BVP = AuxiliaryReservoir->Pressure();
    double const VVP = ValveReservoir->Pressure();
    double const PI = Parts[0]->Pressure();
    double const CVP = ControlReservoir->Pressure();
    double const PM = IntermediateReservoir->Pressure();
    double const R = PressureRatio;
    double const goods = (DelayMode & brake_delay::goods) != 0 ? 1.0 : 0.0;
    double const other = 1.0 - goods;
    // The pressures were read before this call, so the flows below still use the earlier valve
    // reservoir pressure if CheckState changes it, but they see the new status bits.
    CheckState(PI);

    if ((StatusBits & releaser) != 0)
    {
        // PressureFlow is negative when its first pressure is the higher one, so this takes air
        // out of the control reservoir. With the valve reservoir at 4.5 bar the releaser lets go
        // once the control reservoir is under 4.8.
        ControlReservoir->AddFlow(PressureFlow(CVP, 0.0, 0.02, 0.25) * dt);
        if (CVP < VVP + 0.3 || !ContinuousRelease)
        {
            StatusBits &= ~releaser;
        }
    }

    // the pilot, its flow throttled as it nears the pressure of the drop
    double const drop = CVP - 0.05 - VVP;
    TPrzekladnik& pilot = *Parts[0];
    if ((StatusBits & braking) == 0)
    {
        // The factor is 1.08 from 0.2 bar above the target and falls to 0.1 at the target. With
        // drop * R at 1.3 the target is 1.4, and a pilot at 1.5 gives 0.1 * 4.9 + 0.1 = 0.59.
        double const throttle = std::min(PI - (drop * R + 0.1), 0.2) * 4.9 + 0.1;
        pilot.AddFlow(-PressureFlow(0.0, PI, other * N[1] + goods * N[3], 0.25) * dt * throttle);
    }
    if ((StatusBits & filling) != 0 && MaxCylinderPressure > PI * PilotLimitFactor)
    {
        double const fast = FastFillBelow > PI ? 2.0 : 0.0;
        double const throttle = std::min(drop * R - PI, 0.2) * 4.9 + 0.1;
        // Goods mode fills through N3 alone, the other modes through N1. While the faster fill
        // applies, two more N3 openings are added, which makes three of them in goods mode.
        double const fill = PressureFlow(BVP, PI, (fast + goods) * N[2] + other * N[0], 0.25) * dt * throttle;
        pilot.AddFlow(-fill);
        AuxiliaryReservoir->AddFlow(fill);
    }

    // the relay parts; what they are given acts in the next step
    bool const slipping = (StatusBits & antislip) != 0;
    // The stage has hysteresis: at 60 km/h it is on after slowing from 75 but off after speeding
    // up from 45. Disc brakes engage it at any speed. The mode is compared as a whole, so rapid
    // with a further bit set does not count.
    RapidEngaged = DelayMode == brake_delay::rapid && (speed > 70.0 || (speed > 50.0 && RapidEngaged) || DiscBrakes);
    for (auto const& part : Parts)
    {
        // Each stage gets every setting, so this loop need not know which kinds ConfigureParts
        // chose.
        part->Update(dt);
        part->SetRapidActive(RapidEngaged);
        part->SetSlipActive(slipping);
        part->SetEDPressure(3.0 * MaxCylinderPressure);
        part->SetRatio(Load.LoadRatio);
        part->SetLocalPressure(IndependentPressure);
    }

    // the intermediate reservoir between the valve and control reservoirs
    TIntermediateReading const reading{BVP, VVP, CVP, PM, PI};
    double const pipe = PostIntermediateFlows(*this, *ControlReservoir, *IntermediateReservoir, N, reading,
                                              DeepBrakeLatch, goods, equaliser_opening, pipe_pressure, dt);

    ApplyFlows();
    // The control and intermediate reservoirs and the stages belong to this class, so their flows
    // are applied here beside those of the base. One left out would not take up its flow in this
    // step.
    ControlReservoir->ApplyFlow();
    IntermediateReservoir->ApplyFlow();
    for (auto const& part : Parts)
    {
        part->ApplyFlow();
    }
    return pipe;
}

double TNESt3::ControlReservoirPressure() const
{
    return ControlReservoir->Pressure();
}

void TNESt3::SetLoadCurve(double empty_mass, double full_mass, double empty_pressure)
{
    Load.Set(empty_mass, full_mass, empty_pressure);
}

void TNESt3::SetIndependentPressure(double pressure)
{
    IndependentPressure = pressure;
}

void TNESt3::UpdateLoadRatio(double mass)
{
    // The share depends on MaxCylinderPressure as it is now, so a later change of that maximum
    // needs another call.
    Load.Update(mass, MaxCylinderPressure);
}

void TNESt3::EmptyReservoirs()
{
    TBrake::EmptyReservoirs();
    IntermediateReservoir->SetPressure(0.0);
    IntermediateReservoir->ApplyFlow();
    ControlReservoir->SetPressure(0.0);
    ControlReservoir->ApplyFlow();
}
