#pragma once

// What the scenery reader's handlers share while one scenario is read: the placement context that "origin" and
// "rotate" set for the records that follow, and the state of the load.

#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

class cParser;
class TDynamicObject;

namespace scene
{

struct cached_sections;

// A train being read between "trainset" and "endtrainset": where its vehicles go and how they are coupled.
struct trainset_data
{
    std::string name; // also the timetable its driver is given
    std::string track;
    float offset{0.f}; // m along the track where the next vehicle goes; each placed vehicle's length is taken off
    float velocity{0.f};
    std::vector<TDynamicObject*> vehicles; // in record order; the vehicle table owns them
    std::vector<std::int32_t> couplings;   // of each vehicle towards the next
    TDynamicObject* driver{nullptr};       // the last vehicle whose AI driver is in charge of the consist
    bool is_open{false};
    std::map<std::string, std::string> assignments; // language key to task text
};

struct scratch_data
{
    // The region cache of the scenario is used: shape, line and terrain-model records are skipped.
    bool binary_terrain{false};
    // That cache, read and checked before the text it replaces, until the post-load initialisation takes it in.
    std::shared_ptr<cached_sections> cache;
    // Cumulative location offsets; each "origin" pushes the enclosing one plus its own, the innermost is in force.
    std::vector<glm::dvec3> origins;
    // Angles in degrees about x, y and z, set by "rotate"; each replaces the previous one.
    glm::vec3 rotation{0.f};
    // The scenario file name.
    std::string name;
    // The post-load initialisation has run.
    bool initialized{false};
    // A "time" record has been read.
    bool time_initialized{false};
    // The train being read.
    trainset_data trainset;

    // "origin" x y z: opens an origin of the enclosing one plus the three numbers read.
    void open_origin(cParser& Input);
    // "endorigin": closes the innermost origin; with none open, reports the line and changes nothing.
    void close_origin(cParser const& Input);
    // "rotate" x y z: the three angles read replace the rotation.
    void read_rotation(cParser& Input);

    // The innermost origin, zero when none is open.
    glm::dvec3 origin() const { return origins.empty() ? glm::dvec3{0.0} : origins.back(); }

    // A record's location placed by the context: turned about the vertical axis by the y angle alone (x and z angles
    // never turn a placed point) when any angle is set, then moved by the innermost origin.
    glm::dvec3 transform(glm::dvec3 Location) const
    {
        if (rotation.x != 0.f || rotation.y != 0.f || rotation.z != 0.f)
        {
            double const angle = rotation.y * (std::numbers::pi / 180.0);
            double const c = std::cos(angle);
            double const s = std::sin(angle);
            Location = {Location.x * c + Location.z * s, Location.y, Location.z * c - Location.x * s};
        }
        return Location + origin();
    }
};

} // namespace scene
