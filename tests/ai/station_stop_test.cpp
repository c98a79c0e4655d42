// Whole runs of timetable trains with the real vehicles' physics under the AI driver: each train stands at the
// first station until its departure, runs up to the line's speed and stops at the next station with its head at the
// station's stop point, a stop signal standing 60 m beyond it. The table goes over trains of several lengths and
// kinds (a locomotive with coaches, electric units, a locomotive reversed at the head), each driven from the cab at
// the head and from the cab at the rear, and over the approach speeds.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ai/driver.h"
#include "core/globals.h"
#include "core/scenario_clock.h"
#include "events/event_scheduler.h"
#include "gfx/null_renderer.h"
#include "gfx/renderer.h"
#include "physics/vehicle_parameters.h"
#include "tests/ai/line_fixture.h"
#include "tests/support/files.h"
#include "track/isolated.h"
#include "track/track.h"
#include "vehicle/dynamic_object.h"
#include "vehicle/vehicle_table.h"

namespace
{

namespace fs = std::filesystem;

// One vehicle of a trainset: its type, whether it stands reversed, its driver and its coupling to the next.
struct car
{
    std::string type;
    bool reversed{false};
    std::string driver{"nobody"};
    int coupling{3};
};

std::string folder_of(std::string const& Type)
{
    return Type == "m1" ? "e1" : (Type == "t1" || Type == "d1") ? "c1" : Type;
}

// An electric unit: its motor car with the pantograph and the cab at one end, its driving trailer at the other,
// trailers between. Driven from the head, the motor car leads; driven from the rear, the unit runs with its
// driving trailer ahead and the driver in the motor car's cab at the rear, which faces away from the run.
std::vector<car> unit(int Cars, bool FromRear)
{
    int const coupled = 1 | 2 | 4 | 8 | 16 | 32;
    std::vector<car> cars;
    cars.push_back(FromRear ? car{"d1", false, "nobody", coupled} : car{"m1", false, "headdriver", coupled});
    for (int i = 0; i + 2 < Cars; ++i)
    {
        cars.push_back({"t1", false, "nobody", coupled});
    }
    cars.push_back(FromRear ? car{"m1", true, "headdriver", 0} : car{"d1", true, "nobody", 0});
    return cars;
}

std::vector<car> hauled(int Coaches, bool Reversed, std::string const& Driver)
{
    std::vector<car> cars{{"e1", Reversed, Driver, 3}};
    for (int i = 0; i < Coaches; ++i)
    {
        cars.push_back({"c1", false, "nobody", i + 1 < Coaches ? 3 : 0});
    }
    return cars;
}

struct run_result
{
    double departure{-1.0};  // s after 8:00 at which the train got under way
    double top_speed{0.0};   // km/h
    double stop_error{1e9};  // m of the head past the stop point when the train first stood after its run
    double beyond{-1e9};     // m of the head past the signal at the worst
    double deceleration{0.0}; // m/s², the hardest over a second
    bool stopped{false};
};

class StationStop : public LineTest
{
protected:
    StationStop() : m_renderer(std::move(current_renderer)), m_live(Global.livetraction), m_ready(simulation::is_ready)
    {
        current_renderer = std::make_unique<null_renderer>();
        // the overhead line is not laid: the pantographs take the line's voltage wherever they stand
        Global.livetraction = false;
        simulation::is_ready = true;
        fs::create_directories("scenery");
        // a folder of its own for each test: the models are kept by name for the run, with the geometry of the
        // renderer of their test
        static int tests = 0;
        folder = "kq29demo" + std::to_string(++tests);
        fs::copy(fs::path(KQ29_SOURCE_DIR) / "content/dynamic/kq29demo", "dynamic/" + folder, fs::copy_options::recursive);
        // the cars of an electric unit: a motor car with a cab from the locomotive, a trailer from the coach
        unit_type("e1", "m1", {{"Type=E1", "Type=ezt"}, {"M=80000", "M=56000"}, {"L=16", "L=21"}});
        unit_type("c1", "t1", {{"Type=C1", "Type=ezt"}});
        // and a driving trailer: the trailer with the locomotive's cab controls
        unit_type("c1", "d1", {{"Type=C1", "Type=ezt"},
                               {"Cntrl. BrakeSystem=Pneumatic BCPN=0",
                                "Cntrl. BrakeSystem=Pneumatic BCPN=6 BrakeHandle=FV4a LocBrakeHandle=FD1 MCPN=7 SCPN=2"}});
        auto& clock = scenario_clock_instance();
        clock.hour = 8;
        clock.minute = 0;
        clock.second = 0;
        clock.millisecond_accumulator = 0.0;
    }
    ~StationStop() override
    {
        Global.livetraction = m_live;
        simulation::is_ready = m_ready;
        clear_vehicles();
        current_renderer = std::move(m_renderer);
    }

