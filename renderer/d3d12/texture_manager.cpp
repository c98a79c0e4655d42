#include "renderer/d3d12/texture_manager.h"

std::uint64_t NvTextureManager::AddTexture(rhi::texture_handle Texture)
{
    m_textures.push_back({std::move(Texture), ++m_generation, glm::dvec3{0.0}});
    return m_textures.size();
}

rhi::texture_handle NvTextureManager::GetNativeTexture(std::uint64_t Handle) const
{
    return IsValid(Handle) ? m_textures[Handle - 1].texture : nullptr;
}

std::uint64_t NvTextureManager::Generation(std::uint64_t Handle) const
{
    return IsValid(Handle) ? m_textures[Handle - 1].generation : 0;
}

void NvTextureManager::SetTexturePosition(std::uint64_t Handle, glm::dvec3 const& Position)
{
    if (IsValid(Handle))
    {
        m_textures[Handle - 1].position = Position;
    }
}

glm::dvec3 NvTextureManager::TexturePosition(std::uint64_t Handle) const
{
    return IsValid(Handle) ? m_textures[Handle - 1].position : glm::dvec3{0.0};
}
