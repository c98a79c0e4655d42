// The speed table: its points, the trace along the track network from the rear of the train, and its upkeep as the
// train moves (the shift by the distance run, switches thrown under the traced route, points left behind, the
// extension up to the scan range and the garbage collection).
//
// Every walk over the network ends: a piece shorter than a segment can be made (0.01 m) or of no finite length counts
// as an open end, so that the distance grows with each piece and the range ends a walk around a ring.

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "ai/driver.h"
#include "ai/speed_table_walk.h"
#include "core/globals.h"
#include "core/log.h"
#include "core/random.h"
#include "core/utilities.h"
#include "events/basic_event.h"
#include "events/vehicle_command_events.h"
#include "physics/vehicle_parameters.h"
#include "track/segment.h"
#include "track/switch_extension.h"
#include "track/track.h"
#include "vehicle/dynamic_object.h"

using namespace speed_point_flag;

// Input that is not finite reads as 0, so a broken value cannot spread through the table's
// comparisons. For a set_velocity signal that means a stop.
double finite_input_value(basic_event const& Event, int Index)
{
    double const value = Event.input_value(Index);
    return std::isfinite(value) ? value : 0.0;
}

bool event_enabled(basic_event const* Event)
{
    return Event != nullptr && !Event->ignored();
}

namespace route_walk
{

// Gives 0 for a missing track, a missing segment and a length that is not finite, so callers can
// ask before testing the pointer. Code that divides by the length has to check walkable first.
double length_of(TTrack const* Track)
{
    if (Track == nullptr || Track->segment == nullptr)
    {
        return 0.0;
    }
    double const length = Track->segment->length();
    return std::isfinite(length) ? length : 0.0;
}

bool walkable(TTrack const* Track)
{
    return Track != nullptr && Track->segment != nullptr && std::isfinite(Track->segment->length()) &&
           Track->segment->length() >= shortest_track;
}

bool table_log_on()
{
    return (Global.debuglog.load() & 8) != 0;
}

TAxleTracker const& reference_axle(TDynamicObject const& Vehicle)
{
    return Vehicle.Axle[Vehicle.EventAxle != 0 ? 1 : 0];
}

glm::dvec3 heading(TDynamicObject const& Vehicle)
{
    return (Vehicle.DirectionFlag != 0 ? 1.0 : -1.0) * Vehicle.VectorFront;
}

glm::dvec3 const& front_end(TDynamicObject const& Vehicle)
{
    // end 0 lies along VectorFront
    return Vehicle.EndPosition[Vehicle.DirectionFlag != 0 ? 0 : 1];
}

glm::dvec3 const& rear_end(TDynamicObject const& Vehicle)
{
    return Vehicle.EndPosition[Vehicle.DirectionFlag != 0 ? 1 : 0];
}

} // namespace route_walk

using namespace route_walk;

