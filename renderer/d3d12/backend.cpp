/*
 * Drives Vulkan through an rhi device to show the renderer's frames in a GLFW window, or to draw
 * them into textures of its own when there is no window. CreateBackendD3D12 builds device,
 * surface, swap chain and back-buffer textures in that order, and each step uses what the one
 * before it stored. A frame then runs from BeginFrame, which picks m_current_image and waits for
 * its last submission, to Present, which submits the closing state change and queues the image for
 * display. Both rely on m_image_submission, m_frame_acquired and frame_count. A resized window or
 * an out-of-date swap chain goes through recreate_swapchain, which idles the device before
 * replacing anything.
 */
#include "renderer/d3d12/backend.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#define GLFW_INCLUDE_NONE
#define GLFW_INCLUDE_VULKAN
#include <GLFW/glfw3.h>
#include <vulkan/vulkan.h>

#include "core/globals.h"
#include "core/log.h"

namespace
{

// A wish, not a promise: make_swapchain fits it to the surface's limits, and the driver may still
// create more images. Only the offscreen path has exactly this many back buffers.
constexpr std::uint32_t wanted_images = 3;

// The number is the signed VkResult, so errors print as negatives: VK_ERROR_OUT_OF_DEVICE_MEMORY
// for "m_swapchain->GetBuffer(n)" gives "m_swapchain->GetBuffer(n) returned HRESULT=-2". The Call
// texts are fixed strings and need not match the call that was really made.
std::string failed(std::string const& Call, VkResult Result)
{
    return Call + " returned HRESULT=" + std::to_string(static_cast<int>(Result));
}

// The class keeps its surface, swap chain, semaphores and images as 64-bit integers with 0 for
// none. This turns one back into a Vulkan handle; nothing checks that Handle is the type the value
// was made from, so the caller must name the right one.
template <typename Handle>
Handle as(std::uint64_t Value)
{
    return reinterpret_cast<Handle>(Value);
}

template <typename Handle>
std::uint64_t raw(Handle Value)
{
    return reinterpret_cast<std::uint64_t>(Value);
}

} // namespace

void NvRendererMessageCallback::message(rhi::message_severity Severity, std::string const& Text)
{
    // There is no default branch, so a severity outside these four would be dropped without a
    // trace.
    switch (Severity)
    {
    case rhi::message_severity::info:
    case rhi::message_severity::warning:
        write_log(Text);
        break;
    case rhi::message_severity::error:
    case rhi::message_severity::fatal:
        write_error_log(Text);
        break;
    }
}

NvHdr10Metadata MakeHdr10Metadata(VeOutputProfile const& Profile, float MaxContentLightLevel,
                                  float MaxFrameAverageLightLevel)
{
    NvHdr10Metadata record;
    // With ui_nits 200 and scene_nits 1000 the larger, 1000, times 10000 gives 10000000 in units
    // of 0.0001 nit. The product is computed and clamped as a double because a double holds
    // 4294967295 exactly, while a float would round it up to 2^32, which no longer fits the 32-bit
    // field.
    auto const nits = std::max(Profile.ui_nits, Profile.scene_nits);
    auto const units = std::clamp(static_cast<double>(nits) * 10000.0, 0.0, 4294967295.0);
    record.max_mastering_luminance = static_cast<std::uint32_t>(units);
    // 4294967040 is the largest float below 2^32. Clamping to it and to 0 keeps the conversion to
    // an unsigned integer defined for negative and huge inputs. Fractions are cut off, so 500.9
    // becomes 500.
    auto const level = [](float value) {
        return static_cast<std::uint16_t>(static_cast<std::uint32_t>(std::clamp(value, 0.f, 4294967040.f)));
    };
    record.max_content_light_level = level(MaxContentLightLevel);
    record.max_frame_average_light_level = level(MaxFrameAverageLightLevel);
    return record;
}

// ---- the platform-neutral part

NvRendererBackend::~NvRendererBackend() = default;

// Entries are appended and the list is not cleared first, so this is meant to run once, after the
// back buffers exist. Later size changes rebuild the list in recreate_swapchain, which does not
// read the manifest again. A back-end without a device gets null entries, so the list still has
// one per back buffer.
void NvRendererBackend::CreateFramebuffers()
{
    LoadShaderManifest();
    auto* device = GetDevice();
    for (std::uint32_t index = 0; index < GetBackBufferCount(); ++index)
    {
        rhi::framebuffer_desc desc;
        desc.colour.push_back({GetBackBuffer(index)});
        framebuffers.push_back(device != nullptr ? device->create_framebuffer(desc) : nullptr);
    }
}

