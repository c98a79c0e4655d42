// The gathered scene drawn by the advanced renderer's frame on the software rasteriser with validation on: a shape
// read through the scenery-text harness, its "legacy" material over a texture made in code, the G-buffer read back.
#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include "core/globals.h"
#include "model/anim_model.h"
#include "model/model3d.h"
#include "renderer/d3d12/gbuffer.h"
#include "renderer/d3d12/renderer.h"
#include "scene/region.h"
#include "tests/renderer/d3d12/flatness.h"
#include "tests/renderer/d3d12/sky_placement.h"
#include "tests/renderer/d3d12/texture_files.h"
#include "tests/renderer/d3d12/vulkan_fixture.h"
#include "tests/scene/static_geometry_kinds.h"
#include "tests/support/log_lines.h"
#include "tests/support/model_tree.h"
#include "tests/support/saved_value.h"
#include "tests/support/scenery_text.h"
#include "tests/support/scratch_folder.h"
#include "tests/track/track_fixture.h"
#include "ui/driving_cameras.h"

namespace
{

namespace fs = std::filesystem;

constexpr std::uint32_t side = 64;

void write(fs::path const& Path, std::string const& Text)
{
    fs::create_directories(Path.parent_path());
    std::ofstream(Path, std::ios::binary) << Text;
}

// A 2 × 2 TGA of one colour (bottom row first, BGRA).
void write_tga(fs::path const& Path, std::uint8_t R, std::uint8_t G, std::uint8_t B)
{
    auto bytes = d3d12_texture_files::tga_header(2, 2, 2, 32);
    for (int texel = 0; texel < 4; ++texel)
    {
        bytes.insert(bytes.end(), {B, G, R, 255});
    }
    write(Path, std::string(bytes.begin(), bytes.end()));
}

// A unit cube turned 45° about the vertical axis at the centre, each face two triangles clockwise seen from outside
// (the scenery's front faces), with the face's normal.
std::string cube_text(std::string const& Material, glm::dvec3 const& Centre)
{
    auto const turn = glm::rotate(glm::dmat4(1.0), glm::radians(45.0), glm::dvec3(0, 1, 0));
    std::string text = "node -1 0 cube triangles " + Material + "\n";
    bool first = true;
    for (int axis = 0; axis < 3; ++axis)
    {
        for (double side : {-1.0, 1.0})
        {
            glm::dvec3 normal(0.0);
            normal[axis] = side;
            glm::dvec3 u(0.0), v(0.0);
            u[(axis + 1) % 3] = 0.5;
            v[(axis + 2) % 3] = 0.5;
            glm::dvec3 const middle = normal * 0.5;
            glm::dvec3 const corners[4] = {middle - u - v, middle + u - v, middle + u + v, middle - u + v};
            glm::dvec3 const turned_normal = glm::dvec3(turn * glm::dvec4(normal, 0.0));
            auto const vertex = [&](glm::dvec3 const& Corner)
            {
                glm::dvec3 const p = Centre + glm::dvec3(turn * glm::dvec4(Corner, 1.0));
                std::string out = first ? "" : " end ";
                first = false;
                return out + std::to_string(p.x) + " " + std::to_string(p.y) + " " + std::to_string(p.z) + " " +
                       std::to_string(turned_normal.x) + " " + std::to_string(turned_normal.y) + " " +
                       std::to_string(turned_normal.z) + " 0.5 0.5";
            };
            // (u, v, normal) is right-handed: counter-clockwise from outside on the + side
            auto const order = side > 0 ? std::array<int, 6>{0, 2, 1, 0, 3, 2} : std::array<int, 6>{0, 1, 2, 0, 2, 3};
            for (int const index : order)
            {
                text += vertex(corners[index]);
            }
        }
    }
    return text + " endtri\n";
}

class advanced_scene_drawing : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fs::path const content = fs::path(KQ29_SOURCE_DIR) / "content";
        fs::create_directories("vesko/textures/noise");
        fs::create_directories("shaders");
        fs::copy_file(content / "config.vesko", "config.vesko");
        fs::copy_file(content / "shaders/shaders_dxil.vesko", "shaders/shaders_dxil.vesko");
        fs::copy_file(content / "shaders/project.vesko", "shaders/project.vesko");
        fs::copy_file(content / "vesko/textures/noise/LDR_RGB1_0.png", "vesko/textures/noise/LDR_RGB1_0.png");
        write_tga("textures/red.tga", 255, 0, 0);
        current_renderer = std::make_unique<NvRenderer>(NvRenderer::device_kind::direct3d12);
        m_renderer = static_cast<NvRenderer*>(current_renderer.get());
        ASSERT_TRUE(m_renderer->init(nullptr));
        m_device = m_renderer->GetBackend()->GetDevice();
        // the camera at the origin, looking down -z
        TViewCamera camera;
        ui::publish_cameras(camera, camera);
    }
    void TearDown() override
    {
        simulation::Region.reset();
        current_renderer = std::move(m_previous);
        // neither errors nor warnings: every pipeline of the scene's materials, shadows and lines made and drawn
        EXPECT_EQ(m_lines.count_starting_with("Validation"), 0u);
    }

    // One frame, presented.
    void frame()
    {
        ASSERT_TRUE(m_renderer->render());
        m_renderer->swap_buffers();
    }

    // One frame, its back buffer read before it is presented.
    std::vector<std::uint8_t> frame_pixels()
    {
        EXPECT_TRUE(m_renderer->render());
        auto* const backend = m_renderer->GetBackend();
        auto pixels = read(backend->GetBackBuffer(backend->GetCurrentBackBufferIndex()));
        m_renderer->swap_buffers();
        return pixels;
    }

    std::vector<std::uint8_t> read(rhi::texture_handle const& Texture)
    {
        return vulkan_test::read_back(*m_device, Texture);
    }

    vulkan_test::software_driver m_driver;
    scratch_folder m_folder;
    saved_value<bool> m_validation{Global.gfx_gldebug, true};
    saved_value<int> m_width{Global.width, static_cast<int>(side)};
    saved_value<int> m_height{Global.height, static_cast<int>(side)};
    saved_value<bool> m_ready{simulation::is_ready, true};
    saved_value<std::string> m_season{Global.season, std::string("summer:")};
    std::unique_ptr<gfx_renderer> m_previous{std::move(current_renderer)};
    log_lines m_lines;
    NvRenderer* m_renderer = nullptr;
    rhi::device* m_device = nullptr;
};

