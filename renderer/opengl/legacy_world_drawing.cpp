// What the legacy renderer's passes draw of the world, through the fixed-function pipeline: the scenery of the region
// around the pass camera (section-wide and cell shapes, paths, model instances, the vehicles on the paths, wires and
// lines), the models' sub-model trees, the vehicles with their cab, the sky with the sun and the moon, and the
// precipitation. Everything stands relative to the pass camera: each section, cell and object is translated by its
// position less the camera's before it is drawn.
#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <vector>

#include <epoxy/gl.h>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "core/globals.h"
#include "core/random.h"
#include "model/anim_model.h"
#include "model/model3d.h"
#include "physics/vehicle_parameters.h"
#include "renderer/opengl/geometry_banks.h"
#include "renderer/opengl/drawing_rules.h"
#include "renderer/opengl/matrix_stacks.h"
#include "renderer/opengl/opengl_renderer.h"
#include "renderer/opengl/render_pass.h"
#include "renderer/opengl/submodel_walk.h"
#include "renderer/opengl/view_cameras.h"
#include "scene/region.h"
#include "scene/shape.h"
#include "simulation/world_environment.h"
#include "track/track.h"
#include "track/traction.h"
#include "ui/driver_mode.h"
#include "vehicle/dynamic_object.h"
#include "vehicle/light_array.h"

namespace
{

using mode = opengl_renderer::rendermode;

// Compared in render_instance with radius squared times zoom over the scaled squared distance. At
// zoom 1 an instance of radius 1.5 passes while 2.25 / distance stays at or above this, that is up
// to a squared distance of 250000, or 500 m.
constexpr double min_screen_size = 0.000009;
// Bits that a sub-model's flags and the walk mask must share for the node's own mesh to be drawn.
// Both constants hold the four low bits; they differ in 0x10 and 0x20, so a node carrying only one
// of those two can be drawn in just one of the two walks.
constexpr std::uint32_t opaque_self = 0x1F;
constexpr std::uint32_t translucent_self = 0x2F;
constexpr unsigned int scenery_streams = gfx::stream::position | gfx::stream::normal | gfx::stream::texture;
constexpr unsigned int star_streams = gfx::stream::position | gfx::stream::color | gfx::stream::texture;

// The subtraction is done in double and only the small difference is narrowed. A float near 100000
// steps by about 8 mm, so narrowing the two positions first would make distant scenery jitter.
glm::vec3 relative(glm::dvec3 const& point, glm::dvec3 const& camera)
{
    return glm::vec3(point - camera);
}

// Factor on the sunlight for a path's surroundings. Any value but canyon and tunnel gives 1, which
// Render_paths takes to mean that no dimming is needed.
float environment_light(track_environment environment)
{
    switch (environment)
    {
    case environment_canyon:
        return 0.4f;
    case environment_tunnel:
        return 0.2f;
    default:
        return 1.f;
    }
}

// Packs a number into the 8-bit red, green and blue channels, red highest: 1 becomes (0, 0, 1) and
// 300 becomes (0, 1, 44) in 255ths. Items are numbered from 1, because 0 gives the black that
// unpickable scenery is painted with. Bits above the 24th are dropped.
glm::vec4 pick_colour(std::size_t index)
{
    return {static_cast<float>((index >> 16) & 255) / 255.f, static_cast<float>((index >> 8) & 255) / 255.f,
            static_cast<float>(index & 255) / 255.f, 1.f};
}

// The columns are where the model's x, y and z axes point in the world: side, up and front. There
// is no translation in it, so callers translate first and multiply by this second.
glm::mat4 model_axes(TDynamicObject const& vehicle)
{
    glm::mat4 orientation(1.f);
    orientation[0] = glm::vec4(glm::vec3(vehicle.VectorSide), 0.f);
    orientation[1] = glm::vec4(glm::vec3(vehicle.VectorUp), 0.f);
    orientation[2] = glm::vec4(glm::vec3(vehicle.VectorFront), 0.f);
    return orientation;
}

double half_length(TDynamicObject const& vehicle)
{
    return vehicle.Physics ? vehicle.Physics->L * 0.5 : vehicle.BoundingRadius();
}

} // namespace

namespace renderer_opengl
{

// The squared distance a vehicle is measured by in a pass: in the shadow passes from the main camera and at least
// 10000 (the cab's always, the world's unless the camera flies free), in the reflections at least 10000 and out
// beyond 250 m more, none beyond the vehicles' reflection range; otherwise from the pass camera. Zoom shortens it
// but in the reflections.
std::optional<double> legacy_vehicle_measure(opengl_renderer::rendermode pass, glm::dvec3 const& vehicle,
                                             glm::dvec3 const& main_camera, glm::dvec3 const& pass_camera, double zoom,
                                             bool free_fly, double reflection_range)
{
    using mode = opengl_renderer::rendermode;
    auto const kind = pass == mode::shadows       ? vehicle_pass::shadows
                      : pass == mode::cabshadows  ? vehicle_pass::cab_shadows
                      : pass == mode::reflections ? vehicle_pass::reflections
                                                  : vehicle_pass::colour;
    return vehicle_measure(kind, vehicle, main_camera, pass_camera, zoom, free_fly, reflection_range);
}

// The disc is at full strength up to an overcast of 0.5 and gone at 1.5, and fades in proportion
// once the fog range is under 2000. Overcast 1 with a fog range of 1000 gives 0.5 * 0.5 = 0.25.
float legacy_sun_alpha(float overcast, float fog_range)
{
    return std::clamp(1.5f - overcast, 0.f, 1.f) * std::clamp(fog_range / 2000.f, 0.f, 1.f);
}

// Daylight takes away up to half, and a moon standing near the sun up to 0.65 more; a negative
// moon_sun, the moon on the far side of the sky, costs nothing. Full daylight with the moon
// opposite the sun leaves 0.5, while daylight 0 with both in one direction leaves 0.35.
float legacy_moon_alpha(float daylight, float moon_sun, float fog_range)
{
    return std::max(1.f - 0.5f * daylight - 0.65f * std::max(moon_sun, 0.f), 0.f) *
           std::clamp(fog_range / 2000.f, 0.f, 1.f);
}

} // namespace renderer_opengl

// --- measures ---

double opengl_renderer::scaled_distance_squared(glm::dvec3 const& point, bool from_main_camera) const
{
    // Zoom divides the offset before squaring, so zoom 2 quarters the result and objects keep
    // their detail twice as far out. The height base divides the square itself. Results are
    // therefore to be compared with squared ranges, never with plain metres.
    auto const camera = from_main_camera ? renderer_opengl::main_camera().position : m_renderpass.camera_position;
    auto const offset = (point - camera) / static_cast<double>(Global.zoom_factor);
    return glm::dot(offset, offset) / static_cast<double>(Global.heightbase);
}

bool opengl_renderer::visible_from_pass(glm::dvec3 const& centre, float radius) const
{
    return m_renderpass.camera.visible(centre - m_renderpass.camera_position, radius);
}

// Takes a pointer to the counter's member, so one call raises both the counter of its kind and the
// total. It counts objects rather than GL calls: a path made of several geometry chunks is counted
// once.
void opengl_renderer::count_draw(std::uint32_t draw_stats::*counter)
{
    ++(m_renderpass.draw_stats.*counter);
    ++m_renderpass.draw_stats.drawcalls;
}

void opengl_renderer::draw_geometry(gfx::geometry_handle handle)
{
    m_geometry.draw(handle, scenery_streams);
}

// --- the region ---

