// Searches of the track for other vehicles: near a point, the nearest on one piece, and along the network ahead of
// a vehicle's end.

#include <cmath>

#include <glm/geometric.hpp>

#include "track/segment.h"
#include "track/track.h"
#include "vehicle/dynamic_object.h"

namespace
{

// A piece without a segment counts as length 0, so FindNearestOnTrack finds nothing on it.
double track_length(TTrack const& Track)
{
    return Track.segment != nullptr ? Track.segment->length() : 0.0;
}

// The axle whose position on the track stands for the vehicle's.
TAxleTracker const& event_axle(TDynamicObject const& Vehicle)
{
    return Vehicle.Axle[Vehicle.EventAxle != 0 ? 1 : 0];
}

// Left squared to save the root: callers compare with 100 and 25, for 10 and 5.
double squared_distance(glm::dvec3 const& A, glm::dvec3 const& B)
{
    auto const d = A - B;
    return glm::dot(d, d);
}

} // namespace

// Answers the first match in occupants order, not the closest. Mode -2 tests Position and stays as
// it is; other values test both ends, and Mode receives the matching one.
TDynamicObject* TDynamicObject::FindVehicleNearPoint(glm::dvec3 const& Point, TTrack const* Track, int& Mode)
{
    if (Track == nullptr)
    {
        return nullptr;
    }
    for (auto* vehicle : Track->occupants)
    {
        if (Mode == -2)
        {
            if (squared_distance(vehicle->Position, Point) < 100.0)
            {
                return vehicle;
            }
            continue;
        }
        for (int end = 0; end < 2; ++end)
        {
            if (squared_distance(vehicle->EndPosition[end], Point) < 25.0)
            {
                Mode = end;
                return vehicle;
            }
        }
    }
    return nullptr;
}

// Distance is added to, not set: by the gap between event axles on a find, else by the piece's
// whole length, so that SearchBeyond can sum over pieces. Facing is written only on a find.
TDynamicObject* TDynamicObject::FindNearestOnTrack(bool& Facing, double& Distance, TTrack const* Track, int Direction,
                                                   int Side) const
{
    if (Track == nullptr)
    {
        return nullptr;
    }
    double const length = track_length(*Track);
    if (Track->occupants.empty())
    {
        Distance += length;
        return nullptr;
    }
    bool const forward = Direction >= 1;
    // On its own piece the search starts at this vehicle's axle, on another at the end it enters
    // by.
    double const from = Track == CurrentTrack ? event_axle(*this).Distance : (forward ? 0.0 : length);
    bool const road = (Track->category & 15) > 1;
    double best = length;
    TDynamicObject* nearest = nullptr;
    for (auto* vehicle : Track->occupants)
    {
        if (vehicle == this)
        {
            continue;
        }
        auto const& axle = event_axle(*vehicle);
        double const at = axle.Distance;
        // Going forward from 30 on a piece of 100, vehicles at 20, 50 and 80 give -10, 20 and 50:
        // the first is behind, the second wins.
        double const ahead = forward ? at - from : from - at;
        if (ahead <= 0.0 || ahead >= best)
        {
            continue;
        }
        // True when the found vehicle's axle points the way of the search; its end 1 is then the
        // one met.
        bool const facing = forward ? axle.Direction > 0.0 : axle.Direction <= 0.0;
        if (road && vehicle->Physics != nullptr && Physics != nullptr)
        {
            // two road vehicles pass each other when their lanes do not overlap
            double const theirs = vehicle->Physics->LateralOffset;
            double const ours = Physics->LateralOffset;
            // Offsets follow each vehicle's own side, so they add when the two are turned
            // oppositely. Two at 1.5 are then 3 apart; doubled, 6 exceeds a W sum of 5 and the
            // other is skipped.
            double const apart = (Side == (facing ? 1 : 0)) ? theirs + ours : theirs - ours;
            if (std::abs(apart) * 2.0 > vehicle->Physics->W + Physics->W)
            {
                continue;
            }
        }
        best = ahead;
        nearest = vehicle;
        Facing = facing;
    }
    Distance += nearest != nullptr ? best : length;
    return nearest;
}

// Track is already searched and Covered reaches its far end. Range is checked only before stepping
// on: with 90 of 100 covered, a vehicle 150 into the next piece is still returned, at 240.
track_obstacle TDynamicObject::SearchBeyond(TTrack const* Track, double Sense, double Covered, double Range,
                                            int Side) const
{
    track_obstacle result;
    while (Track != nullptr && Range > Covered)
    {
        Track = Track->Neighbour(Sense > 0.0 ? 1 : 0, Sense);
        if (Track == nullptr)
        {
            break;
        }
        bool facing = false;
        double distance = Covered;
        if (auto* found = FindNearestOnTrack(facing, distance, Track, Sense > 0.0 ? 1 : -1, Side))
        {
            result = {true, distance, facing ? 1 : 0, found};
            return result;
        }
        Covered = distance;
    }
    return result;
}

track_obstacle TDynamicObject::FindObstacleAhead(int End, double Range) const
{
    auto const& axle = event_axle(*this);
    if (axle.Track == nullptr)
    {
        return {};
    }
    // the sense along the piece: the axle's own for end 0, the other for end 1
    double const sense = (End == 0 ? 1.0 : -1.0) * (axle.Direction < 0.0 ? -1.0 : 1.0);
    bool facing = false;
    double distance = 0.0;
    if (auto* found = FindNearestOnTrack(facing, distance, axle.Track, sense > 0.0 ? 1 : -1, End))
    {
        return {true, distance, facing ? 1 : 0, found};
    }
    double const length = track_length(*axle.Track);
    // Worked out anew because FindNearestOnTrack added the whole length: at 30 of 100, 70 is left
    // forward and 30 backward.
    double const covered = sense > 0.0 ? length - axle.Distance : axle.Distance;
    return SearchBeyond(axle.Track, sense, covered, Range, End);
}

// Range does not limit the starting piece. Unless Track is null, End is written even when nothing
// is found.
TDynamicObject* TDynamicObject::FindVehicleAlongTrack(TTrack* Track, int Direction, double Range, int& End) const
{
    if (Track == nullptr)
    {
        return nullptr;
    }
    // the axle on the track the search starts from
    auto const& axle = Axle[1].Track == Track ? Axle[1] : Axle[0];
    double const sense = Direction >= 1 ? 1.0 : -1.0;
    bool facing = false;
    double distance = 0.0;
    if (auto* found = FindNearestOnTrack(facing, distance, Track, Direction, DirectionFlag))
    {
        End = facing ? 1 : 0;
        return found;
    }
    double const length = track_length(*Track);
    double const from = axle.Track == Track ? axle.Distance : (sense > 0.0 ? 0.0 : length);
    // With neither axle on Track, the whole length counts as covered.
    auto const beyond = SearchBeyond(Track, sense, sense > 0.0 ? length - from : from, Range, DirectionFlag);
    End = beyond.end;
    return beyond.vehicle;
}
