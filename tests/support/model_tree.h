// Models built in code for the tests and harnesses of the code that looks into a model's tree: nodes with their
// offsets and scales, marked as set up so that their transforms are taken as they stand.
#pragma once

#include <string>

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "model/model3d.h"

// A node of the name, translated and scaled relative to its parent; without a parent the model's root, or a
// sibling of the root when the model has one.
inline TSubModel& add_model_node(TModel3d& Model, TSubModel* Parent, std::string const& Name,
                                 glm::vec3 Offset = glm::vec3(0.f), glm::vec3 Scale = glm::vec3(1.f))
{
    auto* node = Model.NewSubModel();
    node->name = Name;
    node->initialised = true;
    node->SetTransform(glm::scale(glm::translate(glm::mat4(1.f), Offset), Scale));
    ++Model.subModelCount;
    if (Parent == nullptr)
    {
        if (Model.root == nullptr)
        {
            Model.root = node;
        }
        else
        {
            Model.root->AppendSibling(node);
        }
    }
    else
    {
        Parent->AddChild(node);
    }
    return *node;
}

// A pantograph's lower arm at its base with its joint below it and its head below that, as a pantograph is
// measured: Name, Name + "joint", Name + "head". The head is a mesh with one vertex at Head_top above its origin.
inline TSubModel& add_pantograph_arms(TModel3d& Model, TSubModel& Parent, std::string const& Name, glm::vec3 Base,
                                      glm::vec3 Joint, glm::vec3 Head, float Head_top,
                                      glm::vec3 Head_scale = glm::vec3(1.f))
{
    auto& arm = add_model_node(Model, &Parent, Name, Base);
    auto& joint = add_model_node(Model, &arm, Name + "joint", Joint);
    auto& head = add_model_node(Model, &joint, Name + "head", Head, Head_scale);
    head.type = submodel_type::mesh;
    head.vertices.resize(1);
    head.vertices[0].position = {0.f, Head_top, 0.f};
    return arm;
}