// 10:10:10:2 unpacked
glm::vec3 packed_rgb(std::vector<std::uint8_t> const& Bytes, std::uint32_t X, std::uint32_t Y)
{
    std::uint32_t word = 0;
    std::memcpy(&word, Bytes.data() + (Y * side + X) * 4, 4);
    return {(word & 1023u) / 1023.f, ((word >> 10) & 1023u) / 1023.f, ((word >> 20) & 1023u) / 1023.f};
}

float depth_at(std::vector<std::uint8_t> const& Bytes, std::uint32_t X, std::uint32_t Y)
{
    float depth = 0.f;
    std::memcpy(&depth, Bytes.data() + (Y * side + X) * 4, 4);
    return depth;
}

TEST_F(advanced_scene_drawing, a_cube_fills_the_gbuffer_where_it_stands_and_leaves_the_clear_values_elsewhere)
{
    auto const summary = scenery_text::read(cube_text("red", {0.0, 0.0, -5.0}));
    ASSERT_EQ(summary.unknown_kinds, 0);
    // the first ready frame gathers; the second draws, against the identity as the projection of the frame before;
    // the third has a previous frame of its own
    frame();
    ASSERT_TRUE(m_renderer->SceneGathered());
    ASSERT_EQ(m_renderer->Shapes().size(), 1u);
    // the second frame also draws the environment's cube faces, the cube again into the face looking along -z; the
    // third waits for the environment's refresh and draws the view alone
    frame();
    EXPECT_EQ(m_renderer->GetDrawStats().shapes.draws, 2);
    frame();
    EXPECT_EQ(m_renderer->GetDrawStats().shapes.draws, 1);
    EXPECT_EQ(m_renderer->GetDrawStats().shapes.triangles, 12);

    auto const* gbuffer = m_renderer->GetGbuffer();
    auto const diffuse = read(gbuffer->GetDiffuse());
    auto const normals = read(gbuffer->GetNormal());
    auto const depth = read(gbuffer->GetDepth());
    auto const motion = read(gbuffer->GetMotion());
    // the cube's two faces seen, left and right of its front edge in the middle of the picture; a corner pixel and
    // a pixel above the cube are the cleared background
    struct probe
    {
        std::uint32_t x, y;
        glm::vec3 normal; // world space; none for the background
        bool cube;
    };
    float const h = std::sqrt(0.5f);
    for (auto const& [x, y, normal, cube] : {probe{26, 32, {-h, 0.f, h}, true}, probe{38, 32, {h, 0.f, h}, true},
                                             probe{2, 2, {}, false}, probe{32, 4, {}, false}})
    {
        SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
        auto const colour = packed_rgb(diffuse, x, y);
        auto const encoded = packed_rgb(normals, x, y);
        if (cube)
        {
            EXPECT_GT(colour.r, 0.5f);
            EXPECT_LT(colour.g, 0.05f);
            EXPECT_LT(colour.b, 0.05f);
            for (int axis = 0; axis < 3; ++axis)
            {
                EXPECT_NEAR(encoded[axis], 0.5f * normal[axis] + 0.5f, 0.02f) << axis;
            }
            EXPECT_GT(depth_at(depth, x, y), 0.f);
        }
        else
        {
            EXPECT_EQ(colour, glm::vec3(0.f));
            EXPECT_NEAR(encoded.x, 0.5f, 0.001f);
            EXPECT_NEAR(encoded.y, 0.5f, 0.001f);
            EXPECT_NEAR(encoded.z, 1.f, 0.001f);
            EXPECT_EQ(depth_at(depth, x, y), 0.f);
        }
        // a still camera and a still shape: no motion
        std::uint32_t halves = 1;
        std::memcpy(&halves, motion.data() + (y * side + x) * 4, 4);
        EXPECT_EQ(halves & 0x7fff7fffu, 0u);
    }
    // reversed depth: the front edge, nearer, is deeper than the sides towards the corners
    EXPECT_GT(depth_at(depth, 31, 32), depth_at(depth, 24, 32));
    EXPECT_GT(depth_at(depth, 32, 32), depth_at(depth, 40, 32));
}

