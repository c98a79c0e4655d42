#pragma once

// Helpers of the model tests: a null renderer made current while a test runs, readers of the model file formats
// put in place for a test, and a small way to build sub-model trees in code.

#include <array>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <string>
#include <utility>

#include <glm/glm.hpp>

#include "core/globals.h"
#include "core/scenario_clock.h"
#include "gfx/null_renderer.h"
#include "gfx/renderer.h"
#include "model/model3d.h"
#include "model/model_hooks.h"

// Makes a fresh null renderer current while the object lives.
class null_renderer_scope
{
public:
    null_renderer_scope() : m_previous(std::move(current_renderer))
    {
        current_renderer = std::make_unique<null_renderer>();
    }
    ~null_renderer_scope() { current_renderer = std::move(m_previous); }
    null_renderer_scope(null_renderer_scope const&) = delete;
    null_renderer_scope& operator=(null_renderer_scope const&) = delete;

    null_renderer& renderer() const { return static_cast<null_renderer&>(*current_renderer); }

private:
    std::unique_ptr<gfx_renderer> m_previous;
};

// Installs the reader of a model file extension while the object lives.
class reader_scope
{
public:
    reader_scope(std::string extension, model_hooks::file_reader reader) : m_extension(std::move(extension))
    {
        model_hooks::set_file_reader(m_extension, std::move(reader));
    }
    ~reader_scope() { model_hooks::set_file_reader(m_extension, {}); }
    reader_scope(reader_scope const&) = delete;
    reader_scope& operator=(reader_scope const&) = delete;

private:
    std::string m_extension;
};

// Keeps the settings and the clock that the model code reads, and brings them back afterwards.
class model_settings_scope
{
public:
    model_settings_scope()
        : m_convertmodels(Global.convertmodels), m_texture_path(Global.texture_path), m_day_angle(Global.day_angle),
          m_latitude(Global.latitude), m_digits(Global.clock_digit_angles), m_clock(scenario_clock_instance()),
          m_matrix(model_hooks::stand_in_matrix()), m_instance(TSubModel::currentInstance)
    {
    }
    ~model_settings_scope()
    {
        Global.convertmodels = m_convertmodels;
        Global.texture_path = m_texture_path;
        Global.day_angle = m_day_angle;
        Global.latitude = m_latitude;
        Global.clock_digit_angles = m_digits;
        scenario_clock_instance() = m_clock;
        model_hooks::stand_in_matrix() = m_matrix;
        TSubModel::currentInstance = m_instance;
    }
    model_settings_scope(model_settings_scope const&) = delete;
    model_settings_scope& operator=(model_settings_scope const&) = delete;

private:
    int m_convertmodels;
    std::string m_texture_path;
    double m_day_angle;
    double m_latitude;
    std::array<float, 6> m_digits;
    scenario_clock m_clock;
    glm::mat4 m_matrix;
    void const* m_instance;
};

// A new node of the model with a name, linked nowhere yet.
inline TSubModel* make_node(TModel3d& model, std::string name, int type = submodel_type::transform)
{
    TSubModel* node = model.NewSubModel();
    node->name = std::move(name);
    node->type = type;
    return node;
}

// Links the nodes, in the order given, as the children of the parent.
inline void add_children(TSubModel* parent, std::initializer_list<TSubModel*> children)
{
    for (auto it = std::rbegin(children); it != std::rend(children); ++it)
    {
        parent->AddChild(*it);
    }
}

// Links the nodes, in the order given, as the model's top-level chain and counts them.
inline void set_top_level(TModel3d& model, std::initializer_list<TSubModel*> nodes)
{
    TSubModel* previous = nullptr;
    for (TSubModel* node : nodes)
    {
        if (previous == nullptr)
        {
            model.root = node;
        }
        else
        {
            previous->AppendSibling(node);
        }
        previous = node;
    }
}

// Links the node at the end of the model's top-level chain and counts it and its geometry in the model's totals,
// as a reader would.
inline void append_top_level(TModel3d& model, TSubModel* node)
{
    if (model.root == nullptr)
    {
        model.root = node;
    }
    else
    {
        model.root->AppendSibling(node);
    }
    model.vertexCount += static_cast<int>(node->vertices.size());
    model.indexCount += static_cast<int>(node->indices.size());
    ++model.subModelCount;
}

// A triangle of a mesh node, three vertices with normals along +y and tangents along +x.
inline void add_triangle(TSubModel* node, glm::vec3 a, glm::vec3 b, glm::vec3 c)
{
    for (auto const& position : {a, b, c})
    {
        gfx::basic_vertex vertex{position, glm::vec3(0.f, 1.f, 0.f), glm::vec2(0.f)};
        vertex.tangent = glm::vec4(1.f, 0.f, 0.f, 1.f);
        node->indices.push_back(static_cast<std::uint32_t>(node->vertices.size()));
        node->vertices.push_back(vertex);
    }
    node->vertexCount = static_cast<int>(node->vertices.size());
    node->indexCount = static_cast<int>(node->indices.size());
}