void opengl_renderer::Render_region()
{
    // Cleared before the early return, so that a pass drawing no region also leaves nothing behind
    // for Render_translucent_cells, which reads the cell queue later.
    m_sectionqueue.clear();
    m_cellqueue.clear();
    auto* region = simulation::Region.get();
    auto const drawn_mode = m_renderpass.draw_mode;
    if (region == nullptr || drawn_mode == mode::pickcontrols || drawn_mode == mode::none)
    {
        return;
    }
    auto const& camera = m_renderpass.camera_position;
    // Number of 1000 m sections to look at on each side of the camera's own. A scaled range of
    // 1500 gives 2, hence a square of up to 5 by 5 sections, from which the visibility test then
    // picks.
    auto const reach = static_cast<int>(std::ceil(Global.heightbase * m_renderpass.draw_range / 1000.f));
    // World coordinate 0 falls on the lower edge of slot 250. Floor, not truncation, keeps
    // positions below the grid's edge from sharing slot 0: x = -1500 gives 248.5 and slot 248. The
    // loops below clamp to the grid, so a camera outside it simply finds fewer sections, or none.
    auto const ix = static_cast<int>(std::floor(camera.x / 1000.0 + 250.0));
    auto const iz = static_cast<int>(std::floor(camera.z / 1000.0 + 250.0));
    for (int row = std::max(iz - reach, 0); row <= iz + reach && row < scene::region::sections_per_side; ++row)
    {
        for (int column = std::max(ix - reach, 0); column <= ix + reach && column < scene::region::sections_per_side;
             ++column)
        {
            auto* section = region->section_in_slot(column + row * scene::region::sections_per_side);
            if (section != nullptr && visible_from_pass(section->area.center, section->area.radius))
            {
                m_sectionqueue.push_back(section);
            }
        }
    }
    if (drawn_mode == mode::color)
    {
        Update_Lights(simulation::Lights);
    }
    // This must come before Render_cells, because it fills the cell queue while it draws the
    // section-wide shapes.
    Render_sections();
    if (drawn_mode != mode::reflections || Global.gfx_reflections_fidelity > 0)
    {
        Render_cells();
    }
}

// Draws the shapes that belong to whole sections and queues the visible cells of each section for
// the later steps. Reflections at fidelity 0 stop after the section shapes and queue no cell.
void opengl_renderer::Render_sections()
{
    auto const drawn_mode = m_renderpass.draw_mode;
    auto const& camera = m_renderpass.camera_position;
    bool const shadows = drawn_mode == mode::shadows || drawn_mode == mode::cabshadows;
    if (shadows)
    {
        // With culling off, surfaces facing away from the light write depth too, so single-sided
        // meshes cast a shadow from either side. Culling is expected to be on outside this method
        // and is turned back on at its end.
        glDisable(GL_CULL_FACE);
    }
    if (drawn_mode == mode::pickscenery)
    {
        // Black is number 0, which pick_colour gives to no item, so the ground hides what lies
        // behind it without being pickable itself.
        opengl_color_cache::set(glm::vec4(0.f, 0.f, 0.f, 1.f));
    }
    for (auto* section : m_sectionqueue)
    {
        section->create_geometry();
        if (!section->shapes.empty())
        {
            OpenGLMatrices.push_matrix();
            OpenGLMatrices.translate(relative(section->area.center, camera));
            for (auto& shape : section->shapes)
            {
                // Section shapes skip the range test: they are drawn at any distance as long as
                // their section is queued.
                Render_shape(shape, true);
            }
            OpenGLMatrices.pop_matrix();
        }
        if (drawn_mode == mode::reflections && Global.gfx_reflections_fidelity == 0)
        {
            continue;
        }
        for (auto& cell : section->cells)
        {
            if (cell.has_content && visible_from_pass(cell.area.center, cell.area.radius))
            {
                // The plain squared distance, without zoom or height base. It serves only as the
                // sorting key for the translucent cells.
                auto const offset = cell.area.center - camera;
                m_cellqueue.emplace_back(glm::dot(offset, offset), &cell);
            }
        }
    }
    if (shadows)
    {
        glEnable(GL_CULL_FACE);
    }
}

// Goes through the queue twice, so that the shapes and paths of all cells are down before the
// first model instance or vehicle. The second loop runs outside the cells' matrices, because
// instances and vehicles translate themselves from the camera by their own world position.
void opengl_renderer::Render_cells()
{
    auto const drawn_mode = m_renderpass.draw_mode;
    auto const& camera = m_renderpass.camera_position;
    for (auto& [distance, cell] : m_cellqueue)
    {
        cell->update_animated_tracks(static_cast<int>(m_framestamp));
        OpenGLMatrices.push_matrix();
        OpenGLMatrices.translate(relative(cell->area.center, camera));
        if (drawn_mode == mode::pickscenery)
        {
            // Set again for each cell, since Render_path_picks leaves the colour of the last path
            // it drew.
            opengl_color_cache::set(glm::vec4(0.f, 0.f, 0.f, 1.f));
        }
        for (auto& shape : cell->shapes_opaque)
        {
            Render_shape(shape, false);
        }
        // Paths appear in the colour and world shadow passes. The cab shadow pass and the
        // reflections get the cell's shapes but not its paths.
        if (drawn_mode == mode::color || drawn_mode == mode::shadows)
        {
            Render_paths(*cell);
        }
        else if (drawn_mode == mode::pickscenery)
        {
            Render_path_picks(*cell);
        }
        OpenGLMatrices.pop_matrix();
    }
    for (auto& [distance, cell] : m_cellqueue)
    {
        bool const instances = drawn_mode != mode::reflections || Global.gfx_reflections_fidelity > 0;
        // Reflections build up with fidelity: 0 has section shapes only, 1 adds the cells with
        // their instances, and 2 or more adds the vehicles.
        bool const vehicles = drawn_mode == mode::color || drawn_mode == mode::shadows ||
                              drawn_mode == mode::cabshadows ||
                              (drawn_mode == mode::reflections && Global.gfx_reflections_fidelity > 1);
        if (instances)
        {
            for (auto* instance : cell->instances_opaque)
            {
                if (drawn_mode == mode::pickscenery)
                {
                    // The number the instance will take if it is drawn. render_instance adds it to
                    // the list only after its range tests, so a rejected instance leaves the size
                    // unchanged and the next one reuses the number.
                    opengl_color_cache::set(pick_colour(m_picksceneryitems.size() + 1));
                }
                Render(*instance);
            }
        }
        if (vehicles && drawn_mode != mode::pickscenery)
        {
            // Vehicles are found through the paths they stand on, so one is drawn only if the cell
            // holding its path was queued, even when the vehicle itself would reach into view.
            for (auto* path : cell->paths)
            {
                for (auto* vehicle : path->occupants)
                {
                    Render(*vehicle);
                }
            }
        }
    }
}

// Expects the caller to have set the matrix of the owning section or cell, and in the pick passes
// also the colour, which is left alone here.
void opengl_renderer::Render_shape(scene::shape_node& shape, bool ignore_range)
{
    auto const drawn_mode = m_renderpass.draw_mode;
    if (!ignore_range)
    {
        double distance = 0.0;
        if (drawn_mode == mode::reflections)
        {
            auto const offset = shape.area.center - m_renderpass.camera_position;
            // Adds 250 squared, so reflected shapes count as farther away than they are: one at
            // 600 m is measured as 650 m. A shape whose range ends at 250 m never shows in a
            // reflection. Zoom and height base play no part here.
            distance = glm::dot(offset, offset) + 62500.0;
        }
        else
        {
            // The shadow passes measure from the main camera, not from the light's, so that a
            // shape's shadow comes and goes with the distance at which the viewer would see the
            // shape.
            distance = scaled_distance_squared(shape.area.center,
                                               drawn_mode == mode::shadows || drawn_mode == mode::cabshadows);
        }
        // The lower bound is included and the upper is not, so two shapes whose ranges meet at one
        // value hand over there without both showing or both missing.
        if (distance < shape.range_squared_min || distance >= shape.range_squared_max)
        {
            return;
        }
    }
    // The rank cutoff applies to the world's shadow pass alone; the cab shadow pass takes every
    // shape in range. A shape without material has no rank to look up and always casts.
    if (drawn_mode == mode::shadows && shape.material != null_material_handle &&
        m_materials.material(shape.material).shadow_rank() > Global.gfx_shadow_rank_cutoff)
    {
        return;
    }
    if (drawn_mode == mode::pickscenery || drawn_mode == mode::pickcontrols)
    {
        // Without a texture the fragment keeps exactly the colour set for it, which picking needs
        // to read the number back.
        bind_material(null_material_handle);
    }
    else
    {
        bind_material(shape.material);
    }
    if (drawn_mode == mode::color || drawn_mode == mode::reflections)
    {
        opengl_color_cache::set(glm::vec4(glm::vec3(shape.lighting.diffuse), 1.f));
    }
    draw_geometry(shape.geometry);
    count_draw(&draw_stats::shapes);
}