TEST_F(advanced_scene_drawing, switched_off_shapes_draw_nothing_and_a_new_region_is_gathered_anew)
{
    ASSERT_EQ(scenery_text::read(cube_text("red", {0.0, 0.0, -5.0})).unknown_kinds, 0);
    frame();
    m_renderer->GetDebugSwitches().shapes = false;
    frame();
    EXPECT_EQ(m_renderer->GetDrawStats().shapes.draws, 0);
    EXPECT_EQ(packed_rgb(read(m_renderer->GetGbuffer()->GetDiffuse()), 32, 32), glm::vec3(0.f));
    m_renderer->GetDebugSwitches().shapes = true;
    // a new load: the next ready frame gathers the new region and draws nothing, the one after draws it
    ASSERT_EQ(scenery_text::read(cube_text("red", {3.0, 0.0, -5.0})).unknown_kinds, 0);
    frame();
    ASSERT_TRUE(m_renderer->SceneGathered());
    ASSERT_EQ(m_renderer->Shapes().size(), 1u);
    EXPECT_NEAR(m_renderer->Shapes()[0].box_centre.x, 3.0, 1e-3);
    frame();
    EXPECT_EQ(m_renderer->GetDrawStats().shapes.draws, 1);
}

// A floor 20 m wide and 30 m deep, 1.5 m below the camera and ahead of it, facing up (clockwise seen from above).
std::string floor_text(std::string const& Material)
{
    glm::dvec3 const corners[4] = {{-10.0, -1.5, -30.0}, {-10.0, -1.5, 0.0}, {10.0, -1.5, 0.0}, {10.0, -1.5, -30.0}};
    std::string text = "node -1 0 floor triangles " + Material + "\n";
    bool first = true;
    for (int const index : {0, 2, 1, 0, 3, 2})
    {
        auto const& p = corners[index];
        text += (first ? "" : " end ") + std::to_string(p.x) + " " + std::to_string(p.y) + " " + std::to_string(p.z) +
                " 0 1 0 " + std::to_string(p.x / 4.0) + " " + std::to_string(p.z / 4.0);
        first = false;
    }
    return text + " endtri\n";
}

