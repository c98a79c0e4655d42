#pragma once

// The advanced renderer's device back-end: the graphics device with its three queues, the swap chain on the main
// window (or, without a window, back buffers of its own for tests and benchmarks), the frame pacing, and the shader
// library read from the shader manifest.
//
// Each frame the frame sequence calls PrepareFrame, then BeginFrame (waits until the GPU has finished the frame that
// last used the back buffer: at most three frames in flight), records and executes its command lists, and Present.
// Creation failures write the failing call, followed by "returned HRESULT=" and the Vulkan result, to the error log.

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "renderer/d3d12/config.h"
#include "renderer/d3d12/rhi/rhi.h"

struct GLFWwindow;
class NvRenderer;
struct FullScreenShared;

// Where the graphics device's messages go: information and warnings to the log, errors to the error log.
class NvRendererMessageCallback
{
public:
    virtual ~NvRendererMessageCallback() = default;
    virtual void message(rhi::message_severity Severity, std::string const& Text);
};

// The HDR10 record handed to the display with HDR output: primaries and white point in units of 0.00002, luminances
// in units of 0.0001 nit (mastering minimum 0.001 nit), light levels in nits.
struct NvHdr10Metadata
{
    std::array<std::uint16_t, 2> red{35400, 14600};
    std::array<std::uint16_t, 2> green{8500, 39850};
    std::array<std::uint16_t, 2> blue{6550, 2300};
    std::array<std::uint16_t, 2> white{15635, 16450};
    std::uint32_t max_mastering_luminance = 0;
    std::uint32_t min_mastering_luminance = 10;
    std::uint16_t max_content_light_level = 0;
    std::uint16_t max_frame_average_light_level = 0;
};
// The larger of the profile's UI and scene luminance becomes the mastering maximum.
NvHdr10Metadata MakeHdr10Metadata(VeOutputProfile const& Profile, float MaxContentLightLevel,
                                  float MaxFrameAverageLightLevel);

class NvRendererBackend
{
public:
    struct ShaderEntry
    {
        std::string entry_point;
        std::string byte_code; // empty: no shader
    };

    virtual ~NvRendererBackend();

    virtual std::string LoadShaderBinary(std::string const& Name, std::string const& Entry) = 0;
    virtual bool BeginFrame() = 0;
    virtual void Present() = 0;
    virtual void PrepareFrame() {}
    virtual std::uint32_t GetCurrentBackBufferIndex() = 0;
    virtual std::uint32_t GetBackBufferCount() = 0;
    virtual rhi::texture_handle GetBackBuffer(std::uint32_t Index) = 0;
    virtual void LoadShaderManifest() {}
    virtual bool IsHDR() const { return false; }
    virtual rhi::device* GetDevice() const { return nullptr; }

    // Loads the shader manifest, then makes one framebuffer per back buffer.
    void CreateFramebuffers();
    rhi::framebuffer_handle GetCurrentFramebuffer();

    // The kinds of material pipeline: "deferred" 0, "forward" 1, "cubemap" 2. Throws std::out_of_range for another.
    static int PipelineKindIndex(std::string const& Kind);
    void AddMaterialShader(std::string const& Name, std::string const& Kind, std::string ByteCode,
                           std::string EntryPoint);
    void AddUtilityShader(std::string const& Name, std::string ByteCode, std::string EntryPoint);
    // A new shader object each call; null for a name the tables do not hold, or for code that is not SPIR-V.
    rhi::shader_handle CreateUtilityShader(std::string const& Name, rhi::shader_type Stage);
    rhi::shader_handle CreateMaterialShader(std::string const& Name, int Kind);

    NvRenderer* renderer = nullptr;
    VeConfig const* config = nullptr;
    NvRendererMessageCallback* messages = nullptr;
    std::unordered_map<std::string, ShaderEntry> utility_shaders;
    std::unordered_map<std::string, std::array<ShaderEntry, 3>> material_shaders;
    std::vector<rhi::framebuffer_handle> framebuffers;
    // what the full-screen passes share (FullScreenPass::Shared); released before the device
    std::shared_ptr<FullScreenShared> full_screen_shared;
    std::mutex full_screen_mutex;
};

// Reads a shader manifest (YAML: "materials" -> name -> kind -> {"binary", "entrypoint"}, "utility" -> name ->
// {"binary", "entrypoint"}) into the back-end's tables; throws the YAML reader's exceptions, or std::out_of_range for
// a kind that is not one of the three.
void ReadShaderManifest(NvRendererBackend& Backend, std::string const& Text);

class NvRendererBackend_D3D12 final : public NvRendererBackend
{
public:
    ~NvRendererBackend_D3D12() override;

    std::string LoadShaderBinary(std::string const& Name, std::string const& Entry) override;
    bool BeginFrame() override;
    void Present() override;
    std::uint32_t GetCurrentBackBufferIndex() override { return m_current_image; }
    std::uint32_t GetBackBufferCount() override { return static_cast<std::uint32_t>(back_buffer_textures.size()); }
    rhi::texture_handle GetBackBuffer(std::uint32_t Index) override;
    void LoadShaderManifest() override;
    bool IsHDR() const override;
    rhi::device* GetDevice() const override { return nvrhi_device.get(); }

    bool CreateDevice();
    bool CreateSwapChain();
    bool CreateBackBufferTextures();
    bool ConfigureHDROutput(float MaxContentLightLevel, float MaxFrameAverageLightLevel);

    // The record last handed to the display (or that would be, on SDR output).
    NvHdr10Metadata const& Hdr10Metadata() const { return m_hdr10; }
    // The frames presented so far.
    std::uint64_t PresentedFrames() const { return frame_count - 1; }
    bool IsOffscreen() const { return m_window == nullptr; }
    rhi::pixel_format BackBufferFormat() const { return m_format; }

    GLFWwindow* m_window = nullptr;
    std::uint64_t frame_count = 1;
    std::vector<rhi::texture_handle> back_buffer_textures;
    rhi::device_handle nvrhi_device;

private:
    friend std::shared_ptr<NvRendererBackend_D3D12> CreateBackendD3D12(NvRenderer*, VeConfig const&,
                                                                       NvRendererMessageCallback&, GLFWwindow*);
    bool make_swapchain(std::uint32_t Width, std::uint32_t Height);
    void destroy_swapchain();
    bool recreate_swapchain();
    bool window_size(std::uint32_t& Width, std::uint32_t& Height) const;

    std::uint64_t m_surface = 0;
    std::uint64_t m_swapchain = 0;
    bool m_hdr_output = false;
    bool m_hdr_metadata_extension = false;
    rhi::pixel_format m_format = rhi::pixel_format::rgba8_unorm;
    std::uint32_t m_width = 0;
    std::uint32_t m_height = 0;
    std::uint32_t m_current_image = 0;
    bool m_frame_acquired = false;
    std::vector<std::uint64_t> m_image_submission; // the frame fence: the last submission per back buffer
    std::vector<std::uint64_t> m_acquire_semaphores;
    std::vector<std::uint64_t> m_present_semaphores;
    std::uint32_t m_acquire_index = 0;
    rhi::command_list_handle m_present_list;
    NvHdr10Metadata m_hdr10;
};

// Makes the back-end on the window (offscreen back buffers of Global's width and height without one): device, swap
// chain and back-buffer textures, in that order; null after the first that fails.
std::shared_ptr<NvRendererBackend_D3D12> CreateBackendD3D12(NvRenderer* Renderer, VeConfig const& Config,
                                                            NvRendererMessageCallback& Messages, GLFWwindow* Window);