    static void unit_type(std::string const& From, std::string const& To,
                          std::vector<std::pair<std::string, std::string>> const& Changes)
    {
        auto const folder = fs::path("dynamic") / StationStop::folder / From;
        auto text = read_file(folder / (From + ".fiz"));
        for (auto const& [was, becomes] : Changes)
        {
            auto const at = text.find(was);
            ASSERT_NE(at, std::string::npos) << was;
            text.replace(at, was.size(), becomes);
        }
        write_file(folder / (To + ".fiz"), text);
        fs::copy_file(folder / (From + ".mmd"), folder / (To + ".mmd"));
    }

    // The line: the first station's track "a" with its stop point 10 m ahead of the train's head, the run at the
    // speed, the second station's stop point "b" 1000 m into the last track and the signal "s" 60 m beyond it.
    static constexpr double head_at = 400.0;
    static constexpr double stop_a = head_at + 10.0;

public:
    static inline std::string folder;
    using maker = std::function<std::vector<car>(bool Rear)>;

    // One run of the train on a line of the speed, on tables emptied of the run before, from 8:00 until it has
    // stood 20 s after its run or 15 minutes have gone.
    static run_result run_once(std::vector<car> const& Cars, double Speed)
    {
        clear_vehicles();
        simulation::Region.reset();
        simulation::path_table.clear();
        TIsolated::DeleteAll();
        simulation::Events = event_scheduler();
        scene::Groups = scene::grouping_registry();
        simulation::Memory.clear();
        auto& clock = scenario_clock_instance();
        clock.hour = 8;
        clock.minute = 0;
        clock.second = 0;
        clock.millisecond_accumulator = 0.0;
        return run(Cars, Speed, 900.0);
    }

protected:
    static run_result run(std::vector<car> const& Cars, double Speed, double Seconds)
    {
        double const run_length = 2000.0 + Speed * Speed / 2.0;
        line_scenery line;
        line.track("a", 600, Speed).signal("a_stop", stop_a, "PassengerStopPoint:Aston", 0, 300);
        line.track("run", run_length, Speed);
        line.track("b", 2000, Speed).signal("b_stop", 1000, "PassengerStopPoint:Bury", 0, 400);
        line.signal("s", 1060, "SetVelocity", 0, 0).track("c", 1000, Speed);
        double const stop_b = 600 + run_length + 1000;
        double const signal = stop_b + 60;
        write_file("scenery/t1.txt", timetable(Speed));
        std::string text = "trainset t1 a " + line_scenery::number(head_at) + " 0.5\n";
        for (std::size_t i = 0; i < Cars.size(); ++i)
        {
            auto const& c = Cars[i];
            text += "node -1 0 v" + std::to_string(i) + " dynamic " + folder + "/" + folder_of(c.type) + " none " + c.type + " " +
                    (c.reversed ? "-1" : "0") + " " + c.driver + " " + std::to_string(c.coupling) + " 0 enddynamic\n";
        }
        text += "endtrainset\n";
        read_line(line, text);

        run_result result;
        double const dt = 0.02;
        auto& clock = scenario_clock_instance();
        double last_speed = 0.0;
        double second = 0.0;
        double stop_time = 0.0;
        for (double t = 0.0; t < Seconds; t += dt)
        {
            clock.advance(dt);
            simulation::Vehicles.update(dt, 1);
            simulation::Events.update();
            double head = -1e9;
            double speed = 0.0;
            for (auto const& vehicle : simulation::Vehicles)
            {
                head = std::max({head, vehicle->EndPosition[0].z, vehicle->EndPosition[1].z});
                speed = vehicle->Physics->Speed;
            }
            result.beyond = std::max(result.beyond, head - signal);
            result.top_speed = std::max(result.top_speed, speed);
            if (result.departure < 0.0 && speed > 1.0)
            {
                result.departure = t;
            }
            if (result.departure >= 0.0 && t > result.departure + 30.0 && speed < 0.01 && !result.stopped)
            {
                result.stopped = true;
                result.stop_error = head - stop_b;
                stop_time = t;
            }
            if (t - second >= 1.0)
            {
                result.deceleration = std::max(result.deceleration, (last_speed - speed) / 3.6 / (t - second));
                last_speed = speed;
                second = t;
            }
            if (result.stopped && t > stop_time + 20.0)
            {
                break;
            }
        }
        return result;
    }

