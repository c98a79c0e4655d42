/*
 * Loads vehicles from small definition files written into a temporary data tree and checks what
 * ends up on the vehicle, on its track and in the log. A fixture writes the files, makes that tree
 * the working folder and installs fake driver operations, so the relative paths used during
 * loading resolve inside it. The earlier tests call Init directly: a result above zero means the
 * vehicle was made and stands on the track, zero means it was refused. The last tests start from
 * scenery text instead and look at the global vehicle and light tables. Tracks are built in code
 * and outlive the vehicles put on them, so a test takes its vehicle off the track before the
 * vehicle goes out of scope.
 */
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/globals.h"
#include "core/random.h"
#include "model/model3d.h"
#include "tests/support/files.h"
#include "tests/support/log_lines.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/vehicle_entry.h"
#include "vehicle/light_array.h"
#include "tests/track/track_fixture.h"
#include "tests/vehicle/vehicle_fixture.h"
#include "vehicle/dynamic_object.h"
#include "vehicle/vehicle_table.h"

namespace
{

namespace fs = std::filesystem;

// A wagon 20 m long whose axle distances the test gives.
std::string wagon_definition(double Ad, double Bd)
{
    // The tests count on these numbers: L=20 is the length Init returns and puts the centre 10 m
    // behind the given offset, and MaxLoad=30 is the limit that stays when no option changes it.
    return "Param. Category=train M=20000 Vmax=100\n"
           "Load: LoadAccepted=coal MaxLoad=30 LoadSpeed=2 UnLoadSpeed=2\n"
           "Dimensions: L=20 H=4 W=3\n"
           "Wheels: D=1 Axle=2 Ad=" +
           std::to_string(Ad) + " Bd=" + std::to_string(Bd) + "\n";
}

// A data tree with the vehicle type "f/t" in it, the working folder while it lives; the vehicles' own drivers are
// made by the fake drivers' operations.
class VehicleLoading : public ::testing::Test
{
protected:
    // m_work takes the path of m_folder, so m_folder has to be declared ahead of it. On the way
    // out the order turns round: the working folder is released before the temporary folder goes,
    // and the driver operations outlast both.
    VehicleLoading() : m_work(m_folder.path())
    {
        // The folder has to exist before define writes the definition into it.
        fs::create_directories(m_folder.path() / "dynamic" / "f");
        define(wagon_definition(12.0, 2.0));
        // The fake drivers' operations have no create of their own, so it is added here. It needs
        // no undoing, because the destructor of fake_driver_hooks puts a default set of operations
        // in place of the whole set. The driver made here is freed by the destroy operation, which
        // deletes it.
        vehicle_driver_hooks::installed().create = [](TDynamicObject& Vehicle, bool, bool TrainDriver)
        {
            auto* made = new TAIDriver;
            made->vehicle = &Vehicle;
            made->train_driver = TrainDriver;
            return made;
        };
    }

    // Overwrites the definition of the one type, so a test can change the wagon between two
    // vehicles; the next Init has to see the new text.
    void define(std::string const& Definition) { write_file(m_folder.path() / "dynamic" / "f" / "t.fiz", Definition); }

    // Init with the arguments the tests vary.
    static double init(TDynamicObject& Vehicle, TTrack* Track, double Offset, std::string const& Driver = "nobody",
                       double Velocity = 0.0, bool Reversed = false, std::string const& Options = "")
    {
        // The ninth argument, the train name, stays empty, which makes the vehicle one on its own.
        // A test that needs a named train or another folder or type calls Init itself.
        return Vehicle.Init("v", "f", "none", "t", Track, Offset, Driver, Velocity, "", 0.f, "", Reversed, Options);
    }

