/*
 * Turns one cab entry from the definition text into a control, pointer or counter that moves
 * submodels of the vehicle and plays sounds. Loading parses the entry, finds the submodels and
 * passes the result to Init, which resets the motion state and places the sounds. After that,
 * UpdateValue or a bound variable sets the target m_desired and triggers the sounds, while Update
 * moves the shown value m_value towards that target and poses the submodels. Submodels and bound
 * variables are held as plain pointers, so they must outlive their use here.
 */
#include "cab/cab_gauge.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "core/parser.h"
#include "core/timer.h"
#include "model/model3d.h"
#include "vehicle/cab_switch.h"
#include "vehicle/dynamic_object.h"

namespace
{

constexpr char const* entry_breaks = "\n\r\t ;";
constexpr char const* attribute_breaks = "\n\r\t ,;";
// Brackets and commas count as separators here, so a list written as [ 1, 2, 3 ] yields bare
// numbers.
constexpr char const* soundproofing_breaks = "\n\r\t ,;[]";
constexpr glm::vec3 rotation_axis{0.f, 1.f, 0.f};

// Gives 0 when no token is left, so a caller can't tell a missing number from a written zero.
float read_float(cParser& Parser, char const* Breaks = entry_breaks)
{
    float value = 0.f;
    if (Parser.fetchTokens(1, false, Breaks))
    {
        Parser.takeFloat(value);
    }
    return value;
}

// The "var" words map to the same motion as their plain forms; Load handles their second scale
// separately. An unknown word gives a gauge that still tracks its value and plays sounds but moves
// nothing.
int animation_of(std::string const& Word)
{
    if (Word == "rot" || Word == "rotvar")
    {
        return TCabGauge::animation_rotate;
    }
    if (Word == "mov" || Word == "movvar")
    {
        return TCabGauge::animation_translate;
    }
    if (Word == "wip")
    {
        return TCabGauge::animation_wiper;
    }
    if (Word == "dgt")
    {
        return TCabGauge::animation_digits;
    }
    return TCabGauge::animation_none;
}

// Any word not listed, including an empty one, falls back to type 1.
int control_type_of(std::string const& Word)
{
    if (Word == "push" || Word == "impulse" || Word == "return")
    {
        return 2;
    }
    if (Word == "delayed")
    {
        return 6;
    }
    if (Word == "pushtoggle")
    {
        return 3;
    }
    return 1;
}

// The first of the names found in the cab model, then in the interior model.
TSubModel* find_in_cab(TDynamicObject const* Vehicle, std::initializer_list<std::string> Names)
{
    if (Vehicle == nullptr)
    {
        return nullptr;
    }
    // The model is the outer loop, so every name is tried in the cab model before the interior
    // model gets a turn.
    for (TModel3d const* model : {Vehicle->CabModel, Vehicle->InteriorModel})
    {
        if (model == nullptr)
        {
            continue;
        }
        for (auto const& name : Names)
        {
            if (auto* found = model->FindSubModel(name))
            {
                return found;
            }
        }
    }
    return nullptr;
}

// Guards the digit arithmetic in Animate: a name that passes gives a place from 0 to 9, which
// stays inside the ten characters of counter_text.
bool starts_with_digit(TSubModel const& Node)
{
    return !Node.name.empty() && Node.name.front() >= '0' && Node.name.front() <= '9';
}

// What the counter shows of the value: ten characters, the value's whole part with zeros in front. The value is
// kept within what ten characters can show; NaN shows as 0.
std::string counter_text(float Value)
{
    // NaN has to go before the clamp, which would let it through to the integer conversion below,
    // where it is undefined.
    double whole = std::isnan(Value) ? 0.0 : std::floor(static_cast<double>(Value));
    whole = std::clamp(whole, -999'999'999.0, 9'999'999'999.0);
    // Nine zeros are enough, because to_string gives at least one character. For 123 the text is
    // "000000000123", and its last ten characters are "0000000123".
    std::string const text = std::string(9, '0') + std::to_string(static_cast<std::int64_t>(whole));
    return text.substr(text.size() - 10);
}

} // namespace

// Reads name, motion word, scale, offset and friction in that order, then limit and second scale
// for the "var" words. An opening brace before the name means that attributes follow up to the
// closing brace; without it they are not looked for. Factor multiplies both scales but neither the
// offset nor the limit.
void TCabGauge::Load(cParser& Parser, TDynamicObject* Vehicle, double Factor)
{
    std::string name = Parser.readString(true, entry_breaks);
    bool const block = name == "{";
    if (block)
    {
        name = Parser.readString(false, entry_breaks);
    }
    std::string const word = Parser.readString(true, entry_breaks);
    float const scale = read_float(Parser);
    float const offset = read_float(Parser);
    float const friction = read_float(Parser);
    bool const variable = word == "rotvar" || word == "movvar";
    float limit = -1.f;
    float scale2 = -1.f;
    if (variable)
    {
        limit = read_float(Parser);
        scale2 = read_float(Parser);
    }
    if (block)
    {
        gauge_soundproofing soundproofing;
        while (LoadAttribute(Parser, soundproofing))
        {
        }
        // Applied after the whole block is read, since the soundproofing may be written before the
        // sounds it covers. A sound that already has its own keeps it.
        if (soundproofing)
        {
            ForEachSound(
                [&](sound_source& Sound)
                {
                    if (!Sound.soundproofing())
                    {
                        Sound.soundproofing(*soundproofing);
                    }
                });
        }
    }
    ForEachSound([&](sound_source& Sound) { Sound.owner(Vehicle); });

    // A control may be modelled as one submodel, or as a pair ending in "_off" and "_on" that
    // Update swaps. A missing main submodel is logged, yet Init still runs, so values and sounds
    // keep working without it.
    auto* const submodel = find_in_cab(Vehicle, {name, name + "_off"});
    if (submodel == nullptr)
    {
        log_missing_submodel(name, Vehicle);
    }
    auto* const lit = find_in_cab(Vehicle, {name + "_on"});
    Init(submodel, lit, animation_of(word), static_cast<float>(scale * Factor), offset, friction, 0.f, limit,
         variable ? static_cast<float>(scale2 * Factor) : scale2, variable);
}

// Handles one attribute and returns false at the closing brace or the end of the text, which ends
// the loop in Load. An unknown word returns true and is passed over.
bool TCabGauge::LoadAttribute(cParser& Parser, gauge_soundproofing& Soundproofing)
{
    std::string const key = Parser.readString(true, attribute_breaks);
    if (key.empty() || key == "}")
    {
        return false;
    }
    if (key == "type:")
    {
        m_type = control_type_of(Parser.readString(true, attribute_breaks));
    }
    else if (key == "soundinc:" || key == "sounddec:" || key == "soundon:" || key == "soundoff:")
    {
        auto& sound = key == "soundinc:" ? m_soundinc
                      : key == "sounddec:" ? m_sounddec
                      : key == "soundon:"  ? m_soundon
                                           : m_soundoff;
        sound.deserialize(Parser, 0, 0, 100);
    }
    else if (key == "soundproofing:")
    {
        std::array<float, 6> factors{};
        for (auto& factor : factors)
        {
            factor = read_float(Parser, soundproofing_breaks);
        }
        Soundproofing = factors;
    }
    else if (key.rfind("sound", 0) == 0)
    {
        auto const first = key.find_first_of("-1234567890");
        if (first != std::string::npos)
        {
            // Cuts out the number of the key: "sound-1:" gives -1 and "sound2:" gives 2. The
            // search returns npos when the number ends the key, hence the cap at its size.
            auto const last = std::min(key.find_first_not_of("-1234567890", first), key.size());
            int position = 0;
            auto const [end, error] = std::from_chars(key.data() + first, key.data() + last, position);
            // the definition is read in any case, so that its words are not taken for attributes; a key whose
            // characters make no number keeps no sound
            sound_source sound{m_soundtemplate};
            sound.deserialize(Parser, 0, 0, 100);
            // The first sound given for a position wins; a later duplicate is read and dropped.
            if (error == std::errc{} && m_soundpositions.find(position) == m_soundpositions.end())
            {
                m_soundpositions.emplace(position, std::move(sound));
            }
        }
    }
    return true;
}

void TCabGauge::Init(TSubModel* SubModel, TSubModel* LitSubModel, int Animation, float Scale, float Offset,
                     float Friction, float Value, float ScaleLimit, float SecondScale, bool VariableScale)
{
    m_submodel = SubModel;
    m_submodelon = LitSubModel;
    m_animation = Animation;
    m_scale = Scale;
    m_offset = Offset;
    m_friction = Friction;
    // Shown value and target start equal, so the gauge begins at rest.
    m_value = Value;
    m_desired = Value;
    m_scalelimit = ScaleLimit;
    m_scale2 = SecondScale;
    m_variablescale = VariableScale;
    for (auto* node : {m_submodel, m_submodelon})
    {
        if (node == nullptr)
        {
            continue;
        }
        if (m_animation == animation_digits)
        {
            // A counter turns its digit drums one by one, so the flag goes on those children and
            // not on the node that holds them.
            for (auto* child = node->child; child != nullptr; child = child->next)
            {
                if (starts_with_digit(*child))
                {
                    child->flags |= submodel_flag::animated;
                }
            }
        }
        else
        {
            node->flags |= submodel_flag::animated;
        }
    }
    auto const position = Position();
    ForEachSound(
        [&](sound_source& Sound)
        {
            // A zero offset stands for "not placed". Without a submodel Position is zero too, so
            // the sound then stays unplaced.
            if (Sound.offset() == glm::vec3(0.f))
            {
                Sound.offset(position);
            }
        });
}

// The type tag and the pointer must change together, because UpdateFromBoundValue picks its cast
// by the tag. There is one binding at a time, and the last Assign call for a value replaces the
// earlier one.
void TCabGauge::AssignBool(bool const* Flag)
{
    m_binding = 'b';
    m_bound = Flag;
}

void TCabGauge::AssignDouble(double const* Value)
{
    m_binding = 'd';
    m_bound = Value;
}

void TCabGauge::AssignFloat(float const* Value)
{
    m_binding = 'f';
    m_bound = Value;
}

void TCabGauge::AssignInt(int const* Value)
{
    m_binding = 'i';
    m_bound = Value;
}

// Separate from the value binding, so a gauge can follow a value and a lamp state at once.
void TCabGauge::AssignLitState(bool const* Flag)
{
    m_litsource = Flag;
}

sound_source* TCabGauge::PositionSound(int Value)
{
    auto const found = m_soundpositions.find(Value);
    return found != m_soundpositions.end() ? &found->second : nullptr;
}

// Sets a new target and picks its sound: the one for that exact position first, otherwise the
// increase or decrease sound. True means nothing more is to be played, either because a sound was
// started or because the target did not change; false lets the overload below use its fallback.
bool TCabGauge::UpdateValue(float Value)
{
    // compared to a hundredth, in double precision: rounding a value that is not finite or too large to an integer
    // would be undefined
    double const hundredths = std::round(static_cast<double>(Value) * 100.0);
    // From a target of 1, a value of 1.004 also rounds to 100 hundredths, so it is dropped and the
    // old target stays.
    if (hundredths == std::round(static_cast<double>(m_desired) * 100.0))
    {
        return true;
    }
    m_desired = Value;
    // A value of 2.5 gives 250 and a remainder of 50, so it is between positions and has no
    // position sound. For NaN and infinity the remainder is NaN, which also differs from zero and
    // keeps them away from the integer cast.
    if (std::fmod(hundredths, 100.0) != 0.0)
    {
        m_playflags = 2;
    }
    else if (double const whole = hundredths / 100.0;
             whole >= std::numeric_limits<int>::min() && whole <= std::numeric_limits<int>::max())
    {
        if (auto* sound = PositionSound(static_cast<int>(whole)))
        {
            sound->play(0);
            return true;
        }
    }
    sound_source* sound = nullptr;
    // Direction is judged from the shown value, not the previous target. A lever seen at 0.4 on
    // its way to 1 and sent back to 0 plays the decrease sound.
    if (Value > m_value)
    {
        sound = &m_soundinc;
    }
    else if (Value < m_value)
    {
        sound = &m_sounddec;
    }
    if (sound == nullptr || sound->empty())
    {
        return false;
    }
    sound->play(static_cast<std::uint32_t>(m_playflags));
    return true;
}

bool TCabGauge::UpdateValue(float Value, sound_source& Fallback)
{
    if (UpdateValue(Value))
    {
        return true;
    }
    if (Fallback.empty())
    {
        return false;
    }
    Fallback.play(static_cast<std::uint32_t>(m_playflags));
    return true;
}

// Jumps to the value at once, with no sound and no gradual movement.
void TCabGauge::PutValue(float Value)
{
    m_desired = Value;
    m_value = Value;
}

// Goes through UpdateValue, so a change in the bound variable sounds like a direct one. The result
// is ignored, so no fallback sound is played from here.
void TCabGauge::UpdateFromBoundValue()
{
    if (m_bound == nullptr)
    {
        return;
    }
    switch (m_binding)
    {
    case 'b':
        UpdateValue(*static_cast<bool const*>(m_bound) ? 1.f : 0.f);
        break;
    case 'd':
        UpdateValue(static_cast<float>(*static_cast<double const*>(m_bound)));
        break;
    case 'f':
        UpdateValue(*static_cast<float const*>(m_bound));
        break;
    case 'i':
        UpdateValue(static_cast<float>(*static_cast<int const*>(m_bound)));
        break;
    default:
        break;
    }
}

void TCabGauge::Update(bool LampPower)
{
    if (m_value != m_desired)
    {
        float const dt = static_cast<float>(timer_sim_delta());
        // Each step covers dt / m_friction of the remaining way: with friction 0.5 and a step of
        // 0.05 s, a tenth. The condition keeps that share below one half, so the pointer can't
        // overshoot; with a longer step or no friction it goes straight to the target.
        if (m_friction > 0.f && m_friction * 0.5f > dt)
        {
            m_value += (m_desired - m_value) * dt / m_friction;
            // The approach shrinks with every step and might not arrive by itself, so the last bit
            // is closed here.
            if (std::abs(m_desired - m_value) <= 0.0001f)
            {
                m_value = m_desired;
            }
        }
        else
        {
            m_value = m_desired;
        }
    }
    bool const lit = LampPower && m_litsource != nullptr && *m_litsource;
    // Compared with the last state so that the sound plays once per change. Losing lamp power
    // counts as switching off.
    if (lit != m_lit)
    {
        (lit ? m_soundon : m_soundoff).play(0);
        m_lit = lit;
    }
    // Without a lit submodel the main one is left visible whatever the lamp state.
    if (m_submodelon != nullptr)
    {
        m_submodelon->visible = lit ? 1 : 0;
        if (m_submodel != nullptr)
        {
            m_submodel->visible = lit ? 0 : 1;
        }
    }
    float const value = AnimationValue();
    // Both submodels are posed, the hidden one too, so the pair matches when the lamp state swaps
    // them.
    Animate(m_submodel, value);
    Animate(m_submodelon, value);
}

// With a variable scale, the factor slides from m_scale at 0 to m_scale2 at the limit and stays
// there beyond it. For scales 0.1 and 0.2, limit 10, offset 0 and value 5, the share is 0.5, the
// factor 0.15 and the result 0.75.
float TCabGauge::AnimationValue() const
{
    if (!m_variablescale)
    {
        return m_offset + m_value * m_scale;
    }
    float const share = std::clamp(m_value / m_scalelimit, 0.f, 1.f);
    return m_offset + m_value * (share * m_scale2 + (1.f - share) * m_scale);
}

// Zero doubles as "no position": the cab's sound placement then falls back to the box centre.
glm::vec3 TCabGauge::Position() const
{
    return m_submodel != nullptr ? m_submodel->ModelSpacePosition(1.f) : glm::vec3(0.f);
}

void TCabGauge::Animate(TSubModel* SubModel, float Value) const
{
    if (SubModel == nullptr)
    {
        return;
    }
    switch (m_animation)
    {
    case animation_rotate:
        // Rotation is given in full turns: a scale of 0.1 at position 3 gives 0.3, which is 108
        // degrees.
        SubModel->AnimRotate(rotation_axis, Value * 360.f);
        break;
    case animation_translate:
        SubModel->AnimTranslate({0.f, 0.f, Value});
        break;
    case animation_wiper:
        SubModel->AnimRotate(rotation_axis, Value * 360.f);
        if (auto* arm = SubModel->child)
        {
            arm->AnimRotate(rotation_axis, Value * 360.f);
            if (auto* blade = arm->child)
            {
                blade->AnimRotate(rotation_axis, Value * 360.f);
            }
        }
        break;
    case animation_digits:
    {
        std::string const text = counter_text(Value);
        for (auto* child = SubModel->child; child != nullptr; child = child->next)
        {
            if (starts_with_digit(*child))
            {
                // The digit in the name is the power of ten: "0" takes the last character, the
                // units, and "9" the first. Each drum has ten faces 36 degrees apart, so a shown 3
                // turns it by -108 degrees.
                char const shown = text[9 - (child->name.front() - '0')];
                child->AnimRotate(rotation_axis, static_cast<float>(shown - '0') * -36.f);
            }
        }
        break;
    }
    default:
        break;
    }
}

// Position sounds are visited as they stand in the map at the time of the call, so settings meant
// for all sounds must be applied after the attributes are read.
template <typename Visit>
void TCabGauge::ForEachSound(Visit Visitor)
{
    for (auto* sound : {&m_soundinc, &m_sounddec, &m_soundon, &m_soundoff})
    {
        Visitor(*sound);
    }
    for (auto& [position, sound] : m_soundpositions)
    {
        Visitor(sound);
    }
}