// Draws the paths of one cell in two rounds, all first materials and then all second ones, so the
// second layer of a path also comes after the first layers of its neighbours. Expects the cell's
// matrix to be set.
void opengl_renderer::Render_paths(scene::cell& cell)
{
    auto const drawn_mode = m_renderpass.draw_mode;
    bool const shadows = drawn_mode == mode::shadows || drawn_mode == mode::cabshadows;
    opengl_color_cache::set(glm::vec4(1.f));
    if (shadows)
    {
        glDisable(GL_CULL_FACE);
    }
    auto const visible_path = [&](TTrack& path) {
        return path.visible && visible_from_pass(path.area.center, static_cast<scene::basic_node&>(path).radius());
    };
    // in the shadow passes only what stands 0.35 m or more off the ground casts a shadow
    auto const casts_shadow = [](TTrack const& path, bool second) {
        // The sign does not matter, so a bed lowered by 0.35 m or more counts as well. With a bed
        // height of 0.5 a road casts with both layers, a normal rail track with its second only,
        // and a rail path of any other type with neither.
        if (std::abs(path.bed_height) < 0.35f)
        {
            return false;
        }
        if (!second)
        {
            return (path.category & category_road) != 0;
        }
        return !((path.category & category_rail) != 0 && path.type != track_normal);
    };
    auto const draw_material = [&](TTrack& path, material_handle material,
                                   std::vector<gfx::geometry_handle> const& geometry, bool second) {
        if (shadows)
        {
            if (!casts_shadow(path, second) ||
                m_materials.material(material).shadow_rank() > Global.gfx_shadow_rank_cutoff)
            {
                return;
            }
            bind_material(material);
            m_geometry.draw(geometry.begin(), geometry.end(), scenery_streams);
            return;
        }
        // The sunlight is shared state, so it is dimmed for this path alone and set back to 1
        // after the draw. Where the factor is already 1 in an environment other than flat, the
        // later call only repeats that value.
        auto const light = environment_light(path.environment);
        if (light != 1.f)
        {
            m_sunlight.apply_intensity(light);
        }
        bind_material(material);
        m_geometry.draw(geometry.begin(), geometry.end(), scenery_streams);
        if (path.environment != environment_flat)
        {
            m_sunlight.apply_intensity(1.f);
        }
    };
    for (auto* path : cell.paths)
    {
        if (path->material_1 != null_material_handle && !path->geometry_1.empty() && visible_path(*path))
        {
            // Counted in this round only, so the second layer does not count a path again.
            count_draw(&draw_stats::paths);
            draw_material(*path, path->material_1, path->geometry_1, false);
        }
    }
    for (auto* path : cell.paths)
    {
        if (path->material_2 != null_material_handle && !path->geometry_2.empty() && visible_path(*path))
        {
            draw_material(*path, path->material_2, path->geometry_2, true);
        }
    }
    if (shadows)
    {
        glEnable(GL_CULL_FACE);
    }
}

// Both layers of a path are painted in one colour and stand for one item. A path needs at least
// one layer with material and geometry to qualify, but once it does, each layer that has geometry
// is drawn.
void opengl_renderer::Render_path_picks(scene::cell& cell)
{
    bind_material(null_material_handle);
    for (auto* path : cell.paths)
    {
        bool const drawable = (path->material_1 != null_material_handle && !path->geometry_1.empty()) ||
                              (path->material_2 != null_material_handle && !path->geometry_2.empty());
        if (!drawable || !path->visible ||
            !visible_from_pass(path->area.center, static_cast<scene::basic_node*>(path)->radius()))
        {
            continue;
        }
        // Taken as size + 1 before the path is added, so the path at list position n carries the
        // number n + 1, the same scheme as for the instances.
        opengl_color_cache::set(pick_colour(m_picksceneryitems.size() + 1));
        count_draw(&draw_stats::paths);
        m_picksceneryitems.push_back(path);
        if (!path->geometry_1.empty())
        {
            m_geometry.draw(path->geometry_1.begin(), path->geometry_1.end(), scenery_streams);
        }
        if (!path->geometry_2.empty())
        {
            m_geometry.draw(path->geometry_2.begin(), path->geometry_2.end(), scenery_streams);
        }
    }
}

// Works on the cell queue that Render_region left for the same pass. Cells are walked from far to
// near so that nearer surfaces blend over farther ones. That order holds only within each of the
// three rounds (shapes, then instances and vehicles, then wires and lines), and by cell, not by
// object.
void opengl_renderer::Render_translucent_cells()
{
    // Sorted near to far and read backwards below. Only the distance is compared, as the order of
    // the cell pointers means nothing.
    std::sort(m_cellqueue.begin(), m_cellqueue.end(),
              [](auto const& a, auto const& b) { return a.first < b.first; });
    auto const& camera = m_renderpass.camera_position;
    // Even with nothing to draw the method ends with lighting enabled, as it does after a full
    // run.
    if (m_cellqueue.empty())
    {
        glDisable(GL_LIGHTING);
        glEnable(GL_LIGHTING);
        return;
    }
    for (auto entry = m_cellqueue.rbegin(); entry != m_cellqueue.rend(); ++entry)
    {
        auto* cell = entry->second;
        if (cell->shapes_translucent.empty())
        {
            continue;
        }
        OpenGLMatrices.push_matrix();
        OpenGLMatrices.translate(relative(cell->area.center, camera));
        for (auto& shape : cell->shapes_translucent)
        {
            Render_shape(shape, false);
        }
        OpenGLMatrices.pop_matrix();
    }
    for (auto entry = m_cellqueue.rbegin(); entry != m_cellqueue.rend(); ++entry)
    {
        auto* cell = entry->second;
        for (auto* instance : cell->instances_translucent)
        {
            Render_Alpha(*instance);
        }
        for (auto* path : cell->paths)
        {
            for (auto* vehicle : path->occupants)
            {
                // the driven vehicle comes last, after its cab, while the camera rides in it
                if (vehicle == player_vehicle && !freefly)
                {
                    continue;
                }
                Render_Alpha(*vehicle);
            }
        }
    }
    // Wires and lines carry a finished colour, with the light already worked into it where needed,
    // so lighting must not act on them a second time.
    glDisable(GL_LIGHTING);
    for (auto entry = m_cellqueue.rbegin(); entry != m_cellqueue.rend(); ++entry)
    {
        auto* cell = entry->second;
        if (cell->traction.empty() && cell->lines.empty())
        {
            continue;
        }
        OpenGLMatrices.push_matrix();
        OpenGLMatrices.translate(relative(cell->area.center, camera));
        bind_material(null_material_handle);
        for (auto* wire : cell->traction)
        {
            Render_Alpha(*wire);
        }
        for (auto& lines : cell->lines)
        {
            Render_Alpha(lines);
        }
        // Each wire and line sets its own width, which would otherwise stay for whatever draws
        // lines next.
        glLineWidth(1.f);
        OpenGLMatrices.pop_matrix();
    }
    glEnable(GL_LIGHTING);
}

// Falls with distance beyond half the wire's radius. The lower limit on the divisor keeps it
// positive, and holds the result constant once the distance is under radius + 1. Thickness 5 and
// radius 30 give 100 / 185 = 0.54 at 200 m, but 100 / 16 = 6.25 at 10 m. Values above 1 are passed
// on as they are, since the line width uses them.
float opengl_renderer::wire_alpha(float distance, float radius, float thickness)
{
    return 20.f * thickness / std::max(distance - 0.5f * radius, 0.5f * radius + 1.f);
}

void opengl_renderer::Render_Alpha(TTraction& wire)
{
    auto const distance = scaled_distance_squared(wire.area.center, false);
    if (distance < wire.range_squared_min || distance >= wire.range_squared_max || !wire.visible ||
        wire.wire_type == 0 || (wire.wire_flags & 128) != 0 || wire.geometry == gfx::null_handle ||
        !visible_from_pass(wire.area.center, wire.radius()))
    {
        return;
    }
    auto const radius = wire.radius();
    auto const alpha = wire_alpha(static_cast<float>(std::sqrt(distance)), radius, wire.wire_thickness);
    // A stronger alpha also widens the wire, within 1 to 1.75 pixels. For thickness 5 and radius
    // 30, an alpha of 6.25 gives 3.1 + 0.15, cut to 1.75, while 0.54 gives 0.42, raised to 1.
    glLineWidth(std::clamp(0.5f * alpha + wire.wire_thickness * radius / 1000.f, 1.f, 1.75f));
    opengl_color_cache::set(glm::vec4(wire.WireColor(), alpha));
    draw_geometry(wire.geometry);
    count_draw(&draw_stats::traction);
}

