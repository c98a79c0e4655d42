// The legacy OpenGL 2.1 renderer's start, slots, frame, lights and picks on llvmpipe's compatibility profile, in a
// scratch folder with links to the content tree's effect textures. Contexts that Mesa is told to make older or
// without framebuffer objects are started in a child run of this program, since Mesa reads those overrides once a
// process.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <imgui.h>
#include <glm/gtc/type_ptr.hpp>

#include <gtest/gtest.h>

#include "core/globals.h"
#include "core/timer.h"
#include "model/model3d.h"
#include "renderer/opengl/matrix_stacks.h"
#include "renderer/opengl/opengl_renderer.h"
#include "tests/renderer/opengl/drawing_fixture.h"
#include "tests/renderer/opengl/legacy_fixture.h"
#include "tests/renderer/opengl/renderer_fixture.h"
#include "tests/support/log_lines.h"
#include "tests/support/scratch_folder.h"
#include "vehicle/dynamic_object.h"
#include "vehicle/light_array.h"

// Tests the renderer in two ways: parameterised tests run it in this process on a compatibility
// context, and two plain tests start this same program again through run_child(). The child gets
// environment overrides and a filter that names one DISABLED_ test of legacy_renderer_child, which
// makes its own window and renderer; its exit status and printed output are what comes back. The
// name handed to run_child() must therefore match a test of that fixture exactly. In this process,
// settings that shape the start are set before init(), and steps such as update() and the pick
// resolves are called by hand, as no main loop runs.
extern char** environ;

