/*
 * Draws the map off-screen and shows the result in a user-interface window where it can be panned,
 * zoomed and clicked. Each frame fixes one projection and uses it for the drawing, for turning the
 * mouse position back into a world point and for placing the train names, so the three agree. Zoom
 * and pan are the shared state: pan is kept in zoomed world units, so whatever changes the zoom
 * must change the pan too. Clicks go through pick_at, which decides what was meant, and end in a
 * popup. Nothing is drawn unless the constructor got to its end.
 */
#include "ui/map_panel.h"

// A frame of the window: the zoom buttons and the mode, the projection of the mode, the map drawn into the texture,
// the texture shown as an image, the wheel, the drag and the picking under the cursor, and the train names.
//
// Drawing the map: the sections in view give their map lines and their switches' current branches, every track
// that holds a vehicle gives itself and the tracks around it, the highlighted branches come last; each list is one
// pass in its colour, then the icons of the map objects as points grown by the point program.

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include <epoxy/gl.h>
#include <glm/gtc/matrix_transform.hpp>
#include <imgui.h>

#include "application/application.h"
#include "core/globals.h"
#include "core/log.h"
#include "core/random.h"
#include "core/translation.h"
#include "core/utilities.h"
#include "model/anim_model.h"
#include "gfx/gl/binding_cache.h"
#include "gfx/renderer.h"
#include "scene/region.h"
#include "track/track.h"
#include "ui/driver_mode.h"
#include "ui/map_drawing.h"
#include "ui/map_popups.h"
#include "vehicle/dynamic_object.h"
#include "vehicle/vehicle_table.h"
#include "ai/driver.h"

namespace map
{

void line_lists::clear()
{
    // Called for every collection, so the lists are emptied rather than replaced and can keep
    // their storage.
    switches.clear();
    tracks.occupied.clear();
    tracks.highlight.clear();
    tracks.switch_branch.clear();
}

namespace
{

// how far from a track a click still places an obstacle, metres across the ground
constexpr float obstacle_reach = 60.f;

// The made section that holds the point, without making one.
scene::section* existing_section(glm::dvec3 const& Point)
{
    auto const& region = simulation::Region;
    // Checked before the slot is worked out, because the clamp below would otherwise move an
    // outside point into an edge section.
    if (!region || !scene::region::contains(Point))
    {
        return nullptr;
    }
    auto const index = [](double Coordinate)
    {
        // Adding the half extent shifts the region's lower edge to 0, so that negative coordinates
        // also give slots counted from 0.
        int const at = static_cast<int>(std::floor((Coordinate + scene::region::half_extent) /
                                                   scene::region::section_size));
        return std::clamp(at, 0, scene::region::sections_per_side - 1);
    };
    return region->section_in_slot(index(Point.x) + index(Point.z) * scene::region::sections_per_side);
}

} // namespace

void collect_lines(glm::mat4 const& Projection, std::vector<switch_highlight> const& Highlighted,
                   std::vector<gfx::geometry_handle>& Sections, line_lists& Lines)
{
    view_frustum frustum;
    // The projection already holds the pan, turn and zoom, so the view matrix is the identity.
    frustum.build(Projection, glm::mat4(1.f));
    Sections.clear();
    Lines.clear();
    if (simulation::Region)
    {
        for (auto const& [slot, section] : simulation::Region->made_sections())
        {
            // A section without map geometry, or whose bounding sphere lies wholly outside the
            // view, is left out together with its switches.
            auto const& centre = section->area.center;
            if (section->map_geometry == gfx::null_handle ||
                frustum.sphere_distance(static_cast<float>(centre.x), static_cast<float>(centre.y),
                                        static_cast<float>(centre.z), section->area.radius) <= 0.f)
            {
                continue;
            }
            Sections.push_back(section->map_geometry);
            section->collect_switch_geometry(Lines.switches);
        }
    }
    // This pass has no view test: every track in the path table is asked, wherever it lies.
    for (auto const& track : simulation::path_table)
    {
        track->CollectOccupiedMapGeometry(Lines.tracks);
    }
    for (auto const& highlight : Highlighted)
    {
        // Entries without a track are allowed and skipped.
        if (highlight.track != nullptr)
        {
            highlight.track->CollectSwitchBranchGeometry(Lines.tracks, highlight.branch ? 1 : 0);
        }
    }
}

void update_points()
{
    // Without a region the flag stays set, so the icons are built on a later call, once there is
    // one. An icon's band is read only in this rebuild, so a signal that changes to stop shows it
    // after the flag is next raised.
    if (!objects_changed || !simulation::Region)
    {
        return;
    }
    objects_changed = false;
    gfx::vertex_array points;
    points.reserve(objects.size());
    for (auto const& object : objects)
    {
        points.push_back(object->vertex());
    }
    simulation::Region->update_map_points(std::move(points));
}

click_target pick_at(glm::vec3 const& Point, float Zoom)
{
    click_target target;
    glm::vec3 const ground{Point.x, std::numeric_limits<float>::quiet_NaN(), Point.z};
    // The reach shrinks as the zoom grows, which keeps it constant on screen: 0.03 of a view two
    // units across is 1.5 percent of the image's longer side, or 9 pixels of 600. At zoom 0.01
    // that is 3 metres.
    target.near = find_objects_near(ground, 0.03f / Zoom);
    if (target.near.size() > 1)
    {
        target.kind = click_target::choice;
        return target;
    }
    if (target.near.size() == 1)
    {
        target.kind = click_target::object;
        return target;
    }
    // Track is looked for only when no object is near, so an object always wins over placing an
    // obstacle.
    auto* section = existing_section(glm::dvec3(Point.x, 0.0, Point.z));
    if (section == nullptr)
    {
        return target;
    }
    auto const found = section->nearest_track_point(glm::dvec3(Point.x, 0.0, Point.z));
    // NaN coordinates are taken as no track found, and the target stays empty.
    if (std::isnan(found.x) || std::isnan(found.z))
    {
        return target;
    }
    float const dx = found.x - Point.x;
    float const dz = found.z - Point.z;
    // Only the ground distance counts; the height of the found point is passed on but not
    // compared.
    if (std::sqrt(dx * dx + dz * dz) < obstacle_reach)
    {
        target.kind = click_target::obstacle;
        target.track_point = found;
    }
    return target;
}

} // namespace map

