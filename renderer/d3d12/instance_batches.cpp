// The static instance batches: at gathering, the mesh sub-models of scenery models that are neither lit, animated
// nor translucent leave the per-model path and their placements are grouped by chunk, material and grid square into
// batches; at drawing, one instanced draw a batch over a buffer of its placements made at its first draw.

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <map>
#include <tuple>

#include <glm/gtc/matrix_transform.hpp>

#include "model/anim_model.h"
#include "model/model3d.h"
#include "renderer/d3d12/renderer.h"
#include "renderer/d3d12/scene_drawing.h"
#include "scene/region.h"

namespace
{

// Whether any sub-model has a minimum squared distance of 0 or more; below a sub-model whose minimum is negative
// the walk goes down, and it stops at the first match.
bool fine_grid(TSubModel const* First)
{
    for (auto const* sub = First; sub != nullptr; sub = sub->next)
    {
        if (sub->minDistanceSq >= 0.f)
        {
            return true;
        }
        if (fine_grid(sub->child))
        {
            return true;
        }
    }
    return false;
}

// The first three rows of the matrix, four floats each.
void write_rows(glm::dmat4 const& Matrix, float* Rows)
{
    // glm stores matrices by column, hence the swapped subscripts. The translation ends up in
    // floats 3, 7 and 11. The fourth row is left out because it is 0, 0, 0, 1 for a placement.
    for (int row = 0; row < 3; ++row)
    {
        for (int column = 0; column < 4; ++column)
        {
            Rows[row * 4 + column] = static_cast<float>(Matrix[column][row]);
        }
    }
}

} // namespace

