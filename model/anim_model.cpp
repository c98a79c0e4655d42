/*
 * Turns a scenery's model entry into a placed copy and drives its lights and moving sub-models.
 * ReadNode loads the shared model first, since the light slots found in it bound the light lists
 * that follow. Animate then turns light states into levels and moves the containers without an end
 * event, while UpdateActiveContainers moves the registered ones. Neither touches a sub-model:
 * Prepare writes levels, colours, angles and offsets into the shared tree, so it has to run right
 * before this copy is drawn, or another copy's values show.
 */
#include "model/anim_model.h"

#include <algorithm>
#include <cmath>
#include <ostream>
#include <stdexcept>

#include "core/globals.h"
#include "core/log.h"
#include "core/parser.h"
#include "core/scenario_clock.h"
#include "core/timer.h"
#include "core/utilities.h"
#include "gfx/renderer.h"
#include "model/model3d.h"
#include "model/model_cache.h"
#include "model/model_hooks.h"
#include "model/particles.h"

namespace simulation
{

instance_table Instances;

} // namespace simulation

namespace
{

constexpr char const* delimiters = "\n\r\t ;";

// the containers that wait to arrive with an end event, in the order they first moved
std::vector<std::weak_ptr<TAnimContainer>>& active_containers()
{
    static std::vector<std::weak_ptr<TAnimContainer>> list;
    return list;
}

// Tells where a list of light values ends, as the lists carry no count. An empty token ends it
// too, so that input cut off inside a list does not keep ReadNode looping.
bool is_keyword(std::string const& Token)
{
    return Token.empty() || Token == "endmodel" || Token == "lights" || Token == "lightcolors" || Token == "angles" ||
           Token == "notransition";
}

void queue_end_event(basic_event* Event)
{
    if (Event != nullptr && model_hooks::installed().queue_event != nullptr)
    {
        model_hooks::installed().queue_event(*Event);
    }
}

std::string two_digits(int Value)
{
    return Value < 10 ? "0" + std::to_string(Value) : std::to_string(Value);
}

// The integer and fractional parts of a light state's magnitude; a state that is no finite number counts as one
// past the defined states.
std::pair<float, float> state_parts(float State)
{
    if (!std::isfinite(State))
    {
        return {5.f, 0.f};
    }
    // The sign is dropped here: -2.25 gives {2, 0.25}. step_light reads the direction of the
    // blinking from the state itself.
    float const magnitude = std::fabs(State);
    float const whole = std::floor(magnitude);
    return {whole, magnitude - whole};
}

} // namespace

// --- containers ---

std::shared_ptr<TAnimContainer> TAnimContainer::Make(TSubModel* SubModel)
{
    auto container = std::make_shared<TAnimContainer>();
    // register_active hands this weak reference to the active list. It can be set only once a
    // shared owner exists, hence here and not in a constructor.
    container->self = container;
    container->subModel = SubModel;
    return container;
}

// Adds a container with an end event to the list that UpdateActiveContainers walks. Flag and entry
// both stay after arrival, so a later start adds no second entry, which would step the container
// twice in a pass. The end event has to be set before the start: Animate passes over a container
// that has one, and registration happens only here.
void TAnimContainer::register_active()
{
    if (endEvent != nullptr && (flags & flag_active) == 0)
    {
        active_containers().push_back(self);
        flags |= flag_active;
    }
}

void TAnimContainer::StartRotation(glm::dvec3 const& Target, double Speed)
{
    rotationTarget = Target;
    rotationSpeed = Speed;
    flags |= flag_rotation;
    register_active();
}

void TAnimContainer::StartTranslation(glm::dvec3 const& Target, double Speed)
{
    translationTarget = Target;
    translationSpeed = Speed;
    flags |= flag_translation;
    register_active();
}

