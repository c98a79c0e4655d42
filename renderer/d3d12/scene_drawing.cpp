// The draw functions of the gathered scene, one per kind of record, each recording into one render pass's command
// list: the controlled vehicle's cab, shapes, vehicles and animated models (back to front in the forward pass when
// asked), lines and overhead wires, and the light list of the G-buffer pass.
//
// A failed binding skips silently, with a scope that depends on the caller: one shape or line record, or the rest of
// an item list.

#include <algorithm>
#include <bit>
#include <cfloat>

#include "renderer/d3d12/renderer.h"
#include "renderer/d3d12/scene_drawing.h"

namespace nv_scene
{

// Turns a squared distance into an unsigned key that shrinks as the distance grows, so an
// ascending sort runs back to front. The bits of non-negative floats order like integers, and
// subtracting them reverses that order: 1.0 (0x3F800000) gives 0x40800000, while 4.0 (0x40800000)
// gives 0x3F800000. Zero gives 0x80000000. Distances that round to the same float share a key.
std::uint32_t DistanceKey(double Distance2)
{
    auto const bits = std::bit_cast<std::uint32_t>(static_cast<float>(Distance2));
    return (bits & 0x80000000u) != 0 ? bits : 0x80000000u - bits;
}

float AlphaThreshold(std::optional<float> Defined, NvPassKind PassKind)
{
    bool const forward = PassKind == NvPassKind::forward;
    // A defined 0 still counts as defined and yields 0 outside the forward pass, not the 0.5
    // default. A defined 0.3 becomes -0.3 in the forward pass and stays 0.3 in the others.
    if (Defined)
    {
        return forward ? -*Defined : *Defined;
    }
    return forward ? 0.f : 0.5f;
}

bool InDrawRange(DrawItem const& Item, double OwnerDistance2)
{
    // The half-open test lets neighbouring ranges meet without overlap: with ranges 0 to 100 and
    // 100 to 400, a squared distance of 100 selects the second item alone. The distance is the
    // owner's, so items with the same limits switch together.
    return Item.min_distance2 <= OwnerDistance2 && OwnerDistance2 < Item.max_distance2;
}

glm::dmat4x3 ModelView(glm::dmat3 const& Rotation, glm::dmat4x3 Transform, glm::dvec3 const& Shift)
{
    // Shifting before rotating cancels the large world coordinates while they are still doubles: a
    // translation of 100000.25 with a shift of -100000 leaves 0.25. Transform is a by-value copy,
    // so the caller's matrix keeps its translation.
    Transform[3] += Shift;
    return Rotation * Transform;
}

} // namespace nv_scene

namespace
{

// The translation of a camera entry's transform.
glm::dvec3 translation_of(glm::dmat4x3 const& Transform)
{
    return Transform[3];
}

// Decides whether a record has anything for this pass: the forward pass asks for translucent
// parts, every other kind for opaque ones. A record with both is taken in both, and DrawItemList
// then separates its items.
bool wanted(bool Translucent, bool Opaque, NvPassKind PassKind)
{
    return PassKind == NvPassKind::forward ? Translucent : Opaque;
}

} // namespace

// ---- binding

