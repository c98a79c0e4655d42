// The renderer's tools for the user: the HDR screenshot and the "Renderer Debug" window.
#include <cstdio>
#include <ctime>

#include <imgui.h>
#include <imgui_internal.h>

#include "application/player_cab.h"
#include "core/globals.h"
#include "core/log.h"
#include "renderer/d3d12/renderer.h"
#include "renderer/d3d12/screenshot.h"

namespace
{

// The name of the vehicle the player's train drives; empty without a player train.
std::string player_vehicle_name()
{
    auto const* cab = player_train();
    auto const* vehicle = cab != nullptr ? cab->vehicle() : nullptr;
    return vehicle != nullptr ? vehicle->name() : std::string();
}

} // namespace

bool NvRenderer::UiFrameOpen()
{
    auto const* context = ImGui::GetCurrentContext();
    return context != nullptr && context->WithinFrameScope;
}

void NvRenderer::save_screenshot()
{
    auto* device = m_backend ? m_backend->GetDevice() : nullptr;
    auto const source = m_bloom ? m_bloom->Output() : nullptr;
    if (device == nullptr || !source)
    {
        return;
    }
    // the source's first level, copied where the processor reads it
    auto desc = source->desc();
    desc.mip_levels = 1;
    desc.is_uav = false;
    desc.initial_state = rhi::resource_states::copy_dest;
    desc.keep_initial_state = false;
    auto staging = device->create_staging_texture(desc, rhi::cpu_access::read);
    auto list = device->create_command_list();
    if (!staging || !list)
    {
        return;
    }
    list->open();
    list->copy_texture(staging, 0, 0, source, 0, 0);
    list->close();
    device->wait_for_submission(rhi::queue_kind::graphics, device->execute_command_list(*list));
    std::size_t pitch = 0;
    auto const* mapped = device->map_staging_texture(staging, 0, 0, pitch);
    if (mapped == nullptr)
    {
        return;
    }
    std::vector<std::uint8_t> pixels(static_cast<std::uint8_t const*>(mapped),
                                     static_cast<std::uint8_t const*>(mapped) + desc.height * pitch);
    device->unmap_staging_texture(staging);
    auto const image = screenshot::FromRgba16(pixels.data(), pitch, desc.width, desc.height);

    auto const name = screenshot::FileName(player_vehicle_name(), Global.sceneryfile, std::time(nullptr));
    if (!name)
    {
        write_error_log("Save EXR err: time_t value out of range");
        return;
    }
    std::string error;
    if (!screenshot::WriteExr(*name, image, error))
    {
        std::fprintf(stderr, "Save EXR err: %s\n", error.c_str());
    }
}

void NvRenderer::DrawDebugWindow()
{
    if (!m_debug_window_visible)
    {
        return;
    }
    if (ImGui::Begin("Renderer Debug", &m_debug_window_visible, ImGuiWindowFlags_AlwaysAutoResize))
    {
        auto const row = [](char const* Label, DrawStats::pair const& Pair) {
            ImGui::LabelText(Label, "%d (%d triangles)", Pair.draws, Pair.triangles);
        };
        row("Draws Dynamic", m_draw_stats.dynamics);
        row("Draws TAnimObj", m_draw_stats.animated_models);
        row("Draws Shape", m_draw_stats.shapes);
        row("Draws Line", m_draw_stats.lines);
        row("Draws Track", m_draw_stats.tracks);
        row("Draws Instances", m_draw_stats.instances);
        auto& switches = m_debug_switches;
        ImGui::Checkbox("Draw Dynamics", &switches.dynamics);
        ImGui::Checkbox("Draw TAnimObjs", &switches.animated_models);
        ImGui::Checkbox("Draw Shapes", &switches.shapes);
        ImGui::Checkbox("Draw Lines", &switches.lines);
        ImGui::Checkbox("Draw Tracks", &switches.tracks);
        ImGui::Checkbox("Draw Instances", &switches.instances);
        ImGui::Checkbox("Sort Batches", &switches.sort_batches);
        ImGui::Checkbox("Sort Transparents", &switches.sort_transparents);
        ImGui::Checkbox("Pause Animation updates", &switches.pause_animation_updates);
        if (ImGui::Button("Sky Config") && m_sky)
        {
            m_sky->OpenSettingsWindow();
        }
        ImGui::SameLine();
        if (ImGui::Button("Bloom Config") && m_bloom)
        {
            m_bloom->OpenSettingsWindow();
        }
        ImGui::SameLine();
        if (ImGui::Button("Take Screenshot"))
        {
            save_screenshot();
        }
    }
    ImGui::End();
}
