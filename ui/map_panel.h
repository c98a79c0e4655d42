#pragma once

// The driver's "Map" window: a top-down view of the railway drawn off-screen into a 1024 x 1024 texture and shown as
// an image. Every frame it draws the tracks of the sections in view (grey), the switches' current branches (green),
// the tracks that hold vehicles (red) and the tracks behind and ahead of them (yellow), the branches a switch window
// highlights (blue), an icon for each map object and the names of the trains. The user zooms with "+", "-" and the
// wheel, drags the map in "Pan" mode or lets it follow the camera or the driven vehicle; hovering an object names it
// and a right click picks what lies under the cursor.
//
// Map coordinates run from -1 to 1 across the image, the vertical upwards. A world point p lands at
// M * p, horizontal in x and vertical in z, where M = mirror(x) * aspect * [turn] * translate(pan) * scale(zoom).
//
// Only the OpenGL 3.3 renderer draws it: with any other renderer the panel is not ready and closes whenever it is
// opened. Main thread only, on the thread that owns the GL context.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "application/ui_layer.h"
#include "gfx/geometry_bank.h"
#include "gfx/gl/buffer.h"
#include "gfx/gl/framebuffer.h"
#include "gfx/gl/renderbuffer.h"
#include "gfx/gl/shader.h"
#include "gfx/gl/uniform_blocks.h"
#include "gfx/opengl_texture.h"
#include "gfx/texture.h"
#include "track/map_lists.h"
#include "ui/map_objects.h"

class TTrack;

namespace map
{

// A switch branch a switch window asks the map to show.
struct switch_highlight
{
    TTrack* track{nullptr};
    bool branch{false};
};

// What the map collects each frame: the section lines, the switches' current branches and the track lists.
struct line_lists
{
    std::vector<gfx::geometry_handle> switches;
    map_lists tracks;

    void clear();
};

// What the map draws for the projection: the map lines of the made sections in view with their switches' current
// branches, every occupied track with the tracks around it, and the highlighted branches.
void collect_lines(glm::mat4 const& Projection, std::vector<switch_highlight> const& Highlighted,
                   std::vector<gfx::geometry_handle>& Sections, line_lists& Lines);
// While `objects_changed` is set: clears it and hands the objects' icons to the region's map points.
void update_points();

// What a right click on the map picks.
struct click_target
{
    enum kind_type
    {
        nothing,
        choice,   // several objects: the user chooses among them
        object,   // one object
        obstacle, // only track within reach: a place for an obstacle
    };
    kind_type kind{nothing};
    std::multimap<float, std::shared_ptr<map_object>> near;
    glm::vec3 track_point{0.f};
};

// What a right click at the world point (height ignored) picks at the zoom: the objects within 0.03 / zoom, else the
// nearest track point of the point's section within 60 m across the ground.
click_target pick_at(glm::vec3 const& Point, float Zoom);

} // namespace map

namespace ui
{

class map_panel : public ui_panel
{
public:
    static constexpr int texture_size = 1024;
    static constexpr float zoom_min = 1e-6f;
    static constexpr float zoom_max = 1.f;

    enum view_mode
    {
        mode_pan = 0,
        mode_follow_camera = 1,
        mode_follow_vehicle = 2,
    };

    map_panel(std::string Name, bool Is_open);
    ~map_panel() override;
    map_panel(map_panel const&) = delete;
    map_panel& operator=(map_panel const&) = delete;

    void render_contents() override;
    // Draws the map into the map texture: the lower-left Size of it, at most the texture.
    void draw_map(glm::mat4 const& Projection, glm::vec2 Size);
    // Writes the names of the driven trains over the image at Origin (window cursor position) of Size.
    void draw_train_labels(glm::mat4 const& Projection, glm::vec2 Origin, glm::vec2 Size);

    // --- the view, as the controls change it ---
    // The map keeps square proportions in a w x h image: the longer side is stretched by the ratio of the sides.
    static glm::mat4 aspect(glm::vec2 Size);
    // The projection of the current mode in a w x h image; it may move the pan (the follow modes).
    glm::mat4 projection(glm::vec2 Size);
    // "+" (2) and "-" (0.5), within the zoom's limits; the pan keeps the centre of the view.
    void scale_zoom(float Factor);
    // A wheel of Steps at image position (E, D), each -1..1 from the top left: the zoom scales by 2^Steps (within
    // its limits) and the point under the cursor becomes the centre.
    void wheel(float Steps, glm::vec2 Position, glm::vec2 Size);
    // A drag of Delta pixels in "Pan" mode moves the map with the mouse.
    void drag(glm::vec2 Delta, glm::vec2 Size);

    // Opens the window of the object's kind (none for other kinds), owned by this panel.
    void open_popup_for(std::shared_ptr<map::map_object> const& Object);
    // A right click at the world point (height ignored): the choice among several objects, the window of one, or
    // the obstacle window at the nearest track point.
    void right_click(glm::vec3 const& Point);

    bool ready() const { return m_ready; }
    opengl_texture const* map_texture() const { return m_texture.get(); }
    map::line_lists const& lists() const { return m_lines; }
    std::vector<gfx::geometry_handle> const& section_lines() const { return m_section_lines; }
    // the projection and the image size of the last frame drawn
    glm::mat4 const& last_projection() const { return m_last_projection; }
    glm::vec2 last_size() const { return m_last_size; }
    // the image's top left corner on the screen in the last frame
    glm::vec2 last_origin() const { return m_last_origin; }

    // "Pan" starts over the camera: the first frame drawn once the world is ready centres the view on it
    glm::vec2 pan{0.f};
    float zoom{0.001f};
    int mode{mode_pan};
    // filled by a switch window while one of its routes is hovered, emptied by it every frame
    std::vector<map::switch_highlight> highlighted_branches;

private:
    bool create_targets();
    // the object under the cursor: a signal's lights, else the object's name
    void show_tooltip(map::map_object const& Object);
    void hover(glm::mat4 const& Projection, glm::mat4 const& Aspect, glm::vec2 Origin, glm::vec2 Size);
    void draw_pass(std::vector<gfx::geometry_handle> const& List, glm::vec3 const& Colour, float Width);
    void draw_icons(glm::vec2 Size);

    std::unique_ptr<gl::program> m_map_program;
    std::unique_ptr<gl::program> m_point_program;
    texture_handle m_icons{null_texture_handle};
    std::unique_ptr<gl::framebuffer> m_framebuffer;
    std::unique_ptr<opengl_texture> m_texture;
    std::unique_ptr<gl::renderbuffer> m_multisample_buffer;
    std::unique_ptr<gl::framebuffer> m_multisample_framebuffer;
    std::unique_ptr<gl::ubo> m_scene_block;
    gl::scene_ubo_data m_scene_data;
    std::vector<gfx::geometry_handle> m_section_lines;
    map::line_lists m_lines;
    glm::mat4 m_last_projection{1.f};
    glm::vec2 m_last_size{0.f};
    glm::vec2 m_last_origin{0.f};
    bool m_wide_lines{false};
    bool m_ready{false};
    // the view has been centred on the camera, once the world was ready
    bool m_centred{false};
};

} // namespace ui