bool NvRenderer::BindGeometry(std::uint64_t Geometry, RenderPass const& Pass, rhi::graphics_state& State,
                              std::uint32_t& DrawCount, bool& Indexed)
{
    gfx::geometry_handle const handle(Geometry);
    // A handle with a zero bank or chunk is refused before any lookup. On this early exit State,
    // DrawCount and Indexed are left untouched.
    auto* const chunk = handle.bank != 0 && handle.chunk != 0 ? GetChunk(handle) : nullptr;
    if (chunk == nullptr)
    {
        return false;
    }
    // The chunk is stamped with the frame and position before the upload is tried, so it counts as
    // used in this frame even when the upload does not succeed.
    chunk->frame_number = Pass.frame_number;
    chunk->last_drawn_position = Pass.origin;
    UploadChunk(handle, Pass);
    // UploadChunk reports nothing back; the chunk's own flag tells whether its buffers can be
    // bound now.
    if (!chunk->uploaded)
    {
        return false;
    }
    State.vertex_buffers = {rhi::vertex_buffer_binding{chunk->vertex_buffer, 0, 0}};
    State.index_buffer = rhi::index_buffer_binding{chunk->index_buffer, rhi::pixel_format::r32_uint, 0};
    Indexed = chunk->indexed;
    // The count is in indices for an indexed chunk and in vertices otherwise: a quad with 4
    // vertices and 6 indices gives 6. record_draw needs the matching Indexed flag to read it
    // correctly.
    DrawCount = static_cast<std::uint32_t>(Indexed ? chunk->indices.size() : chunk->vertices.size());
    return chunk->vertex_buffer != nullptr && (!Indexed || chunk->index_buffer != nullptr);
}

bool NvRenderer::BindMaterial(std::int32_t Material, bool Instanced, RenderPass const& Pass, rhi::graphics_state& State,
                              float& AlphaThreshold)
{
    // A pass with its own pipeline needs nothing from the material, not even a valid handle. The
    // pipeline, bindings and threshold in the caller's variables stay as they were.
    if (Pass.kind == NvPassKind::own_pipeline)
    {
        return true;
    }
    // Material handles count from 1, so a handle equal to MaterialCount() is the last valid one,
    // and zero or a negative value means no material.
    if (Material <= 0 || static_cast<std::size_t>(Material) > MaterialCount())
    {
        return false;
    }
    auto* const material = GetMaterial(Material);
    // materials ranked above the cutoff cast no shadow and stay out of the cube faces
    if (material == nullptr || !material->CastsInPass(Pass))
    {
        return false;
    }
    // The plain pipelines take the slots from 0 and the instanced ones the slots from 4, each
    // offset by the pass kind: the forward pass, kind 1, uses slot 1 or 5. A kind of 4 or more
    // reaching this line would run into the instanced range.
    auto const slot = static_cast<std::size_t>((Instanced ? 4 : 0) + static_cast<std::int32_t>(Pass.kind));
    auto* const pipeline = material->Pipeline(slot);
    if (pipeline == nullptr)
    {
        return false;
    }
    // the set is rebuilt when a texture of the material was made again; the draw marks the material used
    if (material->PrepareDraw(slot, m_frame_index, Pass.origin) == nullptr)
    {
        return false;
    }
    // the materials outlive every list that draws with them: the state only points at the pipeline
    State.pipeline = rhi::graphics_pipeline_handle(rhi::graphics_pipeline_handle(), pipeline);
    // The set is read after PrepareDraw, which may have replaced it. It is appended, so the caller
    // must pass a state with no bindings left over from an earlier record.
    State.bindings.push_back(material->binding_sets[slot]);
    AlphaThreshold = nv_scene::AlphaThreshold(material->m_opacity, Pass.kind);
    return true;
}

bool NvRenderer::BindLinePipeline(RenderPass const& Pass, rhi::graphics_state& State)
{
    // Lines are drawn in the G-buffer pass alone; in the other passes this refusal makes DrawLines
    // skip each record.
    if (Pass.kind != NvPassKind::gbuffer || !LinePipeline() || !LineBindingSet())
    {
        return false;
    }
    State.pipeline = LinePipeline();
    State.bindings.push_back(LineBindingSet());
    return true;
}

// Completes a state that already holds geometry and pipeline. It must run before
// set_graphics_state, which receives the state with its targets filled in.
void NvRenderer::ApplyPassTargets(RenderPass const& Pass, rhi::graphics_state& State) const
{
    State.framebuffer = Pass.framebuffer;
    State.viewports = {Pass.viewport};
}

// ---- item lists

