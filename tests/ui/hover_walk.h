// Finding the items of a window as a user finds them: the pointer moves along a line across the window, one frame a
// step, and the library's hovered item tells which labelled item lies under it.
#pragma once

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

// The labelled items met on the way from From to To, in order, each with the point where it was first met; Seed is
// the identifier the items' labels are hashed with (the window's, or a child's). Next runs one frame.
template <typename Frame>
std::vector<std::pair<std::string, ImVec2>> hover_walk(GLFWwindow* Display, Frame&& Next, ImGuiID Seed,
                                                       std::vector<std::string> const& Labels, ImVec2 From, ImVec2 To,
                                                       float Step = 5.f)
{
    std::vector<std::pair<std::string, ImVec2>> met;
    float const length = std::hypot(To.x - From.x, To.y - From.y);
    int const steps = static_cast<int>(length / Step);
    for (int i = 0; i <= steps; ++i)
    {
        float const t = steps == 0 ? 0.f : static_cast<float>(i) / static_cast<float>(steps);
        ImVec2 const at(From.x + (To.x - From.x) * t, From.y + (To.y - From.y) * t);
        glfwSetCursorPos(Display, at.x, at.y);
        Next();
        ImGuiID const hovered = ImGui::GetCurrentContext()->HoveredId;
        if (hovered == 0)
        {
            continue;
        }
        for (auto const& label : Labels)
        {
            if (hovered == ImHashStr(label.c_str(), 0, Seed) && (met.empty() || met.back().first != label))
            {
                met.emplace_back(label, at);
            }
        }
    }
    return met;
}
