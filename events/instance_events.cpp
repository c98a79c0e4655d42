/*
 * Reads, binds, runs and writes the events that change scenery models. Each kind takes the same
 * path: deserialize_type reads its own parameters and returns the first token that is not one of
 * them, init turns names into pointers, run_type applies the stored values to what was bound, and
 * export_type writes the parameters in the order in which they are read. Targets without a node
 * are skipped when an event runs. The last function gives the model, track and mouse hooks their
 * operations on models.
 */
#include "events/instance_events.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <ostream>
#include <typeinfo>

#include "application/mouse_input.h"
#include "core/log.h"
#include "core/parser.h"
#include "core/utilities.h"
#include "events/event_scheduler.h"
#include "events/install.h"
#include "events/memcell.h"
#include "gfx/renderer.h"
#include "model/anim_model.h"
#include "model/model3d.h"
#include "model/model_hooks.h"
#include "scene/region.h"
#include "track/track.h"
#include "track/traction.h"

namespace
{

// The cast is unchecked, so it is valid only for targets bound from simulation::Instances. The
// targets of visible_event may be tracks or wire pieces and must not pass through here. A null
// node stays null.
TAnimModel* target_model(event_target const& Target)
{
    return static_cast<TAnimModel*>(Target.node);
}

} // namespace

// --- animation ---

std::string animation_event::deserialize_type(cParser& Input, scene::scratch_data&)
{
    auto const word = Input.readString(true, event_delimiters);
    if (word == "rotate")
    {
        m_mode = mode_rotate;
    }
    else if (word == "translate")
    {
        m_mode = mode_translate;
    }
    else if (word == "digital")
    {
        m_mode = mode_digital;
    }
    else if (word.ends_with(".vmd"))
    {
        m_mode = mode_file;
        m_file = word;
    }
    else
    {
        // an unknown form: what follows is left to the trailer
        return Input.readString(true, event_delimiters);
    }
    // The four known forms share this tail. For "rotate arm 0 0 90 10 endevent" the sub-model is
    // "arm", the target (0, 0, 90), the speed 10, and "endevent" is returned.
    m_submodel = Input.readString(true, event_delimiters);
    Input.fetchTokens(4, true, event_delimiters);
    Input.takeDouble(m_target.x).takeDouble(m_target.y).takeDouble(m_target.z).takeDouble(m_speed);
    return Input.readString(true, event_delimiters);
}

void animation_event::init()
{
    bind_targets(simulation::Instances, "model instance", true);
    if (m_mode == mode_file)
    {
        return;
    }
    // Starting from an empty list keeps a repeated init from entering a container twice, which
    // would start its movement twice per run.
    m_containers.clear();
    for (auto const& target : targets())
    {
        auto* model = target_model(target);
        if (model == nullptr)
        {
            continue;
        }
        auto const container = model->ContainerFor(m_submodel);
        if (container == nullptr)
        {
            // One model without the sub-model makes the whole event ignored, and the models after
            // it are not bound.
            ignored(true);
            write_error_log("Bad event: \"" + name() + "\" (type: animation) can't find submodel " + m_submodel +
                            " in model instance \"" + model->name() + "\"");
            break;
        }
        container->subModel->flags |= submodel_flag::animated;
        // An end event already set on the container is kept, so several animations of one
        // sub-model share it. For model "bridge" and sub-model "arm" the name looked up is
        // "bridge.arm:done".
        if (container->endEvent == nullptr)
        {
            container->SetEndEvent(simulation::Events.find_event(model->name() + "." + m_submodel + ":done"));
        }
        m_containers.push_back(container);
    }
}

void animation_event::run_type()
{
    write_log("Type: Animation");
    // The containers are held weakly and may be gone by now. Dropping the expired entries first is
    // what lets the loop use the result of lock() without a null check.
    std::erase_if(m_containers, [](std::weak_ptr<TAnimContainer> const& Entry) { return Entry.expired(); });
    for (auto const& entry : m_containers)
    {
        auto const container = entry.lock();
        if (m_mode == mode_rotate)
        {
            container->StartRotation(m_target, m_speed);
        }
        else if (m_mode == mode_translate)
        {
            container->StartTranslation(m_target, m_speed);
        }
    }
}

