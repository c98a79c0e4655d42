// The legacy renderer's object and its start. `init` runs, in order:
//  1. the capability check (version 2.1, framebuffer objects, limits that cap the settings);
//  2. the fixed GL state: alignment, clears, culling, depth and alpha tests, blending, hints, material;
//  3. the bank manager's texture units and the active unit;
//  4. the sun (GL_LIGHT0) and the vehicle lights GL_LIGHT1 on;
//  5. the effect textures and the material "fx/invalid";
//  6. the pick, shadow, cab shadow and reflection targets, each only with framebuffer objects, each switched off
//     with its feature when it is not complete;
//  7. the billboard quad.
#include "renderer/opengl/opengl_renderer.h"

#include <algorithm>

#include <epoxy/gl.h>
#include <glm/gtc/type_ptr.hpp>
#include <imgui.h>
#include <backends/imgui_impl_opengl2.h>
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include "core/globals.h"
#include "renderer/opengl/context_helpers.h"
#include "renderer/opengl/geometry_banks.h"
#include "renderer/opengl/legacy_framebuffers.h"
#include "renderer/opengl/matrix_stacks.h"

namespace
{

using renderer_opengl::error_line;
using renderer_opengl::log_line;

// glGetString returns null when the query fails, for example without a current context. A
// std::string built from null is undefined behaviour, so null becomes an empty string and callers
// can search or join the result without a check.
std::string gl_text(GLenum what)
{
    auto const* value = reinterpret_cast<char const*>(glGetString(what));
    return value != nullptr ? value : "";
}

// A query that GL rejects leaves its output untouched, so the result starts at 0 and an unknown
// limit reads as 0.
GLint gl_integer(GLenum what)
{
    GLint value = 0;
    glGetIntegerv(what, &value);
    return value;
}

} // namespace

// --- small helpers ---

void opengl_light::apply_intensity(float intensity) const
{
    // Full intensity, the exact value 1, uploads the colours as they are and skips the scaling.
    if (intensity == 1.f)
    {
        glLightfv(id, GL_AMBIENT, glm::value_ptr(ambient));
        glLightfv(id, GL_DIFFUSE, glm::value_ptr(diffuse));
        glLightfv(id, GL_SPECULAR, glm::value_ptr(specular));
        return;
    }
    // Intensity is held within 0.05 to 1, so this path can dim a light but never turns it off or
    // brightens it. An intensity of 0 still gives 5%: a diffuse channel of 0.8 is sent as 0.04.
    // Intensity 3 becomes 1.
    auto const factor = std::clamp(intensity, 0.05f, 1.f);
    // Only the colour channels are scaled; alpha passes through unchanged.
    auto const scaled = [factor](glm::vec4 const& colour) { return glm::vec4(glm::vec3(colour) * factor, colour.a); };
    auto const scaled_ambient = scaled(ambient);
    auto const scaled_diffuse = scaled(diffuse);
    auto const scaled_specular = scaled(specular);
    glLightfv(id, GL_AMBIENT, glm::value_ptr(scaled_ambient));
    glLightfv(id, GL_DIFFUSE, glm::value_ptr(scaled_diffuse));
    glLightfv(id, GL_SPECULAR, glm::value_ptr(scaled_specular));
}

// GL transforms the position and the spot direction by the model-view matrix current at the time
// of the call. The camera's matrix has to be in place first, and the call must be repeated
// whenever that matrix changes.
void opengl_light::apply_position() const
{
    // With w = 0 GL reads the vector as a direction towards a light infinitely far away, without
    // attenuation; with w = 1 it is a point in space.
    glm::vec4 const place(position, directional ? 0.f : 1.f);
    glLightfv(id, GL_POSITION, glm::value_ptr(place));
    if (!directional)
    {
        glLightfv(id, GL_SPOT_DIRECTION, glm::value_ptr(direction));
    }
}