// Works in three passes: the models are sorted into batches, each batch gets a world box around
// all its placements, and the boxes go into the quadtree that `DrawInstances` walks. Batches are
// appended and never cleared here, so the list has to be empty beforehand; a second run over the
// same scene would add every placement again.
void NvRenderer::CollectInstances()
{
    // Maps chunk, material and grid square to a position in `m_instance_batches`. It holds an
    // index rather than a pointer because the vector moves its elements as it grows.
    std::map<std::tuple<std::uint64_t, std::int32_t, std::int32_t, std::int32_t>, std::size_t> keys;
    auto const collect_model = [&](TAnimModel& Model)
    {
        if (Model.model == nullptr)
        {
            return;
        }
        // The side of a grid square in world units. A model with a sub-model that appears only
        // from some distance on, or from 0, uses the smaller squares. The distance limits are
        // tested for a batch as a whole, so smaller squares keep that test closer to each
        // placement.
        double const size = fine_grid(Model.model->root) ? 250.0 : 500.0;
        auto const skin_word = static_cast<std::uint32_t>(Model.skinSet.SkinFlags);
        glm::dmat4 const placement = ModelPlacement(Model.area.center, Model.angles);
        // Whether the model itself refers to this sub-model, as a light's on or off part or
        // through a container. Such a part can change on its own, which a placement fixed in a
        // shared buffer could not follow.
        auto const moving = [&](TSubModel const* Sub)
        {
            for (int slot = 0; slot < TAnimModel::light_slots; ++slot)
            {
                if (Model.lightOn[slot] == Sub || Model.lightOff[slot] == Sub)
                {
                    return true;
                }
            }
            return std::any_of(Model.containers.begin(), Model.containers.end(),
                               [Sub](auto const& Container) { return Container && Container->subModel == Sub; });
        };
        bool all_instanced = true;
        auto const walk = [&](auto const& Self, TSubModel* First) -> void
        {
            for (TSubModel* sub = First; sub != nullptr; sub = sub->next)
            {
                // The `continue` leaves out the children as well, since they follow their parent's
                // transform. Animation types none and wind do not keep a sub-model out of the
                // batches.
                if (moving(sub) ||
                    ((sub->flags & submodel_flag::animated) != 0 && sub->animation != submodel_animation::none &&
                     sub->animation != submodel_animation::wind))
                {
                    all_instanced = false;
                    continue;
                }
                // A sub-model that shares one of these bits with the skin stays on the per-model
                // path, but its children are still walked and may be batched.
                if ((sub->flags & 0x2Fu & skin_word) != 0)
                {
                    all_instanced = false;
                }
                else if (sub->type < submodel_type::transform)
                {
                    // Recorded before geometry and material are checked, so a sub-model that lacks
                    // either still leaves the per-model path although it adds no placement.
                    m_instanced.emplace(&Model, sub);
                    material_handle material = sub->material;
                    // A negative material selects a replaceable skin, counted from 1: -1 reads
                    // SkinMaterials[0] and -2 reads SkinMaterials[1]. A number beyond the list
                    // gives the null material, and the sub-model then joins no batch.
                    if (material < 0)
                    {
                        auto const skin = static_cast<std::size_t>(-material);
                        material = skin <= Model.skinSet.SkinMaterials.size() ? Model.skinSet.SkinMaterials[skin - 1]
                                                                              : null_material_handle;
                    }
                    if (sub->geometry != gfx::null_handle && material != null_material_handle)
                    {
                        glm::dmat4 const world = placement * glm::dmat4(sub->AccumulatedTransform());
                        // The square comes from the placement's origin. Rounding down keeps the
                        // squares equal in size across zero: with a side of 500, x = -10 falls in
                        // square -1 and x = 10 in square 0, where a plain cast would put both in
                        // 0.
                        auto const cell_x = static_cast<std::int32_t>(std::floor(world[3].x / size));
                        auto const cell_z = static_cast<std::int32_t>(std::floor(world[3].z / size));
                        auto const [entry, added] =
                            keys.try_emplace({static_cast<std::uint64_t>(sub->geometry), material, cell_x, cell_z},
                                             m_instance_batches.size());
                        // The sub-model that opens a batch gives it its name, distance limits and
                        // diffuse colour; later ones with the same key add only their transform.
                        if (added)
                        {
                            InstanceBatch batch;
                            batch.geometry = sub->geometry;
                            batch.material = material;
                            auto const bounds = GetChunkBounds(sub->geometry);
                            batch.geometry_box_centre = {bounds[0], bounds[1], bounds[2]};
                            batch.geometry_box_half_extent = {bounds[3], bounds[4], bounds[5]};
                            batch.name = std::to_string(cell_x) + "_" + std::to_string(cell_z) + "_" +
                                         Model.model->fileName + "_" + sub->name;
                            batch.max_distance2 = static_cast<double>(sub->maxDistanceSq);
                            batch.min_distance2 = static_cast<double>(sub->minDistanceSq);
                            batch.diffuse = glm::vec3(sub->diffuse);
                            m_instance_batches.push_back(std::move(batch));
                        }
                        m_instance_batches[entry->second].transforms.push_back(world);
                    }
                }
                Self(Self, sub->child);
            }
        };
        walk(walk, Model.model->root);
        if (all_instanced)
        {
            // The entry with a null sub-model says that the walk found nothing that must stay on
            // the model's own path.
            m_instanced.emplace(&Model, nullptr);
        }
    };
    if (simulation::Region)
    {
        for (auto const& [slot, section] : simulation::Region->made_sections())
        {
            for (auto& cell : section->cells)
            {
                for (auto* model : cell.instances_opaque)
                {
                    collect_model(*model);
                }
            }
        }
    }

    double min_x = DBL_MAX, min_z = DBL_MAX, max_x = -DBL_MAX, max_z = -DBL_MAX;
    for (auto& batch : m_instance_batches)
    {
        auto const& half = batch.geometry_box_half_extent;
        // Half the diagonal of the chunk's box, the radius of a sphere around all its corners:
        // half extents 3, 4 and 12 give 13.
        batch.radius = std::sqrt(glm::dot(half, half));
        glm::dvec3 low(DBL_MAX), high(-DBL_MAX);
        for (auto const& transform : batch.transforms)
        {
            // The three low bits of the counter choose the signs, so 0 to 7 visit every corner.
            // All eight are needed because after a rotation any of them can be the outermost.
            for (int corner = 0; corner < 8; ++corner)
            {
                glm::dvec3 const sign((corner & 1) != 0 ? 1.0 : -1.0, (corner & 2) != 0 ? 1.0 : -1.0,
                                      (corner & 4) != 0 ? 1.0 : -1.0);
                glm::dvec3 const point =
                    glm::dvec3(transform * glm::dvec4(batch.geometry_box_centre + sign * half, 1.0));
                low = glm::min(low, point);
                high = glm::max(high, point);
            }
        }
        batch.box_centre = low * 0.5 + high * 0.5;
        batch.box_half_extent = high * 0.5 - low * 0.5;
        min_x = std::min(min_x, low.x);
        min_z = std::min(min_z, low.z);
        max_x = std::max(max_x, high.x);
        max_z = std::max(max_z, high.z);
    }
    QuadTreeBuilder builder(min_x, min_z, max_x, max_z);
    for (std::size_t index = 0; index < m_instance_batches.size(); ++index)
    {
        auto const& batch = m_instance_batches[index];
        builder.Add(static_cast<std::int32_t>(index), batch.box_centre - batch.box_half_extent,
                    batch.box_centre + batch.box_half_extent);
    }
    // The tree is emptied first so that nothing from an earlier build remains in it.
    m_instance_batch_tree = {};
    builder.Build(m_instance_batch_tree);
}

