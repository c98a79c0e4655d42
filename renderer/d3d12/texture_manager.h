#pragma once

// The advanced renderer's texture store: texture names become 1-based handles, files are read once into CPU mip
// levels that stay, GPU textures are made from them on first use, dropped for distant streamed textures and made
// again on demand. Each texture is an NvTexture; textures made elsewhere enter through AddTexture.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include <glm/vec3.hpp>

#include "gfx/texture.h"
#include "renderer/d3d12/rhi/rhi.h"
#include "renderer/d3d12/texture_data.h"

class NvTextureManager;
class opengl_texture;

class NvTexture final : public ITexture
{
public:
    // A texture without content and without a store: what the renderer hands out for a handle it does not know.
    NvTexture() = default;
    NvTexture(NvTextureManager& Manager, std::shared_ptr<opengl_texture> Source);
    ~NvTexture() override;
    NvTexture(NvTexture const&) = delete;
    NvTexture& operator=(NvTexture const&) = delete;

    // Makes the GPU texture of the levels held; false without levels or without a device.
    bool create(bool is_static = false) override;
    int width() const override { return static_cast<int>(m_data.width); }
    int height() const override { return static_cast<int>(m_data.height); }
    // Not an OpenGL name: nonzero while the GPU texture exists.
    unsigned int native_handle() const override { return m_texture ? 1u : 0u; }
    void release() override {}
    void make_stub() override {}
    std::string_view traits() const override { return {}; }
    std::string_view name() const override;
    std::string_view type() const override;
    bool is_stub() const override { return false; }
    bool has_alpha() const override { return m_data.has_alpha; }
    bool is_ready() const override { return m_texture != nullptr; }
    void set_format_hint(int format) override { m_srgb = texture_data::is_srgb_hint(format); }
    void make_from_memory(int width, int height, unsigned char const* rgba) override;
    // From another thread than the one that renders the pixels wait, under a lock, until that thread uploads them
    // (NvTextureManager::UploadPending, or the texture's next use).
    void update_from_memory(int width, int height, unsigned char const* rgba) override;

    // Reads the source's file into levels and applies the size limit of the bias.
    void Load(int Bias);
    texture_levels const& Data() const { return m_data; }
    rhi::texture_handle const& GpuTexture() const { return m_texture; }
    std::uint64_t Generation() const { return m_generation; }
    std::int64_t StreamingIndex() const { return m_streaming_index; }

private:
    friend class NvTextureManager;

    // A picture handed over by another thread.
    struct pending_picture
    {
        int width = 0;
        int height = 0;
        std::string rgba;
    };

    void write_levels(rhi::queue_kind Queue);
    void update_now(int Width, int Height, unsigned char const* Rgba, std::size_t Size);
    void take_pending();
    rhi::device* device() const;

    NvTextureManager* m_manager = nullptr;
    std::shared_ptr<opengl_texture> m_source;
    rhi::texture_handle m_texture;
    texture_levels m_data;
    bool m_srgb = false;
    std::int64_t m_streaming_index = -1;
    std::uint64_t m_generation = 0;
    std::mutex m_pending_lock;
    std::optional<pending_picture> m_pending;
};

class NvTextureManager
{
public:
    NvTextureManager();
    ~NvTextureManager();
    NvTextureManager(NvTextureManager const&) = delete;
    NvTextureManager& operator=(NvTextureManager const&) = delete;

    // The device the textures are made on; the calling thread is the one that renders from then on. Without a
    // device nothing is uploaded.
    void SetDevice(rhi::device* Device);
    rhi::device* GetDevice() const { return m_device; }

    // The handle of the texture of the name (format hint: a GL internal format; bias: top levels dropped beyond the
    // "maxtexturesize" shifted by it; streamed: dropped from the GPU when far). 0, with the "Bad file" line, when
    // no file is found; the name is then searched again next time.
    std::uint64_t FetchTexture(std::string Name, int FormatHint, int Bias, bool Streamed);
    // A new handle for a GPU texture made elsewhere; its generation is the next.
    std::uint64_t AddTexture(rhi::texture_handle Texture);

    NvTexture* GetTexture(std::uint64_t Handle) const;
    bool IsValid(std::uint64_t Handle) const { return Handle >= 1 && Handle <= m_textures.size(); }
    // Uploads first when needed; none for an invalid handle or a texture without levels.
    rhi::texture_handle GetNativeTexture(std::uint64_t Handle) const;
    std::uint64_t Generation(std::uint64_t Handle) const;
    // The cached sampler of the flags (2 clamp u, 4 clamp v, 8 no mip bias, 16 no anisotropy); kinds 2 and 3 clear
    // bit 1 and set 8 and 16.
    rhi::sampler_handle GetSampler(int Flags, int Kind);
    void SetTexturePosition(std::uint64_t Handle, glm::dvec3 const& Position);
    glm::dvec3 TexturePosition(std::uint64_t Handle) const;
    // Drops the GPU textures of streamed textures farther from the camera than the "basedrawrange" setting.
    void UnloadDistant(glm::dvec3 const& Camera);
    // Uploads the pictures other threads handed to update_from_memory; run on the rendering thread before drawing.
    void UploadPending();
    std::size_t Count() const { return m_textures.size(); }

    // The key a name is looked up under: cut at '|'; "make:" and "internal_src:" lose their prefix and leading
    // '/'; other names lose a ":" suffix, the extension and leading slashes, and are lower-cased.
    static std::string TextureKey(std::string Name);

    std::uint64_t RaiseGeneration() { return ++m_generation; }
    // The generation of the texture made last.
    std::uint64_t CurrentGeneration() const { return m_generation; }
    bool OnRenderThread() const { return std::this_thread::get_id() == m_render_thread; }

private:
    struct streaming_record
    {
        std::uint64_t index = 0; // handle − 1
        glm::dvec3 position{0.0};
    };

    std::vector<std::shared_ptr<NvTexture>> m_textures;
    std::vector<glm::dvec3> m_positions; // of every texture, streamed or not
    std::vector<streaming_record> m_streaming;
    std::unordered_map<std::string, std::uint64_t> m_names;
    std::unordered_map<int, rhi::sampler_handle> m_samplers;
    rhi::device* m_device = nullptr;
    std::thread::id m_render_thread;
    std::uint64_t m_generation = 0;
    std::mutex m_pending_lock;
    std::vector<NvTexture*> m_pending; // textures with a picture from another thread
    friend class NvTexture;
};