namespace
{

namespace fs = std::filesystem;

TEST_P(legacy_renderer_test, starts_on_llvmpipe_with_every_target)
{
    // Starts a complete renderer twice on the same context, the second replacing the first through
    // current_renderer, so that each render path is checked on a new object.
    for (bool const vbo : {true, false})
    {
        SCOPED_TRACE(vbo ? "vertex buffers" : "display lists");
        Global.usevbo = vbo;
        Global.shadows = true;
        // One more than can be had: of the eight GL lights the sun takes GL_LIGHT0, which leaves
        // seven for vehicles and brings up the line about the cap.
        Global.dynamiclights = 8;
        renderer = new opengl_renderer;
        current_renderer.reset(renderer);
        ASSERT_TRUE(init());
        EXPECT_TRUE(logged(std::string("render path: ") + (vbo ? "VBO" : "Display lists")));
        for (char const* line : {"Picking framebuffer setup complete", "Shadows framebuffer setup complete",
                                 "Cab shadows framebuffer setup complete", "Reflections framebuffer setup complete",
                                 "dynamic light amount capped at 7 (8 lights total",
                                 "Gfx Renderer: setup complete"})
        {
            EXPECT_TRUE(logged(line)) << line;
        }
        EXPECT_TRUE(renderer->framebuffers_enabled());
        EXPECT_TRUE(renderer->reflections_ready());
        EXPECT_TRUE(Global.shadows);
        EXPECT_NE(renderer->pick_framebuffer(), 0u);
        EXPECT_NE(renderer->shadow_framebuffer(), 0u);
        EXPECT_NE(renderer->cab_shadow_framebuffer(), 0u);
        EXPECT_EQ(renderer->shadow_map_size(), 512);
        // The full renderer gives its geometry texture coordinates on units 2 and 3, where the
        // simple one is expected to use unit 0 alone.
        EXPECT_EQ(renderer->geometry().units(), (gfx::texture_units{2, 3}));
        EXPECT_TRUE(OpenGLMatrices.mirrored);
        EXPECT_NEAR(Global.daylight.diffuse.g, 0.9490196f, 1e-6f);
        EXPECT_EQ(renderer->sun().id, static_cast<std::uint32_t>(GL_LIGHT0));

        // seven vehicle lights after the sun, prepared and left off
        ASSERT_EQ(renderer->lights().size(), 7u);
        for (std::size_t index = 0; index < 7; ++index)
        {
            auto const id = renderer->lights()[index].id;
            // The ids follow the sun's without a gap, from GL_LIGHT1 at index 0 to GL_LIGHT7 at
            // index 6.
            EXPECT_EQ(id, GL_LIGHT1 + index);
            EXPECT_FALSE(glIsEnabled(id));
            GLfloat cutoff = 0.f;
            GLfloat attenuation = 0.f;
            // Asked of GL and not of the renderer's records, which shows that the start really
            // handed the values over while the light was off.
            glGetLightfv(id, GL_SPOT_CUTOFF, &cutoff);
            glGetLightfv(id, GL_LINEAR_ATTENUATION, &attenuation);
            EXPECT_FLOAT_EQ(cutoff, 7.5f);
            EXPECT_FLOAT_EQ(attenuation, 0.035f);
        }

        // the shadow map's depth texture and its half-size twin
        GLint width = 0;
        glBindTexture(GL_TEXTURE_2D, renderer->cab_shadow_texture());
        // The query answers for the texture bound at the moment, hence the bind before it and the
        // unbind after. The cab's map is 512 / 2 = 256 texels wide.
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
        glBindTexture(GL_TEXTURE_2D, 0);
        EXPECT_EQ(width, 256);
        // Entry 3 is left out, so this test says nothing about it; the simple renderer expects -1
        // there.
        for (auto const texture : {renderer->common_textures()[0], renderer->common_textures()[1],
                                   renderer->common_textures()[2], renderer->common_textures()[4]})
        {
            EXPECT_GT(texture, 0);
        }
        EXPECT_NE(renderer->invalid_material(), null_material_handle);
        EXPECT_EQ(renderer->geometry_vertices(renderer->billboard_geometry()).size(), 4u);
        EXPECT_FLOAT_EQ(renderer->geometry_vertices(renderer->billboard_geometry())[1].position.x, 2.5f);
    }
}

TEST_P(legacy_renderer_test, the_simple_renderer_draws_on_unit_zero_alone)
{
    Global.renderer_simple = true;
    ASSERT_TRUE(init());
    EXPECT_TRUE(logged("basic renderer selected, shadow and reflection mapping will be disabled"));
    EXPECT_FALSE(logged("Reflections framebuffer setup"));
    EXPECT_FALSE(logged("Shadows framebuffer setup"));
    EXPECT_EQ(renderer->geometry().units(), (gfx::texture_units{0}));
    EXPECT_EQ(renderer->units().diffuse, 0);
    // A unit of -1 stands for none: the simple renderer has neither a helper nor a reflection
    // unit, and the diffuse texture moves to unit 0.
    EXPECT_EQ(renderer->units().helper, -1);
    EXPECT_EQ(renderer->units().reflections, -1);
    EXPECT_EQ(renderer->common_textures()[3], -1);
    EXPECT_FALSE(Global.shadows);
    EXPECT_FALSE(renderer->reflections_ready());
}

TEST_P(legacy_renderer_test, asks_for_plain_rgba_textures_and_binds_materials_by_their_state)
{
    ASSERT_TRUE(init());
    // An sRGB format is asked for on purpose: the hint kept with the texture must be plain GL_RGBA
    // instead.
    auto const checker = renderer->fetch_texture("checker", true, texture_format_srgb_alpha);
    ASSERT_GT(checker, 0);
    EXPECT_EQ(renderer->textures().texture(checker).format_hint, GL_RGBA);

    renderer_fixture::write_text("textures/probe.mat", "texture1: checker\n");
    // a texture file that does not read leaves its material unusable
    renderer_fixture::write_text("textures/corrupt.tga", "this is no picture\n");
    renderer_fixture::write_text("textures/broken.mat", "texture1: corrupt\n");
    auto const probe = renderer->fetch_material("probe");
    // A material whose texture cannot be read still gets a handle of its own, so the handle alone
    // does not tell whether it can be used; the ready flag does.
    auto const broken = renderer->fetch_material("broken");
    ASSERT_NE(probe, null_material_handle);
    ASSERT_NE(broken, null_material_handle);
    ASSERT_TRUE(renderer->materials().material(probe).ready);
    ASSERT_FALSE(renderer->materials().material(broken).ready);
    auto const diffuse = renderer->units().diffuse;
    // Turns a handle of the texture manager into the GL name of the texture, the form that
    // bound_texture() is compared with.
    auto const name_of = [&](texture_handle texture) {
        return static_cast<GLint>(renderer->textures().texture(texture).native_handle());
    };

    renderer->bind_material(probe);
    EXPECT_EQ(bound_texture(diffuse), name_of(checker));
    // a material that did not finish shows as the invalid one
    renderer->bind_material(broken);
    auto const invalid = renderer->materials().material(renderer->invalid_material()).textures[0];
    EXPECT_EQ(bound_texture(diffuse), name_of(invalid));
    // The null material must clear both units, or the texture of the material before would show on
    // whatever is drawn next.
    renderer->bind_material(null_material_handle);
    EXPECT_EQ(bound_texture(diffuse), 0);
    EXPECT_EQ(bound_texture(renderer->units().helper), 0);
}

TEST_P(legacy_renderer_test, an_invalid_material_that_is_itself_broken_binds_nothing_further)
{
    // the invalid material's own texture is missing
    fs::remove_all("textures/fx");
    // Written before init(), because the invalid material is already fetched when the start
    // returns. It gets a handle but does not become ready.
    renderer_fixture::write_text("textures/fx/corrupt.tga", "this is no picture\n");
    renderer_fixture::write_text("textures/fx/invalid.mat", "texture1: fx/corrupt\n");
    ASSERT_TRUE(init());
    auto const invalid = renderer->invalid_material();
    ASSERT_NE(invalid, null_material_handle);
    ASSERT_FALSE(renderer->materials().material(invalid).ready);
    renderer_fixture::write_text("textures/broken.mat", "texture1: fx/corrupt\n");
    auto const broken = renderer->fetch_material("broken");
    auto const checker = renderer->fetch_texture("checker");
    // A known texture goes on the unit first, and both binds below must leave it there. The
    // invalid material cannot stand in for itself, so the fallback has to end at that point.
    renderer->bind_texture_default(checker);
    auto const before = bound_texture(renderer->units().diffuse);
    // Without this check an empty unit before and after would pass as unchanged.
    ASSERT_NE(before, 0);
    renderer->bind_material(broken);
    renderer->bind_material(invalid);
    EXPECT_EQ(bound_texture(renderer->units().diffuse), before);
}

TEST_P(legacy_renderer_test, a_frame_before_the_simulation_clears_to_its_colour_under_the_user_interface)
{
    ASSERT_TRUE(init());
    auto* context = ImGui::CreateContext();
    ImGui::SetCurrentContext(context);
    // ImGui needs a display size before its first frame; with that of the target, one ImGui unit
    // is one pixel. Without an ini file name it neither loads nor saves window settings.
    ImGui::GetIO().DisplaySize = ImVec2(static_cast<float>(size), static_cast<float>(size));
    ImGui::GetIO().IniFilename = nullptr;
    auto& backend = *renderer->ui_renderer();
    ASSERT_TRUE(backend.init());

    // There is no simulation yet, but the call must still succeed and count as a frame.
    EXPECT_TRUE(renderer->render());
    EXPECT_EQ(renderer->frame_count(), 1u);
    // as the frame leaves it for the user interface
    glClientActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(renderer->units().diffuse));
    // The order is fixed: the backend prepares first, NewFrame() opens the draw lists, Render()
    // closes them, and only then is there finished draw data for the backend to draw.
    backend.begin_frame();
    ImGui::NewFrame();
    // The rectangle covers x from 0 to 32 over the full height, so pixel 16 lies inside it and
    // pixel 48 outside.
    ImGui::GetForegroundDrawList()->AddRectFilled(ImVec2(0.f, 0.f), ImVec2(32.f, 64.f), IM_COL32(255, 255, 255, 255));
    ImGui::Render();
    backend.render();

