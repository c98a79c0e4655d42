#pragma once

// The records of the advanced renderer's gathered scene, which the renderer names as its own (NvRenderer::DrawItem,
// NvRenderer::ShapeRecord, ...): what the one-time gathering copies out of the region, what the per-frame gathering
// of vehicles and animated models makes of their sub-models, and what the draw passes read. Positions are world
// positions in double precision; the draw code makes them relative to the camera before anything becomes float.

#include <cfloat>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <glm/mat4x3.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "renderer/d3d12/rhi/rhi.h"

class TAnimModel;
class TDynamicObject;

namespace scene
{
class cell;
}

namespace nv_scene
{

// One mesh sub-model placement.
struct DrawItem
{
    bool translucent = false;
    glm::dmat4x3 transform{1.0};          // three axis columns and the translation, world space
    glm::dmat4x3 previous_transform{1.0}; // one gathering earlier
    std::uint64_t geometry = 0;           // bank in the low half, chunk in the high half, both from 1
    std::int32_t material = 0;            // from 1; 0 none
    // drawn when minimum <= the owner's squared distance < maximum
    double max_distance2 = DBL_MAX;
    double min_distance2 = -DBL_MAX;
    float opacity = 1.f;
    float emission = 0.f;
    glm::vec3 diffuse{1.f};
};

// A spot light: 16 floats, the position taking six of them.
struct LightRecord
{
    glm::vec3 colour{0.f}; // linear, with the lighting factor applied
    float unused = 0.f;
    glm::dvec3 position{0.0};
    glm::vec3 direction{0.f, 0.f, -1.f};
    float range = 0.f; // m
    float inner_cone_cos = 1.f;
    float outer_cone_cos = 1.f;
};
static_assert(sizeof(LightRecord) == 16 * sizeof(float));

// A vehicle's or an animated scenery model's items and lights, refilled by each gathering of its owner.
struct GatheredModel
{
    std::vector<DrawItem> items;
    std::vector<LightRecord> lights;
    bool has_opaque = false;
    bool has_translucent = false;

    void Clear()
    {
        items.clear();
        lights.clear();
        has_opaque = false;
        has_translucent = false;
    }
};

// One shape node, lines node or overhead wire piece.
struct ShapeRecord
{
    std::string name;
    glm::dvec3 box_centre{0.0};
    glm::dvec3 box_half_extent{0.0};
    glm::dvec3 origin{0.0}; // what the chunk's vertices are relative to
    std::uint64_t geometry = 0;
    // shapes
    bool opaque = false;
    bool translucent = false;
    std::int32_t material = 0;
    glm::vec3 diffuse{1.f};
    // lines and wires
    float line_width = 0.f; // m
    glm::vec3 colour{0.f};
    float wire_flag = 0.f; // 0 lines, 1 overhead wires
    float surface_factor = 1.f;
};

struct AnimObjRecord
{
    std::string name;
    glm::dvec3 position{0.0};
    glm::dvec3 half_extent{0.0}; // the node's radius on every axis
    bool has_opaque = false;
    bool has_translucent = false;
    bool dynamic = false; // lights in use or animation containers: gathered every frame in range
    bool gathered = false;
    double max_distance2 = DBL_MAX;
    double min_distance2 = 0.0;
    double distance2 = 0.0;      // from the camera, refreshed while in range
    TAnimModel* model = nullptr; // none once the model was deleted: the record is then skipped
    GatheredModel gathered_model;
};

struct DynamicRecord
{
    TDynamicObject* vehicle = nullptr;
    std::size_t slot = 0; // in the vehicle table, whose slots never move
    glm::dvec3 position{0.0};
    double radius = 0.0;
    double distance2 = 0.0;
    GatheredModel exterior;
    GatheredModel cab;
};

struct AnimatedTrackCell
{
    scene::cell* cell = nullptr;
    glm::dvec3 centre{0.0};
    double radius = 0.0;
};

// The placements of one mesh sub-model of static scenery models in one grid square, drawn by one instanced draw.
struct InstanceBatch
{
    std::uint64_t geometry = 0;
    std::int32_t material = 0;
    std::vector<glm::dmat4> transforms; // world, one a placement
    glm::vec3 diffuse{1.f};
    glm::dvec3 box_centre{0.0}; // of all placements, world space
    glm::dvec3 box_half_extent{0.0};
    glm::dvec3 geometry_box_centre{0.0}; // of the chunk, model space
    glm::dvec3 geometry_box_half_extent{0.0};
    rhi::buffer_handle instance_buffer; // made at the first draw, never again
    double max_distance2 = DBL_MAX;
    double min_distance2 = 0.0;
    double radius = 0.0; // of the chunk's box
    std::string name;    // cell x _ cell z _ model file _ sub-model
};

// An entry of the drawing order of vehicles and animated models.
struct SortEntry
{
    std::uint32_t key = 0;
    std::uint32_t kind = 0; // 0 animated model, 1 vehicle
    std::uint32_t index = 0;
};

// The sort key of a squared distance: ascending keys run from the farthest object to the nearest.
std::uint32_t DistanceKey(double Distance2);

} // namespace nv_scene