void NvRenderer::DrawItemList(std::vector<DrawItem> const& Items, RenderPass const& Pass,
                              glm::dvec3 const& PreviousCameraTranslation, double OwnerDistance2)
{
    bool const forward = Pass.kind == NvPassKind::forward;
    for (auto const& item : Items)
    {
        // Translucent items belong to the forward pass and the others to the remaining passes.
        // Items of the wrong kind or out of range are passed over without ending the list.
        if (item.translucent != forward || !nv_scene::InDrawRange(item, OwnerDistance2))
        {
            continue;
        }
        auto const bounds = GetChunkBounds(gfx::geometry_handle(item.geometry));
        glm::dvec3 const centre(bounds[0], bounds[1], bounds[2]);
        glm::dvec3 const half(bounds[3], bounds[4], bounds[5]);
        // The box test works relative to the pass origin, so the translation is moved on a copy.
        // item.transform itself stays in world space for the model-view product below.
        glm::dmat4x3 relative = item.transform;
        relative[3] -= Pass.origin;
        if (!Pass.BoxVisible(relative, centre, half))
        {
            continue;
        }
        // Each item starts from an empty state because BindMaterial appends its binding set; a
        // state shared by the loop would pile up sets from item to item.
        rhi::graphics_state state;
        std::uint32_t count = 0;
        bool indexed = false;
        float threshold = 0.f;
        // a missing chunk or material ends the list in this pass
        if (!BindGeometry(item.geometry, Pass, state, count, indexed) ||
            !BindMaterial(item.material, false, Pass, state, threshold))
        {
            return;
        }
        ApplyPassTargets(Pass, state);
        Pass.command_list->set_graphics_state(state);
        auto const current = nv_scene::ModelView(Pass.view_rotation, item.transform, -Pass.origin);
        // The previous camera translation is already negated, as MotionCache::MoveCamera stores
        // it, so it is added as it stands, whereas Pass.origin is a position and needs the minus
        // sign.
        auto const previous =
            nv_scene::ModelView(Pass.previous_view_rotation, item.previous_transform, PreviousCameraTranslation);
        PushDrawConstants(Pass, glm::dmat4(current), glm::dmat4(previous), threshold, item.opacity, item.emission,
                          item.diffuse);
        record_draw(Pass, count, indexed);
    }
}

// Issues the draw and counts it in the pair that m_stats_pair points at. The calling draw function
// sets that pointer first, or the draw lands in the previous caller's figures; a null pointer
// turns counting off. A count of 36 adds 12 triangles.
void NvRenderer::record_draw(RenderPass const& Pass, std::uint32_t Count, bool Indexed)
{
    rhi::draw_arguments arguments;
    arguments.vertex_count = Count;
    arguments.instance_count = 1;
    if (Indexed)
    {
        Pass.command_list->draw_indexed(arguments);
    }
    else
    {
        Pass.command_list->draw(arguments);
    }
    if (m_stats_pair != nullptr)
    {
        ++m_stats_pair->draws;
        m_stats_pair->triangles += static_cast<std::int32_t>(Count / 3);
    }
}

void NvRenderer::DrawControlledCab(RenderPass const& Pass)
{
    // UpdateScene sets the index afresh and leaves no_vehicle when no record matches the driven
    // vehicle. The size test also keeps an index beyond the table from being used.
    if (!Pass.switches.dynamics || m_controlled_dynamic == no_vehicle || m_controlled_dynamic >= m_dynamics.size())
    {
        return;
    }
    auto const& record = m_dynamics[m_controlled_dynamic];
    if (record.vehicle == nullptr || !wanted(record.cab.has_translucent, record.cab.has_opaque, Pass.kind))
    {
        return;
    }
    m_stats_pair = &m_draw_stats.dynamics;
    DrawItemList(record.cab.items, Pass, translation_of(GetMotionCache().Camera().previous), record.distance2);
}

