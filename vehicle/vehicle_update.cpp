// The vehicle's full update of the step: the track for the physics, the overhead supply, the own driver, the
// movement along the track, the rail-joint clatter, the wheel angles, the pantographs, wipers and mirrors, the
// compartment lights, the derailment report and the load.

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/globals.h"
#include "core/log.h"
#include "core/timer.h"
#include "core/utilities.h"
#include "track/track.h"
#include "vehicle/axle_tracker.h"
#include "vehicle/dynamic_object.h"
#include "vehicle/vehicle_table.h"

namespace
{

// How long a pantograph may lose the wire before the supply counts as lost: it bounces off the wire for a moment
// at every wire joint and crossing.
constexpr double wire_loss_hold = 0.2;

} // namespace

void TDynamicObject::UpdateStep(double dt, double StepTime)
{
    // parked stock sleeps, but not a vehicle whose driver is in charge of a train: it has to wake it
    bool const drives_train = OwnDriver != nullptr && driver::is_train_driver(*OwnDriver);
    if (StepTime == 0.0 || Physics == nullptr || (!Physics->PhysicsActive && !HasCab && !drives_train) ||
        CurrentTrack == nullptr || !Enabled)
    {
        return;
    }

    UpdateTrackShape();
    UpdateTrackData();

    // an automatic coupling changed the consist: its driver counts it again
    if ((Physics->SoundFlags & 256) != 0)
    {
        auto* driver = OwnDriver != nullptr ? OwnDriver.get() : ControllingDriver;
        if (driver != nullptr)
        {
            driver::check_consist(*driver, 8);
        }
        Physics->SoundFlags &= ~256;
    }

    UpdateWireVoltage(StepTime);

    if (OwnDriver != nullptr)
    {
        if (driver::is_train_driver(*OwnDriver))
        {
            UpdateUnitControl(StepTime);
        }
        driver::update(*OwnDriver, StepTime);
    }

    // without any supply the main switch drops out, except where the engine needs none
    if (Physics->Mains && !Physics->Power24vIsAvailable && !Physics->Power110vIsAvailable &&
        Physics->EngineType != enginekind_diesel && Physics->EngineType != enginekind_wheels_driven)
    {
        if (Physics->SetMainSwitch(false, Physics->TrainType == trainkind_ezt ? 1 : 0))
        {
            Physics->IncidentFlag = true;
        }
    }

    // the movement: the physics step, then the axles along the track by the way it and the inner passes made
    double const distance =
        Physics->StepMovement(dt, StepTime, Physics->TrackShape, Physics->TrackData,
                              glm::dvec3{-Position.x, Position.z, Position.y}, glm::dvec3{0.0, 0.0, Rotation.z}) +
        Physics->PendingDistance;
    if (OwnDriver != nullptr)
    {
        driver::advance_distance(*OwnDriver, distance * driver::travel_direction(*OwnDriver));
    }
    if (vehicle_cab_hooks::installed().advance_cab_distance != nullptr)
    {
        vehicle_cab_hooks::installed().advance_cab_distance(*this, distance);
    }
    glm::dvec3 const old_position = Position;
    Move(distance);
    FrameMovement = (Position - old_position) / StepTime * timer_real_delta();
    if (!Enabled)
    {
        // an axle left the network: the table releases the vehicle at the end of its step
        simulation::vehicles_disabled = true;
        return;
    }
    Physics->PendingDistance = 0.0;

    UpdateRailJoints(distance);
    UpdateWheelAngles(StepTime);
    UpdatePantographs(StepTime);
    UpdateWipers(StepTime);
    UpdateMirrors(StepTime);
    // the compartments are lit as the train's switch says; a vehicle that no driver looks after turns them off
    bool const driven = OwnDriver != nullptr || ControllingDriver != nullptr;
    if (driven ? SectionLightsOn != Physics->CompartmentLightsOn : SectionLightsOn)
    {
        ToggleSectionLights();
    }
    HoldUnitPantographs();
    ReportDerailment();

    if (Physics->LoadChangeState != 0)
    {
        UpdateLoadModel();
    }
    UpdateLoadExchange(dt);
}

void TDynamicObject::UpdateTrackShape()
{
    auto& shape = Physics->TrackShape;
    double const heading_0 = Axle[0].Angles.z;
    double const heading_1 = Axle[1].Angles.z;
    if (heading_0 == heading_1)
    {
        shape.Radius = 0.0;
    }
    else
    {
        double d = heading_0 - heading_1;
        if (std::abs(d) > 15000.0)
        {
            d = 0.0;
        }
        else
        {
            d = std::remainder(d, 2.0 * std::numbers::pi);
        }
        // two headings a whole turn apart are a straight
        shape.Radius = (d != 0.0) ? -Physics->Bd / 2.0 / std::sin(d / 2.0) : 0.0;
    }
    shape.Length = 1.0;
    shape.Gradient = -VectorFront.y;
    shape.Cant = (Axle[0].Angles.x + Axle[1].Angles.x) / 2.0;
}

void TDynamicObject::UpdateTrackData()
{
    auto& data = Physics->TrackData;
    auto const& track = *CurrentTrack;
    data.Width = track.width;
    data.Friction = track.EffectiveFriction() * Global.friction * simulation::rail_friction_factor;
    data.Category = track.category & 15;
    data.Quality = track.quality;
    data.Condition = track.damage_flags;
    data.SpeedLimit = track.SpeedLimit();
}

