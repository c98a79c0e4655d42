// Vehicle records and trainsets read through the scenery reader: placement along the track, couplings, the driver
// in charge and its timetable, the end lights, replacements by the launcher, and the records' errors.
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "events/event_hooks.h"
#include "gfx/null_renderer.h"
#include "gfx/renderer.h"
#include "tests/simulation/trainset_fixture.h"
#include "tests/support/log_lines.h"
#include "vehicle/driver_hooks.h"
#include "vehicle/dynamic_object.h"
#include "vehicle/light_array.h"
#include "vehicle/vehicle_table.h"

namespace
{

using ::testing::Contains;
using ::testing::HasSubstr;

namespace fs = std::filesystem;

// What a driver made by the test is told. The vehicles hold it as their driver and only ever ask it through the
// installed operations, which turn the pointer back.
struct recorded_driver
{
    // This flag is the only one filled when the driver is made: it takes the third argument of the
    // create operation, and the primary_driver operation reads it back.
    bool train_driver{false};
    bool took_direction{false};
    std::string assignment;
    struct command
    {
        std::string text;
        double value1;
        double value2;
        int reason;
    };
    std::vector<command> commands;
};

// A driver made here is a recorded_driver under a foreign pointer type, so this cast is valid only
// for pointers that came from the create operation below. The const is cast away because some
// operations pass the driver as const.
recorded_driver& recorded(TAIDriver const& Driver)
{
    return *reinterpret_cast<recorded_driver*>(const_cast<TAIDriver*>(&Driver));
}

// The drivers' operations of the test, the ones before given back when it goes.
class recorded_drivers
{
public:
    // Both sets are copied in the initialiser list, before the body overwrites their entries.
    // installed() gives a reference to the set in use, so the assignments take effect at once.
    recorded_drivers()
        : m_vehicle(vehicle_driver_hooks::installed()), m_primary(event_hooks::installed().primary_driver)
    {
        auto& hooks = vehicle_driver_hooks::installed();
        // The new driver is handed out as a raw pointer with no owner here; it lives until the
        // destroy operation is called for it.
        hooks.create = [](TDynamicObject&, bool, bool TrainDriver)
        { return reinterpret_cast<TAIDriver*>(new recorded_driver{TrainDriver}); };
        // The pointer has to be turned back before the delete, so that the strings and the command
        // list are destroyed as what they are.
        hooks.destroy = [](TAIDriver* Driver) { delete &recorded(*Driver); };
        hooks.init_direction_from_motion = [](TAIDriver& Driver) { recorded(Driver).took_direction = true; };
        hooks.handle_command = [](TAIDriver& Driver, std::string const& Text, double Value1, double Value2,
                                  glm::dvec3 const*, int Reason) {
            recorded(Driver).commands.push_back({Text, Value1, Value2, Reason});
        };
        hooks.set_assignment = [](TAIDriver& Driver, std::string const& Text) { recorded(Driver).assignment = Text; };
        event_hooks::installed().primary_driver = [](TAIDriver const& Driver) { return recorded(Driver).train_driver; };
    }
    ~recorded_drivers()
    {
        // The vehicle operations go back as a whole, but of the event operations only the one that
        // was replaced.
        vehicle_driver_hooks::installed() = m_vehicle;
        event_hooks::installed().primary_driver = m_primary;
    }
    // A copy would put the earlier operations back a second time, at the end of its own life.
    recorded_drivers(recorded_drivers const&) = delete;
    recorded_drivers& operator=(recorded_drivers const&) = delete;

private:
    vehicle_driver_hooks m_vehicle;
    bool (*m_primary)(TAIDriver const&);
};

// With the drivers of the test, which the vehicles made under them let go of first.
class Trainsets : public TrainsetScenery
{
protected:
    // This body runs before the member below is destroyed, so the vehicles hand their drivers to
    // the test's own destroy operation. Left to the base class, the release would come after the
    // earlier operations are back, and those would be given recorded_driver objects.
    ~Trainsets() override { simulation::release_scenario(); }

