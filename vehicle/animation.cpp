/*
 * Sets animation records up by kind and turns a vehicle's current state into turns and shifts of
 * its sub-models. TypeSet gives a record its flags and, for a pantograph, the geometry of its
 * type; it also clears the updater, so one must be assigned after it. The updaters read wheel
 * angles, door and step positions, mirror positions, arm angles or wiper states from the vehicle,
 * without changing them, and pose either the record's Target or the sub-models in its slots. A
 * missing sub-model is skipped.
 */
#include "vehicle/animation.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/trigonometric.hpp>

#include "model/model3d.h"
#include "physics/vehicle_parameters.h"
#include "vehicle/dynamic_object.h"

namespace
{

// The arm lengths, offsets, head height, half width and arm factors of the known pantograph types.
struct pantograph_type
{
    double lower_arm;
    double upper_arm;
    double horizontal_offset;
    double head_height;
    double half_width;
    std::array<float, 5> arm_factor;
};

// The row number is the pantograph type, so the order of the rows matters. The last three rows
// share one geometry and differ in their arm factors.
constexpr std::array<pantograph_type, 4> pantograph_types{{
    {1.22, 1.755, 0.535, 0.07, 0.635, {1.f, 1.f, 1.f, 1.f, 1.f}},                // AKP-4E
    {1.98374, 2.14199, 0.142, 0.09353, 0.4969, {1.f, 1.025f, 0.875f, 1.f, 1.f}}, // DSA
    {1.98374, 2.14199, 0.142, 0.09353, 0.4969, {1.f, 0.85f, 1.f, 1.f, 1.f}},     // EC160, EC200
    {1.98374, 2.14199, 0.142, 0.09353, 0.4969, {1.f, 1.2f, 0.875f, 1.f, 1.f}},   // WBL85
}};

void set_pantograph_defaults(TAnimPant& Pant, int Type)
{
    // An unknown type leaves the record as constructed: arm lengths of zero and arm factors of 1.
    if (Type < 0 || Type >= static_cast<int>(pantograph_types.size()))
    {
        return;
    }
    auto const& type = pantograph_types[Type];
    Pant.LowerArm = type.lower_arm;
    Pant.UpperArm = type.upper_arm;
    Pant.HorizontalOffset = type.horizontal_offset;
    Pant.HeadHeight = type.head_height;
    Pant.HalfWidth = type.half_width;
    Pant.ArmFactor = type.arm_factor;
    // The steps from here depend on each other: the upper angle needs the arm lengths and the
    // lower angle, the height needs both angles. Current and rest values start equal, so a fresh
    // pantograph is drawn without any turn.
    Pant.LowerRestAngle = Pant.LowerAngle = 0.04982441247556651;
    Pant.UpperRestAngle = Pant.UpperAngle = Pant.UpperAngleFor(Pant.LowerRestAngle);
    Pant.RestHeight = Pant.WorkingHeight = Pant.HeadHeightFor(Pant.LowerRestAngle, Pant.UpperRestAngle);
    Pant.StepZero = 0.0;
    Pant.StepFactors = {0.381f, 0.f};
    Pant.StepThresholds = {-0.01f, -0.03f, -0.07f, -0.15f};
}

} // namespace

double TAnimPant::UpperAngleFor(double Lower) const
{
    double const cosine = (std::cos(Lower) * LowerArm + HorizontalOffset) / UpperArm;
    // a NaN from a zero arm length goes to the clamp's lower end as well
    return std::acos(cosine >= -1.0 ? std::min(cosine, 1.0) : -1.0);
}

// Both angles are measured from the horizontal, so the sines give each arm's rise. Type 0 at rest:
// 0.061 + 0.073 + 0.07, about 0.204 m.
double TAnimPant::HeadHeightFor(double Lower, double Upper) const
{
    return std::sin(Lower) * LowerArm + std::sin(Upper) * UpperArm + HeadHeight;
}