namespace ui
{

namespace
{

constexpr float pi = 3.1415927f;

// the passes' colours and line widths
struct pass_style
{
    glm::vec3 colour;
    float width;
};
constexpr pass_style all_tracks{{0.5f, 0.5f, 0.5f}, 1.5f};
constexpr pass_style adjacent_tracks{{0.7f, 0.7f, 0.0f}, 4.5f};
constexpr pass_style switch_branches{{0.0f, 1.0f, 0.0f}, 3.0f};
constexpr pass_style occupied_tracks{{1.0f, 0.0f, 0.0f}, 1.5f};
constexpr pass_style highlighted{{0.3f, 0.3f, 1.0f}, 4.0f};

char const* translated_cstr(char const* Text)
{
    return translation_table_instance().lookup_cstr(Text, true);
}

std::unique_ptr<gl::program> link(std::vector<char const*> const& Files)
{
    std::vector<std::unique_ptr<gl::shader>> shaders;
    // The wrappers point at shaders owned by the list above. Growing that list moves only the
    // owning pointers, not the shaders, so earlier references stay valid until the program is
    // linked.
    std::vector<std::reference_wrapper<gl::shader const>> parts;
    for (char const* file : Files)
    {
        shaders.push_back(std::make_unique<gl::shader>(file));
        parts.emplace_back(*shaders.back());
    }
    return std::make_unique<gl::program>(parts);
}

void unbind_all()
{
    // The cache and the real binding are reset together; if only one changed, the cache would no
    // longer describe what is bound.
    gl_binding_cache::current().framebuffer = nullptr;
    gl::framebuffer::bind_id(0);
    gl_binding_cache::current().program = nullptr;
    gl::program::bind_id(0);
}

} // namespace

map_panel::map_panel(std::string Name, bool Is_open) : ui_panel(std::move(Name), Is_open)
{
    title = translated_cstr("Map");
    size_min = {200, 200};
    size_max = {texture_size, texture_size};
    window_flags = ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse;
    // Tested before any OpenGL call is made. m_ready is set only on the last line, so after this
    // or any other early return the window closes itself when it is next rendered.
    if (!map_drawing_hooks::installed().supported())
    {
        write_error_log("map not supported on old renderer");
        return;
    }
    try
    {
        m_map_program = link({"map.vert", "map.frag"});
        // The icons need a geometry shader, which OpenGL ES offers here only through the
        // extension. Without it the point program stays empty and draw_icons keeps the line
        // program bound.
        if (!Global.gfx_usegles || epoxy_has_gl_extension("GL_EXT_geometry_shader"))
        {
            m_point_program = link({"map.vert", "map_poi.frag", "map_poi.geom"});
            m_icons = current_renderer->fetch_texture("map_icons", true, texture_format_srgb_alpha);
        }
    }
    catch (gl::shader_exception const& error)
    {
        write_error_log(std::string("map shaders: ") + error.what());
        return;
    }
    if (!create_targets())
    {
        return;
    }
    // Old errors are drained first, so that the check below reports on glLineWidth alone.
    while (glGetError() != GL_NO_ERROR)
    {
    }
    // Some contexts reject widths above 1. In that case every pass is drawn one pixel wide and
    // told apart by colour only.
    glLineWidth(2.f);
    m_wide_lines = glGetError() == GL_NO_ERROR;
    glLineWidth(1.f);
    m_scene_block = std::make_unique<gl::ubo>(static_cast<std::ptrdiff_t>(sizeof(gl::scene_ubo_data)),
                                              gl::scene_ubo_binding, GL_DYNAMIC_DRAW);
    m_ready = true;
}

map_panel::~map_panel() = default;

bool map_panel::create_targets()
{
    m_framebuffer = std::make_unique<gl::framebuffer>();
    m_texture = std::make_unique<opengl_texture>();
    m_texture->alloc_rendertarget(GL_RGB8, GL_RGB, texture_size, texture_size, 1, 1, GL_CLAMP_TO_EDGE);
    m_framebuffer->attach_texture(*m_texture, GL_COLOR_ATTACHMENT0);
    m_framebuffer->setup_drawing(1);
    bool const complete = m_framebuffer->is_complete();
    // Done before the result is looked at, so a failure doesn't leave the new framebuffer bound.
    unbind_all();
    if (!complete)
    {
        write_error_log("map framebuffer incomplete");
        return false;
    }
    // The setting is a power of two: 2 gives 1 << 2 = 4 samples. With 0 there is no second
    // framebuffer and draw_map draws straight into the texture.
    if (Global.multisampling != 0)
    {
        m_multisample_buffer = std::make_unique<gl::renderbuffer>();
        m_multisample_buffer->alloc(GL_RGB8, texture_size, texture_size, 1 << Global.multisampling);
        m_multisample_framebuffer = std::make_unique<gl::framebuffer>();
        m_multisample_framebuffer->attach_renderbuffer(*m_multisample_buffer, GL_COLOR_ATTACHMENT0);
        m_multisample_framebuffer->setup_drawing(1);
        bool const multisampled = m_multisample_framebuffer->is_complete();
        unbind_all();
        if (!multisampled)
        {
            write_error_log("map multisampling framebuffer incomplete");
            return false;
        }
    }
    return true;
}

glm::mat4 map_panel::aspect(glm::vec2 Size)
{
    float const w = Size.x;
    float const h = Size.y;
    // Stretches the axis of the shorter side so that a metre is equally long both ways. For 400 by
    // 200 the z axis is scaled by 2: one unit is then 200 pixels across and 2 * 100 = 200 pixels
    // up. Both sides must be above zero.
    if (h / w > w / h)
    {
        return glm::scale(glm::mat4(1.f), glm::vec3(h / w, 1.f, 1.f));
    }
    return glm::scale(glm::mat4(1.f), glm::vec3(1.f, 1.f, w / h));
}

glm::mat4 map_panel::projection(glm::vec2 Size)
{
    // The matrices apply to a point in reverse order: zoom, pan, turn, aspect, and last the
    // mirroring of x. Unturned, growing x therefore runs to the left and growing z upwards.
    glm::mat4 result = glm::scale(glm::mat4(1.f), glm::vec3(-1.f, 1.f, 1.f)) * aspect(Size);
    if (mode == mode_follow_vehicle && player_vehicle != nullptr)
    {
        result = glm::rotate(result, map::driven_vehicle_heading(), glm::vec3(0.f, 1.f, 0.f));
        // Cancels the zoomed position, so the vehicle lands in the centre: x = 500 at zoom 0.01
        // gives a pan of -5, and 5 - 5 = 0. The pan is overwritten every frame, so going back to
        // panning continues from the last place followed.
        pan = glm::vec2(-player_vehicle->Position.x * zoom, -player_vehicle->Position.z * zoom);
    }
    else if (mode == mode_follow_camera)
    {
        // without a driven vehicle the free camera's turn
        float const angle = (freefly || player_vehicle == nullptr) ? pi : map::driven_vehicle_heading();
        result = glm::rotate(result, angle - static_cast<float>(Global.camera.angle.y), glm::vec3(0.f, 1.f, 0.f));
        pan = glm::vec2(-Global.camera.position.x * zoom, -Global.camera.position.z * zoom);
    }
    result = glm::translate(result, glm::vec3(pan.x, 0.f, pan.y));
    return glm::scale(result, glm::vec3(zoom));
}

void map_panel::scale_zoom(float Factor)
{
    float const old = zoom;
    zoom = std::clamp(zoom * Factor, zoom_min, zoom_max);
    // Scaling the pan by the same ratio keeps the centre in place: zoom 0.01 to 0.02 takes a pan
    // of -5 to -10, still x = 500. The ratio uses the clamped zoom, so at a limit nothing moves.
    pan *= zoom / old;
}

void map_panel::wheel(float Steps, glm::vec2 Position, glm::vec2 Size)
{
    float const old = zoom;
    // Each wheel step doubles or halves the zoom.
    zoom = std::clamp(zoom * std::pow(2.f, Steps), zoom_min, zoom_max);
    float const k = zoom / old;
    glm::vec4 const q = glm::inverse(aspect(Size)) * glm::vec4(Position.x, 0.f, Position.y, 1.f);
    // Brings the point under the cursor to the image's centre, where hover then puts the cursor.
    // In a square image with pan 0, a cursor at 0.5 and one step in give (0.5 + 0) * 2 = 1; the
    // point, before at -0.5 in zoomed units, is now at -1, and -1 + 1 = 0.
    pan.x = (q.x + pan.x) * k;
    pan.y = (q.z + pan.y) * k;
}

void map_panel::drag(glm::vec2 Delta, glm::vec2 Size)
{
    // Pixels become parts of a view two units wide: 100 pixels to the right in a 400-pixel image
    // take 0.5 off. Because x is mirrored, subtracting moves the map along with the cursor.
    pan.x -= Delta.x / Size.x * 2.f;
    pan.y -= Delta.y / Size.y * 2.f;
}

void map_panel::render_contents()
{
    if (!m_ready)
    {
        is_open = false;
        return;
    }
    if (ImGui::Button("+"))
    {
        scale_zoom(2.f);
    }
    ImGui::SameLine();
    if (ImGui::Button("-"))
    {
        scale_zoom(0.5f);
    }
    ImGui::SameLine();
    ImGui::RadioButton(translated_cstr("Pan"), &mode, mode_pan);
    ImGui::SameLine();
    ImGui::RadioButton(translated_cstr("Follow camera"), &mode, mode_follow_camera);
    ImGui::SameLine();
    ImGui::RadioButton(translated_cstr("Follow vehicle"), &mode, mode_follow_vehicle);

    // the image never grows past the texture, also when the window does
    ImVec2 const available = ImGui::GetContentRegionAvail();
    glm::vec2 const size{std::min(available.x, static_cast<float>(texture_size)),
                         std::min(available.y, static_cast<float>(texture_size))};
    // Written as a negation so that NaN is turned away as well. The sizes are divided by further
    // down.
    if (!(size.x >= 1.f) || !(size.y >= 1.f))
    {
        return;
    }
    // Waits for the simulation, since the camera's place means nothing before that, and happens
    // once so that later panning is kept.
    if (!m_centred && simulation::is_ready)
    {
        // the world's origin may lie far from the line: the view opens where the user is
        pan = glm::vec2(-Global.camera.position.x * zoom, -Global.camera.position.z * zoom);
        m_centred = true;
    }
    glm::mat4 const projection_matrix = projection(size);
    draw_map(projection_matrix, size);
    m_last_projection = projection_matrix;
    m_last_size = size;

    // Both positions are read before the image is placed, as that moves ImGui's cursor. The labels
    // need the window's own coordinates, the mouse needs screen coordinates.
    ImVec2 const cursor = ImGui::GetCursorPos();
    ImVec2 const image = ImGui::GetCursorScreenPos();
    m_last_origin = {image.x, image.y};
    auto const id = reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(m_texture->native_handle()));
    float const edge = static_cast<float>(texture_size);
    // Only the corner that was drawn is shown. The vertical texture coordinates run from high to
    // low because OpenGL's first row is the bottom one and ImGui draws from the top.
    ImGui::ImageButton(id, ImVec2(size.x, size.y), ImVec2(0.f, size.y / edge), ImVec2(size.x / edge, 0.f), 0,
                       ImVec4(0.f, 0.f, 0.f, 0.f), ImVec4(1.f, 1.f, 1.f, 1.f));
    // Refers to the item just submitted, so nothing may be placed between the image and this test.
    if (ImGui::IsItemHovered())
    {
        hover(projection_matrix, aspect(size), glm::vec2(image.x, image.y), size);
    }
    draw_train_labels(projection_matrix, glm::vec2(cursor.x, cursor.y), size);
}

