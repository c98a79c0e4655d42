// What the passes draw of the world: the sections and cells of the region around the pass camera with their shapes,
// paths, wires, lines, scenery models and vehicles; the models' sub-model walks; the user's cab; the sky and the
// weather; and the lights they are lit by.
//
// Everything is drawn relative to the pass camera: each section, cell and object pushes a translation by its
// position minus the camera on the model-view stack, so that single-precision matrices keep their precision.
#include <algorithm>
#include <cmath>
#include <numeric>
#include <unordered_set>

#include <epoxy/gl.h>
#include <glm/gtc/matrix_transform.hpp>
#include <imgui.h>

#include "core/globals.h"
#include "core/random.h"
#include "physics/vehicle_parameters.h"
#include "model/anim_model.h"
#include "model/model3d.h"
#include "renderer/opengl/drawing_rules.h"
#include "renderer/opengl/matrix_stacks.h"
#include "renderer/opengl/opengl33_renderer.h"
#include "renderer/opengl/render_pass.h"
#include "renderer/opengl/submodel_walk.h"
#include "renderer/opengl/view_cameras.h"
#include "scene/region.h"
#include "simulation/world_environment.h"
#include "track/track.h"
#include "track/traction.h"
#include "ui/driver_mode.h"
#include "ui/driving_cameras.h"
#include "vehicle/dynamic_object.h"

namespace
{

constexpr double min_screen_size = 0.000009;
// The two masks share the low four bits and differ in 0x10 against 0x20. draw_submodel combines
// one of them with the node's flags and the model's mask, so a node flagged 0x10 alone can be
// drawn in the opaque walk but not in the translucent one.
constexpr std::uint32_t opaque_self = 0x1F;
constexpr std::uint32_t translucent_self = 0x2F;

glm::vec3 relative(glm::dvec3 const& point, glm::dvec3 const& camera)
{
    // Subtracts in double precision and narrows only the small difference. A float near 100000 has
    // steps of about 0.008, so narrowing first would make distant scenery jitter.
    return glm::vec3(point - camera);
}

// the shade the surroundings of a path give what is drawn on it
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

} // namespace

// --- measures ---

double opengl33_renderer::scaled_distance_squared(glm::dvec3 const& point) const
{
    // The shadow pass measures from the viewport's camera and not from the light's, so ranges and
    // levels of detail are chosen from the same place as in the viewport's own view.
    auto const& camera = m_renderpass.draw_mode == rendermode::shadows ? m_renderpass.viewport_camera_position
                                                                       : m_renderpass.camera_position;
    // Zooming in counts as coming closer: at a zoom of 2 an object 200 away is taken as 100 away,
    // giving 10000 before the division by heightbase. The result stays squared, so callers compare
    // it with squared ranges.
    auto const offset = (point - camera) / static_cast<double>(Global.zoom_factor);
    return glm::dot(offset, offset) / static_cast<double>(Global.heightbase);
}

bool opengl33_renderer::in_reach(double distance_squared, double range_min, double range_max, float radius) const
{
    // The range includes its minimum and excludes its maximum, so two versions of an object whose
    // ranges meet at one value are not both drawn there.
    if (distance_squared < range_min || distance_squared >= range_max)
    {
        return false;
    }
    // The margin of 250 goes on before squaring: a draw range of 1000 reaches to 1250, which is
    // 1562500 squared.
    auto const reach = static_cast<double>(m_renderpass.draw_range) + 250.0;
    if (distance_squared > reach * reach)
    {
        return false;
    }
    // A distance of zero is accepted first, which avoids dividing by it. Otherwise the squared
    // radius over the squared distance stands for size on the screen: with radius 1 and zoom 1 an
    // object passes up to a squared distance of about 111111, or 333.
    return distance_squared <= 0.0 ||
           static_cast<double>(radius) * radius * Global.zoom_factor / distance_squared >= min_screen_size;
}

bool opengl33_renderer::visible_from_pass(glm::dvec3 const& centre, float radius) const
{
    // The pass camera's volume is tested with positions relative to the camera, so the centre has
    // to be shifted before the call.
    return m_renderpass.pass_camera.visible(centre - m_renderpass.camera_position, radius);
}

void opengl33_renderer::count_draw(std::uint32_t draw_stats::*counter)
{
    // The caller names the counter by a pointer to member, so one function raises both that
    // counter and the total of draw calls.
    ++(m_renderpass.draw_stats.*counter);
    ++m_renderpass.draw_stats.drawcalls;
}

// --- the region ---

void opengl33_renderer::Render_region()
{
    // Emptied before the early returns. Render_translucent_cells works on the cell queue this
    // method leaves behind, so a pass without a region, or one that draws no scenery, must leave
    // it empty and not filled with an earlier pass's cells.
    m_sectionqueue.clear();
    m_cellqueue.clear();
    m_drawnvehicles.clear();
    auto* region = simulation::Region.get();
    if (region == nullptr)
    {
        return;
    }
    auto const mode = m_renderpass.draw_mode;
    if (mode == rendermode::pickcontrols || mode == rendermode::none)
    {
        return;
    }
    if (mode == rendermode::color)
    {
        // the animated sub-models not drawn since the last frame are forgotten
        m_submodelmotion.forget_before(m_framestamp);
    }
    auto const& camera = m_renderpass.camera_position;
    // Sections are 1000 units wide, and the reach is rounded up to whole sections: a scaled range
    // of 1500 gives 2, so up to 5 by 5 sections round the camera are looked at.
    auto const reach = static_cast<int>(std::ceil(Global.heightbase * m_renderpass.draw_range / 1000.f));
    // World coordinate 0 falls in column 250. The floor matters below zero: x = -1 gives 249.999
    // and so column 249, the neighbour of column 250.
    auto const ix = static_cast<int>(std::floor(camera.x / 1000.0 + 250.0));
    auto const iz = static_cast<int>(std::floor(camera.z / 1000.0 + 250.0));
    // The start is clamped to 0 and the loop condition stops at the grid's edge, so a camera near
    // or beyond the border visits just the slots that exist. A slot may still hold no section,
    // hence the null test below.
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
    // Has to run before Render_cells, because it fills the cell queue from the visible sections.
    Render_sections();
    if (mode == rendermode::color && Global.editor_active && !m_viewports.empty() &&
        m_current_viewport == m_viewports.front().get())
    {
        // the depth holds the ground and the shapes alone yet: a model dragged in the editor lands on what lies
        // under the cursor, never on its own faces
        resolve_mouse_world_position();
    }
    if (mode != rendermode::reflections || Global.gfx_reflections_fidelity > 0)
    {
        Render_cells();
    }
}

void opengl33_renderer::Render_sections()
{
    auto const mode = m_renderpass.draw_mode;
    auto const& camera = m_renderpass.camera_position;
    if (mode == rendermode::pickscenery)
    {
        // Black marks ground that is no pick item: items are coloured from number 1 upwards. The
        // ground is still drawn, so that it hides items behind it.
        m_modelubodata.param[0] = glm::vec4(0.f, 0.f, 0.f, 1.f);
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
                // Section shapes skip the range test; the visibility test on the whole section has
                // already decided for them.
                Render_shape(shape, true);
            }
            OpenGLMatrices.pop_matrix();
        }
        if (mode == rendermode::reflections && Global.gfx_reflections_fidelity == 0)
        {
            // The lowest reflection setting shows section shapes alone. Skipping the cells here
            // leaves the queue without entries for this pass.
            continue;
        }
        for (auto& cell : section->cells)
        {
            if (cell.has_content && visible_from_pass(cell.area.center, cell.area.radius))
            {
                auto const offset = cell.area.center - camera;
                // The key is the plain squared distance, without zoom or heightbase. It serves the
                // sort in Render_translucent_cells; the opaque walk takes the cells in the order
                // found.
                m_cellqueue.emplace_back(glm::dot(offset, offset), &cell);
            }
        }
    }
}