bool opengl_renderer::opengl_imgui_renderer::init()
{
    return ImGui_ImplOpenGL2_Init();
}

void opengl_renderer::opengl_imgui_renderer::shutdown()
{
    ImGui_ImplOpenGL2_Shutdown();
}

void opengl_renderer::opengl_imgui_renderer::begin_frame()
{
    ImGui_ImplOpenGL2_NewFrame();
}

void opengl_renderer::opengl_imgui_renderer::render()
{
    // The OpenGL 2 back-end passes client memory pointers to the vertex array calls. With a buffer
    // still bound, GL would read those pointers as offsets into that buffer.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    ImGui_ImplOpenGL2_RenderDrawData(ImGui::GetDrawData());
}

// --- the object ---

std::unique_ptr<gfx_renderer> opengl_renderer::create()
{
    return std::make_unique<opengl_renderer>();
}

opengl_renderer::opengl_renderer()
{
    // The sun is directional from the start, so apply_position sends it with w = 0 and sets no
    // spot direction.
    m_sunlight.diffuse = glm::vec4(1.f);
    m_sunlight.specular = glm::vec4(1.f);
    m_sunlight.directional = true;
}

opengl_renderer::~opengl_renderer()
{
    // The window is stored only once the capability check has passed, which makes it the mark of a
    // started renderer. Past this point the GL context must still be current, since the targets
    // are deleted through it.
    if (m_window == nullptr)
    {
        // never started: no GL object was made
        return;
    }
    legacy_framebuffers::release(m_pickframebuffer, m_picktexture, m_pickdepthbuffer);
    // The shadow targets consist of a framebuffer and a depth texture, with no separate depth
    // buffer, hence the 0.
    legacy_framebuffers::release(m_shadowframebuffer, m_shadowtexture, 0);
    legacy_framebuffers::release(m_cabshadowframebuffer, m_cabshadowtexture, 0);
    legacy_framebuffers::release(m_reflectionframebuffer, m_reflectiontexturecube, m_reflectiondepthbuffer);
}