void map_panel::hover(glm::mat4 const& Projection, glm::mat4 const&, glm::vec2 Origin, glm::vec2 Size)
{
    ImGuiIO const& io = ImGui::GetIO();
    // Gives -1 to 1 across the image with y downwards: 300 pixels into a width of 400 is 0.5.
    glm::vec2 const at{(io.MousePos.x - Origin.x) / Size.x * 2.f - 1.f, (io.MousePos.y - Origin.y) / Size.y * 2.f - 1.f};
    if (io.MouseWheel != 0.f)
    {
        wheel(io.MouseWheel, at, Size);
        Application.set_cursor_pos(Origin.x + Size.x / 2.f, Origin.y + Size.y / 2.f);
    }
    // The y is negated because the map's z runs up the image while the mouse's y runs down.
    glm::vec4 const world = glm::inverse(Projection) * glm::vec4(at.x, 0.f, -at.y, 1.f);
    if (freefly && ImGui::IsMouseClicked(2))
    {
        // The camera's present height is kept, as the map gives no height for the point.
        Global.freefly_positions[0] = glm::dvec3(world.x, Global.camera.position.y, world.z);
    }
    if (mode == mode_pan && ImGui::IsMouseDragging(0))
    {
        ImVec2 const delta = ImGui::GetMouseDragDelta(0);
        // Resetting makes the next frame report only the new movement; otherwise the whole drag so
        // far would be added again each time.
        ImGui::ResetMouseDragDelta(0);
        drag(glm::vec2(delta.x, delta.y), Size);
        return;
    }
    glm::vec3 const point{world.x, std::numeric_limits<float>::quiet_NaN(), world.z};
    if (ImGui::IsMouseClicked(1))
    {
        right_click(point);
        return;
    }
    // The result is sorted by distance, so its first entry below is the nearest object.
    auto const near = map::find_objects_near(point, 0.03f / zoom);
    if (!near.empty())
    {
        show_tooltip(*near.begin()->second);
    }
}

