// The shake of the cab view, the simulated faults of the outside program, the radio-stop and the labels of the
// vehicle's debug values.

#include <algorithm>
#include <cmath>

#include <glm/trigonometric.hpp>

#include "audio/sound_transcripts.h"
#include "core/globals.h"
#include "core/random.h"
#include "vehicle/dynamic_object.h"

// The eight braking labels go in where the copied parameter labels end, so EimParameterLabels may
// hold at most 29 - 8 = 21 entries. More would write past the array, and fewer would leave empty
// labels at its end.
std::array<std::string_view, 29> const DebugValueLabels = []
{
    std::array<std::string_view, 29> labels{};
    auto const next = std::copy(EimParameterLabels.begin(), EimParameterLabels.end(), labels.begin());
    std::array<std::string_view, 8> const braking{
        "masa: ", "amax: ", "Fzad: ", "FmPN: ", "FmED: ", "FrED: ", "FzPN: ", "nPrF: "};
    std::copy(braking.begin(), braking.end(), next);
    return labels;
}();

namespace
{

// A value shifted this far is beyond any configured one; shifting it back restores it exactly.
constexpr double fault_shift = 100000001.0;
// A delay above this, or a pressure below zero, counts as already shifted, so the same fault bits
// arriving again do not shift it twice.
constexpr double fault_threshold = 100000000.0;

double clamp01(double Value)
{
    return std::clamp(Value, 0.0, 1.0);
}

} // namespace

// Gathers an input from the engine, the hunting and the accelerations, lets the spring turn it
// into a force against the current offset, and carries that into the velocity and then the offset.
// ShakeAngles reads the velocity left here.
void TDynamicObject::UpdateCabShake(double dt)
{
    if (Global.slowmotion_level != 0)
    {
        // The offset decays towards zero, by a tenth at a dt of 0.1. The cap at 1 keeps a long
        // step from carrying it past zero to the other side.
        ShakeOffset -= std::min(dt, 1.0) * ShakeOffset;
        return;
    }
    if (Physics == nullptr)
    {
        return;
    }
    auto const& physics = *Physics;
    glm::dvec3 input{0.0};

    // the engine's vibration
    if ((physics.EngineType == enginekind_diesel || physics.EngineType == enginekind_diesel_electric) &&
        std::abs(physics.EngineSpeed) > 0.0)
    {
        double const n = std::abs(physics.EngineSpeed);
        // With the default settings, 3 rev/s gives (3 - 1.5) * 0.3 = 0.45 of the amplitude. At 11
        // rev/s growth is full but fading is 0.5, so half remains, and from 12 rev/s on nothing
        // does.
        double const growth = clamp01((n - EngineShakeStart) * EngineShakeRise);
        double const fading = clamp01((n - EngineShakeFade) * EngineShakeFadeRate);
        input.x = std::sin(4.0 * physics.EngineAngle) * dt * EngineShakeAmplitude * growth * (1.0 - fading);
    }

    // the bogies' hunting
    if (HuntingSpeedMin > 0.f && physics.HuntingOscillation)
    {
        double const phase = HuntingFrequency * 4.0 * dt * physics.Speed + HuntingPhase;
        // Wraps the phase into one turn, so 370 becomes 10; floor does the same for a negative
        // phase.
        HuntingPhase = static_cast<float>(phase - 360.0 * std::floor(phase / 360.0));
        // The conversion to float can round a value just below 360 up to 360 itself.
        if (HuntingPhase >= 360.f)
        {
            HuntingPhase = 0.f;
        }
        double const band = static_cast<double>(HuntingSpeedMax) - HuntingSpeedMin;
        // With a band of 60 to 100, a speed of 80 gives 0.5. The test for a zero band prevents a
        // division by zero.
        double const strength = band != 0.0 ? clamp01((physics.Speed - HuntingSpeedMin) / band) : 0.0;
        HuntingActive = strength > 0.025;
        input.x += std::sin(glm::radians(static_cast<double>(HuntingPhase))) * dt * HuntingAmplitude * strength;
    }

    // Only the engine's and the hunting's sideways input is dropped here; the acceleration terms
    // below are still added.
    if (freefly)
    {
        input.x = 0.0;
    }

    double const speed = std::min(physics.Speed, 150.0);
    if (speed > 0.5)
    {
        auto const& factor = Global.shakefactor;
        input.x -= dt * physics.LateralAcceleration * 5.0 * factor[1];
        input.y -= physics.VerticalAcceleration * dt * factor[2];
        input.z -= physics.Acceleration * dt * 1.5 * factor[0];
    }

    glm::dvec3 force = 1.25 * ShakeSpring.force(input, ShakeOffset);

    // random jolts, the larger the faster
    if (random_between_local(0.0, speed) > 25.0)
    {
        // The speed cancels out: a draw from 0 to 2 * speed, less speed, over 8 * speed stays
        // within 1/8 either way, before the axis scale and the 1.25. Speed therefore decides how
        // often a jolt comes, and none comes up to 25.
        double const range = 2.0 * speed;
        glm::dvec3 jolt{0.0};
        // Each axis takes its own draw, so this order decides which random number goes to which
        // axis.
        for (int axis : {2, 1, 0})
        {
            jolt[axis] = (random_between_local(0.0, range) - speed) / (4.0 * range) * ShakeScale[axis] * 1.25;
        }
        force += ShakeSpring.force(jolt, ShakeOffset);
    }

    double const scale = ShakeScale[0] + ShakeScale[1] + ShakeScale[2];
    for (int axis = 0; axis < 3; ++axis)
    {
        // With the default scales, which add up to 0.5, each call takes 100 * 0.5 / 200 = a
        // quarter off the velocity, besides the push of the force.
        ShakeVelocity[axis] -= (0.85 * force[axis] + 100.0 * ShakeVelocity[axis]) * scale / 200.0;
    }
    ShakeOffset += ShakeVelocity * dt;
    if (std::abs(ShakeOffset.y) > std::abs(ShakeLimit))
    {
        ShakeVelocity.y = -ShakeVelocity.y;
    }
}

