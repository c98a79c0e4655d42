#include <array>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/coupling_flags.h"
#include "core/globals.h"
#include "core/random.h"
#include "tests/support/fake_audio.h"
#include "tests/support/scratch_folder.h"
#include "tests/vehicle/vehicle_fixture.h"
#include "vehicle/dynamic_object.h"

namespace fs = std::filesystem;

namespace
{

// A coach with doors that takes up to 100 passengers, 2 a second boarding and 4 leaving through a door side.
std::unique_ptr<TDynamicObject> coach(std::string const& Name)
{
    auto vehicle = make_vehicle(Name);
    auto& physics = *vehicle->Physics;
    physics.DoorMaxShift = 0.8f;
    physics.LoadAccepted.push_back({"passengers", 0.f});
    physics.MaxLoad = 100.f;
    physics.LoadSpeed = 2.f;
    physics.UnLoadSpeed = 4.f;
    return vehicle;
}

// Each end 1 to the next one's end 0, all of them forward.
void couple_in_line(TDynamicObject& A, TDynamicObject& B)
{
    A.Physics->Couplers[1].CouplingFlags = coupling_coupler;
    A.Physics->Neighbours[1] = {&B, 0, 0.f};
    B.Physics->Couplers[0].CouplingFlags = coupling_coupler;
    B.Physics->Neighbours[0] = {&A, 1, 0.f};
}

class PassengerExchange : public ::testing::Test
{
protected:
    PassengerExchange()
    {
        for (auto const* name : {"c1", "c2", "c3"})
        {
            train.push_back(coach(name));
        }
        couple_in_line(*train[0], *train[1]);
        couple_in_line(*train[1], *train[2]);
        timetable.stop = {5, 3, "Dolna", ""};
    }

    // The draws the exchange makes from the simulation's engine, in its order, from the seed.
    static std::vector<double> draws(int Count, double Most)
    {
        Global.simulation_random.seed(29);
        std::vector<double> values;
        for (int i = 0; i < Count; ++i)
        {
            values.push_back(random_between(0.0, Most));
        }
        Global.simulation_random.seed(29);
        return values;
    }

