#pragma once

// The advanced renderer's texture store, as far as the named-resource registry needs it: 1-based handles of GPU
// textures, their creation generations and the positions that distance unloading reads. Reading image files,
// uploading them on first use and releasing distant textures come with the texture loading; until then textures
// enter the store as GPU textures made elsewhere (AddTexture).

#include <cstdint>
#include <vector>

#include <glm/vec3.hpp>

#include "renderer/d3d12/rhi/rhi.h"

class NvTextureManager
{
public:
    // A new handle for the texture; its generation is the store's count of GPU textures made so far.
    std::uint64_t AddTexture(rhi::texture_handle Texture);

    bool IsValid(std::uint64_t Handle) const { return Handle >= 1 && Handle <= m_textures.size(); }
    // None for an invalid handle.
    rhi::texture_handle GetNativeTexture(std::uint64_t Handle) const;
    std::uint64_t Generation(std::uint64_t Handle) const;
    void SetTexturePosition(std::uint64_t Handle, glm::dvec3 const& Position);
    glm::dvec3 TexturePosition(std::uint64_t Handle) const;
    std::size_t Count() const { return m_textures.size(); }

private:
    struct record
    {
        rhi::texture_handle texture;
        std::uint64_t generation = 0;
        glm::dvec3 position{0.0};
    };
    std::vector<record> m_textures;
    std::uint64_t m_generation = 0;
};