    // Declared ahead of the private members, so it is destroyed after them, when the driver
    // operations have already been reset.
    test_network network;

private:
    fake_driver_hooks m_drivers;
    temp_folder m_folder;
    working_folder m_work;
};

// Each case rewrites the definition and loads a fresh vehicle onto a fresh track, named after the
// case's first axle distance to keep the names apart.
TEST_F(VehicleLoading, StandsOnTheTrackWithItsAxlesAroundItsCentre)
{
    // the axle distance is the greater of the two, at least 0.2 m and at most the length less 0.2 m
    struct
    {
        // The cases take the greater value from either side, then hit both limits: 0 is raised to
        // 0.2, and 30 is cut to 20 - 0.2 = 19.8.
        double ad, bd, expected;
    } const cases[] = {{12.0, 2.0, 12.0}, {2.0, 14.0, 14.0}, {0.0, 0.0, 0.2}, {30.0, 0.0, 19.8}};
    for (auto const& c : cases)
    {
        SCOPED_TRACE(c.ad);
        define(wagon_definition(c.ad, c.bd));
        auto& track = network.straight("t" + std::to_string(c.ad), {0.0, 0.0, 0.0}, {0.0, 0.0, 200.0});
        TDynamicObject vehicle;
        EXPECT_DOUBLE_EQ(init(vehicle, &track, 100.0), 20.0);
        EXPECT_TRUE(track.HasOccupant(&vehicle));
        EXPECT_EQ(vehicle.CurrentTrack, &track);
        EXPECT_EQ(vehicle.PreviousTrack, &track);
        EXPECT_EQ(vehicle.AxleCount, 2);
        EXPECT_NEAR(vehicle.AxleDistance, c.expected, 1e-5);
        // The offset of 100 is where the front of the vehicle goes, so the centre lies at 100 - 20
        // / 2 = 90. With an axle distance of 12 the axles stand at 96 and 84.
        EXPECT_NEAR(vehicle.Axle[0].Distance, 90.0 + c.expected / 2.0, 1e-3);
        EXPECT_NEAR(vehicle.Axle[1].Distance, 90.0 - c.expected / 2.0, 1e-3);
        EXPECT_NEAR(vehicle.Position.z, 90.0, 1e-3);
        EXPECT_NEAR(vehicle.Physics->Location.y, 90.0, 1e-3); // (-x, z, y)
        EXPECT_EQ(vehicle.AssetFolder, "dynamic/f/");
        EXPECT_EQ(vehicle.Name, "v");
        track.RemoveOccupant(&vehicle);
    }
}

// The driver text alone decides three things: the occupied cab (1 or -1 for the ends, 0 for none),
// whether a driver is made, and whether it is made as the train's driver. "2" gives the same as
// "reardriver", and "p" makes a driver without a cab, while "passenger" makes none.
TEST_F(VehicleLoading, DriverKindsGiveTheCabAndTheDriver)
{
    struct
    {
        std::string kind;
        int cab;
        bool driver;
        bool train_driver;
    } const cases[] = {{"headdriver", 1, true, true}, {"reardriver", -1, true, true}, {"2", -1, true, true},
                       {"p", 0, true, false},         {"passenger", 0, false, false}, {"nobody", 0, false, false}};
    auto& track = network.straight("a", {0.0, 0.0, 0.0}, {0.0, 0.0, 200.0});
    for (auto const& c : cases)
    {
        SCOPED_TRACE(c.kind);
        TDynamicObject vehicle;
        ASSERT_GT(init(vehicle, &track, 50.0, c.kind), 0.0);
        EXPECT_EQ(vehicle.Physics->CabOccupied, c.cab);
        ASSERT_EQ(vehicle.OwnDriver != nullptr, c.driver);
        // Without a driver the pointer is null, so its fields are looked at only where one is due.
        if (c.driver)
        {
            EXPECT_EQ(vehicle.OwnDriver->vehicle, &vehicle);
            EXPECT_EQ(vehicle.OwnDriver->train_driver, c.train_driver);
        }
        // The cases share one track, so each vehicle has to leave before the next is loaded.
        track.RemoveOccupant(&vehicle);
    }
}

// What a vehicle's own driver was told on loading.
struct driver_orders
{
    // Counts the calls of init_direction_from_motion.
    int took_over{0};
    // The text of each command with its first value, in the order given.
    std::vector<std::pair<std::string, double>> commands;
};
// The operations are lambdas without captures, so what they record has to live outside the test
// body.
driver_orders orders;

TEST_F(VehicleLoading, ADriverOfAVehicleOnItsOwnTakesOverAndGetsItsSpeed)
{
    // The record outlives a single test run, so it starts from empty.
    orders = {};
    auto& hooks = vehicle_driver_hooks::installed();
    hooks.init_direction_from_motion = [](TAIDriver&) { ++orders.took_over; };
    // Takes the place of the fixture's recorder for this test. The orders given on loading carry
    // no location, and their reason is the same each time.
    hooks.handle_command =
        [](TAIDriver&, std::string const& Command, double Value, double, glm::dvec3 const* Where, int Reason)
    {
        EXPECT_EQ(Where, nullptr);
        EXPECT_EQ(Reason, 8);
        orders.commands.push_back({Command, Value});
    };
    auto& track = network.straight("a", {0.0, 0.0, 0.0}, {0.0, 0.0, 200.0});
    std::vector<std::unique_ptr<TDynamicObject>> vehicles;
    auto const load = [&](std::string const& Driver, double Velocity, bool Reversed, std::string const& Train)
    {
        // The track keeps pointers to its occupants, so the vehicles are held by pointer: their
        // addresses stay the same while the vector grows.
        vehicles.push_back(std::make_unique<TDynamicObject>());
        EXPECT_GT(
            vehicles.back()->Init("v", "f", "none", "t", &track, 50.0, Driver, Velocity, Train, 0.f, "", Reversed, ""),
            0.0);
    };
    load("headdriver", 36.0, false, "");
    load("reardriver", 36.0, true, "");
    load("headdriver", 36.0, false, "train"); // a named train's driver waits for its timetable
    load("p", 36.0, false, "");               // a passenger drives nothing
    // Of the four loads only the first two count: the third has a train name and the fourth is no
    // train driver.
    EXPECT_EQ(orders.took_over, 2);
    // Stops the test here if the count is wrong, since the lines below index the commands.
    ASSERT_EQ(orders.commands.size(), 2u);
    EXPECT_EQ(orders.commands[0].first, "Timetable:");
    EXPECT_NEAR(orders.commands[0].second, -36.0, 1e-9);
    EXPECT_EQ(orders.commands[1].first, "Timetable:");
    EXPECT_NEAR(orders.commands[1].second, -36.0, 1e-9); // reversed: the negated velocity, not negated again
    for (auto& vehicle : vehicles)
    {
        track.RemoveOccupant(vehicle.get());
    }
}

// Loads the same wagon both ways round with the same speed. The 36 km/h given become 10 m/s, and
// reversing changes the sign of the velocity and of the axle directions. DirectionFlag tells the
// same by 1 and 0, not by 1 and -1.
TEST_F(VehicleLoading, AReversedVehicleRunsAgainstTheTrack)
{
    auto& track = network.straight("a", {0.0, 0.0, 0.0}, {0.0, 0.0, 200.0});
    TDynamicObject forward;
    TDynamicObject reversed;
    ASSERT_GT(init(forward, &track, 100.0, "nobody", 36.0, false), 0.0);
    ASSERT_GT(init(reversed, &track, 100.0, "nobody", 36.0, true), 0.0);
    EXPECT_NEAR(forward.Physics->Velocity, 10.0, 1e-9);
    EXPECT_NEAR(reversed.Physics->Velocity, -10.0, 1e-9);
    EXPECT_EQ(forward.DirectionFlag, 1);
    EXPECT_EQ(reversed.DirectionFlag, 0);
    for (auto const& axle : forward.Axle)
    {
        EXPECT_EQ(axle.Direction, 1.0);
    }
    for (auto const& axle : reversed.Axle)
    {
        EXPECT_EQ(axle.Direction, -1.0);
    }
    track.RemoveOccupant(&forward);
    track.RemoveOccupant(&reversed);
}

// Reads the option as a size after f, a random part after r and a probability in percent after p,
// and checks it over many seeds, since a single draw shows nothing about a chance.
TEST_F(VehicleLoading, AWheelFlatOptionAddsItsSizeAndARandomPartByItsProbability)
{
    auto& track = network.straight("a", {0.0, 0.0, 0.0}, {0.0, 0.0, 200.0});
    auto const saved = Global.simulation_random;
    auto const flat = [&](unsigned Seed, std::string const& Options)
    {
        // Seeding before each load makes the result depend on the seed and the options alone, so
        // two calls with the same arguments can be compared for equality.
        Global.simulation_random.seed(Seed);
        TDynamicObject vehicle;
        // The lambda returns a value, and the fatal assertions of GoogleTest work only in
        // functions returning void, so this one is not fatal.
        EXPECT_GT(init(vehicle, &track, 50.0, "nobody", 0.0, false, Options), 0.0);
        track.RemoveOccupant(&vehicle);
        return vehicle.Physics->WheelFlat;
    };
    int const seeds = 200;
    int flattened = 0;
    for (unsigned seed = 1; seed <= seeds; ++seed)
    {
        SCOPED_TRACE(seed);
        // the size with a random part of 0..3, by a chance of one half; the same draws give the same flat
        double const size = flat(seed, "wf2r3p50");
        // For "wf2r3p50" the flat is either absent or between 2 and 2 + 3 = 5; nothing may fall
        // between 0 and 2.
        EXPECT_TRUE(size == 0.0 || (size >= 2.0 && size <= 5.0)) << size;
        EXPECT_EQ(flat(seed, "wf2r3p50"), size);
        flattened += size > 0.0 ? 1 : 0;
        if (seed <= 10)
        {
            // without a probability always, without a random part just the size; by no chance never
            EXPECT_EQ(flat(seed, "wf2"), 2.0);
            // Two rules in one text: f3 stands in a piece without the leading w and adds nothing,
            // and p0 rules out the flat of 2 although it comes before the size.
            EXPECT_EQ(flat(seed, "f3.wp0f2"), 0.0);
        }
    }
    // The generator is global, so its saved state goes back for the tests that follow.
    Global.simulation_random = saved;
    // At a chance of one half about 100 of the 200 seeds give a flat. The bounds are 70 and 130,
    // more than four standard deviations (about 7 each) from that, so only a wrong probability
    // should cross them.
    EXPECT_GT(flattened, seeds * 35 / 100);
    EXPECT_LT(flattened, seeds * 65 / 100);
}

// The options are pieces parted by dots. l40 replaces the definition's limit of 30, and bgp shows
// up as one log line with the entry in capitals; the pieces after them must not disturb either.
TEST_F(VehicleLoading, OptionPiecesSetTheLoadLimitAndLogTheBrakeEntry)
{
    auto& track = network.straight("a", {0.0, 0.0, 0.0}, {0.0, 0.0, 200.0});
    log_lines log;
    TDynamicObject vehicle;
    ASSERT_GT(init(vehicle, &track, 50.0, "nobody", 0.0, false, "bgp.l40.x9.ta"), 0.0);
    EXPECT_FLOAT_EQ(vehicle.Physics->MaxLoad, 40.f);
    EXPECT_EQ(log.count_starting_with("Wpis hamulca: BGP"), 1u);
    track.RemoveOccupant(&vehicle);

    // a load piece without digits is no load piece
    TDynamicObject other;
    ASSERT_GT(init(other, &track, 50.0, "nobody", 0.0, false, "lx"), 0.0);
    EXPECT_FLOAT_EQ(other.Physics->MaxLoad, 30.f);
    track.RemoveOccupant(&other);
}

// Compares "ta" with two near misses, "t" alone and t with another letter, which have to leave the
// temperatures at 0. The scenario temperature of -7 differs from that 0, so a value that was set
// can be told from one left alone.
TEST_F(VehicleLoading, ATemperaturePieceWithAPutsTheVehicleAtTheScenarioTemperature)
{
    auto& track = network.straight("a", {0.0, 0.0, 0.0}, {0.0, 0.0, 200.0});
    float const saved = Global.scenario_weather_temperature;
    Global.scenario_weather_temperature = -7.f;
    for (auto const& [options, set] : {std::pair{"ta", true}, std::pair{"t", false}, std::pair{"tx", false}})
    {
        SCOPED_TRACE(options);
        TDynamicObject vehicle;
        ASSERT_GT(init(vehicle, &track, 50.0, "nobody", 0.0, false, options), 0.0);
        auto const& p = *vehicle.Physics;
        float const expected = set ? -7.f : 0.f;
        for (float t :
             {p.AmbientTemperature, p.EngineTemperature, p.OilTemperature, p.WaterTemperature, p.WaterOutletTemperature,
              p.AuxWaterTemperature, p.AuxRadiatorTemperature, p.WaterWarnTemperature, p.AuxWaterWarnTemperature})
        {
            EXPECT_EQ(t, expected);
        }
        track.RemoveOccupant(&vehicle);
    }
    Global.scenario_weather_temperature = saved;
}

// The node names are chosen so that the first bogie has only its other name, while the second has
// both. Numbers in the names count from 1 and the arrays from 0, so buffer_right02 lands in
// BufferRight[1].
TEST_F(VehicleLoading, BogiesFallBackOnTheirOtherNamesAndBuffersAreAnimated)
{
    auto& track = network.straight("a", {0.0, 0.0, 0.0}, {0.0, 0.0, 200.0});
    // the models stand in for what the appearance file would give
    TModel3d model;
    // The model is declared ahead of the vehicle, so it is still there when the vehicle that
    // points to it is destroyed.
    model.root = model.NewSubModel();
    model.root->name = "body";
    std::vector<TSubModel*> nodes;
    for (auto const* name : {"boogie01", "bogie2", "boogie02", "buffer_left01", "buffer_right02"})
    {
        auto* node = model.NewSubModel();
        node->name = name;
        model.root->AddChild(node);
        nodes.push_back(node);
    }
    TDynamicObject vehicle;
    // Set before Init, which looks the nodes up in it; no appearance file exists here that would
    // name another model.
    vehicle.MainModel = &model;
    ASSERT_GT(init(vehicle, &track, 50.0), 0.0);
    EXPECT_EQ(vehicle.Bogie[0], nodes[0]);
    // bogie2 wins over boogie02, which is also in the model.
    EXPECT_EQ(vehicle.Bogie[1], nodes[1]);
    EXPECT_EQ(vehicle.BufferLeft[0], nodes[3]);
    EXPECT_EQ(vehicle.BufferLeft[1], nullptr);
    EXPECT_EQ(vehicle.BufferRight[1], nodes[4]);
    for (auto* node : {nodes[0], nodes[1], nodes[3], nodes[4]})
    {
        EXPECT_NE(node->flags & submodel_flag::animated, 0u) << node->name;
    }
    // The node that was passed over stays unanimated: only nodes really taken are marked.
    EXPECT_EQ(nodes[2]->flags & submodel_flag::animated, 0u);
    track.RemoveOccupant(&vehicle);
}

// An appearance file is optional: without one the vehicle still loads, with one line in the log.
// The second half adds the file and loads the same type again.
TEST_F(VehicleLoading, ReadsTheAppearanceFileOfTheType)
{
    auto& track = network.straight("a", {0.0, 0.0, 0.0}, {0.0, 0.0, 200.0});
    {
        log_lines log;
        TDynamicObject vehicle;
        ASSERT_GT(init(vehicle, &track, 50.0), 0.0);
        EXPECT_EQ(log.count_starting_with("Failed to load appearance data for vehicle v"), 1u);
        track.RemoveOccupant(&vehicle);
    }
    // The path is relative and reaches the temporary tree through the working folder. In the model
    // name (p2) becomes the type and (p3) the "none" given to Init, hence t_none behind the
    // vehicle's folder.
    write_file(fs::path("dynamic") / "f" / "t.mmd", "models: (p2)_(p3) animations: 2 -1 endmodels");
    TDynamicObject vehicle;
    ASSERT_GT(init(vehicle, &track, 50.0), 0.0);
    EXPECT_EQ(vehicle.ModelFileName, "dynamic/f/t_none");
    EXPECT_EQ(vehicle.AnimationTotal, 2);
    track.RemoveOccupant(&vehicle);
}

// A point starts at its offset, negated for a reversed vehicle, less half the length of 10, plus
// the position of 3, brought into the range from 0 up to but not including the joint spacing of
// 25. The case of -37 needs the spacing added twice (-37 + 50 = 13), so a single correction would
// not do.
TEST_F(VehicleLoading, ClatterPointsStartWithinTheJointSpacing)
{
    auto& track = network.straight("a", {0.0, 0.0, 0.0}, {0.0, 0.0, 200.0});
    track.sound_distance = 25.f;
    struct
    {
        double offset;
        bool reversed;
        double expected;
    } const cases[] = {
        {0.0, false, 18.0},   // 0 - 10 + 3 = -7
        {4.0, true, 14.0},    // -4 - 10 + 3 = -11
        {-30.0, false, 13.0}, // -30 - 10 + 3 = -37
        {9.0, false, 2.0},    // 9 - 10 + 3 = 2
    };
    for (auto const& c : cases)
    {
        SCOPED_TRACE(c.offset);
        TDynamicObject vehicle;
        vehicle.ClatterPoints.resize(1);
        // Only the offset is given beforehand; Init works out the distance from it.
        vehicle.ClatterPoints[0].offset = c.offset;
        ASSERT_GT(init(vehicle, &track, 3.0, "nobody", 0.0, c.reversed), 0.0);
        EXPECT_NEAR(vehicle.ClatterPoints[0].distance, c.expected, 1e-9);
        EXPECT_GE(vehicle.ClatterPoints[0].distance, 0.0);
        EXPECT_LT(vehicle.ClatterPoints[0].distance, 25.0);
        track.RemoveOccupant(&vehicle);
    }
}

// Tries a step upwards with either kind of slash and a path from the root, in the folder and in
// the type. A refusal returns 0, logs one line and leaves neither physics nor occupant, so there
// is nothing to take off the track.
TEST_F(VehicleLoading, AFolderOrTypeOutsideTheDataTreeIsRefused)
{
    auto& track = network.straight("a", {0.0, 0.0, 0.0}, {0.0, 0.0, 200.0});
    for (auto const& [folder, type] : std::vector<std::pair<std::string, std::string>>{
             {"../f", "t"}, {"f", "..\\..\\t"}, {"/etc", "t"}, {"f", "/t"}})
    {
        SCOPED_TRACE(folder + " " + type);
        log_lines log;
        TDynamicObject vehicle;
        EXPECT_EQ(vehicle.Init("v", folder, "none", type, &track, 50.0, "nobody", 0.0, "", 0.f, "", false, ""), 0.0);
        EXPECT_EQ(log.count_starting_with("Bad vehicle: "), 1u);
        EXPECT_EQ(vehicle.Physics, nullptr);
        EXPECT_TRUE(track.occupants.empty());
    }
}

// Runs four cases, each file linked once out of the tree and once to another folder within it. A
// refused definition stops the vehicle, while a refused appearance file only leaves it without its
// model name.
TEST_F(VehicleLoading, DefinitionFilesThatALinkLeadsOutOfTheDataTreeAreRefusedLinksInsideAreRead)
{
    auto& track = network.straight("a", {0.0, 0.0, 0.0}, {0.0, 0.0, 200.0});
    temp_folder outside{"kq29-vehicle-outside-"};
    fs::create_directories("dynamic/g");
    // Both targets hold the same readable files, so a refusal can only come from where the link
    // leads.
    for (auto const& folder : {outside.path(), fs::path("dynamic/g")})
    {
        write_file(folder / "t.fiz", wagon_definition(12.0, 2.0));
        write_file(folder / "t.mmd", "models: (p2)_(p3) animations: 2 -1 endmodels");
    }
    // The fixture's plain file has to go, because a link cannot be created where a file already
    // exists.
    fs::remove("dynamic/f/t.fiz");
    struct link_case
    {
        char const* file;    // of the type "f/t", a link
        bool out;            // to the folder outside, else to "dynamic/g"
        char const* refusal; // the line, none when it is read
        bool loads;          // whether the vehicle is made
        bool appearance;     // whether its appearance is read
    };
    // The cases keep bare pointers into these two strings, so the strings have to live as long as
    // the loop.
    std::string const fiz_out = "Bad vehicle: definition file \"f/t.fiz\" lies outside the data tree";
    std::string const mmd_out = "Bad vehicle: definition file \"dynamic/f/t.mmd\" lies outside the data tree";
    for (auto const& c : {link_case{"t.fiz", true, fiz_out.c_str(), false, false},
                          link_case{"t.fiz", false, nullptr, true, false},
                          link_case{"t.mmd", true, mmd_out.c_str(), true, false},
                          link_case{"t.mmd", false, nullptr, true, true}})
    {
        SCOPED_TRACE(std::string(c.file) + (c.out ? " out" : " inside"));
        // Does nothing when the file is absent, as in the first round. On a link it removes the
        // link and leaves its target.
        fs::remove("dynamic/f/t.mmd");
        // A relative target counts from the folder of the link, so "../g" from dynamic/f means
        // dynamic/g.
        fs::create_symlink(c.out ? outside.path() / c.file : fs::path("../g") / c.file, fs::path("dynamic/f") / c.file);
        if (std::string_view(c.file) == "t.mmd")
        {
            // The appearance cases still need a definition that loads, so it is linked to the one
            // inside the tree.
            fs::create_symlink("../g/t.fiz", "dynamic/f/t.fiz");
        }
        {
            log_lines log;
            TDynamicObject vehicle;
            EXPECT_EQ(init(vehicle, &track, 50.0) > 0.0, c.loads);
            EXPECT_EQ(log.count_starting_with("Bad vehicle: "), c.refusal != nullptr ? 1u : 0u);
            if (c.refusal != nullptr)
            {
                EXPECT_EQ(log.count_starting_with(c.refusal), 1u);
            }
            EXPECT_EQ(vehicle.ModelFileName, c.appearance ? "dynamic/f/t_none" : "");
            if (c.loads)
            {
                // the definition is read again from where a link now leads
                fs::remove("dynamic/f/t.fiz");
                fs::create_symlink(outside.path() / "t.fiz", "dynamic/f/t.fiz");
                // The path was good at loading and now leads outside, so the place has to be
                // checked at each read and not just once.
                EXPECT_FALSE(vehicle.Physics->ReloadFiz());
                track.RemoveOccupant(&vehicle);
            }
        }
        // Clears the way for the next round's link, whichever one this round left.
        fs::remove("dynamic/f/t.fiz");
    }
}

// The scenery's vehicle entries, read into empty tables.
class VehicleEntry : public VehicleLoading
{
protected:
    VehicleEntry()
    {
        simulation::Vehicles.clear();
        simulation::Lights.data.clear();
    }
    // The lights go first because they name vehicles as their owners. The body runs before the
    // members and the base are destroyed, so the vehicles are freed while the track tables and the
    // driver operations still stand.
    ~VehicleEntry() override
    {
        simulation::Lights.data.clear();
        simulation::Vehicles.clear();
    }

