#pragma once

// The Vulkan objects behind the graphics layer's handles, shared by the device and its command lists.

#include <algorithm>
#include <deque>
#include <map>
#include <mutex>
#include <optional>

#include <vulkan/vulkan.h>

#include "renderer/d3d12/rhi/rhi.h"

namespace rhi::vk
{

VkFormat to_vk(pixel_format Format);
VkImageAspectFlags aspect_of(pixel_format Format);
VkCompareOp to_vk(compare_op Op);

class vulkan_device;

// A piece of a larger block of device memory.
struct allocation
{
    VkDeviceMemory memory = VK_NULL_HANDLE;
    VkDeviceSize offset = 0;
    VkDeviceSize size = 0;
    std::uint32_t block = 0;
    std::uint32_t type = 0;
    void* mapped = nullptr; // host-visible memory stays mapped
};

// Blocks of device memory per memory type, handed out first fit and merged again when freed.
class memory_allocator
{
public:
    void init(VkDevice Device, VkPhysicalDevice Physical);
    void shutdown();
    std::optional<allocation> allocate(VkMemoryRequirements const& Requirements, VkMemoryPropertyFlags Properties);
    void release(allocation const& Allocation);

private:
    struct block
    {
        VkDeviceMemory memory = VK_NULL_HANDLE;
        VkDeviceSize size = 0;
        void* mapped = nullptr;
        std::map<VkDeviceSize, VkDeviceSize> free; // offset -> size
    };
    static constexpr VkDeviceSize block_size = 64ull << 20;

    VkDevice m_device = VK_NULL_HANDLE;
    VkPhysicalDeviceMemoryProperties m_properties{};
    std::vector<std::vector<block>> m_blocks; // per memory type
    std::mutex m_lock;
};

// Where the state of a texture or buffer is kept between command lists.
struct tracked_state
{
    resource_states state = resource_states::unknown;
    bool permanent = false;
};

class vk_texture final : public texture
{
public:
    vk_texture(vulkan_device& Device, texture_desc const& Desc) : m_device(Device), m_desc(Desc) {}
    ~vk_texture() override;
    texture_desc const& desc() const override { return m_desc; }

    // A view of the subresources in the format (the texture's own when unknown) and dimension.
    VkImageView view(pixel_format Format, texture_subresources Subresources, texture_dimension Dimension, bool Storage);
    VkImageSubresourceRange range(texture_subresources Subresources) const;

    vulkan_device& m_device;
    texture_desc m_desc;
    VkImage m_image = VK_NULL_HANDLE;
    allocation m_memory{};
    bool m_owned = true;
    tracked_state m_state;

private:
    struct view_key
    {
        pixel_format Format;
        std::uint32_t base_mip, mip_count, base_slice, slice_count;
        texture_dimension dimension;
        bool storage;
        auto operator<=>(view_key const&) const = default;
    };
    std::map<view_key, VkImageView> m_views;
};

class vk_staging_texture final : public staging_texture
{
public:
    vk_staging_texture(vulkan_device& Device, texture_desc const& Desc) : m_device(Device), m_desc(Desc) {}
    ~vk_staging_texture() override;
    texture_desc const& desc() const override { return m_desc; }

    struct region
    {
        VkDeviceSize offset;
        std::uint32_t row_pitch;   // bytes between rows of texels (of blocks)
        std::uint32_t row_texels;  // texels in a row, as the copy sees them
        std::uint32_t rows;        // rows of blocks
    };
    region region_of(std::uint32_t Slice, std::uint32_t Mip) const;
    VkDeviceSize layout_size() const;

    vulkan_device& m_device;
    texture_desc m_desc;
    VkBuffer m_buffer = VK_NULL_HANDLE;
    allocation m_memory{};
};

class vk_buffer final : public buffer
{
public:
    vk_buffer(vulkan_device& Device, buffer_desc const& Desc) : m_device(Device), m_desc(Desc) {}
    ~vk_buffer() override;
    buffer_desc const& desc() const override { return m_desc; }

