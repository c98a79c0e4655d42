// The one-time copy of the region into the renderer's flat tables, and the per-frame update of what moves.
//
// Gathering, once, in the first frame in which the world is ready: every made section builds its geometry, then the
// collectors run in this order, since the instanced set the first one fills decides what the later ones take:
// instances, tracks, shapes and lines, animated models, cells with moving tracks, vehicles. Each collector visits the
// made sections in slot order and their 16 cells in order, and indexes its table with a quad tree over the union of
// what it added.
//
// The tables keep no pointer past its object's life: vehicle records follow the vehicle table's slots (emptied slots
// leave their records dead, new vehicles get records at the next update), a deleted scenery model drops its record
// through the removal notice, and a new region empties every table for the next ready frame to gather again.

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "model/anim_model.h"
#include "renderer/d3d12/renderer.h"
#include "scene/region.h"
#include "track/track.h"
#include "track/traction.h"
#include "vehicle/cab_hooks.h"
#include "vehicle/dynamic_object.h"
#include "vehicle/vehicle_table.h"

namespace
{

// The x/z rectangle the records of one tree cover.
struct area_union
{
    // The limits start inverted, so the first box added replaces all four. With boxes from 0 to 10
    // and from 5 to 20 in x, the union runs from 0 to 20. Height plays no part.
    double min_x = DBL_MAX;
    double min_z = DBL_MAX;
    double max_x = -DBL_MAX;
    double max_z = -DBL_MAX;

    void add(glm::dvec3 const& Min, glm::dvec3 const& Max)
    {
        min_x = std::min(min_x, Min.x);
        min_z = std::min(min_z, Min.z);
        max_x = std::max(max_x, Max.x);
        max_z = std::max(max_z, Max.z);
    }
    QuadTreeBuilder builder() const { return QuadTreeBuilder(min_x, min_z, max_x, max_z); }
};

// Fills a tree with one entry per record, numbered by the record's position in the vector. Those
// numbers stay valid while no record is erased or moved, which is why dead records are blanked in
// place and the tables are cleared together with their trees.
template <typename Record, typename Box>
void build_tree(std::vector<Record> const& Records, area_union const& Area, QuadTree& Tree, Box BoxOf)
{
    auto builder = Area.builder();
    for (std::size_t index = 0; index < Records.size(); ++index)
    {
        // BoxOf returns centre and half-extent, while the builder takes opposite corners: centre
        // 10 with half-extent 2 becomes 8 to 12.
        auto const [centre, half] = BoxOf(Records[index]);
        builder.Add(static_cast<std::int32_t>(index), centre - half, centre + half);
    }
    builder.Build(Tree);
}

// Every cell of every made section, in slot order and cell order.
template <typename Visit>
void for_each_cell(Visit&& visit)
{
    if (!simulation::Region)
    {
        return;
    }
    for (auto const& [slot, section] : simulation::Region->made_sections())
    {
        for (auto& cell : section->cells)
        {
            visit(*section, cell);
        }
    }
}

// The wire's colour and surface factor by its material (0 none, 1 copper, 2 aluminium) and its first state bit.
void wire_look(TTraction const& Wire, nv_scene::ShapeRecord& Record)
{
    bool const state = (Wire.wire_flags & 1u) != 0;
    switch (Wire.material)
    {
    case 0:
        Record.colour = glm::vec3(0.f);
        Record.surface_factor = 0.f;
        break;
    case 2:
        Record.colour = state ? glm::vec3(0.1f, 0.1f, 0.1f) : glm::vec3(0.25f, 0.25f, 0.25f);
        Record.surface_factor = state ? 0.8f : 0.1f;
        break;
    // Any material number other than 0 and 2 takes the copper look, including numbers outside the
    // listed ones.
    default:
        Record.colour = state ? glm::vec3(0.f, 0.32549f, 0.2882353f) : glm::vec3(0.35098f, 0.22549f, 0.1f);
        Record.surface_factor = state ? 0.8f : 0.1f;
        break;
    }
}

// Gives callers a configuration to read even when none is set. The defaults are static, so the
// returned reference stays valid after the call.
VeConfig const& config_of(VeConfig const* Config)
{
    static VeConfig const defaults;
    return Config != nullptr ? *Config : defaults;
}

} // namespace

