#pragma once

// The viewports of the OpenGL 3.3 renderer and the registry of virtual-reality output back-ends. The first viewport
// is the main window; extra windows and the second eye of a VR back-end follow. Each viewport owns the render
// targets of the colour pipeline: a multisampled framebuffer, a resolved one for post-processing, the
// post-processed output, and an sRGB back buffer for a viewport that does not present straight to a window.

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <glm/glm.hpp>

#include "gfx/gl/framebuffer.h"
#include "gfx/gl/renderbuffer.h"
#include "gfx/opengl_texture.h"

class TModel3d;

struct GLFWwindow;

struct viewport_config
{
    int width{0};
    int height{0};
    float draw_range{1.f};
    bool main{false};
    GLFWwindow* window{nullptr};
    bool real_window{true};
    bool custom_backbuffer{false};
    bool shadow{false};
    // 0 the camera's own projection, 1 a planar screen, 2 and 3 the two eyes of a VR back-end
    int proj_type{0};
    // lower left, lower right and upper left screen corner and the eye offset, in the camera's frame
    struct screen_corners
    {
        glm::vec3 pa{0.f};
        glm::vec3 pb{0.f};
        glm::vec3 pc{0.f};
        glm::vec3 pe{0.f};
    } screen;

    std::unique_ptr<gl::framebuffer> msaa_fb;
    std::unique_ptr<gl::renderbuffer> msaa_rbc;
    std::unique_ptr<gl::renderbuffer> msaa_rbv;
    std::unique_ptr<gl::renderbuffer> msaa_rbd;
    std::unique_ptr<gl::framebuffer> main_fb;
    std::unique_ptr<opengl_texture> main_texv;
    std::unique_ptr<opengl_texture> main_texd;
    std::unique_ptr<opengl_texture> main_tex;
    std::unique_ptr<gl::framebuffer> main2_fb;
    std::unique_ptr<opengl_texture> main2_tex;
    std::unique_ptr<gl::framebuffer> backbuffer_fb;
    std::unique_ptr<opengl_texture> backbuffer_tex;

    bool initialized{false};
};

// A virtual-reality output: none is part of the system; one registers its factory under a name.
class vr_backend
{
public:
    virtual ~vr_backend() = default;
    // the size of one eye's image
    virtual glm::ivec2 target_size() = 0;
    // called after the buffers were swapped
    virtual void finish_frame() = 0;
    // the models the back-end shows in the world (its controllers), placed in the camera's axes; none by default
    virtual std::vector<TModel3d*> models() { return {}; }
};

class vr_backend_factory
{
public:
    using create_method = std::function<std::unique_ptr<vr_backend>()>;

    static vr_backend_factory& get_instance();
    bool register_backend(std::string const& name, create_method factory);
    // a new back-end, or none with the error line "vr backend "<name>" not found!"
    std::unique_ptr<vr_backend> create(std::string const& name) const;

private:
    std::map<std::string, create_method> m_backends;
};

namespace renderer_opengl
{

// The culling projection (the OpenGL frustum) and the drawing projection (reversed depth: 1 at the near plane,
// towards 0 at infinity with clip control, 0 at the far plane without) of a planar screen seen from its eye offset.
std::pair<glm::mat4, glm::mat4> perspective_projection(viewport_config::screen_corners const& screen, float znear,
                                                       float zfar, bool clip_control);

} // namespace renderer_opengl
