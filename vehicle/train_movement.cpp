#include <cmath>

#include <glm/geometric.hpp>
#include <glm/matrix.hpp>

#include "track/track.h"
#include "vehicle/dynamic_object.h"

namespace
{

// How much the surroundings of one axle's piece darken the vehicle when the two axles stand in different ones.
double shade_factor(track_environment Environment)
{
    switch (Environment)
    {
    case environment_canyon:
        return 0.65;
    case environment_tunnel:
        return 0.2;
    default:
        return 1.0;
    }
}

// The vector turned about the unit axis by the angle (radians), for a vector square to the axis.
glm::dvec3 turned_about(glm::dvec3 const& Vector, glm::dvec3 const& Axis, double Angle)
{
    return Vector * std::cos(Angle) + glm::cross(Axis, Vector) * std::sin(Angle);
}

} // namespace

void TDynamicObject::Move(double Distance)
{
    if (Axle[0].Track == Axle[1].Track && Physics != nullptr && Physics->Speed > 2.0)
    {
        // on one piece the events follow the trailing axle, the one that leaves a piece last
        EventAxle = Physics->Velocity >= 0.0 ? 1 : 0;
    }
    bool front_moved = true;
    bool rear_moved = true;
    if (Distance > 0.0)
    {
        front_moved = Axle[0].Move(Distance, EventAxle == 0);
        rear_moved = Axle[1].Move(Distance, EventAxle == 1);
    }
    else
    {
        rear_moved = Axle[1].Move(Distance, EventAxle == 1);
        front_moved = Axle[0].Move(Distance, EventAxle == 0);
    }
    if (!front_moved || !rear_moved)
    {
        Enabled = false;
    }
    if (Distance != 0.0)
    {
        UpdateBody();
    }
}

void TDynamicObject::UpdateBody()
{
    auto const& front = Axle[0];
    auto const& rear = Axle[1];
    Position = 0.5 * (front.Position + rear.Position);
    auto const chord = front.Position - rear.Position;
    auto const chord_length = glm::length(chord);
    if (chord_length > 0.0)
    {
        VectorFront = chord / chord_length;
    }
    AxleChordError = chord_length - AxleDistance;
    Rotation.z = std::atan2(-VectorFront.x, VectorFront.z);
    auto const across = glm::cross(glm::dvec3{0.0, 1.0, 0.0}, VectorFront);
    if (glm::length(across) > 0.0)
    {
        VectorSide = glm::normalize(across);
    }
    VectorUp = glm::cross(VectorFront, VectorSide);
    if (double const roll = front.Angles.x + rear.Angles.x; roll != 0.0)
    {
        // the body leans with the mean cant under its two axles
        VectorUp = turned_about(VectorUp, VectorFront, 0.5 * roll);
        VectorSide = turned_about(VectorSide, VectorFront, 0.5 * roll);
    }
    BodyMatrix = glm::inverse(glm::dmat4{glm::dvec4{VectorSide, 0.0}, glm::dvec4{VectorUp, 0.0},
                                         glm::dvec4{VectorFront, 0.0}, glm::dvec4{0.0, 0.0, 0.0, 1.0}});

    double half_length = 0.0;
    if (Physics != nullptr)
    {
        Position += VectorSide * Physics->LateralOffset;
        Position.y += Physics->VerticalOffset;
        half_length = 0.5 * Physics->L;
    }
    EndPosition[0] = Position + VectorFront * half_length;
    EndPosition[1] = Position - VectorFront * half_length;

    if (front.Track == nullptr || rear.Track == nullptr)
    {
        return;
    }
    auto const front_environment = front.Track->environment;
    auto const rear_environment = rear.Track->environment;
    if (front_environment == environment_flat && rear_environment == environment_flat)
    {
        EnvironmentShade = 0.f;
    }
    else if (front_environment == rear_environment)
    {
        if (front_environment == environment_canyon || front_environment == environment_tunnel)
        {
            EnvironmentShade = static_cast<float>(shade_factor(front_environment));
        }
    }
    else if (front.Segment != nullptr && AxleDistance > 0.f)
    {
        // blended by how far axle 0 has come into its piece, from the end it entered by
        double const into = front.Direction > 0.0 ? front.Distance : front.Segment->length() - front.Distance;
        double const share = into / AxleDistance;
        EnvironmentShade = static_cast<float>((1.0 - share) * shade_factor(rear_environment) +
                                              share * shade_factor(front_environment));
    }
}

void TDynamicObject::PlaceOnTrack(TTrack* Track, double Offset, bool Reversed)
{
    // the wheel clatter points restart from the offset here once the appearance gives the vehicle any
    if (AxleCount == 2)
    {
        double const direction = Reversed ? -1.0 : 1.0;
        for (auto& axle : Axle)
        {
            axle.Init(Track, this, direction);
            axle.Reset();
        }
        Offset -= 0.5 * (Physics != nullptr ? Physics->L : 0.0);
        double const along = Reversed ? -Offset : Offset;
        Axle[0].Move(along + 0.5 * AxleDistance, false);
        Axle[1].Move(along - 0.5 * AxleDistance, false);
    }
    Move(0.0001);
    if (CurrentTrack != nullptr)
    {
        CurrentTrack->RemoveOccupant(this);
    }
    if (Axle[0].Track != nullptr)
    {
        Axle[0].Track->AddOccupant(this);
    }
    EventAxle = 0;
}