// A material that names no texture, as the sub-models without a map of their own are drawn with, shows its shape's
// colour and nothing else: the G-buffer holds that colour in every pixel of the floor, and through the shadows,
// the contact shadows, the ambient occlusion, the environment's light, the upscaler's jitter and history and the
// tone mapping the picture of the flat floor in the midsummer noon sun stays even.
TEST_F(advanced_scene_drawing, a_flat_floor_of_a_material_without_a_texture_is_lit_evenly)
{
    write("textures/plain.mat", "shader: default_0\n");
    sky_placement bodies;
    bodies.at(2026, 172, 12 * 60);
    ASSERT_EQ(scenery_text::read(floor_text("plain")).unknown_kinds, 0);
    frame();
    ASSERT_EQ(m_renderer->Shapes().size(), 1u);
    glm::vec3 const colour = m_renderer->Shapes()[0].diffuse;
    // the environment's faces, then as many frames as the jitter has phases, so the history holds them all
    std::vector<std::uint8_t> pixels;
    for (int drawn = 0; drawn < 12; ++drawn)
    {
        pixels = frame_pixels();
    }
    // the floor: the rows from 3.6 m (the bottom row of a 45° view) to 9 m ahead
    auto const on_floor = [](int X, int Y) { return X >= 2 && X < 62 && Y >= 44 && Y < 64; };
    auto const diffuse = read(m_renderer->GetGbuffer()->GetDiffuse());
    int uneven = 0;
    for (std::uint32_t y = 44; y < side; ++y)
    {
        for (std::uint32_t x = 2; x < 62; ++x)
        {
            auto const stored = packed_rgb(diffuse, x, y);
            uneven += glm::all(glm::lessThan(glm::abs(stored - colour), glm::vec3(1.5f / 1023.f))) ? 0 : 1;
        }
    }
    EXPECT_EQ(uneven, 0) << "of 1200 floor pixels in the G-buffer differ from the colour " << colour.r << " "
                         << colour.g << " " << colour.b;
    // the shown brightness, 0..255: a grey step of the tone mapping's dither is the most the floor may vary by
    auto const brightness = [&](int X, int Y)
    {
        auto const at = static_cast<std::size_t>((Y * static_cast<int>(side) + X) * 4);
        return (pixels[at] + pixels[at + 1] + pixels[at + 2]) / 3.f;
    };
    auto const energy = flatness::high_frequency_energy(static_cast<int>(side), static_cast<int>(side), on_floor,
                                                        brightness);
    EXPECT_GT(energy.pixels, 1000u);
    EXPECT_LT(energy.value, 1.0);
    EXPECT_GT(brightness(32, 56), 20.f); // lit, not black
}

// A straight piece 40 m long, 1.5 m below the camera, running away from it (down -z) from 3 m before it.
std::string track_text(std::string const& Name, double X, std::string const& Material = "red")
{
    auto const x = std::to_string(X);
    return "node -1 0 " + Name + " track normal 40 1.435 0.15 -1 20 0 flat vis " + Material + " 4 " + Material +
           " 0.2 0.5 1.1 " + x +
           " -1.5 -3 0  0 0 0  0 0 0  " + x + " -1.5 -43 0 0 endtrack\n";
}