    // Puts the track "tr" ahead of the entries, so that it is already there when they name it.
    static std::string scenery(std::string const& Vehicle) { return straight("tr", rail_head, "", 200.0) + Vehicle; }

private:
    track_tables m_tables;
};

// Two entries of the same type have to give two reports. No unexpected tokens means that a failed
// entry is still read to its end, so the entry after it is not misread.
TEST_F(VehicleEntry, AMissingDefinitionIsReportedAndLeavesNothingBehind)
{
    define("");
    // The file has to be gone, not just empty, for the search itself to fail.
    fs::remove(fs::path("dynamic") / "f" / "t.fiz");
    log_lines log;
    auto const read = scenery_text::read(scenery("node -1 0 v dynamic f none t tr -50 nobody 0 0 enddynamic\n"
                                                 "node -1 0 w dynamic f none t tr -80 nobody 0 0 enddynamic\n"));
    EXPECT_EQ(read.unexpected_tokens, 0);
    EXPECT_EQ(log.count_starting_with("Bad vehicle: "), 2u);
    EXPECT_EQ(log.count_starting_with("Bad vehicle: failed to locate definition file \"f/t.fiz\""), 2u);
    auto const lines = log.take();
    // The counts above match only the start of a line; this asks for the whole text with nothing
    // after it.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Bad vehicle: failed to locate definition file \"f/t.fiz\""),
              lines.end());
    EXPECT_TRUE(track("tr").occupants.empty());
    EXPECT_TRUE(simulation::Vehicles.empty());
    EXPECT_TRUE(simulation::Lights.data.empty());
}