// ---- the one-time gathering

void NvRenderer::GatherScene()
{
    if (simulation::Region)
    {
        for (auto const& [slot, section] : simulation::Region->made_sections())
        {
            // The geometry has to exist before the collectors run, because they copy handles and
            // chunk bounds into their records.
            section->create_geometry();
        }
    }
    CollectInstances();
    CollectTracks();
    CollectShapesAndLines();
    CollectAnimObjs();
    CollectAnimatedTrackCells();
    CollectDynamics();
    // The serial identifies the region these tables were made from; SceneOutdated compares it with
    // the current one.
    m_gathered_region = simulation::Region ? simulation::Region->serial() : 0;
    m_scene_prepared = true;
}

// Tables and trees are emptied together, since a tree entry is just an index into its table and
// would point past the end of a cleared one.
void NvRenderer::ResetScene()
{
    m_shapes.clear();
    m_shape_tree = {};
    m_lines.clear();
    m_line_tree = {};
    m_animobjs.clear();
    m_animobj_tree = {};
    m_animated_track_cells.clear();
    m_animated_track_cell_tree = {};
    m_track_batches.clear();
    m_track_batch_tree = {};
    m_instance_batches.clear();
    m_instance_batch_tree = {};
    m_batch_list.clear();
    m_dynamics.clear();
    // The remembered slots must go along with the records. Otherwise SyncVehicleRecords would find
    // the slots unchanged and make no new records for vehicles that are still there.
    m_vehicle_slots.clear();
    m_visible_dynamics.clear();
    m_controlled_dynamic = no_vehicle;
    m_instanced.clear();
    m_lights.clear();
    m_sort_list.clear();
    m_gathered_region = 0;
    m_scene_prepared = false;
}

// False until a gathering has finished. Afterwards it is true once the serial differs: tables
// gathered from region 3 are outdated when region 4 is current, or when there is no region.
bool NvRenderer::SceneOutdated() const
{
    // no region counts as region 0: a world without scenery is gathered once too
    return m_scene_prepared && (simulation::Region ? simulation::Region->serial() : 0) != m_gathered_region;
}

void NvRenderer::CollectShapesAndLines()
{
    auto const& config = config_of(GetConfig());
    // Shapes and lines widen one shared area, so both trees built at the end cover the union of
    // the two tables.
    area_union area;
    auto const add_shape = [&](scene::shape_node const& Shape)
    {
        // A shape lacking a material or geometry could not be bound when drawn, so it gets no
        // record and does not widen the area.
        if (Shape.material == null_material_handle || Shape.geometry == gfx::null_handle)
        {
            return;
        }
        ShapeRecord record;
        SceneChunkBounds(Shape.geometry, record.box_centre, record.box_half_extent);
        // Chunk bounds are relative to the shape's origin. Adding the origin gives the world box
        // the tree needs: a centre of 1 with an origin of 500 becomes 501.
        record.box_centre += Shape.origin;
        record.origin = Shape.origin;
        record.geometry = Shape.geometry;
        record.translucent = Shape.translucent;
        record.opaque = !Shape.translucent;
        record.material = Shape.material;
        record.diffuse = glm::vec3(Shape.lighting.diffuse);
        area.add(record.box_centre - record.box_half_extent, record.box_centre + record.box_half_extent);
        m_shapes.push_back(std::move(record));
    };
    // The caller fills in the look of the line or wire, and this step adds place, box and handle.
    // The record is taken by value so that it can be moved into the table.
    auto const add_line = [&](ShapeRecord Record, glm::dvec3 const& Origin, gfx::geometry_handle Geometry)
    {
        SceneChunkBounds(Geometry, Record.box_centre, Record.box_half_extent);
        Record.box_centre += Origin;
        Record.origin = Origin;
        Record.geometry = Geometry;
        area.add(Record.box_centre - Record.box_half_extent, Record.box_centre + Record.box_half_extent);
        m_lines.push_back(std::move(Record));
    };
    if (simulation::Region)
    {
        for (auto const& [slot, section] : simulation::Region->made_sections())
        {
            // A section holds shapes of its own besides those in its cells, so both levels are
            // visited.
            for (auto const& shape : section->shapes)
            {
                add_shape(shape);
            }
            for (auto const& cell : section->cells)
            {
                for (auto const& shape : cell.shapes_opaque)
                {
                    add_shape(shape);
                }
                for (auto const& shape : cell.shapes_translucent)
                {
                    add_shape(shape);
                }
            }
        }
    }
    for_each_cell(
        [&](scene::section&, scene::cell& Cell)
        {
            for (auto const& lines : Cell.lines)
            {
                ShapeRecord record;
                // The width from the scenery is multiplied by the configured factor at gathering
                // time, so a later change of the factor does not reach records already made. The
                // same holds for the wires below.
                record.line_width = lines.line_width * config.wire_diameter_lines;
                record.colour = glm::vec3(lines.lighting.diffuse);
                record.wire_flag = 0.f;
                record.surface_factor = 1.f;
                add_line(std::move(record), lines.origin, lines.geometry);
            }
            for (auto const* wire : Cell.traction)
            {
                ShapeRecord record;
                record.line_width = wire->wire_thickness * config.wire_diameter_tractions;
                record.wire_flag = 1.f;
                wire_look(*wire, record);
                add_line(std::move(record), wire->geometry_origin, wire->geometry);
            }
        });
    auto const box = [](ShapeRecord const& Record) { return std::pair{Record.box_centre, Record.box_half_extent}; };
    build_tree(m_shapes, area, m_shape_tree, box);
    build_tree(m_lines, area, m_line_tree, box);
}