void TDynamicObject::UpdateWireVoltage(double StepTime)
{
    auto& physics = *Physics;
    if (physics.EnginePowerSource.SourceType == powersupply_current_collector)
    {
        double const voltage = std::max(std::abs(PantographVoltages[0]), std::abs(PantographVoltages[1]));
        if (voltage > 0.0)
        {
            WireVoltage = voltage;
            PowerLossTime = 0.0;
        }
        else
        {
            PowerLossTime += StepTime;
            if (PowerLossTime > wire_loss_hold)
            {
                WireVoltage = voltage;
                bool const raised = physics.Pantographs[0].IsUp || physics.Pantographs[1].IsUp;
                if (physics.Speed > 0.5 && raised && physics.Mains && physics.CoupledHighVoltage() < 0.1)
                {
                    write_error_log("Bad traction: " + Name + " lost power for " + to_string_fixed(PowerLossTime, 2) +
                                    " sec. at " + location_to_string(Position));
                }
            }
        }
    }
    else
    {
        WireVoltage = 0.95 * physics.EnginePowerSource.MaxVoltage;
    }
    physics.PantographVoltage = WireVoltage;
}

void TDynamicObject::UpdateRailJoints(double Distance)
{
    auto& physics = *Physics;
    auto const& track = *CurrentTrack;
    double const spacing = track.sound_distance;
    if (spacing != -1.0 && spacing != JointSpacing)
    {
        if (JointSpacing > 0.0)
        {
            for (auto& point : ClatterPoints)
            {
                point.distance = point.offset;
            }
        }
        JointSpacing = spacing;
    }
    if (JointSpacing <= 0.0 || physics.Speed <= 0.0)
    {
        return;
    }
    // the points run the way the train runs, against the vehicle when the driving vehicle stands reversed
    auto const* driving = ControllingDriver != nullptr ? driver::vehicle_of(*ControllingDriver) : nullptr;
    double const step = (driving != nullptr && driving->DirectionFlag == 0) ? -Distance : Distance;
    double const t = std::clamp(track.quality / 10.0, 0.0, 1.5);
    double gain = 0.8 + 0.4 * t;
    if (track.environment == environment_tunnel)
    {
        gain *= 1.3;
    }
    else if (track.environment == environment_bridge)
    {
        gain *= 1.5;
    }
    double const shake =
        track.damage_flags * 0.25 * std::min(std::max(physics.Vmax, 0.0), 0.68 * physics.Vmax - physics.Speed) * 0.05;
    double sign = -1.0;
    for (auto& point : ClatterPoints)
    {
        point.distance += step;
        if (point.distance >= 0.0 && point.distance <= JointSpacing)
        {
            continue;
        }
        point.distance = wrap_positive(point.distance, JointSpacing);
        if (physics.Speed > 0.1)
        {
            point.sound.pitch(point.sound.is_combined() ? static_cast<float>(physics.Speed * 0.01) : 1.f)
                .gain(static_cast<float>(gain))
                .play();
        }
        if (track.type == track_normal)
        {
            physics.VerticalAcceleration += std::min(4.0, shake);
        }
        else if (track.type == track_switch)
        {
            physics.Acceleration += sign * std::min(1.0, shake);
            physics.LateralAcceleration += sign * std::min(1.0, shake);
            physics.VerticalAcceleration += std::min(2.0, shake);
            sign = -sign;
        }
    }
}

void TDynamicObject::UpdateWheelAngles(double StepTime)
{
    auto const& physics = *Physics;
    if (physics.Speed == 0.0)
    {
        return;
    }
    constexpr double degrees_per_radian_twice = 360.0 / std::numbers::pi;
    // a vehicle without small or trailing wheels gives them no diameter: they do not turn
    auto const rolled = [&](double Diameter)
    { return Diameter > 0.0 ? physics.Velocity * degrees_per_radian_twice * StepTime / Diameter : 0.0; };
    std::array<double, 3> const turned{
        rolled(physics.Dl),
        StepTime * physics.WheelRotation * 360.0,
        rolled(physics.Dt),
    };
    double const frame = timer_real_delta();
    for (std::size_t i = 0; i < turned.size(); ++i)
    {
        WheelAngleRate[i] = turned[i] / StepTime * frame;
        WheelAngle[i] = wrap_positive(WheelAngle[i] + turned[i], 360.0);
    }
}

void TDynamicObject::ReportDerailment()
{
    auto& physics = *Physics;
    switch (physics.DerailCause)
    {
    case 1:
        write_error_log("Bad driving: " + Name + " derailed due to end of track");
        break;
    case 2:
        write_error_log("Bad driving: " + Name + " derailed due to too high speed");
        break;
    case 3:
        write_error_log("Bad dynamic: " + Name + " derailed due to track width");
        break;
    case 4:
        write_error_log("Bad dynamic: " + Name + " derailed due to wrong track type");
        break;
    default:
        // a collision (5) is reported where the couplers find it
        break;
    }
    if (physics.DerailCause > 0)
    {
        physics.DerailCause = 0;
    }
}
