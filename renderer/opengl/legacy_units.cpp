// The legacy renderer's texture units and their combiner chain, which lights, shadows and reflects without shaders:
//
//   reflection unit      the incoming (lit) colour x the shadow colour: the shadowed colour; or the colour passed on
//   shadow unit          the lit colour where the shadow map's depth compare passes, the shadowed one where it fails
//   second-texture unit  the reflection blended over that by the second texture's alpha
//   diffuse unit         x the diffuse texture
//
// Units numbered -1 take no part. Each operation leaves the diffuse unit active.
#include <epoxy/gl.h>
#include <glm/gtc/type_ptr.hpp>

#include "core/globals.h"
#include "renderer/opengl/opengl_renderer.h"

namespace
{

// Shadow colour that changes nothing when multiplied in; compared exactly, alpha included.
glm::vec4 const white{1.f};

// Takes the enable names (GL_TEXTURE_GEN_S and so on), not GL_S, and acts on the active unit.
void texture_generation(std::initializer_list<GLenum> coordinates, bool enabled)
{
    for (auto const coordinate : coordinates)
    {
        enabled ? glEnable(coordinate) : glDisable(coordinate);
    }
}

void target(GLenum kind, bool enabled)
{
    enabled ? glEnable(kind) : glDisable(kind);
}

} // namespace

bool opengl_renderer::shadows_switch(bool requested) const
{
    // Without framebuffer objects there is no shadow map, so a request for shadows is then
    // ignored.
    return Global.shadows && m_shadowframebuffer != 0 && !Global.wireframe && requested;
}

// Programs the whole chain, combiners and coordinate generation included; switch_units()
// afterwards just turns targets on and off. A unit without an enabled target hands the previous
// colour on.
void opengl_renderer::setup_units(bool diffuse, bool shadows, bool reflections)
{
    auto const shadowed = shadows_switch(shadows);
    auto const cube = m_reflectionsupport;
    auto const reflection_target = cube ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;

    if (m_environmentunit >= 0)
    {
        opengl_texture::set_active_unit(m_environmentunit);
        // Shadows alone keep this unit on, because the multiplication by the shadow colour happens
        // here and a unit without an enabled texture does not combine.
        if (!reflections && !shadowed)
        {
            glDisable(reflection_target);
        }
        else if (cube)
        {
            glBindTexture(GL_TEXTURE_CUBE_MAP, m_reflectiontexturecube);
            glEnable(GL_TEXTURE_CUBE_MAP);
        }
        else
        {
            if (m_reflectiontexture > 0)
            {
                m_textures.bind(m_environmentunit, m_reflectiontexture);
            }
            glEnable(GL_TEXTURE_2D);
        }
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
        if (shadowed)
        {
            // The shadow colour is the unit's constant: a lit 0.8 with a shadow of 0.5 leaves 0.4
            // for the next unit. The reflection texture is not mixed in here; the second-texture
            // unit reads it from this one.
            glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, glm::value_ptr(m_shadowcolor));
            glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_MODULATE);
            glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_RGB, GL_PREVIOUS);
            glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB, GL_SRC_COLOR);
            glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_RGB, GL_CONSTANT);
            glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_RGB, GL_SRC_COLOR);
        }
        else
        {
            glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_REPLACE);
            glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_RGB, GL_PREVIOUS);
            glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB, GL_SRC_COLOR);
        }
        // Alpha passes through untouched, so that the object's own alpha reaches the blending and
        // the alpha test.
        glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, GL_REPLACE);
        glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_ALPHA, GL_PREVIOUS);
        if (reflections)
        {
            // A cube is looked up by a three-part direction, so R is generated as well; a sphere
            // map needs S and T alone.
            auto const mode = cube ? GL_REFLECTION_MAP : GL_SPHERE_MAP;
            glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, mode);
            glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, mode);
            if (cube)
            {
                glTexGeni(GL_R, GL_TEXTURE_GEN_MODE, mode);
                texture_generation({GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_TEXTURE_GEN_R}, true);
            }
            else
            {
                texture_generation({GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T}, true);
            }
        }
        else if (cube)
        {
            texture_generation({GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_TEXTURE_GEN_R}, false);
        }
        else
        {
            texture_generation({GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T}, false);
        }
    }

    if (m_shadowunit >= 0)
    {
        opengl_texture::set_active_unit(m_shadowunit);
        // With a white shadow colour both inputs of the blend would be equal, so the unit is left
        // out.
        bool const on = shadowed && m_shadowcolor != white;
        target(GL_TEXTURE_2D, on);
        texture_generation({GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_TEXTURE_GEN_R, GL_TEXTURE_GEN_Q}, on);
        if (on)
        {
            for (GLenum const coordinate : {GL_S, GL_T, GL_R, GL_Q})
            {
                // The planes themselves come from setup_shadow_map(). R carries the depth to
                // compare and Q the divisor.
                glTexGeni(coordinate, GL_TEXTURE_GEN_MODE, GL_EYE_LINEAR);
            }
            glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
            // Result = lit x compare + shadowed x (1 - compare). With 0.8 lit and 0.4 shadowed, a
            // filtered compare of 0.25 gives 0.5.
            glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_INTERPOLATE);
            glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_RGB, GL_PRIMARY_COLOR);
            glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB, GL_SRC_COLOR);
            glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_RGB, GL_PREVIOUS);
            glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_RGB, GL_SRC_COLOR);
            glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE2_RGB, GL_TEXTURE);
            glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND2_RGB, GL_SRC_COLOR);
            glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, GL_REPLACE);
            glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_ALPHA, GL_PREVIOUS);
        }
    }

    if (m_helpertextureunit >= 0)
    {
        opengl_texture::set_active_unit(m_helpertextureunit);
        target(GL_TEXTURE_2D, reflections);
        if (reflections)
        {
            glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
            glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_INTERPOLATE);
            // Reads the texture of another unit, which must therefore be enabled; it is whenever
            // reflections are asked for. A second-texture alpha of 0.2 gives 20% reflection and
            // 80% of the colour so far.
            glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_RGB, GL_TEXTURE0 + m_environmentunit);
            glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB, GL_SRC_COLOR);
            glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_RGB, GL_PREVIOUS);
            glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_RGB, GL_SRC_COLOR);
            glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE2_RGB, GL_TEXTURE);
            glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND2_RGB, GL_SRC_ALPHA);
            glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, GL_REPLACE);
            glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_ALPHA, GL_PREVIOUS);
        }
    }

    opengl_texture::set_active_unit(m_diffusetextureunit);
    // Stays on even when diffuse is false: the colour then ignores the texture, but its alpha
    // still takes part under GL's initial alpha combiner, so cut-out textures keep their holes in
    // the shadow map.
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
    if (diffuse)
    {
        glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_MODULATE);
        // Source 1 is not set and stays at GL's initial value, the previous colour.
        glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_RGB, GL_TEXTURE);
    }
    else
    {
        glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_REPLACE);
        glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_RGB, GL_PREVIOUS);
    }
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB, GL_SRC_COLOR);
    // Records what was asked for, not whether shadows are really possible.
    m_unitstate = {diffuse, shadows, reflections};
}

