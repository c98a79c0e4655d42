#include "vehicle/animation.h"

#include <cmath>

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

constexpr std::array<pantograph_type, 4> pantograph_types{{
    {1.22, 1.755, 0.535, 0.07, 0.635, {1.f, 1.f, 1.f, 1.f, 1.f}},                // AKP-4E
    {1.98374, 2.14199, 0.142, 0.09353, 0.4969, {1.f, 1.025f, 0.875f, 1.f, 1.f}}, // DSA
    {1.98374, 2.14199, 0.142, 0.09353, 0.4969, {1.f, 0.85f, 1.f, 1.f, 1.f}},     // EC160, EC200
    {1.98374, 2.14199, 0.142, 0.09353, 0.4969, {1.f, 1.2f, 0.875f, 1.f, 1.f}},   // WBL85
}};

void set_pantograph_defaults(TAnimPant& Pant, int Type)
{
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
    Pant.LowerRestAngle = Pant.LowerAngle = 0.04982441247556651;
    Pant.UpperRestAngle = Pant.UpperAngle =
        std::acos((std::cos(Pant.LowerRestAngle) * Pant.LowerArm + Pant.HorizontalOffset) / Pant.UpperArm);
    Pant.RestHeight = Pant.WorkingHeight =
        std::sin(Pant.UpperRestAngle) * Pant.UpperArm + std::sin(Pant.LowerRestAngle) * Pant.LowerArm + Pant.HeadHeight;
    Pant.StepZero = 0.0;
    Pant.StepFactors = {0.381f, 0.f};
    Pant.StepThresholds = {-0.01f, -0.03f, -0.07f, -0.15f};
}

} // namespace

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
        if (Count > 0)
        {
            Values.assign(static_cast<std::size_t>(Count), 0);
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

// The updaters move nothing yet: the records are bound to them so that the drawing finds what runs where.
void TDynamicObject::UpdateWheel(TAnim&) {}
void TDynamicObject::UpdateDoorShift(TAnim&) {}
void TDynamicObject::UpdateDoorRotate(TAnim&) {}
void TDynamicObject::UpdateDoorFold(TAnim&) {}
void TDynamicObject::UpdateDoorPlug(TAnim&) {}
void TDynamicObject::UpdatePlatformShift(TAnim&) {}
void TDynamicObject::UpdatePlatformRotate(TAnim&) {}
void TDynamicObject::UpdateMirror(TAnim&) {}
void TDynamicObject::UpdatePantograph(TAnim&) {}
void TDynamicObject::UpdateWiper(TAnim&) {}
