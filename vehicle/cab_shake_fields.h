#pragma once

// The cab shake of the vehicle the user sits in, and the vehicle services around it. The appearance file's
// "mechspring:", "enginespring:" and "huntingspring:" replace the defaults.

#include <array>
#include <string_view>

#include <glm/vec3.hpp>

#include "core/random.h"

struct cab_shake_fields
{
    spring_damper ShakeSpring{0.01, 125.0, 0.002, 125.f, 0.002f}; // pulls the shake offset back
    std::array<double, 3> ShakeScale{0.2, 0.2, 0.1};              // random jolt amplitude per axis
    double ShakeLimit{2.0};                            // largest vertical offset before the vertical velocity turns
    std::array<double, 2> ShakeAngleFactor{0.05, 0.1}; // of the two view tilt angles
    // the engine's vibration: from the start speed (rev/s) it rises, from the fade speed it fades
    float EngineShakeAmplitude{2.f};
    float EngineShakeStart{1.5f};
    float EngineShakeRise{0.3f}; // per rev/s above the start
    float EngineShakeFade{10.f};
    float EngineShakeFadeRate{0.5f}; // per rev/s above the fade speed
    // the bogies' hunting, growing to full strength over the speed band (km/h); a minimum of 0, or a band of no
    // width, disables it
    float HuntingAmplitude{1.f};
    float HuntingFrequency{1.f};
    float HuntingSpeedMin{0.f};
    float HuntingSpeedMax{0.f};
    float HuntingPhase{0.f}; // degrees
    bool HuntingActive{false};
    glm::dvec3 ShakeVelocity{0.0};
    glm::dvec3 ShakeOffset{0.0};
};

// The labels of the vehicle page of the debug panel: the induction-motor parameters' labels, then those of the
// braking values of the vehicle's physics object.
extern std::array<std::string_view, 29> const DebugValueLabels;