// The arc tangent keeps both tilts below a quarter turn however large the velocity gets, and a
// view at rest has none.
glm::dvec2 TDynamicObject::ShakeAngles() const
{
    return {std::atan(ShakeVelocity.x * ShakeAngleFactor[0]), std::atan(ShakeVelocity.z * ShakeAngleFactor[1])};
}

// Bits is the complete set of faults on each call: a shift made for bit 2, 8 or 16 is taken back
// by the next call in which that bit is clear. Bit 1 instead acts again on every call that carries
// it.
void TDynamicObject::ApplyDamageFlags(int Bits)
{
    if (Physics == nullptr)
    {
        return;
    }
    auto& physics = *Physics;
    if ((Bits & 1) != 0)
    {
        physics.SetMainSwitch(false, 2);
        physics.TripOverloadRelay();
    }
    if ((Bits & 2) != 0)
    {
        physics.FaultLatch1 = false;
        if (physics.IniCDelay < fault_threshold)
        {
            physics.IniCDelay += fault_shift;
        }
    }
    else if (physics.IniCDelay > fault_threshold)
    {
        physics.IniCDelay -= fault_shift;
    }
    // The latch is only set here; clearing the bit does not release it.
    if ((Bits & 4) != 0 && physics.FaultSource != 0.0)
    {
        physics.FaultLatch2 = true;
    }
    for (double* pressure : {&physics.MinCP, &physics.MaxCP})
    {
        // Pressures are shifted downwards, so their sign is the mark: 5 becomes -99999996, and
        // adding the shift gives 5 again. A pressure of zero is left alone in both directions.
        if ((Bits & 8) != 0 && *pressure > 0.0)
        {
            *pressure -= fault_shift;
        }
        else if ((Bits & 8) == 0 && *pressure < 0.0)
        {
            *pressure += fault_shift;
        }
    }
    for (double* delay : {&physics.SCDelay, &physics.SCDDelay})
    {
        if ((Bits & 16) != 0 && *delay < fault_threshold)
        {
            *delay += fault_shift;
        }
        else if ((Bits & 16) == 0 && *delay > fault_threshold)
        {
            *delay -= fault_shift;
        }
    }
    physics.FaultFlags = Bits & 0xff;
}

void TDynamicObject::ReceiveRadioStop()
{
    // The null tests must come first, because the later conditions read the physics object.
    if (OwnDriver == nullptr || Physics == nullptr || !Physics->SecuritySystem.RadioStopEnabled() || !Physics->Radio)
    {
        return;
    }
    driver::handle_command(*OwnDriver, "Emergency_brake", 1.0, 1.0, &Position, 10);
    if (!AIControlled)
    {
        audio::Transcripts.add("!! RADIO-STOP !!", 0.f, 10.f);
    }
}