// Of the three entries the last names a track that does not exist, so it is read through without
// leaving a vehicle in the table. The first carries a load and a destination; the second has
// neither and gets "none" as its destination.
TEST_F(VehicleEntry, ALoadedVehicleStandsOnItsTrackWithItsDestination)
{
    auto const read =
        scenery_text::read(scenery("node -1 0 v dynamic f none t tr -50 nobody 0 10 coal sign koluszki enddynamic\n"
                                   "node -1 0 w dynamic f none t tr -100 nobody 0 0 enddynamic\n"
                                   "node -1 0 x dynamic f none t nowhere -100 nobody 0 0 enddynamic\n"));
    EXPECT_EQ(read.unexpected_tokens, 0);
    ASSERT_EQ(simulation::Vehicles.size(), 2u);
    auto* v = simulation::Vehicles.find("v");
    auto* w = simulation::Vehicles.find("w");
    ASSERT_NE(v, nullptr);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(v->Destination, "koluszki");
    EXPECT_EQ(w->Destination, "none");
    // the events find the loaded vehicles by their names, as "queueevent event%vehicle" names them
    auto const find = event_hooks::installed().find_vehicle;
    // The operation is a pointer that is called just below, so the test stops here if it is not
    // set.
    ASSERT_NE(find, nullptr);
    EXPECT_EQ(find("w"), w);
    EXPECT_EQ(find("x"), nullptr);
    EXPECT_FLOAT_EQ(v->Physics->LoadAmount, 10.f);
    EXPECT_EQ(v->Physics->LoadType, "coal");
    ASSERT_EQ(track("tr").occupants.size(), 2u);
    // Occupants stand in the order in which their entries were read.
    EXPECT_EQ(track("tr").occupants[0], v);
    // only a rail vehicle with head lamps lights the scene; these have no lamps at all
    std::vector<std::pair<TDynamicObject const*, int>> lights;
    for (auto const& light : simulation::Lights.data)
    {
        lights.emplace_back(light.owner, light.end);
    }
    EXPECT_TRUE(lights.empty());
}

} // namespace