rhi::framebuffer_handle NvRendererBackend::GetCurrentFramebuffer()
{
    auto const index = GetCurrentBackBufferIndex();
    // Null before CreateFramebuffers has run, and while a failed rebuild has left the list empty.
    return index < framebuffers.size() ? framebuffers[index] : nullptr;
}

// ---- the Vulkan back-end

std::shared_ptr<NvRendererBackend_D3D12> CreateBackendD3D12(NvRenderer* Renderer, VeConfig const& Config,
                                                            NvRendererMessageCallback& Messages, GLFWwindow* Window)
{
    auto backend = std::make_shared<NvRendererBackend_D3D12>();
    // Renderer, Config, Messages and Window are kept as bare pointers, so all four must outlive
    // the back-end. They are set before CreateDevice because it reads config and m_window and
    // reports through messages.
    backend->renderer = Renderer;
    backend->config = &Config;
    backend->messages = &Messages;
    backend->m_window = Window;
    // The short-circuit stops at the first failure. Returning null then drops the half-built
    // object, and its destructor has to cope with whatever was made up to that point, hence its
    // checks for a missing device and surface.
    if (!backend->CreateDevice() || !backend->CreateSwapChain() || !backend->CreateBackBufferTextures())
    {
        return nullptr;
    }
    return backend;
}

// Tears down in reverse order of dependence. The GPU must be idle before anything it may still use
// goes; framebuffers, shared pass data and textures go before the swap chain whose images they
// refer to; Vulkan wants the swap chain gone before its surface; and the surface needs the
// device's instance, so the device is released last.
NvRendererBackend_D3D12::~NvRendererBackend_D3D12()
{
    if (nvrhi_device)
    {
        nvrhi_device->wait_for_idle();
    }
    framebuffers.clear();
    full_screen_shared.reset();
    m_present_list.reset();
    back_buffer_textures.clear();
    destroy_swapchain();
    if (nvrhi_device && m_surface != 0)
    {
        vkDestroySurfaceKHR(as<VkInstance>(nvrhi_device->native_instance()), as<VkSurfaceKHR>(m_surface), nullptr);
    }
    nvrhi_device.reset();
}

