// The sky dome, precipitation and smoke drawers on real contexts: the OpenGL 3.3 drawers with the shaders of the
// content tree on OpenGL 3.3 core and ES 3.0, the legacy ones on OpenGL 2.1. Each test works in a scratch folder
// that holds the content tree's shaders and the textures it makes.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include "core/globals.h"
#include "gfx/gl/buffer.h"
#include "gfx/gl/uniform_blocks.h"
#include "gfx/null_renderer.h"
#include "gfx/render_camera.h"
#include "gfx/texture_manager.h"
#include "renderer/opengl/effect_drawers.h"
#include "renderer/opengl/legacy_effect_drawers.h"
#include "renderer/opengl/matrix_stacks.h"
#include "tests/renderer/opengl/drawing_fixture.h"
#include "tests/renderer/opengl/smoke_sources.h"
#include "tests/support/scratch_folder.h"

namespace
{

// A 2 x 2 picture of one colour as an uncompressed TGA file.
void write_tga(std::filesystem::path const& path, rgba const& colour)
{
    std::filesystem::create_directories(path.parent_path());
    // The 18-byte header; what stays zero means no identification text, no colour map and the high
    // bytes of width and height.
    std::vector<std::uint8_t> bytes(18, 0);
    bytes[2] = 2;  // true colour
    bytes[12] = 2; // width
    bytes[14] = 2; // height
    bytes[16] = 32;
    bytes[17] = 8; // alpha bits
    for (int texel = 0; texel < 4; ++texel)
    {
        // TGA stores blue, green, red, alpha: the colour {0, 255, 255, 255} is written as 255,
        // 255, 0, 255.
        for (int channel : {2, 1, 0, 3})
        {
            bytes.push_back(static_cast<std::uint8_t>(colour[static_cast<std::size_t>(channel)]));
        }
    }
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before a drawer loads it.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<char const*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

// The renderer the drawers fetch and bind their textures through: a real texture store, and the names asked for.
class texture_store_renderer : public null_renderer
{
public:
    texture_handle fetch_texture(std::string const& name, bool load_now, int format_hint) override
    {
        // Every request is kept, repeats included, so a test can tell from the list's length that
        // a drawer did not ask again.
        fetched.push_back(name);
        return textures.create(name, load_now, format_hint);
    }
    void bind_texture(std::size_t unit, texture_handle texture) override
    {
        textures.bind(static_cast<int>(unit), texture);
    }
    void bind_texture_default(texture_handle texture) override { textures.bind(0, texture); }

    texture_manager textures;
    std::vector<std::string> fetched;
};

// Adds to the bare GL context what the effect drawers need: the shaders, a renderer that serves
// textures, and the camera matrices in the form the context's drawers read, uniform blocks for the
// modern ones and the fixed-function stacks for the legacy ones. Derived fixtures call this SetUp
// first and this TearDown last.
class effect_test : public drawing_test
{
protected:
    void SetUp() override
    {
        // First, because the uniform buffers below and the GL calls in view() need the context it
        // creates.
        drawing_test::SetUp();
        // copied: a shader found through a link that leads out of the data tree is refused
        std::filesystem::copy(std::filesystem::path(KQ29_SOURCE_DIR) / "content" / "shaders", m_folder.path() / "shaders",
                              std::filesystem::copy_options::recursive);
        renderer = new texture_store_renderer;
        // current_renderer owns the object from here on; the plain pointer stays for the tests to
        // look into it and is not to be used after TearDown.
        current_renderer.reset(renderer);
        if (!legacy())
        {
            // Built here and not with the fixture, whose members are constructed before there is a
            // context.
            m_scene.emplace(static_cast<std::ptrdiff_t>(sizeof(gl::scene_ubo_data)), gl::scene_ubo_binding,
                            GL_DYNAMIC_DRAW);
            m_model.emplace(static_cast<std::ptrdiff_t>(sizeof(gl::model_ubo_data)), gl::model_ubo_binding,
                            GL_DYNAMIC_DRAW);
        }
        view(glm::mat4(1.f));
    }
    void TearDown() override
    {
        // The renderer with its textures and both uniform buffers go while the context still
        // exists; the base's TearDown destroys it, after checking for GL errors, those of this
        // clean-up included.
        current_renderer.reset();
        m_model.reset();
        m_scene.reset();
        if (legacy())
        {
            glMatrixMode(GL_PROJECTION);
            glLoadIdentity();
            glMatrixMode(GL_MODELVIEW);
            glLoadIdentity();
        }
        drawing_test::TearDown();
    }

    // a camera at the origin with a field of view of 90 degrees, the view rotation as given
    void view(glm::mat4 const& rotation)
    {
        // At 90 degrees the view is as wide as twice the distance: 2 m ahead, the 64 pixels span 4
        // m, so 1 m covers 16 pixels. The smoke test's expected square rests on this.
        projection = glm::perspective(glm::radians(90.f), 1.f, 0.1f, 1000.f);
        // The frustum takes the same projection and rotation as the drawing, so what is culled
        // agrees with what the target would show. The camera only points to `culling`, which is
        // why both are members.
        culling.update_frustum(projection, rotation);
        camera = effect_camera{glm::dvec3(0.0), &culling, glm::mat3(rotation)};
        if (legacy())
        {
            glMatrixMode(GL_PROJECTION);
            glLoadMatrixf(&projection[0][0]);
            glMatrixMode(GL_MODELVIEW);
            glLoadMatrixf(&rotation[0][0]);
            return;
        }
        gl::scene_ubo_data scene;
        scene.projection = projection;
        m_scene->update(&scene, 0, sizeof(scene));
        gl::model_ubo_data model;
        model.modelview = rotation;
        m_model->update(&model, 0, sizeof(model));
    }

    scratch_folder m_folder;
    value_guard<bool> m_compress{Global.compresstex, false};
    texture_store_renderer* renderer{nullptr};
    glm::mat4 projection{1.f};
    render_camera culling;
    effect_camera camera;

private:
    std::optional<gl::ubo> m_scene;
    std::optional<gl::ubo> m_model;
};

using modern_effect_test = effect_test;
using legacy_effect_test = effect_test;

// An eight-sided dome: an upper half in one colour, a lower half in another, both halves meeting at the horizon.
struct two_colour_dome
{
    // Each half has 9 vertices of its own, the pole and 8 on the horizon. The horizon's vertices
    // are doubled so that each half keeps its one colour up to the edge; shared ones would blend
    // the two colours across the triangles.
    two_colour_dome(glm::vec3 const& upper, glm::vec3 const& lower)
    {
        for (int half = 0; half < 2; ++half)
        {
            auto const first = static_cast<std::uint16_t>(vertices.size());
            vertices.emplace_back(0.f, half == 0 ? 1.f : -1.f, 0.f);
            for (int step = 0; step < 8; ++step)
            {
                float const angle = glm::radians(45.f * static_cast<float>(step));
                vertices.emplace_back(std::cos(angle), 0.f, std::sin(angle));
                // The modulo closes the ring: at step 7 the next vertex is first + 1 again. For
                // the lower half `first` is 9, so its last triangle is 9, 17, 10.
                auto const next = static_cast<std::uint16_t>(first + 1 + (step + 1) % 8);
                indices.insert(indices.end(), {first, static_cast<std::uint16_t>(first + 1 + step), next});
            }
            colours.insert(colours.end(), 9, half == 0 ? upper : lower);
        }
    }
    // The flag goes out by address, so that the drawer can clear it; the dome must therefore
    // outlive the use of the lists.
    sky_dome_lists lists() { return {vertices, indices, colours, &changed}; }
    // The upper half is built first, so the first 9 colours are its own.
    void paint_upper(glm::vec3 const& colour) { std::fill(colours.begin(), colours.begin() + 9, colour); }

    std::vector<glm::vec3> vertices;
    std::vector<std::uint16_t> indices;
    std::vector<glm::vec3> colours;
    bool changed{false};
};

class dome_test : public effect_test
{
protected:
    // the dome's two halves on either side of the horizon; changed colours sent once, and the flag cleared
    template <class Drawer_>
    void expect_dome_colours(Drawer_& drawer)
    {
        two_colour_dome dome({0.f, 0.f, 1.f}, {0.f, 1.f, 0.f});
        // The flag is still down here, yet the colours must show: a drawer's first update has to
        // send the lists regardless of it.
        drawer.update(dome.lists());
        drawer.render();
        // GL counts rows from the bottom, so row 56 lies above the horizon at 32 and row 8 below
        // it.
        expect_pixel(32, 56, {0, 0, 255, 255});
        expect_pixel(32, 8, {0, 255, 0, 255});

        dome.paint_upper({1.f, 0.f, 0.f});
        dome.changed = true;
        drawer.update(dome.lists());
        EXPECT_FALSE(dome.changed);
        // without the flag nothing is sent
        dome.paint_upper({1.f, 1.f, 1.f});
        // The lists now hold white with the flag down. If red still shows after the clear, the
        // drawer drew the colours it was last sent and did not read the lists again.
        drawer.update(dome.lists());
        clear();
        drawer.render();
        expect_pixel(32, 56, {255, 0, 0, 255});
        expect_pixel(32, 8, {0, 255, 0, 255});
    }
};

using modern_dome_test = dome_test;
using legacy_dome_test = dome_test;

TEST_P(modern_dome_test, halves_show_on_either_side_of_the_horizon)
{
    opengl33_sky_dome_drawer drawer;
    expect_dome_colours(drawer);
}

TEST_P(legacy_dome_test, halves_show_on_either_side_of_the_horizon)
{
    opengl_sky_dome_drawer drawer;
    expect_dome_colours(drawer);
}

class precipitation_test : public effect_test
{
protected:
    void SetUp() override
    {
        effect_test::SetUp();
        // Two plainly different colours, so that a pixel tells which texture was drawn. The
        // drawers ask for the files without the "textures/" folder and the extension.
        write_tga("textures/fx/rain_light.tga", {255, 0, 255, 255});
        write_tga("textures/fx/rain_medium.tga", {0, 255, 255, 255});
    }

    // the overcast picks the texture under "rain:", a weather without precipitation keeps it
    template <class Drawer_>
    void expect_texture_choice(Drawer_& drawer)
    {
        // Both guards end with this function, so the caller renders under the former weather. The
        // picture then depends on the texture the drawer chose in its last update, not on these
        // globals.
        value_guard weather(Global.weather, std::string("rain:"));
        value_guard overcast(Global.overcast, 1.2f);
        drawer.update();
        EXPECT_EQ(renderer->fetched, std::vector<std::string>{"fx/rain_light"});
        auto const light = drawer.texture();
        EXPECT_NE(light, null_texture_handle);
        // Nothing has changed since the last update, so no second request may follow.
        drawer.update();
        EXPECT_EQ(renderer->fetched.size(), 1u);
        Global.overcast = 1.4f;
        drawer.update();
        EXPECT_EQ(renderer->fetched, (std::vector<std::string>{"fx/rain_light", "fx/rain_medium"}));
        auto const medium = drawer.texture();
        EXPECT_NE(medium, light);
        // Neither the new weather nor the low overcast may lead to a request or drop the texture;
        // the handle stays that of the medium rain.
        Global.weather = "overcast:";
        Global.overcast = 0.5f;
        drawer.update();
        EXPECT_EQ(renderer->fetched.size(), 2u);
        EXPECT_EQ(drawer.texture(), medium);
        // the shell seen from its centre shows the texture
        Global.weather = "rain:";
        Global.overcast = 1.f;
        // Back to the light rain, so the callers expect its magenta and not the cyan last in use.
        drawer.update();
    }
};

using modern_precipitation_test = precipitation_test;
using legacy_precipitation_test = precipitation_test;

TEST_P(modern_precipitation_test, the_weather_picks_the_texture_the_shell_shows)
{
    opengl33_precipitation_drawer drawer;
    expect_texture_choice(drawer);
    drawer.render();
    expect_pixel(32, 32, {255, 0, 255, 255});
    // A point near the corner as well as the centre: the shell must fill the whole view.
    expect_pixel(2, 61, {255, 0, 255, 255});
}

TEST_P(legacy_precipitation_test, the_weather_picks_the_texture_the_shell_shows)
{
    opengl_precipitation_drawer drawer;
    expect_texture_choice(drawer);
    // Fixed-function drawing samples a texture only while this is enabled, and the test does that
    // here on the drawer's behalf.
    glEnable(GL_TEXTURE_2D);
    drawer.render(0, 0.25f);
    glDisable(GL_TEXTURE_2D);
    expect_pixel(32, 32, {255, 0, 255, 255});
    expect_pixel(2, 61, {255, 0, 255, 255});
    // the texture matrix is back to the identity, the model-view stack current
    EXPECT_EQ(OpenGLMatrices.data(opengl_matrix_stacks::texture), glm::mat4(1.f));
    EXPECT_EQ(OpenGLMatrices.current_mode(), opengl_matrix_stacks::modelview);
}

class smoke_test : public effect_test
{
protected:
    void SetUp() override
    {
        effect_test::SetUp();
        // The expected shades count on this blending: colour times alpha over the black, opaque
        // target.
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        // the camera at the origin looks along +x
        view(glm::lookAt(glm::vec3(0.f), glm::vec3(1.f, 0.f, 0.f), glm::vec3(0.f, 1.f, 0.f)));
    }
    void TearDown() override
    {
        // Before the base's TearDown, which takes the context away.
        glDisable(GL_BLEND);
        effect_test::TearDown();
    }

    // a particle 2 m ahead, 1 m wide, at half opacity: a square of 16 pixels, facing the camera, in the source's
    // colour lit by the daylight's ambient light
    template <class Drawer_>
    void expect_particle_square(Drawer_& drawer, std::size_t corners)
    {
        placed_smoke smoke;
        smoke.add({2.0, 0.0, 0.0}, 1.f, {0.8f, 0.4f, 0.2f}, {{2.0, 0.0, 0.0}}, 1.f, 0.5f);
        smoke.add({-5.0, 0.0, 0.0}, 1.f, {1.f, 1.f, 1.f}, {{-5.0, 0.0, 0.0}}); // behind
        update(drawer);
        // One particle's corners, 6 as two triangles in the modern drawer or 4 as a quad in the
        // legacy one. The source behind the camera must add none.
        ASSERT_EQ(drawer.vertices().size(), corners);
        EXPECT_EQ(render(drawer), 1u);
        // alpha blends too: 0.5 x 0.5 + 1 x 0.5
        rgba const shade{102, 51, 25, 191};
        // The square reaches 8 pixels each way from the centre at 32, so it spans 24 to 40: the
        // points up to 6 or 7 pixels off lie inside, those 12 off outside. At half opacity over
        // black, red is 0.8 x 0.5 x 255 = 102, and alpha is 0.75 x 255, about 191.
        for (auto const& [x, y] : {std::pair{32, 32}, std::pair{38, 32}, std::pair{26, 38}, std::pair{32, 25}})
        {
            expect_pixel(x, y, shade, 3);
        }
        for (auto const& [x, y] : {std::pair{44, 32}, std::pair{32, 20}, std::pair{20, 44}})
        {
            expect_pixel(x, y, {0, 0, 0, 255});
        }

        // no source seen: nothing to draw
        simulation::Particles.sources().erase(simulation::Particles.sources().begin());
        // The source behind the camera is still there, so this shows that culling empties the
        // list, and that vertices of the previous update do not linger.
        update(drawer);
        EXPECT_TRUE(drawer.vertices().empty());
        EXPECT_EQ(render(drawer), 0u);
    }
    // with smoke off nothing is drawn
    template <class Drawer_>
    void expect_nothing_without_smoke(Drawer_& drawer)
    {
        placed_smoke smoke;
        smoke.add({2.0, 0.0, 0.0}, 1.f, {1.f, 1.f, 1.f}, {{2.0, 0.0, 0.0}, {2.0, 0.1, 0.0}});
        // Updated while smoke is still on, so that the zero below comes from the switch being
        // checked in render and not from a lack of particles.
        update(drawer);
        value_guard off(Global.gfx_smoke, false);
        EXPECT_EQ(render(drawer), 0u);
        expect_pixel(32, 32, {0, 0, 0, 255});
    }

    // These overloads hide the differences between the two drawers' signatures, so that the
    // templates above can serve both.
    void update(opengl33_smoke_drawer& drawer) { drawer.update(camera, 1.f); }
    void update(opengl_smoke_drawer& drawer) { drawer.update(camera); }
    static std::size_t render(opengl33_smoke_drawer& drawer) { return drawer.render(); }
    static std::size_t render(opengl_smoke_drawer& drawer) { return drawer.render(0); }

    // White ambient and black diffuse light leave the source's colour as it is, so the expected
    // shades need no lighting term.
    value_guard<daylight_record> m_daylight{Global.daylight, daylight_record{.ambient = glm::vec4(1.f),
                                                                            .diffuse = glm::vec4(0.f, 0.f, 0.f, 1.f)}};
    value_guard<bool> m_smoke{Global.gfx_smoke, true};
};

using modern_smoke_test = smoke_test;
using legacy_smoke_test = smoke_test;

TEST_P(modern_smoke_test, a_particle_ahead_draws_a_square_facing_the_camera)
{
    opengl33_smoke_drawer drawer;
    expect_particle_square(drawer, 6);
}

TEST_P(legacy_smoke_test, a_particle_ahead_draws_a_square_facing_the_camera)
{
    opengl_smoke_drawer drawer;
    expect_particle_square(drawer, 4);
}

TEST_P(modern_smoke_test, nothing_is_drawn_with_smoke_off)
{
    opengl33_smoke_drawer drawer;
    expect_nothing_without_smoke(drawer);
}

TEST_P(legacy_smoke_test, nothing_is_drawn_with_smoke_off)
{
    opengl_smoke_drawer drawer;
    expect_nothing_without_smoke(drawer);
}

TEST_P(modern_smoke_test, sources_are_built_nearest_first)
{
    placed_smoke smoke;
    // The farther source is added first, so building them in the order of adding would fail the
    // test.
    smoke.add({9.0, 0.0, 0.0}, 1.f, {1.f, 0.f, 0.f}, {{9.0, 0.0, 0.0}});
    smoke.add({3.0, 0.0, 0.0}, 1.f, {0.f, 1.f, 0.f}, {{3.0, 0.0, 0.0}, {3.0, 0.5, 0.0}});
    opengl33_smoke_drawer drawer;
    update(drawer);
    auto const& vertices = drawer.vertices();
    // 3 particles of 6 corners each: the near source's two in green come first, the far one's
    // single red particle last.
    ASSERT_EQ(vertices.size(), 18u);
    EXPECT_EQ(vertices.front().color, glm::vec4(0.f, 1.f, 0.f, 1.f));
    EXPECT_EQ(vertices.back().color, glm::vec4(1.f, 0.f, 0.f, 1.f));
    EXPECT_EQ(render(drawer), 3u);
}

// The modern and legacy names are aliases of one fixture class, but GoogleTest registers suites by
// the name given to TEST_P. That lets each set of tests run only on the contexts its drawers
// support.
#define KQ29_MODERN(suite)                                                                                             \
    INSTANTIATE_TEST_SUITE_P(contexts, suite, ::testing::Values(gl_context_kind::core_33, gl_context_kind::es_30),     \
                             drawing_test::context_name)
#define KQ29_LEGACY(suite)                                                                                             \
    INSTANTIATE_TEST_SUITE_P(contexts, suite, ::testing::Values(gl_context_kind::compat_21), drawing_test::context_name)

// Each suite needs its line here: a parameterised suite without an instantiation runs no tests.
KQ29_MODERN(modern_dome_test);
KQ29_LEGACY(legacy_dome_test);
KQ29_MODERN(modern_precipitation_test);
KQ29_LEGACY(legacy_precipitation_test);
KQ29_MODERN(modern_smoke_test);
KQ29_LEGACY(legacy_smoke_test);

} // namespace