void animation_event::export_type(std::ostream& Output) const
{
    switch (m_mode)
    {
    case mode_rotate:
        Output << "rotate";
        break;
    case mode_translate:
        Output << "translate";
        break;
    case mode_file:
        Output << m_file;
        break;
    case mode_digital:
        Output << "digital";
        break;
    default:
        Output << "none";
        break;
    }
    Output << ' ' << m_submodel << ' ' << to_string_shortest(m_target.x) << ' ' << to_string_shortest(m_target.y) << ' '
           << to_string_shortest(m_target.z) << ' ' << to_string_shortest(m_speed) << ' ';
}

// --- lights ---

lights_event::lights_event() : m_states(slots, std::numeric_limits<float>::quiet_NaN()) {}

std::string lights_event::deserialize_type(cParser& Input, scene::scratch_data&)
{
    std::size_t given = 0;
    auto token = Input.readString(true, event_delimiters);
    // Surplus states are still consumed, each with its own report, so that the token returned is
    // the one that ends the list. With ten states, the first eight are stored and two reports are
    // written.
    for (; !token.empty() && !is_event_part_end(token); token = Input.readString(true, event_delimiters), ++given)
    {
        if (given < m_states.size())
        {
            m_states[given] = static_cast<float>(event_number(token));
        }
        else
        {
            write_error_log("Bad event: \"" + name() + "\" (type: lights) with more than " +
                            std::to_string(slots) + " parameters");
        }
    }
    return token;
}

void lights_event::init()
{
    bind_targets(simulation::Instances, "model instance", true);
}

void lights_event::run_type()
{
    for (auto const& target : targets())
    {
        auto* model = target_model(target);
        if (model == nullptr)
        {
            continue;
        }
        for (int slot = 0; slot < slots; ++slot)
        {
            float const state = m_states[static_cast<std::size_t>(slot)];
            // States are filled from slot 0 upwards, so the first NaN ends the list. With "1 -1
            // 0", light 0 is set to 1, light 1 is left as it is, light 2 is set to 0, and the loop
            // stops at slot 3.
            if (std::isnan(state))
            {
                break;
            }
            if (state != -1.f)
            {
                model->SetLightState(slot, state);
            }
        }
    }
}

void lights_event::export_type(std::ostream& Output) const
{
    // A state of -1 is written like any other, because leaving it out would shift the later states
    // to the wrong lights.
    for (float const state : m_states)
    {
        if (std::isnan(state))
        {
            break;
        }
        Output << to_string_shortest(state) << ' ';
    }
}

// --- texture ---

std::string texture_event::deserialize_type(cParser& Input, scene::scratch_data&)
{
    Input.fetchTokens(3, true, event_delimiters);
    Input.takeInt(m_slot).takeString(m_material).takeString(m_source.name);
    // The sign is dropped before the range is applied: -3 becomes 3, 0 becomes 1 and 9 becomes 4.
    long const magnitude = std::labs(static_cast<long>(m_slot));
    m_slot = static_cast<int>(std::clamp(magnitude, 1L, 4L));
    return Input.readString(true, event_delimiters);
}

void texture_event::init()
{
    bind_targets(simulation::Instances, "model instance", true);
    // The cell stays null here, and material_name() then returns the material as it was read.
    if (m_source.name == "none")
    {
        return;
    }
    m_source.cell = simulation::Memory.find(m_source.name);
    if (m_source.cell == nullptr)
    {
        // the name loses its parameters, the event still runs
        write_error_log("Bad event: \"" + name() + "\" (type: texture) can't find memory cell \"" + m_source.name +
                        "\"");
    }
}

// Worked out anew on each run, so the name follows what the cell holds at that moment. With a
// first value of 2.0, "sign_(p2)" becomes "sign_2".
std::string texture_event::material_name() const
{
    if (m_source.cell == nullptr)
    {
        return m_material;
    }
    auto const& cell = *m_source.cell;
    cParser text(m_material, cParser::buffer_TEXT, "", true,
                 {cell.Text(), to_string_fixed(cell.Value1(), 0), to_string_fixed(cell.Value2(), 0)});
    // Only line ends delimit here, so a name with spaces stays in one piece.
    return text.readString(false, "\n\r");
}