namespace
{

void table_log(std::string const& Text)
{
    if (table_log_on())
    {
        write_log(Text);
    }
}

// A track without a switch extension counts as set. SetTrack and Update both ask here, so such a
// track never appears to have been thrown.
bool switch_state_set(TTrack const& Track)
{
    return !Track.switch_extension || (Track.switch_extension->state & 1) != 0;
}

bool is_road_or_river(TTrack const& Track)
{
    return (Track.category & (category_road | category_river)) != 0;
}

// Steps the curve parameter from the entry end while the point comes nearer to the location; the fraction of the
// track from its entry end, and whether the walk ran up to the exit end.
std::pair<double, bool> nearest_fraction(TTrack const& Track, double Direction, glm::dvec3 const& Location)
{
    double const length = length_of(&Track);
    // One step is about a metre, 0.02 on a 50 m track. The caller passes walkable tracks only, so
    // the length is not zero here. On a track shorter than a metre the first step already reaches
    // the exit.
    double const step = 1.0 / length;
    double t = Direction > 0.0 ? 0.0 : 1.0;
    double const sense = Direction > 0.0 ? 1.0 : -1.0;
    auto const squared = [&](double At)
    {
        auto const d = Track.segment->PointAt(At) - Location;
        return glm::dot(d, d);
    };
    double best = squared(t);
    bool at_end = false;
    while (true)
    {
        double next = t + sense * step;
        bool const last = sense > 0.0 ? next >= 1.0 : next <= 0.0;
        if (last)
        {
            next = sense > 0.0 ? 1.0 : 0.0;
        }
        double const distance = squared(next);
        // Stops at the first point that is no nearer, so the first minimum along the track wins. A
        // distance that is not a number ends the walk too.
        if (!(distance < best))
        {
            break;
        }
        best = distance;
        t = next;
        if (last)
        {
            at_end = true;
            break;
        }
    }
    return {sense > 0.0 ? t : 1.0 - t, at_end};
}

// The event's distance along the route from the track entered at EntryDistance: its location projected on the
// track, or on up to three tracks beyond it when it lies past the exit end.
double event_distance(basic_event const& Event, TTrack const* Track, double Direction, double EntryDistance)
{
    auto const location = Event.input_location();
    double base = EntryDistance;
    double estimate = EntryDistance;
    for (int depth = 0; depth <= 3 && walkable(Track); ++depth)
    {
        auto const [fraction, at_end] = nearest_fraction(*Track, Direction, location);
        double const length = length_of(Track);
        estimate = base + fraction * length;
        // A projection that ends inside the track is final; one that runs up to the exit goes on
        // to the next track. Entered at 200 on a 50 m track and found at 0.3 of a following 100 m
        // track, the event lies at 280. Without a next track the exit itself, 250, is the answer.
        if (!at_end)
        {
            break;
        }
        auto const* next = Track->Neighbour(Direction > 0.0 ? 1 : 0, Direction);
        if (next == nullptr || next == Track)
        {
            break;
        }
        base += length;
        Track = next;
    }
    return estimate;
}

// A train under Obey_train heeds only set_velocity points, while orders below it in value also
// heed shunting signals and station limits. The comparison relies on the numeric order of the
// order bits.
bool blocks_order(TSpeedPoint const& Point, std::int32_t Order)
{
    if ((Order & Obey_train) != 0)
    {
        return (Point.flags & set_velocity) != 0;
    }
    return Order < Obey_train && (Point.flags & (set_velocity | shunt_velocity | outside_station)) != 0;
}

} // namespace

// --- a point ---

void TSpeedPoint::SetTrack(TTrack* Track, double Distance, std::uint32_t ExtraFlags)
{
    track = Track;
    event = nullptr;
    distance = Distance;
    // A track of any type other than track_normal counts as switch-like, crossings included.
    flags = (Track->type == track_normal ? speed_point_flag::track : speed_point_flag::track | switch_like) | ExtraFlags;
    // The state is kept with the point so that Update can later tell that the switch was thrown.
    if ((flags & switch_like) != 0 && switch_state_set(*Track))
    {
        flags |= switch_state;
    }
    velocity = Track->SpeedLimit();
    if ((flags & end_of_tracks) != 0)
    {
        // On rails the end of the tracks means a stop, elsewhere a slow 20 km/h.
        velocity = (Track->category & category_rail) != 0 ? 0.0 : 20.0;
    }
    if (Track->segment != nullptr)
    {
        // The location is the end by which the route enters the track.
        location = (flags & reversed) != 0 ? Track->segment->end_point() : Track->segment->start_point();
    }
}

// Returns true when the event is a stop for this order, at which TableTraceRoute ends its trace.
// The point is filled in either way.
bool TSpeedPoint::SetEvent(basic_event* Event, double Distance, double TrainLength, std::int32_t Order)
{
    event = Event;
    track = nullptr;
    distance = Distance;
    flags = speed_point_flag::event;
    location = Event->input_location();
    // Distances count from the head, so the rear lies at -TrainLength. With a length of 200, an
    // event at -250 is behind the whole train and stays without the enabled flag, which lets the
    // garbage collection remove it. Stop points are kept even then.
    if (Distance + TrainLength < 0.0 && Event->input_command() != input_kind::stop_point)
    {
        return false;
    }
    flags |= enabled;
    UpdateFromEvent();
    if (Order < Obey_train)
    {
        return ((flags & (set_velocity | shunt_velocity)) != 0 && velocity == 0.0) ||
               (flags & outside_station) != 0;
    }
    if ((Order & Obey_train) != 0)
    {
        return (flags & set_velocity) != 0 && velocity == 0.0;
    }
    return false;
}