// Clears what an earlier kind may have left before setting the new one; Target, FirstSlot,
// WheelSet and Index keep their values.
int TAnim::TypeSet(int Kind, TVehicleParameters const& Physics, int Count)
{
    DistanceLimit = -1.f;
    Values.clear();
    Pantograph.reset();
    switch (Kind)
    {
    case 0:
        Flags = 0;
        break;
    case 1:
        Flags = 0x10;
        break;
    case 2:
        Flags = 0x20;
        // A count of zero or less makes no values; a negative one would turn into a huge size.
        if (Count > 0)
        {
            Values.assign(static_cast<std::size_t>(Count), 0);
            // The count goes above the kind and slot bits: 3 gives 0x320, whose slot count is
            // still 0.
            Flags += Count << 8;
        }
        break;
    case 3:
        Flags = 0x30;
        break;
    case 4:
        Flags = 0x40;
        break;
    case 5:
        Flags = 0x55;
        Pantograph = std::make_unique<TAnimPant>();
        set_pantograph_defaults(*Pantograph, Physics.EnginePowerSource.CollectorParameters.PantType);
        break;
    case 6:
        Flags = 0x68;
        break;
    case 7:
        Flags = 0x70;
        break;
    case 8:
        Flags = 0x80;
        break;
    case 9:
        Flags = 0x23;
        break; // the kind field reads 2
    default:
        Flags = 0;
        break;
    }
    Updater = nullptr;
    return SlotCount();
}

namespace
{

// Rotations about the vehicle's cross, vertical and long axes of the model.
constexpr glm::vec3 axis_x{1.f, 0.f, 0.f};
constexpr glm::vec3 axis_y{0.f, 1.f, 0.f};
constexpr glm::vec3 axis_z{0.f, 0.f, 1.f};

// Arm angles are kept in radians; UpdatePantograph passes degrees on to the sub-models.
float degrees(double Radians)
{
    return static_cast<float>(Radians * 180.0 / std::numbers::pi);
}

} // namespace

// Null for a slot the record does not have or one beyond the vehicle's storage, so callers need
// just one test. A negative FirstSlot wraps when converted to an unsigned index, hence its own
// check.
TSubModel* TDynamicObject::AnimationSlot(TAnim const& Animation, int Slot) const
{
    if (Slot < 0 || Slot >= Animation.SlotCount())
    {
        return nullptr;
    }
    auto const index = static_cast<std::size_t>(Animation.FirstSlot) + static_cast<std::size_t>(Slot);
    return (Animation.FirstSlot >= 0 && index < AnimationSlots.size()) ? AnimationSlots[index] : nullptr;
}

void TDynamicObject::UpdateWheel(TAnim& Animation)
{
    if (Animation.Target == nullptr)
    {
        return;
    }
    // A set outside 0 to 2 uses the nearest one instead of reading past the arrays.
    auto const set = static_cast<std::size_t>(std::clamp(Animation.WheelSet, 0, 2));
    Animation.Target->AnimRotate(axis_x, static_cast<float>(WheelAngle[set]));
    // what the wheel turned by in the frame, for the renderers' motion blur
    Animation.Target->extraTransform =
        glm::rotate(glm::mat4(1.f), static_cast<float>(glm::radians(WheelAngleRate[set])), axis_x);
}

// An even index reads the first door state, an odd one the second; without physics the door counts
// as shut.
double TDynamicObject::DoorOpening(TAnim const& Animation) const
{
    return Physics != nullptr ? Physics->Doors[static_cast<std::size_t>(Animation.Index & 1)].Position : 0.0;
}

// The step's position scaled by its greatest travel, which is a distance for a shifting step and
// an angle for a turning one.
double TDynamicObject::StepOpening(TAnim const& Animation) const
{
    return Physics != nullptr ? Physics->Doors[static_cast<std::size_t>(Animation.Index & 1)].StepPosition *
                                    static_cast<double>(Physics->PlatformMaxShift)
                              : 0.0;
}

void TDynamicObject::UpdateDoorShift(TAnim& Animation)
{
    if (Animation.Target != nullptr)
    {
        Animation.Target->AnimTranslateD({0.0, 0.0, DoorOpening(Animation)});
    }
}

void TDynamicObject::UpdateDoorRotate(TAnim& Animation)
{
    if (Animation.Target != nullptr)
    {
        Animation.Target->AnimRotate(axis_x, static_cast<float>(DoorOpening(Animation)));
    }
}

// The leaf turns by the opening, its child by twice that the other way, and the grandchild by the
// opening about the vertical axis. At 40 the first two turn by 40 and -80, which folds them
// against each other.
void TDynamicObject::UpdateDoorFold(TAnim& Animation)
{
    auto* leaf = Animation.Target;
    if (leaf == nullptr)
    {
        return;
    }
    auto const a = static_cast<float>(DoorOpening(Animation));
    leaf->AnimRotate(axis_z, a);
    auto* second = leaf->child;
    if (second == nullptr)
    {
        return;
    }
    second->AnimRotate(axis_z, -2.f * a);
    if (second->child != nullptr)
    {
        second->child->AnimRotate(axis_y, a);
    }
}