bool opengl_renderer::check_capabilities()
{
    log_line("Gfx Renderer: " + gl_text(GL_RENDERER) + " Vendor: " + gl_text(GL_VENDOR) +
             " OpenGL Version: " + gl_text(GL_VERSION));
    // epoxy gives the version as ten times the major number plus the minor, so 21 is 2.1. The
    // desktop test is needed as well: an ES 3.0 context would report 30 and pass on the number
    // alone, yet it lacks the fixed-function calls used here.
    if (!epoxy_is_desktop_gl() || epoxy_gl_version() < 21)
    {
        error_line("Requires openGL >= 2.1");
        return false;
    }
    m_isATI = gl_text(GL_VENDOR).find("ATI") != std::string::npos;
    if (auto const extensions = gl_text(GL_EXTENSIONS); !extensions.empty())
    {
        log_line("Supported extensions: \n" + extensions);
    }
    log_line(std::string("render path: ") + (Global.usevbo ? "VBO" : "Display lists"));

    // the framebuffer objects' entry points exist only on 3.0 contexts or with the extension; without them the
    // renderer draws without its pick, shadow and reflection targets
    m_framebuffersupport = legacy_framebuffers::select_entry_points();
    if (m_framebuffersupport)
    {
        log_line("framebuffer objects enabled");
    }
    else
    {
        log_line("framebuffer objects not supported, picking, shadows and reflections disabled");
    }

    auto const size = gl_integer(GL_MAX_TEXTURE_SIZE);
    // The caps only lower the settings: 16384 on a card with a limit of 8192 becomes 8192, while
    // 4096 stays. The results are written back to the globals, so later readers see the capped
    // values.
    Global.maxtexturesize = std::min(Global.maxtexturesize, static_cast<int>(size));
    Global.maxcabtexturesize = std::min(Global.maxcabtexturesize, static_cast<int>(size));
    log_line("texture sizes capped at " + std::to_string(Global.maxtexturesize) + "p (" +
             std::to_string(Global.maxcabtexturesize) + "p for cab textures)");
    // The general limit follows the main texture cap, not the one for cab textures.
    Global.texture_size_limit = Global.maxtexturesize;
    m_shadowbuffersize = std::min(static_cast<int>(size), static_cast<int>(Global.shadowtune_size));
    log_line("shadows map size capped at " + std::to_string(m_shadowbuffersize) + "p");

    auto const lights = gl_integer(GL_MAX_LIGHTS);
    // One light is held back for the sun on GL_LIGHT0. With 8 lights in total a setting of 10
    // becomes 7, and a negative setting becomes 0.
    Global.dynamiclights = std::max(0, std::min(static_cast<int>(lights) - 1, Global.dynamiclights));
    log_line("dynamic light amount capped at " + std::to_string(Global.dynamiclights) + " (" +
             std::to_string(lights) + " lights total supported by the gfx card)");

    bool basic = false;
    if (Global.renderer_simple)
    {
        log_line("basic renderer selected, shadow and reflection mapping will be disabled");
        basic = true;
    }
    else if (gl_integer(GL_MAX_TEXTURE_UNITS) < 4)
    {
        // the combiner chain runs on the fixed-function units, whatever the shaders' image units would allow
        log_line("less than 4 texture units, shadow and reflection mapping will be disabled");
        // The choice is stored in the global setting because init and bind_material branch on it
        // later.
        Global.renderer_simple = true;
        basic = true;
    }
    // The basic path uses unit 0 alone for the diffuse texture. The value -1 marks the helper and
    // environment units as absent, so code that binds to them has to test renderer_simple or the
    // unit number first.
    if (basic)
    {
        Global.shadows = false;
        m_helpertextureunit = -1;
        m_environmentunit = -1;
        m_diffusetextureunit = 0;
    }
    if (!m_framebuffersupport)
    {
        Global.shadows = false;
    }
    if (Global.multisampling != 0)
    {
        // The setting is an exponent: 3 logs x8. The clamp to 0..30 keeps the shift defined for an
        // int.
        log_line("using multisampling x" + std::to_string(1 << std::clamp(Global.multisampling, 0, 30)));
    }
    log_line("main window size: " + std::to_string(Global.framebuffer_size[0]) + "x" +
             std::to_string(Global.framebuffer_size[1]));
    return true;
}