// Leaves the combiners as they are, so setup_units() must have programmed them before. Unlike
// there, diffuse false turns the texture off altogether, alpha included.
void opengl_renderer::switch_units(bool diffuse, bool shadows, bool reflections)
{
    auto const shadowed = shadows_switch(shadows);
    if (m_environmentunit >= 0)
    {
        opengl_texture::set_active_unit(m_environmentunit);
        // As in setup_units(), the unit stays on for the shadow colour even without reflections.
        target(m_reflectionsupport ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D,
               reflections || (shadowed && m_shadowcolor != white));
    }
    if (m_shadowunit >= 0)
    {
        opengl_texture::set_active_unit(m_shadowunit);
        target(GL_TEXTURE_2D, shadowed);
    }
    if (m_helpertextureunit >= 0)
    {
        opengl_texture::set_active_unit(m_helpertextureunit);
        target(GL_TEXTURE_2D, reflections);
    }
    opengl_texture::set_active_unit(m_diffusetextureunit);
    target(GL_TEXTURE_2D, diffuse);
    m_unitstate = {diffuse, shadows, reflections};
}

// Call it with the camera's rotation alone as the model-view: GL multiplies each plane by the
// inverse of the current one, so the matrix then applies to camera-relative positions.
void opengl_renderer::setup_shadow_map(std::uint32_t texture, glm::mat4 const& matrix)
{
    if (m_shadowunit < 0 || !Global.shadows || Global.wireframe || m_shadowcolor == white)
    {
        return;
    }
    opengl_texture::set_active_unit(m_shadowunit);
    glBindTexture(GL_TEXTURE_2D, texture);
    // the planes are the rows of the matrix; GL keeps them in the eye space of the model-view now loaded
    auto const rows = glm::transpose(matrix);
    // glm stores columns, so after the transpose above rows[i] is row i of the matrix.
    glTexGenfv(GL_S, GL_EYE_PLANE, glm::value_ptr(rows[0]));
    glTexGenfv(GL_T, GL_EYE_PLANE, glm::value_ptr(rows[1]));
    glTexGenfv(GL_R, GL_EYE_PLANE, glm::value_ptr(rows[2]));
    glTexGenfv(GL_Q, GL_EYE_PLANE, glm::value_ptr(rows[3]));
    // The map was bound directly, without opengl_texture, so its record of what each unit holds no
    // longer fits.
    opengl_texture::forget_unit_bindings();
    opengl_texture::set_active_unit(m_diffusetextureunit);
}

// Changes the constant that the reflection unit multiplies by. It holds until the next call, or
// until setup_units() with shadows writes m_shadowcolor again.
void opengl_renderer::setup_shadow_color(glm::vec4 const& colour)
{
    if (m_environmentunit < 0)
    {
        return;
    }
    opengl_texture::set_active_unit(m_environmentunit);
    glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, glm::value_ptr(colour));
    opengl_texture::set_active_unit(m_diffusetextureunit);
}

void opengl_renderer::diffuse_unit_only()
{
    for (int const unit : {m_environmentunit, m_shadowunit, m_helpertextureunit})
    {
        if (unit >= 0)
        {
            opengl_texture::set_active_unit(unit);
            // Both targets go off, since which one is in use depends on m_reflectionsupport.
            glDisable(GL_TEXTURE_2D);
            glDisable(GL_TEXTURE_CUBE_MAP);
        }
    }
    // The diffuse combiner is kept; with the other units off, its previous colour is the drawing
    // colour itself.
    opengl_texture::set_active_unit(m_diffusetextureunit);
    glEnable(GL_TEXTURE_2D);
    m_unitstate = {true, false, false};
}