// Twelve floats a placement, relative to the centre of the batch's box. The subtraction is done in
// double precision before the cast: near x = 100000 a float moves in steps of about 0.008, while
// an offset of a few hundred units keeps far finer detail. `DrawInstances` puts the centre back
// through the model matrix.
std::vector<float> NvRenderer::InstanceRows(InstanceBatch const& Batch)
{
    std::vector<float> rows(Batch.transforms.size() * 12);
    glm::dmat4 const recentre = glm::translate(glm::dmat4(1.0), -Batch.box_centre);
    for (std::size_t index = 0; index < Batch.transforms.size(); ++index)
    {
        write_rows(recentre * Batch.transforms[index], rows.data() + index * 12);
    }
    return rows;
}

// First the tree walk collects the batches this pass needs in `m_batch_list`, making missing
// placement buffers on the way; then the list is sorted if asked and drawn. The pass's command
// list must be open for recording.
void NvRenderer::DrawInstances(RenderPass const& Pass)
{
    // Cleared before the switch is tested, so a pass without instances does not leave the previous
    // pass's list behind.
    m_batch_list.clear();
    if (!Pass.switches.instances)
    {
        return;
    }
    m_stats_pair = &m_draw_stats.instances;
    auto const& camera = GetMotionCache().Camera();
    auto* const device = m_backend ? m_backend->GetDevice() : nullptr;
    m_instance_batch_tree.Walk(
        [&](glm::dvec3 const& Centre, glm::dvec3 const& Half) { return Pass.AabbVisible(Centre - Pass.origin, Half); },
        [&](QuadTree::Entry const& Entry)
        {
            auto& batch = m_instance_batches[static_cast<std::size_t>(Entry.index)];
            // A cheap rejection of the whole batch by the distance to its box, before the loop
            // over its placements. Distances and limits are both squared: a limit of 250000 means
            // 500 units.
            if (batch.transforms.empty() ||
                QuadTree::SquaredDistanceToBox(Pass.origin, batch.box_centre, batch.box_half_extent) >=
                    batch.max_distance2)
            {
                return;
            }
            bool kept = false;
            double nearest = DBL_MAX;
            // One visible placement keeps the whole batch, and the draw then includes the hidden
            // ones too. The nearest distance counts visible placements only and is measured to
            // their origins, not to their box centres.
            for (auto const& transform : batch.transforms)
            {
                glm::dvec3 const centre = glm::dvec3(transform * glm::dvec4(batch.geometry_box_centre, 1.0));
                if (!Pass.SphereVisible(centre - Pass.origin, batch.radius))
                {
                    continue;
                }
                kept = true;
                glm::dvec3 const offset = glm::dvec3(transform[3]) - Pass.origin;
                nearest = std::min(nearest, glm::dot(offset, offset));
            }
            // The lower limit is included and the upper one is not: with limits of 10000 and
            // 250000, a nearest placement at 100 units is drawn and one at 500 is not.
            if (!kept || nearest >= batch.max_distance2 || nearest < batch.min_distance2)
            {
                return;
            }
            // without a device nothing is made, and the binding below ends the pass's instances
            if (!batch.instance_buffer && device != nullptr && Pass.command_list != nullptr)
            {
                Pass.command_list->begin_marker(batch.name);
                auto const rows = InstanceRows(batch);
                rhi::buffer_desc desc;
                desc.byte_size = rows.size() * sizeof(float);
                desc.debug_name = batch.name;
                desc.is_vertex_buffer = true;
                desc.initial_state = rhi::resource_states::vertex_buffer;
                desc.keep_initial_state = true;
                batch.instance_buffer = device->create_buffer(desc);
                if (batch.instance_buffer)
                {
                    Pass.command_list->write_buffer(batch.instance_buffer, rows.data(), desc.byte_size);
                }
                Pass.command_list->end_marker();
                // The batch is left out of this pass only; the buffer is still null, so the next
                // pass that sees the batch tries again.
                if (!batch.instance_buffer)
                {
                    return;
                }
            }
            if (Pass.kind == NvPassKind::cubemap || Pass.kind == NvPassKind::shadow)
            {
                auto const* material = GetMaterial(batch.material);
                if (material == nullptr || !material->CastsInPass(Pass))
                {
                    return;
                }
            }
            auto const* material = GetMaterial(batch.material);
            bool const translucent = material != nullptr && material->is_translucent();
            // The material fills the high half of the key and translucency the lowest bit, so
            // sorting puts batches of one material side by side. Material 7 gives 0x700000000, or
            // 0x700000001 when translucent.
            m_batch_list.push_back({(static_cast<std::uint64_t>(static_cast<std::uint32_t>(batch.material)) << 32) |
                                        (translucent ? 1u : 0u),
                                    static_cast<std::uint32_t>(Entry.index)});
        });
    if (Pass.switches.sort_batches)
    {
        std::sort(m_batch_list.begin(), m_batch_list.end(),
                  [](BatchEntry const& Left, BatchEntry const& Right) { return Left.key < Right.key; });
    }
    for (auto const& entry : m_batch_list)
    {
        auto const& batch = m_instance_batches[entry.index];
        rhi::graphics_state state;
        std::uint32_t count = 0;
        bool indexed = false;
        float threshold = 0.f;
        // a batch that cannot be bound ends the instances of this pass
        if (!BindGeometry(batch.geometry, Pass, state, count, indexed) ||
            !BindMaterial(batch.material, true, Pass, state, threshold))
        {
            break;
        }
        ApplyPassTargets(Pass, state);
        // Appended after `BindGeometry` has filled the state, so the chunk's own vertices stay
        // bound and the placements come in through slot 1.
        state.vertex_buffers.push_back(rhi::vertex_buffer_binding{batch.instance_buffer, 1, 0});
        auto& list = *Pass.command_list;
        list.begin_marker(batch.name);
        list.set_graphics_state(state);
        // The model matrix only moves by the box centre, because rotation and scale are already in
        // the placement rows. The previous view uses the same matrix: batches stand still, so
        // motion between frames comes from the camera alone.
        glm::dmat4x3 model(1.0);
        model[3] = batch.box_centre;
        auto const current = nv_scene::ModelView(Pass.view_rotation, model, glm::dvec3(camera.current[3]));
        auto const previous = nv_scene::ModelView(Pass.previous_view_rotation, model, glm::dvec3(camera.previous[3]));
        PushDrawConstants(Pass, glm::dmat4(current), glm::dmat4(previous), threshold, 1.f, 0.f, batch.diffuse);
        rhi::draw_arguments arguments;
        arguments.vertex_count = count;
        arguments.instance_count = static_cast<std::uint32_t>(batch.transforms.size());
        if (indexed)
        {
            list.draw_indexed(arguments);
        }
        else
        {
            list.draw(arguments);
        }
        ++m_stats_pair->draws;
        // The product is taken in 64 bits because indices times placements can pass the 32-bit
        // range before the division. 36 indices and 500 placements count as 6000 triangles.
        m_stats_pair->triangles +=
            static_cast<std::int32_t>(static_cast<std::uint64_t>(count) * arguments.instance_count / 3);
        list.end_marker();
    }
    m_stats_pair = nullptr;
}
