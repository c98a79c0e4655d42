// The legacy renderer's texture-unit chain, drawing state and passes on llvmpipe's compatibility profile: quads
// drawn through the combiners over a shadow depth texture the test fills itself, the fog of the colour pass, and
// which passes a colour pass runs.
#include <array>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <gtest/gtest.h>

#include "core/globals.h"
#include "renderer/opengl/geometry_banks.h"
#include "renderer/opengl/opengl_renderer.h"
#include "tests/renderer/opengl/legacy_fixture.h"
#include "ui/driving_cameras.h"

namespace
{

using mode = opengl_renderer::rendermode;

// The helpers here drive the renderer's units with raw GL calls and put quads on the 64 x 64
// target, so expected pixels can be worked out by hand. SetUp leaves the renderer uninitialised:
// each test calls init() first, because the helpers need its texture units, shadow texture and
// cube.
class legacy_passes_test : public legacy_renderer_test
{
protected:
    void SetUp() override
    {
        // The base comes first: it creates the "textures" folder that the two files below are
        // written into, and the renderer that later fetches them by name. All four texels of each
        // file are alike, so the filter and the exact texture coordinate cannot change a result.
        legacy_renderer_test::SetUp();
        // a grey texture for the diffuse unit: texel 200 of 255
        renderer_fixture::write_tga("textures/grey.tga", {rgba{200, 200, 200, 255}, rgba{200, 200, 200, 255},
                                                           rgba{200, 200, 200, 255}, rgba{200, 200, 200, 255}});
        // the second texture: its alpha blends the reflection in by half
        renderer_fixture::write_tga("textures/half.tga", {rgba{255, 255, 255, 128}, rgba{255, 255, 255, 128},
                                                           rgba{255, 255, 255, 128}, rgba{255, 255, 255, 128}});
    }

    // the shadow map: depth 0 (everything behind it, shadowed) on the left half, 1 (lit) on the right
    void fill_shadow_map()
    {
        // This local hides the fixture's own size, which is the side of the drawing target; here
        // it is the side of the shadow map.
        auto const size = renderer->shadow_map_size();
        std::vector<float> depths(static_cast<std::size_t>(size * size));
        for (int y = 0; y < size; ++y)
        {
            for (int x = 0; x < size; ++x)
            {
                depths[static_cast<std::size_t>(y * size + x)] = x < size / 2 ? 0.f : 1.f;
            }
        }
        // Only the contents are replaced, so the storage and the comparison mode that init() gave
        // the texture stay in force.
        glBindTexture(GL_TEXTURE_2D, renderer->shadow_texture());
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, size, size, GL_DEPTH_COMPONENT, GL_FLOAT, depths.data());
        glBindTexture(GL_TEXTURE_2D, 0);
        // The raw binds above go past opengl_texture's own record of what each unit holds. Without
        // dropping that record, a later bind could be skipped as already done.
        opengl_texture::forget_unit_bindings();
    }
    // maps the quad's x and y (-1 .. 1) onto the map, at depth 0.5
    static glm::mat4 map_matrix()
    {
        // Indexed by column, so matrix[3] is the translation. x = -1 gives 0 * 0.5 + 0.5 short of
        // 1, that is 0, and x = 1 gives 1. The third row has nothing but its 0.5, so the compared
        // depth does not depend on the quad's z: 0.5 lies behind the stored 0 and in front of the
        // stored 1.
        glm::mat4 matrix(0.f);
        matrix[0][0] = 0.5f;
        matrix[3][0] = 0.5f;
        matrix[1][1] = 0.5f;
        matrix[3][1] = 0.5f;
        matrix[3][2] = 0.5f;
        matrix[3][3] = 1.f;
        return matrix;
    }
    // a quad over the whole target in the primary colour, unlit, with the grey texture on the diffuse unit
    void draw_quad(glm::vec4 const& primary, float z = 0.f)
    {
        // With lighting on, the colour reaching the combiners would come from lights and material
        // instead of glColor. Culling, depth test and blending go too, so that the last quad drawn
        // decides the pixel.
        glDisable(GL_LIGHTING);
        glDisable(GL_CULL_FACE);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_BLEND);
        auto const diffuse = GL_TEXTURE0 + static_cast<GLenum>(renderer->units().diffuse);
        glColor4fv(glm::value_ptr(primary));
        // glColor4fv was called directly, so the colour the cache remembers may no longer be the
        // current one.
        opengl_color_cache::reset();
        glBegin(GL_TRIANGLE_STRIP);
        // The reflection unit generates its coordinates from the normal, so it is set even though
        // the quad is unlit.
        glNormal3f(0.f, 0.f, 1.f);
        for (auto const& corner : {glm::vec2(-1.f, -1.f), glm::vec2(1.f, -1.f), glm::vec2(-1.f, 1.f), glm::vec2(1.f, 1.f)})
        {
            glMultiTexCoord2f(diffuse, 0.5f, 0.5f);
            // For a negative z the corners grow with the distance: at z = -10 they lie at -10 and
            // 10, which fills a 90 degree view exactly as -1 and 1 fill it under identity matrices
            // at z = 0.
            glVertex3f(corner.x * (z == 0.f ? 1.f : -z), corner.y * (z == 0.f ? 1.f : -z), z);
        }
        glEnd();
    }
    // Call this before setup_shadow_map: GL transforms eye-linear planes by the inverse of the
    // modelview matrix in force when they are set. With identity, eye coordinates equal the quad's
    // own. The modelview stack is left selected.
    static void identity_matrices()
    {
        OpenGLMatrices.mode(opengl_matrix_stacks::projection);
        OpenGLMatrices.load_identity();
        OpenGLMatrices.mode(opengl_matrix_stacks::modelview);
        OpenGLMatrices.load_identity();
    }
    // Reads the active unit, so the caller selects the unit with glActiveTexture first.
    static GLint environment(GLenum name)
    {
        GLint value = 0;
        glGetTexEnviv(GL_TEXTURE_ENV, name, &value);
        return value;
    }
    static bool enabled_on(int unit, GLenum target)
    {
        // Texture enables belong to the active unit. The queried unit stays active afterwards,
        // which is why the cached unit is reset before returning.
        glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
        bool const on = glIsEnabled(target) == GL_TRUE;
        opengl_texture::reset_unit_cache();
        return on;
    }
    void bind_grey()
    {
        renderer->bind_texture_default(renderer->fetch_texture("grey"));
    }
};