void TAnimContainer::Update()
{
    if (subModel == nullptr)
    {
        return;
    }
    double const dt = timer_sim_delta();
    if (translationSpeed != 0.0)
    {
        glm::dvec3 const difference = translationTarget - translation;
        double const squared = glm::dot(difference, difference);
        if (squared >= 0.0001)
        {
            // The unit vector towards the target times the way covered in this step: 1 m away at
            // 0.5 m/s and 0.1 s gives 0.05 m. A step as long as the rest or longer lands on the
            // target instead of passing it.
            glm::dvec3 const step = difference / std::sqrt(squared) * (translationSpeed * dt);
            if (squared > glm::dot(step, step))
            {
                translation += step;
            }
            else
            {
                translation = translationTarget;
            }
        }
        else
        {
            // arrival is noticed one step after the target was reached
            translation = translationTarget;
            // Cleared before the event is queued: an event that runs at once may start the next
            // movement, whose speed must not be wiped afterwards.
            translationSpeed = 0.0;
            if (glm::dot(translationTarget, translationTarget) <= 0.0001)
            {
                flags &= ~flag_translation;
            }
            queue_end_event(endEvent);
        }
    }
    if (rotationSpeed != 0.0)
    {
        bool moving = false;
        for (int axis = 0; axis < 3; ++axis)
        {
            double const difference = rotationTarget[axis] - rotation[axis];
            double const sign = difference > 0.0 ? 1.0 : (difference < 0.0 ? -1.0 : 0.0);
            double const step = dt * sign * std::fabs(rotationSpeed);
            // An axis already at its target has a difference and a step of 0, passes this test and
            // does not count as moving. Unlike the translation, a turn arrives in the same step
            // that reaches the target.
            if (std::fabs(step) >= std::fabs(difference))
            {
                rotation[axis] = rotationTarget[axis];
            }
            else
            {
                rotation[axis] += step;
                moving = true;
            }
        }
        if (rotationSpeed > 0.0)
        {
            // a target beyond a full turn is never reached by a positive speed: the angle keeps turning
            for (int axis = 0; axis < 3; ++axis)
            {
                // 359 plus a step of 2 becomes 1. With a negative speed the angle is not wrapped,
                // so a target of 720 is reached after two full turns.
                rotation[axis] = std::fmod(rotation[axis], 360.0);
            }
        }
        if (rotation.x == 0.0 && rotation.y == 0.0 && rotation.z == 0.0)
        {
            flags &= ~flag_rotation;
        }
        if (!moving)
        {
            rotationSpeed = 0.0;
            queue_end_event(endEvent);
        }
    }
}

void TAnimContainer::Prepare()
{
    if (subModel == nullptr)
    {
        return;
    }
    if ((flags & flag_rotation) != 0)
    {
        subModel->AnimRotateXYZ(rotation.x, rotation.y, rotation.z);
    }
    if ((flags & flag_translation) != 0)
    {
        subModel->AnimTranslateD(translation);
    }
}

// --- the model ---

TAnimModel::TAnimModel(scene::node_data const& Nodedata) : basic_node(Nodedata)
{
    // A negative red marks a colour that was not given; LightInfo and TSubModel::FindLightColour
    // then fall back on the sub-model's own.
    lightColours.fill(glm::vec3(-1.f));
    // Animate passes over slots in states 3 and 4, so they need a full level from the start to
    // shine when Prepare shows them.
    lightLevels.fill(1.f);
}

TAnimModel::~TAnimModel()
{
    simulation::Particles.detach(this);
}

bool TAnimModel::ReadNode(cParser& Parser)
{
    std::string name = Parser.readString(true, delimiters);
    replace_slashes(name);
    std::string skin = Parser.readString(false, delimiters);
    replace_slashes(skin);
    // Has to come before the keywords: it sets lightCount, and without a model that stays 0 and
    // the light values below are read and dropped.
    LoadModel(name, skin);

    auto const next = [&]() { return Parser.readString(true, delimiters); };
    std::string token;
    // A value list ends by reading the keyword after it, which stays in token for the tests
    // further down in the same pass. That is why these are separate tests in this order and not an
    // else chain.
    do
    {
        token = next();
        if (token == "lights")
        {
            int index = 0;
            for (token = next(); !is_keyword(token); token = next(), ++index)
            {
                if (index >= lightCount)
                {
                    continue;
                }
                try
                {
                    // Throws on a word that is no number; the slot then keeps its state and the
                    // next value still goes to the next slot. "nan" and "inf" are accepted here
                    // and dealt with by state_parts.
                    lightStates[index] = std::stof(token);
                }
                catch (std::logic_error const&)
                {
                    write_error_log("Bad model: light state \"" + token + "\" of model \"" + name + "\" in file \"" +
                                    Parser.currentFileName() + "\" (line " + std::to_string(Parser.currentLine()) +
                                    ") is not a number");
                }
            }
        }
        if (token == "lightcolors")
        {
            int index = 0;
            for (token = next(); !is_keyword(token); token = next(), ++index)
            {
                if (index >= lightCount || token == "-1")
                {
                    continue;
                }
                try
                {
                    auto const value = std::stoul(token, nullptr, 16);
                    // Read as red, green, blue: "ff8000" gives 255, 128, 0 and so about 1.0, 0.5,
                    // 0.0.
                    lightColours[index] =
                        glm::vec3((value >> 16) & 255, (value >> 8) & 255, value & 255) / 255.f;
                }
                catch (std::logic_error const&)
                {
                    write_error_log("Bad model: light colour \"" + token + "\" of model \"" + name + "\" in file \"" +
                                    Parser.currentFileName() + "\" (line " + std::to_string(Parser.currentLine()) +
                                    ") is not a number");
                }
            }
        }
        if (token == "angles")
        {
            Parser.fetchTokens(3, true, delimiters);
            Parser.takeFloat(angles.x).takeFloat(angles.y).takeFloat(angles.z);
        }
        if (token == "notransition")
        {
            transition = false;
        }
    } while (!token.empty() && token != "endmodel");
    return true;
}

