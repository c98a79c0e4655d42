#pragma once

// The common base of the objects that a "node" record of the scenery places in the world: tracks, overhead wire
// pieces, power sources, scenery models, memory cells and event launchers. It holds what each of them has (name,
// location and bounding radius, visibility range, node group, editor state) and writes the common head of the
// node's scenery text; the kind writes the rest.

#include <cstdint>
#include <iosfwd>
#include <limits>
#include <string>

#include <glm/vec3.hpp>

namespace scene
{

class cache_reader;
class cache_writer;

// Node group of a scene node or an event; 0 is none.
using group_handle = std::uint64_t;

// Centre and radius of a node, a section or a cell. World metres, y up; a radius of -1 is not computed yet.
struct bounding_area
{
    glm::dvec3 center{0.0};
    float radius{-1.f};

    // The region cache's form: the centre as three doubles, then the radius. A radius read back never shrinks the
    // one already there.
    void serialize(cache_writer& Output) const;
    void deserialize(cache_reader& Input);
};

// The head of a node record as the scenery reader takes it from the text: "node", the upper range, the lower range,
// the name and the kind keyword. The node kind's constructor receives it.
struct node_data
{
    double range_min{0.0};                                // metres
    double range_max{std::numeric_limits<double>::max()}; // metres; negative: no upper limit
    std::string name;                                     // "none" in the text gives an empty name
    std::string type;                                     // the kind keyword: "track", "model", ...

    // The ranges squared, as nodes keep them; the largest finite double is no upper limit, also for a square too
    // large for a double.
    double squared_range_min() const;
    double squared_range_max() const;
};

class basic_node
{
public:
    explicit basic_node(node_data const& Nodedata);
    // every kind is owned and destroyed through this base
    virtual ~basic_node() = default;

    // The bounding radius about the area centre, computed by the kind on the first call and kept. A kind whose
    // computation gives -1 is asked again on every call.
    float radius();

    // The whole scenery text of the node: the common head, then the kind's own part.
    void export_as_text(std::ostream& Output) const;
    std::string export_as_text_string() const;

    std::string const& name() const { return m_name; }
    void name(std::string Name) { m_name = std::move(Name); }
    // Set only through the node-group registry.
    group_handle group() const { return m_group; }
    void group(group_handle Group) { m_group = Group; }
    // Set by the scenery editor when it changes the node; the export writes such nodes to its file of modified
    // objects.
    bool dirty() const { return m_dirty; }
    void dirty(bool Dirty) { m_dirty = Dirty; }

    // Read directly by the region and the renderers. The ranges are kept squared so that they compare with squared
    // distances; the largest finite double is no upper limit.
    bounding_area area;
    double range_squared_min{0.0};
    double range_squared_max{std::numeric_limits<double>::max()};
    bool visible{true};

protected:
    // The bounding radius of the node about area.center.
    virtual float compute_radius();
    // Hooks for a binary form of the node; no kind uses them.
    virtual void serialize_binary(std::ostream&) const {}
    virtual void deserialize_binary(std::istream&) {}
    // The kind's part of the node text after the common head, beginning with its keyword.
    virtual void export_text(std::ostream& Output) const = 0;

private:
    group_handle m_group{0};
    std::string m_name;
    bool m_dirty{false};
};

} // namespace scene