// Reads the event's present command and values into the point. Update calls it again later, so a
// signal that changes is followed without a new trace. A velocity of -1 means that the point sets
// no limit of its own.
void TSpeedPoint::UpdateFromEvent()
{
    if (event == nullptr)
    {
        return;
    }
    double const x1 = finite_input_value(*event, 1);
    double const x2 = finite_input_value(*event, 2);
    constexpr std::uint32_t commands = shunt_velocity | stop_point | stop_then_proceed;
    switch (event->input_command())
    {
    case input_kind::set_velocity:
        flags = (flags & ~commands) | set_velocity;
        velocity = x1;
        // A stop with a second value stores that value: 0 and 20 become velocity 20 with
        // stop_then_proceed. SetEvent then does not take it for a stop, and the trace continues
        // past it.
        if (x1 == 0.0 && x2 != 0.0)
        {
            flags |= stop_then_proceed;
            velocity = x2;
        }
        break;
    case input_kind::road_velocity:
        flags |= road_velocity;
        velocity = x1;
        break;
    case input_kind::section_velocity:
        flags |= section_velocity;
        sectionLength = x2;
        velocity = x1;
        break;
    case input_kind::shunt_velocity:
        flags |= shunt_velocity;
        velocity = x1;
        break;
    case input_kind::proximity_velocity:
        flags |= proximity_velocity;
        velocity = -1.0;
        break;
    case input_kind::stop_point:
        flags |= stop_point;
        velocity = 0.0;
        break;
    case input_kind::outside_station:
        flags |= outside_station;
        velocity = -1.0;
        break;
    case input_kind::emergency_brake:
    case input_kind::cab_signal:
        velocity = -1.0;
        break;
    default:
        flags &= ~commands;
        velocity = 0.0;
        break;
    }
}

// Returns true only for a switch thrown ahead of the train, which calls for a new trace. One that
// has been passed just has its stored state brought up to date.
bool TSpeedPoint::Update()
{
    // This comes first because the tests below depend on the passed flag.
    if (distance < 0.0)
    {
        flags |= passed;
    }
    if ((flags & speed_point_flag::track) != 0 && track != nullptr)
    {
        velocity = track->SpeedLimit();
        if ((track->category & category_rail) != 0 && (flags & switch_like) != 0)
        {
            bool const seen = (flags & switch_state) != 0;
            if (seen != switch_state_set(*track))
            {
                flags ^= switch_state;
                return (flags & passed) == 0;
            }
        }
        else if (is_road_or_river(*track) && (flags & 0xE0000000u) != 0)
        {
            velocity = 30.0;
        }
        return false;
    }
    if ((flags & speed_point_flag::event) != 0)
    {
        // A passed signal with a speed keeps it, so a later change behind the head does not affect
        // the train. One passed at 0 is still read, so that its release is noticed.
        if ((flags & passed) != 0 && velocity != 0.0)
        {
            return false;
        }
        UpdateFromEvent();
    }
    return false;
}

std::string TSpeedPoint::Description() const
{
    if ((flags & speed_point_flag::track) != 0 && track != nullptr)
    {
        return track->name();
    }
    if ((flags & speed_point_flag::event) != 0 && event != nullptr)
    {
        return event->name() + " [" + to_string_double(finite_input_value(*event, 1)) + ", " +
               to_string_double(finite_input_value(*event, 2)) + "]";
    }
    return {};
}

std::string TSpeedPoint::Text() const
{
    if ((flags & enabled) == 0)
    {
        return "Empty";
    }
    // The value -1 prints as a dash, since it stands for no limit.
    std::string const speed = velocity == -1.0 ? std::string("  -") : to_string_fixed_padded(velocity, 0, 3);
    return to_hex_string(static_cast<int>(flags), 8) + "   " + to_string_fixed_padded(distance, 1, 6) + "   " + speed +
           "   " + Description();
}

// --- the table ---

void TAIDriver::TableClear()
{
    // Setting TableDirection to 0 makes the next TableCheck trace anew as soon as the driver has a
    // direction. The semaphore indices must go along with the entries they refer to.
    SpeedTable.clear();
    TableLast = -1;
    TableDirection = 0;
    TraceLastTrack = nullptr;
    TraceLastSpeed = -1.0;
    StopPassedEvent = nullptr;
    SemNextIndex = -1;
    SemNextStopIndex = -1;
}

