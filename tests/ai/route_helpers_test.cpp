#include <string>

#include <gtest/gtest.h>

#include "ai/driver.h"
#include "tests/ai/line_fixture.h"

namespace
{

using RouteHelpers = LineTest;

TEST_F(RouteHelpers, AClosedTrackUnderTheVehicleEndsTheScanAtOnce)
{
    line_scenery line;
    line.track("a", 500, -1.0, true).signal("sig", 300, "SetVelocity", 40, 0).track("b", 500);
    read_line(line, line_scenery::vehicle("loco", "series", "a", 100));
    auto& driver = driver_of("loco");
    double distance = 1000.0;
    double direction = 1.0;
    basic_event* found = &event("sig");
    EXPECT_EQ(driver.ScanForEvent(distance, direction, &find("loco"), found, 1, false, false), nullptr);
    EXPECT_EQ(found, nullptr);
    EXPECT_EQ(distance, 0.0);

    // open, the signal 200 m ahead is found on the vehicle's own track
    track("a").damage_flags = 0;
    distance = 1000.0;
    EXPECT_EQ(driver.ScanForEvent(distance, direction, &find("loco"), found, 1, false, false), &track("a"));
    EXPECT_EQ(found, &event("sig"));
    // behind the other end it is not
    distance = 1000.0;
    EXPECT_EQ(driver.ScanForEvent(distance, direction, &find("loco"), found, 1, true, false), nullptr);
}

TEST_F(RouteHelpers, OnlyVehiclesOfOtherDriversOccupyATrack)
{
    line_scenery line;
    line.track("a", 500);
    read_line(line, line_scenery::vehicle("loco", "series", "a", 100) +
                        line_scenery::vehicle("wagon", "series", "a", 300, "0"));
    auto& driver = driver_of("loco");
    auto& a = track("a");
    // the other vehicle's head 300 m in, 200 m from the end point
    struct
    {
        double distance;
        bool occupied;
    } const cases[] = {{0.0, true}, {250.0, true}, {150.0, false}, {-300.0, true}, {-250.0, false}};
    for (auto const& c : cases)
    {
        EXPECT_EQ(driver.TrackOccupiedAhead(&a, c.distance), c.occupied) << c.distance;
    }
    find("wagon").ControllingDriver = &driver;
    EXPECT_FALSE(driver.TrackOccupiedAhead(&a, 0.0));
}

TEST_F(RouteHelpers, AShuntingSignalBehindTheTrain)
{
    line_scenery line;
    // in the list of vehicles running towards the start point, 80 m behind the head
    line.track("a", 500).signal("sig", 20, "ShuntVelocity", 20, 0, false);
    read_line(line, line_scenery::vehicle("loco", "series", "a", 100));
    auto& driver = driver_of("loco");
    driver.VelocityNext = 0.0;

    driver.OrderNext(Obey_train);
    EXPECT_EQ(driver.CheckShuntSignalAhead(1000.0), 0);
    driver.OrderNext(Shunt);
    EXPECT_EQ(driver.CheckShuntSignalAhead(1000.0), 5);
    // a shunting signal that shows stop says nothing
    cell("sig_cell").UpdateValues("", 0.0, 0.0, mask_value_1);
    EXPECT_EQ(driver.CheckShuntSignalAhead(1000.0), 0);
    // a train signal showing a velocity, in a shunting order that does not couple: obeyed as a velocity
    cell("sig_cell").UpdateValues("SetVelocity", 30.0, 0.0, mask_text | mask_value_1);
    EXPECT_EQ(driver.CheckShuntSignalAhead(1000.0), 2);
}

TEST_F(RouteHelpers, EveryScanAndSearchEndsOnRings)
{
    read_text(line_scenery::piece("r0", 0, 0, 0, 10) + line_scenery::piece("r1", 0, 10, 10, 10) +
              line_scenery::piece("r2", 10, 10, 10, 0) + line_scenery::piece("r3", 10, 0, 0, 0) +
              line_scenery::vehicle("loco", "series", "r0", 9));
    auto& driver = driver_of("loco");
    double distance = 5000.0;
    double direction = 1.0;
    basic_event* found = nullptr;
    EXPECT_EQ(driver.ScanForEvent(distance, direction, &find("loco"), found, 1, false, true), nullptr);
    EXPECT_GE(distance, 5000.0);
    EXPECT_FALSE(driver.VehicleAlongRoute(5000.0));
    driver.OrderNext(Shunt);
    EXPECT_EQ(driver.CheckShuntSignalAhead(5000.0), 0);
}

} // namespace
