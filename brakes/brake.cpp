/*
 * Sizes the cylinder and both reservoirs from the vehicle's data and gives the valve kinds shared
 * ways to move air between them. Flows per second are worked out from pressures, multiplied by the
 * time step and queued with AddFlow; ApplyFlow then makes them count, so a step reads its
 * pressures first and calls ApplyFlows last. Operations that depend on a particular kind do
 * nothing or return 0 here.
 */
#include "brakes/brake.h"

#include <algorithm>
#include <numbers>

#include "brakes/air_flow.h"
#include "core/pooled_allocator.h"

TBrake::TBrake(double max_cylinder_pressure, double cylinder_radius, double cylinder_stroke, double reservoir_volume,
               int cylinder_count, int allowed_delay_modes, int material_code, int axle_count, int pads_per_axle)
    : Cylinder(make_pooled<TBrakeCyl>()), AuxiliaryReservoir(make_pooled<TReservoir>()),
      ValveReservoir(make_pooled<TReservoir>()), CylinderCount(cylinder_count),
      AllowedDelayModes(allowed_delay_modes), FrictionMaterial(CreateFrictionMaterial(material_code)),
      MaxCylinderPressure(max_cylinder_pressure), AxleCount(axle_count), PadsPerAxle(pads_per_axle)
{
    double const radius_squared = cylinder_radius * cylinder_radius;
    // The area covers all cylinders together, so the capacity below must not multiply by the count
    // again: one cylinder of radius 0.2 and stroke 0.2 gives 0.126 m² and about 25 litres.
    PistonArea = cylinder_count * radius_squared * std::numbers::pi;
    ReservoirOpening = reservoir_volume * 0.0128;
    // The pressure factor is 1 at a maximum of 4.2 bar and scales the opening in proportion
    // elsewhere.
    CylinderOpening = cylinder_count * radius_squared * cylinder_stroke * 210.88 * max_cylinder_pressure / 4.2;
    Cylinder->SetCapacity(cylinder_stroke * PistonArea * 1000.0);
    AuxiliaryReservoir->SetCapacity(reservoir_volume);
    ValveReservoir->SetCapacity(0.25);
}

void TBrake::Init(double, double, double, double, int delay_mode)
{
    // Stored without the check against AllowedDelayModes that SelectDelayMode makes.
    DelayMode = delay_mode;
}

double TBrake::BrakePipeFlow(double, double, double)
{
    ApplyFlows();
    return 0.0;
}

void TBrake::ApplyFlows()
{
    ValveReservoir->ApplyFlow();
    Cylinder->ApplyFlow();
    AuxiliaryReservoir->ApplyFlow();
}

void TBrake::VentCylinderTo(double cylinder_pressure, double target, double opening, double dt)
{
    // The width 0.1 matches the fixed margin inside VentFlowToLimit, so the flow falls to zero
    // without a jump.
    Cylinder->AddFlow(-VentFlowToLimit(cylinder_pressure, 0.0, opening, target, 0.1) * dt);
}

void TBrake::FillCylinderTo(double auxiliary_pressure, double cylinder_pressure, double target, double opening,
                            double dt)
{
    double const fill = FillFlowToLimit(auxiliary_pressure, cylinder_pressure, opening, target, 0.1) * dt;
    // The same amount leaves the reservoir and enters the cylinder, which keeps the total content
    // unchanged.
    AuxiliaryReservoir->AddFlow(-fill);
    Cylinder->AddFlow(fill);
}

double TBrake::FeedFromMainPipe(double main_pressure, double dt)
{
    // A negative flow leaves the main pipe, and the cap at 0 acts as a check valve against air
    // returning to it. With 8 bar in the pipe, 5 in the reservoir and dt 0.1, the result is about
    // -1.67 and the reservoir gains 1.67.
    double const flow = std::min(PressureFlow(main_pressure, AuxiliaryReservoir->Pressure(), 0.01, 0.25) * dt, 0.0);
    AuxiliaryReservoir->AddFlow(-flow);
    AuxiliaryReservoir->ApplyFlow();
    return flow;
}