TEST_P(legacy_passes_test, the_shadowed_half_takes_the_shadow_colour_and_the_lit_half_the_primary)
{
    ASSERT_TRUE(init());
    fill_shadow_map();
    identity_matrices();
    glm::vec4 const primary(0.8f, 0.6f, 0.4f, 1.f);
    // The grey texel scales the primary: 0.8, 0.6 and 0.4 times 200 give 160, 120 and 80. In
    // shadow the colour is halved first, giving 80, 60 and 40.
    auto const lit = rgba{static_cast<int>(0.8f * 200.f + 0.5f), static_cast<int>(0.6f * 200.f + 0.5f),
                          static_cast<int>(0.4f * 200.f + 0.5f), 255};
    auto const shadowed = rgba{static_cast<int>(0.8f * 0.5f * 200.f + 0.5f), static_cast<int>(0.6f * 0.5f * 200.f + 0.5f),
                               static_cast<int>(0.4f * 0.5f * 200.f + 0.5f), 255};

    // The order matters: the first two cases expect no texture bound on the shadow unit, which
    // holds until the third binds the map. The state read back after the loop is also what that
    // third case leaves.
    struct
    {
        char const* what;
        glm::vec4 shadow_colour;
        bool wireframe;
        rgba left;
    } const cases[]{
        // first the cases that bind no shadow map
        {"white shadows", glm::vec4(1.f), false, lit},
        {"wireframe", glm::vec4(0.5f, 0.5f, 0.5f, 1.f), true, lit},
        {"shadows", glm::vec4(0.5f, 0.5f, 0.5f, 1.f), false, shadowed},
    };
    for (auto const& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The wireframe flag and the shadow colour are set before the two setup calls, since they
        // decide whether the map is used although shadows are asked for.
        Global.wireframe = c.wireframe;
        renderer->set_shadow_color(c.shadow_colour);
        renderer->setup_units(true, true, false);
        renderer->setup_shadow_map(renderer->shadow_texture(), map_matrix());
        auto const shadow_unit = renderer->units().shadows;
        // The expected left colour doubles as the flag for whether this case uses the map.
        EXPECT_EQ(enabled_on(shadow_unit, GL_TEXTURE_2D), c.left == shadowed);
        if (c.left == lit)
        {
            glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(shadow_unit));
            GLint bound = -1;
            glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
            EXPECT_EQ(bound, 0);
            opengl_texture::reset_unit_cache();
        }
        bind_grey();
        clear();
        draw_quad(primary);
        // Column 16 maps to about 0.26 across the shadow map and column 48 to about 0.76, both
        // well clear of the edge in the middle.
        expect_pixel(16, 32, c.left);
        expect_pixel(48, 32, lit);
    }
    // the shadow unit's state as read back
    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(renderer->units().shadows));
    // GL_INTERPOLATE gives source 0 times source 2 plus source 1 times (1 - source 2). With the
    // depth comparison as source 2, a result of 1 keeps the primary colour and 0 takes source 1.
    EXPECT_EQ(environment(GL_COMBINE_RGB), GL_INTERPOLATE);
    EXPECT_EQ(environment(GL_SOURCE0_RGB), GL_PRIMARY_COLOR);
    EXPECT_EQ(environment(GL_SOURCE2_RGB), GL_TEXTURE);
    GLint generation = 0;
    glGetTexGeniv(GL_Q, GL_TEXTURE_GEN_MODE, &generation);
    EXPECT_EQ(generation, GL_EYE_LINEAR);
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_GEN_Q));
    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(renderer->units().reflections));
    EXPECT_EQ(environment(GL_COMBINE_RGB), GL_MODULATE);
    EXPECT_EQ(environment(GL_SOURCE1_RGB), GL_CONSTANT);
    GLint compare = 0;
    // The comparison mode belongs to the texture object, so binding it on the reflection unit,
    // active at this point, serves to read it.
    glBindTexture(GL_TEXTURE_2D, renderer->shadow_texture());
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, &compare);
    EXPECT_EQ(compare, GL_COMPARE_R_TO_TEXTURE);
    glBindTexture(GL_TEXTURE_2D, 0);
    opengl_texture::reset_unit_cache();
}

