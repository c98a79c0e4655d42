// The movement step: running resistance, adhesion and wheel slip, the forces
// on the vehicle, their integration into velocity and distance, and the
// derailment tests.
//
// Per simulation step of n sub-steps the vehicle table refreshes the
// resistance coefficients once, runs n - 1 inner passes of ComputeForces and
// StepMovementFast, one more ComputeForces, and the vehicle's full update
// ends with StepMovement.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/random.h"
#include "physics/vehicle_parameters.h"

namespace
{

constexpr double gravity = 9.81; // m/s²
constexpr double pi = std::numbers::pi;

// +1 for zero and above, -1 below.
double sign_of(double Value)
{
    return (Value >= 0.0) ? 1.0 : -1.0;
}

// The way the rim slides over the rail: the sign of its speed against the vehicle's; where the two are equal the
// slide has yet to start and goes the way the net force on the wheel turns it.
double slide_direction(double RimSpeed, double Velocity, double WheelForce)
{
    double const ahead = RimSpeed - Velocity;
    return sign_of(ahead != 0.0 ? ahead : WheelForce);
}

bool set_damage(int& Flags, int Bits)
{
    auto flags = static_cast<unsigned int>(Flags);
    bool const changed = apply_flag_change(flags, Bits);
    Flags = static_cast<int>(flags);
    return changed;
}

bool is_derailed(TVehicleParameters const& Vehicle)
{
    return (Vehicle.DamageFlags & damage_derailed) != 0;
}

bool is_moving(TVehicleParameters const& Vehicle)
{
    return Vehicle.Speed > 0.0001 || std::abs(Vehicle.Acceleration) > 0.0001;
}

// The state before an integration step.
struct step_start
{
    double acceleration;
    double velocity;
};

// Integration, steps 1 and 2: the acceleration averaged with the last one, and
// the velocity it gives.
void accelerate(TVehicleParameters& Vehicle, double dt, step_start const& Start)
{
    if (is_derailed(Vehicle))
    {
        Vehicle.Acceleration = -sign_of(Start.velocity) * gravity;
    }
    else
    {
        // a vehicle without mass is not moved by forces
        double const forced = (Vehicle.TotalMass > 0.0) ? Vehicle.TotalForce / Vehicle.TotalMass : 0.0;
        Vehicle.Acceleration = 0.5 * forced + 0.5 * Start.acceleration;
    }
    Vehicle.Velocity = Start.velocity + (3.0 * Vehicle.Acceleration - Start.acceleration) * dt / 2.0;
}

// Integration, step 3: resistance slows a vehicle down to a stop, never
// backwards; a vehicle it holds at rest does not accelerate either (or parked
// stock would never count as at rest).
void stop_against_resistance(TVehicleParameters& Vehicle, step_start const& Start)
{
    if (Vehicle.Velocity * Start.velocity <= 0.0 && std::abs(Vehicle.ResistingForce) > std::abs(Vehicle.DrivingForce))
    {
        Vehicle.Velocity = 0.0;
        Vehicle.Acceleration = 0.0;
    }
}

// Integration, steps 4 to 7; the distance of the step.
double finish_step(TVehicleParameters& Vehicle, double dt, step_start const& Start)
{
    if (is_derailed(Vehicle) && Vehicle.Speed < 1.0)
    {
        Vehicle.Velocity = 0.0;
        Vehicle.Acceleration = 0.0;
    }
    double const distance = (3.0 * Vehicle.Velocity - Start.velocity) * dt / 2.0;
    for (int end = 0; end < 2; ++end)
    {
        if (Vehicle.Couplers[end].OverLimit)
        {
            Vehicle.CollisionCheck(end, dt);
        }
    }
    Vehicle.Odometer += std::abs(distance) / 1000.0;
    Vehicle.UpdateDevices(dt);
    return distance;
}

} // namespace

void TVehicleParameters::UpdateResistanceCoefficients()
{
    Weight = TotalMass * gravity;
    double bearings = (BearingType == 1) ? 0.015 : 0.05;
    double const thin = (DamageFlags & damage_thinwheel) ? 2.0 : 0.0;
    bearings += thin / 200.0;
    if (NPoweredAxles > 0)
    {
        bearings += 0.025;
    }

    // a vehicle coupled close behind another meets less air
    double area = H * W;
    auto const* ahead = Couplers[(Velocity >= 0.0) ? 0 : 1].Connected;
    if (ahead != nullptr)
    {
        area = std::max(0.0, area - 0.85 * ahead->W * ahead->H);
    }
    ResistanceV2 = area * Cx + Weight * bearings / 10000.0;

    double const curve = ((Category & vehicle_category_train) && TrackShape.Radius != 0.0)
                             ? Tw * 500.0 / std::abs(TrackShape.Radius)
                             : 0.0;
    ResistanceMoving = (curve + 2.0 + thin * 0.25) * Weight * 0.001;
    ResistanceStanding = (curve + 2.5 + thin * 0.5) * Weight * 0.001;
    ResistanceEstimate = (Velocity * Velocity * bearings / 10.0 + thin) * Weight / 1000.0;
}

