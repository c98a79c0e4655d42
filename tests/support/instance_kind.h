// The "model" node kind of the scenery-text harness, read the way the scenario loader reads it: the location and the
// angle, the model turned by the rotation of the placement context and placed through its origin, then the model's
// own part; each smoke-source mark of its model gets a source, and the model goes into the instance table, the open
// node group and the region.
#pragma once

#include <memory>

#include <glm/vec3.hpp>

#include "model/anim_model.h"
#include "model/model3d.h"
#include "model/particles.h"
#include "scene/region.h"
#include "tests/support/scenery_text.h"

inline void read_model_node(scenery_text::node_record& Record)
{
    auto model = std::make_unique<TAnimModel>(Record.data);
    glm::dvec3 location{0.0};
    float angle = 0.f;
    Record.input.fetchTokens(4, true, scenery_text::delimiters);
    Record.input.takeDouble(location.x).takeDouble(location.y).takeDouble(location.z).takeFloat(angle);
    model->area.center = Record.scratchpad.transform(location);
    auto const& turn = Record.scratchpad.rotation;
    model->angles = glm::vec3(turn.x, angle + turn.y, turn.z);
    if (!model->ReadNode(Record.input))
    {
        return;
    }
    auto& placed = *model;
    if (placed.model != nullptr)
    {
        for (auto const& [name, position] : placed.model->smokeSources)
        {
            simulation::Particles.insert_for_model(name, &placed, glm::dvec3(position));
        }
    }
    if (!simulation::Instances.insert(std::move(model)))
    {
        Record.report_duplicate("Bad scenario: duplicate model instance name \"", placed.name());
    }
    Record.join_group(placed);
    simulation::Region->insert(&placed, placed,
                               scene::instance_flags{placed.RenderFlags(),
                                                     static_cast<std::uint32_t>(placed.skinSet.SkinFlags)});
}

inline scenery_text::node_kind const model_kind{"model", &read_model_node};