TEST_P(legacy_passes_test, reflections_without_shadows_pass_the_primary_and_blend_by_the_second_alpha)
{
    ASSERT_TRUE(init());
    // every face of the cube blue
    {
        GLint previous = 0;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
        GLuint framebuffer = 0;
        glGenFramebuffers(1, &framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        // With all six faces alike, the direction of the generated reflection vector does not
        // affect the expected colour.
        for (GLenum face = 0; face < 6; ++face)
        {
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_CUBE_MAP_POSITIVE_X + face,
                                   renderer->reflection_cube(), 0);
            glViewport(0, 0, 256, 256);
            glClearColor(0.f, 0.f, 1.f, 1.f);
            glClear(GL_COLOR_BUFFER_BIT);
        }
        glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
        glDeleteFramebuffers(1, &framebuffer);
        bind_target();
    }
    identity_matrices();
    // The shadow colour is not white, so it is the false flag for shadows below that keeps the
    // shadow unit off.
    renderer->set_shadow_color(glm::vec4(0.5f, 0.5f, 0.5f, 1.f));
    renderer->setup_units(true, false, true);
    auto const reflections = renderer->units().reflections;
    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(reflections));
    EXPECT_EQ(environment(GL_COMBINE_RGB), GL_REPLACE);
    EXPECT_EQ(environment(GL_SOURCE0_RGB), GL_PREVIOUS);
    GLint generation = 0;
    glGetTexGeniv(GL_S, GL_TEXTURE_GEN_MODE, &generation);
    EXPECT_EQ(generation, GL_REFLECTION_MAP);
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_CUBE_MAP));
    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(renderer->units().helper));
    EXPECT_EQ(environment(GL_COMBINE_RGB), GL_INTERPOLATE);
    // The helper unit reads the reflection unit's texture directly as its source 0, while that
    // unit's own output just hands on the previous colour. Its own texture's alpha is the blend
    // weight.
    EXPECT_EQ(environment(GL_SOURCE0_RGB), static_cast<GLint>(GL_TEXTURE0 + reflections));
    EXPECT_EQ(environment(GL_OPERAND2_RGB), GL_SRC_ALPHA);
    opengl_texture::reset_unit_cache();
    EXPECT_FALSE(enabled_on(renderer->units().shadows, GL_TEXTURE_2D));

    // drawn: half the reflection's blue over the primary red, times the grey texel
    renderer->bind_texture(static_cast<std::size_t>(renderer->units().helper), renderer->fetch_texture("half"));
    bind_grey();
    clear();
    draw_quad(glm::vec4(1.f, 0.f, 0.f, 1.f));
    // 128 / 255 is about 0.502, so red is 0.498 * 200 and blue 0.502 * 200, both 100 after
    // rounding; the tolerance covers rounding between the units.
    auto const half = 128.f / 255.f;
    expect_pixel(32, 32, {static_cast<int>((1.f - half) * 200.f + 0.5f), 0, static_cast<int>(half * 200.f + 0.5f), 255},
                 3);
}