void TAnimModel::LoadModel(std::string const& Name, std::string const& Skin)
{
    if (Skin.starts_with('*'))
    {
        displayText = Skin.substr(1);
    }
    else if (Skin != "none" && model_hooks::installed().parse_skin_set != nullptr)
    {
        model_hooks::installed().parse_skin_set(skinSet, Skin);
    }
    model = TModelCache::Acquire(Name, false, true, 0);
    if (model == nullptr)
    {
        if (Name != "notload")
        {
            write_error_log("Missed file: " + Name);
        }
        return;
    }
    for (int slot = 0; slot < light_slots; ++slot)
    {
        lightOn[slot] = model->FindSubModel("light_on" + two_digits(slot));
        lightOff[slot] = model->FindSubModel("light_off" + two_digits(slot));
        if (lightOn[slot] != nullptr || lightOff[slot] != nullptr)
        {
            // The highest slot found counts, gaps included: light_on00 and light_off03 alone give
            // 4, so loops up to lightCount have to test both pointers.
            lightCount = slot + 1;
        }
    }
    char const* const seasons[] = {"winter_variant", "spring_variant", "summer_variant", "autumn_variant"};
    for (std::size_t season = 0; season < seasonVariants.size(); ++season)
    {
        seasonVariants[season] = model->FindSubModel(seasons[season]);
    }
}

// The slot's timer has two meanings: for a steady light the seconds faded in so far, for a
// blinking one the position within its period. The result is that timer mapped onto a brightness.
float TAnimModel::step_light(int Slot, double Dt)
{
    float const state = lightStates[Slot];
    auto const [whole, fraction] = state_parts(state);
    auto& timer = lightTimers[Slot];
    // At most 90% of the shorter phase and 1 s, so a blink reaches full and dark before it turns:
    // 0.5 s on and off fade in 0.45 s. Without transitions 0.01 s is left, which keeps the
    // divisions below defined.
    auto const fade_time = [&](float On, float Off)
    { return transition ? std::min(0.9f * std::min(On, Off), 1.f) : 0.01f; };
    if (whole >= 5.f || (whole < 2.f && fraction < 0.01f))
    {
        // steady; states past the defined ones are off
        float const fade = fade_time(onTime, offTime);
        if (whole == 1.f)
        {
            timer = std::min(timer + static_cast<float>(Dt), fade);
        }
        else
        {
            timer = std::max(timer - static_cast<float>(Dt), 0.f);
        }
        return timer / fade;
    }
    float on = onTime;
    float off = offTime;
    if (whole == 0.f)
    {
        on = off = fraction / 2.f;
    }
    else if (whole == 1.f)
    {
        float const period = onTime + offTime;
        // 1.25 with the default half seconds gives 0.25 s on and 0.75 s off.
        on = period * fraction;
        off = period - on;
    }
    else if (fraction >= 0.01f)
    {
        // 2.5 is half a blink a second: 1 s on, 1 s off.
        on = off = 0.5f / fraction;
    }
    float const fade = fade_time(on, off);
    float const period = on + off;
    timer += static_cast<float>(Dt) * (state > 0.f ? 1.f : -1.f);
    // Whole periods are cut off, however long the step, and trunc keeps the sign. With a period of
    // 1, a backward step of 0.3 from 0.1 gives -0.2, which is then lifted to 0.8.
    timer -= std::trunc(timer / period) * period;
    if (timer < 0.f)
    {
        timer += period;
    }
    // Rises during the on phase, falls during the off phase. With on 0.5 and fade 0.45, timers of
    // 0.225 and 0.725 both give 0.5.
    return timer < on ? std::clamp(timer / fade, 0.f, 1.f) : 1.f - std::clamp((timer - on) / fade, 0.f, 1.f);
}

