// Frames of the launcher's panels with the pointer at work: child regions found by name, the left button held
// across frames for drags, and the texts a drawing puts on screen.
#pragma once

#include "tests/ui/ui_frame.h"

#include <functional>
#include <string>

class pointer_frames : public ui_frames
{
protected:
    // the child region of that name, of any window, as drawn in the last frame
    static ImGuiWindow* child(std::string const& name)
    {
        for (ImGuiWindow* window : GImGui->Windows)
        {
            if (window->Active && std::string(window->Name).find("/" + name + "_") != std::string::npos)
            {
                return window;
            }
        }
        return nullptr;
    }
    // whether a window of the library whose name begins so was drawn in the last frame
    static bool shown_with_prefix(std::string const& prefix)
    {
        for (ImGuiWindow* window : GImGui->Windows)
        {
            if (window->Active && std::string(window->Name).rfind(prefix, 0) == 0)
            {
                return true;
            }
        }
        return false;
    }

    // One frame with the left button held or not. The platform back-end reads the button's state from the window
    // system, where no hand holds it; the state is set between its frame and the library's.
    void frame_holding(ui_layer& shown, bool held)
    {
        glfwPollEvents();
        renderer->ui_renderer()->begin_frame();
        ImGui_ImplGlfw_NewFrame();
        ImGui::GetIO().MouseDown[0] = held;
        ImGui::NewFrame();
        shown.update();
        glViewport(0, 0, width, height);
        glClear(GL_COLOR_BUFFER_BIT);
        shown.render();
    }
    // the left button pressed at one place and let go at another, moving in steps as a hand does
    void drag(ui_layer& shown, ImVec2 from, ImVec2 to)
    {
        glfwSetCursorPos(window.get(), from.x, from.y);
        frame_holding(shown, false);
        frame_holding(shown, false);
        for (int step = 0; step <= 4; ++step)
        {
            glfwSetCursorPos(window.get(), from.x + (to.x - from.x) * step / 4.f, from.y + (to.y - from.y) * step / 4.f);
            frame_holding(shown, true);
        }
        frame_holding(shown, true);
        frame_holding(shown, false);
        frame_holding(shown, false);
    }

    // The texts that the drawing puts in a window of its own, as the library logs them (it leaves out empty lines).
    // The library logs one window at a time, and a popup or tooltip is a window apart.
    std::string drawn_text(std::function<void()> draw)
    {
        struct probe_layer : ui_layer
        {
            std::function<void()> draw;
            std::string text;
            void render_content() override
            {
                ImGui::SetNextWindowPos(ImVec2(0.f, 0.f));
                ImGui::SetNextWindowSize(ImVec2(1000.f, 700.f));
                ImGui::Begin("probe");
                ImGui::LogToBuffer();
                draw();
                text = GImGui->LogBuffer.c_str();
                ImGui::LogFinish();
                ImGui::End();
            }
        } probe;
        probe.draw = std::move(draw);
        frame(probe);
        return probe.text;
    }
};

// A picture file made with ImageMagick.
inline void make_picture(std::string const& path, int width, int height, char const* colour)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::string const command = "convert -size " + std::to_string(width) + "x" + std::to_string(height) + " xc:'" +
                                colour + "' BMP3:" + path;
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}
