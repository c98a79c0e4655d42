// The node kinds that the region keeps, as small stand-ins for the tests, benchmarks and fuzz target of the scene
// graph (which is built below the real kinds and never links them): plain scene nodes with the radius, end points
// and export text a test gives them. Sounds, built below the scene graph, are the real sound_source.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "audio/sound_source.h"
#include "scene/scene_node.h"

// A scene node whose radius and kind text the test chooses.
class fake_node : public scene::basic_node
{
public:
    fake_node(scene::node_data const& Data, float Radius, std::string Text)
        : basic_node(Data), m_radius(Radius), m_text(std::move(Text))
    {
    }
    explicit fake_node(scene::node_data const& Data) : fake_node(Data, 0.f, "fake\n") {}
    fake_node(glm::dvec3 Center, float Radius) : fake_node(scene::node_data{}, Radius, "fake\n")
    {
        area.center = Center;
    }

    int radius_computations = 0;

protected:
    float compute_radius() override
    {
        ++radius_computations;
        return m_radius;
    }
    void export_text(std::ostream& Output) const override { Output << m_text; }

private:
    float m_radius;
    std::string m_text;
};

class TTrack : public fake_node
{
public:
    TTrack(glm::dvec3 Center, float Radius, std::vector<glm::dvec3> Ends = {})
        : fake_node(Center, Radius), ends(std::move(Ends))
    {
    }
    std::vector<glm::dvec3> ends;
    int materials[2]{0, 0};
};

class TTraction : public fake_node
{
public:
    TTraction(glm::dvec3 Center, float Radius, std::vector<glm::dvec3> Ends = {})
        : fake_node(Center, Radius), ends(std::move(Ends))
    {
    }
    std::vector<glm::dvec3> ends;
};

class TAnimModel : public fake_node
{
public:
    using fake_node::fake_node;
};

class TMemCell : public fake_node
{
public:
    using fake_node::fake_node;
};

class TEventLauncher : public fake_node
{
public:
    using fake_node::fake_node;
};