TEST_F(advanced_scene_drawing, a_track_batch_draws_its_records_and_a_rebuilt_chunk_reaches_the_gpu_at_the_next_draw)
{
    track_tables const tables;
    // both in one cell, the camera between them
    ASSERT_EQ(scenery_text::read(track_text("left", 10.0) + track_text("right", 12.0)).unknown_kinds, 0);
    TViewCamera camera;
    camera.position = {11.0, 0.0, 0.0};
    ui::publish_cameras(camera, camera);
    frame();
    auto const& batches = m_renderer->TrackBatches();
    // one origin and one material: rails and beds of both pieces in one batch
    ASSERT_EQ(batches.size(), 1u);
    // the first drawn frame also draws the environment's cube faces; the next draws the view alone
    frame();
    frame();
    EXPECT_EQ(m_renderer->GetDrawStats().tracks.draws, 1);
    auto const& batch = batches[0];
    ASSERT_NE(batch.indirect_buffer, nullptr);
    auto const records = vulkan_test::read_back(*m_device, batch.indirect_buffer, batch.draws.size() * 20);
    for (std::size_t draw = 0; draw < batch.draws.size(); ++draw)
    {
        std::uint32_t words[5];
        std::memcpy(words, records.data() + draw * 20, 20);
        EXPECT_EQ(words[0], batch.draws[draw].index_count) << draw;
        EXPECT_EQ(words[1], 1u);
        EXPECT_EQ(words[2], batch.draws[draw].start_index);
        EXPECT_EQ(static_cast<std::int32_t>(words[3]), batch.draws[draw].base_vertex);
        EXPECT_EQ(words[4], 0u);
    }
    // the track draws into the G-buffer: the bed below the middle of the picture
    auto const diffuse = read(m_renderer->GetGbuffer()->GetDiffuse());
    EXPECT_GT(packed_rgb(diffuse, 32, 44).r, 0.3f);
    EXPECT_EQ(packed_rgb(diffuse, 32, 20), glm::vec3(0.f));

    // the left piece's first chunk rebuilt with the same count, one metre higher
    auto& left = track("left");
    auto const chunk = left.geometry_1.front();
    auto rebuilt = m_renderer->geometry_vertices(chunk);
    for (auto& vertex : rebuilt)
    {
        vertex.position.y += 1.f;
    }
    gfx::userdata_array none;
    ASSERT_TRUE(m_renderer->replace_geometry(rebuilt, none, chunk, 5, 0));
    std::size_t part = batch.sub_ranges.size();
    auto* const merged = m_renderer->GetChunk(gfx::geometry_handle(batch.geometry));
    for (std::size_t range = 0; range < batch.sub_ranges.size(); ++range)
    {
        if (batch.Dirty(range))
        {
            EXPECT_EQ(part, batch.sub_ranges.size()) << "only one part is dirty";
            part = range;
        }
    }
    ASSERT_LT(part, batch.sub_ranges.size());
    auto const stride = sizeof(gfx::basic_vertex);
    auto const& range = batch.sub_ranges[part];
    frame();
    EXPECT_FALSE(batch.Dirty(part));
    auto const gpu = vulkan_test::read_back(*m_device, merged->vertex_buffer, merged->vertices.size() * stride);
    for (std::size_t vertex = 0; vertex < merged->vertices.size(); ++vertex)
    {
        gfx::basic_vertex read_vertex;
        std::memcpy(&read_vertex, gpu.data() + vertex * stride, stride);
        EXPECT_EQ(read_vertex.position, merged->vertices[vertex].position) << vertex;
    }
    EXPECT_EQ(merged->vertices[range.vertex_offset].position, rebuilt.front().position);
    simulation::path_table.clear();
}

// The pixels of the G-buffer's diffuse target mostly of one colour channel.
int pixels_of(std::vector<std::uint8_t> const& Diffuse, int Channel)
{
    int count = 0;
    for (std::uint32_t y = 0; y < side; ++y)
    {
        for (std::uint32_t x = 0; x < side; ++x)
        {
            auto const colour = packed_rgb(Diffuse, x, y);
            count += colour[Channel] > 0.3f && colour[(Channel + 1) % 3] < 0.05f && colour[(Channel + 2) % 3] < 0.05f;
        }
    }
    return count;
}

