#pragma once

// The animation records of a vehicle: one per moving part of its model (a wheel, a door, a step, a mirror, a
// pantograph, a wiper), made by the appearance file's model section and run before the vehicle is drawn.

#include <array>
#include <memory>
#include <vector>

class TDynamicObject;
class TSubModel;
class TVehicleParameters;

// The measured and computed geometry of one pantograph; distances in metres, angles in radians.
struct TAnimPant
{
    double BaseAlong{0.0}; // position of the base: along the vehicle, height, across
    double BaseHeight{0.0};
    double BaseAcross{0.0};
    double LowerArm{0.0}; // arm lengths
    double UpperArm{0.0};
    std::array<double, 2> Unused{};
    double HorizontalOffset{0.0}; // between the arm joints
    double HeadHeight{0.0};       // of the pan head above the upper arm's end
    double HalfWidth{0.0};        // of the collector head
    double LowerRestAngle{0.0};
    double UpperRestAngle{0.0};
    double WorkingHeight{0.0}; // of the head above its base as the arms stand now; negative: folded away
    double RestHeight{0.0};    // of the folded pantograph above its base
    double LowerAngle{0.0};    // current arm angles
    double UpperAngle{0.0};
    // kept for the pantograph step
    double StepValue{0.0};
    double StepZero{0.0};
    std::array<float, 2> StepFactors{}; // the first: how far beside the head its horns still take a wire
    std::array<float, 4> StepThresholds{};
    std::array<float, 5> ArmFactor{1.f, 1.f, 1.f, 1.f, 1.f}; // lower arm 1, 2, upper arm 1, 2, head

    // The upper arm's angle that keeps the head over the base with the lower arm at the angle. A geometry that
    // cannot close (a bad measurement) gives the arm stretched out or folded flat, never a number that is none.
    double UpperAngleFor(double Lower) const;
    // The height of the head above the base with the arms at the angles.
    double HeadHeightFor(double Lower, double Upper) const;
};

struct TAnim;
// An updater: a member of the vehicle that moves the record's sub-models.
using anim_updater = void (TDynamicObject::*)(TAnim&);

// The kinds of records, in the order the vehicle keeps them.
namespace anim_kind
{
inline constexpr int wheel = 0;
inline constexpr int door = 1;
inline constexpr int pantograph = 5;
inline constexpr int step = 7;
inline constexpr int mirror = 8;
inline constexpr int wiper = 9;
inline constexpr int count = 10;
} // namespace anim_kind

struct TAnim
{
    TSubModel* Target{nullptr}; // kinds without slots: the animated sub-model
    // kinds with slots: the number of the record's first slot in the vehicle's AnimationSlots; the slots are
    // reached by number, never by address, so the storage may move
    int FirstSlot{0};
    int WheelSet{0};                       // wheels: 0 leading, 1 driven, 2 trailing
    std::unique_ptr<TAnimPant> Pantograph; // pantographs
    std::vector<int> Values;               // kind 2 with a count
    int Flags{0};                          // kind code; the low four bits are the slot count
    float DistanceLimit{-1.f};             // squared metres under which the updater runs; -1 never
    int Index{0};                          // door and step number, mirror, pantograph and wiper index
    anim_updater Updater{nullptr};

    // Sets the record up for the kind: its flags, for pantographs the defaults of the physics object's pantograph
    // type; no distance limit, no updater. The number of slots the record takes.
    int TypeSet(int Kind, TVehicleParameters const& Physics, int Count = 0);
    int SlotCount() const { return Flags & 0xF; }
};
