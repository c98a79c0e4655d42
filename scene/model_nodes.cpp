// Scenery models and terrain containers (scene/scenery_nodes.h).

#include "scene/scenery_nodes.h"

#include <cstdint>
#include <memory>
#include <utility>

#include <glm/vec3.hpp>

#include "core/parser.h"
#include "model/anim_model.h"
#include "model/model3d.h"
#include "model/particles.h"
#include "scene/region.h"
#include "scene/scratch_data.h"
#include "scene/shape.h"

namespace scene
{

namespace
{

// The terrain container's sub-models as shapes, in place: each top-level one, then its direct children.
void place_terrain(TAnimModel const& Terrain, scratch_data const& Scratchpad)
{
    // The region gets a shape of its own, so the terrain model may be destroyed once the loop is
    // done.
    auto const place = [&](TSubModel const& Submodel)
    {
        shape_node shape;
        shape.import_submodel(Submodel);
        simulation::Region->insert_shape(std::move(shape), Scratchpad, false);
    };
    for (int index = 0; index < Terrain.TopSubModelCount(); ++index)
    {
        auto const* top = Terrain.TopSubModelAt(index);
        if (top == nullptr)
        {
            continue;
        }
        place(*top);
        // Goes one level down only: children of these children are not placed.
        for (auto const* child = top->child; child != nullptr; child = child->next)
        {
            place(*child);
        }
    }
}

} // namespace

// Takes position and angle first, since ReadNode() goes on from the token after them. Null means
// ReadNode() failed, and the half-read model is freed.
std::unique_ptr<TAnimModel> deserialize_model(cParser& Input, scratch_data const& Scratchpad, node_data const& Data)
{
    glm::dvec3 location{0.0};
    float angle = 0.f;
    Input.fetchTokens(4, true, scenery_delimiters);
    Input.takeDouble(location.x).takeDouble(location.y).takeDouble(location.z).takeFloat(angle);
    auto model = std::make_unique<TAnimModel>(Data);
    auto const& turn = Scratchpad.rotation;
    // Only the vertical turn comes from the node: an angle of 90 under a scratchpad rotation of
    // (0, 30, 0) gives (0, 120, 0).
    model->angles = glm::vec3(turn.x, angle + turn.y, turn.z);
    model->area.center = Scratchpad.transform(location);
    if (!model->ReadNode(Input))
    {
        return nullptr;
    }
    // Set again so that the final centre is the transformed location, whatever ReadNode() left
    // there.
    model->area.center = Scratchpad.transform(location);
    return model;
}

void place_instance(TAnimModel& Instance)
{
    simulation::Region->insert(
        &Instance, Instance,
        instance_flags{Instance.RenderFlags(), static_cast<std::uint32_t>(Instance.skinSet.SkinFlags)});
}

// A negative minimum range marks a terrain container, which is broken up into shapes and never
// becomes a named instance. Other models are handed to the instance table, which owns them, while
// region and group only refer to them.
void read_model_node(node_record& Record)
{
    if (Record.data.range_min < 0.0)
    {
        if (Record.scratchpad.binary_terrain)
        {
            // The node's text must still be consumed, or the next read would start in the middle
            // of it.
            skip_until(Record.input, "endmodel");
            return;
        }
        if (auto const terrain = deserialize_model(Record.input, Record.scratchpad, Record.data))
        {
            place_terrain(*terrain, Record.scratchpad);
        }
        return;
    }
    auto model = deserialize_model(Record.input, Record.scratchpad, Record.data);
    if (model == nullptr)
    {
        return;
    }
    // Taken before the move below empties the pointer; the object itself keeps its address, so the
    // reference holds afterwards.
    auto& placed = *model;
    if (placed.model != nullptr)
    {
        for (auto const& [name, position] : placed.model->smokeSources)
        {
            simulation::Particles.insert_for_model(name, &placed, glm::dvec3(position));
        }
    }
    // A duplicate is reported but still owned by the table, so it is grouped and placed like any
    // other.
    if (!simulation::Instances.insert(std::move(model)))
    {
        Record.report_duplicate("Bad scenario: duplicate 3d model instance name \"", placed.name());
    }
    Record.join_group(placed);
    place_instance(placed);
}

} // namespace scene