TEST_F(advanced_scene_drawing, a_track_batch_whose_material_cannot_be_bound_is_skipped_and_the_others_still_draw)
{
    track_tables const tables;
    write_tga("textures/blue.tga", 0, 0, 255);
    // two materials in one cell: two batches, the camera between the pieces
    ASSERT_EQ(scenery_text::read(track_text("left", 10.0, "red") + track_text("right", 12.0, "blue")).unknown_kinds,
              0);
    TViewCamera camera;
    camera.position = {11.0, 0.0, 0.0};
    ui::publish_cameras(camera, camera);
    frame();
    auto const& batches = m_renderer->TrackBatches();
    ASSERT_EQ(batches.size(), 2u);
    // the first drawn frame also draws the environment's cube faces; the next draws the view alone
    frame();
    frame();
    EXPECT_EQ(m_renderer->GetDrawStats().tracks.draws, 2);
    auto const both = read(m_renderer->GetGbuffer()->GetDiffuse());
    ASSERT_GT(pixels_of(both, 0), 0);
    ASSERT_GT(pixels_of(both, 2), 0);

    // each batch in turn loses its G-buffer pipeline, as when the material's pipeline could not be made: whichever
    // the walk reaches first, the other one still draws
    auto const slot = static_cast<std::size_t>(NvPassKind::gbuffer);
    for (auto const& broken : batches)
    {
        SCOPED_TRACE(broken.name);
        auto* const material = m_renderer->GetMaterial(broken.material);
        ASSERT_NE(material, nullptr);
        auto* const pipeline = material->pipelines[slot];
        material->pipelines[slot] = nullptr;
        frame();
        material->pipelines[slot] = pipeline;
        EXPECT_EQ(m_renderer->GetDrawStats().tracks.draws, 1);
        auto const diffuse = read(m_renderer->GetGbuffer()->GetDiffuse());
        int const broken_channel = broken.name.find("red") != std::string::npos ? 0 : 2;
        EXPECT_EQ(pixels_of(diffuse, broken_channel), 0);
        // the beds overlap: the piece drawn shows at least where it showed beside the other
        EXPECT_GE(pixels_of(diffuse, 2 - broken_channel), pixels_of(both, 2 - broken_channel));
    }
    // bound again, both draw
    frame();
    EXPECT_EQ(m_renderer->GetDrawStats().tracks.draws, 2);
    simulation::path_table.clear();
}

