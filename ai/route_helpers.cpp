// Looking along the route without the speed table: vehicles of other drivers on a track, the getvalues events placed
// on the tracks ahead of (or behind) a vehicle, and what a signal behind a shunting train stopped ahead says.

#include <cmath>

#include <glm/geometric.hpp>

#include "ai/driver.h"
#include "ai/speed_table_walk.h"
#include "events/value_events.h"
#include "track/segment.h"
#include "track/track.h"
#include "vehicle/dynamic_object.h"

using namespace route_walk;

namespace
{

// The vehicle's distance along the track from its start point: of its axle on the track, the reference one first.
double position_on(TDynamicObject const& Vehicle, TTrack const* Track)
{
    auto const& reference = reference_axle(Vehicle);
    if (reference.Track == Track)
    {
        return reference.Distance;
    }
    for (auto const& axle : Vehicle.Axle)
    {
        if (axle.Track == Track)
        {
            return axle.Distance;
        }
    }
    return reference.Distance;
}

// The orders CheckShuntSignalAhead works under. Its mask test lets the empty order 0 through as
// well, while an added bit such as Change_direction makes it give up.
constexpr std::int32_t shunting_orders = Connect | Shunt | Loose_shunt;

} // namespace

// The sign of Distance picks the end to measure from and its size says how deep to look: positive
// counts back from the track's far end, negative from its start, and 0 accepts another driver's
// vehicle anywhere on the track. On a 100 m track with Distance 30, a vehicle at 80 is 20 m from
// the end and counts, while one at 60 does not; with -30, one at 20 counts.
bool TAIDriver::TrackOccupiedAhead(TTrack const* Track, double Distance) const
{
    if (Track == nullptr)
    {
        return false;
    }
    double const length = length_of(Track);
    for (auto const* vehicle : Track->occupants)
    {
        // The driver's own train must not block its own scan.
        if (vehicle == nullptr || vehicle->ControllingDriver == this)
        {
            continue;
        }
        if (Distance == 0.0)
        {
            return true;
        }
        double const position = position_on(*vehicle, Track);
        double const from_end = Distance > 0.0 ? length - position : position;
        if (from_end < std::abs(Distance))
        {
            return true;
        }
    }
    return false;
}

// Side 1 takes the event list that faces a walk in Direction, the same choice as in
// TableTraceRoute, and Side -1 takes the opposite list. The first match in list order is returned,
// which need not be the nearest one.
basic_event* TAIDriver::FindEventOnTrack(double Direction, TTrack const* Track, TDynamicObject const* From, int Side,
                                         bool OtherEnd) const
{
    if (Track == nullptr || From == nullptr)
    {
        return nullptr;
    }
    auto const& reference = OtherEnd ? rear_end(*From) : front_end(*From);
    auto const ahead = heading(*From);
    auto const& list = Side * Direction > 0.0 ? Track->event2 : Track->event1;
    for (auto const& entry : list)
    {
        auto* event = entry.event;
        if (!event_enabled(event) || dynamic_cast<getvalues_event const*>(event) == nullptr)
        {
            continue;
        }
        bool const in_front = glm::dot(ahead, event->input_location() - reference) > 0.0;
        // Without OtherEnd the event must lie strictly ahead of the front end; with it, behind the
        // rear end or level with it.
        if (in_front != OtherEnd)
        {
            return event;
        }
    }
    return nullptr;
}

// MaxDistance and Direction are both input and output. They go in as the range and the sense on
// the starting track, and come back as the distance walked and the sense on the last track
// reached. The distance runs to the entry of the track holding the event, not to the event itself,
// so it is 0 for a find on the starting track.
TTrack* TAIDriver::ScanForEvent(double& MaxDistance, double& Direction, TDynamicObject const* From,
                                basic_event*& Event, int Side, bool OtherEnd, bool CheckOccupied) const
{
    Event = nullptr;
    if (From == nullptr)
    {
        MaxDistance = 0.0;
        return nullptr;
    }
    auto const& axle = reference_axle(*From);
    TTrack* track = axle.Track;
    double remaining = Direction > 0.0 ? length_of(track) - axle.Distance : axle.Distance;
    if (track == nullptr || track->SpeedLimit() == 0.0 ||
        (CheckOccupied && TrackOccupiedAhead(track, Direction > 0.0 ? remaining : -remaining)))
    {
        MaxDistance = 0.0;
        return nullptr;
    }
    double scanned = 0.0;
    while (true)
    {
        // The search comes before the range test, so the track on which the range runs out is
        // still searched. With a range of 1000, 50 m left on the first track and 960 m on the
        // second, an event on the third is reported at 1010.
        if (auto* found = FindEventOnTrack(Direction, track, From, Side, OtherEnd); found != nullptr)
        {
            Event = found;
            MaxDistance = scanned;
            return track;
        }
        if (scanned >= MaxDistance || !walkable(track))
        {
            break;
        }
        // A working copy: Direction must keep the sense of the current track if the walk stops
        // before entering the next.
        double sense = Direction;
        TTrack* next = track->Neighbour(sense > 0.0 ? 1 : 0, sense);
        if (next == track)
        {
            break;
        }
        scanned += std::max(remaining, 0.0);
        if (next == nullptr || next->SpeedLimit() == 0.0 || (CheckOccupied && TrackOccupiedAhead(next, 0.0)))
        {
            break;
        }
        Direction = sense;
        track = next;
        remaining = length_of(track);
    }
    MaxDistance = scanned;
    return nullptr;
}