bool TAIDriver::TableAddNew()
{
    // Growing the table may move its entries, so a reference to a point must be taken after this
    // call and not held across it.
    SpeedTable.emplace_back();
    TableLast = static_cast<std::int32_t>(SpeedTable.size()) - 1;
    return true;
}

// The same event may enter again if the trace meets it over 100 m beyond its known place, as on a
// ring. Known at 300, it is new at 450 but not at 380.
bool TAIDriver::TableNotFound(basic_event const* Event, double Distance) const
{
    auto const found = std::find_if(SpeedTable.begin(), SpeedTable.end(), [Event](TSpeedPoint const& Point)
                                    { return (Point.flags & (enabled | event)) == (enabled | event) && Point.event == Event; });
    if (found == SpeedTable.end())
    {
        return true;
    }
    table_log("Speed table for " + VehicleName + " already contains event " + Event->name());
    return Distance - found->distance > 100.0;
}

// Extends the table up to Range, or builds it anew from the rear of the train. In the loop g is
// the distance from the head to the entry of the current track, and d the sense of travel along
// it. Events come first, then a track point where the limit changes or something else needs one,
// then the step to the neighbour. A stop signal or an open end finishes it early.
void TAIDriver::TableTraceRoute(double Range, TDynamicObject* Reference)
{
    TTrack* track = nullptr;
    double d = 1.0;
    double g = 0.0;
    // The last entry tells where the trace left off. A change of direction makes it useless.
    bool const resume = TableDirection == Direction && TableLast >= 0 && SpeedTable[TableLast].track != nullptr;
    if (TableDirection == Direction && Direction == 0)
    {
        return;
    }
    if (resume)
    {
        auto const count = static_cast<std::int64_t>(SpeedTable.size());
        // TableCheck may have cut off the entries behind these indices after a switch was thrown.
        if (SemNextIndex >= count)
        {
            SemNextIndex = -1;
        }
        if (SemNextStopIndex >= count)
        {
            SemNextStopIndex = -1;
        }
        if (SemNextStopIndex >= 0)
        {
            auto const& stop = SpeedTable[SemNextStopIndex];
            // While the stop signal holds, nothing beyond it matters, so the table is not
            // extended.
            if (stop.velocity == 0.0 && blocks_order(stop, CurrentOrder()))
            {
                return;
            }
        }
        auto const& last = SpeedTable[TableLast];
        track = last.track;
        d = (last.flags & reversed) != 0 ? -1.0 : 1.0;
        g = last.distance;
    }
    else
    {
        TableClear();
        if (VelSignalLast == 0.0)
        {
            VelSignalLast = -1.0;
        }
        // without a vehicle on a track there is no table yet: the next upkeep tries again
        if (Direction == 0 || Reference == nullptr || reference_axle(*Reference).Track == nullptr)
        {
            return;
        }
        TableDirection = Direction;
        auto const& axle = reference_axle(*Reference);
        track = axle.Track;
        // the trace runs the way the train will move, whichever way the reference vehicle and the driver's own
        // vehicle face: towards the reference vehicle's end 0 when it faces as the driver's vehicle does and the
        // train runs towards that vehicle's end 0, or when both are the other way round
        bool const alike = Vehicle == nullptr || Reference->DirectionFlag == Vehicle->DirectionFlag;
        double const travel = (Direction > 0) == alike ? 1.0 : -1.0;
        d = travel * (axle.Direction < 0.0 ? -1.0 : 1.0);
        double const length = length_of(track);
        // Here m is how far the axle stands from the entry end of its track, and k how far it is
        // ahead of the vehicle's rear. With a 200 m train, m = 30 and k = 4 put the track's entry
        // at -226, the rear at -200 and the head at 0.
        double const m = d < 0.0 ? length - axle.Distance : axle.Distance;
        glm::dvec3 const& rear = Reference->EndPosition[travel > 0.0 ? 1 : 0];
        double const k = glm::dot(axle.Position - rear, travel * Reference->VectorFront);
        g = -ConsistLength - (m - k);
        TableMoved = 0.0;
    }

    double length = length_of(track);
    while (Range > g)
    {
        // A resumed trace may begin on a track that was handled before. Its events and points must
        // not be entered twice.
        if (track != TraceLastTrack)
        {
            table_log("Speed table for " + VehicleName + " tracing through track " + track->name());
            auto const& events = d > 0.0 ? track->event2 : track->event1;
            for (auto const& entry : events)
            {
                auto* event = entry.event;
                if (!event_enabled(event) || !TableNotFound(event, g))
                {
                    continue;
                }
                TableAddNew();
                table_log("Speed table for " + VehicleName + " found new event, " + event->name());
                double const at = event_distance(*event, track, d, g);
                auto& point = SpeedTable[TableLast];
                if (point.SetEvent(event, at, ConsistLength, CurrentOrder()))
                {
                    // Pulling in the range ends the loop after this track, and the remaining
                    // events on it are still entered.
                    Range = point.distance;
                    SemNextStopIndex = TableLast;
                    // SemNextIndex keeps the first signal that governs the order, whatever it
                    // shows, while SemNextStopIndex keeps the stop.
                    if (SemNextIndex == -1)
                    {
                        SemNextIndex = TableLast;
                    }
                    table_log("(stop signal from " + SpeedTable[SemNextStopIndex].Description() + ")");
                }
                else
                {
                    auto const order = CurrentOrder();
                    bool const governs =
                        (order < Obey_train && (point.flags & (set_velocity | shunt_velocity | outside_station)) != 0) ||
                        ((order & Obey_train) != 0 && (point.flags & set_velocity) != 0);
                    if (governs && SemNextIndex == -1)
                    {
                        SemNextIndex = TableLast;
                    }
                    table_log("(forward signal for " +
                              (SemNextIndex >= 0 ? SpeedTable[SemNextIndex].Description() : std::string("unknown semaphor")) +
                              ")");
                }
            }
            double const limit = track->SpeedLimit();
            std::uint32_t const against = d < 0.0 ? reversed : 0u;
            // A track with the same limit as the one before and no flags needs no point unless a
            // curve begins, continues or ends there.
            if (limit == 0.0 || track->flags != 0 || limit != TraceLastSpeed)
            {
                TableAddNew();
                auto& point = SpeedTable[TableLast];
                point.SetTrack(track, g, enabled | against);
                if (track->type == track_crossing)
                {
                    int const routes = track->switch_extension ? track->switch_extension->arm_count - 1 : 1;
                    // With four arms there are three ways out. The draw from 0 to 2.999 gives 1 to
                    // 3, and taking off 0.001 keeps it from reaching 4.
                    int const wanted = static_cast<int>(std::floor(random_between(0.0, routes - 0.001))) + 1;
                    int const entry =
                        TraceLastTrack != nullptr ? (d < 0.0 ? TraceLastTrack->prev_link : TraceLastTrack->next_link) : 0;
                    int const code = track->SelectCrossingBranch(entry, wanted);
                    // Read again after the branch is chosen, because g advances by this length.
                    length = length_of(track);
                    point.flags = (point.flags & ~(route_code | reversed)) | (static_cast<std::uint32_t>(code) << 28);
                    if (code < 0)
                    {
                        point.flags |= reversed;
                    }
                    // The sign of the code tells which way the branch is run through, and d has to
                    // agree with it.
                    if (d * code < 0.0)
                    {
                        d = -d;
                    }
                }
            }
            else if (track->radius != 0.0 || (TraceLastTrack != nullptr && TraceLastTrack->radius != 0.0))
            {
                TableAddNew();
                SpeedTable[TableLast].SetTrack(track, g, enabled | curve | against);
            }
        }
        TraceLastTrack = track;
        TraceLastSpeed = track->SpeedLimit();

        int end = d > 0.0 ? 1 : 0;
        // A crossing is left by the chosen branch, so its route code replaces the plain end 0 or
        // 1.
        if (track->type == track_crossing && TableLast >= 0 && SpeedTable[TableLast].track == track &&
            SpeedTable[TableLast].RouteCode() != 0)
        {
            end = SpeedTable[TableLast].RouteCode();
        }
        // A track too short to walk counts as an open end. Otherwise a ring of such pieces would
        // keep the loop going without covering distance.
        TTrack* next = walkable(track) ? track->Neighbour(end, d) : nullptr;
        g += length;
        // By now g is the entry of the next track and m that of the track just handled.
        double const m = g - length;
        if (next == nullptr)
        {
            if (TableLast >= 0)
            {
                auto& last = SpeedTable[TableLast];
                if ((last.flags & (end_of_tracks | enabled)) == (end_of_tracks | enabled) ||
                    ((last.flags & speed_point_flag::track) != 0 && last.track == TraceLastTrack))
                {
                    // The track already has the last entry, which is marked instead of adding a
                    // second one. A track with the buffer end category keeps its point without the
                    // mark.
                    if (last.track == TraceLastTrack && (TraceLastTrack->category & category_buffer_end) == 0)
                    {
                        last.flags |= end_of_tracks | enabled;
                    }
                    return;
                }
            }
            TableAddNew();
            SpeedTable[TableLast].SetTrack(TraceLastTrack, m, end_of_tracks | enabled | (d < 0.0 ? reversed : 0u));
            return;
        }
        double const last_limit = TraceLastTrack->SpeedLimit();
        double const next_limit = next->SpeedLimit();
        // When the limit rises, the slower track needs a point of its own. Going from 40 to 80, it
        // keeps the 40 in the table until the rear has left that track.
        if (last_limit > 0.0 && (next_limit > last_limit || next_limit < 0.0))
        {
            if (TableLast < 0 || SpeedTable[TableLast].track != TraceLastTrack)
            {
                int const link = d > 0.0 ? next->prev_link : next->next_link;
                TableAddNew();
                SpeedTable[TableLast].SetTrack(TraceLastTrack, m, (link & 1) != 0 ? enabled : enabled | reversed);
            }
            else
            {
                SpeedTable[TableLast].flags |= enabled;
            }
        }
        track = next;
        length = length_of(track);
    }
    // A closing entry without the enabled flag. It sets no limit and only tells the next call
    // where to resume, with the sense held in the reversed flag.
    TableAddNew();
    SpeedTable[TableLast].SetTrack(track, g, d < 0.0 ? reversed : 0u);
}