    vulkan_device& m_device;
    buffer_desc m_desc;
    VkBuffer m_buffer = VK_NULL_HANDLE;
    allocation m_memory{};
    tracked_state m_state;
    // volatile constant buffers: versions of `m_version_size` bytes, the current one, and the submission that last
    // read each version
    VkDeviceSize m_version_size = 0;
    std::uint32_t m_current_version = 0;
    std::uint64_t m_writes = 0;
    std::vector<std::uint64_t> m_version_submission;
};

class vk_sampler final : public sampler
{
public:
    explicit vk_sampler(vulkan_device& Device) : m_device(Device) {}
    ~vk_sampler() override;
    vulkan_device& m_device;
    VkSampler m_sampler = VK_NULL_HANDLE;
};

class vk_shader final : public shader
{
public:
    vk_shader(vulkan_device& Device, shader_desc const& Desc) : m_device(Device), m_desc(Desc) {}
    ~vk_shader() override;
    shader_desc const& desc() const override { return m_desc; }
    vulkan_device& m_device;
    shader_desc m_desc;
    VkShaderModule m_module = VK_NULL_HANDLE;
    std::vector<std::uint32_t> m_input_locations; // of a vertex shader: the attributes it reads
};

class vk_input_layout final : public input_layout
{
public:
    std::vector<VkVertexInputAttributeDescription> m_attributes;
    std::vector<VkVertexInputBindingDescription> m_bindings;
};

class vk_binding_layout final : public binding_layout
{
public:
    explicit vk_binding_layout(vulkan_device& Device) : m_device(Device) {}
    ~vk_binding_layout() override;
    binding_layout_desc const& desc() const override { return m_desc; }
    vulkan_device& m_device;
    binding_layout_desc m_desc;
    VkDescriptorSetLayout m_layout = VK_NULL_HANDLE;
    std::uint32_t m_push_constant_bytes = 0;
    std::vector<VkDescriptorSetLayoutBinding> m_bindings;
};

class vk_binding_set final : public binding_set
{
public:
    explicit vk_binding_set(vulkan_device& Device) : m_device(Device) {}
    ~vk_binding_set() override;
    binding_set_desc const& desc() const override { return m_desc; }
    vulkan_device& m_device;
    binding_set_desc m_desc;
    std::shared_ptr<vk_binding_layout> m_layout;
    VkDescriptorPool m_pool = VK_NULL_HANDLE;
    VkDescriptorSet m_set = VK_NULL_HANDLE;
    // volatile constant buffers in binding order: their current versions are the set's dynamic offsets
    std::vector<vk_buffer*> m_volatile;
    // Textures the set binds for unordered access: where one is also read through the set (another mip, as a
    // pyramid's passes do), its read views are in the general layout and the texture stays in unordered access.
    std::vector<vk_texture const*> m_written_textures;
    bool writes(vk_texture const* Texture) const
    {
        return std::find(m_written_textures.begin(), m_written_textures.end(), Texture) != m_written_textures.end();
    }
};

class vk_framebuffer final : public framebuffer
{
public:
    framebuffer_desc const& desc() const override { return m_desc; }
    framebuffer_info const& info() const override { return m_info; }
    framebuffer_desc m_desc;
    framebuffer_info m_info;
    std::vector<VkImageView> m_colour_views;
    VkImageView m_depth_view = VK_NULL_HANDLE;
};

class vk_pipeline_base
{
public:
    virtual ~vk_pipeline_base() = default;
    bool m_compute = false;
    VkPipeline m_pipeline = VK_NULL_HANDLE;
    VkPipelineLayout m_layout = VK_NULL_HANDLE;
    VkShaderStageFlags m_push_constant_stages = 0;
    std::uint32_t m_push_constant_bytes = 0;
};

class vk_graphics_pipeline final : public graphics_pipeline, public vk_pipeline_base
{
public:
    explicit vk_graphics_pipeline(vulkan_device& Device) : m_device(Device) {}
    ~vk_graphics_pipeline() override;
    graphics_pipeline_desc const& desc() const override { return m_desc; }
    vulkan_device& m_device;
    graphics_pipeline_desc m_desc;
};

class vk_compute_pipeline final : public compute_pipeline, public vk_pipeline_base
{
public:
    explicit vk_compute_pipeline(vulkan_device& Device) : m_device(Device) {}
    ~vk_compute_pipeline() override;
    compute_pipeline_desc const& desc() const override { return m_desc; }
    vulkan_device& m_device;
    compute_pipeline_desc m_desc;
};

class vk_event_query final : public event_query
{
public:
    queue_kind queue = queue_kind::graphics;
    std::uint64_t submission = 0; // 0: not set
};

class vk_timer_query final : public timer_query
{
public:
    explicit vk_timer_query(vulkan_device& Device) : m_device(Device) {}
    ~vk_timer_query() override;
    vulkan_device& m_device;
    std::uint32_t index = 0; // the first of two timestamps in the device's pool
    bool started = false;
    bool resolved = false;
    float seconds = 0.f;
    queue_kind queue = queue_kind::graphics;
    std::uint64_t submission = 0;
};

struct queue_record
{
    VkQueue queue = VK_NULL_HANDLE;
    std::uint32_t family = 0;
    VkSemaphore timeline = VK_NULL_HANDLE;
    std::uint64_t last_submitted = 0;
    std::uint64_t completed = 0;
    std::vector<VkSemaphore> wait_binary;
    std::vector<VkSemaphore> signal_binary;
    std::vector<std::pair<queue_kind, std::uint64_t>> wait_timeline;
};

// Something to destroy once a submission of a queue has finished.
struct deferred_release
{
    std::array<std::uint64_t, 3> submissions{}; // per queue: the last submission when it was let go
    std::function<void()> release;
};

class vulkan_device final : public device, public std::enable_shared_from_this<vulkan_device>
{
public:
    ~vulkan_device() override;
    bool init(device_desc const& Desc, std::string& Error);

