// Passenger exchange at stops: who leaves and boards along the train, the doors through which they go, how long it
// takes, and the announcements of the stops.

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "core/random.h"
#include "core/utilities.h"
#include "vehicle/driver_hooks.h"
#include "vehicle/dynamic_object.h"

namespace
{

constexpr char passengers[] = "passengers";

} // namespace

// Queues an exchange for each passenger vehicle coupled from First on and returns the longest time
// among them, not the sum, since the vehicles exchange side by side.
float TDynamicObject::ExchangePassengers(TDynamicObject* First, TTimetable const& Timetable, int Sides)
{
    auto const stop = driver::current_stop(Timetable);
    bool const last = stop.current == stop.station_count;
    bool const first = stop.current == 1;
    bool const short_stop = ends_with(stop.station, "po") || contains(stop.remarks, "po");
    bool const passing = contains(stop.remarks, "pt");
    // The share scales the limit below: with a MaxLoad of 200, up to 30 passengers at a short stop
    // and up to 60 elsewhere.
    double const share = short_stop ? 1.0 : 2.0;

    float longest = 0.f;
    // a ring of couplings ends the walk where it began
    std::unordered_set<TDynamicObject const*> walked;
    for (TDynamicObject* vehicle = First; vehicle != nullptr && walked.insert(vehicle).second;
         vehicle = vehicle->CoupledAhead(-1))
    {
        if (vehicle->Physics == nullptr || vehicle->Physics->DoorMaxShift == 0.f)
        {
            continue;
        }
        auto& physics = *vehicle->Physics;
        if (physics.LoadType.empty())
        {
            // an empty vehicle with doors takes passengers when it may
            physics.SetLoad(passengers, 0.f);
        }
        if (physics.LoadType != passengers)
        {
            continue;
        }
        bool const derailed = (physics.DamageFlags & damage_derailed) != 0;
        double const most = physics.MaxLoad * 0.15 * share;
        double leave = 0.0;
        // This is tested before the passing remark, so a derailed vehicle, or any at the last
        // stop, empties even where the train would pass.
        if (derailed || last)
        {
            leave = physics.LoadAmount;
        }
        else if (!first && !passing)
        {
            leave = std::min(random_between(0.0, most), static_cast<double>(physics.LoadAmount));
        }
        double board = 0.0;
        if (!derailed && !last && !passing)
        {
            board = random_between(0.0, most);
        }
        // Fractions are dropped, so a draw below 1 moves nobody, and a vehicle with nothing to
        // move is not queued.
        int const leaving = static_cast<int>(leave);
        int boarding = static_cast<int>(board);
        if (first)
        {
            // The doubled number may exceed the free room; UpdateLoadExchange() cuts it down when
            // boarding starts.
            boarding *= 2;
        }
        if (leaving > 0 || boarding > 0)
        {
            // ExchangeTime() works from the pending amounts, so the request is queued first.
            vehicle->QueueLoadExchange(leaving, boarding, Sides);
            longest = std::max(longest, vehicle->ExchangeTime());
        }
    }
    return longest;
}

// Counts the open sides among those the exchange asks for, from 0 to 2; a door open on another
// side does not count.
int TDynamicObject::OpenDoorSides() const
{
    if (Physics == nullptr)
    {
        return 0;
    }
    // the exchange's sides are the train's: a reversed vehicle has them the other way round
    int const own = DirectionFlag == 1 ? 1 : 2;
    int open = 0;
    if ((LoadExchangeSide & own) != 0 && Physics->Doors[1].IsOpen)
    {
        ++open;
    }
    // 3 - own is the opposite side, which belongs to Doors[0].
    if ((LoadExchangeSide & (3 - own)) != 0 && Physics->Doors[0].IsOpen)
    {
        ++open;
    }
    return open;
}

// Estimates the seconds the pending exchange needs. Loading 20 at 2 per second and unloading 10 at
// 5 per second take 10 + 2 = 12 s through one side, or 6 s through two.
float TDynamicObject::ExchangeTime() const
{
    if ((LoadExchangeUnload < 0.01f && LoadExchangeLoad < 0.01f) || Physics == nullptr)
    {
        return 0.f;
    }
    // what goes at no speed will not go at all: waiting for it does not help
    auto const seconds = [](float Amount, float Speed) { return Speed > 0.f ? Amount / Speed : 0.f; };
    float const time =
        seconds(LoadExchangeLoad, Physics->LoadSpeed) + seconds(LoadExchangeUnload, Physics->UnLoadSpeed);
    int const open = OpenDoorSides();
    // Before the doors open, the asked sides are counted instead, which gives a usable estimate as
    // soon as the request is queued and avoids dividing by zero.
    float const sides = open > 0 ? static_cast<float>(open) : (LoadExchangeSide == 3 ? 2.f : 1.f);
    return time / sides;
}

// Queues the announcement of the given kind, followed by the station's name, and does nothing
// without departure signals or a driver.
void TDynamicObject::PlayAnnouncement(int Kind, bool Chime)
{
    if (DepartureSignals.empty())
    {
        return;
    }
    TAIDriver const* const driver = ControllingDriver != nullptr ? ControllingDriver : OwnDriver.get();
    if (driver == nullptr)
    {
        return;
    }
    TTimetable const* const timetable = driver::timetable(*driver);
    // The lambda clears this copy once the chime is queued, so two announcements in a row share
    // one chime. If the first is skipped, the second still gets it.
    bool chime = Chime;
    auto const announce = [&](int Slot)
    {
        // The range check comes first because Slot indexes AnnouncementSounds.
        if (Slot < announcement_near_stop || Slot > announcement_destination || AnnouncementSounds[Slot].empty() ||
            timetable == nullptr)
        {
            return;
        }
        station_sound const which = Slot == announcement_stop          ? station_sound::current_station
                                    : Slot == announcement_destination ? station_sound::last_station
                                                                       : station_sound::next_stop;
        sound_source station = driver::station_announcement(*timetable, which);
        // Without a recording of the station nothing is queued, not even the chime.
        if (station.empty())
        {
            return;
        }
        if (chime && !AnnouncementSounds[announcement_chime].empty())
        {
            AnnouncementQueue.push_back(AnnouncementSounds[announcement_chime]);
            chime = false;
        }
        AnnouncementQueue.push_back(AnnouncementSounds[Slot]);
        AnnouncementQueue.push_back(std::move(station));
    };
    announce(Kind);
    // The next stop is followed by the train's destination, queued under the same conditions.
    if (Kind == announcement_next_stop)
    {
        announce(announcement_destination);
    }
}