    // the picture's top-left is the rectangle; the right half keeps the clear colour
    expect_pixel(16, 32, {255, 255, 255, 255}, 1);
    expect_pixel(48, 32, {51, 102, 85, 255}, 1);

    // The backend goes first, while the ImGui context it was started with still exists.
    backend.shutdown();
    ImGui::DestroyContext(context);

    renderer->swap_buffers();
    EXPECT_TRUE(renderer->frame_timing_text().starts_with("cpu frame total: "));
    // The timing text of this renderer has processor times alone, so no mention of the other may
    // turn up in it.
    EXPECT_EQ(renderer->frame_timing_text().find("gpu"), std::string::npos);
    EXPECT_TRUE(renderer->frame_stats_text().starts_with("triangles: "));
}

TEST_P(legacy_renderer_test, places_the_nearest_lit_vehicle_light_in_the_first_slot)
{
    // Asks for all seven slots beside the sun, so that the ones left over can be seen to stay off.
    Global.dynamiclights = 7;
    ASSERT_TRUE(init());
    TDynamicObject dimmed;
    dimmed.HeadlightsDimmed = true;
    for (bool const dim : {false, true})
    {
        SCOPED_TRACE(dim ? "dimmed" : "full");
        simulation::light_array lights;
        auto& far = lights.data.emplace_back();
        // Three candidates: this one is lit but 1500 units away, the next is the closest but dark,
        // and the last is lit at 20 units. Only the last may take a slot; that the second slot
        // stays off shows that the distant one is dropped and not merely ranked behind.
        far.position = {0.0, 0.0, 1500.0};
        far.intensity = 1.f;
        far.count = 2;
        auto& dark = lights.data.emplace_back();
        dark.position = {0.0, 0.0, 1.0};
        dark.intensity = 0.f;
        auto& near = lights.data.emplace_back();
        near.position = {0.0, 0.0, 20.0};
        near.direction = {0.f, 0.f, -1.f};
        near.color = glm::vec3(1.f);
        near.intensity = 1.f;
        near.count = 2;
        // The dimming is read from the vehicle that owns the light; a light without an owner
        // counts as not dimmed.
        near.owner = dim ? &dimmed : nullptr;
        renderer->Update_Lights(lights);

        EXPECT_TRUE(glIsEnabled(GL_LIGHT1));
        for (GLenum id = GL_LIGHT2; id <= GL_LIGHT7; ++id)
        {
            EXPECT_FALSE(glIsEnabled(id)) << id - GL_LIGHT0;
        }
        GLfloat attenuation = 0.f;
        glGetLightfv(GL_LIGHT1, GL_LINEAR_ATTENUATION, &attenuation);
        // The count of 2 halves the 0.25 to 0.125; dimmed headlights raise that by a quarter to
        // 0.15625, so that the light fades sooner.
        EXPECT_FLOAT_EQ(attenuation, 0.25f / 2.f * (dim ? 1.25f : 1.f));
        EXPECT_EQ(renderer->lights()[0].position, glm::vec3(0.f, 0.f, 20.f));
    }

    // a quad lit by it is brighter than with the lights off; the light stands far enough for its cone to take in
    // every corner, since the fixed-function pipeline lights the vertices
    auto const draw_quad = [&]() {
        clear();
        // Without a texture the pixel shows the lighting alone; culling and the depth test are off
        // so that no state left by the renderer can hide the quad.
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_CULL_FACE);
        glDisable(GL_DEPTH_TEST);
        glColor4f(1.f, 1.f, 1.f, 1.f);
        glBegin(GL_TRIANGLE_STRIP);
        // Given once, the normal holds for all four vertices. It points along +z, towards the
        // light at z 20.
        glNormal3f(0.f, 0.f, 1.f);
        glVertex3f(-1.f, -1.f, 0.f);
        glVertex3f(1.f, -1.f, 0.f);
        glVertex3f(-1.f, 1.f, 0.f);
        glVertex3f(1.f, 1.f, 0.f);
        glEnd();
        return pixel(32, 32);
    };
    // The sun stays off for both draws, so the difference between them comes from GL_LIGHT1 alone.
    // It is switched on again at the end.
    glDisable(GL_LIGHT0);
    auto const lit = draw_quad();
    glDisable(GL_LIGHT1);
    auto const dark = draw_quad();
    EXPECT_GT(lit[0], dark[0] + 50);
    glEnable(GL_LIGHT0);
}