void map_panel::right_click(glm::vec3 const& Point)
{
    auto target = map::pick_at(Point, zoom);
    switch (target.kind)
    {
    case map::click_target::choice:
        // The found objects are moved into the popup; target.near must not be used after this.
        popups.push_back(std::make_unique<disambiguation_popup>(*this, std::move(target.near)));
        break;
    case map::click_target::object:
        open_popup_for(target.near.begin()->second);
        break;
    case map::click_target::obstacle:
        popups.push_back(std::make_unique<obstacle_insert_window>(*this, glm::dvec3(target.track_point)));
        break;
    case map::click_target::nothing:
        break;
    }
}

void map_panel::open_popup_for(std::shared_ptr<map::map_object> const& Object)
{
    // The classes tested here are siblings, so at most one cast succeeds and their order doesn't
    // matter. Each cast gives a further owning pointer, which matters for a picked train, since no
    // list holds it. An object of another kind opens nothing.
    if (auto signal = std::dynamic_pointer_cast<map::semaphore>(Object))
    {
        popups.push_back(std::make_unique<semaphore_window>(*this, std::move(signal)));
    }
    else if (auto launcher = std::dynamic_pointer_cast<map::launcher>(Object))
    {
        popups.push_back(std::make_unique<launcher_window>(*this, std::move(launcher)));
    }
    else if (auto track_switch = std::dynamic_pointer_cast<map::track_switch>(Object))
    {
        popups.push_back(std::make_unique<track_switch_window>(*this, std::move(track_switch)));
    }
    else if (auto obstacle = std::dynamic_pointer_cast<map::obstacle>(Object))
    {
        popups.push_back(std::make_unique<obstacle_remove_window>(*this, std::move(obstacle)));
    }
    else if (auto vehicle = std::dynamic_pointer_cast<map::vehicle>(Object))
    {
        popups.push_back(std::make_unique<vehicle_click_window>(*this, std::move(vehicle)));
    }
}