double TVehicleParameters::RunningResistance() const
{
    return Velocity * Velocity * ResistanceV2 + ((std::abs(Velocity) > 0.01) ? ResistanceMoving : ResistanceStanding);
}

double TVehicleParameters::AdhesionCoefficient(double Friction) const
{
    double const rim = WheelRotation * pi * D;
    double const slip = std::max(0.0, std::abs(Velocity - rim) - 0.25);
    return Friction * (std::abs(rim) + 28.0) / (std::abs(rim) + 14.0) *
           ((Sanding ? 1.25 : 1.0) - 0.75 * slip / (slip + 0.33));
}

void TVehicleParameters::ComputeForces(double dt)
{
    Speed = std::abs(Velocity) * 3.6;

    // parked stock sits out the inner passes
    bool active = ActiveCab != 0 || is_moving(*this) || ActiveTime < 5.0 || TrainType == trainkind_ezt ||
                  TrainType == trainkind_dmu;
    for (auto const& coupler : Couplers)
    {
        active = active || (coupler.Connected != nullptr && is_moving(*coupler.Connected));
    }
    if (active != PhysicsActive)
    {
        PhysicsActive = active;
        if (active)
        {
            ActiveTime = 0.0;
        }
    }
    if (!PhysicsActive)
    {
        return;
    }

    double resistance = RunningResistance();
    if (is_derailed(*this))
    {
        resistance *= 1e20;
    }

    // wheels that roll turn with the vehicle; slipping ones turn on their own
    double const circumference = pi * D;
    double const rolling = (circumference > 0.0) ? Velocity / circumference : 0.0;
    double const rotation_before = WheelRotation;
    if (WheelSlip)
    {
        double const lag = rolling - WheelRotation;
        if (lag > 0.5)
        {
            if (random_fault_test(lag, 0.5, 0.001) && set_damage(DamageFlags, damage_wheelwear))
            {
                IncidentFlag = true;
            }
        }
        else if (lag < -0.5)
        {
            if (random_fault_test(-lag, 0.5, 0.001) && set_damage(DamageFlags, damage_thinwheel))
            {
                IncidentFlag = true;
            }
        }
    }
    else
    {
        WheelRotation = rolling;
    }

    // the magnetic rail brake drops onto the rails in an emergency at speed
    if ((BM & 128) && PipePress < 3.0 && Speed > 45.0 && (BrakeDelayFlag & 8))
    {
        resistance += TBF;
    }

    ActiveTime += dt;

    if (EngineType == enginekind_series_motor)
    {
        RelayTimer += dt;
        MotorVoltage = Mains ? TractionSupplyVoltage() * ((ActiveCab == 0) ? ActiveDir : CabDir) : 0.0;
    }
    else if (PWR > 1.0)
    {
        MotorVoltage = std::max(PantographVoltage, CoupledHighVoltage());
    }
    else
    {
        MotorVoltage = 0.0;
    }

    double traction = (PWR > 0.0) ? ComputeTractionForce(dt) : 0.0;
    double share = 1.0;
    if (EngineType == enginekind_induction_motor && InverterShare > 0.0)
    {
        traction /= InverterShare;
        share = InverterShare;
    }
    double braking = ComputeBrakeForce();

    double const direction = sign_of(Velocity);
    double const wheel_force = traction - braking * direction;
    double const friction = TrackData.Friction;
    if (Speed > 0.1 && AdhesionCoefficient(friction) * Weight < std::abs(wheel_force))
    {
        WheelSlip = true;
    }
    if (WheelSlip)
    {
        double const grip = slide_direction(WheelRotation * circumference, Velocity, wheel_force);
        double const spare = wheel_force - AdhesionCoefficient(friction) * grip * Weight;
        double rotation = 0.0;
        if (!(WheelRotation == 0.0 && direction * spare < 0.0))
        {
            double const spin_up = (AIM > 0.0) ? spare * D / (2.0 * AIM) : 0.0;
            rotation = WheelRotation + spin_up * dt;
            bool const opposed = (WheelRotation > 0.0 && spin_up < 0.0) || (WheelRotation < 0.0 && spin_up > 0.0);
            bool const through_zero =
                (WheelRotation > 0.0 && rotation <= 0.0) || (WheelRotation < 0.0 && rotation >= 0.0);
            if (opposed && through_zero)
            {
                rotation = 0.0;
            }
        }
        // the wheels grip again once their rim overtakes the vehicle (or falls
        // behind it); wheel sets without inertia cannot slip at all
        double const sliding = slide_direction(rotation * circumference, Velocity, spare);
        if (AIM <= 0.0 || sliding != grip)
        {
            WheelSlip = false;
            rotation = rolling;
        }
        if (WheelSlip)
        {
            double const adhesion = AdhesionCoefficient(friction) * sliding * Weight;
            if (direction * adhesion > 0.0)
            {
                traction = adhesion + direction * braking;
            }
            else if (direction * traction <= 0.0)
            {
                double const denominator = traction - direction * braking;
                double const k = (denominator != 0.0) ? adhesion / denominator : 1.0;
                traction *= k;
                braking *= k;
            }
            else
            {
                braking = direction * traction - direction * adhesion;
            }
            if (std::abs(rotation_before) < 0.1)
            {
                // locked wheels grind a flat
                WheelFlat =
                    std::sqrt(WheelFlat * WheelFlat + std::abs(adhesion) / std::max(NAxles, 1) * Speed * 0.000002);
            }
        }
        WheelRotation = rotation;
    }
    WheelRotationRate = (std::abs(WheelRotation) - std::abs(rotation_before)) / dt;

    for (int end = 0; end < 2; ++end)
    {
        auto& coupler = Couplers[end];
        coupler.Force = 0.0;
        if (Neighbours[end].vehicle != nullptr)
        {
            coupler.Force = CouplerForce(end, dt);
            traction += coupler.Force;
        }
    }

    BrakingForce = braking;
    ResistingForce = resistance + braking;
    DrivingForce = Weight * TrackShape.Gradient + traction * share;
    TotalForce = DrivingForce - ResistingForce * direction;
}