TEST_P(legacy_renderer_test, a_pick_reads_the_index_under_the_cursor_and_answers_every_request_in_order)
{
    ASSERT_TRUE(init());
    // More than 255 entries, so that an index can need the second colour byte.
    std::vector<TSubModel> controls(300);
    for (auto& control : controls)
    {
        renderer->pickable_controls().push_back(&control);
    }
    std::vector<scene::basic_node*> nodes(300, nullptr);
    for (std::size_t index = 0; index < nodes.size(); ++index)
    {
        nodes[index] = reinterpret_cast<scene::basic_node*>(&controls[index]);
    }
    renderer->pickable_nodes() = nodes;
    Global.cursor_position = {32, 32};
    // Paints the whole pick target in one colour, as if a single item covered it. Green counts in
    // steps of 256 and black means none, so green 1 is item 256, which is entry 255 counted from
    // zero, and green 2 is item 512, past the end of the 300.
    auto const fill_pick_target = [&](int green) {
        glBindFramebuffer(GL_FRAMEBUFFER, renderer->pick_framebuffer());
        glViewport(0, 0, 1024, 1024);
        glClearColor(0.f, static_cast<float>(green) / 255.f, 0.f, 1.f);
        glClear(GL_COLOR_BUFFER_BIT);
        // Another framebuffer is bound again here, so a resolve has to turn to the pick target by
        // itself.
        bind_target();
    };

    fill_pick_target(1);
    std::vector<std::string> answers;
    renderer->request_control_pick([&](TSubModel* picked, glm::vec2 where) {
        // The distance from the start of the vector gives the index of the picked control.
        answers.push_back("first " + std::to_string(picked - controls.data()) + " " + std::to_string(where.x));
    });
    renderer->request_control_pick(
        [&](TSubModel* picked, glm::vec2) { answers.push_back("second " + std::to_string(picked - controls.data())); });
    renderer->resolve_control_pick();
    EXPECT_EQ(answers, (std::vector<std::string>{"first 255 0.000000", "second 255"}));
    EXPECT_EQ(renderer->last_picked_control(), &controls[255]);
    // the requests were answered once
    renderer->resolve_control_pick();
    EXPECT_EQ(answers.size(), 2u);

    scene::basic_node* node = nullptr;
    renderer->request_node_pick([&](scene::basic_node* picked) { node = picked; });
    renderer->resolve_node_pick();
    EXPECT_EQ(node, nodes[255]);

    // black, and an index beyond the list, are none
    for (int const green : {0, 2})
    {
        SCOPED_TRACE(green);
        fill_pick_target(green);
        // No request is waiting here, yet the resolve must still bring last_picked_control() up to
        // date.
        renderer->resolve_control_pick();
        EXPECT_EQ(renderer->last_picked_control(), nullptr);
        // In the first pass the variable still holds entry 255 from above, so finding null
        // afterwards shows that the callback ran and was given no node.
        renderer->request_node_pick([&](scene::basic_node* picked) { node = picked; });
        renderer->resolve_node_pick();
        EXPECT_EQ(node, nullptr);
    }

    // without control picking the last pick is forgotten
    fill_pick_target(1);
    renderer->resolve_control_pick();
    ASSERT_NE(renderer->last_picked_control(), nullptr);
    // With the mode off, update() has to drop the pick; the check before it makes sure that there
    // was one to drop.
    Global.cab_control_mouse_mode = false;
    renderer->update(0.1);
    EXPECT_EQ(renderer->last_picked_control(), nullptr);
}