TEST_P(legacy_passes_test, a_saved_unit_state_brings_the_shadow_unit_back)
{
    ASSERT_TRUE(init());
    renderer->set_shadow_color(glm::vec4(0.5f, 0.5f, 0.5f, 1.f));
    renderer->setup_units(true, true, false);
    auto const saved = renderer->units_state();
    EXPECT_TRUE(saved.diffuse && saved.shadows && !saved.reflections);
    auto const shadows = renderer->units().shadows;
    // Checked before the switch, as finding the unit off afterwards would prove nothing if it had
    // never been on.
    ASSERT_TRUE(enabled_on(shadows, GL_TEXTURE_2D));
    // a glare drawn with the diffuse unit alone
    renderer->switch_units(true, false, false);
    EXPECT_FALSE(enabled_on(shadows, GL_TEXTURE_2D));
    EXPECT_FALSE(renderer->units_state().shadows);
    renderer->switch_units(saved.diffuse, saved.shadows, saved.reflections);
    // each operation leaves the diffuse unit active
    GLint active = 0;
    // Read before the next enabled_on call, which makes the unit it queries the active one.
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    EXPECT_EQ(active, static_cast<GLint>(GL_TEXTURE0 + renderer->units().diffuse));
    EXPECT_TRUE(enabled_on(shadows, GL_TEXTURE_2D));
    // the reflection unit takes part for the shadowed colour, the second texture does not
    EXPECT_TRUE(enabled_on(renderer->units().reflections, GL_TEXTURE_CUBE_MAP));
    EXPECT_FALSE(enabled_on(renderer->units().helper, GL_TEXTURE_2D));
}

TEST_P(legacy_passes_test, the_colour_pass_fogs_by_the_overcast_and_the_pick_passes_draw_flat)
{
    ASSERT_TRUE(init());
    Global.fog_end = 100.f;
    Global.overcast = 1.f;
    glm::vec3 const fog(0.f, 1.f, 0.f);
    // The fog colour is not among the settings the fixture puts back, so it has a guard of its
    // own.
    value_guard<glm::vec3> fog_colour{Global.fog_colour, fog};
    // The pass is run so that setup_drawing works for this kind; the simulation is not ready, so
    // no further passes come with it.
    renderer->Render_pass(mode::color);
    bind_target();
    renderer->setup_drawing(false);
    // the fog range is the visibility over twice the overcast
    EXPECT_FLOAT_EQ(renderer->fog_range(), 50.f);
    EXPECT_TRUE(glIsEnabled(GL_FOG));
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    // With no unit taking part the texture drops out, and the pixel is the primary red mixed with
    // the green fog alone.
    renderer->setup_units(false, false, false);
    OpenGLMatrices.mode(opengl_matrix_stacks::projection);
    OpenGLMatrices.load_matrix(glm::perspective(glm::radians(90.f), 1.f, 1.f, 1000.f));
    OpenGLMatrices.mode(opengl_matrix_stacks::modelview);
    OpenGLMatrices.load_identity();
    struct
    {
        float distance;
        rgba expected;
        int tolerance;
    } const cases[]{
        // e^-0.2 of the colour stays at 10 m; at twice the range e^-2 of it
        {10.f, {static_cast<int>(255.f * 0.8187f + 0.5f), static_cast<int>(255.f * 0.1813f + 0.5f), 0, 255}, 3},
        {100.f, {static_cast<int>(255.f * 0.1353f + 0.5f), static_cast<int>(255.f * 0.8647f + 0.5f), 0, 255}, 3},
    };
    for (auto const& c : cases)
    {
        SCOPED_TRACE(c.distance);
        clear();
        draw_quad(glm::vec4(1.f, 0.f, 0.f, 1.f), -c.distance);
        // The pixel next to the view axis is as far away as the quad itself. At 10 m, 10 / 50 =
        // 0.2 leaves red 209 and adds green 46; at 100 m the exponent is 2.
        expect_pixel(32, 32, c.expected, c.tolerance);
    }

    for (auto const kind : {mode::pickcontrols, mode::pickscenery})
    {
        renderer->Render_pass(kind);
        bind_target();
        renderer->setup_drawing(false);
        EXPECT_FALSE(glIsEnabled(GL_FOG));
        EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
        GLint function = 0;
        glGetIntegerv(GL_ALPHA_TEST_FUNC, &function);
        EXPECT_EQ(function, GL_ALWAYS);
        clear();
        // At 100 m the colour pass turned this quad mostly green, so an exact red shows that no
        // fog reached it.
        draw_quad(glm::vec4(1.f, 0.f, 0.f, 1.f), -100.f);
        expect_pixel(32, 32, {255, 0, 0, 255});
    }
}