// Looks backwards from the head of the train for a signal beyond its last vehicle. The result uses
// the codes VelocityStep knows from the table (2, 5, 12), and 0 for nothing to obey. VelocityStep
// turns the train round on a nonzero result.
std::int32_t TAIDriver::CheckShuntSignalAhead(double MaxDistance)
{
    auto const order = CurrentOrder();
    if ((order & ~shunting_orders) != 0 || FirstVehicle == nullptr || LastVehicle == nullptr)
    {
        return 0;
    }
    auto const& first = *FirstVehicle;
    double const back = first.DirectionFlag != 0 ? -1.0 : 1.0;
    double const offset = reference_axle(first).Direction * back;
    if (offset == 0.0)
    {
        return 0;
    }
    double distance = MaxDistance;
    double direction = offset;
    basic_event* event = nullptr;
    ScanForEvent(distance, direction, &first, event, 1, true, true);
    if (event == nullptr || dynamic_cast<getvalues_event const*>(event) == nullptr)
    {
        return 0;
    }
    // the way the scan looked, backwards from the head
    auto const scan_heading = back * first.VectorFront;
    // A signal beside the train, between head and last vehicle, does not count.
    if (glm::dot(scan_heading, event->input_location() - LastVehicle->Position) < 0.0)
    {
        return 0;
    }
    double const a = finite_input_value(*event, 1);
    auto const kind = event->input_command();
    if (kind == input_kind::set_velocity)
    {
        // A value of 40 gives code 2 under Shunt, but under Connect it goes on to the last test
        // and can give 5.
        bool const ignores = a != 0.0 ? (order & Connect) == 0 : (order & shunting_orders) == 0;
        if (ignores)
        {
            return a > 0.0 ? 2 : 0;
        }
    }
    if ((order != 0 && (order & shunting_orders) == 0) ||
        (kind != input_kind::set_velocity && kind != input_kind::shunt_velocity))
    {
        return event_enabled(event) && event->input_flags() ? 12 : 0;
    }
    return VelocityNext <= 0.0 && a != 0.0 ? 5 : 0;
}

// The walk starts at the rear axle of the last vehicle and runs the way the train faces, so
// Distance includes the train's own length. Its own vehicles are skipped by TrackOccupiedAhead.
bool TAIDriver::VehicleAlongRoute(double Distance) const
{
    if (LastVehicle == nullptr)
    {
        return false;
    }
    auto const& vehicle = *LastVehicle;
    // the rear axle in the driving direction
    auto const& axle = vehicle.Axle[vehicle.DirectionFlag != 0 ? 1 : 0];
    TTrack const* track = axle.Track;
    if (track == nullptr)
    {
        return false;
    }
    double sense = (vehicle.DirectionFlag != 0 ? 1.0 : -1.0) * (axle.Direction < 0.0 ? -1.0 : 1.0);
    double covered = sense > 0.0 ? length_of(track) - axle.Distance : axle.Distance;
    if (TrackOccupiedAhead(track, sense > 0.0 ? std::min(covered, Distance) : -std::min(covered, Distance)))
    {
        return true;
    }
    while (covered < Distance && walkable(track))
    {
        TTrack const* next = track->Neighbour(sense > 0.0 ? 1 : 0, sense);
        if (next == nullptr || next == track)
        {
            return false;
        }
        track = next;
        // A track that lies wholly within the rest is searched in full (0). Otherwise the sign is
        // turned, since the depth now counts from the entry end: 40 m left on a 100 m track with
        // positive sense gives -40, which finds positions below 40.
        double const left = Distance - covered;
        double const length = length_of(track);
        // from the end the walk enters by
        double const reach = left >= length ? 0.0 : (sense > 0.0 ? -left : left);
        if (TrackOccupiedAhead(track, reach))
        {
            return true;
        }
        covered += std::max(length, shortest_track);
    }
    return false;
}