void texture_event::run_type()
{
    if (current_renderer == nullptr)
    {
        return;
    }
    // Fetched once before the loop, since all targets get the same material.
    auto const material = current_renderer->fetch_material(material_name(), true);
    for (auto const& target : targets())
    {
        if (auto* model = target_model(target); model != nullptr)
        {
            model->SetSkinSlot(m_slot, material);
        }
    }
}

void texture_event::export_type(std::ostream& Output) const
{
    // Writes the material with its parameters still in place, not the name made from the cell's
    // present values.
    Output << m_slot << ' ' << m_material << ' ' << m_source.name << ' ';
}

// --- visibility ---

std::string visible_event::deserialize_type(cParser& Input, scene::scratch_data&)
{
    auto const word = Input.readString(true, event_delimiters);
    // Any other word, a misspelt one included, means hidden.
    m_visible = word == "true" || word == "yes" || word == "1";
    return Input.readString(true, event_delimiters);
}

void visible_event::init()
{
    // Each table is asked only when the ones before it had no such name, so a model hides a track
    // of the same name. The loop goes on after a failure, so that each missing name is reported,
    // though a single one is enough to make the event ignored.
    for (auto& target : target_list())
    {
        target.node = simulation::Instances.find(target.name);
        if (target.node == nullptr)
        {
            target.node = simulation::path_table.find(target.name);
        }
        if (target.node == nullptr)
        {
            target.node = simulation::Traction.find(target.name);
        }
        if (target.node == nullptr)
        {
            ignored(true);
            write_error_log("Bad event: \"" + name() + "\" (type: visible) can't find item \"" + target.name + "\"");
        }
    }
}

void visible_event::run_type()
{
    for (auto const& target : targets())
    {
        if (target.node != nullptr)
        {
            // The flag belongs to the common node type, so the kind of item found by init does not
            // matter here.
            target.node->visible = m_visible;
        }
    }
}

void visible_event::export_type(std::ostream& Output) const
{
    // Written as 1 or 0; deserialize_type takes "1" as visible and "0", like other words, as
    // hidden.
    Output << (m_visible ? 1 : 0) << ' ';
}

// --- what the models need of the events and the tracks of the models ---

void events::install_model_operations()
{
    // A model has no vehicle to name as the activator, hence the null.
    model_hooks::installed().queue_event = [](basic_event& Event) { simulation::Events.add_to_queue(Event, nullptr); };

    auto& track = track_hooks::installed();
    track.find_instance = [](std::string const& Name) { return simulation::Instances.find(Name); };
    track.set_end_event = [](TAnimModel& Model, basic_event* Event)
    {
        if (auto const container = Model.ContainerFor(std::string()))
        {
            // Replaces an end event set earlier, whereas animation_event::init only fills an empty
            // place.
            container->SetEndEvent(Event);
        }
    };
    track.model_pose = [](TAnimModel& Model) -> std::optional<turntable_pose>
    {
        auto const container = Model.ContainerFor(std::string());
        // Without a container there is no pose, and the caller gets an empty optional.
        if (container == nullptr)
        {
            return std::nullopt;
        }
        // the model's vertical axis is its z axis
        return turntable_pose{Model.angles.y, static_cast<float>(container->rotation.z),
                              glm::vec3(container->translation)};
    };

    // a click on a scenery model in the free camera runs the launchers near it that bear its name
    mouse_hooks::installed().scenery_click = [](scene::basic_node* Node)
    {
        // The null test must come first, because typeid of a dereferenced null pointer throws. The
        // comparison is exact: a class derived from TAnimModel would not match.
        if (Node != nullptr && typeid(*Node) == typeid(TAnimModel) && simulation::Region != nullptr)
        {
            simulation::Region->launch_matching(*Node);
        }
    };
}
