// The driver's brake valves: the train-brake handle, which feeds the brake pipe
// from the main pipe or vents it, and the independent (local) brake handle,
// which sets a control pressure for the vehicle's own cylinder.
//
// Every step the vehicle passes the handle its position and pressures; the
// handle moves its control pressure toward what the position asks for and
// returns the content leaving the brake pipe in that step: positive is vented
// to the atmosphere, negative is taken from the main pipe into the brake pipe.
// Positions are in the handle's own notch numbering; PositionOf tells callers
// where the named notches of a kind lie.
//
// The base is the handle of a vehicle without a known handle kind: it moves no
// air and reports 0. The kinds are in brakes/handles.h.
#pragma once

#include <array>

#include "brakes/universal_brake.h"

// Indices of the notch table (TDriverHandle::PositionOf).
namespace handle_notch
{
inline constexpr int lowest = 0;
inline constexpr int highest = 1;
inline constexpr int filling = 2;
inline constexpr int running = 3;
inline constexpr int neutral = 4;
inline constexpr int first_service = 5;
inline constexpr int full_service = 6;
inline constexpr int emergency = 7;
// 8 to 10: the AI driver's graded or electro-pneumatic braking, 11 unused
inline constexpr int count = 12;
} // namespace handle_notch

// Components of TDriverHandle::SoundFlows.
namespace handle_sound
{
inline constexpr int venting = 0;
inline constexpr int filling = 1;
inline constexpr int emergency = 2;
inline constexpr int overcharge_release = 3;
inline constexpr int overcharge_decay = 4;
inline constexpr int count = 5;
} // namespace handle_sound

using handle_notch_table = std::array<double, handle_notch::count>;

class TDriverHandle
{
public:
    virtual ~TDriverHandle() = default;

    // One step at the position: the content leaving the brake pipe. The second
    // argument is the brake-pipe pressure for train handles and the cylinder
    // pressure for local ones. The vehicle also passes the train's mean pipe
    // pressure, which no kind uses.
    virtual double HandleFlow(double position, double pipe_pressure, double main_pressure, double dt,
                              double mean_pipe_pressure);
    virtual void Init(double pressure);
    virtual double ControlPressure() const;
    // the electro-pneumatic command 0..1 at a position
    virtual double EPCommand(double position) const;
    virtual double SecondaryPressure() const;
    // the pipe pressure the running position aims at
    virtual double TargetPressure() const;
    virtual void SetPressureOffset(double offset);
    virtual double SoundFlow(int index) const;
    virtual double PositionOf(int index) const;
    // the handle keys of the vehicle definition: automatic and manual
    // overcharge, the two extra filling values, overcharge maximum and decay
    virtual void Configure(bool auto_overcharge, bool manual_overcharge, double extra_fill, double fill_gain,
                           double overcharge_max, double overcharge_decay);
    virtual void SetFlag(bool flag);
    virtual void SetBrakeStatus(int universal_bits);

    bool AutoOvercharge{false};
    bool ManualOvercharge{false};
    bool Flag{false};
    int UniversalBits{0};
    int EmergencyPosition{6};
    // the AI driver brakes at notch 5 and releases at notch 3
    bool StepwiseControl{false};
    // the AI driver brakes at notch 10 and releases at notch 9
    bool ContinuousControl{false};
    // flows of the last step for the valve sounds, by handle_sound index
    std::array<double, handle_sound::count> SoundFlows{};

protected:
    // A flow per second that brings the pipe toward the limit: filling from the
    // main pipe (negative) below it, venting (positive) above it.
    static double FlowTowardLimit(double pipe_pressure, double main_pressure, double opening, double limit);
    // The change of a control chamber at `present` toward `target` in one
    // step: the relative rate, limited by the remaining difference up to 0.05,
    // times the kind's speed factor.
    static double ChamberStep(double present, double target, double factor, double dt);
    // A pipe flow for the sounds: venting in component 0, filling in component 1.
    void PipeFlowSound(double flow);
    // Emergency venting: the flow goes to the emergency sound alone.
    void EmergencySound(double flow);
    // SoundFlows[index] for the first `count` components, 0 beyond.
    double SoundFlowBelow(int index, int count) const;
    // The whole position n whose notch n - 0.5 < a <= n + 0.5 holds a.
    static int NearestNotch(double a);
    static bool InNotch(double a, double notch) { return a > notch - 0.5 && a <= notch + 0.5; }
    // The notch table entry; 0 for an index outside the table.
    static double NotchOf(handle_notch_table const& table, int index);
};