// Has no visibility test of its own and relies on the cell having been queued as visible. A width
// of zero or less means a solid line one pixel wide.
void opengl_renderer::Render_Alpha(scene::lines_node& lines)
{
    auto const distance = scaled_distance_squared(lines.area.center, false);
    if (distance < lines.range_squared_min || distance >= lines.range_squared_max ||
        lines.geometry == gfx::null_handle)
    {
        return;
    }
    auto const radius = lines.area.radius;
    auto const width = lines.line_width;
    auto const alpha = width > 0.f ? 10.f * width / std::max(static_cast<float>(std::sqrt(distance)) - 0.5f * radius,
                                                             0.5f * radius + 1.f)
                                   : 1.f;
    // Uses the alpha before it is limited to 1, so close lines go on widening after they are
    // opaque. Width 10, radius 20 and distance 10 give an alpha of 100 / 11 = 9.1, hence 0.2 +
    // 4.5, about 4.7 pixels.
    glLineWidth(std::clamp(width * radius / 1000.f + 0.5f * alpha, 1.f, 8.f));
    // The sun's ambient colour is multiplied in by hand, because lighting is off when lines are
    // drawn.
    opengl_color_cache::set(
        glm::vec4(glm::vec3(lines.lighting.diffuse) * glm::vec3(m_sunlight.ambient), std::min(alpha, 1.f)));
    draw_geometry(lines.geometry);
    count_draw(&draw_stats::lines);
}

// --- models ---

void opengl_renderer::Render(TAnimModel& instance)
{
    render_instance(instance, false);
}

void opengl_renderer::Render_Alpha(TAnimModel& instance)
{
    render_instance(instance, true);
}

// Shared by the opaque and translucent draws. It rejects an instance by visibility, range, reach
// and apparent size before doing any work on its model, then draws it with its own skins, text and
// angles.
void opengl_renderer::render_instance(TAnimModel& instance, bool translucent)
{
    auto const drawn_mode = m_renderpass.draw_mode;
    if (!instance.visible || !visible_from_pass(instance.area.center, instance.radius()))
    {
        return;
    }
    double distance = 0.0;
    if (drawn_mode == mode::reflections && !translucent)
    {
        auto const offset = instance.area.center - m_renderpass.camera_position;
        auto const range = static_cast<double>(Global.gfx_reflections_range_instances);
        // The reflection range is tested on the true distance; only afterwards are the extra 250
        // squared added for the detail ranges, as Render_shape does.
        if (glm::dot(offset, offset) > range * range)
        {
            return;
        }
        distance = glm::dot(offset, offset) + 62500.0;
    }
    else
    {
        distance = scaled_distance_squared(instance.area.center, translucent && drawn_mode == mode::shadows);
    }
    auto const reach = static_cast<double>(m_renderpass.draw_range) + 250.0;
    auto const radius = static_cast<double>(instance.radius());
    // The draw range gets a margin of 250 m, so a range of 1000 rejects beyond 1250 squared. The
    // size test runs only for a distance above zero, which avoids the division by zero when the
    // camera stands at the instance's centre.
    if (distance < instance.range_squared_min || distance >= instance.range_squared_max || distance > reach * reach ||
        (distance > 0.0 && radius * radius * Global.zoom_factor / distance < min_screen_size))
    {
        return;
    }
    if (!translucent && drawn_mode == mode::pickscenery)
    {
        // Added only after all range tests, matching the number already set as colour by
        // Render_cells. An instance that turns out to have no model still keeps its entry; its
        // number just never appears in the image.
        m_picksceneryitems.push_back(&instance);
    }
    instance.Animate(static_cast<int>(m_framestamp));
    instance.Prepare();
    if (instance.model == nullptr)
    {
        return;
    }
    // The text reaches draw_text through this static pointer while the tree is walked. It is
    // cleared after the walk, or the next model with a text node would show this instance's text.
    TSubModel::currentText = instance.displayText.empty() ? nullptr : &instance.displayText;
    Render(*instance.model, &instance.skinSet, distance, relative(instance.area.center, m_renderpass.camera_position),
           instance.angles, translucent);
    TSubModel::currentText = nullptr;
    if (!translucent)
    {
        ++m_renderpass.draw_stats.models;
    }
}

// The angles are in degrees. By the order of the calls a vertex is turned about z first, then x,
// then y, and moved last; swapping the calls would tilt models about the wrong axes. Returns
// whether the model was walked at all.
bool opengl_renderer::Render(TModel3d& model, skin_set const* skins, double distance, glm::vec3 const& offset,
                             glm::vec3 const& angles, bool translucent)
{
    OpenGLMatrices.push_matrix();
    OpenGLMatrices.translate(offset);
    if (angles.y != 0.f)
    {
        OpenGLMatrices.rotate(glm::radians(angles.y), glm::vec3(0.f, 1.f, 0.f));
    }
    if (angles.x != 0.f)
    {
        OpenGLMatrices.rotate(glm::radians(angles.x), glm::vec3(1.f, 0.f, 0.f));
    }
    if (angles.z != 0.f)
    {
        OpenGLMatrices.rotate(glm::radians(angles.z), glm::vec3(0.f, 0.f, 1.f));
    }
    bool const walked = walk_model(model, skins, distance, translucent);
    OpenGLMatrices.pop_matrix();
    return walked;
}

// Sets the current model record (mask, distance, model and skins) that the sub-model callbacks
// read, so one walk must finish before another begins. The fixed word stands in when no skins are
// given, as for the stars and clouds. Returns false, with the record untouched, if the flags have
// nothing for this walk or there is no root.
bool opengl_renderer::walk_model(TModel3d& model, skin_set const* skins, double distance, bool translucent)
{
    std::uint32_t const word = skins != nullptr ? static_cast<std::uint32_t>(skins->SkinFlags) : 0x30300030u;
    if (!renderer_opengl::model_walked(model.flags, word, translucent) || model.root == nullptr)
    {
        return false;
    }
    m_currentmodel = {renderer_opengl::walk_mask(word, translucent), distance, &model, skins};
    walk_submodels(model.root, translucent, true);
    return true;
}

void opengl_renderer::walk_submodels(TSubModel* first, bool translucent, bool with_siblings)
{
    renderer_opengl::walk_submodel_tree(
        first, m_currentmodel.mask, m_currentmodel.distance, translucent, with_siblings,
        [&](TSubModel& node) { draw_submodel(node, translucent); }, [&](TSubModel& node) { draw_text(node); });
}

// Each glyph is walked without its siblings, since the siblings are the other characters, and
// always as translucent, whichever walk reached the text node. The mask and distance of the
// current model stay in force.
void opengl_renderer::draw_text(TSubModel& node)
{
    if (TSubModel::currentText != nullptr)
    {
        renderer_opengl::walk_text_glyphs(node, *TSubModel::currentText,
                                          [&](TSubModel& glyph) { walk_submodels(&glyph, true, false); });
    }
}

material_handle opengl_renderer::resolved_material(TSubModel const& node) const
{
    // Negative materials are slots in the skin set: -1 is slot 0, -2 is slot 1. Without skins, or
    // with a slot beyond the list, the node is drawn without material.
    if (node.material < 0)
    {
        auto const skin = static_cast<std::size_t>(-node.material - 1);
        if (m_currentmodel.skins != nullptr && skin < m_currentmodel.skins->SkinMaterials.size())
        {
            return m_currentmodel.skins->SkinMaterials[skin];
        }
        return null_material_handle;
    }
    return node.material;
}