void NvRenderer::CollectAnimObjs()
{
    area_union area;
    for_each_cell(
        [&](scene::section&, scene::cell& Cell)
        {
            for (auto const* list : {&Cell.instances_opaque, &Cell.instances_translucent})
            {
                for (TAnimModel* model : *list)
                {
                    // The set does two jobs here: a model already present as a whole instance is
                    // left out, and a model found in more than one list or cell gets a single
                    // record.
                    if (!m_instanced.emplace(model, nullptr).second)
                    {
                        continue;
                    }
                    AnimObjRecord record;
                    record.name = model->name();
                    record.position = model->area.center;
                    record.half_extent = glm::dvec3(model->radius());
                    std::uint32_t const flags = model->RenderFlags();
                    auto const skin = static_cast<std::uint32_t>(model->skinSet.SkinFlags);
                    // The exclusive or flips the skin bits under 0x0F0F000F, so a part there
                    // counts as opaque when its skin bit is clear and translucent when it is set.
                    // With flags 0x3 and skin 0x1, the opaque test leaves 0x2 and the translucent
                    // test leaves 0x1, so the model has both.
                    record.has_opaque = (flags & (skin ^ 0x0F0F000Fu) & 0x1F1F001Fu) != 0;
                    record.has_translucent = (flags & skin & 0x2F2F002Fu) != 0;
                    // Models with lights or attached containers are gathered again at every update
                    // that reaches them; for the others UpdateScene relies on the gathered flag.
                    record.dynamic = model->lightCount > 0 || !model->containers.empty();
                    record.max_distance2 = model->range_squared_max;
                    record.min_distance2 = model->range_squared_min;
                    record.model = model;
                    area.add(record.position - record.half_extent, record.position + record.half_extent);
                    m_animobjs.push_back(std::move(record));
                }
            }
        });
    build_tree(m_animobjs, area, m_animobj_tree,
               [](AnimObjRecord const& Record) {
                   return std::pair{Record.position, Record.half_extent};
               });
}

void NvRenderer::CollectAnimatedTrackCells()
{
    area_union area;
    for_each_cell(
        [&](scene::section&, scene::cell& Cell)
        {
            // One track with a switch extension is enough to take the whole cell. A cell without
            // tracks yields false and is left out.
            bool const moving = std::any_of(Cell.paths.begin(), Cell.paths.end(),
                                            [](TTrack const* Track) { return Track->switch_extension != nullptr; });
            if (!moving)
            {
                return;
            }
            AnimatedTrackCell record;
            // The record points at the cell inside its section and does not own it, so the table
            // must be emptied before the region's cells go away.
            record.cell = &Cell;
            record.centre = Cell.area.center;
            record.radius = Cell.area.radius;
            area.add(record.centre - glm::dvec3(record.radius), record.centre + glm::dvec3(record.radius));
            m_animated_track_cells.push_back(record);
        });
    build_tree(m_animated_track_cells, area, m_animated_track_cell_tree,
               [](AnimatedTrackCell const& Record) {
                   return std::pair{Record.centre, glm::dvec3(Record.radius)};
               });
}

