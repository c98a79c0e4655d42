#include <string>

#include <gtest/gtest.h>

#include "ai/driver.h"
#include "events/basic_event.h"
#include "tests/ai/line_fixture.h"

namespace
{

// A section limit: no memory cell gives one, so the test makes the event itself.
class section_event final : public basic_event
{
public:
    section_event(double Velocity, double Length) : m_velocity(Velocity), m_length(Length) {}
    std::uint32_t input_command() const override { return input_kind::section_velocity; }
    double input_value(int Index) const override { return (Index % 2) != 0 ? m_velocity : m_length; }
    std::string_view type_name() const override { return "section"; }
    void init() override {}

protected:
    std::string deserialize_type(cParser&, scene::scratch_data&) override { return {}; }
    void run_type() override {}
    void export_type(std::ostream&) const override {}

private:
    double m_velocity;
    double m_length;
};

class TableScan : public LineTest
{
protected:
    // The scan as the velocity step runs it; the action code.
    static std::int32_t scan(TAIDriver& Driver, double Range = 1500.0)
    {
        Driver.VelDesired = 100.0;
        Driver.VelLimitBefore = 100.0;
        Driver.ActualProximityDist = Range;
        Driver.VelocityNext = -1.0;
        Driver.AccDesired = Driver.AccelerationMax;
        return Driver.TableUpdate(Driver.VelDesired, Driver.ActualProximityDist, Driver.VelocityNext,
                                  Driver.AccDesired);
    }
    // A line of 3 km with the vehicle's head 100 m into it and a cell of the text At metres from the origin.
    TAIDriver& line_with(std::string const& Text, double At, double Value1 = 0.0, double Value2 = 0.0)
    {
        line_scenery line;
        line.track("a", 3000).signal("e", At, Text, Value1, Value2);
        read_line(line, line_scenery::vehicle("loco", "series", "a", 100));
        auto& driver = driver_of("loco");
        driver.TableCheck(1500.0);
        return driver;
    }
};

TEST_F(TableScan, WithNoSignalAheadTheSignalDistanceIs10000)
{
    auto& driver = line_with("Nothing_here", 2900);
    driver.OrderNext(Obey_train);
    scan(driver);
    EXPECT_EQ(driver.SignalDistance, 10000.0);
    EXPECT_EQ(driver.VelDesired, 100.0);
}

TEST_F(TableScan, ASignalAheadLimitsTheTrain)
{
    auto& driver = line_with("SetVelocity", 700, 40.0);
    driver.OrderNext(Obey_train);
    driver.BrakingDistance = 0.0;
    EXPECT_EQ(scan(driver), 2);
    EXPECT_NEAR(driver.SignalDistance, 600.0, 1.0);
    EXPECT_EQ(driver.VelSignalNext, 40.0);
    EXPECT_EQ(driver.VelocityNext, 40.0);
    EXPECT_NEAR(driver.ActualProximityDist, 600.0, 1.0);
    EXPECT_GT(driver.SemNextIndex, -1);
    // standing, the train is asked to accelerate towards it: (40² - 0) / (25.92 × 600)
    EXPECT_NEAR(driver.AccDesired, 1600.0 / (25.92 * 600.0), 1e-3);
}

TEST_F(TableScan, ASectionLimitActsBehindTheHead)
{
    read_text(line_scenery::piece("a", 0, 0, 0, 500) + line_scenery::vehicle("loco", "series", "a", 100));
    // the section's length, the point's distance, the limit before the scan, whether the point is dropped, and the
    // limit it leaves
    struct
    {
        double length;
        double distance;
        double before;
        bool dropped;
        double limit;
    } const cases[] = {
        {0.0, -5.0, -1.0, true, -1.0},      // no section: gone once passed
        {-1.0, -5.0, -1.0, false, 40.0},    // in force while the train passes it
        {-1.0, -20.0, 40.0, true, 40.0},    // the whole train has passed: stays in force, the point goes
        {100.0, -5.0, -1.0, false, 40.0},   // a section of 100 m
        {100.0, -200.0, -1.0, false, 40.0}, // its limit is taken first
        {100.0, -200.0, 40.0, true, -1.0},  // the train has run the section's length past it: the limit ends
        {100.0, -50.0, 40.0, false, 40.0},
    };
    for (auto const& c : cases)
    {
        auto& driver = driver_of("loco");
        driver.TableClear();
        driver.VelSectionLimit = c.before;
        driver.OrderNext(Obey_train);
        section_event section(40.0, c.length);
        log_lines log;
        Global.debuglog = 8;
        driver.TableAddNew();
        driver.SpeedTable[0].event = &section;
        driver.SpeedTable[0].flags = 0x20101;
        driver.SpeedTable[0].velocity = 40.0;
        driver.SpeedTable[0].sectionLength = c.length;
        driver.SpeedTable[0].distance = c.distance;
        driver.TableAddNew();
        scan(driver);
        EXPECT_EQ(driver.SpeedTable[0].flags == 0, c.dropped) << c.length << " " << c.distance;
        EXPECT_EQ(driver.VelSectionLimit, c.limit) << c.length << " " << c.distance;
        EXPECT_EQ(driver.VelDesired, c.limit == -1.0 ? 100.0 : c.limit);
        if (c.length == 0.0)
        {
            EXPECT_EQ(log.count_starting_with("TableUpdate: Event is behind. SVD = 0: "), 1u);
        }
        driver.TableClear();
    }
}

TEST_F(TableScan, StopPointsMatchTheNextStationWhateverTheLetterCase)
{
    std::string const long_name(33, 'x');
    struct
    {
        std::string stop;
        std::string next_station;
        bool matches;
    } const cases[] = {
        {"Oliwa", "OLIWA", true},
        {"gdansk", "Gdansk", true},
        {"Sopot", "Gdynia", false},
        {long_name.substr(0, 32), long_name.substr(0, 32), true},
        {long_name, long_name, false}, // a name of 33 characters never matches
    };
    for (auto const& c : cases)
    {
        auto& driver = line_with("PassengerStopPoint:" + c.stop, 400, 100, 200);
        driver.OrderNext(Obey_train);
        driver.Timetable.station_count = 2;
        driver.Timetable.entries[1].station_name = c.next_station;
        driver.Timetable.entries[1].arrival_hour = 10;
        driver.Timetable.current_index = 1;
        driver.Timetable.next_station_name = c.next_station;
        driver.NextStationName = c.next_station;
        scan(driver);
        EXPECT_EQ(driver.StopPointSeen, c.matches) << c.stop;
        clear_vehicles();
        simulation::Events = event_scheduler();
        simulation::Memory.clear();
    }
}

TEST_F(TableScan, AStationWithoutAStopIsPassedWithin200Metres)
{
    auto& driver = line_with("PassengerStopPoint:Oliwa", 400, 100, 200);
    driver.OrderNext(Obey_train);
    driver.Timetable.train_number = "1234";
    driver.Timetable.station_count = 2;
    driver.Timetable.entries[1].station_name = "Oliwa"; // no arrival: not a stop
    driver.Timetable.entries[2].station_name = "Gdansk";
    driver.Timetable.entries[2].arrival_hour = 10;
    driver.Timetable.current_index = 1;
    driver.Timetable.next_station_name = "Oliwa";
    driver.NextStationName = "Oliwa";

    log_lines log;
    scan(driver);
    // 300 m ahead: seen, not passed yet
    EXPECT_TRUE(driver.StopPointSeen);
    EXPECT_EQ(driver.Timetable.current_index, 1);
    EXPECT_EQ(log.count_starting_with("loco as 1234: at "), 0u);

    for (auto& point : driver.SpeedTable)
    {
        point.distance -= 150.0;
    }
    scan(driver);
    auto const lines = log.take();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].starts_with("loco as 1234: at ")) << lines[0];
    EXPECT_TRUE(lines[0].ends_with(" passed Oliwa")) << lines[0];
    EXPECT_EQ(driver.Timetable.current_index, 2);
    EXPECT_EQ(driver.NextStationName, "Gdansk");
}

