// The track batches: at gathering, the chunks of every track (its two geometry lists and its switch's bed) grouped
// by their exact geometry origin and material and merged into one indexed chunk each; at drawing, one indirect
// indexed call a batch, after the parts that moving tracks rewrote have gone to the GPU.

#include <cfloat>
#include <map>
#include <tuple>

#include "renderer/d3d12/renderer.h"
#include "renderer/d3d12/scene_drawing.h"
#include "scene/region.h"
#include "track/switch_extension.h"
#include "track/track.h"

namespace
{

// The chunks that will become one batch, with the world-space box around them. The box starts
// inside out, so the first chunk's bounds replace both corners.
struct track_group
{
    glm::dvec3 origin{0.0};
    std::int32_t material = 0;
    glm::dvec3 min{DBL_MAX};
    glm::dvec3 max{-DBL_MAX};
    std::vector<gfx::geometry_handle> chunks;
};

constexpr int triangles = 4;

} // namespace

// Works in two steps: it first sorts all track chunks into groups and measures the whole extent,
// then builds one batch a group. A group's index is also its batch's index and its entry's index
// in the tree, which DrawTracks relies on.
void NvRenderer::CollectTracks()
{
    std::map<std::tuple<double, double, double, std::int32_t>, std::size_t> keys;
    std::vector<track_group> groups;
    double min_x = DBL_MAX, min_z = DBL_MAX, max_x = -DBL_MAX, max_z = -DBL_MAX;
    auto const add = [&](TTrack const& Track, gfx::geometry_handle Chunk, material_handle Material)
    {
        // A track may lack a chunk, for instance a switch without a bed.
        if (Chunk == gfx::null_handle)
        {
            return;
        }
        auto const bounds = GetChunkBounds(Chunk);
        glm::dvec3 const centre = Track.render_origin + glm::dvec3(bounds[0], bounds[1], bounds[2]);
        glm::dvec3 const half(bounds[3], bounds[4], bounds[5]);
        // The origin is compared exactly, since a batch is drawn with one model matrix and its
        // vertices are relative to that one origin. Origins that differ in the last bit give two
        // groups. For a new key the stored value is the index the group is about to get.
        auto const [entry, added] = keys.try_emplace(
            {Track.render_origin.x, Track.render_origin.y, Track.render_origin.z, Material}, groups.size());
        if (added)
        {
            groups.push_back({Track.render_origin, Material});
        }
        // Looked up after the push, which may have moved the vector's elements.
        auto& group = groups[entry->second];
        group.min = glm::min(group.min, centre - half);
        group.max = glm::max(group.max, centre + half);
        group.chunks.push_back(Chunk);
        min_x = std::min(min_x, centre.x - half.x);
        min_z = std::min(min_z, centre.z - half.z);
        max_x = std::max(max_x, centre.x + half.x);
        max_z = std::max(max_z, centre.z + half.z);
    };
    if (simulation::Region)
    {
        for (auto const& [slot, section] : simulation::Region->made_sections())
        {
            for (auto const& cell : section->cells)
            {
                for (auto const* track : cell.paths)
                {
                    for (auto const chunk : track->geometry_1)
                    {
                        add(*track, chunk, track->material_1);
                    }
                    for (auto const chunk : track->geometry_2)
                    {
                        add(*track, chunk, track->material_2);
                    }
                    if (track->switch_extension)
                    {
                        add(*track, track->switch_extension->trackbed_geometry,
                            track->switch_extension->trackbed_material);
                    }
                }
            }
        }
    }

    m_track_batches.resize(groups.size());
    // The tree is laid out over x and z only; the height enters through each entry's box.
    QuadTreeBuilder builder(min_x, min_z, max_x, max_z);
    for (std::size_t index = 0; index < groups.size(); ++index)
    {
        auto const& group = groups[index];
        builder.Add(static_cast<std::int32_t>(index), group.min, group.max);
        auto& batch = m_track_batches[index];
        // Clears what an earlier gathering left, above all the indirect buffer, which DrawTracks
        // fills only when it is missing.
        batch = {};
        batch.name = material(group.material).name();
        // Corners at 10 and 30 give a centre of 20 and a half extent of 10.
        batch.box_centre = group.min * 0.5 + group.max * 0.5;
        batch.box_half_extent = group.max * 0.5 - group.min * 0.5;
        batch.origin = group.origin;
        batch.material = group.material;
        gfx::vertex_array vertices;
        gfx::index_array indices;
        for (std::size_t part = 0; part < group.chunks.size(); ++part)
        {
            auto const& chunk_vertices = m_geometry.Vertices(group.chunks[part]);
            auto const& chunk_indices = m_geometry.Indices(group.chunks[part]);
            // Taken before this chunk is appended, so the current sizes are its offsets. A plain
            // chunk of 6 vertices followed by one of 4 vertices and 6 indices gives vertex offsets
            // 0 and 6 and index offsets 0 and 6.
            TrackBatch::SubRange range{vertices.size(), chunk_vertices.size(), indices.size(), chunk_indices.size()};
            if (chunk_indices.empty())
            {
                // a plain list of triangles draws through indices of its own order
                range.index_count = chunk_vertices.size();
                for (std::uint32_t vertex = 0; vertex < chunk_vertices.size(); ++vertex)
                {
                    indices.push_back(vertex);
                }
            }
            else
            {
                indices.insert(indices.end(), chunk_indices.begin(), chunk_indices.end());
            }
            // Indices stay relative to their own chunk, and the record's vertex offset shifts them
            // at the draw. The second chunk of the example above gets 6 indices, 1 instance, first
            // index 6 and base vertex 6. The merged indices therefore cannot be drawn correctly
            // without these records.
            batch.draws.push_back({static_cast<std::uint32_t>(range.index_count), 1,
                                   static_cast<std::uint32_t>(range.index_offset),
                                   static_cast<std::int32_t>(range.vertex_offset), 0});
            batch.sub_ranges.push_back(range);
            vertices.insert(vertices.end(), chunk_vertices.begin(), chunk_vertices.end());
            if (auto* const source = GetChunk(group.chunks[part]); source != nullptr)
            {
                // The handler holds indices instead of pointers, and UpdateTrackBatchVertices
                // checks them against the batches present when it runs.
                source->on_replace = [this, index, part](gfx::vertex_array& Vertices, int)
                { return UpdateTrackBatchVertices(index, part, Vertices); };
            }
        }
        // Rounded up to whole words: 32 parts need one word, 33 need two.
        batch.dirty.assign((batch.sub_ranges.size() + 31) / 32, 0u);
        gfx::userdata_array userdata;
        auto const bank = create_geometry_bank();
        batch.geometry = insert_indexed_geometry(indices, vertices, userdata, bank, triangles);
    }
    m_track_batch_tree = {};
    builder.Build(m_track_batch_tree);
}