// The GL context must be current on entry. Only a failed capability check returns false; a target
// that can't be completed switches its feature off and the start goes on.
bool opengl_renderer::init(GLFWwindow* window)
{
    if (!check_capabilities())
    {
        return false;
    }
    // From here on the destructor releases the targets, so this assignment has to come after the
    // check and before any of them is made.
    m_window = window;
    OpenGLMatrices.mirrored = true;

    // Rows are packed without padding in both directions. Under GL's default alignment of 4, a row
    // of five 3-byte pixels would take 16 bytes instead of 15 and shift every row after it.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glClearDepth(1.0);
    glClearColor(0.2f, 0.4f, 0.33333334f, 1.f);
    glPolygonMode(GL_FRONT, GL_FILL);
    // the scenery and the models wind their front faces clockwise, as the OpenGL 3.3 renderer draws them
    glFrontFace(GL_CW);
    // GL culls back faces by default, so with clockwise fronts the counter-clockwise triangles
    // disappear.
    glEnable(GL_CULL_FACE);
    glShadeModel(GL_SMOOTH);

    // The helper unit is -1 in the basic renderer and must not reach the bank manager.
    if (Global.renderer_simple)
    {
        m_geometry.set_units({m_diffusetextureunit});
    }
    else
    {
        m_geometry.set_units({m_helpertextureunit, m_diffusetextureunit});
    }
    opengl_texture::set_active_unit(m_diffusetextureunit);

    // Equal depth passes, so geometry drawn again at the same place can land on top of its first
    // drawing.
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_DEPTH_TEST);
    // Fully transparent fragments are dropped before they write depth, so the holes in a cut-out
    // texture do not hide what lies behind them.
    glAlphaFunc(GL_GREATER, 0.f);
    glEnable(GL_ALPHA_TEST);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_BLEND);
    // This switch belongs to the active texture unit alone, so the diffuse unit has to be selected
    // before it.
    glEnable(GL_TEXTURE_2D);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    glHint(GL_POLYGON_SMOOTH_HINT, GL_NICEST);
    glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
    glLineWidth(1.f);
    glPointSize(3.f);
    glEnable(GL_POINT_SMOOTH);
    // The specular part is added after texturing, so a dark texture does not swallow the
    // highlights.
    glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SEPARATE_SPECULAR_COLOR);
    glMaterialf(GL_FRONT, GL_SHININESS, 15.f);
    if (Global.scalespeculars)
    {
        m_specularopaquescale = 0.25f;
        m_speculartranslucentscale = 1.5f;
    }
    glEnable(GL_COLOR_MATERIAL);
    // The current vertex colour replaces the ambient and diffuse material, while specular and
    // shininess keep the values set through glMaterial.
    glColorMaterial(GL_FRONT, GL_AMBIENT_AND_DIFFUSE);
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, glm::value_ptr(m_baseambient));
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);

    // The daylight gets a slightly warm white, about (1, 0.949, 0.906); its alpha is kept as it
    // was.
    Global.daylight.diffuse = glm::vec4(1.f, 242.f / 255.f, 231.f / 255.f, Global.daylight.diffuse.a);
    Global.daylight.directional = true;
    m_sunlight.id = GL_LIGHT0;

    m_lights.clear();
    for (int index = 0; index < Global.dynamiclights; ++index)
    {
        opengl_light light;
        // GL numbers its lights consecutively, so index 0 is GL_LIGHT1. The cap in
        // check_capabilities keeps the last one within the card's limit.
        light.id = static_cast<std::uint32_t>(GL_LIGHT1 + index);
        glEnable(light.id);
        // The cutoff is the half angle, which makes a cone 15 degrees wide.
        glLightf(light.id, GL_SPOT_CUTOFF, 7.5f);
        glLightf(light.id, GL_SPOT_EXPONENT, 7.5f);
        glLightf(light.id, GL_CONSTANT_ATTENUATION, 0.f);
        // With the constant term at 0 and the quadratic one at its default 0, the brightness
        // factor is 1 / (0.035 x distance): about 0.29 at 100 units and 0.57 at 50.
        glLightf(light.id, GL_LINEAR_ATTENUATION, 0.035f);
        // The light's parameters stay in the GL state while it is off, so switching it on later
        // needs only its position and colours.
        glDisable(light.id);
        m_lights.push_back(light);
    }

    m_glaretexture = fetch_texture("fx/lightglare", true);
    m_suntexture = fetch_texture("fx/sun", true);
    m_moontexture = fetch_texture("fx/moon", true);
    // The reflection texture is loaded only when there is a unit to hold it.
    if (m_environmentunit >= 0)
    {
        m_reflectiontexture = fetch_texture("fx/reflections", true);
    }
    m_smoketexture = fetch_texture("fx/smoke", true);
    // bind_material falls back to this material, and until it is fetched the fallback is skipped.
    m_invalid_material = fetch_material("fx/invalid", true);

    if (m_framebuffersupport)
    {
        auto pick = legacy_framebuffers::colour_target(1024, 1024, GL_NEAREST);
        if (pick.complete)
        {
            log_line("Picking framebuffer setup complete");
        }
        else
        {
            error_line("Picking framebuffer setup failed");
            // Clearing the flag also skips the shadow and reflection blocks below, so a failed
            // pick target disables all three features.
            m_framebuffersupport = false;
            Global.shadows = false;
        }
        // The names are kept even when the target is incomplete, so that the destructor can
        // release them.
        m_pickframebuffer = pick.framebuffer;
        m_picktexture = pick.colour;
        m_pickdepthbuffer = pick.depth;
    }
    if (Global.shadows && m_framebuffersupport)
    {
        auto shadows = legacy_framebuffers::depth_target(m_shadowbuffersize);
        m_shadowframebuffer = shadows.framebuffer;
        // The target's colour slot carries the depth texture here.
        m_shadowtexture = shadows.colour;
        if (shadows.complete)
        {
            log_line("Shadows framebuffer setup complete");
        }
        else
        {
            error_line("Shadows framebuffer setup failed");
            Global.shadows = false;
        }
        // The cab map has half the side of the main one, 1024 for 2048. It is made even if the
        // main map failed, and a failure of either turns shadows off altogether.
        auto cab = legacy_framebuffers::depth_target(m_shadowbuffersize / 2);
        m_cabshadowframebuffer = cab.framebuffer;
        m_cabshadowtexture = cab.colour;
        if (cab.complete)
        {
            log_line("Cab shadows framebuffer setup complete");
        }
        else
        {
            error_line("Cab shadows framebuffer setup failed");
            Global.shadows = false;
        }
    }
    if (!Global.renderer_simple && m_framebuffersupport)
    {
        auto reflections = legacy_framebuffers::cube_target(256);
        m_reflectionframebuffer = reflections.framebuffer;
        m_reflectiontexturecube = reflections.colour;
        m_reflectiondepthbuffer = reflections.depth;
        // An incomplete cube target affects reflections alone; picking and shadows stay as they
        // are.
        m_reflectionsupport = reflections.complete;
        if (reflections.complete)
        {
            log_line("Reflections framebuffer setup complete");
        }
        else
        {
            error_line("Reflections framebuffer setup failed");
        }
    }

    {
        auto const bank = create_geometry_bank();
        // A square of 5 x 5 units around the origin, as a strip of two triangles. The order top
        // left, top right, bottom left runs clockwise seen from +z, matching the front face set
        // above. The u coordinate falls from 1 at the left edge to 0 at the right.
        gfx::vertex_array quad{
            {{-2.5f, 2.5f, 0.f}, {0.f, 0.f, 0.f}, {1.f, 1.f}},
            {{2.5f, 2.5f, 0.f}, {0.f, 0.f, 0.f}, {0.f, 1.f}},
            {{-2.5f, -2.5f, 0.f}, {0.f, 0.f, 0.f}, {1.f, 0.f}},
            {{2.5f, -2.5f, 0.f}, {0.f, 0.f, 0.f}, {0.f, 0.f}},
        };
        gfx::userdata_array none;
        m_billboardgeometry = m_geometry.create_chunk(quad, none, bank, GL_TRIANGLE_STRIP);
    }
    log_line("Gfx Renderer: setup complete");
    return true;
}