TEST_P(legacy_renderer_test, the_draw_range_follows_the_frame_rate_once_a_second)
{
    ASSERT_TRUE(init());
    // The stopwatch is shared by the whole process, so its value is guarded while this test
    // overwrites it.
    value_guard<float> frame_time{stopwatches::gfx_total.accumulator};
    Global.targetfps = 30.f;
    Global.heightbase = 1.5f;
    // 29.4 frames a second: the factor drops by 0.05, at the end of the second only
    stopwatches::gfx_total.accumulator = 20.f * 1000.f / 29.4f;
    // The accumulator stands for twenty frames in milliseconds: 20000 / 29.4 is about 680.3, or 34
    // ms a frame. The first half second changes nothing; the second one completes the second and
    // takes the factor from 1.5 to 1.45.
    renderer->update(0.5);
    EXPECT_FLOAT_EQ(Global.heightbase, 1.5f);
    renderer->update(0.5);
    EXPECT_NEAR(Global.heightbase, 1.45f, 1e-5f);
    EXPECT_NEAR(renderer->framerate(), 29.4f, 1e-3f);
    stopwatches::gfx_total.accumulator = 20.f * 1000.f / 29.6f;
    // A whole second in one call is judged at once. At 29.6 the rate is 0.4 short of the target
    // and the factor stays, where a shortfall of 0.6 lowered it.
    renderer->update(1.0);
    EXPECT_NEAR(Global.heightbase, 1.45f, 1e-5f);
}