double TVehicleParameters::StepMovementFast(double dt, TTrackShape const&, TTrackData const&,
                                            glm::dvec3 const& NewLocation, glm::dvec3 const& NewRotation)
{
    Location = NewLocation;
    Rotation = NewRotation;
    VerticalAcceleration = 0.0;

    step_start const start{Acceleration, Velocity};
    accelerate(*this, dt, start);
    stop_against_resistance(*this, start);
    double distance = finish_step(*this, dt, start);
    if (EngineType == enginekind_wheels_driven)
    {
        distance *= ActiveCab;
    }
    return distance;
}

double TVehicleParameters::StepMovement(double dt, double StepTime, TTrackShape const& Shape, TTrackData const& Track,
                                        glm::dvec3 const& NewLocation, glm::dvec3 const& NewRotation)
{
    bool const rail_vehicle = (Category & vehicle_category_train) != 0;
    if (!is_derailed(*this))
    {
        // a derailed vehicle keeps the track it left
        TrackShape = Shape;
        TrackData = Track;
    }
    if (Category == vehicle_category_ship)
    {
        double const deck = L * W;
        if (deck > 0.0)
        {
            VerticalOffset = TotalMass / (deck * 1000.0);
        }
    }
    else if (rail_vehicle && is_derailed(*this) && (TrackData.Category & vehicle_category_train))
    {
        VerticalOffset = -0.2;
        LateralOffset = 0.2 * sign_of(TrackShape.Radius);
    }
    Location = NewLocation;
    Rotation = NewRotation;

    step_start const start{Acceleration, Velocity};
    accelerate(*this, dt, start);
    LateralAcceleration =
        ((std::abs(TrackShape.Radius) > 0.01) ? start.velocity * start.velocity / TrackShape.Radius : 0.0) +
        ((Tw > 0.f) ? TrackShape.Cant * gravity / Tw : 0.0);
    double const k = std::min(1.0, std::max(0.0, 3.0 * dt));
    SmoothedAcceleration = (Velocity - start.velocity) / dt * k + (1.0 - k) * SmoothedAcceleration;
    VerticalAcceleration = (VerticalAcceleration < 0.01) ? 0.0 : VerticalAcceleration / 2.0;
    stop_against_resistance(*this, start);

    auto const derail = [&](int Cause)
    {
        IncidentFlag = true;
        SetMainSwitch(false, 0);
        DerailCause = Cause;
    };
    if (rail_vehicle)
    {
        // too fast for the curve (on either side of it), or off the end of the track
        double const roughness = (TrackData.Condition != 0) ? 1.1 : 1.0;
        bool const overturned = random_fault_test(std::abs(LateralAcceleration) / gravity * roughness, Tw / H, 1.0);
        bool const track_ends = (TrackData.Condition & 128) != 0;
        if ((overturned || track_ends) && set_damage(DamageFlags, damage_derailed))
        {
            TrackShape.Radius = 0.0;
            derail(track_ends ? 1 : 2);
        }
        // wheel sets on track of another gauge
        if (random_fault_test(std::abs(TrackData.Width - Tw), Tw / 10.0, 1.0) &&
            set_damage(DamageFlags, damage_derailed))
        {
            TrackShape.Radius = 0.0;
            derail(3);
        }
    }
    // a kind of track the vehicle cannot run on
    if ((Category & ~TrackData.Category) != 0 && set_damage(DamageFlags, damage_derailed))
    {
        derail(4);
    }

    double distance = finish_step(*this, dt, start);

    UpdateSecuritySystem(StepTime);

    if ((!BatterySwitch || !Power24vIsAvailable) && BrakeSystem != 0 && BCPN >= 1 && std::abs(Velocity) < 0.1)
    {
        EmergencyBrakeLatch = false;
    }

    if (EngineType == enginekind_wheels_driven)
    {
        distance *= ActiveCab;
    }
    return distance;
}