// Checks the configured adapter and output, picks the adapter, creates the device and, with a
// window, the surface. It also records what the surface and adapter offer for HDR, which IsHDR,
// make_swapchain and ConfigureHDROutput read later. Without a window the output index is not
// checked and both HDR flags stay false.
bool NvRendererBackend_D3D12::CreateDevice()
{
    std::string error;
    auto const adapters = rhi::enumerate_adapters(&error);
    if (!error.empty())
    {
        write_error_log(error);
        return false;
    }
    write_log("Available graphics adapters:");
    for (std::size_t index = 0; index < adapters.size(); ++index)
    {
        write_log("- adapter" + std::to_string(index) + ": " + adapters[index].name);
    }
    if (config->adapter < 0 || static_cast<std::size_t>(config->adapter) >= adapters.size())
    {
        write_error_log("Invalid adapter index: " + std::to_string(config->adapter));
        return false;
    }
    if (m_window != nullptr)
    {
        int monitors = 0;
        glfwGetMonitors(&monitors);
        if (config->output < 0 || config->output >= monitors)
        {
            write_error_log("Invalid output index: " + std::to_string(config->output));
            return false;
        }
    }
    auto adapter = static_cast<std::size_t>(config->adapter);
    // With a processor device at 0 and a graphics card at 1, a configured 0 becomes 1. If each
    // adapter in the list is a processor device, the configured one is kept, so machines without
    // graphics hardware still run.
    if (adapters[adapter].is_cpu)
    {
        // a device of the processor named while graphics hardware is there (the list's order is the driver's)
        auto const hardware = std::find_if(adapters.begin(), adapters.end(),
                                           [](rhi::adapter_info const& Adapter) { return !Adapter.is_cpu; });
        if (hardware != adapters.end())
        {
            adapter = static_cast<std::size_t>(hardware - adapters.begin());
            write_log("adapter" + std::to_string(config->adapter) + " is a device of the processor: drawing on adapter" +
                      std::to_string(adapter) + ", " + hardware->name);
        }
    }
    rhi::device_desc desc;
    desc.adapter = static_cast<std::uint32_t>(adapter);
    desc.validation = Global.gfx_gldebug;
    // The callback captures this and may be called for as long as the device lives, so the
    // back-end must not be destroyed or moved while its device exists. The destructor keeps to
    // that by releasing the device itself.
    desc.messages = [this](rhi::message_severity Severity, std::string const& Text) {
        if (messages != nullptr)
        {
            messages->message(Severity, Text);
        }
    };
    if (m_window != nullptr)
    {
        std::uint32_t count = 0;
        // The instance is created together with the device, so the window system's surface
        // extensions have to be requested now; glfwCreateWindowSurface below fails without them.
        // If GLFW finds no support it returns null with a count of 0, and the loop does not run.
        char const** names = glfwGetRequiredInstanceExtensions(&count);
        for (std::uint32_t index = 0; index < count; ++index)
        {
            desc.instance_extensions.emplace_back(names[index]);
        }
        desc.swap_chain = true;
    }
    nvrhi_device = rhi::create_vulkan_device(desc, &error);
    if (!nvrhi_device)
    {
        write_error_log(error);
        return false;
    }
    if (m_window != nullptr)
    {
        VkSurfaceKHR surface = VK_NULL_HANDLE;
        auto const result =
            glfwCreateWindowSurface(as<VkInstance>(nvrhi_device->native_instance()), m_window, nullptr, &surface);
        if (result != VK_SUCCESS)
        {
            write_error_log(failed("glfwCreateWindowSurface(instance, m_window, nullptr, &m_surface)", result));
            return false;
        }
        // Stored before the checks that follow, so that the destructor destroys the surface even
        // when this function returns false.
        m_surface = raw(surface);
        VkBool32 presents = VK_FALSE;
        // Present queues the images on the graphics queue, so it is that queue's family that must
        // be able to present to this surface.
        vkGetPhysicalDeviceSurfaceSupportKHR(as<VkPhysicalDevice>(nvrhi_device->native_physical_device()),
                                             nvrhi_device->queue_family(rhi::queue_kind::graphics), surface, &presents);
        if (presents != VK_TRUE)
        {
            write_error_log(failed("vkGetPhysicalDeviceSurfaceSupportKHR(physical, family, m_surface, &supported)",
                                   VK_ERROR_INCOMPATIBLE_DISPLAY_KHR));
            return false;
        }
        // HDR output: the surface offers HDR10 (ST 2084) with a 10-bit format
        auto* physical = as<VkPhysicalDevice>(nvrhi_device->native_physical_device());
        std::uint32_t count = 0;
        vkGetPhysicalDeviceSurfaceFormatsKHR(physical, surface, &count, nullptr);
        std::vector<VkSurfaceFormatKHR> formats(count);
        vkGetPhysicalDeviceSurfaceFormatsKHR(physical, surface, &count, formats.data());
        m_hdr_output = std::any_of(formats.begin(), formats.end(), [](VkSurfaceFormatKHR const& format) {
            return format.colorSpace == VK_COLOR_SPACE_HDR10_ST2084_EXT &&
                   (format.format == VK_FORMAT_A2B10G10R10_UNORM_PACK32 ||
                    format.format == VK_FORMAT_A2R10G10B10_UNORM_PACK32);
        });
        std::uint32_t extension_count = 0;
        vkEnumerateDeviceExtensionProperties(physical, nullptr, &extension_count, nullptr);
        std::vector<VkExtensionProperties> extensions(extension_count);
        vkEnumerateDeviceExtensionProperties(physical, nullptr, &extension_count, extensions.data());
        m_hdr_metadata_extension = std::any_of(extensions.begin(), extensions.end(), [](auto const& extension) {
            // Comparing through a string_view compares the characters; the bare array and literal
            // would compare as addresses.
            return std::string_view(extension.extensionName) == VK_EXT_HDR_METADATA_EXTENSION_NAME;
        });
    }
    return true;
}

// True only when the surface offered HDR10 in CreateDevice and the configuration does not turn it
// off. It reads config, which must be set, and is false before CreateDevice has run.
bool NvRendererBackend_D3D12::IsHDR() const
{
    return m_hdr_output && !config->disable_hdr;
}

