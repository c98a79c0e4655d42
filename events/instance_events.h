#pragma once

// The events that act on scenery models (and, for visibility, on tracks too). Their parts of the text:
//
//     event <name> animation <delay> <models> rotate|translate|digital <sub-model> <x> <y> <z> <speed> ... endevent
//     event <name> animation <delay> <models> <file>.vmd <sub-model> <x> <y> <z> <speed> ... endevent
//     event <name> lights <delay> <models> <state of light 0> ... <state of light 7> ... endevent
//     event <name> texture <delay> <models> <skin slot 1..4> <material> <memory cell|none> ... endevent
//     event <name> visible <delay> <items> <yes|no> ... endevent
//
// A rotation turns the sub-model of each model to the angles (degrees about x, y and z) at the speed (degrees a
// second), a translation shifts it to the offset; the event named "<model>.<sub-model>:done" is queued when the
// movement arrives. A light state of -1 leaves that light alone. A texture's material name may refer to the text and
// the two numbers (rounded) of the memory cell as (p1), (p2) and (p3). Visibility looks each name up among the
// scenery models first, then among the tracks, then among the overhead wire pieces.

#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>

#include "events/basic_event.h"

class TAnimContainer;
class TMemCell;

class animation_event final : public basic_event
{
public:
    enum animation_mode : int
    {
        mode_none = 0,
        mode_rotate = 1,
        mode_translate = 2,
        mode_file = 4, // read and bound; running it does nothing
        mode_digital = 8, // read and bound; running it does nothing
    };

    std::string_view type_name() const override { return "animation"; }
    void init() override;

    int mode() const { return m_mode; }
    std::vector<std::weak_ptr<TAnimContainer>> const& containers() const { return m_containers; }

protected:
    std::string deserialize_type(cParser& Input, scene::scratch_data& Scratchpad) override;
    void run_type() override;
    void export_type(std::ostream& Output) const override;

private:
    int m_mode{mode_none};
    glm::dvec3 m_target{0.0};
    double m_speed{0.0};
    std::string m_submodel;
    std::vector<std::weak_ptr<TAnimContainer>> m_containers;
    std::string m_file;
};

class lights_event final : public basic_event
{
public:
    static constexpr int slots = 8;

    lights_event();
    std::string_view type_name() const override { return "lights"; }
    void init() override;

protected:
    std::string deserialize_type(cParser& Input, scene::scratch_data& Scratchpad) override;
    void run_type() override;
    void export_type(std::ostream& Output) const override;

private:
    std::vector<float> m_states; // NaN for a light not given
};

class texture_event final : public basic_event
{
public:
    std::string_view type_name() const override { return "texture"; }
    void init() override;

    int slot() const { return m_slot; }
    // The material name the next run fetches.
    std::string material_name() const;

protected:
    std::string deserialize_type(cParser& Input, scene::scratch_data& Scratchpad) override;
    void run_type() override;
    void export_type(std::ostream& Output) const override;

private:
    int m_slot{0};
    std::string m_material;
    struct
    {
        TMemCell* cell{nullptr}; // not owned
        std::string name;
    } m_source;
};

class visible_event final : public basic_event
{
public:
    std::string_view type_name() const override { return "visible"; }
    void init() override;

protected:
    std::string deserialize_type(cParser& Input, scene::scratch_data& Scratchpad) override;
    void run_type() override;
    void export_type(std::ostream& Output) const override;

private:
    bool m_visible{true};
};