void map_panel::show_tooltip(map::map_object const& Object)
{
    ImGui::BeginTooltip();
    if (auto const* signal = dynamic_cast<map::semaphore const*>(&Object))
    {
        for (auto* model : signal->models)
        {
            // Two models can have swatches with the same slot number; the model's address in the
            // ID stack keeps their buttons apart.
            ImGui::PushID(model);
            ImGui::TextUnformatted(model->name().c_str());
            for (auto const& swatch : light_swatches(*model))
            {
                glm::vec3 const lit = swatch.colour * swatch.level;
                ImGui::PushStyleColor(ImGuiCol_Button, ImVec4(lit.r, lit.g, lit.b, 1.f));
                ImGui::Button(("  ##" + std::to_string(swatch.slot)).c_str());
                ImGui::PopStyleColor();
                // Leaves the line open for the next swatch, so the row is closed by NewLine after
                // the loop.
                ImGui::SameLine();
            }
            ImGui::NewLine();
            ImGui::PopID();
        }
    }
    else
    {
        ImGui::TextUnformatted(Object.name.c_str());
    }
    ImGui::EndTooltip();
}

void map_panel::draw_pass(std::vector<gfx::geometry_handle> const& List, glm::vec3 const& Colour, float Width)
{
    // This field of the shared scene block carries the pass's colour to the map's shaders. The
    // upload has to come before the draw, and takes along the projection that draw_map has stored.
    m_scene_data.cascade_end = Colour;
    m_scene_block->update(&m_scene_data, 0, static_cast<std::ptrdiff_t>(sizeof(m_scene_data)));
    if (m_wide_lines)
    {
        glLineWidth(Width);
    }
    // An empty list draws nothing, but the colour and width are set all the same.
    if (!List.empty())
    {
        map_drawing_hooks::installed().draw_geometry_range(List.begin(), List.end());
    }
}