// Gives the size the swap chain should have: the monitor's video mode in full screen, otherwise
// the framebuffer in pixels, which can differ from the window's size in screen coordinates. False
// means one side is 0, as for a minimised window or when no monitor is found; the callers then
// skip the frame or substitute a size.
bool NvRendererBackend_D3D12::window_size(std::uint32_t& Width, std::uint32_t& Height) const
{
    int width = 0;
    int height = 0;
    if (Global.fullscreen)
    {
        auto* monitor = glfwGetWindowMonitor(m_window);
        if (monitor == nullptr)
        {
            monitor = glfwGetPrimaryMonitor();
        }
        if (auto const* mode = monitor != nullptr ? glfwGetVideoMode(monitor) : nullptr)
        {
            width = mode->width;
            height = mode->height;
        }
    }
    else
    {
        glfwGetFramebufferSize(m_window, &width, &height);
    }
    Width = static_cast<std::uint32_t>(std::max(width, 0));
    Height = static_cast<std::uint32_t>(std::max(height, 0));
    return Width > 0 && Height > 0;
}

bool NvRendererBackend_D3D12::CreateSwapChain()
{
    if (m_window == nullptr)
    {
        // offscreen: back buffers of our own, the size of the main window's settings
        m_width = static_cast<std::uint32_t>(std::max(Global.width, 1));
        m_height = static_cast<std::uint32_t>(std::max(Global.height, 1));
        m_format = rhi::pixel_format::rgba8_unorm;
        // Each entry stays 0 until Present stores the first submission that used that back buffer.
        m_image_submission.assign(wanted_images, 0);
        m_present_list = nvrhi_device->create_command_list();
        return true;
    }
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    window_size(width, height);
    // The result of window_size is ignored on purpose here: a window that starts at 0 by 0 asks
    // for 1 by 1 instead of failing start-up, and BeginFrame makes a new swap chain once the
    // window has a real size.
    if (!make_swapchain(std::max(width, 1u), std::max(height, 1u)))
    {
        return false;
    }
    auto* device = as<VkDevice>(nvrhi_device->native_device());
    for (std::size_t index = 0; index < m_image_submission.size(); ++index)
    {
        // Two semaphores per image: one signalled when the image is acquired, one when its drawing
        // is finished and it may be shown. They are binary semaphores for the GPU and the
        // presentation engine; the CPU waits on submission numbers instead.
        VkSemaphoreCreateInfo info{VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO};
        VkSemaphore acquire = VK_NULL_HANDLE;
        VkSemaphore present = VK_NULL_HANDLE;
        auto result = vkCreateSemaphore(device, &info, nullptr, &acquire);
        if (result == VK_SUCCESS)
        {
            result = vkCreateSemaphore(device, &info, nullptr, &present);
        }
        if (result != VK_SUCCESS)
        {
            write_error_log(failed("vkCreateSemaphore(device, &semaphoreInfo, nullptr, &semaphore)", result));
            return false;
        }
        m_acquire_semaphores.push_back(raw(acquire));
        m_present_semaphores.push_back(raw(present));
    }
    m_present_list = nvrhi_device->create_command_list();
    return ConfigureHDROutput(2000.f, 500.f);
}