void NvRenderer::DrawShapes(RenderPass const& Pass)
{
    if (!Pass.switches.shapes)
    {
        return;
    }
    m_stats_pair = &m_draw_stats.shapes;
    auto const& camera = GetMotionCache().Camera();
    // The first callback prunes tree boxes by visibility, the second receives the entries that
    // remain. An entry's index is the record's position in m_shapes, which is how build_tree
    // numbered it, so the table must not be reordered after the build.
    m_shape_tree.Walk(
        [&](glm::dvec3 const& Centre, glm::dvec3 const& Half) { return Pass.AabbVisible(Centre - Pass.origin, Half); },
        [&](QuadTree::Entry const& Entry)
        {
            auto const& record = m_shapes[static_cast<std::size_t>(Entry.index)];
            if (!wanted(record.translucent, record.opaque, Pass.kind))
            {
                return;
            }
            rhi::graphics_state state;
            std::uint32_t count = 0;
            bool indexed = false;
            float threshold = 0.f;
            if (!BindGeometry(record.geometry, Pass, state, count, indexed) ||
                !BindMaterial(record.material, false, Pass, state, threshold))
            {
                return;
            }
            ApplyPassTargets(Pass, state);
            Pass.command_list->set_graphics_state(state);
            // A shape does not move, so one model matrix made from its origin serves both frames;
            // the difference between current and previous comes from the camera alone.
            glm::dmat4x3 model(1.0);
            model[3] = record.origin;
            auto const current = nv_scene::ModelView(Pass.view_rotation, model, translation_of(camera.current));
            auto const previous =
                nv_scene::ModelView(Pass.previous_view_rotation, model, translation_of(camera.previous));
            PushDrawConstants(Pass, glm::dmat4(current), glm::dmat4(previous), threshold, 1.f, 0.f, record.diffuse);
            record_draw(Pass, count, indexed);
        });
}

// Collects the visible models and vehicles into one list, so that both kinds can be ordered
// against each other, and then draws the list. Kind 0 in an entry indexes m_animobjs and kind 1
// indexes m_dynamics.
void NvRenderer::DrawDynamicsAndAnimObjs(RenderPass const& Pass)
{
    glm::dvec3 const previous_camera = translation_of(GetMotionCache().Camera().previous);
    m_sort_list.clear();
    if (Pass.switches.animated_models)
    {
        m_animobj_tree.Walk([&](glm::dvec3 const& Centre, glm::dvec3 const& Half)
                            { return Pass.AabbVisible(Centre - Pass.origin, Half); },
                            [&](QuadTree::Entry const& Entry)
                            {
                                auto const& record = m_animobjs[static_cast<std::size_t>(Entry.index)];
                                if (record.model == nullptr ||
                                    !wanted(record.has_translucent, record.has_opaque, Pass.kind))
                                {
                                    return;
                                }
                                // The model's range test and sort key use the distance from this
                                // pass's origin. The ranges of its items are tested later against
                                // record.distance2, which UpdateScene measures from the camera.
                                glm::dvec3 const offset = record.position - Pass.origin;
                                double const distance2 = glm::dot(offset, offset);
                                if (record.min_distance2 <= distance2 && distance2 < record.max_distance2)
                                {
                                    m_sort_list.push_back(
                                        {nv_scene::DistanceKey(distance2), 0, static_cast<std::uint32_t>(Entry.index)});
                                }
                            });
    }
    if (Pass.switches.dynamics)
    {
        for (std::uint32_t const index : m_visible_dynamics)
        {
            auto const& record = m_dynamics[index];
            // An index in m_visible_dynamics can outlive its vehicle, since SyncVehicleRecords
            // clears the pointer but keeps the record. The null test has to come before the rest.
            if (record.vehicle == nullptr ||
                !wanted(record.exterior.has_translucent, record.exterior.has_opaque, Pass.kind) ||
                !Pass.SphereVisible(record.position - Pass.origin, record.radius))
            {
                continue;
            }
            m_sort_list.push_back({nv_scene::DistanceKey(record.distance2), 1, index});
        }
    }
    // Ascending keys put the farthest entry first, as blending needs. Without sorting, models come
    // in tree order, followed by the vehicles. Entries with equal keys may end up in either order.
    if (Pass.kind == NvPassKind::forward && Pass.switches.sort_transparents)
    {
        std::sort(m_sort_list.begin(), m_sort_list.end(),
                  [](nv_scene::SortEntry const& Left, nv_scene::SortEntry const& Right)
                  { return Left.key < Right.key; });
    }
    for (auto const& entry : m_sort_list)
    {
        if (entry.kind == 1)
        {
            auto const& record = m_dynamics[entry.index];
            m_stats_pair = &m_draw_stats.dynamics;
            DrawItemList(record.exterior.items, Pass, previous_camera, record.distance2);
        }
        else
        {
            auto const& record = m_animobjs[entry.index];
            m_stats_pair = &m_draw_stats.animated_models;
            DrawItemList(record.gathered_model.items, Pass, previous_camera, record.distance2);
        }
    }
}