// Copies a moved chunk's new vertices into its part of the merged chunk. The part cannot grow,
// because the next chunk's vertices follow directly, so a longer array is refused with false. A
// shorter one overwrites only the start of the part.
bool NvRenderer::UpdateTrackBatchVertices(std::size_t Batch, std::size_t Range, gfx::vertex_array const& Vertices)
{
    if (Batch >= m_track_batches.size() || Range >= m_track_batches[Batch].sub_ranges.size())
    {
        return false;
    }
    auto& batch = m_track_batches[Batch];
    auto const& range = batch.sub_ranges[Range];
    auto* const merged = GetChunk(gfx::geometry_handle(batch.geometry));
    if (merged == nullptr || Vertices.size() > range.vertex_count)
    {
        return false;
    }
    std::copy(Vertices.begin(), Vertices.end(),
              merged->vertices.begin() + static_cast<std::ptrdiff_t>(range.vertex_offset));
    // Without a GPU buffer there is nothing to bring up to date, so only the CPU vertices change.
    if (merged->vertex_buffer)
    {
        batch.SetDirty(Range, true);
    }
    return true;
}

// Walks the tree with the pass's visibility test and draws each batch found with one indirect
// call. The buffer writes are recorded ahead of that call, so it already reads the new data.
void NvRenderer::DrawTracks(RenderPass const& Pass)
{
    if (!Pass.switches.tracks)
    {
        return;
    }
    m_stats_pair = &m_draw_stats.tracks;
    auto const& camera = GetMotionCache().Camera();
    auto* const device = m_backend ? m_backend->GetDevice() : nullptr;
    // The boxes are in world space, while the pass tests relative to its own origin, hence the
    // subtraction.
    m_track_batch_tree.Walk(
        [&](glm::dvec3 const& Centre, glm::dvec3 const& Half) { return Pass.AabbVisible(Centre - Pass.origin, Half); },
        [&](QuadTree::Entry const& Entry)
        {
            auto& batch = m_track_batches[static_cast<std::size_t>(Entry.index)];
            rhi::graphics_state state;
            std::uint32_t count = 0;
            bool indexed = false;
            float threshold = 0.f;
            // a batch that cannot be bound is skipped; the next ones are drawn
            if (device == nullptr || !BindGeometry(batch.geometry, Pass, state, count, indexed) ||
                !BindMaterial(batch.material, false, Pass, state, threshold))
            {
                return;
            }
            auto& list = *Pass.command_list;
            if (!batch.indirect_buffer)
            {
                rhi::buffer_desc desc;
                desc.byte_size = batch.draws.size() * sizeof(rhi::draw_indexed_indirect_arguments);
                desc.debug_name = batch.name;
                desc.is_draw_indirect_args = true;
                desc.initial_state = rhi::resource_states::indirect_argument;
                desc.keep_initial_state = true;
                batch.indirect_buffer = device->create_buffer(desc);
                if (!batch.indirect_buffer)
                {
                    return;
                }
                // The draw records depend only on counts and offsets, which a moving track does
                // not change, so they are written once.
                list.write_buffer(batch.indirect_buffer, batch.draws.data(), desc.byte_size);
            }
            auto* const merged = GetChunk(gfx::geometry_handle(batch.geometry));
            if (merged->vertex_buffer)
            {
                constexpr std::size_t stride = sizeof(gfx::basic_vertex);
                for (std::size_t range = 0; range < batch.sub_ranges.size(); ++range)
                {
                    if (!batch.Dirty(range))
                    {
                        continue;
                    }
                    // Cleared with the write, so later passes do not repeat it. A batch outside
                    // the view keeps its bits until a pass draws it.
                    batch.SetDirty(range, false);
                    auto const& part = batch.sub_ranges[range];
                    // The source pointer advances in vertices, the size and the target offset in
                    // bytes: each is multiplied by the stride.
                    list.write_buffer(merged->vertex_buffer, merged->vertices.data() + part.vertex_offset,
                                      part.vertex_count * stride, part.vertex_offset * stride);
                }
            }
            state.indirect_params = batch.indirect_buffer;
            ApplyPassTargets(Pass, state);
            glm::dmat4x3 model(1.0);
            // The fourth column is the translation, so the model matrix only moves the vertices to
            // the batch's origin.
            model[3] = batch.origin;
            list.begin_marker(batch.name);
            list.set_graphics_state(state);
            auto const current = nv_scene::ModelView(Pass.view_rotation, model, glm::dvec3(camera.current[3]));
            auto const previous =
                nv_scene::ModelView(Pass.previous_view_rotation, model, glm::dvec3(camera.previous[3]));
            PushDrawConstants(Pass, glm::dmat4(current), glm::dmat4(previous), threshold, 1.f, 0.f, batch.lighting);
            list.draw_indexed_indirect(0, static_cast<std::uint32_t>(batch.draws.size()));
            ++m_stats_pair->draws;
            // Three indices make a triangle, and the merged chunk's index count covers all the
            // draw records together.
            m_stats_pair->triangles += static_cast<std::int32_t>(merged->indices.size() / 3);
            list.end_marker();
        });
    m_stats_pair = nullptr;
}
