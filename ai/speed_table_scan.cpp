// The scan of the speed table at each decision step, from the head of the train forwards: the velocity to drive at
// now, the point that limits the train next with the deceleration it asks for, and what the points the train reaches
// do: signals become velocity commands, signs and sections set limits, cab-signal and emergency-brake events fire,
// and passenger stops are matched against the timetable (braking for the platform, the stop position, the arrival,
// the departure time, the doors, the end of the route).

#include <algorithm>
#include <cctype>
#include <cmath>

#include "ai/driver.h"
#include "ai/speed_table_walk.h"
#include "core/log.h"
#include "core/scenario_clock.h"
#include "events/basic_event.h"
#include "events/event_hooks.h"
#include "physics/vehicle_parameters.h"
#include "track/track.h"
#include "vehicle/dynamic_object.h"

using namespace speed_point_flag;
using namespace route_walk;

namespace
{

// TableUpdateStopPoint leaves a stop point alone when the current order has none of these bits.
constexpr std::int32_t driving_orders = Shunt | Loose_shunt | Obey_train | Bank;
// The length includes the colon, so the station name begins at index 19.
constexpr std::size_t stop_prefix_length = 19; // "PassengerStopPoint:"
constexpr std::size_t station_name_limit = 32;
// the hardest braking the speed control asks of a rail vehicle
constexpr double hardest_braking = -0.9;

std::string lower_case(std::string Text)
{
    // The character goes through unsigned char because std::tolower is undefined for negative
    // values, which a plain char can hold for letters beyond ASCII.
    std::transform(Text.begin(), Text.end(), Text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return Text;
}

// The station a stop point names: the lower-cased text after its prefix, at most 32 characters.
std::string stop_station(basic_event const& Event)
{
    auto const text = Event.input_text();
    if (text.size() <= stop_prefix_length)
    {
        // A text that ends with the prefix or before it yields an empty name, and substr is not
        // asked to start past the end, where it would throw.
        return {};
    }
    return lower_case(text.substr(stop_prefix_length, station_name_limit));
}

// floor(|x|) modulo the divisor, without an integer conversion that a huge value would overflow.
int floor_modulo(double Value, double Divisor)
{
    // The sign and the fraction are dropped before the remainder is taken: -13.7 with divisor 10
    // gives 13 and then 3. The result lies below the divisor, so the cast to int fits.
    return static_cast<int>(std::fmod(std::floor(std::abs(Value)), Divisor));
}

void log_station_line(TAIDriver const& Driver, std::string const& What)
{
    auto const& clock = scenario_clock_instance();
    write_log(Driver.VehicleName + " as " + Driver.Timetable.train_number + ": at " + std::to_string(clock.hour) +
              ":" + std::to_string(clock.minute) + What);
}

// What the vehicle's doors do: 1 some stand open (to be closed), -1 some are closing, 0 all are shut.
int door_state(TVehicleParameters const* Physics)
{
    if (Physics == nullptr)
    {
        return 0;
    }
    bool closing = false;
    for (auto const& door : Physics->Doors)
    {
        // IsClosing is tested first, so a door on its way shut does not count as open although it
        // is not closed yet. One open door decides the result at once, whatever the other doors
        // do.
        if (door.IsClosing)
        {
            closing = true;
        }
        else if (!door.IsClosed)
        {
            return 1;
        }
    }
    return closing ? -1 : 0;
}

double speed_of(TVehicleParameters const* Physics)
{
    return Physics != nullptr ? Physics->Speed : 0.0;
}

} // namespace

// The reference arguments are both input and output: the caller's Velocity and Acceleration are
// the starting values that the points are measured against, and a negative NextVelocity means that
// no limiting point has been chosen yet. The result is the command code that the event and stop
// point handlers leave behind, 0 when there is none.
std::int32_t TAIDriver::TableUpdate(double& Velocity, double& ProximityDistance, double& NextVelocity,
                                    double& Acceleration)
{
    // What the last scan found is dropped first, because the handlers below only set these again
    // when a point gives reason to.
    NextEventPoint = nullptr;
    DepartureNotDue = false;
    StopPointSeen = false;
    // Stands for "no signal ahead"; TableUpdateEvent lowers it to the nearest signal, and it ends
    // up in SignalDistance.
    double signal_range = 10000.0;
    std::int32_t code = 0;
    if (OccupiedPhysics != nullptr)
    {
        // The magnet signal is switched off at the start of a scan; a cab-signal point still
        // within reach of the magnet switches it on again in TableUpdateEvent.
        OccupiedPhysics->SecuritySystem.SetMagnetSignal(false);
    }
    // These bits describe what this scan meets, such as 0x4000 for a switch-like point, 0x80000
    // for a signal not yet passed and 0x100000 for a stop point. The rules after the loop depend
    // on them being fresh.
    DriveFlags &= ~(0x2000 | 0x4000 | 0x80000 | 0x100000);
    StopPointLimits = false;
    // Stays true as long as no point stands in the way of lifting the current lower limit; the
    // result is used for LimitEndDistance after the loop.
    bool may_rise = true;
    double const u = speed_of(OccupiedPhysics);
    bool const standing = u < 0.01;
    // A missing physics object counts as a rail vehicle.
    bool const rail = OccupiedPhysics == nullptr || (OccupiedPhysics->Category & 2) == 0;

    for (std::size_t i = 0; i < SpeedTable.size(); ++i)
    {
        if ((SpeedTable[i].flags & enabled) == 0)
        {
            continue;
        }
        // True means the point is finished for this scan. False lets it go on below as an event
        // and as a speed limit, with the velocity the handler stored in it.
        if ((SpeedTable[i].flags & stop_point) != 0 && TableUpdateStopPoint(code, SpeedTable[i], signal_range))
        {
            continue;
        }
        // The size is checked again in case the table became shorter during the stop point call,
        // and the reference to the point is taken only after that check.
        if (i >= SpeedTable.size())
        {
            break;
        }
        auto& point = SpeedTable[i];
        double v = point.velocity;
        double const track_length = (point.flags & speed_point_flag::track) != 0 ? length_of(point.track) : 0.0;
        // The switch counts as cleared when the tail has left it: a switch 50 m ahead and 30 m
        // long gives 280 m for a train of 200 m. A later switch in the table overwrites the value.
        if ((point.flags & switch_like) != 0)
        {
            DriveFlags |= 0x4000;
            SwitchEndDistance = point.distance + track_length + ConsistLength;
        }
        // The handler changes the local v, while point.velocity keeps the stored value, so the two
        // can differ from here on.
        if ((point.flags & speed_point_flag::event) != 0 && TableUpdateEvent(v, code, point, signal_range, i))
        {
            continue;
        }
        bool const end = (point.flags & end_of_tracks) != 0 && rail;
        if (end && point.track != nullptr)
        {
            // the stop at the end is the end's own rule below; on the track the train keeps the track's limit
            v = point.track->SpeedLimit();
        }
        if (v >= 0.0 || end)
        {
            double o = point.distance;
            double d = Acceleration;
            bool selectable = true;
            // Points the train has reached or passed have no braking distance left, so they act on
            // the speed directly instead of through the formula further down.
            if (v >= 0.0 && (o <= 0.0 || (point.flags & passed) != 0))
            {
                if ((point.flags & speed_point_flag::track) != 0)
                {
                    // The track no longer matters once the tail has left it. With a train of 200
                    // m, a track of 50 m that starts at -260 ends at -210, which is behind the
                    // tail, so it is skipped.
                    if (v >= 1.0 && -ConsistLength > o + track_length && !end)
                    {
                        continue;
                    }
                    if (v < Velocity)
                    {
                        Velocity = v;
                    }
                    // A limit lower than the one before it lasts until the whole train has left
                    // the track, hence the added consist length. If it is not lower but an earlier
                    // limit is still running, that limit may not be lifted yet.
                    if (v < VelLimitBefore)
                    {
                        LimitEndDistance = o + track_length + ConsistLength;
                    }
                    else if (LimitEndDistance > 0.0 && (point.flags & (stop_point | switch_like)) == 0)
                    {
                        may_rise = false;
                    }
                    // A track under the train already limits Velocity, so it does not compete to
                    // be the next limiting point.
                    selectable = false;
                }
                else
                {
                    // A passed point with a positive velocity asks for nothing beyond the current
                    // acceleration. A passed stop asks a moving train for -2.0 and lets a standing
                    // one rest at 0.
                    d = v > 0.0 ? Acceleration : (standing ? 0.0 : -2.0);
                }
            }
            else if (v >= 0.0)
            {
                // A standing train whose departure is not being held back may start towards a stop
                // point: with full acceleration when it is more than 400 m away or flag 0x1 is
                // set, otherwise with none.
                if (standing && (point.flags & (stop_point | speed_point_flag::event | enabled)) ==
                                    (stop_point | speed_point_flag::event | enabled) &&
                    !DepartureNotDue)
                {
                    d = (o > 400.0 || (DriveFlags & 0x1) != 0) ? Acceleration : 0.0;
                }
                else
                {
                    // Constant acceleration from v² - u² = 2as, with speeds in km/h and distance
                    // in metres, so the divisor is 2 · 3.6² = 25.92. From 60 to 40 km/h in 200 m
                    // gives -2000 / 5184, about -0.39 m/s². The distance is above zero here
                    // because reached points took the first branch.
                    d = (v * v - u * u) / (25.92 * o);
                    // For a stop or a higher limit the train need not adapt from far away. Up to w
                    // the formula holds, from 2w on AccelerationMax applies, and between them the
                    // two are blended: with w = 300 and the point at 450 m, k is 0.5 and each
                    // counts half.
                    if (v > u || v == 0.0)
                    {
                        double const w = BrakingDistance * 1.2 * BrakingDistanceFactor(v);
                        if (w > 0.0)
                        {
                            double const k = std::clamp((o - w) / w, 0.0, 1.0);
                            d = d * (1.0 - k) + k * AccelerationMax;
                        }
                    }
                }
                // So close to the point its lower limit applies at once, not just as a braking
                // target.
                if (o < MinProximityDist && v < Velocity)
                {
                    Velocity = v;
                }
            }
            if (end)
            {
                // The end of the line is the far end of this track, not its start. At 36 km/h with
                // 100 m left, t is -1296 / 2592 = -0.5; with nothing left the hardest braking is
                // used.
                double const m = o + track_length;
                double t = m > 0.0 ? -u * u / (25.92 * m) : hardest_braking;
                if (m > 0.0)
                {
                    // far from the end the train runs free, as it does towards a stop
                    double const w = BrakingDistance * 1.2 * BrakingDistanceFactor(0.0);
                    if (w > 0.0)
                    {
                        double const k = std::clamp((m - w) / w, 0.0, 1.0);
                        t = t * (1.0 - k) + k * AccelerationMax;
                    }
                    else if (standing && m >= MinProximityDist)
                    {
                        // a standing train needs no braking for an end still ahead of it
                        t = AccelerationMax;
                    }
                }
                // An end track already under the train was taken out of the choice above, but its
                // end still lies ahead and has to be able to win.
                selectable = true;
                // The end replaces the track's own limit only if it asks for less acceleration or
                // more braking. Otherwise v, o and d keep describing the track.
                if (d > t)
                {
                    v = 0.0;
                    o = m;
                    d = t;
                    if (m < MinProximityDist)
                    {
                        Velocity = 0.0;
                    }
                }
            }
            if (selectable && v >= 0.0)
            {
                // A point replaces the one kept so far if it asks for no more acceleration and for
                // a lower speed, or if none has been kept yet. Because Acceleration is overwritten
                // on each take, later points are measured against the strictest one so far.
                bool const takes = (d <= Acceleration && (v < NextVelocity || NextVelocity < 0.0)) ||
                                   (d > 0.0 && d <= Acceleration && v >= 0.0 && NextVelocity < 0.0);
                if (takes)
                {
                    Acceleration = d;
                    NextVelocity = v;
                    ProximityDistance = o;
                    // Rewritten on each take, so after the loop it describes the point finally
                    // chosen and not just some stop point that was met.
                    StopPointLimits = (point.flags & stop_point) != 0 && v == 0.0;
                    if (v < VelLimitBefore && (o < 0.0 || LimitEndDistance > 0.0))
                    {
                        LimitEndDistance = o + ConsistLength + track_length;
                    }
                    else if ((point.flags & (stop_point | switch_like)) == 0)
                    {
                        may_rise = false;
                    }
                }
            }
        }
        // This looks at the stored velocity and not at v, which the event handler or the
        // end-of-track rule may have replaced.
        if (point.velocity < 0.0 && (point.flags & (stop_point | switch_like)) == 0)
        {
            may_rise = false;
        }
        if (NextVelocity >= 0.0)
        {
            // Once a limiting point is known, the first event point from there on becomes the next
            // event, unless a handler has already named one.
            if (NextEventPoint == nullptr && (point.flags & (enabled | speed_point_flag::event)) ==
                                                 (enabled | speed_point_flag::event))
            {
                NextEventPoint = point.event;
            }
            if (NextVelocity == 0.0)
            {
                // Nothing behind a stop can matter before the train has halted, so the scan ends.
                // Points farther on are therefore neither handled nor fired in this scan.
                break;
            }
        }
    }

    // With no switch, signal or stop point met while running as a train, the velocity of the last
    // passed signal no longer applies. -1 stands for no limit.
    if (VelSignalLast >= 0.0 && (DriveFlags & (0x4000 | 0x80000 | 0x100000)) == 0 &&
        (CurrentOrder() & Obey_train) != 0)
    {
        VelSignalLast = -1.0;
    }
    if (LimitEndDistance > 0.0 && may_rise)
    {
        LimitEndDistance = 10000.0;
    }
    // While a passed signal's velocity is in force, it need not outlast the switch area, so the
    // nearer of the two ends counts.
    if (VelSignalLast >= 0.0 && SwitchEndDistance >= 0.0)
    {
        LimitEndDistance = std::min(LimitEndDistance, SwitchEndDistance);
    }
    // A standing train that waits for its departure is held at zero; TableUpdateStopPoint sets
    // DepartureNotDue for this. In the other case the remaining limits are applied one after
    // another.
    if (DepartureNotDue && standing)
    {
        Velocity = 0.0;
    }
    else
    {
        for (double const limit : {VelSignalLast, VelSectionLimit, VelRoadLimit, VelAfterStop})
        {
            Velocity = LowerLimit(Velocity, limit);
        }
    }
    SignalDistance = signal_range;
    return code;
}

// True tells the caller to skip the point for the rest of this scan. False hands V back for the
// braking calculation. Work on one signal is spread over many scans: ahead it sets a target,
// behind it leaves its velocity as a lasting limit, and when it is used up the point is cleared.
bool TAIDriver::TableUpdateEvent(double& V, std::int32_t& Code, TSpeedPoint& Point, double& SignalRange,
                                 std::size_t Index)
{
    auto* const event = Point.event;
    if (event == nullptr)
    {
        return true;
    }
    auto const kind = event->input_command();
    // The flags are copied because a branch below may clear the point while the code still goes on
    // to test them.
    auto const flags = Point.flags;
    auto const order = CurrentOrder();
    auto const index = static_cast<std::int64_t>(Index);
    double const u = speed_of(OccupiedPhysics);
    bool const rail = OccupiedPhysics == nullptr || (OccupiedPhysics->Category & 2) == 0;
    bool const behind = Point.distance < 0.0;

    if (behind)
    {
        // A stored index has to be given up once its point is passed, because the code further
        // down only looks for a new next signal while the index is -1.
        if (index == SemNextIndex || index == SemNextStopIndex)
        {
            if (index == SemNextIndex)
            {
                SemNextIndex = -1;
            }
            if (index == SemNextStopIndex)
            {
                SemNextStopIndex = -1;
            }
            if (table_log_on())
            {
                write_log("Speed table update for " + VehicleName + ", passed semaphor " + Point.Description());
            }
        }
        if (kind == input_kind::emergency_brake)
        {
            if (Vehicle != nullptr)
            {
                Vehicle->ReceiveRadioStop();
            }
            // The brake event fires when the head passes it, and clearing the point keeps it from
            // firing again on the next scan.
            Point.Clear();
            return true;
        }
        if (kind == input_kind::cab_signal)
        {
            auto const* leading = FirstVehicle != nullptr ? FirstVehicle : Vehicle;
            double const r = leading != nullptr && leading->Physics != nullptr
                                 ? leading->Physics->SecuritySystem.MagnetLocation
                                 : 0.0;
            // The event belongs to the magnet, which sits r behind the head, not to the head
            // itself. With r = 2 it fires from -2 to -3 m, and a moving train still fires it
            // beyond -3 m in case one step jumped over that metre. It may fire on several scans
            // until the point is cleared below.
            if (Point.distance < -r && (u > 0.05 || Point.distance >= -(r + 1.0)))
            {
                if (OccupiedPhysics != nullptr)
                {
                    // The magnet signal is raised only when a person drives.
                    OccupiedPhysics->SecuritySystem.SetMagnetSignal(!AIControl);
                }
                if (auto const handle = event_hooks::installed().handle_command; handle != nullptr)
                {
                    handle(*this, event->input_text(), finite_input_value(*event, 1), finite_input_value(*event, 2),
                           nullptr, 8);
                }
            }
            if (Point.distance < -(r + 1.0))
            {
                Point.Clear();
                if (OccupiedPhysics != nullptr)
                {
                    OccupiedPhysics->SecuritySystem.SetMagnetSignal(false);
                }
            }
            return true;
        }
    }
    // Orders below Obey_train follow shunting signals, main signals and station limits, whereas a
    // running train follows main signals alone.
    bool const governs = (order < Obey_train && (flags & (set_velocity | shunt_velocity | outside_station)) != 0) ||
                         ((order & Obey_train) != 0 && (flags & set_velocity) != 0);
    if (Point.distance > 0.0)
    {
        // These two act only when passed, so ahead of the train they must not reach the limit
        // rules.
        if (kind == input_kind::emergency_brake || kind == input_kind::cab_signal)
        {
            return true;
        }
        if (governs)
        {
            // A road vehicle drops a stop it is already too close to. At 50 km/h with a braking
            // distance of 40, min(10, 8) - 0.5 gives 7.5, so a stop nearer than 7.5 m is ignored.
            if (!rail && Point.velocity != -1.0 && Point.velocity < 1.0 &&
                std::min(0.2 * u, 0.2 * BrakingDistance) - 0.5 > Point.distance)
            {
                Point.Clear();
                return true;
            }
            if (SemNextIndex == -1)
            {
                SemNextIndex = index;
                if (table_log_on())
                {
                    write_log("Speed table update for " + VehicleName + ", next semaphor is " + Point.Description());
                }
            }
            // The first governing point is taken whatever its velocity, and later gives way to one
            // that demands a stop if it does not do so itself.
            if (SemNextStopIndex == -1 ||
                (SemNextStopIndex < static_cast<std::int64_t>(SpeedTable.size()) &&
                 SpeedTable[SemNextStopIndex].velocity != 0.0 && Point.velocity == 0.0))
            {
                SemNextStopIndex = index;
            }
        }
    }

    bool const signal = (order < Obey_train && (flags & (set_velocity | shunt_velocity)) != 0) ||
                        ((order & Obey_train) != 0 && (flags & set_velocity) != 0);
    // A running train ignores the station limit. With a shunting order it is a place to stop, and
    // 0x2000 is set when the train is within MaxProximityDist of it or VehicleAlongRoute finds
    // nothing.
    if ((flags & outside_station) != 0)
    {
        if ((order & Obey_train) != 0)
        {
            V = -1.0;
            // Bit 0x4000 covers only the points already scanned, so this asks whether a switch
            // lies before the station limit in the table.
            if (behind || (DriveFlags & 0x4000) == 0)
            {
                VelSignalLast = -1.0;
            }
        }
        else
        {
            V = 0.0;
            if ((DriveFlags & 0x4000) == 0)
            {
                if (Point.distance - MaxProximityDist > 0.0)
                {
                    if (!VehicleAlongRoute(Point.distance + ConsistLength - MaxProximityDist))
                    {
                        DriveFlags |= 0x2000;
                    }
                }
                else
                {
                    DriveFlags |= 0x2000;
                }
            }
        }
    }
    else if ((flags & stop_then_proceed) != 0)
    {
        // Having nearly stopped close to the signal, with no obstacle within 1000 m, the train has
        // done its duty. The event is remembered so that its stop value is not applied again, and
        // its second value becomes the speed for driving on.
        if (u < 2.0 && Point.distance < MaxProximityDist && ObstacleDistance > 1000.f)
        {
            StopPassedEvent = event;
            DriveFlags |= 0x10000;
            VelAfterStop = finite_input_value(*event, 2);
        }
        if (event != StopPassedEvent)
        {
            V = finite_input_value(*event, 1);
        }
    }
    else if (signal)
    {
        if (behind)
        {
            // For a person at the controls the passed signal is kept for a while: 300 m with a
            // train of 200 m, and never less than 250 m.
            if (!AIControl && Point.distance < -std::max(250.0, ConsistLength + 100.0))
            {
                VelocityAllowed = -1.0;
                Point.Clear();
                return true;
            }
            VelSignalLast = Point.velocity;
        }
        else
        {
            DriveFlags |= 0x80000;
            // the nearest signal ahead so far
            bool const nearest = SignalRange >= Point.distance;
            // The comparison above has to come first, because after this line the range is never
            // greater than the point's distance.
            SignalRange = std::min(SignalRange, Point.distance);
            if (nearest)
            {
                // An obstacle in front of the signal makes the signal's own aspect irrelevant for
                // a rail vehicle, so it counts as a stop.
                if (rail && Point.distance > ObstacleDistance)
                {
                    VelSignalNext = 0.0;
                    V = 0.0;
                }
                else
                {
                    VelSignalNext = Point.velocity;
                    // A signal without a limit is given the consist's top speed, since a negative
                    // V would be left out of the limit calculation.
                    if (V < 0.0)
                    {
                        V = ConsistSpeedLimit;
                        VelocityAllowed = ConsistSpeedLimit;
                    }
                }
            }
        }
    }
    else if ((flags & road_velocity) != 0)
    {
        // Ahead of the train the sign works through the braking calculation alone; it becomes the
        // road limit once the head has passed it.
        if (behind)
        {
            VelRoadLimit = Point.velocity;
        }
    }
    else if ((flags & section_velocity) != 0 && behind)
    {
        double const length = Point.sectionLength;
        double const velocity = Point.velocity;
        double const lower = LowerLimit(velocity, VelSectionLimit);
        auto const drop = [&](char const* Which)
        {
            if (table_log_on())
            {
                write_log(std::string("TableUpdate: Event is behind. ") + Which + event->name());
            }
            Point.Clear();
        };
        if (length == 0.0)
        {
            drop("SVD = 0: ");
        }
        else if (length < 0.0)
        {
            if (velocity == lower && velocity != VelSectionLimit)
            {
                VelSectionLimit = velocity;
            }
            else if (Point.distance < -ConsistLength)
            {
                VelSectionLimit = velocity;
                drop("SVD < 0: ");
            }
        }
        else
        {
            // With a train of 200 m and a length of 500, a stricter limit starts at the sign and
            // is lifted when the head is 700 m beyond it, so that the tail has left the section as
            // well.
            if ((velocity == lower && velocity != VelSectionLimit) ||
                (Point.distance < -ConsistLength && velocity != VelSectionLimit))
            {
                VelSectionLimit = velocity;
            }
            else if (Point.distance < -ConsistLength - length)
            {
                VelSectionLimit = -1.0;
                drop("SVD > 0: ");
            }
        }
    }

    if ((flags & shunt_velocity) != 0)
    {
        // A running train does not obey a shunting signal at stop, so the limit is removed before
        // the caller sees it.
        if (V == 0.0 && (order & Obey_train) != 0)
        {
            V = -1.0;
            if ((Point.flags & passed) != 0)
            {
                Point.Clear();
            }
        }
        else if (Code == 0 && V != 0.0)
        {
            Code = 5;
            if (VelocityAllowed == 0.0)
            {
                VelocityAllowed = V;
            }
            if (behind)
            {
                VelocityAllowed = V;
                Point.Clear();
            }
        }
    }
    else if ((flags & section_velocity) == 0 && Code == 0)
    {
        if (V >= 0.0 && V < 1.0)
        {
            if (event->input_flags())
            {
                NextEventPoint = event;
                // A person is given at least 250 m in which the command can be issued; the
                // automatic driver uses MaxProximityDist.
                double const reach = (AIControl || MaxProximityDist > 250.0) ? MaxProximityDist : 250.0;
                if (Point.distance < ObstacleDistance && ((DriveFlags & 0x80) != 0 || Point.distance <= reach))
                {
                    Code = 12;
                }
            }
        }
        else
        {
            Code = 2;
            if (VelocityAllowed == 0.0)
            {
                VelocityAllowed = -1.0;
            }
            if (behind)
            {
                VelocityAllowed = V != 0.0 ? -1.0 : 0.0;
                // Passing another signal ends the speed that was allowed after a stop-then-proceed
                // signal. The signal that granted it does not cancel it while its velocity still
                // matches.
                if (event != StopPassedEvent || Point.velocity != VelAfterStop)
                {
                    DriveFlags &= ~0x10000;
                    VelAfterStop = -1.0;
                }
                Point.Clear();
            }
        }
    }
    return false;
}

// The timetable and the point move forward together here, over many scans: the station is matched,
// the stop position is shifted once, the train brakes, arrives, waits, and departs. True means the
// caller has nothing more to do with the point; false lets point.velocity act as a limit.
bool TAIDriver::TableUpdateStopPoint(std::int32_t& Code, TSpeedPoint& Point, double SignalRange)
{
    auto const order = CurrentOrder();
    if ((order & driving_orders) == 0 || Point.event == nullptr)
    {
        return true;
    }
    DriveFlags |= 0x100000;
    auto* const event = Point.event;
    auto const station = stop_station(*event);
    double const L = ConsistLength;

    if (station != lower_case(NextStationName))
    {
        // A point for a station other than the expected one may move the timetable to that
        // station, but only within braking range, 760 m for a braking distance of 400, and only if
        // no matching stop was seen before it in this scan. The point itself is handled on the
        // next scan.
        if (!StopPointSeen && Point.distance > 0.0 && Point.distance < BrakingDistance * 1.15 + 300.0)
        {
            if (Timetable.SelectStation(station))
            {
                NextStationName = Timetable.NextStationName();
                Timetable.start_index = Timetable.current_index;
            }
            return true;
        }
        if (Point.distance < -L)
        {
            // Without the enabled flag the scan passes over this entry from now on.
            Point.flags = 0;
        }
        return true;
    }
    if ((DriveFlags & 0x2) == 0)
    {
        Point.velocity = -1.0;
        Point.flags = 0;
        return true;
    }
    if ((order & (Obey_train | Bank)) != 0)
    {
        int const channel = Timetable.CurrentRadioChannel();
        if (channel > 0)
        {
            if (SoundRadioChannel != 0)
            {
                SoundRadioChannel = channel;
            }
            if (channel != RadioChannel)
            {
                RequestHint(4, static_cast<float>(channel));
            }
        }
    }
    StopPointSeen = true;
    auto const& clock = scenario_clock_instance();
    double const odometer = OccupiedPhysics != nullptr ? OccupiedPhysics->Odometer : 0.0;

    // A station the train runs through sets no limit. Closer than 200 m it is booked as passed,
    // and UpdateOnArrival has to come before NextEntry because it works on the current entry.
    if (!Timetable.StopsAtCurrentEntry())
    {
        Point.velocity = -1.0;
        if (Point.distance < 200.0)
        {
            log_station_line(*this, " passed " + NextStationName);
            // The announcement becomes due 250 m plus one train length further on; the factor
            // 0.001 turns metres into kilometres.
            AnnouncementOdometer = odometer + 0.25 + L * 0.001;
            Timetable.UpdateOnArrival(clock.hour, clock.minute, clock.second, NextStationName);
            UpdateLateness();
            Timetable.NextEntry();
            NextStationName = Timetable.NextStationName();
            Point.flags = 0;
            return true;
        }
        return false;
    }

    double const x1 = finite_input_value(*event, 1);
    double const x2 = finite_input_value(*event, 2);
    // The shift must happen only once, or the stop would creep closer with each scan. The amount
    // is kept in adjustment so that later tests can reckon from the original position.
    if (!Point.adjusted)
    {
        if (x2 >= 0.0 || -x2 > L)
        {
            // With x1 = 100, x2 = 250, a train of 100 m and MinProximityDist = 5, a is 45 and b is
            // 145. The smaller one wins, so a point 500 m away moves to 455 m; a negative result
            // leaves it in place.
            double const a = x1 < 0.0 ? -x1 : x1 - MinProximityDist - 0.5 * L;
            double const b = std::abs(x2) - MinProximityDist - L;
            double const c = std::max(std::min(a, b), 0.0);
            Point.distance -= c;
            Point.adjusted = true;
            Point.adjustment = c;
        }
        else
        {
            // the platform is shorter than the train
            Point.flags = 0;
            return true;
        }
    }
    if (!AIControl && Point.distance < -std::max(250.0, L + 100.0) - Point.adjustment)
    {
        Point.flags = 0;
        Point.velocity = -1.0;
        if (Point.distance <= 0.0 && event == NextEventPoint)
        {
            VelSignalLast = -1.0;
        }
        return true;
    }
    bool reached = false;
    if (Point.distance <= 400.0)
    {
        // Flag 0x1 selects the test. With it the train has to fit the platform: using the numbers
        // from the shift above and MaxProximityDist = 10, 250 must reach 45 - 2.5 + distance +
        // 100, so up to 107.5 m counts as reached. Without it, it is enough that no signal stands
        // before the stop.
        reached = (DriveFlags & 0x1) != 0 ? std::max(2.0 * MaxProximityDist + L, std::abs(x2)) >=
                                                Point.adjustment - 0.5 * MinProximityDist + Point.distance + L
                                          : SignalRange > Point.distance;
    }
    // Set ahead of the departure check below, so that the returns in between keep a standing train
    // held; the departure clears it.
    DepartureNotDue = reached;
    if (NextEventPoint == nullptr)
    {
        NextEventPoint = event;
    }
    double const u = speed_of(OccupiedPhysics);
    if (u > 1.0)
    {
        // While the train moves, the point is a stop, and TableUpdate works out the braking for
        // it.
        Point.velocity = 0.0;
        if (AnnouncementState != 1 && Point.distance > 250.0 && Point.distance < 750.0)
        {
            SetAnnouncement(1);
        }
        return false;
    }
    if (!reached)
    {
        // Too slow to be braking yet not at the stop: the limit is taken away so that the train
        // can draw up closer.
        Point.velocity = -1.0;
        return false;
    }

    // standing at the platform
    if (!AIControl)
    {
        DriveFlags &= ~0x1;
    }
    if (Timetable.UpdateOnArrival(clock.hour, clock.minute, clock.second, NextStationName))
    {
        if (Timetable.current_index < Timetable.station_count)
        {
            DriveFlags &= ~(0x100 | 0x200);
        }
        UpdateLateness();
        // The train stands here for many scans, so the name comparison makes passenger exchange
        // and announcement happen once per station.
        if (LastStopStationName != NextStationName)
        {
            LastStopStationName = NextStationName;
            PlatformOrientation = Vehicle != nullptr && Vehicle->DirectionFlag == 0 ? -1 : 1;
            // The last whole digit of x2 names the platform sides: 253 gives 3, which has both
            // side bits set.
            PlatformSides = floor_modulo(x2, 10.0);
            if (FirstVehicle != nullptr)
            {
                ExchangeTimer = -TDynamicObject::ExchangePassengers(FirstVehicle, Timetable, PlatformSides);
            }
            SetAnnouncement(2);
            DeparturePending = true;
        }
        if (Timetable.CurrentEntryHasMark())
        {
            if ((DriveFlags & 0x40000) != 0)
            {
                DriveFlags |= 0x80;
                // The bound is checked before the next order is read, and a turn that is already
                // planned is not added a second time.
                bool const turns_next = OrderPos + 1 < order_count && Orders[OrderPos + 1] == Change_direction;
                if (!turns_next)
                {
                    OrderPush(Change_direction);
                    OrderPush(Timetable.current_index < Timetable.station_count ? Obey_train : Shunt);
                }
            }
            else
            {
                DriveFlags &= ~(0x80 | 0x2);
            }
            // The new orders have to be in the list before this jump, which moves on to them.
            JumpToNextOrder(false);
            DriveFlags &= ~0x1;
            Point.velocity = -1.0;
            Point.flags = 0;
            return true;
        }
    }
    if ((CurrentOrder() & (Shunt | Loose_shunt)) != 0)
    {
        OrderNext(Obey_train);
        CheckConsist(0);
    }
    if (Timetable.current_index < Timetable.station_count)
    {
        // Heavy braking on the first entry or an entry marked Pt skips the wait for the departure
        // time.
        if (!HeavyBraking[0] && !Timetable.CurrentEntryIsPt())
        {
            // Seconds become a fraction of a minute: 30 s adds about 0.5.
            double const minute = clock.minute + clock.second * 0.0167;
            if (!Timetable.DepartureReached(clock.hour, minute))
            {
                RequestHint(94);
                if (!Timetable.DepartureReached(clock.hour, minute + 0.1))
                {
                    return false;
                }
                // at most about six seconds before the departure: the doors close
                DriveFlags |= 0x200000;
                auto const consist = ConsistVehicles(FirstVehicle != nullptr ? FirstVehicle : Vehicle, 0);
                // The first vehicle whose doors are not all shut is looked for, so one vehicle is
                // handled per scan. The next one gets its turn once this one reports shut.
                auto const open = std::find_if(consist.begin(), consist.end(), [](TDynamicObject* Vehicle)
                                               { return door_state(Vehicle->Physics.get()) != 0; });
                if (open == consist.end())
                {
                    DriveFlags &= ~0x200000;
                }
                else if (door_state((*open)->Physics.get()) > 0)
                {
                    bool const reversed = PlatformOrientation < 0;
                    for (int side = 0; side < 2; ++side)
                    {
                        // bit 1 names the first side, bit 2 the second, as the vehicle stands in the train
                        int const bit = (side == 0) != reversed ? 1 : 2;
                        if ((PlatformSides & bit) != 0)
                        {
                            (*open)->Physics->OperateDoors(side, false, 0);
                        }
                    }
                }
                else
                {
                    DriveFlags &= ~0x200000;
                }
                return false;
            }
        }
        // From here on the train departs: the hold is released before the timetable moves to the
        // next entry, and the next station's name is read only after that.
        DepartureNotDue = false;
        AnnouncementOdometer = odometer + 0.05 + L * 0.001;
        Timetable.NextEntry();
        NextStationName = Timetable.NextStationName();
        log_station_line(*this, " next " + NextStationName);
        CheckConsist(0);
        // An odd whole part of x1 sets 0x80 and an even one clears it: 101 sets it, 100 does not.
        if (floor_modulo(x1, 2.0) == 1)
        {
            DriveFlags |= 0x80;
        }
        else
        {
            DriveFlags &= ~0x80;
        }
        DriveFlags |= 0x1;
        Point.velocity = -1.0;
        // Clearing the flags ends this stop, so the following scans do not treat it as the next
        // station again.
        Point.flags = 0;
        if (Point.distance <= 0.0 && event == NextEventPoint)
        {
            VelSignalLast = -1.0;
        }
        // A command already found in this scan takes precedence over the departure.
        if (Code == 0)
        {
            Code = 1;
        }
        if (!DriverSound.empty())
        {
            DriveFlags |= 0x8000;
        }
    }
    else
    {
        log_station_line(*this, " end of route.");
        NextStationName = Timetable.NextStationName();
        // The log line above prints the train number from the timetable, so the reset comes after
        // it.
        Timetable.Reset("none");
        DriveFlags &= ~0x1;
        if ((DriveFlags & 0x40000) == 0)
        {
            DriveFlags &= ~0x2;
        }
        AnnouncementOdometer = -1.0;
        Point.velocity = -1.0;
        Point.flags = 0;
        if (Point.distance <= 0.0 && event == NextEventPoint)
        {
            VelSignalLast = -1.0;
        }
        JumpToNextOrder(false);
        DriveFlags |= 0x80 | 0x100;
    }
    return true;
}