void NvRenderer::CollectDynamics()
{
    // Vehicles get no tree, as they move; UpdateScene goes through the whole record table instead.
    // The first filling is the same work as a later sync with all slots new.
    SyncVehicleRecords();
}

// Brings the records in line with the vehicle table: first it blanks records whose vehicle has
// left its slot, then it appends records for slots with a new occupant. Records are not erased, so
// indices held elsewhere stay valid. A second call on an unchanged table changes nothing.
void NvRenderer::SyncVehicleRecords()
{
    auto const& table = simulation::Vehicles;
    // a slot whose vehicle is gone (emptied, or the table cleared and filled anew) leaves its record dead
    for (auto& record : m_dynamics)
    {
        // The stored pointer is compared but not followed, so the test works even when the vehicle
        // has been deleted. The slot is checked against the table size first, as the table may
        // have shrunk.
        if (record.vehicle != nullptr &&
            (record.slot >= table.size() ||
             (table.begin() + static_cast<std::ptrdiff_t>(record.slot))->get() != record.vehicle))
        {
            record.vehicle = nullptr;
            record.exterior.Clear();
            record.cab.Clear();
        }
    }
    // New slots start as null and therefore differ from any vehicle found there; slots cut off by
    // a shorter table are forgotten. If slot 2 changes from one vehicle to another, the loop above
    // blanks the old record and the loop below appends a new one.
    m_vehicle_slots.resize(table.size(), nullptr);
    std::size_t slot = 0;
    for (auto const& vehicle : table)
    {
        if (m_vehicle_slots[slot] != vehicle.get())
        {
            // The slot is remembered even if its vehicle has no main model. Such a vehicle gets no
            // record until its slot changes, so the model must be in place before the slot is
            // first seen.
            m_vehicle_slots[slot] = vehicle.get();
            if (vehicle && vehicle->MainModel != nullptr)
            {
                DynamicRecord record;
                record.vehicle = vehicle.get();
                record.slot = slot;
                record.position = vehicle->Position;
                record.radius = vehicle->BoundingRadius();
                m_dynamics.push_back(std::move(record));
            }
        }
        ++slot;
    }
}

// ---- the per-frame update

void NvRenderer::FrameUpdate(glm::dvec3 const& Camera, double DrawRange, std::uint64_t Frame)
{
    // The sync runs even while animation updates are paused, so records of removed vehicles are
    // blanked and the draw functions skip them, although the visible list is still that of the
    // last update.
    SyncVehicleRecords();
    if (!m_debug_switches.pause_animation_updates)
    {
        UpdateScene(Camera, DrawRange, Frame);
    }
}

