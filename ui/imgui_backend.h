#pragma once

// The user-interface layers drawn with Dear ImGui.
//
// One library context serves every layer of the run: `init` creates it with the system's two fonts
// ("fonts/dejavusans.ttf" and "fonts/dejavusansmono.ttf" at "ui.fontsize" pixels, the library's own font in place
// of a missing one) and the green house style scaled by "ui.scale", and starts the GLFW platform back-end without
// its callbacks: the application's callbacks forward the events here. Each frame `begin_ui_frame` starts the
// renderer's drawing back-end (`imgui_renderer`), the platform back-end and the library's frame; the current mode's
// layer is drawn once at the end of the renderer's frame (`render_layer`), which ends the library's frame and hands
// the draw data to the renderer's back-end. `shutdown` ends a frame still open, frees both back-ends and the context.
// Windows new in a frame open at free places, and panels without a size keep to their contents (ui/window_layout.h).

#include "application/ui_layer.h"
#include "ui/window_layout.h"

struct ImGuiContext;
struct ITexture;
class imgui_renderer;

namespace ui
{

class imgui_backend : public ui_backend
{
public:
    ~imgui_backend() override;

    bool init(GLFWwindow* window) override;
    void shutdown() override;
    void begin_ui_frame() override;
    bool key_callback(int key, int scancode, int action, int mods) override;
    bool mouse_button_callback(int button, int action, int mods) override;
    bool scroll_callback(double xoffset, double yoffset) override;
    bool char_callback(unsigned int codepoint) override;
    void set_cursor_mode(int mode) override;

    void render_layer(ui_layer& layer) override;
    void render_menu(ui_layer& layer) override;
    void render_panel(ui_panel& panel) override;
    void render_lines(ui_panel& panel) override;
    void render_expandable(ui_expandable_panel& panel) override;
    void render_log(ui_log_panel& panel) override;

private:
    // true between the library's new frame and its render
    bool frame_open() const;
    void render_background(ui_layer const& layer);
    void render_progress(ui_layer const& layer);
    void render_quit_dialog(ui_layer& layer);

    ImGuiContext* m_context = nullptr;
    GLFWwindow* m_window = nullptr;
    bool m_platform_ready = false;
    // the renderer's drawing back-end started
    bool m_renderer_ready = false;
    // the "Logging to log.txt" item, taken once from bit 0 of "debuglog" when the library starts
    bool m_log_to_file = true;
    // new windows to free places
    window_placement m_placement;
};

// the renderer's drawing back-end for the library, or null
imgui_renderer* current_ui_renderer();
// The library's id of the texture for the current renderer's back-end (ImTextureID); null without a back-end or
// when it cannot draw the texture. Every picture the interface shows is handed to the library by this id.
void* image_id(ITexture const& Texture);

} // namespace ui