// Chooses what one node does in the current pass. Spotlights and stars are settled first, so the
// flag test below does not apply to them; ordinary meshes then go by pass and by walk.
void opengl_renderer::draw_submodel(TSubModel& node, bool translucent)
{
    auto const drawn_mode = m_renderpass.draw_mode;
    if (node.type == submodel_type::free_spotlight)
    {
        if (drawn_mode == mode::color || drawn_mode == mode::reflections)
        {
            draw_glare(node, translucent);
        }
        return;
    }
    if (node.type == submodel_type::stars)
    {
        // Stars belong to the opaque walk alone and show once daylight falls below the node's own
        // threshold. The pushed enable bits bring lighting back to what it was.
        if (!translucent && (drawn_mode == mode::color || drawn_mode == mode::reflections) &&
            Global.daylight_level < node.selfIllumination && node.geometry != gfx::null_handle)
        {
            glPushAttrib(GL_ENABLE_BIT);
            bind_material(null_material_handle);
            glDisable(GL_LIGHTING);
            m_geometry.draw(node.geometry, star_streams);
            glPopAttrib();
        }
        return;
    }
    auto const self_bits = translucent ? translucent_self : opaque_self;
    // Relies on the order of the sub-model types: only those listed before transform are drawn as
    // a mesh. The other test keeps out nodes whose flags do not belong to this walk.
    if (node.type >= submodel_type::transform || (node.flags & m_currentmodel.mask & self_bits) == 0 ||
        node.geometry == gfx::null_handle)
    {
        return;
    }
    auto const material = resolved_material(node);
    switch (drawn_mode)
    {
    case mode::color:
    case mode::reflections:
        if (translucent && drawn_mode != mode::color)
        {
            return;
        }
        draw_lit_submodel(node, material, translucent);
        break;
    case mode::shadows:
        if (translucent)
        {
            return;
        }
        if (material != null_material_handle &&
            m_materials.material(material).shadow_rank() > Global.gfx_shadow_rank_cutoff)
        {
            return;
        }
        bind_material(material);
        draw_geometry(node.geometry);
        break;
    // Unlike the world's shadows, the cab's take in the translucent walk too and ignore the rank
    // cutoff.
    case mode::cabshadows:
        bind_material(material);
        draw_geometry(node.geometry);
        break;
    case mode::pickcontrols:
        if (translucent)
        {
            return;
        }
        // Here the node is added first, so the size is already its number, counted from 1. Adding
        // it after choosing the colour would shift every control by one.
        m_pickcontrolsitems.push_back(&node);
        opengl_color_cache::set(pick_colour(m_pickcontrolsitems.size()));
        bind_material(null_material_handle);
        draw_geometry(node.geometry);
        break;
    case mode::pickscenery:
        if (translucent)
        {
            return;
        }
        // The colour is left as Render_cells set it for the whole instance, so all its sub-models
        // read back as the same item.
        bind_material(null_material_handle);
        draw_geometry(node.geometry);
        break;
    default:
        return;
    }
    count_draw(&draw_stats::submodels);
}

// Draws one mesh with its material, alpha test, highlights and glow, and returns each of these to
// its usual state afterwards, because the next node sets only what it needs itself. The usual
// alpha test is above 0.5 in the opaque walk and above 0 in the translucent one.
void opengl_renderer::draw_lit_submodel(TSubModel& node, material_handle material, bool translucent)
{
    if (m_specular)
    {
        glEnable(GL_NORMALIZE);
    }
    bind_material(material);
    // Serves as the alpha threshold that divides a texture between the walks: with 0.3 the opaque
    // walk keeps alpha above 0.3 and the translucent one the rest, so no texel is drawn twice.
    // Without material it is 0.5, the opaque walk's usual limit.
    auto const opacity =
        material != null_material_handle ? std::clamp(m_materials.material(material).opacity(), 0.f, 1.f) : 0.5f;
    auto const visibility = node.lightLevel;
    bool fading = false;
    bool threshold = false;
    if (!translucent)
    {
        if (visibility < 1.f)
        {
            fading = true;
            // The visibility goes into the colour's alpha, so at 0.4 the mesh would fail the usual
            // test against 0.5 and vanish. The limit is dropped to 0 and blending turned on until
            // the mesh is drawn.
            glAlphaFunc(GL_GREATER, 0.f);
            glEnable(GL_BLEND);
            opengl_color_cache::set(glm::vec4(glm::vec3(node.diffuse), visibility));
        }
        else
        {
            opengl_color_cache::set(glm::vec4(glm::vec3(node.diffuse), 1.f));
            if (opacity != 0.f && opacity != 0.5f)
            {
                threshold = true;
                glAlphaFunc(GL_GREATER, opacity);
            }
        }
    }
    else
    {
        opengl_color_cache::set(glm::vec4(glm::vec3(node.diffuse), visibility < 1.f ? visibility : 1.f));
        if (opacity != 0.f)
        {
            // only what the opaque walk left out
            threshold = true;
            glAlphaFunc(GL_LEQUAL, opacity);
        }
    }
    auto const sun_intensity = m_sunlight.specular.a;
    // Highlights are given to vehicles and cabs only, the callers that set m_specular, and only
    // when the sun has some strength. The specular colour goes back to black after the draw, so
    // other models get none.
    if (m_specular && sun_intensity > 0.01f)
    {
        auto const factor = translucent ? m_speculartranslucentscale : m_specularopaquescale;
        glm::vec4 const specular(glm::vec3(node.specular) * sun_intensity * factor, 1.f);
        glMaterialfv(GL_FRONT, GL_SPECULAR, glm::value_ptr(specular));
        if (!translucent)
        {
            glEnable(GL_RESCALE_NORMAL);
        }
    }
    // Copied by value, because switch_units below changes the member and the old settings are
    // needed to restore it.
    auto const saved_units = m_unitstate;
    bool const self_lit = node.selfIllumination > 0.f && Global.daylight_level < node.selfIllumination;
    if (self_lit)
    {
        // A glowing node gives off its own diffuse colour scaled by the fourth emission component.
        // The shadow and reflection units are off meanwhile, so a shadow falling on a lamp does
        // not darken it. A threshold of 0.5 means it glows while daylight is below 0.5.
        glm::vec4 const emission(glm::vec3(node.diffuse) * node.emission.w, 1.f);
        glMaterialfv(GL_FRONT, GL_EMISSION, glm::value_ptr(emission));
        switch_units(m_unitstate.diffuse, false, false);
    }
    draw_geometry(node.geometry);
    if (fading)
    {
        glAlphaFunc(GL_GREATER, 0.5f);
        glDisable(GL_BLEND);
    }
    else if (threshold)
    {
        glAlphaFunc(GL_GREATER, translucent ? 0.f : 0.5f);
    }
    glm::vec4 const black(0.f, 0.f, 0.f, 1.f);
    glMaterialfv(GL_FRONT, GL_SPECULAR, glm::value_ptr(black));
    if (self_lit)
    {
        glMaterialfv(GL_FRONT, GL_EMISSION, glm::value_ptr(black));
        switch_units(saved_units.diffuse, saved_units.shadows, saved_units.reflections);
    }
    glDisable(GL_RESCALE_NORMAL);
    glDisable(GL_NORMALIZE);
}

