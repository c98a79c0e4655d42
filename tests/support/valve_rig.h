// One distributor valve on its vehicle's share of the brake pipe and of the
// main pipe, stepped every 0.01 s the way the vehicle steps it: the leak of the
// valve's reservoirs, the valve against the brake pipe (its result goes into
// the pipe), then against the main pipe (likewise). A valve cut out from the
// brake pipe sees a pipe at 0 and its flow is dropped, as on the vehicle.
//
// The test scripts the pipe pressures: each pipe is held at its scripted
// pressure at the start of every step (set at once, or reached over a straight
// ramp) or left free, moved only by what the valve gives it.
#pragma once

#include <cmath>
#include <limits>
#include <memory>
#include <utility>

#include "brakes/brake.h"
#include "brakes/reservoir.h"
#include "tests/support/step_loop.h"

// The valve of a test vehicle: one cylinder of 0.2 m radius and 0.1 m stroke
// (12.6 litres), a 100 litre auxiliary reservoir, cast-iron blocks on four
// axles, the modes G, P and R allowed.
template <typename Kind>
std::shared_ptr<Kind> make_test_valve(double max_cylinder_pressure = 3.8, int delay_modes = brake_delay::goods |
                                                                                            brake_delay::passenger |
                                                                                            brake_delay::rapid)
{
    return std::make_shared<Kind>(max_cylinder_pressure, 0.2, 0.1, 100.0, 1, delay_modes, 0, 4, 2);
}

// A pipe pressure held by the script: a straight ramp from one pressure to
// another, begun at a time, then held; or nothing held at all.
struct pipe_script
{
    bool held{true};
    double from{0.0};
    double to{0.0};
    double start{0.0};
    double seconds{0.0};

    double pressure_at(double time) const
    {
        if (seconds <= 0.0 || time >= start + seconds)
        {
            return to;
        }
        return from + (to - from) * (time - start) / seconds;
    }
};

template <typename Kind = TBrake>
class valve_rig
{
public:
    static constexpr double dt = 0.01;

    explicit valve_rig(std::shared_ptr<Kind> v, double pipe_capacity = 10.0, double main_capacity = 10.0)
        : valve(std::move(v))
    {
        pipe.SetCapacity(pipe_capacity);
        main.SetCapacity(main_capacity);
    }

    // TBrake::Init with the brake pipe at its pressure; from then on the brake
    // pipe is held at that pressure and the main pipe at main_pressure.
    void init(double pipe_pressure, double high_pipe_pressure = 5.0, double low_pipe_pressure = 3.5,
              double cylinder_pressure = 0.0, int delay_mode = brake_delay::passenger, double main_pressure = 8.0)
    {
        brake().Init(pipe_pressure, high_pipe_pressure, low_pipe_pressure, cylinder_pressure, delay_mode);
        hold(pipe, pipe_plan, pipe_pressure, 0.0);
        hold(main, main_plan, main_pressure, 0.0);
    }

    // The brake pipe goes from its present pressure to this one over the
    // seconds (at once for 0) and is held there.
    void set_pipe(double pressure, double seconds = 0.0) { hold(pipe, pipe_plan, pressure, seconds); }
    void set_main(double pressure, double seconds = 0.0) { hold(main, main_plan, pressure, seconds); }
    // from now on only the valve moves the pipe
    void free_pipe() { pipe_plan.held = false; }
    void free_main() { main_plan.held = false; }

    void step()
    {
        if (pipe_plan.held)
        {
            pipe.SetPressure(pipe_plan.pressure_at(time));
        }
        if (main_plan.held)
        {
            main.SetPressure(main_plan.pressure_at(time));
        }
        TBrake& b = brake();
        b.ReleaseStep(dt * leak_rate * 0.25);
        double const connected = (b.StatusFlags() & brake_status::cut_out) != 0 ? 0.0 : 1.0;
        pipe_flow = b.BrakePipeFlow(pipe.Pressure() * connected, dt, speed) * connected;
        pipe.AddFlow(pipe_flow);
        pipe.ApplyFlow();
        main_flow = b.MainPipeFlow(main.Pressure(), dt);
        main.AddFlow(main_flow);
        main.ApplyFlow();
        time += dt;
    }

    void run(double seconds)
    {
        run_steps(dt, seconds, [this] { step(); });
    }

    // Steps until done() holds after a step, for at most the seconds; returns
    // the seconds it took, NaN when done() never held.
    template <typename Done>
    double run_until(Done done, double seconds)
    {
        return run_steps_until(
            dt, seconds, [this] { step(); }, done);
    }

    TBrake& brake() { return *valve; }
    double cylinder() const { return valve->CylinderPressure(); }

    std::shared_ptr<Kind> valve;
    TReservoir pipe;       // the vehicle's share of the brake pipe
    TReservoir main;       // and of the main pipe
    double speed{0.0};     // km/h
    double leak_rate{0.0}; // the vehicle's air-leak rate; 0: the reservoirs keep their air
    double time{0.0};      // seconds since the rig was made
    double pipe_flow{0.0}; // what the last step's valve gave the brake pipe
    double main_flow{0.0}; // and the main pipe (not above 0)

private:
    void hold(TReservoir& reservoir, pipe_script& plan, double pressure, double seconds)
    {
        plan = {true, plan.held ? plan.pressure_at(time) : reservoir.Pressure(), pressure, time, seconds};
        reservoir.SetPressure(plan.pressure_at(time));
    }

    pipe_script pipe_plan;
    pipe_script main_plan;
};