void TDynamicObject::UpdateDoorPlug(TAnim& Animation)
{
    if (Animation.Target == nullptr || Physics == nullptr)
    {
        return;
    }
    double const a = DoorOpening(Animation);
    double const plug = Physics->DoorMaxShiftPlug;
    // out of the body first, then along it
    Animation.Target->AnimTranslateD({std::min(plug, 2.0 * a), 0.0, std::max(a - plug / 2.0, 0.0)});
}

void TDynamicObject::UpdatePlatformShift(TAnim& Animation)
{
    if (Animation.Target != nullptr)
    {
        Animation.Target->AnimTranslateD({StepOpening(Animation), 0.0, 0.0});
    }
}

void TDynamicObject::UpdatePlatformRotate(TAnim& Animation)
{
    if (Animation.Target != nullptr)
    {
        Animation.Target->AnimRotate(axis_y, static_cast<float>(StepOpening(Animation)));
    }
}

void TDynamicObject::UpdateMirror(TAnim& Animation)
{
    if (Animation.Target == nullptr || Physics == nullptr)
    {
        return;
    }
    // the mirrors numbered below 16 belong to the front cab, those from 16 to the rear one
    int const cab = Physics->CabOccupied;
    // With no cab occupied, or an index of 32 and above, the mirror does not work. It is still
    // turned, to angle 0, so it folds in when the cab is left.
    bool const works = (cab > 0 && Animation.Index < 16) || (cab < 0 && Animation.Index >= 16 && Animation.Index < 32);
    double const out = works ? MirrorPosition[static_cast<std::size_t>(Animation.Index & 1)] : 0.0;
    Animation.Target->AnimRotate(axis_y, static_cast<float>(out * Physics->MirrorMaxShift));
}

void TDynamicObject::UpdatePantograph(TAnim& Animation)
{
    auto const* pant = Animation.Pantograph.get();
    if (pant == nullptr)
    {
        return;
    }
    // Turns are taken from the rest pose, so the folded pantograph gets angles of 0.
    float const lower = degrees(pant->LowerAngle - pant->LowerRestAngle);
    float const upper = degrees(pant->UpperAngle - pant->UpperRestAngle);
    auto const& factor = pant->ArmFactor;
    struct part_motion
    {
        glm::vec3 axis;
        float angle;
    };
    // The turns build on one another along the arms. With factors of 1, a lower turn of 30 and an
    // upper one of 50 give -30, then 80 on top of it, a net 50; the head's -50 brings it level
    // again.
    std::array<part_motion, 5> const motions{{
        {-axis_x, lower},                       // lower arm 1
        {axis_x, lower * factor[1]},            // lower arm 2
        {axis_x, upper + lower},                // upper arm 1
        {-axis_x, (upper + lower) * factor[3]}, // upper arm 2
        {-axis_x, upper * factor[4]},           // head
    }};
    for (int part = 0; part < static_cast<int>(motions.size()); ++part)
    {
        if (auto* node = AnimationSlot(Animation, part); node != nullptr)
        {
            node->AnimRotate(motions[static_cast<std::size_t>(part)].axis,
                             motions[static_cast<std::size_t>(part)].angle);
        }
    }
}

void TDynamicObject::UpdateWiper(TAnim& Animation)
{
    if (Physics == nullptr || Animation.Index < 0 || static_cast<std::size_t>(Animation.Index) >= WiperStates.size())
    {
        return;
    }
    // Odd wipers sweep the opposite way to even ones.
    double const angle = (Animation.Index % 2 != 0) ? -Physics->Angle : Physics->Angle;
    // The state runs from 0 to 1; a quarter of the way gives 0.156 of the angle, half of it gives
    // 0.5.
    double const t = WiperStates[static_cast<std::size_t>(Animation.Index)];
    // eased at both ends of the stroke
    auto const swept = static_cast<float>(t * t * (3.0 - 2.0 * t) * angle);
    for (int part = 0; part < 3; ++part)
    {
        if (auto* node = AnimationSlot(Animation, part); node != nullptr)
        {
            // The third part turns against the first two by the same angle.
            node->AnimRotate(axis_y, part < 2 ? swept : -swept);
        }
    }
}