// Creates the swap chain, or replaces the current one, and on success stores its handle, size and
// image count. When replacing, the caller must have idled the device and dropped the textures and
// framebuffers of the old images, because the old swap chain is destroyed in here.
bool NvRendererBackend_D3D12::make_swapchain(std::uint32_t Width, std::uint32_t Height)
{
    auto* physical = as<VkPhysicalDevice>(nvrhi_device->native_physical_device());
    auto* device = as<VkDevice>(nvrhi_device->native_device());
    auto* surface = as<VkSurfaceKHR>(m_surface);
    VkSurfaceCapabilitiesKHR capabilities{};
    auto result = vkGetPhysicalDeviceSurfaceCapabilitiesKHR(physical, surface, &capabilities);
    if (result != VK_SUCCESS)
    {
        write_error_log(failed("vkGetPhysicalDeviceSurfaceCapabilitiesKHR(physical, m_surface, &capabilities)", result));
        return false;
    }
    std::uint32_t count = 0;
    vkGetPhysicalDeviceSurfaceFormatsKHR(physical, surface, &count, nullptr);
    std::vector<VkSurfaceFormatKHR> formats(count);
    vkGetPhysicalDeviceSurfaceFormatsKHR(physical, surface, &count, formats.data());
    // HDR: a 10-bit format in the BT.2020 PQ colour space; else 8-bit UNORM, sRGB non-linear
    VkSurfaceFormatKHR chosen{VK_FORMAT_UNDEFINED, VK_COLOR_SPACE_SRGB_NONLINEAR_KHR};
    // The first match wins: once a format is chosen, later calls return at once, so the order of
    // the calls below is the order of preference. m_format is set together with it, so the
    // back-buffer textures are described in the format the images really have. A surface offering
    // just the sRGB BGRA format falls through to the third call.
    auto pick = [&](VkFormat Format, VkColorSpaceKHR Space, rhi::pixel_format Rhi) {
        if (chosen.format != VK_FORMAT_UNDEFINED)
        {
            return;
        }
        for (auto const& format : formats)
        {
            if (format.format == Format && format.colorSpace == Space)
            {
                chosen = format;
                m_format = Rhi;
            }
        }
    };
    if (IsHDR())
    {
        pick(VK_FORMAT_A2B10G10R10_UNORM_PACK32, VK_COLOR_SPACE_HDR10_ST2084_EXT, rhi::pixel_format::r10g10b10a2_unorm);
    }
    pick(VK_FORMAT_R8G8B8A8_UNORM, VK_COLOR_SPACE_SRGB_NONLINEAR_KHR, rhi::pixel_format::rgba8_unorm);
    pick(VK_FORMAT_B8G8R8A8_UNORM, VK_COLOR_SPACE_SRGB_NONLINEAR_KHR, rhi::pixel_format::bgra8_unorm);
    if (chosen.format == VK_FORMAT_UNDEFINED)
    {
        write_error_log(failed("vkGetPhysicalDeviceSurfaceFormatsKHR(physical, m_surface, &count, formats)",
                               VK_ERROR_FORMAT_NOT_SUPPORTED));
        return false;
    }
    // the surface's own size where it has one
    if (capabilities.currentExtent.width != 0xFFFFFFFFu)
    {
        Width = capabilities.currentExtent.width;
        Height = capabilities.currentExtent.height;
    }
    Width = std::clamp(Width, capabilities.minImageExtent.width, capabilities.maxImageExtent.width);
    Height = std::clamp(Height, capabilities.minImageExtent.height, capabilities.maxImageExtent.height);
    // A surface minimum of 2 gives 3 images and a minimum of 4 gives 4, while a maximum of 2
    // brings it down to 2. A maximum of 0 means Vulkan sets no upper limit, so it must not enter
    // the min.
    auto images = std::max(wanted_images, capabilities.minImageCount);
    if (capabilities.maxImageCount != 0)
    {
        images = std::min(images, capabilities.maxImageCount);
    }
    VkSwapchainCreateInfoKHR info{VK_STRUCTURE_TYPE_SWAPCHAIN_CREATE_INFO_KHR};
    info.surface = surface;
    info.minImageCount = images;
    info.imageFormat = chosen.format;
    info.imageColorSpace = chosen.colorSpace;
    info.imageExtent = {Width, Height};
    info.imageArrayLayers = 1;
    info.imageUsage = VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT | VK_IMAGE_USAGE_SAMPLED_BIT |
                      VK_IMAGE_USAGE_TRANSFER_DST_BIT | VK_IMAGE_USAGE_TRANSFER_SRC_BIT;
    // Asking for a usage the surface does not support is invalid, so unsupported ones are dropped
    // here without a message.
    info.imageUsage &= capabilities.supportedUsageFlags;
    info.imageSharingMode = VK_SHARING_MODE_EXCLUSIVE;
    info.preTransform = capabilities.currentTransform;
    info.compositeAlpha = VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR;
    // FIFO is the one mode each Vulkan surface with presentation must support, so no query is
    // needed.
    info.presentMode = VK_PRESENT_MODE_FIFO_KHR; // sync interval 1
    info.clipped = VK_TRUE;
    info.oldSwapchain = as<VkSwapchainKHR>(m_swapchain);
    VkSwapchainKHR swapchain = VK_NULL_HANDLE;
    result = vkCreateSwapchainKHR(device, &info, nullptr, &swapchain);
    // Runs before the result is checked: passing the old swap chain as oldSwapchain retires it
    // even when creation fails, so it is of no further use. After a failure m_swapchain is
    // therefore 0.
    if (m_swapchain != 0)
    {
        vkDestroySwapchainKHR(device, as<VkSwapchainKHR>(m_swapchain), nullptr);
        m_swapchain = 0;
    }
    if (result != VK_SUCCESS)
    {
        write_error_log(failed("vkCreateSwapchainKHR(device, &swapchainInfo, nullptr, &m_swapchain)", result));
        return false;
    }
    m_swapchain = raw(swapchain);
    m_width = Width;
    m_height = Height;
    // The driver may create more images than asked, so the real count replaces the request and
    // sizes the submission list.
    vkGetSwapchainImagesKHR(device, swapchain, &images, nullptr);
    m_image_submission.assign(images, 0);
    return true;
}