void map_panel::draw_icons(glm::vec2 Size)
{
    auto const& region = simulation::Region;
    if (!region)
    {
        return;
    }
    if (m_point_program)
    {
        current_renderer->bind_texture(0, m_icons);
        m_point_program->bind();
        // Here the same field carries the icon scale instead of a colour. It falls as the image
        // grows: 200 / 400 = 0.5, 200 / 800 = 0.25.
        m_scene_data.cascade_end = glm::vec3(200.f / Size.x, 200.f / Size.y, 1.f);
    }
    // Comes before the handle is tested, because this call is what hands the region its points
    // after the objects changed.
    map::update_points();
    m_scene_block->update(&m_scene_data, 0, static_cast<std::ptrdiff_t>(sizeof(m_scene_data)));
    if (region->map_points != gfx::null_handle)
    {
        map_drawing_hooks::installed().draw_geometry(region->map_points);
    }
}

void map_panel::draw_map(glm::mat4 const& Projection, glm::vec2 Size)
{
    Size = glm::min(Size, glm::vec2(static_cast<float>(texture_size)));
    if (!m_ready || !(Size.x >= 1.f) || !(Size.y >= 1.f))
    {
        return;
    }
    // Done first, so that the lists belong to the same projection the passes below draw with.
    map::collect_lines(Projection, highlighted_branches, m_section_lines, m_lines);

    glDisable(GL_DEPTH_TEST);
    // the map's own background, and lines drawn as they are whatever the user interface left set
    GLboolean const blending = glIsEnabled(GL_BLEND);
    GLboolean const culling = glIsEnabled(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    std::array<GLfloat, 4> clear_colour{};
    // The clear colour is global OpenGL state, so it is saved here and put back right after the
    // clear.
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear_colour.data());
    glClearColor(0.f, 0.f, 0.f, 1.f);
    gl::framebuffer& target = m_multisample_framebuffer ? *m_multisample_framebuffer : *m_framebuffer;
    target.clear(GL_COLOR_BUFFER_BIT);
    glClearColor(clear_colour[0], clear_colour[1], clear_colour[2], clear_colour[3]);
    target.bind();
    m_map_program->bind();
    // Only the corner of the texture that the window can show is drawn, matching the texture
    // coordinates used for the image.
    glViewport(0, 0, static_cast<GLsizei>(Size.x), static_cast<GLsizei>(Size.y));

    m_scene_data.projection = Projection;
    m_scene_block->bind_uniform();
    // With the depth test off, later passes cover earlier ones: the grey lines lie at the bottom,
    // and the highlighted branches stay visible even on occupied track.
    draw_pass(m_section_lines, all_tracks.colour, all_tracks.width);
    draw_pass(m_lines.tracks.highlight, adjacent_tracks.colour, adjacent_tracks.width);
    draw_pass(m_lines.switches, switch_branches.colour, switch_branches.width);
    draw_pass(m_lines.tracks.occupied, occupied_tracks.colour, occupied_tracks.width);
    draw_pass(m_lines.tracks.switch_branch, highlighted.colour, highlighted.width);
    if (m_wide_lines)
    {
        glLineWidth(1.f);
    }
    draw_icons(Size);

    if (m_multisample_framebuffer)
    {
        // Resolves the samples into the texture the window shows; without this step the image
        // would not get the new drawing.
        m_framebuffer->blit_from(m_multisample_framebuffer.get(), static_cast<int>(Size.x), static_cast<int>(Size.y),
                                 GL_COLOR_BUFFER_BIT, GL_COLOR_ATTACHMENT0);
    }
    if (blending == GL_TRUE)
    {
        glEnable(GL_BLEND);
    }
    if (culling == GL_TRUE)
    {
        glEnable(GL_CULL_FACE);
    }
    // Leaves the default framebuffer bound, so the user interface isn't drawn into the map.
    unbind_all();
}

