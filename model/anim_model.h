#pragma once

// Scenery models: the "model" node of a scenery, one placed copy of a shared model (model_cache.h) with its own
// orientation, replaceable skins or display text, up to eight switchable lights, four season variants and the
// animation containers that turn and shift its named sub-models. Lights, seasons and containers act on the shared
// sub-models just before the copy is drawn (Prepare), so each copy shows its own state.
//
// Light states: with m the integer part and f the fractional part of |state|: m 0 off, m 1 on (both fading when the
// model has transitions), with f of 0.01 or more blinking (m 0: period f; m 1: the default rhythm, on for the
// fraction f), m 2 blinking (f below 0.01 the default rhythm, else f blinks a second), m 3 and 4 on in the dark below
// a threshold (state - m, or 0.325 for a state of exactly 3 or 4), m 4 also off from 01:00 to 04:59. A negative
// blinking state runs its phase backwards. States of 5 and more, and states that are no number, are off.

#include <array>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "model/skin_set.h"
#include "scene/named_table.h"
#include "scene/scene_node.h"

class basic_event;
class cParser;
class TModel3d;
class TSubModel;

// The animation of one named sub-model of one scenery model: turns and shifts it towards a target at a speed and
// queues its end event when the target is reached. Always owned through shared references: the model's list holds
// one, events hold weak ones.
class TAnimContainer
{
public:
    static constexpr std::uint32_t flag_rotation = 1;
    static constexpr std::uint32_t flag_translation = 2;
    static constexpr std::uint32_t flag_active = 0x80000000; // registered in the active list

    static std::shared_ptr<TAnimContainer> Make(TSubModel* SubModel);

    // Start a movement towards the target; a new start replaces the target and the speed of a running one. A
    // container with an end event registers itself in the active list, once.
    void StartRotation(glm::dvec3 const& Target, double Speed);
    void StartTranslation(glm::dvec3 const& Target, double Speed);
    void SetEndEvent(basic_event* Event) { endEvent = Event; }
    // One step with the frame's simulation time step; an arrival queues the end event.
    void Update();
    // Hands the current angles and offset to the sub-model for the current instance.
    void Prepare();

    std::weak_ptr<TAnimContainer> self;
    glm::dvec3 rotation{0.0}; // degrees about x, y and z
    glm::dvec3 rotationTarget{0.0};
    double rotationSpeed{0.0}; // degrees per second; 0: no rotation running
    glm::dvec3 translation{0.0}; // metres
    glm::dvec3 translationTarget{0.0};
    double translationSpeed{0.0}; // metres per second; 0: no translation running
    TSubModel* subModel{nullptr}; // not owned
    std::uint32_t flags{0};
    basic_event* endEvent{nullptr}; // not owned

private:
    void register_active();
};

// What a light slot shows, as the map reads it.
struct light_info
{
    std::optional<glm::vec3> colour;
    float level{0.f};
    float state{0.f};
};

class TAnimModel final : public scene::basic_node
{
public:
    static constexpr int light_slots = 8;

    explicit TAnimModel(scene::node_data const& Nodedata);
    // its smoke sources are detached, to fade out where they are
    ~TAnimModel() override;

    // Reads the model's part of the node after its location and angle: the model file, the skin and the keywords up
    // to "endmodel". Always true.
    bool ReadNode(cParser& Parser);
    // Per-frame light and animation step; runs once per frame number however often the model is drawn.
    void Animate(int Frame);
    // Applies the season, the lights and the containers to the shared model just before it is drawn.
    void Prepare();

    // An empty name gives the first container (none when there is none, nothing is made); otherwise the container
    // of the sub-model of exactly that name, made on first use; none when the model has no such sub-model.
    std::shared_ptr<TAnimContainer> ContainerFor(std::string const& Name);
    std::shared_ptr<TAnimContainer> AddContainer(std::string const& Name);
    // Slots of 8 and above are ignored.
    void SetLightState(int Slot, float Value);
    // Nothing for a slot past the lights or without light sub-models.
    std::optional<light_info> LightInfo(int Slot) const;
    // The slot is clamped to 1..4.
    void SetSkinSlot(int Slot, material_handle Material);
    // The model's flag word, with the translucency bits of the replaceable skins folded in when skin 1 is set.
    std::uint32_t RenderFlags() const;
    int TopSubModelCount() const;
    TSubModel* TopSubModelAt(int N) const;

    // Steps the containers that wait to arrive with an end event; once per simulation step.
    static void UpdateActiveContainers();
    // The entries of the active list, those of containers that have gone until the next update among them.
    static std::size_t ActiveContainerCount();

    std::vector<std::shared_ptr<TAnimContainer>> containers;
    TModel3d* model{nullptr}; // from the model cache; null when missing or "notload"
    glm::vec3 angles{0.f};    // degrees; y about the vertical axis
    skin_set skinSet{0x30300030, {}, 0};
    std::string displayText;
    int lightCount{0};
    std::array<TSubModel*, light_slots> lightOn{};
    std::array<TSubModel*, light_slots> lightOff{};
    std::array<TSubModel*, 4> seasonVariants{}; // winter, spring, summer, autumn
    std::array<float, light_slots> lightStates{};
    std::array<glm::vec3, light_slots> lightColours;
    std::array<float, light_slots> lightTimers{};
    std::array<float, light_slots> lightLevels;
    float onTime{0.5f};
    float offTime{0.5f};
    bool transition{true};
    int lastFrame{0};

protected:
    float compute_radius() override;
    void export_text(std::ostream& Output) const override;

private:
    void LoadModel(std::string const& Name, std::string const& Skin);
    void ApplySeason();
    // the light level of one slot after a step of dt seconds
    float step_light(int Slot, double Dt);
};

namespace simulation
{

// The scenery models of the scenario, which it owns; found by name.
class instance_table : public named_table<TAnimModel>
{
public:
    // Deletes the model, leaving its slot empty, so that its name finds nothing; nothing for a model not held.
    void erase(TAnimModel const* Model)
    {
        for (auto& slot : m_items)
        {
            if (slot.get() == Model)
            {
                slot.reset();
                return;
            }
        }
    }
    // The scenario ends: every model goes.
    void clear()
    {
        m_names.clear();
        m_items.clear();
    }
};

extern instance_table Instances;

} // namespace simulation