// Draws a spotlight in two parts: the opaque walk draws the lamp as a point, with a halo in bad
// weather, and the translucent walk adds a glare quad. Both stand at an origin already expressed
// in view space, which is why the matrix is set to identity before translating.
void opengl_renderer::draw_glare(TSubModel& node, bool translucent)
{
    auto const share = node.maxDistanceSq > 0.f ? static_cast<float>(m_currentmodel.distance) / node.maxDistanceSq : 0.f;
    auto const view = renderer_opengl::spot_light_view(
        OpenGLMatrices.data(opengl_matrix_stacks::modelview),
        renderer_opengl::spot_origin_depth(share, translucent ? -0.1f : -0.25f));
    auto const centre = view.origin;
    auto const cosine = view.cosine;
    node.cosView = cosine;
    // A smaller cosine is a wider angle, so at or below the falloff cosine the viewer is outside
    // the beam and neither part is drawn.
    if (cosine <= node.cosFalloff)
    {
        return;
    }
    auto const colour = renderer_opengl::spot_colour(node);
    auto const visibility = node.lightLevel;
    auto const spread = renderer_opengl::spot_spread(cosine, node.cosFalloff, node.cosHotspot);
    auto const saved_units = m_unitstate;
    if (!translucent)
    {
        auto const cone = renderer_opengl::spot_cone_strength(spread, static_cast<float>(m_currentmodel.distance),
                                                              node.maxDistanceSq, Global.overcast);
        auto const strength = cone.strength;
        auto const size = cone.size;
        if (strength <= 0.f || node.geometry == gfx::null_handle)
        {
            return;
        }
        bind_material(null_material_handle);
        // Thins the fog so that lamps carry farther than the scenery: a fog range of 1000 acts as
        // 2000, and one of 200 as 500. The density is not among the attributes pushed next, so it
        // is set back by hand at the end, as is the alpha test.
        glFogf(GL_FOG_DENSITY, 1.f / std::max(2.f * m_fogrange, 500.f));
        glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_POINT_BIT);
        glDisable(GL_LIGHTING);
        glEnable(GL_BLEND);
        glAlphaFunc(GL_GREATER, 0.f);
        OpenGLMatrices.push_matrix();
        OpenGLMatrices.load_identity();
        OpenGLMatrices.translate(centre);
        switch_units(m_unitstate.diffuse, false, false);
        if (Global.overcast > 1.f)
        {
            auto const d = std::clamp(Global.fog_end / 2000.f, 0.f, 1.f);
            // The halo grows as fog thickens, from the point's own size at a fog end of 2000 to
            // twice that at 0, times the overcast. A fog end of 1000 and an overcast of 1.2 give
            // 1.5 * 1.2 = 1.8 times.
            glPointSize(((1.f - d) * 2.f + d) * std::max(Global.overcast, 1.f) * size);
            opengl_color_cache::set(glm::vec4(colour, std::min(strength, 1.f) * visibility * 0.5f));
            // The halo writes no depth, because the lamp's point follows at the very same place
            // and must not be rejected by it.
            glDepthMask(GL_FALSE);
            m_geometry.draw(node.geometry, gfx::stream::position);
            glDepthMask(GL_TRUE);
        }
        glPointSize(size);
        opengl_color_cache::set(glm::vec4(colour, std::min(strength, 1.f) * visibility));
        m_geometry.draw(node.geometry, gfx::stream::position);
        switch_units(saved_units.diffuse, saved_units.shadows, saved_units.reflections);
        OpenGLMatrices.pop_matrix();
        glPopAttrib();
        // The pop has put back an older GL colour without the cache knowing. Without the reset, a
        // later request for the colour the cache remembers could be skipped.
        opengl_color_cache::reset();
        glAlphaFunc(GL_GREATER, 0.5f);
        glFogf(GL_FOG_DENSITY, 1.f / m_fogrange);
        return;
    }
    if (!(Global.daylight_level < node.selfIllumination || Global.overcast > 1.f))
    {
        return;
    }
    auto const strength =
        renderer_opengl::glare_strength(spread, Global.overcast, static_cast<float>(Global.daylight_level));
    if (strength <= 0.f)
    {
        return;
    }
    // These groups cover the depth mask, the blend function and the alpha test, so the pop
    // restores them and, unlike in the branch above, nothing needs setting back by hand.
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_DEPTH_BUFFER_BIT | GL_COLOR_BUFFER_BIT);
    bind_texture_default(m_glaretexture);
    glDisable(GL_LIGHTING);
    // Fog would mix its own colour into the quad, and additive blending would then brighten the
    // whole square.
    glDisable(GL_FOG);
    glDepthMask(GL_FALSE);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    OpenGLMatrices.push_matrix();
    OpenGLMatrices.load_identity();
    OpenGLMatrices.translate(centre);
    // Turns the quad about the vertical until its z axis points from the viewer through the light.
    // A light straight ahead at (0, 0, -10) gives half a turn. It is not tilted for lights above
    // or below.
    OpenGLMatrices.rotate(std::atan2(centre.x, centre.z), glm::vec3(0.f, 1.f, 0.f));
    switch_units(m_unitstate.diffuse, false, false);
    opengl_color_cache::set(glm::vec4(colour, strength * visibility));
    m_geometry.draw(m_billboardgeometry, gfx::stream::position | gfx::stream::texture);
    switch_units(saved_units.diffuse, saved_units.shadows, saved_units.reflections);
    OpenGLMatrices.pop_matrix();
    glPopAttrib();
    opengl_color_cache::reset();
}

// --- vehicles ---

bool opengl_renderer::Render(TDynamicObject& vehicle)
{
    auto const drawn_mode = m_renderpass.draw_mode;
    // The vehicle the camera rides in skips the visibility test, as the viewer is inside it.
    bool const own = &vehicle == player_vehicle && !freefly;
    if (!own && !m_renderpass.camera.visible_vehicle(vehicle.Position - m_renderpass.camera_position,
                                                     vehicle.BoundingRadius()))
    {
        vehicle.Visible = false;
        return false;
    }
    auto const zoom = static_cast<double>(Global.zoom_factor);
    auto const measure = renderer_opengl::legacy_vehicle_measure(
        drawn_mode, vehicle.Position, renderer_opengl::main_camera().position, m_renderpass.camera_position, zoom,
        freefly, static_cast<double>(Global.gfx_reflections_range_vehicles));
    if (!measure)
    {
        return false;
    }
    auto const distance = *measure;
    auto const reach = static_cast<double>(m_renderpass.draw_range) + 250.0;
    if (distance > reach * reach)
    {
        return false;
    }
    // The half length over the distance must exceed 0.003: with 10 m at zoom 1 that holds up to
    // about 3333 m. A distance of zero counts as visible and avoids the division. The flag
    // outlives this call, and Render_Alpha decides by it alone.
    vehicle.Visible = distance <= 0.0 || half_length(vehicle) * zoom / std::sqrt(distance) > 0.003;
    if (!vehicle.Visible || drawn_mode == mode::pickscenery)
    {
        return false;
    }
    ++m_renderpass.draw_stats.dynamics;
    // Preparation comes before the walk and the reset after it, so the models are set up for this
    // vehicle while drawn, and what it marked as changed is undone before the next one.
    vehicle.PrepareForRender(distance);
    draw_vehicle(vehicle, distance, false);
    if (vehicle.VisualChanged)
    {
        vehicle.ResetVisualState();
    }
    return true;
}

// Repeats none of the opaque draw's tests and trusts the flag left by Render, which therefore has
// to run first. The distance is worked out anew with zoom but without the height base: 100 m at
// zoom 2 gives 2500.
bool opengl_renderer::Render_Alpha(TDynamicObject& vehicle)
{
    if (!vehicle.Visible)
    {
        return false;
    }
    auto const camera = m_renderpass.draw_mode == mode::shadows ? renderer_opengl::main_camera().position
                                                                : m_renderpass.camera_position;
    auto const offset = (vehicle.Position - camera) / static_cast<double>(Global.zoom_factor);
    auto const distance = glm::dot(offset, offset);
    vehicle.PrepareForRender(distance);
    draw_vehicle(vehicle, distance, true);
    if (vehicle.VisualChanged)
    {
        vehicle.ResetVisualState();
    }
    return true;
}

// Sets up the matrix, sunlight and highlights once, then walks all of the vehicle's models under
// them. The distance is the squared measure the callers worked out, and it picks the detail of
// every part.
void opengl_renderer::draw_vehicle(TDynamicObject& vehicle, double distance, bool translucent)
{
    auto const drawn_mode = m_renderpass.draw_mode;
    OpenGLMatrices.push_matrix();
    OpenGLMatrices.translate(relative(vehicle.Position + vehicle.ModelOffset, m_renderpass.camera_position));
    OpenGLMatrices.multiply(model_axes(vehicle));
    auto const shade = vehicle.EnvironmentShade;
    // A shade of zero or less means that no dimming applies, not darkness, so the sunlight is then
    // left alone.
    bool const lit = (drawn_mode == mode::color || drawn_mode == mode::reflections) && shade > 0.f;
    if (lit)
    {
        m_sunlight.apply_intensity(shade);
    }
    m_specular = true;
    auto const walk = [&](TModel3d* model) {
        if (model != nullptr)
        {
            walk_model(*model, &vehicle.Skins, distance, translucent);
        }
    };
    if (drawn_mode == mode::pickcontrols)
    {
        walk(vehicle.InteriorModel);
    }
    else
    {
        bool const lighting = drawn_mode == mode::color || drawn_mode == mode::reflections;
        if (lighting && !translucent)
        {
            // the low-poly interior, lit less than the outside by day, with the load in it; else the load alone
            if (!Render_lowpoly(vehicle, distance, false, false))
            {
                walk(vehicle.LoadModel);
            }
        }
        else
        {
            walk(vehicle.InteriorModel);
            walk(vehicle.LoadModel);
        }
        walk(vehicle.MainModel);
        for (auto* attachment : vehicle.attachments)
        {
            walk(attachment);
        }
        for (auto const& end : renderer_opengl::coupler_adapters(vehicle))
        {
            if (end.model != nullptr)
            {
                // The offset is in the vehicle's own axes, since the vehicle's matrix is still on
                // the stack; a turned adapter faces the other way by half a turn about the
                // vertical.
                Render(*end.model, &vehicle.Skins, distance, end.offset, glm::vec3(0.f, end.turned ? 180.f : 0.f, 0.f),
                       translucent);
            }
        }
    }
    m_specular = false;
    if (lit)
    {
        m_sunlight.apply_intensity(1.f);
    }
    OpenGLMatrices.pop_matrix();
}