TEST_P(legacy_passes_test, a_colour_pass_runs_the_shadow_and_reflection_passes_it_needs)
{
    ASSERT_TRUE(init());
    // before the simulation the colour pass runs alone
    renderer->Render_pass(mode::color);
    // Taking the log also empties it, so each later check sees just the passes of its own
    // Render_pass call.
    EXPECT_EQ(renderer->take_pass_log(), std::vector<mode>{mode::color});

    value_guard<bool> ready{simulation::is_ready, true};
    TViewCamera camera;
    camera.Init({0.0, 2.0, 0.0}, {0.0, 0.0, 0.0}, nullptr);
    ui::publish_cameras(camera, camera);
    opengl_light sun = renderer->sun();
    sun.direction = glm::normalize(glm::vec3(0.2f, -0.7f, 0.4f));
    renderer->set_sun(sun);
    // One entry for each face of the cube.
    auto const reflections = std::vector<mode>(6, mode::reflections);
    auto const with = [](std::vector<mode> passes, std::vector<mode> const& more) {
        passes.insert(passes.end(), more.begin(), more.end());
        return passes;
    };
    // The cases build on each other: the first fills the cube, and the later ones expect no
    // reflection passes because neither the camera nor the 300 s interval has moved on far enough.
    struct
    {
        char const* what;
        glm::vec4 shadow_colour;
        bool wireframe;
        bool free_fly;
        std::vector<mode> passes;
    } const cases[]{
        // the first colour pass fills the cube whatever the interval
        {"shadows", glm::vec4(0.5f, 0.5f, 0.5f, 1.f), false, false,
         with({mode::color, mode::cabshadows, mode::shadows}, reflections)},
        // within 300 s and 1000 m the cube stays
        {"again", glm::vec4(0.5f, 0.5f, 0.5f, 1.f), false, false, {mode::color, mode::cabshadows, mode::shadows}},
        {"white shadows", glm::vec4(1.f), false, false, {mode::color}},
        {"wireframe", glm::vec4(0.5f, 0.5f, 0.5f, 1.f), true, false, {mode::color}},
        {"free fly", glm::vec4(0.5f, 0.5f, 0.5f, 1.f), false, true, {mode::color, mode::shadows}},
    };
    for (auto const& c : cases)
    {
        SCOPED_TRACE(c.what);
        renderer->set_shadow_color(c.shadow_colour);
        Global.wireframe = c.wireframe;
        freefly = c.free_fly;
        renderer->Render_pass(mode::color);
        EXPECT_EQ(renderer->take_pass_log(), c.passes);
    }
    // Both are put back before the last check, so that the moved camera is the one reason for the
    // extra passes; the white shadow colour below likewise keeps the shadow passes out.
    Global.wireframe = false;
    freefly = false;
    // 1000 m further on the cube is drawn again
    camera.Init({0.0, 2.0, 1000.0}, {0.0, 0.0, 0.0}, nullptr);
    ui::publish_cameras(camera, camera);
    renderer->set_shadow_color(glm::vec4(1.f));
    renderer->Render_pass(mode::color);
    EXPECT_EQ(renderer->take_pass_log(), with({mode::color}, reflections));
    // The camera moved from z = 0 to z = 1000, so the distance that triggers the redraw includes
    // 1000 m itself, and the new place is recorded.
    EXPECT_EQ(renderer->environment_update_location(), glm::dvec3(0.0, 2.0, 1000.0));
    ui::publish_cameras(TViewCamera{}, TViewCamera{});
    bind_target();
}

// Combiners, texture coordinate generation and glBegin do not exist in the core profile or ES 3.0,
// so the compatibility context is the one kind listed.
INSTANTIATE_TEST_SUITE_P(contexts, legacy_passes_test, ::testing::Values(gl_context_kind::compat_21),
                         drawing_test::context_name);

} // namespace