    fake_driver_hooks drivers;
    std::vector<std::unique_ptr<TDynamicObject>> train;
    TTimetable timetable;
};

TEST_F(PassengerExchange, AtAStopSomeLeaveAndSomeBoardAlongTheTrain)
{
    for (auto& vehicle : train)
    {
        vehicle->Physics->SetLoad("passengers", 50.f);
    }
    // leaving, then boarding, of each coach in turn: up to 15 % of 100 twice over
    auto const drawn = draws(6, 100.0 * 0.15 * 2.0);
    float const longest = TDynamicObject::ExchangePassengers(train[0].get(), timetable, 3);
    float expected = 0.f;
    for (int i = 0; i < 3; ++i)
    {
        auto const& vehicle = *train[i];
        SCOPED_TRACE(vehicle.Name);
        EXPECT_EQ(vehicle.LoadExchangeUnload, static_cast<int>(drawn[2 * i]));
        EXPECT_EQ(vehicle.LoadExchangeLoad, static_cast<int>(drawn[2 * i + 1]));
        EXPECT_EQ(vehicle.LoadExchangeSide, 3);
        expected = std::max(expected, vehicle.ExchangeTime());
    }
    EXPECT_GT(expected, 0.f);
    EXPECT_EQ(longest, expected);
}

TEST_F(PassengerExchange, WhoMovesDependsOnTheStop)
{
    struct case_t
    {
        char const* what;
        timetable_stop stop;
        double most;     // of the draws
        int draws;       // per coach
        bool leave_all;  // instead of a draw
        bool board;      // a draw boards
        int board_times; // the boarding draw counts this many times
    };
    for (auto const& c : {
             case_t{"the last station", {5, 5, "Koniec", ""}, 0.0, 0, true, false, 0},
             case_t{"a stop marked pt", {5, 3, "Dolna", "pt"}, 0.0, 0, false, false, 0},
             case_t{"the first station", {5, 1, "Start", ""}, 100.0 * 0.15 * 2.0, 1, false, true, 2},
             case_t{"a short stop by name", {5, 2, "Wies po", ""}, 100.0 * 0.15 * 1.0, 2, false, true, 1},
             case_t{"a short stop by remark", {5, 2, "Wies", "ph po"}, 100.0 * 0.15 * 1.0, 2, false, true, 1},
         })
    {
        SCOPED_TRACE(c.what);
        auto vehicle = coach("c");
        vehicle->Physics->SetLoad("passengers", 40.f);
        timetable.stop = c.stop;
        auto const drawn = draws(c.draws, c.most);
        TDynamicObject::ExchangePassengers(vehicle.get(), timetable, 1);
        double const leave = c.leave_all ? 40.0 : (c.draws == 2 ? drawn[0] : 0.0);
        double const board = c.board ? drawn.back() : 0.0;
        EXPECT_EQ(vehicle->LoadExchangeUnload, static_cast<int>(leave));
        EXPECT_EQ(vehicle->LoadExchangeLoad, static_cast<int>(board) * c.board_times);
        EXPECT_EQ(vehicle->LoadExchangeSide, (leave >= 1.0 || board >= 1.0) ? 1 : 0);
    }
}

TEST_F(PassengerExchange, DoorlessFullDerailedAndEmptyVehicles)
{
    // no doors: no part in it, and no load type either
    train[0]->Physics->DoorMaxShift = 0.f;
    // derailed: everybody leaves, nobody boards
    train[1]->Physics->SetLoad("passengers", 30.f);
    train[1]->Physics->DamageFlags |= damage_derailed;
    // room for nobody: 0 and 0, no request
    train[2]->Physics->MaxLoad = 0.f;
    float const longest = TDynamicObject::ExchangePassengers(train[0].get(), timetable, 2);

    EXPECT_TRUE(train[0]->Physics->LoadType.empty());
    EXPECT_EQ(train[0]->LoadExchangeSide, 0);
    EXPECT_EQ(train[1]->LoadExchangeUnload, 30.f);
    EXPECT_EQ(train[1]->LoadExchangeLoad, 0.f);
    EXPECT_EQ(train[2]->Physics->LoadType, "passengers"); // given the type on the way
    EXPECT_EQ(train[2]->LoadExchangeSide, 0);
    EXPECT_EQ(longest, 30.f / 4.f); // through the one side asked for, closed
}

TEST_F(PassengerExchange, ARingOfCouplingsIsWalkedOnce)
{
    couple_in_line(*train[2], *train[0]);
    timetable.stop = {5, 1, "Start", ""};
    auto const drawn = draws(3, 100.0 * 0.15 * 2.0);
    TDynamicObject::ExchangePassengers(train[1].get(), timetable, 3);
    // c2, c3, c1 each drew once, and nobody twice
    EXPECT_EQ(train[1]->LoadExchangeLoad, 2 * static_cast<int>(drawn[0]));
    EXPECT_EQ(train[2]->LoadExchangeLoad, 2 * static_cast<int>(drawn[1]));
    EXPECT_EQ(train[0]->LoadExchangeLoad, 2 * static_cast<int>(drawn[2]));
}

TEST_F(PassengerExchange, TheExchangeTimeGoesThroughTheOpenSides)
{
    auto& vehicle = *train[0];
    auto& doors = vehicle.Physics->Doors;
    EXPECT_EQ(vehicle.ExchangeTime(), 0.f);
    vehicle.QueueLoadExchange(0, 10, 3);
    EXPECT_EQ(vehicle.ExchangeTime(), 2.5f); // both asked, none open: as if both were
    doors[0].IsOpen = true;
    EXPECT_EQ(vehicle.ExchangeTime(), 5.f);
    vehicle.QueueLoadExchange(8, 0, 3);
    EXPECT_EQ(vehicle.ExchangeTime(), 7.f); // 5 s boarding and 2 s leaving
    // a speed of 0 moves nothing: no time to wait for
    vehicle.Physics->LoadSpeed = 0.f;
    EXPECT_EQ(vehicle.ExchangeTime(), 2.f);
    vehicle.Physics->UnLoadSpeed = 0.f;
    EXPECT_EQ(vehicle.ExchangeTime(), 0.f);
}

TEST_F(PassengerExchange, OpenSidesCountAsTheTrainSeesThem)
{
    struct case_t
    {
        int direction; // DirectionFlag
        int sides;     // asked
        bool open0, open1;
        int open;
    };
    for (auto const& c : {
             case_t{1, 3, true, true, 2},
             case_t{1, 1, true, true, 1},
             case_t{1, 1, true, false, 0}, // the train's side 1 is the forward vehicle's side 1
             case_t{1, 2, true, false, 1},
             case_t{0, 1, true, false, 1}, // and a reversed vehicle's side 0
             case_t{0, 2, true, false, 0},
             case_t{0, 3, false, false, 0},
         })
    {
        auto& vehicle = *train[0];
        vehicle.DirectionFlag = c.direction;
        vehicle.LoadExchangeSide = c.sides;
        vehicle.Physics->Doors[0].IsOpen = c.open0;
        vehicle.Physics->Doors[1].IsOpen = c.open1;
        EXPECT_EQ(vehicle.OpenDoorSides(), c.open) << c.direction << " " << c.sides << c.open0 << c.open1;
    }
}

// A coach with all its announcement sounds, a departure signal and its own driver with a timetable whose stations
// have their sounds; each sound is named after its slot or station.
class Announcements : public ::testing::Test
{
protected:
    Announcements()
    {
        auto const click = fs::path(KQ29_SOURCE_DIR) / "tests/audio/data/click.wav";
        fs::create_directories("sounds");
        fs::copy_file(click, "sounds/click.wav");
        for (auto const* slot : {"", "near_stop", "stop", "next_stop", "destination", "chime"})
        {
            auto& sound = vehicle->AnnouncementSounds[slot_count];
            if (*slot != '\0')
            {
                sound.deserialize_string("click.wav", 0).name(slot);
            }
            ++slot_count;
        }
        vehicle->DepartureSignals.emplace_back(sound_placement::general, 25.f);
        for (auto const* station : {"Dolna", "Gorna", "Koniec"})
        {
            auto& sound = timetable.announcements[station_count++];
            sound.deserialize_string("click.wav", 0).name(station);
        }
        vehicle->OwnDriver.reset(new TAIDriver{});
        vehicle->OwnDriver->timetable = &timetable;
    }