// Draws the cab's own model around the viewer. It declines in free flight, outside the interior
// view, and when the cab is the same model as the body, which the vehicle's normal draw already
// covers. The result tells whether this applied, not whether anything was drawn.
bool opengl_renderer::Render_cab(TDynamicObject const* vehicle_in, float cab_light, bool translucent)
{
    auto* vehicle = const_cast<TDynamicObject*>(vehicle_in);
    if (vehicle == nullptr || freefly || !vehicle->InteriorView || vehicle->CabModel == nullptr ||
        vehicle->CabModel == vehicle->MainModel)
    {
        return false;
    }
    auto const drawn_mode = m_renderpass.draw_mode;
    if (drawn_mode != mode::color && drawn_mode != mode::cabshadows && drawn_mode != mode::pickcontrols)
    {
        return false;
    }
    OpenGLMatrices.push_matrix();
    OpenGLMatrices.translate(relative(vehicle->Position + vehicle->ModelOffset, m_renderpass.camera_position));
    OpenGLMatrices.multiply(model_axes(*vehicle));
    if (drawn_mode == mode::color)
    {
        auto const shade = vehicle->EnvironmentShade;
        if (shade > 0.f)
        {
            m_sunlight.apply_intensity(shade);
        }
        if (cab_light > 0.f)
        {
            auto const level = shade > 0.f ? shade : 1.f;
            // The cab lamp counts for less the brighter it is outside. Full daylight in the open
            // gives 0.25 of it, while the same daylight under a shade of 0.2 gives 1.05, limited
            // to 1, as does the night.
            auto const a = std::clamp(1.25f - level * static_cast<float>(Global.daylight_level), 0.f, 1.f);
            glm::vec4 const ambient(glm::vec3(m_baseambient) + cab_light * glm::vec3(1.f) * a, 1.f);
            glLightModelfv(GL_LIGHT_MODEL_AMBIENT, glm::value_ptr(ambient));
        }
        m_specular = true;
        // The distance is zero because the viewer sits inside, so the nearest level of detail is
        // what the walk is asked for.
        walk_model(*vehicle->CabModel, &vehicle->Skins, 0.0, translucent);
        m_specular = false;
        if (shade > 0.f)
        {
            m_sunlight.apply_intensity(1.f);
        }
        if (cab_light > 0.f)
        {
            // The light model's ambient is global and would brighten everything drawn after the
            // cab.
            glLightModelfv(GL_LIGHT_MODEL_AMBIENT, glm::value_ptr(m_baseambient));
        }
    }
    else if (drawn_mode == mode::cabshadows)
    {
        walk_model(*vehicle->CabModel, &vehicle->Skins, 0.0, translucent);
    }
    else if (!translucent)
    {
        walk_model(*vehicle->CabModel, &vehicle->Skins, 0.0, false);
    }
    OpenGLMatrices.pop_matrix();
    return true;
}

// With own_transform it stands alone and does its own preparation, matrix, highlights and reset,
// as Render_interior needs; without it, draw_vehicle has done these already. The return value is
// false only when the vehicle has no interior model.
bool opengl_renderer::Render_lowpoly(TDynamicObject& vehicle, double distance, bool own_transform, bool translucent)
{
    if (vehicle.InteriorModel == nullptr)
    {
        return false;
    }
    if (own_transform)
    {
        vehicle.PrepareForRender(distance);
        OpenGLMatrices.push_matrix();
        OpenGLMatrices.translate(relative(vehicle.Position + vehicle.ModelOffset, m_renderpass.camera_position));
        OpenGLMatrices.multiply(model_axes(vehicle));
        m_specular = true;
    }
    auto const shade = vehicle.EnvironmentShade > 0.f ? vehicle.EnvironmentShade : 1.f;
    if (translucent)
    {
        if (vehicle.MainModel != nullptr)
        {
            walk_model(*vehicle.MainModel, &vehicle.Skins, distance, true);
        }
    }
    else
    {
        m_sunlight.apply_intensity(renderer_opengl::interior_light_level(
            vehicle.EnvironmentShade, static_cast<float>(Global.daylight_level), Global.overcast));
        walk_model(*vehicle.InteriorModel, &vehicle.Skins, distance, false);
        // the load model stands where the vehicle's preparation put it
        if (vehicle.LoadModel != nullptr)
        {
            walk_model(*vehicle.LoadModel, &vehicle.Skins, distance, false);
        }
        // Back to the vehicle's shade, not to full sunlight, because draw_vehicle goes on to draw
        // the outside with it. When standing alone, a shade that dimmed the light is lifted
        // further below.
        m_sunlight.apply_intensity(shade);
    }
    if (own_transform)
    {
        m_specular = false;
        if (vehicle.EnvironmentShade > 0.f)
        {
            m_sunlight.apply_intensity(1.f);
        }
        OpenGLMatrices.pop_matrix();
        if (vehicle.VisualChanged)
        {
            vehicle.ResetVisualState();
        }
    }
    return true;
}

void opengl_renderer::Render_interior(bool translucent)
{
    if (translucent)
    {
        return;
    }
    for (auto* vehicle : renderer_opengl::user_unit(player_vehicle))
    {
        auto const offset = (vehicle->Position - m_renderpass.camera_position) / static_cast<double>(Global.zoom_factor);
        Render_lowpoly(*vehicle, glm::dot(offset, offset), true, false);
    }
}

// Draws the vehicle that Render_translucent_cells leaves out while the camera rides in it. There
// is no check for free flight here: called then, it would blend the vehicle a second time.
void opengl_renderer::Render_player_vehicle_translucent()
{
    if (player_vehicle != nullptr)
    {
        Render_Alpha(*player_vehicle);
    }
}

// --- the sky and the weather ---