    texture_handle create_texture(texture_desc const& Desc) override;
    staging_texture_handle create_staging_texture(texture_desc const& Desc, cpu_access Access) override;
    void* map_staging_texture(staging_texture_handle const& Texture, std::uint32_t Slice, std::uint32_t Mip,
                              std::size_t& RowPitch) override;
    void unmap_staging_texture(staging_texture_handle const&) override {}
    buffer_handle create_buffer(buffer_desc const& Desc) override;
    void* map_buffer(buffer_handle const& Buffer) override;
    void unmap_buffer(buffer_handle const&) override {}
    sampler_handle create_sampler(sampler_desc const& Desc) override;
    shader_handle create_shader(shader_desc const& Desc, void const* Bytes, std::size_t Size) override;
    input_layout_handle create_input_layout(std::vector<vertex_attribute_desc> const& Attributes,
                                            shader_handle const& VertexShader) override;
    binding_layout_handle create_binding_layout(binding_layout_desc const& Desc) override;
    binding_set_handle create_binding_set(binding_set_desc const& Desc, binding_layout_handle const& Layout) override;
    framebuffer_handle create_framebuffer(framebuffer_desc const& Desc) override;
    graphics_pipeline_handle create_graphics_pipeline(graphics_pipeline_desc const& Desc,
                                                      framebuffer_info const& Target) override;
    compute_pipeline_handle create_compute_pipeline(compute_pipeline_desc const& Desc) override;
    command_list_handle create_command_list(command_list_parameters const& Parameters) override;
    event_query_handle create_event_query() override;
    timer_query_handle create_timer_query() override;
    texture_handle create_handle_for_native_texture(std::uint64_t Image, texture_desc const& Desc) override;

    std::uint64_t execute_command_list(command_list& List) override;
    std::uint64_t execute_command_lists(std::vector<command_list*> const& Lists, queue_kind Queue) override;
    void queue_wait_for_command_list(queue_kind Waiter, queue_kind Queue, std::uint64_t Submission) override;
    void set_event_query(event_query_handle const& Query, queue_kind Queue) override;
    bool poll_event_query(event_query_handle const& Query) override;
    void wait_event_query(event_query_handle const& Query) override;
    void reset_event_query(event_query_handle const& Query) override;
    bool poll_timer_query(timer_query_handle const& Query) override;
    float timer_query_seconds(timer_query_handle const& Query) override;
    void reset_timer_query(timer_query_handle const& Query) override;
    void wait_for_submission(queue_kind Queue, std::uint64_t Submission) override
    {
        wait_submission(Queue, Submission);
    }
    void wait_for_idle() override;
    void collect_garbage() override;