void TAnimModel::Animate(int Frame)
{
    if (Frame == lastFrame)
    {
        return;
    }
    double const dt = timer_sim_delta();
    for (int slot = 0; slot < lightCount; ++slot)
    {
        auto const [whole, fraction] = state_parts(lightStates[slot]);
        if (whole >= 3.f && whole < 5.f)
        {
            continue;
        }
        lightLevels[slot] = step_light(slot, dt);
    }
    for (auto const& container : containers)
    {
        // Those with an end event are stepped by UpdateActiveContainers; doing it here too would
        // double their speed.
        if (container->endEvent == nullptr)
        {
            container->Update();
        }
    }
    lastFrame = Frame;
}

void TAnimModel::ApplySeason()
{
    char const* const keywords[] = {"winter:", "spring:", "summer:", "autumn:"};
    auto const* found = std::find(std::begin(keywords), std::end(keywords), Global.season);
    if (found == std::end(keywords))
    {
        return;
    }
    auto const chosen = static_cast<std::size_t>(found - std::begin(keywords));
    for (std::size_t season = 0; season < seasonVariants.size(); ++season)
    {
        if (seasonVariants[season] != nullptr)
        {
            seasonVariants[season]->SetLightLevel(season == chosen ? 1.f : 0.f, true, false);
        }
    }
}

void TAnimModel::Prepare()
{
    if (Global.update_item_materials)
    {
        ApplySeason();
    }
    for (int slot = 0; slot < lightCount; ++slot)
    {
        float const state = lightStates[slot];
        auto const [whole, fraction] = state_parts(state);
        float const level = lightLevels[slot];
        auto* on = lightOn[slot];
        auto* off = lightOff[slot];
        if (whole >= 3.f && whole < 5.f)
        {
            float const threshold = state == whole ? 0.325f : state - whole;
            // Overcast above 1 counts as less daylight: at daylight 0.5 and overcast 1.3 the
            // compared value is 0.2, so a plain state 3 with its 0.325 is lit.
            bool lit = threshold >= Global.daylight_level - std::max(Global.overcast - 1.f, 0.f);
            if (whole == 4.f)
            {
                auto const hour = scenario_clock_instance().hour;
                lit = lit && (hour < 1 || hour > 4);
            }
            if (on != nullptr)
            {
                on->visible = lit;
                on->SetLightLevel(level, false, false);
            }
            if (off != nullptr)
            {
                off->visible = !lit;
            }
        }
        else
        {
            if (on != nullptr)
            {
                // During a fade both sub-models are visible, the lit one at its level and the
                // unlit one at full; the unlit one goes when the level reaches 1.
                on->visible = level > 0.f;
                on->SetLightLevel(level, true, false);
            }
            if (off != nullptr)
            {
                off->visible = level < 1.f;
                off->SetLightLevel(1.f, true, false);
            }
        }
        if (on != nullptr)
        {
            // Written even when the slot has no colour: -1 then replaces what another copy of the
            // model left in the shared sub-model.
            on->SetLightColour(lightColours[slot], true, false);
        }
    }
    // Has to precede the containers, whose angles and offsets are meant for the current instance.
    TSubModel::currentInstance = this;
    TSubModel::currentText = &displayText;
    for (auto const& container : containers)
    {
        container->Prepare();
    }
}

std::shared_ptr<TAnimContainer> TAnimModel::ContainerFor(std::string const& Name)
{
    if (Name.empty())
    {
        return containers.empty() ? nullptr : containers.front();
    }
    for (auto const& container : containers)
    {
        if (container->subModel != nullptr && container->subModel->name == Name)
        {
            return container;
        }
    }
    return AddContainer(Name);
}

// Makes a container without looking for an existing one; ContainerFor does that search first. With
// two for one sub-model, the later one's values would be handed over last.
std::shared_ptr<TAnimContainer> TAnimModel::AddContainer(std::string const& Name)
{
    if (model == nullptr)
    {
        return nullptr;
    }
    auto* node = model->FindSubModel(Name);
    if (node == nullptr)
    {
        return nullptr;
    }
    return containers.emplace_back(TAnimContainer::Make(node));
}