TEST_F(advanced_scene_drawing, poles_of_one_model_draw_as_one_instanced_batch_at_their_placements)
{
    ASSERT_EQ(scenery_text::read("").unknown_kinds, 0);
    // a pole: a thin quad 0.2 m wide from the ground to 3 m, facing the camera (clockwise, seen from +z)
    auto const bank = m_renderer->create_geometry_bank();
    gfx::vertex_array vertices(6);
    glm::vec3 const corners[6] = {{-0.1f, -1.f, 0.f}, {-0.1f, 2.f, 0.f}, {0.1f, 2.f, 0.f},
                                  {-0.1f, -1.f, 0.f}, {0.1f, 2.f, 0.f},  {0.1f, -1.f, 0.f}};
    for (int corner = 0; corner < 6; ++corner)
    {
        vertices[corner].position = corners[corner];
        vertices[corner].normal = {0.f, 0.f, 1.f};
        vertices[corner].texture = {0.5f, 0.5f};
    }
    gfx::userdata_array none;
    TModel3d pole;
    auto& mesh = add_model_node(pole, nullptr, "pole");
    mesh.type = submodel_type::mesh;
    mesh.flags = submodel_flag::opaque;
    mesh.material = m_renderer->fetch_material("red");
    mesh.geometry = m_renderer->insert_geometry(vertices, none, bank, 4);
    pole.flags = submodel_flag::opaque;
    // two poles left and right of the camera's axis, 6 m ahead, in one grid square
    TViewCamera camera;
    camera.position = {2.0, 0.0, 0.0};
    ui::publish_cameras(camera, camera);
    std::vector<TAnimModel*> placed;
    for (double const x : {1.0, 3.0})
    {
        scene::node_data data;
        data.name = "pole";
        data.type = "model";
        auto model = std::make_unique<TAnimModel>(data);
        model->model = &pole;
        model->area.center = {x, 0.0, -6.0};
        model->area.radius = 2.f;
        simulation::Region->insert(
            model.get(), *model,
            scene::instance_flags{model->RenderFlags(), static_cast<std::uint32_t>(model->skinSet.SkinFlags)});
        placed.push_back(model.get());
        simulation::Instances.insert(std::move(model));
    }
    frame();
    ASSERT_EQ(m_renderer->InstanceBatches().size(), 1u);
    EXPECT_TRUE(m_renderer->AnimObjs().empty());
    // the first drawn frame also draws the environment's cube faces; the next draws the view alone
    frame();
    frame();
    EXPECT_EQ(m_renderer->GetDrawStats().instances.draws, 1);
    EXPECT_EQ(m_renderer->GetDrawStats().instances.triangles, 4);
    auto const& batch = m_renderer->InstanceBatches()[0];
    ASSERT_NE(batch.instance_buffer, nullptr);
    auto const rows = NvRenderer::InstanceRows(batch);
    auto const gpu = vulkan_test::read_back(*m_device, batch.instance_buffer, rows.size() * sizeof(float));
    std::vector<float> read_rows(rows.size());
    std::memcpy(read_rows.data(), gpu.data(), gpu.size());
    EXPECT_EQ(read_rows, rows);
    // each pole where it stands, nothing between them
    auto const diffuse = read(m_renderer->GetGbuffer()->GetDiffuse());
    // x ±1 at 6 m: ±0.4 of the half width of a 45° view, pixels 32 ± 12.9
    EXPECT_GT(packed_rgb(diffuse, 19, 32).r, 0.5f);
    EXPECT_GT(packed_rgb(diffuse, 44, 32).r, 0.5f);
    EXPECT_EQ(packed_rgb(diffuse, 32, 32), glm::vec3(0.f));
    simulation::Region.reset();
    simulation::Instances.clear();
}

} // namespace

namespace
{

// The environment's cube faces draw the scene around the camera: a cube ahead (-z) shows in the face of -z only.
TEST_F(advanced_scene_drawing, the_environment_faces_draw_the_scene_each_its_way)
{
    auto const summary = scenery_text::read(cube_text("red", {0.0, 0.0, -5.0}));
    ASSERT_EQ(summary.unknown_kinds, 0);
    frame();
    frame();
    ASSERT_TRUE(m_renderer->EnvironmentDrawn());
    m_device->wait_for_idle();
    auto const* faces = m_renderer->GetEnvironmentGbuffer();
    auto const size = faces->GetDiffuse()->desc().width;
    auto const centre = [&](std::uint32_t Face) {
        auto const bytes = vulkan_test::read_back(*m_device, faces->GetDiffuse(), Face);
        std::uint32_t word = 0;
        std::memcpy(&word, bytes.data() + (static_cast<std::size_t>(size / 2) * size + size / 2) * 4, 4);
        return glm::vec3((word & 1023u) / 1023.f, ((word >> 10) & 1023u) / 1023.f, ((word >> 20) & 1023u) / 1023.f);
    };
    // faces in the order -x, +x, +y, -y, +z, -z
    for (std::uint32_t face = 0; face < 6; ++face)
    {
        auto const colour = centre(face);
        if (face == 5)
        {
            EXPECT_GT(colour.r, 0.5f);
            EXPECT_LT(colour.g + colour.b, 0.1f);
        }
        else
        {
            EXPECT_EQ(colour, glm::vec3(0.f)) << face;
        }
    }
}

} // namespace