bool TBrake::HasDiscBrakes() const
{
    // Only codes 9 and 10 create these types; TCosid does not count, although its coefficient
    // equals that of TDisk2.
    TFricMat const* material = FrictionMaterial.get();
    return dynamic_cast<TDisk1 const*>(material) != nullptr || dynamic_cast<TDisk2 const*>(material) != nullptr;
}

void TBrake::SetStartPressures(double pipe_pressure, double cylinder_pressure)
{
    ValveReservoir->SetPressure(pipe_pressure);
    Cylinder->SetPressure(cylinder_pressure);
    AuxiliaryReservoir->SetPressure(pipe_pressure);
}

double TBrake::MainPipeFlow(double, double)
{
    return 0.0;
}

double TBrake::IndirectBrakePressure() const
{
    return 0.0;
}

double TBrake::ControlReservoirPressure() const
{
    return AuxiliaryReservoirPressure();
}

void TBrake::SetEPInput(double) {}

double TBrake::SetHighSpeedRatio(double)
{
    return 0.0;
}

void TBrake::SetHighSpeedThreshold(double speed)
{
    HighSpeedThreshold = speed;
}

void TBrake::SetLoadCurve(double, double, double) {}

void TBrake::SetIndependentPressure(double) {}

void TBrake::UpdateLoadRatio(double) {}

void TBrake::EmptyReservoirs()
{
    // The cylinder is left alone and keeps its pressure.
    ValveReservoir->SetPressure(0.0);
    ValveReservoir->ApplyFlow();
    AuxiliaryReservoir->SetPressure(0.0);
    AuxiliaryReservoir->ApplyFlow();
}

void TBrake::ReleaseStep(double t)
{
    AuxiliaryReservoir->AddFlow(-AuxiliaryReservoir->Pressure() * t);
    // The leak follows the gauge pressure, so it fades as a reservoir empties; at equal pressure
    // the valve reservoir loses a hundredth of what the auxiliary one does.
    ValveReservoir->AddFlow(-ValveReservoir->Pressure() * t * 0.01);
    AuxiliaryReservoir->ApplyFlow();
    ValveReservoir->ApplyFlow();
}

void TBrake::SetTrainBrakeSuppression(double) {}

void TBrake::SetBrakeStatus(int universal_bits)
{
    UniversalBits = universal_bits;
}

double TBrake::EPStep(double)
{
    return 0.0;
}

double TBrake::CylinderPressure() const
{
    return Cylinder->Pressure();
}

double TBrake::AuxiliaryReservoirPressure() const
{
    return AuxiliaryReservoir->Pressure();
}

double TBrake::ValveReservoirPressure() const
{
    return ValveReservoir->Pressure();
}

double TBrake::FrictionCoefficient(double speed, double block_force) const
{
    // The material takes force before speed, the reverse of this method; both are doubles, so a
    // mix-up would still compile.
    return FrictionMaterial->FrictionCoefficient(block_force, speed);
}

void TBrake::SetReleaserFlag(bool on)
{
    if (on)
    {
        StatusBits |= brake_status::releaser;
    }
    else
    {
        StatusBits &= ~brake_status::releaser;
    }
}

bool TBrake::ReleaserFlag() const
{
    return (StatusBits & brake_status::releaser) != 0;
}

void TBrake::SetAntiSlipState(int state)
{
    // Both bits are cleared first so that nothing of the previous state survives: going from 3 to
    // 2 keeps the brake bit and drops the release bit.
    StatusBits &= ~(brake_status::antislip | brake_status::antislip_release);
    if (state / 2 != 0)
    {
        StatusBits |= brake_status::antislip;
    }
    if (state % 2 != 0)
    {
        StatusBits |= brake_status::antislip_release;
    }
}

void TBrake::SetAntiSlipPressure(double pressure)
{
    AntiSlipPressure = pressure;
}

bool TBrake::SelectDelayMode(int mode)
{
    // With 3 allowed (G and P), mode 4 leaves bit 4 after masking and is refused.
    if ((mode & ~AllowedDelayModes) != 0 || mode == DelayMode)
    {
        return false;
    }
    DelayMode = mode;
    return true;
}

int TBrake::TakeSoundFlags()
{
    // Copied before clearing, so each sound is reported once; a second call gives 0 until a bit is
    // set again.
    int const bits = SoundBits;
    SoundBits = 0;
    return bits;
}