void opengl33_renderer::Render_cells()
{
    auto const mode = m_renderpass.draw_mode;
    auto const& camera = m_renderpass.camera_position;
    for (auto& [distance, cell] : m_cellqueue)
    {
        cell->update_animated_tracks(m_framestamp);
        OpenGLMatrices.push_matrix();
        OpenGLMatrices.translate(relative(cell->area.center, camera));
        if (mode == rendermode::pickscenery)
        {
            // Reset for each cell, because Render_path_picks leaves the colour of its last path in
            // this parameter and the next cell's shapes would be picked as that path.
            m_modelubodata.param[0] = glm::vec4(0.f, 0.f, 0.f, 1.f);
        }
        for (auto& shape : cell->shapes_opaque)
        {
            Render_shape(shape, false);
        }
        if (mode == rendermode::color || mode == rendermode::shadows)
        {
            Render_paths(*cell);
        }
        else if (mode == rendermode::pickscenery)
        {
            Render_path_picks(*cell);
        }
        OpenGLMatrices.pop_matrix();
    }
    // A second walk outside the cells' translation: models and vehicles push their own offset from
    // the camera, so drawing them inside the first loop would shift them twice.
    for (auto& [distance, cell] : m_cellqueue)
    {
        bool const instances = mode != rendermode::reflections || Global.gfx_reflections_fidelity > 0;
        // Vehicles appear in reflections from fidelity 2 on, one step later than scenery models.
        // The scenery pick pass draws none, so a vehicle is not picked there.
        bool const vehicles =
            (mode == rendermode::color || mode == rendermode::shadows) ||
            (mode == rendermode::reflections && Global.gfx_reflections_fidelity >= 2);
        if (instances)
        {
            for (auto* instance : cell->instances_opaque)
            {
                if (mode == rendermode::pickscenery)
                {
                    // The colour is chosen before the item is listed. With three items listed this
                    // instance gets number 4, and render_instance then appends it as the fourth.
                    // An instance rejected by its visibility or range test is not appended, so the
                    // next one takes the same number.
                    m_modelubodata.param[0] =
                        glm::vec4(pick_color(m_picksceneryitems.size() + 1), 1.f);
                }
                Render(*instance);
            }
        }
        if (vehicles)
        {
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

void opengl33_renderer::Render_shape(scene::shape_node& shape, bool ignore_range)
{
    auto const mode = m_renderpass.draw_mode;
    if (!ignore_range)
    {
        double distance = 0.0;
        if (mode == rendermode::reflections)
        {
            auto const offset = shape.area.center - m_renderpass.camera_position;
            // Reflections add 62500, the square of 250, to the plain squared distance. An object
            // at the camera is ranged as if it were 250 away, which selects the versions meant for
            // a distance.
            distance = glm::dot(offset, offset) + 62500.0;
        }
        else
        {
            distance = scaled_distance_squared(shape.area.center);
        }
        if (distance < shape.range_squared_min || distance >= shape.range_squared_max)
        {
            return;
        }
    }
    switch (mode)
    {
    case rendermode::color:
    case rendermode::reflections:
        bind_material(shape.material, nullptr, &shape.lighting);
        break;
    case rendermode::shadows:
        // A material ranked above the cutoff casts no shadow. Returning here skips the draw and
        // the counter; a shape without a material passes.
        if (shape.material != null_material_handle &&
            m_materials.material(shape.material).shadow_rank() > Global.gfx_shadow_rank_cutoff)
        {
            return;
        }
        bind_shadow_material(shape.material);
        break;
    case rendermode::pickcontrols:
    case rendermode::pickscenery:
        // The pick colour is not set here: it is whatever the caller last put into param[0].
        m_pick_shader->bind();
        break;
    default:
        return;
    }
    draw(shape.geometry);
    count_draw(&draw_stats::shapes);
}

void opengl33_renderer::Render_paths(scene::cell& cell)
{
    auto const mode = m_renderpass.draw_mode;
    bool const shadows = mode == rendermode::shadows;
    if (shadows)
    {
        // Path surfaces seen from the light's side may show their backs, and with culling on those
        // would cast nothing. The early returns below leave the lambdas only, so the enable at the
        // end is reached.
        glDisable(GL_CULL_FACE);
    }
    auto const visible_path = [&](TTrack const& path) {
        return path.visible && visible_from_pass(path.area.center, static_cast<scene::basic_node&>(const_cast<TTrack&>(path)).radius());
    };
    // in the shadow pass only what stands 0.35 m or more off the ground casts a shadow
    auto const casts_shadow = [](TTrack const& path, bool second) {
        if (std::abs(path.bed_height) < 0.35f)
        {
            return false;
        }
        if (!second)
        {
            // The first material casts a shadow for roads alone. The second does so for everything
            // but rail paths of a type other than normal.
            return (path.category & category_road) != 0;
        }
        return !((path.category & category_rail) != 0 && path.type != track_normal);
    };
    auto const draw_material = [&](TTrack& path, material_handle material,
                                   std::vector<gfx::geometry_handle> const& geometry, bool second) {
        if (material == null_material_handle || geometry.empty())
        {
            return;
        }
        if (shadows)
        {
            // The height is taken without its sign: a bed at -0.5 passes this test and one at 0.2
            // does not. The shadow branch sets no light, since it draws depth with its own
            // material binding.
            if (!casts_shadow(path, second) ||
                m_materials.material(material).shadow_rank() > Global.gfx_shadow_rank_cutoff)
            {
                return;
            }
            bind_shadow_material(material);
            draw_range(geometry.begin(), geometry.end());
            return;
        }
        auto const light = environment_light(path.environment);
        // A path in a canyon is drawn at 0.4 and one in a tunnel at 0.2 of the sunlight. The
        // intensity is shared state, so it goes back to 1 after the draw; otherwise the following
        // paths would be shaded too.
        if (light != 1.f)
        {
            setup_sunlight_intensity(light);
        }
        bind_material(material);
        draw_range(geometry.begin(), geometry.end());
        if (path.environment != environment_flat && light != 1.f)
        {
            setup_sunlight_intensity(1.f);
        }
    };
    // All first materials of the cell are drawn before any second one. The path counter rises in
    // this loop alone, so a path that has both is counted once.
    for (auto* path : cell.paths)
    {
        if (path->material_1 != null_material_handle && !path->geometry_1.empty() && visible_path(*path))
        {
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

void opengl33_renderer::Render_path_picks(scene::cell& cell)
{
    for (auto* path : cell.paths)
    {
        bool const drawable = (path->material_1 != null_material_handle && !path->geometry_1.empty()) ||
                              (path->material_2 != null_material_handle && !path->geometry_2.empty());
        if (!drawable || !path->visible || !visible_from_pass(path->area.center, static_cast<scene::basic_node*>(path)->radius()))
        {
            continue;
        }
        // As with the instances, the number is taken before the push, so it is the item's index
        // plus one. Both geometries share it, and a click on either finds the same path.
        m_modelubodata.param[0] = glm::vec4(pick_color(m_picksceneryitems.size() + 1), 1.f);
        count_draw(&draw_stats::paths);
        m_picksceneryitems.push_back(path);
        m_pick_shader->bind();
        if (!path->geometry_1.empty())
        {
            draw_range(path->geometry_1.begin(), path->geometry_1.end());
        }
        if (!path->geometry_2.empty())
        {
            draw_range(path->geometry_2.begin(), path->geometry_2.end());
        }
    }
}

void opengl33_renderer::Render_translucent_cells()
{
    m_drawnvehiclesalpha.clear();
    // Blending needs the farthest things first. The queue is sorted from near to far and walked
    // backwards. It is the queue Render_region left, so that has to have run for the same pass and
    // camera.
    std::sort(m_cellqueue.begin(), m_cellqueue.end(),
              [](auto const& a, auto const& b) { return a.first < b.first; });
    auto const& camera = m_renderpass.camera_position;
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
    // Models and vehicles place themselves, so this walk has no cell translation. It follows all
    // the cells' shapes, which means the order from far to near holds within each of the three
    // walks and not across them.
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
                Render_Alpha(*vehicle);
            }
        }
    }
    // Wires and lines come last and lie relative to their cell's centre, so the translation is
    // pushed again.
    for (auto entry = m_cellqueue.rbegin(); entry != m_cellqueue.rend(); ++entry)
    {
        auto* cell = entry->second;
        if (cell->traction.empty() && cell->lines.empty())
        {
            continue;
        }
        OpenGLMatrices.push_matrix();
        OpenGLMatrices.translate(relative(cell->area.center, camera));
        for (auto* wire : cell->traction)
        {
            Render_Alpha(*wire);
        }
        for (auto& lines : cell->lines)
        {
            Render_Alpha(lines);
        }
        OpenGLMatrices.pop_matrix();
    }
}

void opengl33_renderer::Render_Alpha(TTraction& wire)
{
    auto const distance = scaled_distance_squared(wire.area.center);
    if (distance < wire.range_squared_min || distance >= wire.range_squared_max || !wire.visible ||
        wire.wire_type == 0 || (wire.wire_flags & 128) != 0 || wire.geometry == gfx::null_handle ||
        !visible_from_pass(wire.area.center, wire.radius()))
    {
        return;
    }
    auto const radius = wire.radius();
    // The apparent width shrinks with the distance from the wire's near end. The second operand of
    // the maximum keeps the divisor at 1 or more: with radius 20 and thickness 1, a wire at 110
    // gets 20 / (110 - 10) = 0.2, while one at the camera is divided by 11.
    auto const width = wire.wire_thickness * 20.f /
                       std::max(static_cast<float>(std::sqrt(distance)) - radius / 2.f, radius / 2.f + 1.f);
    if (m_widelines_supported)
    {
        // A line is not drawn thinner than one pixel. In the same example the sum is 0.02 + 0.1
        // and is raised to 1; the thinness shows as an alpha of 0.2 instead, so distant wires
        // fade.
        glLineWidth(std::clamp(wire.wire_thickness * radius / 1000.f + width / 2.f, 1.f, 1.75f));
    }
    m_modelubodata.param[0] = glm::vec4(wire.WireColor(), std::min(width, 1.f));
    if (m_renderpass.draw_mode == rendermode::shadows)
    {
        m_shadow_shader->bind();
    }
    else
    {
        m_line_shader->bind();
    }
    // the wire lies relative to its cell's centre, which the walk translated to
    draw(wire.geometry);
    count_draw(&draw_stats::traction);
    if (m_widelines_supported)
    {
        // The width is context state, so it goes back to 1 for lines drawn elsewhere.
        glLineWidth(1.f);
    }
}

void opengl33_renderer::Render_Alpha(scene::lines_node& lines)
{
    auto const distance = scaled_distance_squared(lines.area.center);
    if (distance < lines.range_squared_min || distance >= lines.range_squared_max ||
        lines.geometry == gfx::null_handle)
    {
        return;
    }
    auto const radius = lines.area.radius;
    // A line without a width of its own keeps full opacity at any distance, and the clamp below
    // gives it one pixel. Others fade like the wires, from a factor of 10 in place of 20 and up to
    // 8 pixels wide.
    auto const width =
        lines.line_width > 0.f
            ? lines.line_width * 10.f /
                  std::max(static_cast<float>(std::sqrt(distance)) - radius / 2.f, radius / 2.f + 1.f)
            : 1.f;
    if (m_widelines_supported)
    {
        glLineWidth(std::clamp(lines.line_width * radius / 1000.f + width / 2.f, 1.f, 8.f));
    }
    // The lines are not lit by direction: their diffuse colour is scaled by the ambient sunlight,
    // which lets them darken with the surroundings.
    auto const colour = glm::vec3(lines.lighting.diffuse) * glm::vec3(m_sunlight.ambient);
    m_modelubodata.param[0] = glm::vec4(colour, std::min(width, 1.f));
    if (m_renderpass.draw_mode == rendermode::shadows)
    {
        m_shadow_shader->bind();
    }
    else
    {
        m_line_shader->bind();
    }
    draw(lines.geometry);
    count_draw(&draw_stats::lines);
    if (m_widelines_supported)
    {
        glLineWidth(1.f);
    }
}

// --- models ---

void opengl33_renderer::Render(TAnimModel& instance)
{
    render_instance(instance, false);
}

void opengl33_renderer::Render_Alpha(TAnimModel& instance)
{
    render_instance(instance, true);
}

void opengl33_renderer::render_instance(TAnimModel& instance, bool translucent)
{
    auto const mode = m_renderpass.draw_mode;
    if (!instance.visible || !visible_from_pass(instance.area.center, instance.radius()))
    {
        return;
    }
    double distance = 0.0;
    if (mode == rendermode::reflections)
    {
        auto const offset = instance.area.center - m_renderpass.camera_position;
        auto const range = static_cast<double>(Global.gfx_reflections_range_instances);
        // The reflection range is compared with the true distance, before the 62500 is added for
        // the choice of detail.
        if (glm::dot(offset, offset) > range * range)
        {
            return;
        }
        distance = glm::dot(offset, offset) + 62500.0;
    }
    else
    {
        distance = scaled_distance_squared(instance.area.center);
    }
    if (!in_reach(distance, instance.range_squared_min, instance.range_squared_max, instance.radius()))
    {
        return;
    }
    if (!translucent && mode == rendermode::pickscenery)
    {
        // Listed only after the visibility and range tests and only in the opaque call, which
        // keeps the list in step with the number Render_cells coloured this instance with.
        m_picksceneryitems.push_back(&instance);
    }
    if (!translucent)
    {
        // Animation runs in the opaque call alone, so drawing the translucent parts afterwards
        // does not advance it again. Prepare runs in both, as the model's nodes may have been set
        // for another instance in between.
        instance.Animate(m_framestamp);
    }
    instance.Prepare();
    if (instance.model == nullptr)
    {
        return;
    }
    // The text is handed to draw_text through a static pointer. It is cleared after the walk, or
    // the next model with text nodes would show this instance's text.
    TSubModel::currentText = instance.displayText.empty() ? nullptr : &instance.displayText;
    render_model(*instance.model, &instance.skinSet, distance, relative(instance.area.center, m_renderpass.camera_position),
                 instance.angles, translucent);
    TSubModel::currentText = nullptr;
    if (!translucent)
    {
        ++m_renderpass.draw_stats.models;
    }
}

bool opengl33_renderer::render_model(TModel3d& model, skin_set const* skins, double distance,
                                     glm::vec3 const& offset, glm::vec3 const& angles, bool translucent)
{
    OpenGLMatrices.push_matrix();
    OpenGLMatrices.translate(offset);
    // The turns follow the translation, so the model turns about its own origin. The order y, x, z
    // is part of the meaning of the angles: with two of them non-zero another order gives another
    // stance.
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

bool opengl33_renderer::walk_model(TModel3d& model, skin_set const* skins, double distance, bool translucent)
{
    // Without skins a fixed flag word stands in for the skin set's flags. The word decides both
    // whether the model is walked at all and which nodes the mask lets through.
    std::uint32_t const word = skins != nullptr ? static_cast<std::uint32_t>(skins->SkinFlags) : 0x30300030u;
    if (!renderer_opengl::model_walked(model.flags, word, translucent) || model.root == nullptr)
    {
        return false;
    }
    auto const mask = renderer_opengl::walk_mask(word, translucent);
    // The walk's context lives in a member and is read by draw_submodel, draw_spot_light and
    // resolved_material. It is overwritten and not restored, so one model's walk must end before
    // the next begins.
    m_currentmodel = {mask, distance, &model, skins};
    walk_submodels(model.root, translucent, true);
    return true;
}

void opengl33_renderer::walk_submodels(TSubModel* first, bool translucent, bool with_siblings)
{
    // the next frame's matrix of a node's children is the node's own until the walk leaves it; an animated node
    // adds the motion its animation makes by the next frame (the colour pass's motion blur reads it)
    struct future_kept
    {
        // A reference into the uniform data, so that restoring it changes what the next draw
        // uploads. The walk saves a copy when it enters a node and puts it back when it leaves.
        glm::mat4& future;
        renderer_opengl::submodel_motion* motion;
        int frame;
        using state = glm::mat4;
        state save() const { return future; }
        void restore(state const& Kept) const { future = Kept; }
        void animated(TSubModel& Node, glm::mat4 const& Before) const
        {
            if (motion == nullptr)
            {
                return;
            }
            auto const& top = OpenGLMatrices.data(opengl_matrix_stacks::modelview);
            // The inverse of the matrix before the animation times the one after it leaves the
            // animation's own transform. It is looked up by node and instance, since several
            // instances can share one model's nodes.
            auto const next =
                motion->motion(&Node, TSubModel::currentInstance, glm::inverse(Before) * top, frame);
            // The step is given in the node's axes, while the future matrix acts on view-space
            // positions. Wrapping the step in the node's matrix and its inverse carries it from
            // the one into the other.
            future = future * top * next * glm::inverse(top);
        }
    };
    // Motion is recorded in the colour pass alone. The null pointer in other passes makes animated
    // return at once, so they neither record a step nor move the future matrix.
    auto* motion = m_renderpass.draw_mode == rendermode::color ? &m_submodelmotion : nullptr;
    renderer_opengl::walk_submodel_tree(
        first, m_currentmodel.mask, m_currentmodel.distance, translucent, with_siblings,
        [&](TSubModel& Node) { draw_submodel(Node, translucent); }, [&](TSubModel& Node) { draw_text(Node); },
        future_kept{m_modelubodata.future, motion, m_framestamp});
}

void opengl33_renderer::draw_text(TSubModel& node)
{
    if (TSubModel::currentText == nullptr)
    {
        return;
    }
    // Each glyph is walked as a tree of its own without its siblings; with them, one letter would
    // bring the other glyphs chained after it. The walk comes back into walk_submodels, in the
    // translucent mode.
    renderer_opengl::walk_text_glyphs(node, *TSubModel::currentText,
                                      [&](TSubModel& Glyph) { walk_submodels(&Glyph, true, false); });
}

void opengl33_renderer::draw_submodel(TSubModel& node, bool translucent)
{
    auto const mode = m_renderpass.draw_mode;
    if (node.type == submodel_type::free_spotlight)
    {
        // Light cones and glare blend over what is already drawn, so they wait for the translucent
        // walk and appear in no other pass.
        if (translucent && mode == rendermode::color)
        {
            draw_spot_light(node);
        }
        return;
    }
    if (node.type == submodel_type::stars)
    {
        // Stars are points drawn in the opaque walk. They and the spot lights are handled before
        // the general test, which would judge them by flags meant for meshes.
        if (!translucent && (mode == rendermode::color || mode == rendermode::reflections))
        {
            draw_stars(node);
        }
        return;
    }
    auto const self_bits = translucent ? translucent_self : opaque_self;
    // The comparison relies on the order of the enum: types from transform onwards have no mesh
    // drawn here. The flags then have to agree with the model's mask and with the walk's own bits.
    if (node.type >= submodel_type::transform || (node.flags & m_currentmodel.mask & self_bits) == 0 ||
        node.geometry == gfx::null_handle)
    {
        return;
    }
    // Reflections and both pick passes draw no translucent parts, so glass does not block a click
    // on what lies behind it.
    if (translucent && mode != rendermode::color && mode != rendermode::shadows)
    {
        return;
    }
    auto const material = resolved_material(node);
    switch (mode)
    {
    case rendermode::color:
    case rendermode::reflections:
    {
        // a light fading in or out is drawn see-through in the opaque walk, which goes on opaque after it
        bool const fading = !translucent && node.lightLevel < 1.f;
        if (fading)
        {
            setup_drawing(true);
        }
        bind_material(material, &node);
        // The node glows once daylight falls below its own level: with a level of 0.5 it is lit at
        // daylight 0.3 and not at 0.6. The emission is cleared after the draw because the uniform
        // data is shared with the next one.
        if (node.selfIllumination > 0.f && Global.daylight_level < node.selfIllumination)
        {
            m_modelubodata.emission = node.selfIllumination;
        }
        draw(node.geometry);
        m_modelubodata.emission = 0.f;
        if (fading)
        {
            setup_drawing(false);
        }
        break;
    }
    case rendermode::shadows:
        if (material != null_material_handle &&
            m_materials.material(material).shadow_rank() > Global.gfx_shadow_rank_cutoff)
        {
            return;
        }
        bind_shadow_material(material);
        draw(node.geometry);
        break;
    case rendermode::pickcontrols:
        if (node.control)
        {
            m_pick_surface_shader->bind();
            // Surfaces that take a position inside them are numbered downwards in red: the first
            // gets 1, the second 254/255. The size is read before the push, so the colour matches
            // the item's index.
            m_modelubodata.param[0] =
                glm::vec4(1.f - static_cast<float>(m_picksurfaceitems.size()) / 255.f, 0.f, 0.f, 1.f);
            m_picksurfaceitems.push_back(&node);
        }
        else
        {
            m_pick_shader->bind();
            // Here the push comes first, so the size already is the item's number and the first
            // control gets 1.
            m_pickcontrolsitems.push_back(&node);
            m_modelubodata.param[0] = glm::vec4(pick_color(m_pickcontrolsitems.size()), 1.f);
        }
        draw(node.geometry);
        break;
    case rendermode::pickscenery:
        m_pick_shader->bind();
        // Keeps the colour of the whole instance, set in Render_cells, so a click on any part
        // picks the model.
        draw(node.geometry);
        break;
    default:
        return;
    }
    count_draw(&draw_stats::submodels);
}

void opengl33_renderer::draw_stars(TSubModel& node)
{
    // Stars show only while daylight is below the node's level. The test also fails when the two
    // are equal.
    if (!(Global.daylight_level < node.selfIllumination) || node.geometry == gfx::null_handle)
    {
        return;
    }
    bind_material(node.material > 0 ? node.material : null_material_handle, &node);
    // the material's vertex shader turns the normals, which hold the stars' colours: the stars' own program
    m_stars_shader->bind();
    m_modelubodata.param[1].x = 8.f;
    draw(node.geometry);
    count_draw(&draw_stats::submodels);
}

void opengl33_renderer::draw_spot_light(TSubModel& node)
{
    // The distance is divided by maxDistanceSq below, so a light without a range stops here.
    if (node.geometry == gfx::null_handle || node.maxDistanceSq <= 0.f)
    {
        return;
    }
    auto const distance = static_cast<float>(m_currentmodel.distance);
    auto const share = distance / node.maxDistanceSq;
    auto const view = renderer_opengl::spot_light_view(OpenGLMatrices.data(opengl_matrix_stacks::modelview),
                                                       renderer_opengl::spot_origin_depth(share, -0.25f));
    node.cosView = view.cosine;
    // A larger cosine is closer to the beam's axis. From the falloff angle outwards the light
    // shows neither glare nor cone, though cosView has been stored by then.
    if (view.cosine <= node.cosFalloff)
    {
        return;
    }
    auto const spread = renderer_opengl::spot_spread(view.cosine, node.cosFalloff, node.cosHotspot);
    auto const colour = renderer_opengl::spot_colour(node);
    auto const daylight = static_cast<float>(Global.daylight_level);
    // The query holds the result of an earlier draw of this light's point. On the light's first
    // draw there is none, and the glare then shows without a condition.
    auto query = m_spotqueries.find(&node);
    bool const queried = query != m_spotqueries.end();

    // the glare, over everything but where its light was hidden in the last frame
    if (daylight < node.selfIllumination || Global.overcast > 1.f)
    {
        auto const strength = renderer_opengl::glare_strength(spread, Global.overcast, daylight);
        bool shown = strength > 0.f;
        bool conditional = false;
        if (shown && queried)
        {
            if (Global.gfx_usegles)
            {
                // OpenGL ES has no conditional rendering, so the count is read back. A result that
                // has not arrived counts as hidden, whereas the desktop path with GL_QUERY_NO_WAIT
                // draws in that case.
                auto const passed = query->second->result();
                shown = passed.has_value() && *passed != 0;
            }
            else
            {
                glBeginConditionalRender(query->second->id(), GL_QUERY_NO_WAIT);
                conditional = true;
            }
        }
        if (shown)
        {
            // The glare lies over the scene and adds light, hence no depth test and additive
            // blending. The query above takes over the hiding that the depth test would do. Both
            // states go back before the cone is drawn.
            glDisable(GL_DEPTH_TEST);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE);
            OpenGLMatrices.push_matrix();
            // The origin is already in view space, so the stack starts from identity; the camera's
            // turn would otherwise apply twice. The billboard keeps facing the viewer and only
            // rolls with its place on the screen.
            OpenGLMatrices.load_identity();
            OpenGLMatrices.translate(view.origin);
            OpenGLMatrices.rotate(std::atan2(view.origin.y, view.origin.x), glm::vec3(0.f, 0.f, 1.f));
            m_billboard_shader->bind();
            bind_texture(0, m_commontextures[0]);
            m_modelubodata.param[0] = glm::vec4(colour, strength * node.lightLevel);
            draw(m_billboardgeometry);
            count_draw(&draw_stats::submodels);
            OpenGLMatrices.pop_matrix();
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            glEnable(GL_DEPTH_TEST);
        }
        if (conditional)
        {
            glEndConditionalRender();
        }
    }

    // the cone: a point at the light, its halo first in heavy overcast
    auto const cone = renderer_opengl::spot_cone_strength(spread, distance, node.maxDistanceSq, Global.overcast);
    if (cone.strength <= 0.f)
    {
        return;
    }
    OpenGLMatrices.push_matrix();
    OpenGLMatrices.load_identity();
    OpenGLMatrices.translate(view.origin);
    m_freespot_shader->bind();
    auto const fog_density = m_modelubodata.fog_density;
    m_modelubodata.emission = 1.f;
    // Lights carry further than the surroundings in fog, so a density of their own replaces the
    // current one for these draws: a fog range of 100 gives 1/500 and one of 2000 gives 1/4000.
    // The saved value returns at the end.
    m_modelubodata.fog_density = 1.f / std::max(2.f * m_fogrange, 500.f);
    auto const alpha = std::min(cone.strength, 1.f) * node.lightLevel;
    // the light's own vertex stands at its origin
    auto const point = [&](float size, float point_alpha) {
        m_modelubodata.param[0] = glm::vec4(colour, point_alpha);
        m_modelubodata.param[1] = glm::vec4(size, 0.f, 0.f, 0.f);
        draw(node.geometry);
        count_draw(&draw_stats::submodels);
    };
    if (Global.overcast > 1.f)
    {
        // Thicker fog widens the halo: fog ending at 1000 gives 0.5 and a factor of 1.5 * 0.5 +
        // 0.5 = 1.25, while from 2000 on the factor is 1. The halo stays outside the query, so its
        // larger point cannot make a hidden light count as visible.
        auto const clear = std::clamp(Global.fog_end / 2000.f, 0.f, 1.f);
        point(4.f * cone.size * std::max(Global.overcast, 1.f) * (1.5f * (1.f - clear) + clear), alpha * 0.5f);
    }
    if (!queried)
    {
        query = m_spotqueries.emplace(&node, std::make_unique<gl::query>(gl::query_target::any_samples_passed)).first;
    }
    // Brackets just the point itself, drawn with the depth test on. Its samples decide whether the
    // glare shows the next time this light is drawn.
    query->second->begin();
    point(4.f * cone.size, alpha);
    query->second->end();
    m_modelubodata.emission = 0.f;
    m_modelubodata.fog_density = fog_density;
    OpenGLMatrices.pop_matrix();
}

material_handle opengl33_renderer::resolved_material(TSubModel const& node) const
{
    if (node.material < 0)
    {
        // Negative numbers select a replaceable skin: -1 is entry 0, -2 entry 1. A model without
        // skins, or with too few, gets the null material.
        auto const skin = static_cast<std::size_t>(-node.material - 1);
        if (m_currentmodel.skins != nullptr && skin < m_currentmodel.skins->SkinMaterials.size())
        {
            return m_currentmodel.skins->SkinMaterials[skin];
        }
        return null_material_handle;
    }
    return node.material;
}

// --- vehicles ---

glm::mat4 opengl33_renderer::vehicle_orientation(TDynamicObject const& vehicle)
{
    // The vehicle's side, up and front vectors become the columns, so the model's x, y and z axes
    // turn into them. The zeros in w leave the position to the translation pushed before.
    glm::mat4 orientation(1.f);
    orientation[0] = glm::vec4(glm::vec3(vehicle.VectorSide), 0.f);
    orientation[1] = glm::vec4(glm::vec3(vehicle.VectorUp), 0.f);
    orientation[2] = glm::vec4(glm::vec3(vehicle.VectorFront), 0.f);
    return orientation;
}

TDynamicObject const* opengl33_renderer::camera_vehicle() const
{
    return ui::published_cameras().main.vehicle;
}

bool opengl33_renderer::Render(TDynamicObject& vehicle)
{
    auto const mode = m_renderpass.draw_mode;
    bool const own = &vehicle == camera_vehicle();
    if (own && !Global.rendercab)
    {
        return false;
    }
    // From inside the cab the user's vehicle surrounds the camera, so the frustum test is skipped
    // for it. Clearing Visible also makes Render_Alpha pass over a vehicle that failed.
    if (!(own && !freefly) &&
        !m_renderpass.pass_camera.visible_vehicle(vehicle.Position - m_renderpass.camera_position,
                                                  vehicle.BoundingRadius()))
    {
        vehicle.Visible = false;
        return false;
    }
    // A vehicle can stand among the occupants of more than one path. The set, emptied in
    // Render_region, lets it be drawn once per pass; the vehicle is entered only after the
    // remaining tests have passed.
    if (m_drawnvehicles.count(&vehicle) != 0)
    {
        return false;
    }
    auto const measure = renderer_opengl::vehicle_measure(
        mode == rendermode::shadows       ? renderer_opengl::vehicle_pass::shadows
        : mode == rendermode::reflections ? renderer_opengl::vehicle_pass::reflections
                                          : renderer_opengl::vehicle_pass::colour,
        vehicle.Position, m_renderpass.viewport_camera_position, m_renderpass.camera_position,
        static_cast<double>(Global.zoom_factor), freefly, static_cast<double>(Global.gfx_reflections_range_vehicles));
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
    m_drawnvehicles.insert(&vehicle);
    return vehicle.Render(distance, [&](TDynamicObject& drawn) { draw_vehicle(drawn, distance, false); });
}

bool opengl33_renderer::Render_Alpha(TDynamicObject& vehicle)
{
    if (!vehicle.Visible || (&vehicle == camera_vehicle() && !Global.rendercab))
    {
        return false;
    }
    if (m_drawnvehiclesalpha.count(&vehicle) != 0)
    {
        return false;
    }
    m_drawnvehiclesalpha.insert(&vehicle);
    // No range test here, as the opaque call has judged the vehicle. The distance takes in the
    // zoom but not heightbase, unlike scaled_distance_squared.
    auto const offset = (vehicle.Position - m_renderpass.camera_position) / static_cast<double>(Global.zoom_factor);
    auto const distance = glm::dot(offset, offset);
    return vehicle.Render(distance, [&](TDynamicObject& drawn) { draw_vehicle(drawn, distance, true); });
}

void opengl33_renderer::draw_vehicle(TDynamicObject& vehicle, double distance, bool translucent)
{
    auto const mode = m_renderpass.draw_mode;
    if (!translucent)
    {
        ++m_renderpass.draw_stats.dynamics;
    }
    auto const saved_future = m_modelubodata.future;
    OpenGLMatrices.push_matrix();
    {
        auto const& top = OpenGLMatrices.data(opengl_matrix_stacks::modelview);
        // Turns the vehicle's movement, given in world axes, into a step in view space. This has
        // to happen before the vehicle's own translation and rotation are applied, while the top
        // of the stack holds the view alone.
        m_modelubodata.future = m_modelubodata.future * top *
                                glm::translate(glm::mat4(1.f), glm::vec3(vehicle.FrameMovementVector())) *
                                glm::inverse(top);
    }
    OpenGLMatrices.translate(relative(vehicle.Position + vehicle.ModelOffset, m_renderpass.camera_position));
    OpenGLMatrices.multiply(vehicle_orientation(vehicle));
    auto const shade = vehicle.EnvironmentShade;
    // A shade of 0 means that none was set: the light stays as it is, and the interior branch
    // below puts back 1 in its place.
    bool const lit = (mode == rendermode::color || mode == rendermode::reflections) && shade > 0.f;
    if (lit)
    {
        setup_sunlight_intensity(shade);
    }
    auto const walk = [&](TModel3d* model) {
        if (model != nullptr)
        {
            walk_model(*model, &vehicle.Skins, distance, translucent);
        }
    };
    if (mode == rendermode::pickcontrols)
    {
        // Controls are picked on the interior model alone, so the body does not cover them.
        walk(vehicle.InteriorModel);
    }
    else
    {
        bool const lighting = mode == rendermode::color || mode == rendermode::reflections;
        if (lighting && vehicle.InteriorModel != nullptr && !translucent)
        {
            // the low-poly interior is lit less than the outside by day
            setup_sunlight_intensity(interior_light_level(shade, static_cast<float>(Global.daylight_level),
                                                          Global.overcast));
            walk(vehicle.InteriorModel);
            // the load model stands where the vehicle's preparation put it
            walk(vehicle.LoadModel);
            // The body that follows is lit by the surroundings' shade again, not by the dimmer
            // interior level.
            setup_sunlight_intensity(shade > 0.f ? shade : 1.f);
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
                // The adapters have their own place on the vehicle, so they go through
                // render_model. The same model serves both ends, one of them turned by 180
                // degrees.
                render_model(*end.model, &vehicle.Skins, distance, end.offset,
                             glm::vec3(0.f, end.turned ? 180.f : 0.f, 0.f), translucent);
            }
        }
    }
    if (lit)
    {
        setup_sunlight_intensity(1.f);
    }
    OpenGLMatrices.pop_matrix();
    m_modelubodata.future = saved_future;
}

bool opengl33_renderer::Render_cab(TDynamicObject const* vehicle_in, float cab_light, bool translucent)
{
    auto* vehicle = const_cast<TDynamicObject*>(vehicle_in);
    // A cab that is the same model as the body is refused, since it has been drawn with the
    // vehicle already.
    if (vehicle == nullptr || freefly || !vehicle->InteriorView || vehicle->CabModel == nullptr ||
        vehicle->CabModel == vehicle->MainModel)
    {
        return false;
    }
    OpenGLMatrices.push_matrix();
    OpenGLMatrices.translate(relative(vehicle->Position + vehicle->ModelOffset, m_renderpass.camera_position));
    OpenGLMatrices.multiply(vehicle_orientation(*vehicle));
    auto const mode = m_renderpass.draw_mode;
    if (mode == rendermode::color)
    {
        auto const shade = vehicle->EnvironmentShade;
        if (shade > 0.f)
        {
            setup_sunlight_intensity(shade);
        }
        // The cab light is added to the ambient value, so without the saved copy it would grow
        // with each call, and the opaque and translucent calls would differ.
        auto const saved_ambient = m_lightubodata.ambient;
        if (cab_light > 0.f)
        {
            auto const level = shade > 0.f ? shade : 1.f;
            // A warm tint whose strength falls with the light from outside: with shade and
            // daylight both 1 a quarter remains, and at daylight 0.25 or less it is full.
            m_lightubodata.ambient += cab_light * glm::vec3(1.f, 0.9f, 0.8f) *
                                      std::clamp(1.25f - level * static_cast<float>(Global.daylight_level), 0.f, 1.f);
            light_ubo->update(&m_lightubodata, 0, sizeof(m_lightubodata));
        }
        // Distance 0 selects the nearest level of detail for the cab.
        walk_model(*vehicle->CabModel, &vehicle->Skins, 0.0, translucent);
        m_lightubodata.ambient = saved_ambient;
        setup_sunlight_intensity(1.f);
    }
    else
    {
        // Outside the colour pass a translucent call stays translucent for shadows alone; in the
        // other passes it walks the opaque parts.
        walk_model(*vehicle->CabModel, &vehicle->Skins, 0.0, translucent && mode == rendermode::shadows);
    }
    OpenGLMatrices.pop_matrix();
    return true;
}

void opengl33_renderer::Render_cab(bool translucent)
{
    auto* vehicle = player_vehicle;
    Render_cab(vehicle, vehicle != nullptr ? vehicle->CabLightLevel : 0.f, translucent);
}

void opengl33_renderer::Render_cab_controls()
{
    auto* vehicle = player_vehicle;
    if (vehicle == nullptr)
    {
        return;
    }
    // The cab comes first, then the vehicle, of which draw_vehicle walks only the interior model
    // in this pass.
    Render_cab(vehicle, 0.f, false);
    Render(*vehicle);
}

void opengl33_renderer::Render_interior(bool translucent)
{
    std::vector<std::pair<double, TDynamicObject*>> unit;
    for (auto* vehicle : renderer_opengl::user_unit(player_vehicle))
    {
        unit.emplace_back(scaled_distance_squared(vehicle->Position), vehicle);
    }
    if (translucent)
    {
        // Farthest first, as blending needs it. The opaque call keeps the order of the unit, where
        // the depth test sorts things out.
        std::stable_sort(unit.begin(), unit.end(), [](auto const& a, auto const& b) { return a.first > b.first; });
    }
    for (auto const& [distance, vehicle] : unit)
    {
        if (vehicle->InteriorModel != nullptr)
        {
            Render_lowpoly(*vehicle, distance, translucent);
        }
    }
}

void opengl33_renderer::Render_lowpoly(TDynamicObject& vehicle, double distance, bool translucent)
{
    // Preparation comes before the walks because it puts the load model in its place; the reset at
    // the end closes it. Both have to stay paired round the drawing.
    vehicle.PrepareForRender(distance);
    OpenGLMatrices.push_matrix();
    OpenGLMatrices.translate(relative(vehicle.Position + vehicle.ModelOffset, m_renderpass.camera_position));
    OpenGLMatrices.multiply(vehicle_orientation(vehicle));
    if (translucent)
    {
        if (vehicle.MainModel != nullptr)
        {
            walk_model(*vehicle.MainModel, &vehicle.Skins, distance, true);
        }
    }
    else
    {
        setup_sunlight_intensity(interior_light_level(vehicle.EnvironmentShade,
                                                      static_cast<float>(Global.daylight_level), Global.overcast));
        walk_model(*vehicle.InteriorModel, &vehicle.Skins, distance, false);
        if (vehicle.LoadModel != nullptr)
        {
            walk_model(*vehicle.LoadModel, &vehicle.Skins, distance, false);
        }
        setup_sunlight_intensity(1.f);
    }
    OpenGLMatrices.pop_matrix();
    vehicle.ResetVisualState();
}

float opengl33_renderer::interior_light_level(float shade, float daylight, float overcast)
{
    // The namespace has to be written out: the bare name would find this method and call it
    // without end.
    return renderer_opengl::interior_light_level(shade, daylight, overcast);
}

void opengl33_renderer::Render_vehicle_translucent()
{
    if (player_vehicle != nullptr)
    {
        Render_Alpha(*player_vehicle);
    }
}

void opengl33_renderer::Render_vr_models()
{
    if (!m_vr)
    {
        return;
    }
    auto const models = m_vr->models();
    if (models.empty())
    {
        return;
    }
    OpenGLMatrices.push_matrix();
    // The models are given in the camera's axes, so the inverse view cancels the view on the
    // stack.
    OpenGLMatrices.multiply(glm::inverse(m_renderpass.view));
    for (auto* model : models)
    {
        if (model != nullptr)
        {
            // the back-end's models carry no skins: the default alpha flag word
            walk_model(*model, nullptr, 0.0, false);
        }
    }
    OpenGLMatrices.pop_matrix();
}

std::optional<glm::vec3> opengl33_renderer::camera_vehicle_displacement() const
{
    if (auto const* vehicle = camera_vehicle())
    {
        return glm::vec3(vehicle->FrameMovementVector());
    }
    return std::nullopt;
}

// --- the sky and the weather ---

void opengl33_renderer::Render_environment()
{
    // Reset before the sky is drawn, so that the last frame's shadow tone does not tint it. In
    // wireframe mode the method ends with these neutral values.
    m_shadowcolor = glm::vec4(1.f);
    m_modelubodata.shadow_tone = 1.f;
    if (Global.wireframe)
    {
        return;
    }
    auto& environment = simulation::Environment;
    // the dome is seen from inside and the bodies face the camera: neither is culled
    glDisable(GL_CULL_FACE);
    OpenGLMatrices.push_matrix();
    OpenGLMatrices.multiply(glm::scale(glm::mat4(1.f), glm::vec3(500.f)));
    update_model_block(OpenGLMatrices.data(opengl_matrix_stacks::modelview));
    // The dome is not drawn through draw, so the matrices are put into the block and uploaded by
    // hand.
    model_ubo->update(&m_modelubodata, 0, sizeof(m_modelubodata));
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
    OpenGLMatrices.pop_matrix();

    // the stars, the sun and the moon, added to the sky
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    if (environment.stars.model != nullptr)
    {
        OpenGLMatrices.push_matrix();
        OpenGLMatrices.multiply(renderer_opengl::star_sphere_turn(environment.stars.latitude, Global.day_angle));
        walk_model(*environment.stars.model, nullptr, 1.0, false);
        OpenGLMatrices.pop_matrix();
    }
    // Fog dims the sun and the moon alike: an end at 500 leaves a quarter of their brightness, and
    // from 2000 on they are full.
    auto const visibility = std::clamp(Global.fog_end / 2000.f, 0.f, 1.f);
    m_celestial_shader->bind();
    // The four corners come from the vertex shader without any attributes, but a core profile
    // still refuses to draw with no vertex array bound.
    m_empty_vao->bind();
    // Only the rotation of the view is kept, so the bodies stay at their direction however far the
    // camera moves.
    auto const view = glm::mat3(m_renderpass.view);
    {
        auto const colour = renderer_opengl::sun_colour(static_cast<float>(environment.sun.elevation()));
        m_modelubodata.param[0] =
            glm::vec4(colour, std::clamp(1.5f - Global.overcast, 0.f, 1.f) * visibility);
        m_modelubodata.param[1] = glm::vec4(view * environment.sun.direction(), 0.00463f);
        m_modelubodata.param[2] = glm::vec4(0.f, 1.f, 1.f, 1.f);
        model_ubo->update(&m_modelubodata, 0, sizeof(m_modelubodata));
        bind_texture(0, m_commontextures[1]);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    }
    {
        auto const cell = renderer_opengl::moon_atlas_cell(environment.moon.phase());
        m_moonatlascell = cell;
        auto const moon_sun = glm::dot(environment.moon.direction(), environment.sun.direction());
        // The moon pales by day and near the sun: at full daylight it is 0.5 opposite the sun, and
        // beside it 1 - 0.5 - 0.65 is below zero and becomes 0.
        auto const alpha = std::max(0.f, 1.f - 0.5f * static_cast<float>(Global.daylight_level) -
                                             0.65f * std::max(0.f, moon_sun)) *
                           visibility;
        m_modelubodata.param[0] = glm::vec4(1.f, 0.9490196f, 0.90588236f, alpha);
        m_modelubodata.param[1] = glm::vec4(view * environment.moon.direction(), 0.00451f);
        m_modelubodata.param[2] = glm::vec4(cell, 0.333f, 0.333f);
        model_ubo->update(&m_modelubodata, 0, sizeof(m_modelubodata));
        bind_texture(0, m_commontextures[2]);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    }
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    if (auto* clouds = environment.sky.model; clouds != nullptr)
    {
        // the clouds take the daylight's colours in the sun's strength
        auto const light = glm::clamp((glm::vec3(Global.daylight.diffuse) * 0.35f + glm::vec3(Global.daylight.ambient)) *
                                          environment.light_source_factor * 0.5f,
                                      glm::vec3(0.f), glm::vec3(1.f));
        // The colour is written into the materials themselves before the walk, so it has to be set
        // anew whenever the light changes.
        set_cloud_colour(clouds->root, glm::vec4(light, 1.f));
        walk_model(*clouds, nullptr, 100.0, false);
        if ((clouds->flags & 0x20200020u) != 0)
        {
            walk_model(*clouds, nullptr, 100.0, true);
        }
    }
    // The sky was drawn with states and bindings set directly. They are put back here, so that the
    // world's passes do not start with culling off or a foreign program and vertex array.
    glEnable(GL_CULL_FACE);
    unbind_program();
    gl::vao::unbind();
    setup_sunlight_intensity(1.f);

    // the shadows' colour follows the sun below the horizon
    auto const colour = renderer_opengl::shadow_colour(static_cast<float>(environment.sun.elevation()),
                                                       static_cast<float>(environment.moon.elevation()),
                                                       Global.overcast);
    // Assigned after the sky is finished, so it applies to the world drawn next. The power of 2.2
    // turns the colour into linear light: 0.5 becomes about 0.22.
    m_shadowcolor = colour;
    m_modelubodata.shadow_tone = std::pow(colour.r, 2.2f);
}

void opengl33_renderer::set_cloud_colour(TSubModel* first, glm::vec4 const& colour)
{
    // every node of the tree: its siblings in a loop, its children on a list of its own
    std::vector<TSubModel*> pending{first};
    while (!pending.empty())
    {
        auto* node = pending.back();
        pending.pop_back();
        for (; node != nullptr; node = node->next)
        {
            // Handles count from 1, so the last valid one equals the count. Zero is no material
            // and negative numbers are skins; both are passed over.
            if (node->material > 0 && static_cast<std::size_t>(node->material) <= m_materials.count())
            {
                m_materials.material(node->material).params[0] = colour;
            }
            if (node->child != nullptr)
            {
                pending.push_back(node->child);
            }
        }
    }
}

void opengl33_renderer::Render_precipitation()
{
    if (Global.overcast <= 1.f)
    {
        return;
    }
    OpenGLMatrices.push_matrix();
    auto const* vehicle = player_vehicle;
    bool const by_camera = freefly || vehicle == nullptr;
    // Metres per second to kilometres per hour: 20 becomes 72. The sign is dropped, so driving
    // backwards counts the same, and a vehicle without physics counts as standing.
    float const speed = vehicle != nullptr && vehicle->Physics
                            ? static_cast<float>(std::abs(vehicle->Physics->Velocity) * 3.6)
                            : 0.f;
    if (auto const tilt = renderer_opengl::precipitation_lean(
            simulation::Environment.wind_vector,
            glm::vec3(simulation::Environment.precipitation.camera_motion_offset), by_camera, speed))
    {
        // Lean, pitch and yaw are stacked in this order, so the random yaw turns the shell about
        // its already tilted axis and does not change the direction of fall.
        OpenGLMatrices.rotate(glm::radians(tilt->degrees), tilt->axis);
    }
    // in the cab it pitches with the vehicle
    if (!freefly && vehicle != nullptr)
    {
        if (auto const pitch = renderer_opengl::precipitation_pitch(*vehicle))
        {
            OpenGLMatrices.rotate(glm::radians(pitch->degrees), pitch->axis);
        }
    }
    // rain falls at a new yaw every frame; the angle stays while paused
    if (Global.pause_state == 0)
    {
        m_precipitationyaw = Global.weather == "rain:" ? static_cast<float>(random_between_local(0.0, 360.0)) : 0.f;
    }
    OpenGLMatrices.rotate(glm::radians(m_precipitationyaw), glm::vec3(0.f, 1.f, 0.f));
    auto const daylight = std::clamp(static_cast<float>(Global.daylight_level), 0.f, 1.f);
    // At full daylight the drops are mixed half with white: a light of 0.6 becomes 0.5 * 0.6 + 0.5
    // = 0.8. At night they take the scene's light unchanged.
    auto const blend = 0.5f * daylight;
    auto const light = (glm::vec3(m_sunlight.ambient) + glm::vec3(m_sunlight.diffuse)) * 0.5f;
    update_model_block(OpenGLMatrices.data(opengl_matrix_stacks::modelview));
    m_modelubodata.param[0] = glm::vec4((1.f - blend) * light + blend * glm::vec3(1.f), 1.f);
    m_modelubodata.param[1].x = simulation::Environment.precipitation.animation_offset;
    model_ubo->update(&m_modelubodata, 0, sizeof(m_modelubodata));
    m_precipitationrenderer.update();
    // the shell is seen from inside
    glDisable(GL_CULL_FACE);
    m_precipitationrenderer.render();
    glEnable(GL_CULL_FACE);
    OpenGLMatrices.pop_matrix();
}

std::optional<renderer_opengl::precipitation_tilt> renderer_opengl::precipitation_lean(glm::vec3 const& wind,
                                                                                      glm::vec3 const& camera_motion,
                                                                                      bool by_camera,
                                                                                      float vehicle_speed)
{
    // The drops' drift as the camera sees it: moving forward makes them come towards it. With both
    // vectors zero there is no lean.
    auto const t = 0.5f * wind - camera_motion;
    auto const length = glm::length(t);
    // t x (0, 1, 0)
    glm::vec3 const axis(-t.z, 0.f, t.x);
    // A drift straight up or down has no horizontal axis to tilt about, and normalising the zero
    // vector would give NaN. The negated comparison turns away a NaN length as well.
    if (!(length > 0.f) || glm::length(axis) == 0.f)
    {
        return std::nullopt;
    }
    precipitation_tilt tilt;
    tilt.axis = glm::normalize(axis);
    // The drift's length counts for the free camera only: 3 gives 15 degrees, and from 9 on the
    // limit of 45 holds. In the cab the speed decides: 100 km/h gives 20 degrees and 225 reaches
    // the limit.
    tilt.degrees = std::min(45.f, by_camera ? 5.f * length : 0.2f * vehicle_speed);
    return tilt;
}