void TAIDriver::TableSort()
{
    if (SpeedTable.size() < 3)
    {
        return;
    }
    // One pass over neighbouring entries that leaves the last one alone, since the trace resumes
    // from it. Events projected onto later tracks can come out of order, which is what this
    // corrects.
    for (std::int64_t i = 0; i + 2 <= TableLast; ++i)
    {
        if (SpeedTable[i].distance > SpeedTable[i + 1].distance)
        {
            std::swap(SpeedTable[i], SpeedTable[i + 1]);
            // The signal indices follow the entries they point at.
            for (auto* index : {&SemNextIndex, &SemNextStopIndex})
            {
                if (*index == i)
                {
                    *index = i + 1;
                }
                else if (*index == i + 1)
                {
                    *index = i;
                }
            }
        }
    }
}

// Removes disabled entries and curve points that are passed and set no limit. The last entry stays
// even when disabled, because TableTraceRoute resumes from it.
void TAIDriver::TableGarbageCollect()
{
    if (SpeedTable.size() <= 1)
    {
        return;
    }
    auto const removable = [](TSpeedPoint const& Point)
    {
        return (Point.flags & enabled) == 0 ||
               ((Point.flags & (curve | passed | switch_like | speed_point_flag::track)) == (curve | passed | speed_point_flag::track) &&
                Point.velocity < 0.0);
    };
    std::size_t const last = SpeedTable.size() - 1;
    std::size_t removed = 0;
    for (std::size_t i = 0; i < last; ++i)
    {
        removed += removable(SpeedTable[i]) ? 1 : 0;
    }
    if (removed == 0)
    {
        return;
    }
    std::vector<TSpeedPoint> kept;
    kept.reserve(SpeedTable.capacity());
    // The indices are worked out anew while copying. One whose entry was removed finds no match
    // and stays at -1.
    std::int64_t next_index = -1;
    std::int64_t next_stop = -1;
    for (std::size_t i = 0; i <= last; ++i)
    {
        if (i < last && removable(SpeedTable[i]))
        {
            continue;
        }
        auto const at = static_cast<std::int64_t>(kept.size());
        if (static_cast<std::int64_t>(i) == SemNextIndex)
        {
            next_index = at;
        }
        if (static_cast<std::int64_t>(i) == SemNextStopIndex)
        {
            next_stop = at;
        }
        kept.push_back(SpeedTable[i]);
    }
    SpeedTable.swap(kept);
    SemNextIndex = next_index;
    SemNextStopIndex = next_stop;
    TableLast = static_cast<std::int32_t>(SpeedTable.size()) - 1;
    table_log("Speed table garbage collection for " + VehicleName + " cut away " + std::to_string(removed) +
              (removed == 1 ? " record" : " records"));
}