TEST_F(TableScan, AStopThatHandsOverACommandGivesCode12ToAStandingShuntingDriver)
{
    // the distance of the cell from the head, the stand flag 0x80, the distance to an obstacle and the code
    struct
    {
        double ahead;
        bool stand_flag;
        float obstacle;
        std::int32_t code;
    } const cases[] = {
        {5.0, false, 10000.f, 12}, {80.0, false, 10000.f, 0}, {80.0, true, 10000.f, 12}, {5.0, false, 3.f, 0}};
    for (auto const& c : cases)
    {
        auto& driver = line_with("Change_direction", 100 + c.ahead);
        driver.OrderNext(Shunt);
        driver.AIControl = true;
        driver.DriveFlags = c.stand_flag ? (driver.DriveFlags | 0x80) : (driver.DriveFlags & ~0x80);
        driver.ObstacleDistance = c.obstacle;
        EXPECT_EQ(scan(driver), c.code) << c.ahead << " " << c.stand_flag << " " << c.obstacle;
        if (c.code == 12)
        {
            EXPECT_EQ(driver.NextEventPoint, &event("e"));
        }
        clear_vehicles();
        simulation::Events = event_scheduler();
        simulation::Memory.clear();
    }
}

TEST_F(TableScan, TheEndOfTheTracksStopsARailTrain)
{
    line_scenery line;
    line.track("a", 600);
    read_line(line, line_scenery::vehicle("loco", "series", "a", 100));
    auto& driver = driver_of("loco");
    driver.OrderNext(Obey_train);
    driver.TableCheck(1500.0);
    // standing 500 m before it, the train may start
    scan(driver);
    EXPECT_EQ(driver.VelocityNext, -1.0);
    EXPECT_EQ(driver.VelDesired, 100.0);

    // at 60 km/h with a braking distance of 60² / 25.92 / 0.2 m it brakes for the end of "a", 500 m ahead
    driver.OccupiedPhysics->Speed = 60.0;
    driver.BrakingDistance = 3600.0 / 25.92 / 0.2;
    driver.TableCheck(1500.0);
    scan(driver);
    EXPECT_EQ(driver.VelocityNext, 0.0);
    EXPECT_NEAR(driver.ActualProximityDist, 500.0, 1.0);
    EXPECT_NEAR(driver.AccDesired, -3600.0 / (25.92 * 500.0), 1e-3);
    for (auto const& value : {driver.AccDesired, driver.VelDesired, driver.ActualProximityDist})
    {
        EXPECT_TRUE(std::isfinite(value));
    }
    driver.OccupiedPhysics->Speed = 0.0;
}

} // namespace