void NvRendererBackend_D3D12::destroy_swapchain()
{
    // Without a device no swap chain or semaphore can have been made, as after a CreateDevice that
    // failed early.
    if (!nvrhi_device)
    {
        return;
    }
    auto* device = as<VkDevice>(nvrhi_device->native_device());
    // presentation is not among the queue's submissions: only an idle device has let go of its semaphores
    vkDeviceWaitIdle(device);
    nvrhi_device->collect_garbage();
    for (auto semaphore : m_acquire_semaphores)
    {
        vkDestroySemaphore(device, as<VkSemaphore>(semaphore), nullptr);
    }
    for (auto semaphore : m_present_semaphores)
    {
        vkDestroySemaphore(device, as<VkSemaphore>(semaphore), nullptr);
    }
    m_acquire_semaphores.clear();
    m_present_semaphores.clear();
    if (m_swapchain != 0)
    {
        vkDestroySwapchainKHR(device, as<VkSwapchainKHR>(m_swapchain), nullptr);
        m_swapchain = 0;
    }
}

// Fills back_buffer_textures in swap chain order, so that the index Vulkan returns on acquiring
// also selects the texture, its framebuffer and its submission entry. With a window the textures
// wrap images the swap chain owns; offscreen they are created here and the zeros in images only
// set their number.
bool NvRendererBackend_D3D12::CreateBackBufferTextures()
{
    std::vector<std::uint64_t> images;
    if (m_window != nullptr)
    {
        auto* device = as<VkDevice>(nvrhi_device->native_device());
        std::uint32_t count = 0;
        vkGetSwapchainImagesKHR(device, as<VkSwapchainKHR>(m_swapchain), &count, nullptr);
        std::vector<VkImage> native(count);
        auto const result = vkGetSwapchainImagesKHR(device, as<VkSwapchainKHR>(m_swapchain), &count, native.data());
        if (result != VK_SUCCESS)
        {
            write_error_log(failed("vkGetSwapchainImagesKHR(device, m_swapchain, &count, images)", result));
            return false;
        }
        for (auto* image : native)
        {
            images.push_back(raw(image));
        }
    }
    else
    {
        images.assign(wanted_images, 0);
    }
    back_buffer_textures.clear();
    for (auto image : images)
    {
        rhi::texture_desc desc;
        desc.width = m_width;
        desc.height = m_height;
        desc.format = m_format;
        desc.debug_name = "SwapChainBuffer";
        desc.is_shader_resource = true;
        desc.is_render_target = true;
        // Present reads this back from the description as the state to leave the texture in:
        // presentable for a window, ready to be a copy source offscreen.
        desc.initial_state = m_window != nullptr ? rhi::resource_states::present : rhi::resource_states::copy_source;
        desc.keep_initial_state = true;
        auto texture = m_window != nullptr ? nvrhi_device->create_handle_for_native_texture(image, desc)
                                           : nvrhi_device->create_texture(desc);
        if (!texture)
        {
            write_error_log(failed("m_swapchain->GetBuffer(n)", VK_ERROR_OUT_OF_DEVICE_MEMORY));
            return false;
        }
        back_buffer_textures.push_back(std::move(texture));
    }
    return true;
}