// Upkeep for each step. The distances are shifted first, then the entries updated and outdated
// ones disabled, the trace extended and the table compacted. Compacting comes last because the
// loop works with positions in the table.
void TAIDriver::TableCheck(double Range)
{
    if (TableDirection != Direction)
    {
        TableTraceRoute(Range, LastVehicle);
        TableSort();
        return;
    }
    if (TableDirection == 0)
    {
        return;
    }
    for (auto& point : SpeedTable)
    {
        // This must come before Update, which derives the passed flag from the distance.
        point.distance -= TableMoved;
    }
    TableMoved = 0.0;
    bool const road = OccupiedPhysics != nullptr && (OccupiedPhysics->Category & 2) != 0;
    for (std::int64_t i = 0; i < TableLast; ++i)
    {
        auto& point = SpeedTable[i];
        if ((point.flags & enabled) == 0)
        {
            continue;
        }
        if (point.Update())
        {
            // Copied out because the new trace may move the table's storage, after which point is
            // no longer valid. For the same reason the loop ends after the trace.
            auto* const thrown = point.track;
            table_log("Speed table for " + VehicleName + " detected switch change at " + thrown->name() +
                      " (generating fresh trace)");
            // Drops what was traced beyond the switch and keeps the entry of the switch itself to
            // resume from.
            while (TableLast > i && SpeedTable[TableLast].track != thrown)
            {
                SpeedTable.pop_back();
                TableLast = static_cast<std::int32_t>(SpeedTable.size()) - 1;
            }
            // Marks the switch as already handled, so that only the route behind it is traced
            // again.
            TraceLastTrack = thrown;
            TableTraceRoute(Range, LastVehicle);
            TableSort();
            break;
        }
        if ((point.flags & speed_point_flag::track) != 0)
        {
            // A track's limit holds until the rear has left it. With a 200 m train, a 50 m track
            // entered at -260 ends at -210, which is 10 m behind the rear, and its point is
            // dropped.
            if (-ConsistLength > point.distance + length_of(point.track))
            {
                point.flags &= ~enabled;
            }
            else if ((point.flags & (route_code | passed | switch_like)) == passed && point.velocity < 0.0)
            {
                point.flags = 0;
            }
        }
        else if ((point.flags & speed_point_flag::event) != 0 && road)
        {
            // For road vehicles a putvalues event stays until the whole vehicle has passed it;
            // others go once they are 0.75 m behind the head. With a length of 12, that is below
            // -12 against below -0.75.
            double const threshold = dynamic_cast<putvalues_event const*>(point.event) != nullptr ? -ConsistLength : 0.0;
            if (point.distance < -0.75 && point.distance < threshold)
            {
                point.flags &= ~enabled;
            }
        }
    }
    if (TableLast >= 0)
    {
        // The loop above leaves out the last entry, which is updated here before its distance
        // decides on an extension.
        SpeedTable[TableLast].Update();
        if (Range > SpeedTable[TableLast].distance)
        {
            TableTraceRoute(Range, LastVehicle);
            TableSort();
        }
    }
    TableGarbageCollect();
}

std::string TAIDriver::SpeedTableEntryText(std::size_t Index) const
{
    return Index < SpeedTable.size() ? SpeedTable[Index].Text() : std::string();
}

// Gives the branch the trace chose on this crossing, from the first enabled entry that matches.
// The result is 0 when the crossing is not in the table.
std::int32_t TAIDriver::SpeedTableEventState(TTrack const& Crossing) const
{
    for (auto const& point : SpeedTable)
    {
        if ((point.flags & (enabled | speed_point_flag::track)) == (enabled | speed_point_flag::track) &&
            point.track == &Crossing)
        {
            return point.RouteCode();
        }
    }
    return 0;
}