// --- geometry ---

gfx::geometry_handle opengl_renderer::create_geometry_bank()
{
    // The setting is read at each call, and the manager takes ownership of the new bank.
    if (Global.usevbo)
    {
        return m_geometry.register_bank(std::make_unique<gfx::opengl_vbogeometrybank>());
    }
    return m_geometry.register_bank(std::make_unique<gfx::opengl_dlgeometrybank>());
}

gfx::geometry_handle opengl_renderer::insert_geometry(gfx::vertex_array& vertices, gfx::userdata_array& userdata,
                                                      gfx::geometry_handle bank, int type)
{
    return m_geometry.create_chunk(vertices, userdata, bank, type);
}

gfx::geometry_handle opengl_renderer::insert_indexed_geometry(gfx::index_array& indices, gfx::vertex_array& vertices,
                                                              gfx::userdata_array& userdata, gfx::geometry_handle bank,
                                                              int type)
{
    return m_geometry.create_indexed_chunk(indices, vertices, userdata, bank, type);
}

// The primitive type passed in is ignored; only the data, the chunk and the offset are handed on.
bool opengl_renderer::replace_geometry(gfx::vertex_array& vertices, gfx::userdata_array& userdata,
                                       gfx::geometry_handle chunk, int, std::size_t offset)
{
    return m_geometry.replace(vertices, userdata, chunk, offset);
}