// Builds the HDR10 record from the active profile and keeps it in m_hdr10 even on SDR output; it
// is sent to the swap chain only with HDR and the metadata extension. The metadata belongs to one
// swap chain, so it must be set again after each recreation. False without a swap chain, and so
// offscreen.
bool NvRendererBackend_D3D12::ConfigureHDROutput(float MaxContentLightLevel, float MaxFrameAverageLightLevel)
{
    if (m_swapchain == 0)
    {
        return false;
    }
    auto const profile = IsHDR() ? config->hdr : config->sdr;
    m_hdr10 = MakeHdr10Metadata(profile, MaxContentLightLevel, MaxFrameAverageLightLevel);
    // the colour space itself is the swap chain's: BT.2020 PQ with HDR output, sRGB non-linear without
    if (IsHDR() && m_hdr_metadata_extension)
    {
        auto* device = as<VkDevice>(nvrhi_device->native_device());
        // Extension functions have to be fetched from the device at run time.
        auto set_metadata =
            reinterpret_cast<PFN_vkSetHdrMetadataEXT>(vkGetDeviceProcAddr(device, "vkSetHdrMetadataEXT"));
        if (set_metadata == nullptr)
        {
            write_error_log(failed("vkGetDeviceProcAddr(device, \"vkSetHdrMetadataEXT\")", VK_ERROR_EXTENSION_NOT_PRESENT));
            return false;
        }
        VkHdrMetadataEXT metadata{VK_STRUCTURE_TYPE_HDR_METADATA_EXT};
        auto const point = [](std::array<std::uint16_t, 2> const& xy) {
            // Undoes the integer scaling: the default red of 35400, 14600 becomes 0.708, 0.292.
            return VkXYColorEXT{xy[0] * 0.00002f, xy[1] * 0.00002f};
        };
        metadata.displayPrimaryRed = point(m_hdr10.red);
        metadata.displayPrimaryGreen = point(m_hdr10.green);
        metadata.displayPrimaryBlue = point(m_hdr10.blue);
        metadata.whitePoint = point(m_hdr10.white);
        metadata.maxLuminance = m_hdr10.max_mastering_luminance * 0.0001f;
        metadata.minLuminance = m_hdr10.min_mastering_luminance * 0.0001f;
        metadata.maxContentLightLevel = m_hdr10.max_content_light_level;
        metadata.maxFrameAverageLightLevel = m_hdr10.max_frame_average_light_level;
        auto swapchain = as<VkSwapchainKHR>(m_swapchain);
        set_metadata(device, 1, &swapchain, &metadata);
    }
    return true;
}

rhi::texture_handle NvRendererBackend_D3D12::GetBackBuffer(std::uint32_t Index)
{
    return Index < back_buffer_textures.size() ? back_buffer_textures[Index] : nullptr;
}

// Replaces the swap chain and all that hangs on its images, then sends the HDR metadata again.
// Returns false for a window of no size before touching anything, so the old swap chain stays in
// place.
bool NvRendererBackend_D3D12::recreate_swapchain()
{
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    if (!window_size(width, height))
    {
        return false;
    }
    nvrhi_device->wait_for_idle();
    vkDeviceWaitIdle(as<VkDevice>(nvrhi_device->native_device())); // the images still being presented
    // Framebuffers hold the textures and the textures wrap the old images, so both are let go
    // before make_swapchain destroys those images.
    framebuffers.clear();
    back_buffer_textures.clear();
    nvrhi_device->collect_garbage();
    if (!make_swapchain(width, height) || !CreateBackBufferTextures())
    {
        return false;
    }
    for (std::uint32_t index = 0; index < GetBackBufferCount(); ++index)
    {
        rhi::framebuffer_desc desc;
        desc.colour.push_back({GetBackBuffer(index)});
        framebuffers.push_back(nvrhi_device->create_framebuffer(desc));
    }
    return ConfigureHDROutput(2000.f, 500.f);
}