void TAnimModel::SetLightState(int Slot, float Value)
{
    if (Slot >= 0 && Slot < light_slots)
    {
        lightStates[Slot] = Value;
    }
}

std::optional<light_info> TAnimModel::LightInfo(int Slot) const
{
    if (Slot < 0 || Slot >= light_slots || (lightOn[Slot] == nullptr && lightOff[Slot] == nullptr))
    {
        return std::nullopt;
    }
    light_info info;
    info.level = lightLevels[Slot];
    info.state = lightStates[Slot];
    if (lightColours[Slot].r >= 0.f)
    {
        info.colour = lightColours[Slot];
    }
    else if (lightOn[Slot] != nullptr)
    {
        if (auto const [colour, found] = lightOn[Slot]->FindLightColour(false); found)
        {
            info.colour = colour;
        }
    }
    return info;
}

void TAnimModel::SetSkinSlot(int Slot, material_handle Material)
{
    skinSet.SkinMaterials[static_cast<std::size_t>(std::clamp(Slot, 1, 4) - 1)] = Material;
}

std::uint32_t TAnimModel::RenderFlags() const
{
    std::uint32_t const flags = model != nullptr ? model->flags : 0;
    if (skinSet.SkinMaterials[0] <= 0)
    {
        return flags;
    }
    std::uint32_t const skin = static_cast<std::uint32_t>(skinSet.SkinFlags);
    // Picks bits 0, 16 and 24 of the model's flags and moves them up by 4, or by 5 when bit 0 of
    // the skin flags is set: 0x1 adds 0x10 or 0x20. The picked bits lie far enough apart for the
    // product not to carry.
    return flags | (((flags & 0x1010001u) * ((skin & 1u) + 1u)) << 4);
}

int TAnimModel::TopSubModelCount() const
{
    return model != nullptr ? model->TopSubModelCount() : 0;
}

TSubModel* TAnimModel::TopSubModelAt(int N) const
{
    return model != nullptr ? model->TopSubModelAt(N) : nullptr;
}

float TAnimModel::compute_radius()
{
    return model != nullptr && model->root != nullptr ? model->root->radius : 0.f;
}

void TAnimModel::export_text(std::ostream& Output) const
{
    // in the shortest form that reads back as the same value
    auto const number = [](auto Value) { return to_string_shortest(Value) + ' '; };
    Output << "model " << number(area.center.x) << number(area.center.y) << number(area.center.z) << "0 ";
    std::string name = "none";
    if (model != nullptr)
    {
        name = model->fileName + ".t3d";
        if (name.starts_with("models/"))
        {
            name.erase(0, 7);
        }
    }
    std::string skin = "none";
    if (skinSet.SkinMaterials[0] > 0 && current_renderer != nullptr)
    {
        skin = current_renderer->material(skinSet.SkinMaterials[0]).name();
        if (skin.starts_with("textures/"))
        {
            skin.erase(0, 9);
        }
        // A space is one of the delimiters, so the name needs quotes to be read back as one token.
        if (skin.find(' ') != std::string::npos)
        {
            skin = '"' + skin + '"';
        }
    }
    Output << name << ' ' << skin << ' ';
    if (lightCount > 0)
    {
        Output << "lights ";
        for (int slot = 0; slot < lightCount; ++slot)
        {
            Output << number(lightStates[slot]);
        }
    }
    if (!transition)
    {
        Output << "notransition ";
    }
    Output << "angles " << number(angles.x) << number(angles.y) << number(angles.z) << "endmodel\n";
}

void TAnimModel::UpdateActiveContainers()
{
    auto& list = active_containers();
    // an end event that runs at once may start another container, which then joins the list during the walk
    for (std::size_t index = 0; index < list.size(); ++index)
    {
        // Walked by index, with the size read again in each round, because a push_back during the
        // walk can move the entries. The lock keeps the container alive while its event runs, even
        // if that event deletes the model.
        if (auto const container = list[index].lock())
        {
            container->Update();
        }
    }
    std::erase_if(list, [](std::weak_ptr<TAnimContainer> const& Entry) { return Entry.expired(); });
}

std::size_t TAnimModel::ActiveContainerCount()
{
    return active_containers().size();
}