void map_panel::draw_train_labels(glm::mat4 const& Projection, glm::vec2 Origin, glm::vec2 Size)
{
    ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(0.7f, 1.0f, 0.7f, 1.0f));
    for (auto const& item : simulation::Vehicles)
    {
        auto const& vehicle = *item;
        // Only a vehicle with nothing behind it and with a driver is labelled, which gives at most
        // one name for each train.
        if (vehicle.CoupledBehind(~0) != nullptr || !vehicle.OwnDriver)
        {
            continue;
        }
        std::string label = vehicle.OwnDriver->TrainName();
        if (label.empty() || label == "none")
        {
            label = to_upper_copy(vehicle.Name);
        }
        glm::vec4 const placed = Projection * glm::vec4(glm::vec3(vehicle.Position), 1.f);
        // The projection only scales, turns and shifts, so w stays 1 and no division is needed.
        // The height in y is ignored, and names outside the image are dropped.
        if (std::abs(placed.x) > 1.f || std::abs(placed.z) > 1.f)
        {
            continue;
        }
        ImVec2 const text = ImGui::CalcTextSize(label.c_str());
        // Maps -1 to 1 onto the image and centres the text there: 0.5 in a width of 400 is (0.25 +
        // 0.5) * 400 = 300, less half the text's width. The z is negated because window
        // coordinates grow downwards.
        ImGui::SetCursorPos(ImVec2((placed.x * 0.5f + 0.5f) * Size.x + Origin.x - text.x / 2.f,
                                   (-placed.z * 0.5f + 0.5f) * Size.y + Origin.y - text.y / 2.f));
        ImGui::TextUnformatted(label.c_str());
    }
    ImGui::PopStyleColor();
}

} // namespace ui