// Chooses the back buffer for this frame and waits until the GPU is done with it. On false there
// is no image to draw to: m_frame_acquired stays false and Present does nothing.
bool NvRendererBackend_D3D12::BeginFrame()
{
    m_frame_acquired = false;
    if (m_window == nullptr)
    {
        // frame_count starts at 1, so with three back buffers the frames use 0, 1, 2, 0 and so on.
        m_current_image = static_cast<std::uint32_t>((frame_count - 1) % back_buffer_textures.size());
        nvrhi_device->wait_for_submission(rhi::queue_kind::graphics, m_image_submission[m_current_image]);
        m_frame_acquired = true;
        return true;
    }
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    if (!window_size(width, height))
    {
        return false; // a window of no size shows nothing
    }
    if (width != m_width || height != m_height)
    {
        if (!recreate_swapchain())
        {
            return false;
        }
    }
    auto* device = as<VkDevice>(nvrhi_device->native_device());
    // An out-of-date swap chain is rebuilt and the acquire tried once more. If the second try is
    // out of date too, the swap chain is rebuilt again but this frame is given up, so a window
    // being resized cannot hold the loop here.
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        auto const semaphore = m_acquire_semaphores[m_acquire_index];
        std::uint32_t image = 0;
        auto const result = vkAcquireNextImageKHR(device, as<VkSwapchainKHR>(m_swapchain), UINT64_MAX,
                                                  as<VkSemaphore>(semaphore), VK_NULL_HANDLE, &image);
        if (result == VK_ERROR_OUT_OF_DATE_KHR)
        {
            if (!recreate_swapchain())
            {
                return false;
            }
            continue;
        }
        // A suboptimal result still hands over an image and signals the semaphore, so it has to be
        // treated as a success.
        if (result != VK_SUCCESS && result != VK_SUBOPTIMAL_KHR)
        {
            write_error_log(failed("vkAcquireNextImageKHR(device, m_swapchain, UINT64_MAX, semaphore, nullptr, &index)",
                                   result));
            return false;
        }
        m_current_image = image;
        // Advances only after a successful acquire; a failed one leaves its semaphore unsignalled
        // and ready for the next try. The acquire semaphores rotate on their own because the image
        // index is not known until the call returns.
        m_acquire_index = (m_acquire_index + 1) % static_cast<std::uint32_t>(m_acquire_semaphores.size());
        nvrhi_device->wait_for_submission(rhi::queue_kind::graphics, m_image_submission[image]);
        // Makes the graphics queue wait until the display has released the image before work
        // submitted from here on draws to it.
        nvrhi_device->add_wait_semaphore(rhi::queue_kind::graphics, semaphore);
        m_frame_acquired = true;
        return true;
    }
    return false;
}

void NvRendererBackend_D3D12::Present()
{
    if (!m_frame_acquired)
    {
        return;
    }
    // Cleared at once, so a second Present without a new BeginFrame does nothing and frame_count
    // goes up once per acquired frame.
    m_frame_acquired = false;
    auto const image = m_current_image;
    auto const& texture = back_buffer_textures[image];
    // the image goes to the display in its presentable state; a frame that drew nothing still clears it
    m_present_list->open();
    if (m_present_list->texture_state(texture) == rhi::resource_states::unknown)
    {
        m_present_list->clear_texture_float(texture, rhi::all_subresources, {0.f, 0.f, 0.f, 1.f});
    }
    m_present_list->set_texture_state(texture, rhi::all_subresources, texture->desc().initial_state);
    m_present_list->close();
    if (m_window != nullptr)
    {
        // Must come before the submission below, which is the one meant to signal it;
        // vkQueuePresentKHR then waits on the same semaphore. It is chosen by image because an
        // image acquired again is the sign that its earlier present has consumed the semaphore.
        nvrhi_device->add_signal_semaphore(rhi::queue_kind::graphics, m_present_semaphores[image]);
    }
    // BeginFrame waits for this number before the same back buffer is drawn to again.
    m_image_submission[image] = nvrhi_device->execute_command_list(*m_present_list);
    if (m_window != nullptr)
    {
        auto semaphore = as<VkSemaphore>(m_present_semaphores[image]);
        auto swapchain = as<VkSwapchainKHR>(m_swapchain);
        VkPresentInfoKHR info{VK_STRUCTURE_TYPE_PRESENT_INFO_KHR};
        info.waitSemaphoreCount = 1;
        info.pWaitSemaphores = &semaphore;
        info.swapchainCount = 1;
        info.pSwapchains = &swapchain;
        info.pImageIndices = &image;
        // an out-of-date swap chain is made again at the next frame's start
        vkQueuePresentKHR(as<VkQueue>(nvrhi_device->native_queue(rhi::queue_kind::graphics)), &info);
    }
    ++frame_count;
    nvrhi_device->collect_garbage();
}

// The path is relative to the working directory, and the entry point is added only when it is not
// "main": "blur" with "main" reads blur.bin, with "vertical" blur_vertical.bin. A file that cannot
// be opened is logged and gives an empty string, the same value ShaderEntry uses for no shader.
std::string NvRendererBackend_D3D12::LoadShaderBinary(std::string const& Name, std::string const& Entry)
{
    auto const path = "shaders/shaders_dxil/" + Name + (Entry != "main" ? "_" + Entry : std::string()) + ".bin";
    std::ifstream file(path, std::ios::binary);
    if (!file)
    {
        write_error_log("Cannot read shader binary \"" + path + "\"", log_type::shader | log_type::file);
        return {};
    }
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}