bool opengl_renderer::Render_environment()
{
    auto& environment = simulation::Environment;
    // Worked out before the wireframe return, so the shadow colour stays current even when no sky
    // is drawn.
    m_shadowcolor = renderer_opengl::shadow_colour(static_cast<float>(environment.sun.elevation()),
                                                   static_cast<float>(environment.moon.elevation()), Global.overcast);
    if (Global.wireframe)
    {
        return false;
    }
    bind_material(null_material_handle);
    glDisable(GL_LIGHTING);
    // The sky neither tests nor writes depth. It must be drawn before the scenery, which then
    // covers it at any distance, so the dome's scale of 500 does not limit how far the world
    // reaches.
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);

    // the dome is seen from inside
    glDisable(GL_CULL_FACE);
    OpenGLMatrices.push_matrix();
    OpenGLMatrices.multiply(glm::scale(glm::mat4(1.f), glm::vec3(500.f)));
    {
        auto const& dome = environment.dome;
        sky_dome_lists lists;
        lists.vertices = dome.vertices();
        lists.indices = dome.indices();
        lists.colours = dome.colours();
        lists.colours_changed = &environment.dome.dirty;
        m_skydomerenderer.update(lists);
        m_skydomerenderer.render();
    }
    if (Global.usevbo)
    {
        // The dome is drawn by its own renderer and not through the geometry banks, so the banks
        // are reset before the star and cloud models are drawn from them.
        gfx::opengl_vbogeometrybank::reset();
    }
    OpenGLMatrices.pop_matrix();

    // the stars, turning with the hour
    if (environment.stars.model != nullptr)
    {
        OpenGLMatrices.push_matrix();
        OpenGLMatrices.multiply(renderer_opengl::star_sphere_turn(environment.stars.latitude, Global.day_angle));
        glPointSize(2.f);
        // Only the opaque walk is needed, as draw_submodel ignores stars in the other, and it also
        // holds them back until daylight is low enough.
        walk_model(*environment.stars.model, nullptr, 1.0, false);
        glPointSize(3.f);
        OpenGLMatrices.pop_matrix();
    }

    // the sun and the moon, added to the sky
    glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT);
    // The usual test against 0.5 would cut a weak sun or moon out entirely, for example the sun at
    // an alpha of 0.25.
    glDisable(GL_ALPHA_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    // Only the rotation is kept, as directions must not be shifted by the camera's position. It
    // has to be read here, before the quads replace the matrix with identity.
    auto const view = glm::mat3(OpenGLMatrices.data(opengl_matrix_stacks::modelview));
    auto const diffuse = GL_TEXTURE0 + static_cast<GLenum>(m_diffusetextureunit);
    // a camera-facing quad at the direction, its corners (-s, s), (-s, -s), (s, s), (s, -s) with the coordinates
    auto const quad = [&](glm::vec3 const& direction, float size, std::array<glm::vec2, 4> const& coordinates) {
        OpenGLMatrices.push_matrix();
        OpenGLMatrices.load_identity();
        OpenGLMatrices.translate(view * direction);
        std::array<glm::vec2, 4> const corners{glm::vec2(-size, size), glm::vec2(-size, -size), glm::vec2(size, size),
                                               glm::vec2(size, -size)};
        glBegin(GL_TRIANGLE_STRIP);
        for (std::size_t corner = 0; corner < 4; ++corner)
        {
            glMultiTexCoord2f(diffuse, coordinates[corner].x, coordinates[corner].y);
            glVertex3f(corners[corner].x, corners[corner].y, 0.f);
        }
        glEnd();
        OpenGLMatrices.pop_matrix();
    };
    if (!m_isATI)
    {
        auto const elevation = static_cast<float>(environment.sun.elevation());
        bind_texture_default(m_suntexture);
        opengl_color_cache::set(glm::vec4(renderer_opengl::sun_colour(elevation),
                                          renderer_opengl::legacy_sun_alpha(Global.overcast, Global.fog_end)));
        // The sun shrinks as it climbs, from a half size of 0.0325 at the horizon to 0.0275
        // overhead, with 0.03 at 45 degrees. The moon below does the same between 0.016 and
        // 0.0135.
        auto const e = std::clamp(elevation, 0.f, 90.f) / 90.f;
        quad(environment.sun.direction(), (1.f - e) * 0.0325f + e * 0.0275f,
             std::array<glm::vec2, 4>{glm::vec2(1.f, 1.f), glm::vec2(1.f, 0.f), glm::vec2(0.f, 1.f), glm::vec2(0.f, 0.f)});

        bind_texture_default(m_moontexture);
        auto const moon_sun = glm::dot(environment.moon.direction(), environment.sun.direction());
        auto const alpha =
            renderer_opengl::legacy_moon_alpha(static_cast<float>(Global.daylight_level), moon_sun, Global.fog_end);
        opengl_color_cache::set(glm::vec4(1.f, 0.9490196f, 0.90588236f, alpha));
        auto const moon_e = std::clamp(static_cast<float>(environment.moon.elevation()), 0.f, 90.f) / 90.f;
        // The phase selects one of the cells, each a third of the texture wide and high. The
        // returned point is the cell's upper left corner, so u grows from it and v falls: (0.333,
        // 1) covers u up to 0.666 and v down to 0.667.
        m_moonatlascell = renderer_opengl::moon_atlas_cell(environment.moon.phase());
        auto const u = m_moonatlascell.x;
        auto const v = m_moonatlascell.y;
        quad(environment.moon.direction(), (1.f - moon_e) * 0.016f + moon_e * 0.0135f,
             std::array<glm::vec2, 4>{glm::vec2(u, v), glm::vec2(u, v - 0.333f), glm::vec2(u + 0.333f, v),
                                      glm::vec2(u + 0.333f, v - 0.333f)});
    }
    glPopAttrib();
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    opengl_color_cache::reset();
    glEnable(GL_CULL_FACE);

    // OpenGL transforms a light's position by the modelview matrix at the moment it is set. This
    // must therefore come after the sky's own matrices are popped, with only the camera's left.
    m_sunlight.apply_position();
    m_sunlight.apply_intensity();

    // the clouds, lit by the sky's colour and the sun's by the overcast, in the sun's light alone
    if (auto* clouds = environment.sky.model; clouds != nullptr)
    {
        // The bound is inclusive, because light 0 is the sun and the others follow it. All are
        // switched off and the sun alone is switched on again; nothing later in this method turns
        // the others back on.
        for (std::size_t light = 0; light <= m_lights.size(); ++light)
        {
            glDisable(GL_LIGHT0 + static_cast<GLenum>(light));
        }
        glEnable(GL_LIGHTING);
        glEnable(GL_LIGHT0);
        auto const elevation = static_cast<float>(environment.sun.elevation());
        // The sun's colour has a share in the clouds only near the horizon: a quarter at elevation
        // 0, an eighth at 6 degrees on either side, and none from 12 degrees on.
        auto const sun_share = 0.25f * (1.f - std::clamp(std::abs(elevation), 0.f, 12.f) / 12.f);
        auto const overcast = Global.overcast;
        // Darkens the clouds with the weather: 1 at no overcast, 0.675 at 1 and 0.35 at 2.
        auto const cover = 1.f - 0.5f * overcast + 0.5f * overcast * 0.35f;
        glm::vec4 const ambient(((environment.dome.average_colour() * 8.f / 6.f) * (1.f - sun_share) +
                                 sun_share * renderer_opengl::sun_colour(elevation)) *
                                    cover * 0.5f,
                                1.f);
        glLightModelfv(GL_LIGHT_MODEL_AMBIENT, glm::value_ptr(ambient));
        walk_model(*clouds, nullptr, 100.0, false);
        if ((clouds->flags & 0x20200020u) != 0)
        {
            walk_model(*clouds, nullptr, 100.0, true);
        }
        glLightModelfv(GL_LIGHT_MODEL_AMBIENT, glm::value_ptr(m_baseambient));
        glDisable(GL_LIGHTING);
    }

    glDepthMask(GL_TRUE);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_LIGHTING);
    return true;
}

// Draws rain or snow around the camera once overcast exceeds 1. The matrix gathers the tilt from
// wind and motion, the vehicle's pitch and, for rain, a random turn; it is popped at the end along
// with the restored GL states.
void opengl_renderer::Render_precipitation()
{
    if (Global.overcast <= 1.f)
    {
        return;
    }
    diffuse_unit_only();

    // White is mixed into the light by up to half: full daylight gives half light and half white,
    // and at zero daylight the light's own colour remains.
    auto const t = std::clamp(static_cast<float>(Global.daylight_level), 0.f, 1.f) * 0.5f;
    auto const light = (Global.daylight.ambient + Global.daylight.diffuse) * 0.5f;
    opengl_color_cache::set(light * (1.f - t) + glm::vec4(1.f) * t);

    OpenGLMatrices.push_matrix();
    auto const& precipitation = simulation::Environment.precipitation;
    // Half the wind less the camera's motion, which is the way the drops seem to drift past the
    // viewer. It gives the axis of the tilt in both cases, but its size sets the angle only in
    // free flight.
    auto const w = glm::vec3(0.5f * simulation::Environment.wind_vector) -
                   glm::vec3(precipitation.camera_motion_offset);
    auto const length = glm::length(w);
    auto const horizontal = std::sqrt(w.x * w.x + w.z * w.z);
    // a tilt needs a horizontal part: a vertical one has no axis to turn about
    if (length > 0.f && horizontal > 0.f)
    {
        // In free flight the tilt is 5 degrees per unit of drift, so it reaches the limit of 45 at
        // 9. In a vehicle it is a fifth of the speed in km/h: 100 km/h gives 20 degrees, and the
        // limit comes at 225.
        float angle = freefly ? length * 5.f
                              : (player_vehicle != nullptr && player_vehicle->Physics
                                     ? static_cast<float>(std::abs(player_vehicle->Physics->Velocity) * 3.6) * 0.2f
                                     : 0.f);
        angle = std::min(angle, 45.f);
        if (angle != 0.f)
        {
            // The axis is horizontal and at right angles to the drift: a drift of (4, 0, 0) turns
            // about (0, 0, 1).
            OpenGLMatrices.rotate(glm::radians(angle), glm::vec3(-w.z / length, 0.f, w.x / length));
        }
    }
    // in the cab it pitches with the vehicle
    if (!freefly && player_vehicle != nullptr)
    {
        if (auto const pitch = renderer_opengl::precipitation_pitch(*player_vehicle))
        {
            OpenGLMatrices.rotate(glm::radians(pitch->degrees), pitch->axis);
        }
    }
    if (Global.weather == "rain:")
    {
        // A new turn about the vertical on every call keeps the streaks from standing still as a
        // recognisable pattern. Other kinds of weather keep their orientation, so their movement
        // can be followed.
        OpenGLMatrices.rotate(glm::radians(static_cast<float>(random_between_local(0.0, 1.0)) * 360.f),
                              glm::vec3(0.f, 1.f, 0.f));
    }
    glDisable(GL_LIGHTING);
    // Drops write no depth, so they cannot hide one another or anything drawn after them.
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    m_precipitationrenderer.update();
    m_precipitationrenderer.render(m_diffusetextureunit, precipitation.animation_offset);
    if (Global.usevbo)
    {
        gfx::opengl_vbogeometrybank::reset();
    }
    glEnable(GL_CULL_FACE);
    glDepthMask(GL_TRUE);
    glEnable(GL_LIGHTING);
    OpenGLMatrices.pop_matrix();
}
