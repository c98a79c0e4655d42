/*
 * Creates the G-buffer's textures and the framebuffers over them, and clears them. Init settles
 * one shared texture description first, derives each target from it, then builds one framebuffer
 * over all slices and one for each slice. Clear walks the attachments of the full framebuffer, so
 * the order in which Init attaches the colour targets is a contract between the two. A new Init
 * replaces the textures, and whoever holds the earlier handles, such as a binding set, has to
 * fetch them again.
 */
#include "renderer/d3d12/gbuffer.h"

#include "renderer/d3d12/renderer.h"

// A null Renderer is accepted here and makes Init return false.
NvGbuffer::NvGbuffer(NvRenderer* Renderer) : m_backend(Renderer != nullptr ? Renderer->GetBackend() : nullptr) {}

bool NvGbuffer::Init(std::uint32_t Width, std::uint32_t Height, bool Cube, bool DepthOnly, std::uint32_t ArraySize)
{
    m_depth_only = DepthOnly;
    auto* device = m_backend != nullptr ? m_backend->GetDevice() : nullptr;
    if (device == nullptr)
    {
        return false;
    }
    rhi::texture_desc desc;
    desc.width = Width;
    desc.height = Height;
    desc.depth = 1;
    desc.mip_levels = 1;
    desc.sample_count = 1;
    desc.array_size = 1;
    desc.dimension = rhi::texture_dimension::texture_2d;
    // Cube wins over ArraySize: a cube has 6 slices even when ArraySize is 4. An ArraySize of 0 or
    // 1 gives one plain 2D slice.
    if (Cube)
    {
        desc.dimension = rhi::texture_dimension::texture_cube;
        desc.array_size = 6;
    }
    else if (ArraySize > 1)
    {
        desc.dimension = rhi::texture_dimension::texture_2d_array;
        desc.array_size = ArraySize;
    }
    desc.is_shader_resource = true;
    desc.is_render_target = true;
    desc.initial_state = rhi::resource_states::shader_resource;
    desc.keep_initial_state = true;
    auto const slices = desc.array_size;

    auto make = [&](char const* Name, rhi::pixel_format Format, std::array<float, 4> Clear)
    {
        auto target = desc;
        target.debug_name = Name;
        target.format = Format;
        target.clear_value = Clear;
        return device->create_texture(target);
    };
    // Dropped first, so that an object changed to depth-only does not keep the colour targets of
    // its earlier life.
    m_gbuffer_diffuse = m_gbuffer_emission = m_gbuffer_params = m_gbuffer_normal = m_gbuffer_motion = nullptr;
    if (!DepthOnly)
    {
        m_gbuffer_diffuse = make("GBuffer Diffuse", rhi::pixel_format::r10g10b10a2_unorm, {});
        m_gbuffer_emission = make("GBuffer Emission", rhi::pixel_format::rgba16_float, {});
        m_gbuffer_params = make("GBuffer Params", rhi::pixel_format::rgba8_unorm, {});
        // The clear value given at creation is the one Clear uses later; D3D12 clears fastest when
        // the two agree.
        m_gbuffer_normal = make("GBuffer Normal", rhi::pixel_format::r10g10b10a2_unorm, normal_clear);
        m_gbuffer_motion = make("GBuffer Motion", rhi::pixel_format::rg16_float, {});
        if (!m_gbuffer_diffuse || !m_gbuffer_emission || !m_gbuffer_params || !m_gbuffer_normal || !m_gbuffer_motion)
        {
            return false;
        }
    }
    {
        auto depth = desc;
        depth.debug_name = "GBuffer Deph";
        depth.format = rhi::pixel_format::d32;
        // Typeless storage lets the same memory be written as D32 depth and read in a shader as a
        // float.
        depth.is_typeless = true;
        depth.clear_value = {0.f, 0.f, 0.f, 0.f};
        m_gbuffer_depth = device->create_texture(depth);
    }
    if (!m_gbuffer_depth)
    {
        return false;
    }

    // colour attachments in the order diffuse, emission, params, normal, motion
    auto attachments = [&](rhi::framebuffer_desc& Framebuffer, std::uint32_t Slice, std::uint32_t Count)
    {
        Framebuffer.depth = {m_gbuffer_depth, 0, Slice, Count};
        if (!DepthOnly)
        {
            // The normal has to stay fourth: Clear recognises it by index 3 alone.
            for (auto const* target :
                 {&m_gbuffer_diffuse, &m_gbuffer_emission, &m_gbuffer_params, &m_gbuffer_normal, &m_gbuffer_motion})
            {
                Framebuffer.colour.push_back({*target, 0, Slice, Count});
            }
        }
    };
    rhi::framebuffer_desc all;
    attachments(all, 0, slices);
    m_framebuffer = device->create_framebuffer(all);
    // A cube gets seven framebuffers: one over slices 0 to 5 and six with a single slice each.
    // SliceCount reads the size of this vector.
    m_slice_framebuffers.resize(slices);
    for (std::uint32_t slice = 0; slice < slices; ++slice)
    {
        rhi::framebuffer_desc one;
        attachments(one, slice, 1);
        m_slice_framebuffers[slice] = device->create_framebuffer(one);
        if (!m_slice_framebuffers[slice])
        {
            return false;
        }
    }
    // The framebuffer over all slices is checked only here, after the single ones.
    return m_framebuffer != nullptr;
}

rhi::framebuffer_handle NvGbuffer::GetSliceFramebuffer(std::uint32_t Slice) const
{
    return Slice < m_slice_framebuffers.size() ? m_slice_framebuffers[Slice] : nullptr;
}

void NvGbuffer::Clear(rhi::command_list& CommandList) const
{
    if (!m_framebuffer)
    {
        return;
    }
    auto const& desc = m_framebuffer->desc();
    if (!m_depth_only)
    {
        for (std::size_t index = 0; index < desc.colour.size(); ++index)
        {
            // Clearing the texture's subresources as a whole reaches every slice at once, so the
            // slice framebuffers need no clear of their own.
            CommandList.clear_texture_float(desc.colour[index].texture, rhi::all_subresources,
                                            index == 3 ? normal_clear : std::array<float, 4>{0.f, 0.f, 0.f, 0.f});
        }
    }
    if (desc.depth.valid())
    {
        // Depth 0 is the far end under reversed depth, so whatever is drawn in front of it has a
        // greater depth.
        CommandList.clear_depth_stencil(desc.depth.texture, rhi::all_subresources, 0.f, 0);
    }
}