// As with replacing, the type argument has no effect.
bool opengl_renderer::append_geometry(gfx::vertex_array& vertices, gfx::userdata_array& userdata,
                                      gfx::geometry_handle chunk, int)
{
    return m_geometry.append(vertices, userdata, chunk);
}

gfx::index_array const& opengl_renderer::geometry_indices(gfx::geometry_handle chunk) const
{
    return m_geometry.indices(chunk);
}

gfx::vertex_array const& opengl_renderer::geometry_vertices(gfx::geometry_handle chunk) const
{
    return m_geometry.vertices(chunk);
}

gfx::userdata_array const& opengl_renderer::geometry_userdata(gfx::geometry_handle chunk) const
{
    return m_geometry.userdata(chunk);
}

// --- materials and textures ---

material_handle opengl_renderer::fetch_material(std::string const& name, bool load_now)
{
    return m_materials.create(name, load_now);
}

// The sub-model and the lighting data are not used here. The material's texture 0 goes to the
// diffuse unit and texture 1 to the helper unit, which the basic renderer does without.
void opengl_renderer::bind_material(material_handle handle, TSubModel const*, scene::lighting_data const*)
{
    // The null handle clears the units, so the next drawing does not inherit the previous
    // material's textures.
    if (handle == null_material_handle)
    {
        if (!Global.renderer_simple)
        {
            m_textures.bind(m_helpertextureunit, null_texture_handle);
        }
        m_textures.bind(m_diffusetextureunit, null_texture_handle);
        return;
    }
    auto const& material = m_materials.material(handle);
    if (!material.ready)
    {
        // a material that is not usable shows as the invalid one, which itself binds nothing when it is not usable
        if (handle != m_invalid_material && m_invalid_material != null_material_handle)
        {
            // The call nests once at most, because the handle test above stops it when the invalid
            // material itself is not ready. In that case the textures bound before stay in place.
            bind_material(m_invalid_material);
        }
        return;
    }
    if (!Global.renderer_simple)
    {
        m_textures.bind(m_helpertextureunit, material.textures[1]);
    }
    m_textures.bind(m_diffusetextureunit, material.textures[0]);
}

IMaterial const& opengl_renderer::material(material_handle material) const
{
    return m_materials.material(material);
}

// The format hint is ignored: every texture is requested as GL_RGBA.
texture_handle opengl_renderer::fetch_texture(std::string const& name, bool load_now, int)
{
    return m_textures.create(name, load_now, GL_RGBA);
}

void opengl_renderer::bind_texture(std::size_t unit, texture_handle texture)
{
    m_textures.bind(static_cast<int>(unit), texture);
}

void opengl_renderer::bind_texture_default(texture_handle texture)
{
    // The default unit is the diffuse one, which is not necessarily unit 0 outside the basic
    // renderer.
    m_textures.bind(m_diffusetextureunit, texture);
}

ITexture& opengl_renderer::texture(texture_handle texture)
{
    return m_textures.texture(texture);
}

ITexture const& opengl_renderer::texture_const(texture_handle texture) const
{
    return m_textures.texture(texture);
}

void opengl_renderer::request_control_pick(control_pick_callback callback)
{
    // The request is only queued, and the callback is not called from here. Several requests can
    // wait at once, in the order they came.
    m_control_pick_requests.push_back(std::move(callback));
}

void opengl_renderer::request_node_pick(node_pick_callback callback)
{
    m_node_pick_requests.push_back(std::move(callback));
}