void NvRenderer::UpdateScene(glm::dvec3 const& Camera, double DrawRange, std::uint64_t Frame)
{
    // The camera may be moved once per update: a second move to the same position would make
    // previous equal to current and lose the camera's motion.
    GetMotionCache().MoveCamera(Camera);

    SyncVehicleRecords();
    m_visible_dynamics.clear();
    m_controlled_dynamic = no_vehicle;
    // The hook may be unset, in which case there is no controlled vehicle and no cab is drawn.
    auto const driven = vehicle_cab_hooks::installed().driven_vehicle;
    TDynamicObject const* const controlled = driven != nullptr ? driven() : nullptr;
    for (std::uint32_t index = 0; index < m_dynamics.size(); ++index)
    {
        auto& record = m_dynamics[index];
        if (record.vehicle == nullptr)
        {
            continue;
        }
        record.position = record.vehicle->Position;
        glm::dvec3 const offset = record.position - Camera;
        record.distance2 = glm::dot(offset, offset);
        if (record.vehicle == controlled)
        {
            // The index is set before the size test below, which lets the controlled vehicle
            // through whatever its size or distance.
            m_controlled_dynamic = index;
        }
        // the angular size, whatever the draw range
        if (index == m_controlled_dynamic || record.radius * record.radius / record.distance2 >= 2.5e-5)
        {
            // The limit 2.5e-5 is 0.005 squared, so a vehicle is kept while its radius is at least
            // 0.005 of its distance: with a radius of 10 it is kept up to a distance of 2000.
            // Comparing squares avoids the root.
            m_visible_dynamics.push_back(index);
            GatherDynamic(record, Frame);
        }
    }

    m_animated_track_cell_tree.VisitSphere(
        Camera, DrawRange,
        [&](QuadTree::Entry const& Entry)
        {
            m_animated_track_cells[static_cast<std::size_t>(Entry.index)].cell->update_animated_tracks(
                static_cast<int>(Frame));
        });

    m_animobj_tree.VisitSphere(Camera, DrawRange,
                               [&](QuadTree::Entry const& Entry)
                               {
                                   auto& record = m_animobjs[static_cast<std::size_t>(Entry.index)];
                                   if (record.model == nullptr)
                                   {
                                       return;
                                   }
                                   glm::dvec3 const offset = record.position - Camera;
                                   record.distance2 = glm::dot(offset, offset);
                                   // A model without lights or containers is handed to
                                   // GatherAnimObj while its gathered flag is unset, whereas a
                                   // dynamic one is handed over each time it lies within the draw
                                   // range.
                                   if (record.dynamic || !record.gathered)
                                   {
                                       GatherAnimObj(record, Camera, Frame);
                                   }
                               });
}

void NvRenderer::ForgetModel(TAnimModel const* Model)
{
    // Removes every pair with this owner, whichever sub-model it names, so a later model at the
    // same address is not taken for an instanced one.
    std::erase_if(m_instanced, [Model](auto const& Key) { return Key.first == Model; });
    for (auto& record : m_animobjs)
    {
        if (record.model == Model)
        {
            // The record stays in its place because the tree's entries are indices into the table.
            // The null pointer makes the update, draw and light functions pass it over.
            record.model = nullptr;
            record.gathered_model.Clear();
            record.has_opaque = false;
            record.has_translucent = false;
        }
    }
    // The cache is made on first use by GetMotionCache; if it does not exist yet there is nothing
    // to forget, and none is created here.
    if (m_motion_cache)
    {
        m_motion_cache->Forget(Model);
    }
}

// Looks up the exact pair, so a whole model is asked for with a null sub-model. The set also holds
// the pairs that CollectAnimObjs adds for the models it takes.
bool NvRenderer::IsInstanced(void const* Owner, void const* SubModel) const
{
    return m_instanced.contains({Owner, SubModel});
}

MotionCache& NvRenderer::GetMotionCache()
{
    if (!m_motion_cache)
    {
        m_motion_cache = std::make_shared<MotionCache>(this);
    }
    return *m_motion_cache;
}

void NvRenderer::SceneChunkBounds(std::uint64_t Geometry, glm::dvec3& Centre, glm::dvec3& HalfExtent) const
{
    // The six numbers are the centre in x, y, z followed by the half-extents in the same order.
    auto const bounds = GetChunkBounds(gfx::geometry_handle(Geometry));
    Centre = {bounds[0], bounds[1], bounds[2]};
    HalfExtent = {bounds[3], bounds[4], bounds[5]};
}

// ---- the motion cache

MotionCache::Entry& MotionCache::Get(void const* Owner, void const* SubModel)
{
    // A pair not seen before gets a new entry on the spot, so a lookup can grow the cache.
    return m_entries[Key{Owner, SubModel}];
}

// Shifts the current camera transform to previous and stores the new one as a pure translation by
// the negated position. After moves to x = 10 and then x = 12, previous holds -10 and current -12,
// ready to be added to world positions.
void MotionCache::MoveCamera(glm::dvec3 const& Position)
{
    auto& camera = Camera();
    camera.previous = camera.current;
    camera.current = glm::dmat4x3(1.0);
    camera.current[3] = -Position;
}

// Drops all entries of the owner, whatever their sub-model. Otherwise a new object at the same
// address would start from the old object's transforms.
void MotionCache::Forget(void const* Owner)
{
    std::erase_if(m_entries, [Owner](auto const& Entry) { return Entry.first.owner == Owner; });
}
