#pragma once

// A cab gauge: one sub-model of a cab model moved by a number. Needles, drums and digit counters of the
// instruments, and the levers, knobs, buttons and switches the driver works, are all gauges.
//
// The gauge keeps the value the cab wants to show (the desired value) and the value it shows now (the shown value),
// which follows the desired one over the smoothing time (friction, in seconds). The shown value v drives the
// sub-model through the animation value
//     offset + v × scale                                          with a fixed scale, or
//     offset + v × (c × second scale + (1 − c) × scale)           with a variable one, c = v / scale limit in 0..1;
// as turns about (0, 1, 0) (rotate, wiper), metres along z (translate), or the digits of a ten-digit counter.
// A second, lit sub-model ("<name>_on") shows instead of the plain one while the lit-state source is on and the
// lamps have power. A gauge may take its value from a variable elsewhere (a flag or a number of the vehicle or the
// cab), and plays its own sounds as it moves.
//
// Per simulation step the cab calls, in this order: UpdateValue or UpdateFromBoundValue (when the value changes),
// then Update. Main thread only.

#include <array>
#include <map>
#include <optional>
#include <string>

#include <glm/vec3.hpp>

#include "audio/sound_source.h"

class cParser;
class TDynamicObject;
class TSubModel;

// The soundproofing factors a block entry gives for its sounds, when it gives them.
using gauge_soundproofing = std::optional<std::array<float, 6>>;

class TCabGauge
{
public:
    // Animation types.
    static constexpr int animation_none = 0;
    static constexpr int animation_rotate = 1;
    static constexpr int animation_translate = 2;
    static constexpr int animation_wiper = 3;
    static constexpr int animation_digits = 4;

    // Reads the entry that follows the gauge's key, in its plain form
    //     name animation scale offset friction [scale-limit second-scale]
    // or its block form
    //     { Name animation scale offset friction [scale-limit second-scale] attributes... }
    // finds the sub-models in the vehicle's cab model, then its interior model, and sets the gauge up. Factor
    // multiplies both scales. A missing sub-model is logged; the gauge then works without animation.
    void Load(cParser& Parser, TDynamicObject* Vehicle, double Factor = 1.0);
    // One attribute of a block entry; false at its end.
    bool LoadAttribute(cParser& Parser, gauge_soundproofing& Soundproofing);
    // Sets the gauge up without a parser.
    void Init(TSubModel* SubModel, TSubModel* LitSubModel, int Animation, float Scale, float Offset, float Friction,
              float Value, float ScaleLimit = -1.f, float SecondScale = -1.f, bool VariableScale = false);

    void AssignBool(bool const* Flag);
    void AssignDouble(double const* Value);
    void AssignFloat(float const* Value);
    void AssignInt(int const* Value);
    void AssignLitState(bool const* Flag);

    // Sets the desired value and sounds the move: the position sound of a whole value, else the increase or the
    // decrease sound. True when the value was already there (to a hundredth) or a sound played.
    bool UpdateValue(float Value);
    // The same; when no sound of the gauge's own played, the fallback plays when it has something to play.
    bool UpdateValue(float Value, sound_source& Fallback);
    // Desired and shown value at once, silently.
    void PutValue(float Value);
    // The bound variable's value as the desired value (a flag as 1 or 0); nothing without a binding.
    void UpdateFromBoundValue();
    // One step: the shown value follows the desired one, the lit state follows its source, the sub-models move.
    void Update(bool LampPower);

    float GetValue() const { return m_value; }
    float GetDesiredValue() const { return m_desired; }
    int Type() const { return m_type; }
    float AnimationValue() const;
    // The sub-model's model-space position, or the origin without one.
    glm::vec3 Position() const;

    TSubModel* SubModel() const { return m_submodel; }
    TSubModel* LitSubModel() const { return m_submodelon; }
    int Animation() const { return m_animation; }
    bool LitState() const { return m_lit; }
    int PlayFlags() const { return m_playflags; }
    sound_source& SoundIncrease() { return m_soundinc; }
    sound_source& SoundDecrease() { return m_sounddec; }
    sound_source& SoundOn() { return m_soundon; }
    sound_source& SoundOff() { return m_soundoff; }
    // The position sound of the whole value, or null.
    sound_source* PositionSound(int Value);

private:
    void Animate(TSubModel* SubModel, float Value) const;
    // The sounds the gauge keeps, position sounds included.
    template <typename Visit>
    void ForEachSound(Visit Visitor);

    TSubModel* m_submodel{nullptr};
    TSubModel* m_submodelon{nullptr};
    int m_animation{animation_none};
    int m_type{1}; // 1 toggle, 2 push, 3 push-toggle, 6 delayed
    float m_friction{0.f};
    float m_desired{0.f};
    float m_value{0.f};
    float m_offset{0.f};
    float m_scale{1.f};
    float m_scale2{-1.f};
    float m_scalelimit{-1.f};
    bool m_variablescale{false};
    char m_binding{'\0'}; // 'b', 'd', 'f', 'i' or none
    void const* m_bound{nullptr};
    bool m_lit{false};
    bool const* m_litsource{nullptr};
    int m_playflags{0};
    sound_source m_soundtemplate{sound_placement::internal, 7.5f};
    sound_source m_soundon{m_soundtemplate};
    sound_source m_soundoff{m_soundtemplate};
    sound_source m_soundinc{m_soundtemplate};
    sound_source m_sounddec{m_soundtemplate};
    std::map<int, sound_source> m_soundpositions;
};