void NvRenderer::DrawLines(RenderPass const& Pass)
{
    if (!Pass.switches.lines)
    {
        return;
    }
    m_stats_pair = &m_draw_stats.lines;
    auto const& camera = GetMotionCache().Camera();
    if (Pass.command_list != nullptr)
    {
        Pass.command_list->begin_marker("Lines");
    }
    // Works like the walk in DrawShapes, but takes its pipeline from BindLinePipeline and passes
    // colour, width, wire flag and surface factor as constants instead of a material.
    m_line_tree.Walk(
        [&](glm::dvec3 const& Centre, glm::dvec3 const& Half) { return Pass.AabbVisible(Centre - Pass.origin, Half); },
        [&](QuadTree::Entry const& Entry)
        {
            auto const& record = m_lines[static_cast<std::size_t>(Entry.index)];
            rhi::graphics_state state;
            std::uint32_t count = 0;
            bool indexed = false;
            if (!BindGeometry(record.geometry, Pass, state, count, indexed) || !BindLinePipeline(Pass, state))
            {
                return;
            }
            ApplyPassTargets(Pass, state);
            Pass.command_list->set_graphics_state(state);
            glm::dmat4x3 model(1.0);
            model[3] = record.origin;
            auto const current = nv_scene::ModelView(Pass.view_rotation, model, translation_of(camera.current));
            auto const previous =
                nv_scene::ModelView(Pass.previous_view_rotation, model, translation_of(camera.previous));
            PushLineConstants(Pass, glm::dmat4(current), glm::dmat4(previous),
                              NvLineStyle{record.colour, record.line_width, record.wire_flag, record.surface_factor});
            record_draw(Pass, count, indexed);
        });
    if (Pass.command_list != nullptr)
    {
        Pass.command_list->end_marker();
    }
}

// Rebuilds m_lights from the vehicles and models gathered by UpdateScene, so it has to run after
// that update to see this frame's lights.
void NvRenderer::GatherLights(RenderPass const& Pass)
{
    m_lights.clear();
    auto const take = [&](std::vector<LightRecord> const& Lights)
    {
        for (auto const& light : Lights)
        {
            // The test uses the whole sphere the light reaches, so a lamp outside the view still
            // counts when its range extends into it.
            if (Pass.SphereVisible(light.position - Pass.origin, light.range))
            {
                m_lights.push_back(light);
            }
        }
    };
    for (std::uint32_t const index : m_visible_dynamics)
    {
        auto const& record = m_dynamics[index];
        if (record.vehicle == nullptr)
        {
            continue;
        }
        take(record.exterior.lights);
        // Cab lights are taken for the controlled vehicle alone; the other vehicles contribute
        // their exterior lights.
        if (index == m_controlled_dynamic)
        {
            take(record.cab.lights);
        }
    }
    // The tree visit limits the models to the draw range around the pass origin. Each light is
    // then still tested on its own by take.
    m_animobj_tree.VisitSphere(Pass.origin, Pass.draw_range,
                               [&](QuadTree::Entry const& Entry)
                               {
                                   auto const& record = m_animobjs[static_cast<std::size_t>(Entry.index)];
                                   if (record.model != nullptr)
                                   {
                                       take(record.gathered_model.lights);
                                   }
                               });
}
