// The OpenGL 3.3 renderer's start, materials and viewports on OpenGL 3.3 core and ES 3.0 contexts, with the content
// tree's shaders and textures and the tests' own material shader, in a scratch folder that holds links to them.
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/globals.h"
#include "model/model3d.h"
#include "renderer/opengl/install.h"
#include "renderer/opengl/matrix_stacks.h"
#include "renderer/opengl/opengl33_renderer.h"
#include "renderer/opengl/shader_programs.h"
#include "tests/gfx/gl_calls.h"
#include "tests/renderer/opengl/renderer_fixture.h"
#include "tests/support/files.h"
#include "tests/support/log_lines.h"
#include "tests/support/scratch_folder.h"

namespace
{

namespace fs = std::filesystem;
using renderer_fixture::checker;
using renderer_fixture::write_text;
using renderer_fixture::write_tga;

// Drives the renderer through the fixture's init() on each of the two context kinds listed at the
// end, then compares its public state, recorded GL calls and pixels read back with expected
// values. Settings in Global that shape the start are set before init(); the viewport test changes
// two of them later to show that init_viewport() reads them at the call. The test that makes fresh
// renderers hands each one to current_renderer and points the fixture's renderer at it, so both
// name the same object. Where the contexts differ, gles() picks the expectation or skips the test.
TEST_P(renderer_test, starts_on_llvmpipe)
{
    // Ten is more than the renderer keeps: the seven records found below show the cap.
    Global.dynamiclights = 10;
    ASSERT_TRUE(init());
    EXPECT_TRUE(logged("main window size: 64x64"));
    EXPECT_TRUE(logged("Gfx Renderer: setup complete"));
    EXPECT_EQ(Global.gfx_framebuffer_width, 64);
    // the light records, numbered after the sun
    ASSERT_EQ(renderer->lights().size(), 7u);
    // Index 0 carries number 1 and index 6 number 7; an intensity of zero means that no record
    // gives light after the start.
    for (std::size_t index = 0; index < 7; ++index)
    {
        EXPECT_EQ(renderer->lights()[index].number, static_cast<int>(index) + 1);
        EXPECT_EQ(renderer->lights()[index].intensity, 0.f);
    }
    // The two flags go opposite ways: the ES context gets the depth pointer program and no GPU
    // timer, the core context the timer and no such program.
    EXPECT_EQ(renderer->has_depth_pointer_program(), gles());
    EXPECT_EQ(renderer->has_gpu_timer(), !gles());
    EXPECT_NE(renderer->invalid_material(), null_material_handle);
    for (auto const texture : renderer->common_textures())
    {
        EXPECT_GT(texture, 0);
    }
    EXPECT_FALSE(OpenGLMatrices.mirrored);
    EXPECT_NEAR(Global.daylight.diffuse.g, 0.94902f, 1e-5f);
}

TEST_P(renderer_test, a_failing_shader_ends_the_start)
{
    // Each pass breaks one shader file, starts a new renderer and puts the text back, so that the
    // second pass fails on its own file and not on the first one.
    for (char const* name : {"traction.frag", "postfx_tonemapping.frag"})
    {
        SCOPED_TRACE(name);
        auto const file = fs::path("shaders") / name;
        auto const original = read_file(file);
        write_text(file, "this is no shader\n");
        auto* fresh = new opengl33_renderer;
        // reset() destroys the renderer made before, so the fixture's raw pointer must move to the
        // new one before anything uses it again.
        current_renderer.reset(fresh);
        renderer = fresh;
        EXPECT_FALSE(init());
        EXPECT_TRUE(logged("invalid shader: "));
        write_text(file, original);
    }
}

TEST_P(renderer_test, binds_a_material_and_draws_its_texture)
{
    ASSERT_TRUE(init());
    auto const probe = renderer->fetch_material("probe");
    ASSERT_NE(probe, null_material_handle);
    ASSERT_TRUE(renderer->materials().material(probe).ready);

    TSubModel submodel;
    // The four channels all differ, so a shader parameter filled from the wrong channel cannot
    // match by chance.
    submodel.diffuse = {0.2f, 0.7f, 0.4f, 1.f};
    submodel.lightLevel = 0.25f;
    // The log is opened after the start and the fetch, so that it holds the calls of this one
    // bind.
    gl_call_log calls;
    renderer->bind_material(probe, &submodel);
    auto const recorded = calls.take();
    auto const multi_binds = std::count_if(recorded.begin(), recorded.end(),
                                           [](gl_call const& call) { return call.name == "glBindTextures"; });
    // glBindTextures is a desktop call that OpenGL ES does not have, so the ES context must show
    // none and the core context exactly one for the whole material.
    EXPECT_EQ(multi_binds, gles() ? 0 : 1);
    // The 0.7 is the green of the submodel's diffuse colour and the 0.25 its light level; the
    // opacity of 0.5 is not among the values set on the submodel.
    EXPECT_FLOAT_EQ(renderer->model_block().param[0].x, 0.7f);
    EXPECT_FLOAT_EQ(renderer->model_block().opacity, 0.5f);
    EXPECT_FLOAT_EQ(renderer->model_block().alpha_mult, 0.25f);

    // half a pixel up and to the right, so that the texel centres fall on the centres of pixels 16 and 48
    float const low = -1.f + 1.f / size;
    // With a size of 64 the quad runs from -63/64 to 65/64. The centre of pixel 16 lies at 16.5 /
    // 32 - 1 = -0.484375, which is 0.5 from the left edge of a quad 2 wide, so its texture
    // coordinate is 0.25; pixel 48 gets 0.75 in the same way.
    float const high = 1.f + 1.f / size;
    // The strip order is lower left, lower right, upper left, upper right, with texture
    // coordinates growing along x and y, so checker[1] is expected to the right of checker[0] and
    // checker[2] above it.
    gfx::vertex_array quad{{{low, low, 0.f}, {0.f, 0.f, 1.f}, {0.f, 0.f}},
                           {{high, low, 0.f}, {0.f, 0.f, 1.f}, {1.f, 0.f}},
                           {{low, high, 0.f}, {0.f, 0.f, 1.f}, {0.f, 1.f}},
                           {{high, high, 0.f}, {0.f, 0.f, 1.f}, {1.f, 1.f}}};
    gfx::userdata_array none;
    auto const chunk = renderer->insert_geometry(quad, none, renderer->create_geometry_bank(), GL_TRIANGLE_STRIP);
    renderer->draw(chunk);
    expect_pixel(16, 16, checker[0]);
    expect_pixel(48, 16, checker[1]);
    expect_pixel(16, 48, checker[2]);
    expect_pixel(48, 48, checker[3]);

    // the alpha threshold with and without an opacity, opaque and translucent
    auto const seethrough = renderer->fetch_material("seethrough");
    // Bound without a submodel, so alpha_mult must come out as 1 and not keep the 0.25 of the bind
    // before.
    renderer->bind_material(seethrough);
    EXPECT_FLOAT_EQ(renderer->model_block().opacity, 0.3f);
    EXPECT_FLOAT_EQ(renderer->model_block().alpha_mult, 1.f);
    // Translucent drawing turns the threshold of seethrough from 0.3 into -0.3 and that of the
    // probe from 0.5 into 0. The mode lasts over several binds, so it has to be switched off again
    // for the rest of the test.
    renderer->set_translucent_drawing(true);
    renderer->bind_material(seethrough);
    EXPECT_FLOAT_EQ(renderer->model_block().opacity, -0.3f);
    renderer->bind_material(probe);
    EXPECT_FLOAT_EQ(renderer->model_block().opacity, 0.f);
    renderer->set_translucent_drawing(false);

    // an unready material draws as "invalid"; with "invalid" unready too nothing is bound
    auto& invalid = renderer->materials().material(renderer->invalid_material());
    renderer->materials().material(probe).ready = false;
    renderer->bind_material(probe);
    EXPECT_EQ(current_program(), static_cast<GLint>(invalid.shader->id()));
    // This bind leaves a known program current; with both the probe and the invalid material
    // unready, the next bind must not replace it.
    renderer->bind_material(seethrough);
    invalid.ready = false;
    renderer->bind_material(probe);
    EXPECT_EQ(current_program(), static_cast<GLint>(renderer->materials().material(seethrough).shader->id()));
}

TEST_P(renderer_test, viewports_follow_the_settings)
{
    Global.multisampling = 0;
    // With motion blur and chromatic aberration off, the main viewport is expected to go without
    // main_fb and main_tex and to have main2_fb alone of the three.
    Global.gfx_postfx_motionblur_enabled = false;
    Global.gfx_postfx_chromaticaberration_enabled = false;
    Global.vr_enabled = true;
    // An unknown backend name does not stop the start: it is logged, and the renderer goes on with
    // its one main viewport.
    Global.vr_backend = "nonesuch";
    ASSERT_TRUE(init());
    EXPECT_TRUE(logged("vr backend \"nonesuch\" not found!"));
    ASSERT_EQ(renderer->viewports().size(), 1u);
    auto const& main = *renderer->viewports().front();
    EXPECT_EQ(main.proj_type, 0);
    // one sample: storage that is not multisampled
    EXPECT_EQ(samples_of(*main.msaa_rbc), 0);
    EXPECT_EQ(main.main_fb, nullptr);
    EXPECT_EQ(main.main_tex, nullptr);
    EXPECT_NE(main.main2_fb, nullptr);

    // four samples for "multisampling" 2; a second initialisation changes nothing
    Global.multisampling = 2;
    auto second = offscreen(32, 16);
    ASSERT_TRUE(renderer->init_viewport(second));
    EXPECT_EQ(samples_of(*second.msaa_rbc), 4);
    // The address is kept to tell the same framebuffer object from a newly made one after the
    // second call.
    auto const* made = second.msaa_fb.get();
    ASSERT_TRUE(renderer->init_viewport(second));
    EXPECT_EQ(second.msaa_fb.get(), made);
    EXPECT_NE(second.backbuffer_fb, nullptr);

    // without the pipeline only the back buffer of its own
    Global.gfx_skippipeline = true;
    auto bare = offscreen(16, 16);
    // init_viewport() reads the setting when it is called, so a change after the start still
    // reaches this viewport.
    ASSERT_TRUE(renderer->init_viewport(bare));
    EXPECT_EQ(bare.msaa_fb, nullptr);
    EXPECT_EQ(bare.main_fb, nullptr);
    EXPECT_EQ(bare.main2_fb, nullptr);
    EXPECT_NE(bare.backbuffer_fb, nullptr);
}

TEST_P(renderer_test, an_extra_viewport_must_span_a_screen)
{
    ASSERT_TRUE(init());
    auto const corners = [](std::array<float, 12> const& numbers) {
        extraviewport_config config;
        config.monitor = "MAIN";
        config.width = 64;
        config.height = 64;
        config.draw_range = 1.f;
        // The twelve numbers are stored in reading order, four to each first index, so a point of
        // three numbers can straddle two of them: number 5, the z of the second point, goes to
        // projection[1][1].
        for (std::size_t index = 0; index < 12; ++index)
        {
            config.projection[index / 4][static_cast<int>(index % 4)] = numbers[index];
        }
        return config;
    };
    // a zero edge, parallel edges, the eye in the screen's plane
    for (auto const& numbers : {std::array<float, 12>{-1, -1, -1, -1, -1, -1, -1, 1, -1, 0, 0, 0},
                                std::array<float, 12>{-1, -1, -1, 1, -1, -1, 3, -1, -1, 0, 0, 0},
                                std::array<float, 12>{-1, -1, -1, 1, -1, -1, -1, 1, -1, 0, 0, -1}})
    {
        // Read in threes, the numbers are the lower left, lower right and upper left corners and
        // then the eye. The first case repeats a corner, the second puts all three corners on one
        // line, and the third sets the eye at z -1 like the screen. Each case has its own log, so
        // one refusal counts as one line.
        log_lines log;
        EXPECT_FALSE(renderer->add_viewport(corners(numbers)));
        EXPECT_EQ(log.count_starting_with("viewport \"MAIN\": its screen corners span no screen"), 1u);
    }
    // a plain screen reconfigures the main viewport, whose targets keep their size
    EXPECT_TRUE(renderer->add_viewport(corners({-1, -1, -1, 1, -1, -1, -1, 1, -1, 0, 0, 0})));
    // The projection type is 0 after a plain start, so 1 shows that the corners were taken over by
    // the existing viewport.
    EXPECT_EQ(renderer->viewports().front()->proj_type, 1);
    bind_target();
}

TEST_P(renderer_test, a_point_at_distance_d_reads_back_depth_near_over_d)
{
    if (gles())
    {
        GTEST_SKIP() << "OpenGL ES reads no depth back";
    }
    ASSERT_TRUE(init());
    // the renderer's reversed depth: cleared to 0, GL_GEQUAL, clip control on llvmpipe
    GLuint target = 0;
    GLuint colour = 0;
    GLuint depth = 0;
    glGenFramebuffers(1, &target);
    glGenRenderbuffers(1, &colour);
    glGenRenderbuffers(1, &depth);
    glBindRenderbuffer(GL_RENDERBUFFER, colour);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, size, size);
    glBindRenderbuffer(GL_RENDERBUFFER, depth);
    // A float depth buffer keeps fine steps near 0, where reversed depth puts far points: the
    // furthest square is expected at 0.00025.
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT32F, size, size);
    glBindFramebuffer(GL_FRAMEBUFFER, target);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
    ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
    glEnable(GL_DEPTH_TEST);

    float const znear = 0.1f;
    // The screen is two units wide and high, one unit in front of an eye at the origin. That is a
    // view of 90 degrees, in which a square reaching d to each side at distance d fills the
    // picture exactly, whatever d is.
    viewport_config::screen_corners const screen{{-1.f, -1.f, -1.f}, {1.f, -1.f, -1.f}, {-1.f, 1.f, -1.f}, {}};
    auto const projection = renderer->perspective_projection(screen, znear, 1000.f).second;
    // The test fills the scene and model blocks itself, since no render pass and no material bind
    // comes before its draws.
    gl::ubo scene(static_cast<std::ptrdiff_t>(sizeof(gl::scene_ubo_data)), gl::scene_ubo_binding, GL_DYNAMIC_DRAW);
    gl::ubo model(static_cast<std::ptrdiff_t>(sizeof(gl::model_ubo_data)), gl::model_ubo_binding, GL_DYNAMIC_DRAW);
    gl::scene_ubo_data scene_data;
    scene_data.projection = projection;
    scene.update(&scene_data, 0, sizeof(scene_data));
    gl::model_ubo_data model_data;
    model.update(&model_data, 0, sizeof(model_data));
    auto const program = renderer_opengl::make_program("vertexonly.vert", "pick.frag");
    program->bind();
    auto const bank = renderer->create_geometry_bank();
    for (float const distance : {0.5f, 10.f, 400.f})
    {
        // Both buffers are cleared for each distance. With GL_GEQUAL the depth 0.2 left by the
        // square at 0.5 would otherwise reject the later ones, whose depths are 0.01 and 0.00025.
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        gfx::vertex_array square{{{-distance, -distance, -distance}, {}, {}},
                                 {{distance, -distance, -distance}, {}, {}},
                                 {{-distance, distance, -distance}, {}, {}},
                                 {{distance, distance, -distance}, {}, {}}};
        gfx::userdata_array none;
        renderer->Draw_Geometry(renderer->insert_geometry(square, none, bank, GL_TRIANGLE_STRIP));
        // No depth value is negative, so a read that writes nothing cannot pass.
        float read = -1.f;
        glReadPixels(size / 2, size / 2, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &read);
        EXPECT_NEAR(read, znear / distance, 1e-6f) << distance;
    }
    glDisable(GL_DEPTH_TEST);
    // Takes the test's own framebuffer out of use before it and its two renderbuffers are deleted.
    bind_target();
    glDeleteFramebuffers(1, &target);
    glDeleteRenderbuffers(1, &colour);
    glDeleteRenderbuffers(1, &depth);
}

// Each test above is run once on the core context and once on the ES one.
INSTANTIATE_TEST_SUITE_P(contexts, renderer_test,
                         ::testing::Values(gl_context_kind::core_33, gl_context_kind::es_30),
                         drawing_test::context_name);

} // namespace