TEST_P(legacy_renderer_test, the_first_season_seen_is_only_recorded)
{
    ASSERT_TRUE(init());
    renderer_fixture::write_tga("textures/other.tga", renderer_fixture::checker);
    // The material has checker as its plain texture, and its winter block puts other in its place.
    renderer_fixture::write_text("textures/seasonal.mat", "texture1: checker winter: { texture1: other }\n");
    // Set before the fetch, so that the material is first read in a season without a block of its
    // own and takes checker.
    Global.season = "spring:";
    auto const seasonal = renderer->fetch_material("seasonal");
    // Looks the texture up through the material on each call, since a change of season may give
    // the material another handle.
    auto const first_texture = [&]() {
        return renderer->textures().texture(renderer->materials().material(seasonal).textures[0]).name();
    };
    ASSERT_NE(first_texture().find("checker"), std::string::npos);
    Global.season = "winter:";
    // This update only notes winter as the season to compare with later ones, so the texture stays
    // although the season differs from that of the fetch.
    renderer->update(1.0);
    EXPECT_NE(first_texture().find("checker"), std::string::npos);
    // Going to spring and back to winter makes two real changes after the recorded season, and the
    // second must bring in the winter texture.
    Global.season = "spring:";
    renderer->update(1.0);
    Global.season = "winter:";
    renderer->update(1.0);
    EXPECT_NE(first_texture().find("other"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(contexts, legacy_renderer_test, ::testing::Values(gl_context_kind::compat_21),
                         drawing_test::context_name);

// --- contexts Mesa is told to make otherwise, in a child run ---

// runs the one test of this program by its name with the environment added; its output and whether it passed
bool run_child(std::string const& test, std::vector<std::string> const& environment, std::string& output)
{
    // The process id keeps the logs of test programs running side by side apart.
    auto const log = fs::temp_directory_path() / ("kq29-legacy-child-" + std::to_string(::getpid()) + ".txt");
    // The link names the running binary, so the child is this very program. The first flag is
    // needed because the child tests are DISABLED_, which keeps them out of an ordinary run.
    std::vector<std::string> arguments{fs::read_symlink("/proc/self/exe").string(), "--gtest_also_run_disabled_tests",
                                       "--gtest_filter=legacy_renderer_child." + test};
    std::vector<std::string> variables = environment;
    // The inherited variables come after the overrides: where a name occurs twice, a lookup from
    // the front finds the override first.
    for (char** entry = environ; *entry != nullptr; ++entry)
    {
        variables.emplace_back(*entry);
    }
    // Both pointer lists refer to the text held by arguments and variables, so those vectors must
    // not change from here until the child is started. Each list ends with a null pointer, which
    // is how posix_spawn() finds its end.
    std::vector<char*> argv;
    for (auto& argument : arguments)
    {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (auto& variable : variables)
    {
        envp.push_back(variable.data());
    }
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Output is sent to the log first and errors are then joined to it. In the other order the
    // errors would follow the output of the parent.
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t child = 0;
    // The call returns an error number directly, and the child's id may be used only when that is
    // zero.
    int const started = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0)
    {
        output = "cannot start the child run";
        return false;
    }
    int status = 0;
    // The log is complete only once the child has ended, so the wait comes before the reading.
    waitpid(child, &status, 0);
    std::ifstream file(log);
    output.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    fs::remove(log);
    // An exit status of 0 is not enough, since a filter that matches no test can end that way too;
    // the summary must also report one passed test. The exit code has a meaning only if the child
    // ended by itself, so a crash fails at the first condition.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 && output.find("[  PASSED  ] 1 test") != std::string::npos;
}

// the child runs: each starts the renderer on a context of the kind its overrides give
class legacy_renderer_child : public ::testing::Test
{
protected:
    // Makes the window, its context and the renderer in the order in which they need one another,
    // and leaves init() to the test, since one test expects it to fail.
    void start()
    {
        copy_effect_textures();
        // no version asked for: Mesa answers with the newest compatibility context the overrides leave
        start_glfw_retrying();
        glfwDefaultWindowHints();
        glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
        m_window = glfwCreateWindow(64, 64, "kq29 test", nullptr, nullptr);
        ASSERT_NE(m_window, nullptr);
        glfwMakeContextCurrent(m_window);
        // These are kept for the texture class as a whole and not by a renderer, so they must be
        // set for the new context before a renderer makes or binds textures.
        opengl_texture::query_context();
        opengl_texture::reset_unit_cache();
        m_renderer = new opengl_renderer;
        current_renderer.reset(m_renderer);
    }
    void TearDown() override
    {
        // The renderer goes first, while the context that its GL objects live in is still there;
        // the window and GLFW follow. A window that could not be made is skipped.
        current_renderer.reset();
        if (m_window != nullptr)
        {
            glfwDestroyWindow(m_window);
        }
        glfwTerminate();
    }

    scratch_folder m_folder;
    legacy_settings m_settings;
    GLFWwindow* m_window{nullptr};
    // A plain pointer for the tests' use; the renderer belongs to current_renderer, which
    // TearDown() resets.
    opengl_renderer* m_renderer{nullptr};
};

TEST_F(legacy_renderer_child, DISABLED_refuses_opengl_20)
{
    start();
    // Makes sure that the override took hold, as the refusal would otherwise be tried on the wrong
    // context. The number is ten times the major version plus the minor one.
    ASSERT_EQ(epoxy_gl_version(), 20);
    // Begins after start(), so that the lines taken are those of init().
    log_lines lines;
    EXPECT_FALSE(m_renderer->init(m_window));
    auto const written = lines.take();
    EXPECT_NE(std::find(written.begin(), written.end(), "Requires openGL >= 2.1"), written.end());
    // nothing past the check: no render path, no lights, no targets
    for (auto const& line : written)
    {
        EXPECT_FALSE(line.starts_with("render path: ")) << line;
    }
    EXPECT_TRUE(m_renderer->lights().empty());
    EXPECT_EQ(m_renderer->pick_framebuffer(), 0u);
    EXPECT_EQ(m_renderer->invalid_material(), null_material_handle);
}

TEST_F(legacy_renderer_child, DISABLED_starts_without_framebuffer_objects)
{
    start();
    // Checks that the extension is really gone before anything is concluded from the missing
    // targets.
    ASSERT_FALSE(epoxy_has_gl_extension("GL_EXT_framebuffer_object"));
    ASSERT_TRUE(m_renderer->init(m_window));
    EXPECT_FALSE(m_renderer->framebuffers_enabled());
    EXPECT_FALSE(m_renderer->reflections_ready());
    // A shadow map is drawn into a framebuffer, so without one the start has to turn the setting
    // off.
    EXPECT_FALSE(Global.shadows);
    EXPECT_EQ(m_renderer->pick_framebuffer(), 0u);
    EXPECT_EQ(m_renderer->shadow_framebuffer(), 0u);
    EXPECT_EQ(m_renderer->reflection_framebuffer(), 0u);
    EXPECT_TRUE(logged("Gfx Renderer: setup complete"));
    EXPECT_FALSE(logged("Picking framebuffer setup"));
    // a pick without its target reads the window's own pixels and runs its callbacks all the same
    bool answered = false;
    m_renderer->request_control_pick([&](TSubModel*, glm::vec2) { answered = true; });
    m_renderer->resolve_control_pick();
    EXPECT_TRUE(answered);
    // GL keeps an error until it is asked for, so this also covers the calls made before the pick.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST(legacy_renderer_contexts, an_opengl_20_context_fails_the_start_with_one_line)
{
    std::string output;
    // The child's output is shown on failure because its log file is already deleted by then.
    EXPECT_TRUE(run_child("DISABLED_refuses_opengl_20", {"MESA_GL_VERSION_OVERRIDE=2.0"}, output)) << output;
}

TEST(legacy_renderer_contexts, a_context_without_framebuffer_objects_starts_without_their_targets)
{
    std::string output;
    // Either extension would bring framebuffer objects back, so both are taken away. The version
    // is held at 2.1, the lowest that the renderer accepts, since framebuffer objects are part of
    // OpenGL itself from 3.0 on.
    EXPECT_TRUE(run_child("DISABLED_starts_without_framebuffer_objects",
                          {"MESA_GL_VERSION_OVERRIDE=2.1",
                           "MESA_EXTENSION_OVERRIDE=-GL_EXT_framebuffer_object -GL_ARB_framebuffer_object"},
                          output))
        << output;
}

} // namespace