    std::vector<std::string> queued() const
    {
        std::vector<std::string> names;
        for (auto const& sound : vehicle->AnnouncementQueue)
        {
            names.push_back(sound.name());
        }
        return names;
    }

    scratch_folder scratch;
    fake_audio_renderer renderer;
    fake_driver_hooks drivers;
    TTimetable timetable; // next stop Dolna, this station Gorna, last Koniec
    std::unique_ptr<TDynamicObject> vehicle = coach("c");
    std::size_t slot_count{0};
    std::size_t station_count{0};
};

TEST_F(Announcements, TheNextStopIsFollowedByTheDestinationAfterOneChime)
{
    vehicle->PlayAnnouncement(announcement_next_stop, true);
    EXPECT_EQ(queued(), (std::vector<std::string>{"chime", "next_stop", "Dolna", "destination", "Koniec"}));

    vehicle->AnnouncementQueue.clear();
    vehicle->PlayAnnouncement(announcement_stop, false);
    vehicle->PlayAnnouncement(announcement_near_stop, true);
    EXPECT_EQ(queued(), (std::vector<std::string>{"stop", "Gorna", "chime", "near_stop", "Dolna"}));

    // without a chime sound the chime asked for is left out
    vehicle->AnnouncementQueue.clear();
    vehicle->AnnouncementSounds[announcement_chime] = sound_source{sound_placement::general, 50.f};
    vehicle->PlayAnnouncement(announcement_destination, true);
    EXPECT_EQ(queued(), (std::vector<std::string>{"destination", "Koniec"}));
}

TEST_F(Announcements, NothingIsQueuedWithoutItsSounds)
{
    // an empty station sound: not even the chime
    timetable.announcements[static_cast<std::size_t>(station_sound::next_stop)] =
        sound_source{sound_placement::general, -1.f};
    vehicle->PlayAnnouncement(announcement_near_stop, true);
    EXPECT_TRUE(queued().empty());
    // the next stop without its sound still leads to the destination, with the chime still unused
    vehicle->PlayAnnouncement(announcement_next_stop, true);
    EXPECT_EQ(queued(), (std::vector<std::string>{"chime", "destination", "Koniec"}));

    vehicle->AnnouncementQueue.clear();
    for (int kind : {0, 5, 6, -1})
    {
        vehicle->PlayAnnouncement(kind, true);
    }
    EXPECT_TRUE(queued().empty());

    // an empty slot
    vehicle->AnnouncementSounds[announcement_stop] = sound_source{sound_placement::general, 50.f};
    vehicle->PlayAnnouncement(announcement_stop, true);
    EXPECT_TRUE(queued().empty());
}

TEST_F(Announcements, TheControllingDriversTimetableIsUsedAndADriverAndDepartureSignalsAreNeeded)
{
    TTimetable other;
    other.announcements[static_cast<std::size_t>(station_sound::current_station)]
        .deserialize_string("click.wav", 0)
        .name("Other");
    TAIDriver controlling;
    controlling.timetable = &other;
    vehicle->ControllingDriver = &controlling;
    vehicle->PlayAnnouncement(announcement_stop, false);
    EXPECT_EQ(queued(), (std::vector<std::string>{"stop", "Other"}));

    vehicle->AnnouncementQueue.clear();
    vehicle->ControllingDriver = nullptr;
    vehicle->DepartureSignals.clear();
    vehicle->PlayAnnouncement(announcement_stop, false);
    EXPECT_TRUE(queued().empty());

    vehicle->DepartureSignals.emplace_back(sound_placement::general, 25.f);
    vehicle->OwnDriver.reset();
    vehicle->PlayAnnouncement(announcement_stop, false);
    EXPECT_TRUE(queued().empty());
}

} // namespace