    static std::string timetable(double Speed)
    {
        std::string const v = std::to_string(static_cast<int>(Speed));
        return "____________________________________________________________\n[ Rodzaj | t1\n  Kategoria | Os\n  Nazwa | test\n"
               "[________________________________________|_________________]\n"
               "[ | Aston\n  Relacja | Bury ]\n[ Wymagany | 60% ]\n[ Seria | E1 160 ]\n"
               "[____________________|__________|__________]\n"
               "[ 0.400 | " + v + " | Aston | 2 | | ]\n"
               "[ | | | 2 8.01 | ]\n"
               "[ _____ |_____| | ]\n"
               "[ 5.000 | " + v + " | Bury | 2 8.10 | | ]\n"
               "[ | | | 2 9.00 | ]\n"
               "[ _____ |_____| | ]\n"
               "[ 9.000 | " + v + " | Cove | 2 9.10 | | ]\n"
               "[ | | | 2 | | ]\n"
               "[ _____ |_____| | _|_]\n";
    }

private:
    std::unique_ptr<gfx_renderer> m_renderer;
    bool m_live;
    bool m_ready;
};

// Runs the train from either end at every approach speed: it leaves on its time, stops with its head at the stop
// point within 5 m, never past the signal, and brakes as a train does.
void expect_stops(StationStop::maker const& Train, double Tolerance = 5.0)
{
    for (bool rear : {false, true})
    {
        for (double speed : {40.0, 80.0, 120.0})
        {
            SCOPED_TRACE(testing::Message() << (rear ? "driven from the rear" : "driven from the head") << " at "
                                            << speed << " km/h");
            auto const r = StationStop::run_once(Train(rear), speed);
            std::printf("%s, line at %.0f km/h: away at 8:01:%04.1f, %.1f km/h at most, stop %+.2f m, %.2f m/s² at most\n",
                        rear ? "rear" : "head", speed, r.departure - 60.0, r.top_speed, r.stop_error,
                        r.deceleration);
            // the departure is at 8.01, and the driver gets the train going within half a minute of it
            EXPECT_GE(r.departure, 60.0);
            EXPECT_LT(r.departure, 90.0);
            // up to the line's speed (the demo's locomotive runs out of breath short of 120 km/h on this line)
            EXPECT_GT(r.top_speed, std::min(speed - 3.0, 90.0));
            ASSERT_TRUE(r.stopped);
            EXPECT_NEAR(r.stop_error, 0.0, Tolerance);
            EXPECT_LT(r.beyond, 0.0) << "past the signal";
            EXPECT_LT(r.deceleration, 1.5);
        }
    }
}

TEST_F(StationStop, ALocomotiveWithTwoCoaches)
{
    expect_stops([](bool Rear) { return hauled(2, false, Rear ? "reardriver" : "headdriver"); });
}

TEST_F(StationStop, ALocomotiveWithFiveCoaches)
{
    expect_stops([](bool Rear) { return hauled(5, false, Rear ? "reardriver" : "headdriver"); });
}

TEST_F(StationStop, ALocomotiveWithTenCoaches)
{
    expect_stops([](bool Rear) { return hauled(10, false, Rear ? "reardriver" : "headdriver"); });
}

TEST_F(StationStop, ALocomotiveReversedAtTheHead)
{
    // its cab 2 is the one at the head of the train
    expect_stops([](bool Rear) { return hauled(5, true, Rear ? "headdriver" : "reardriver"); });
}

// A unit brakes by its own rule: its train brake is applied only once the braking wished for is harder than the
// deceleration it plans with, and held or eased otherwise, so that it comes in later and harder than a hauled train
// and stands up to about 7 m short.
constexpr double unit_tolerance = 8.0;

TEST_F(StationStop, AnElectricUnitOfTwoCars)
{
    expect_stops([](bool Rear) { return unit(2, Rear); }, unit_tolerance);
}

TEST_F(StationStop, AnElectricUnitOfFourCars)
{
    expect_stops([](bool Rear) { return unit(4, Rear); }, unit_tolerance);
}

} // namespace