    std::uint64_t native_instance() const override { return reinterpret_cast<std::uint64_t>(m_instance); }
    std::uint64_t native_physical_device() const override { return reinterpret_cast<std::uint64_t>(m_physical); }
    std::uint64_t native_device() const override { return reinterpret_cast<std::uint64_t>(m_device); }
    std::uint64_t native_queue(queue_kind Queue) const override
    {
        return reinterpret_cast<std::uint64_t>(queue(Queue).queue);
    }
    std::uint32_t queue_family(queue_kind Queue) const override { return queue(Queue).family; }
    std::uint32_t max_texture_dimension_2d() const override { return m_properties.limits.maxImageDimension2D; }
    adapter_info const& adapter() const override { return m_adapter; }
    void add_wait_semaphore(queue_kind Queue, std::uint64_t Semaphore) override;
    void add_signal_semaphore(queue_kind Queue, std::uint64_t Semaphore) override;
    std::uint32_t message_count(message_severity Severity) const override
    {
        return m_message_counts[static_cast<std::size_t>(Severity)];
    }

    // for the resources and command lists
    void message(message_severity Severity, std::string const& Text);
    void defer(std::function<void()> Release);
    queue_record& queue(queue_kind Queue) { return m_queues[static_cast<std::size_t>(Queue)]; }
    queue_record const& queue(queue_kind Queue) const { return m_queues[static_cast<std::size_t>(Queue)]; }
    std::uint64_t completed(queue_kind Queue);
    void wait_submission(queue_kind Queue, std::uint64_t Submission);
    bool create_image(vk_texture& Texture);
    bool create_raw_buffer(VkDeviceSize Size, VkBufferUsageFlags Usage, VkMemoryPropertyFlags Properties,
                           VkBuffer& Buffer, allocation& Memory);
    VkPipelineLayout create_pipeline_layout(std::vector<binding_layout_handle> const& Layouts,
                                            vk_pipeline_base& Pipeline);
    // Records the first clear of new textures; submitted before the next command list of the graphics queue.
    void clear_new_texture(vk_texture& Texture);
    void flush_initial_clears();

    VkInstance m_instance = VK_NULL_HANDLE;
    VkPhysicalDevice m_physical = VK_NULL_HANDLE;
    VkDevice m_device = VK_NULL_HANDLE;
    VkDebugUtilsMessengerEXT m_messenger = VK_NULL_HANDLE;
    VkPhysicalDeviceProperties m_properties{};
    memory_allocator m_memory;
    std::array<queue_record, 3> m_queues{};
    device_desc m_desc;
    adapter_info m_adapter;
    std::array<std::uint32_t, 4> m_message_counts{};
    std::mutex m_release_lock;
    std::deque<deferred_release> m_releases;
    VkQueryPool m_timer_pool = VK_NULL_HANDLE;
    std::vector<bool> m_timer_used;
    PFN_vkCmdBeginDebugUtilsLabelEXT m_begin_label = nullptr;
    PFN_vkCmdEndDebugUtilsLabelEXT m_end_label = nullptr;
    PFN_vkSetDebugUtilsObjectNameEXT m_set_name = nullptr;
    // new textures wait here for their first clear
    VkCommandPool m_init_pool = VK_NULL_HANDLE;
    std::vector<vk_texture*> m_pending_clears;
    std::mutex m_clear_lock;
    bool m_shutting_down = false;
    bool m_geometry_shaders = false; // the device runs geometry shaders

    void name_object(VkObjectType Type, std::uint64_t Handle, std::string const& Name);
};

// Destroys a Vulkan object of the device once the submissions that may use it have finished.
template <typename Handle>
void release_later(vulkan_device& Device, Handle Object, void (*Destroy)(VkDevice, Handle, VkAllocationCallbacks const*))
{
    auto* device = &Device;
    Device.defer([device, Object, Destroy] { Destroy(device->m_device, Object, nullptr); });
}
// The same for a buffer and its memory.
void release_buffer_later(vulkan_device& Device, VkBuffer Buffer, allocation const& Memory);

command_list_handle make_command_list(vulkan_device& Device, command_list_parameters const& Parameters);
// The Vulkan command buffer of a closed command list, with the volatile buffer versions it used.
struct recorded_list
{
    VkCommandBuffer buffer;
    std::vector<std::pair<vk_buffer*, std::uint32_t>>* volatile_versions;
    std::uint64_t* submission;
    queue_kind queue;
    std::vector<vk_timer_query*>* timers;
};
recorded_list recorded(command_list& List);

// Layout and access of a texture in a state.
struct state_use
{
    VkImageLayout layout;
    VkAccessFlags2 access;
    VkPipelineStageFlags2 stages;
};
state_use use_of(resource_states State, bool Depth);

} // namespace rhi::vk