    // Built after the base class and before the test's body, so the operations are in place for
    // every load a test makes.
    recorded_drivers drivers;
};

TEST_F(Trainsets, ThreeVehiclesLieBackToBackCoupledWithTheirOwnValuesAndTheDriverGetsTheTimetable)
{
    // The assignment is given in two languages. With "en" the text must be "drive_on" and not
    // "jedz"; the base class puts the language back.
    Global.lang = "en";
    load_with_tracks("trainset express t 100 20\n"
                     "assignment en drive_on pl jedz endassignment\n"
                     "node -1 0 a dynamic " +
                     loco() +
                     "-1 headdriver 3 0 enddynamic\n"
                     "node -1 0 b dynamic " +
                     wagon() +
                     "-1 nobody 7 0 enddynamic\n"
                     "node -1 0 c dynamic " +
                     wagon() +
                     "-1 nobody 0 0 enddynamic\n"
                     "endtrainset\n");
    auto& a = vehicle("a");
    auto& b = vehicle("b");
    auto& c = vehicle("c");
    // 25 m, then 20 m and 20 m behind, from the trainset's offset backwards
    EXPECT_NEAR(along(a) - along(b), 22.5, 1e-3);
    // Middles lie half of each length apart: 12.5 + 10 = 22.5 m for locomotive and wagon, 10 + 10
    // = 20 m for two wagons.
    EXPECT_NEAR(along(b) - along(c), 20.0, 1e-3);
    // The coupling value on a record joins that vehicle to the one after it: 3 from a's record, 7
    // from b's.
    EXPECT_EQ(coupling(a, b), 3);
    EXPECT_EQ(coupling(b, c), 7);
    // the last one's trailing end shows the tail signal of a train with a driver: its red markers
    EXPECT_EQ(c.Physics->EndLights[0] | c.Physics->EndLights[1], 2 | 32);

    // An assertion and not an expectation, as the next line dereferences the pointer.
    ASSERT_NE(a.OwnDriver, nullptr);
    auto const& driver = recorded(*a.OwnDriver);
    EXPECT_TRUE(driver.took_direction);
    ASSERT_EQ(driver.commands.size(), 1u);
    EXPECT_EQ(driver.commands[0].text, "Timetable:express");
    // The first value is the velocity from the trainset's header, 20.
    EXPECT_EQ(driver.commands[0].value1, 20.0);
    EXPECT_EQ(driver.commands[0].value2, 0.0);
    EXPECT_EQ(driver.commands[0].reason, 8);
    EXPECT_EQ(driver.assignment, "drive_on");
}

TEST_F(Trainsets, AGapBreaksTheCouplingToTheNextAndATrainWithoutDriverShowsItsEndTab)
{
    load_with_tracks("trainset slow t 200 0\n"
                     "node -1 0 a dynamic " +
                     wagon() +
                     "-1 nobody 3 0 enddynamic\n"
                     "node -1 0 b dynamic " +
                     wagon() +
                     "2.0 nobody 3 0 enddynamic\n"
                     "node -1 0 c dynamic " +
                     wagon() +
                     "-1 nobody 3 0 enddynamic\n"
                     "endtrainset\n");
    auto& a = vehicle("a");
    auto& b = vehicle("b");
    auto& c = vehicle("c");
    // Half of each wagon and the gap from b's record: 10 + 10 + 2 = 22 m.
    EXPECT_NEAR(along(a) - along(b), 22.0, 1e-3) << "2 m further back";
    EXPECT_EQ(coupling(a, b), 3);
    // Here -1 means that no coupler of b leads to c, which differs from a coupler connected with
    // flags 0. The gap stands on b's record, yet a and b stay coupled and it is the link behind b
    // that is missing.
    EXPECT_EQ(coupling(b, c), -1);
    // the last coupling value is 3: no end light is set
    EXPECT_EQ(c.Physics->EndLights[0] | c.Physics->EndLights[1], 0);

    // The same names are used again, so b is looked up afresh below instead of through the
    // references taken from the first load.
    load_with_tracks("trainset slow t 200 0\n"
                     "node -1 0 a dynamic " +
                     wagon() +
                     "-1 nobody 3 0 enddynamic\n"
                     "node -1 0 b dynamic " +
                     wagon() +
                     "-1 nobody 0 0 enddynamic\n"
                     "endtrainset\n");
    // With a last coupling value of 0 the end light is set, and without a driver it is 64 instead
    // of the 2 | 32 of the first test. Both ends are combined, so the check does not depend on
    // which one trails.
    EXPECT_EQ(vehicle("b").Physics->EndLights[0] | vehicle("b").Physics->EndLights[1], 64);
}

TEST_F(Trainsets, CouplingTextsLoadsAndTheStartClearOfAnEvent)
{
    // Offset 0 and velocity 0 on the track with the event0 event: the train starts at 8 m and the
    // middle of its first wagon lies half of 20 m behind that, at -2 m.
    load_with_tracks("trainset mixed e 0 0\n"
                     "node -1 0 a dynamic " +
                     wagon() +
                     "-1 nobody -3 0 enddynamic\n"
                     "node -1 0 b dynamic " +
                     wagon() +
                     "-1 nobody 3.b 10 enddynamic\n"
                     "node -1 0 c dynamic " +
                     wagon() +
                     "-1 nobody 0 0 enddynamic\n"
                     "endtrainset\n"
                     "node -1 0 alone dynamic " +
                     wagon() + "t 50 nobody 0 0 enddynamic\n");
    auto& a = vehicle("a");
    auto& b = vehicle("b");
    // A negative coupling gives the flags of its absolute value plus 128: -3 becomes 3 + 128 =
    // 131.
    EXPECT_EQ(coupling(a, b), 131);
    // The text after the dot in "3.b" leaves the flags at 3.
    EXPECT_EQ(coupling(b, vehicle("c")), 3);
    // a load count followed by the record's end: empty, and the next records are read as usual
    EXPECT_EQ(b.Physics->LoadAmount, 0.f);
    EXPECT_NE(simulation::Vehicles.find("alone"), nullptr);
    // standing on a track with an event0 event at velocity 0: the train starts 8 m in
    EXPECT_NEAR(along(a), 8.0 - 10.0, 1e-3);
}

TEST_F(Trainsets, TheRecordsErrorsHaveTheirLines)
{
    log_lines log;
    load_with_tracks("node -1 0 lost dynamic " + wagon() +
                     "nowhere 0 nobody 0 0 enddynamic\n"
                     "trainset first t 100 0\n"
                     "node -1 0 a dynamic " +
                     wagon() +
                     "-1 nobody 0 0 enddynamic\n"
                     "trainset second t 300 0\n"
                     "node -1 0 b dynamic " +
                     wagon() +
                     "-1 nobody 0 0 enddynamic\n"
                     "endtrainset\n"
                     "endtrainset\n"
                     "node -1 0 odd dynamic " +
                     wagon() + "t nan nobody inf 0 enddynamic\n");
    auto const lines = log.take();
    EXPECT_THAT(lines, Contains("Bad scenario: vehicle \"lost\" placed on nonexistent path \"nowhere\" in file "
                                "\"scenery/test.scn\" (line 4)"));
    EXPECT_THAT(lines, Contains("Bad scenario: encountered nested trainset definitions in file \"scenery/test.scn\" "
                                "(line 7)"));
    // The first endtrainset has already closed the trainset, so the second one finds no vehicles.
    EXPECT_THAT(lines, Contains("Bad trainset: empty trainset defined in file \"scenery/test.scn\" (line 10)"));
    EXPECT_THAT(lines, Contains(HasSubstr("Bad scenario: offset \"nan\" of \"odd\" is no number")));
    EXPECT_THAT(lines, Contains(HasSubstr("Bad scenario: velocity \"inf\" of \"odd\" is no number")));
    // An unknown path costs the vehicle its place in the table, while an offset or velocity that
    // is no number is reported and the vehicle kept.
    EXPECT_EQ(simulation::Vehicles.find("lost"), nullptr);
    EXPECT_NE(simulation::Vehicles.find("odd"), nullptr);
}

TEST_F(Trainsets, ATrainsetOpenAtTheEndIsReported)
{
    log_lines log;
    load_with_tracks("trainset open t 100 0\nnode -1 0 a dynamic " + wagon() + "-1 nobody 0 0 enddynamic\n");
    EXPECT_THAT(log.take(), Contains("Bad trainset: trainset \"open\" not closed by the end of file "
                                     "\"scenery/test.scn\""));
    // The missing endtrainset does not cost the vehicles already read.
    EXPECT_NE(simulation::Vehicles.find("a"), nullptr);
}

TEST_F(Trainsets, TheLauncherReplacesATrainsetOfTheMainFileByItsLineOnly)
{
    std::string const original = "trainset old t 100 0\n"
                                 "node -1 0 old_car dynamic " +
                                 wagon() +
                                 "-1 nobody 0 0 enddynamic\n"
                                 "endtrainset\n";
    write("same.inc", original);
    // The key is the line on which the trainset starts in the main file: 4, after the three lines
    // of the fixture.
    Global.trainset_overrides[4] = "trainset new t 200 0\n"
                                   "node -1 0 new_car dynamic " +
                                   wagon() +
                                   "-1 nobody 0 0 enddynamic\n"
                                   "endtrainset\n";
    Global.trainset_overrides[1] = Global.trainset_overrides[4];
    load_with_tracks(original + "include same.inc end\n");
    Global.trainset_overrides.clear();
    EXPECT_NE(simulation::Vehicles.find("new_car"), nullptr);
    // the one in the include is read from its file, although its line there has a replacement too
    EXPECT_NE(simulation::Vehicles.find("old_car"), nullptr);
    // Finding old_car does not tell which of the two texts it came from. A count of two, new_car
    // and one old_car, shows that the main file's own was not read as well.
    EXPECT_EQ(simulation::Vehicles.size(), 2u);
}

TEST_F(Trainsets, ARailVehicleWithHeadLampsIsInTheLightArrayAndOneWithoutIsNot)
{
    load_with_tracks("node -1 0 engine dynamic " + loco() +
                     "t 100 nobody 0 0 enddynamic\n"
                     "node -1 0 car dynamic " +
                     wagon() + "t 200 nobody 0 0 enddynamic\n");
    std::vector<TDynamicObject const*> lit;
    for (auto const& light : simulation::Lights.data)
    {
        // A vehicle is recognised by its address, so the owners are compared as pointers with the
        // vehicles in the table.
        lit.push_back(light.owner);
    }
    EXPECT_THAT(lit, Contains(&vehicle("engine")));
    EXPECT_THAT(lit, ::testing::Not(Contains(&vehicle("car"))));
}

} // namespace
