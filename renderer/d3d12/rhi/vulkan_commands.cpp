// Command lists of the graphics layer: recording into a Vulkan command buffer, with the barriers that the states of
// the resources used call for.
//
// A list opens a rendering scope when a draw needs its framebuffer and closes it before anything that may not run
// inside one (barriers, copies, clears, dispatches). Data written through the list (buffers that are not volatile,
// textures) is copied from upload memory the list owns and recycles once its last submission has finished.
#include <algorithm>
#include <cstring>
#include <unordered_set>

#include "renderer/d3d12/rhi/vulkan_internal.h"

namespace rhi::vk
{

namespace
{

// A copy, a clear or a state change takes one path: require compares the state wanted with the
// state stored in the resource and queues a barrier, commit_barriers records what is queued, and
// the Vulkan command follows. The stored state moves on during recording, not during execution, so
// lists that share resources must run in the order they were recorded. open waits for the previous
// submission before it reuses anything, and close takes resources back to their initial states.
// The submitting code reaches the command buffer and the bookkeeping through recorded.
class vk_command_list final : public command_list
{
public:
    vk_command_list(vulkan_device& Device, command_list_parameters const& Parameters);
    ~vk_command_list() override;

    void open() override;
    void close() override;
    void clear_texture_float(texture_handle const& Texture, texture_subresources Subresources,
                             std::array<float, 4> Colour) override;
    void clear_texture_uint(texture_handle const& Texture, texture_subresources Subresources,
                            std::uint32_t Value) override;
    void clear_depth_stencil(texture_handle const& Texture, texture_subresources Subresources, float Depth,
                             std::uint8_t Stencil) override;
    void write_texture(texture_handle const& Texture, std::uint32_t Slice, std::uint32_t Mip, void const* Data,
                       std::size_t RowPitch) override;
    void write_buffer(buffer_handle const& Buffer, void const* Data, std::size_t Size, std::uint64_t Offset) override;
    void copy_buffer(buffer_handle const& Dest, std::uint64_t DestOffset, buffer_handle const& Source,
                     std::uint64_t SourceOffset, std::uint64_t Size) override;
    void copy_texture(texture_handle const& Dest, std::uint32_t DestSlice, std::uint32_t DestMip,
                      texture_handle const& Source, std::uint32_t SourceSlice, std::uint32_t SourceMip) override;
    void copy_texture(staging_texture_handle const& Dest, std::uint32_t DestSlice, std::uint32_t DestMip,
                      texture_handle const& Source, std::uint32_t SourceSlice, std::uint32_t SourceMip) override;
    void copy_texture(texture_handle const& Dest, std::uint32_t DestSlice, std::uint32_t DestMip,
                      staging_texture_handle const& Source, std::uint32_t SourceSlice,
                      std::uint32_t SourceMip) override;
    void set_texture_state(texture_handle const& Texture, texture_subresources Subresources,
                           resource_states State) override;
    void set_buffer_state(buffer_handle const& Buffer, resource_states State) override;
    void set_permanent_texture_state(texture_handle const& Texture, resource_states State) override;
    void set_permanent_buffer_state(buffer_handle const& Buffer, resource_states State) override;
    void commit_barriers() override;
    resource_states texture_state(texture_handle const& Texture) const override;
    void set_graphics_state(graphics_state const& State) override;
    void set_push_constants(void const* Data, std::size_t Size) override;
    void draw(draw_arguments const& Arguments) override;
    void draw_indexed(draw_arguments const& Arguments) override;
    void draw_indirect(std::uint32_t OffsetBytes, std::uint32_t Count) override;
    void draw_indexed_indirect(std::uint32_t OffsetBytes, std::uint32_t Count) override;
    void set_compute_state(compute_state const& State) override;
    void dispatch(std::uint32_t X, std::uint32_t Y, std::uint32_t Z) override;
    void dispatch_indirect(std::uint32_t OffsetBytes) override;
    void begin_timer_query(timer_query_handle const& Query) override;
    void end_timer_query(timer_query_handle const& Query) override;
    void begin_marker(std::string const& Name) override;
    void end_marker() override;
    std::vector<std::string> const& marker_names() const override { return m_marker_names; }
    // Names passed to begin_marker since the last open, in call order. end_marker removes nothing,
    // so this is a log and not a stack of the markers still open.
    std::vector<std::string> m_marker_names;

    vulkan_device& m_device;
    command_list_parameters m_parameters;
    VkCommandPool m_pool = VK_NULL_HANDLE;
    VkCommandBuffer m_buffer = VK_NULL_HANDLE;
    // The submission that open waits for. No method of the class writes it: recorded hands out its
    // address so that the submitting code can store the number there.
    std::uint64_t m_submission = 0;
    // Each volatile write adds its buffer and version here. recorded hands the list out, so a
    // submission can be tied to the versions it reads.
    std::vector<std::pair<vk_buffer*, std::uint32_t>> m_volatile_versions;
    // Queries ended in this list, as plain pointers. begin_timer_query puts the owning handle into
    // m_kept.
    std::vector<vk_timer_query*> m_timers;

private:
    struct upload_chunk
    {
        VkBuffer buffer = VK_NULL_HANDLE;
        allocation memory{};
        VkDeviceSize size = 0;
        // Bytes taken from the start of the buffer. It grows with each upload and goes back to
        // zero in open, after the wait for the last submission.
        VkDeviceSize used = 0;
    };
    struct upload_space
    {
        VkBuffer buffer;
        // Both views of one piece: offset is counted from the start of buffer for the copy
        // command, while mapped already has that offset added and is where the processor writes.
        VkDeviceSize offset;
        void* mapped;
    };
    upload_space upload(VkDeviceSize Size, VkDeviceSize Alignment = 16);
    void end_rendering();
    // What the copy just recorded wrote is seen by the stage's accesses that follow.
    void after_copy(VkPipelineStageFlags2 Stage, VkAccessFlags2 Access);
    void require(vk_texture& Texture, resource_states State);
    void require(vk_buffer& Buffer, resource_states State);
    void require_bindings(std::vector<binding_set_handle> const& Sets, bool Compute);
    void bind_sets(std::vector<binding_set_handle> const& Sets, VkPipelineBindPoint Point, VkPipelineLayout Layout);
    bool ready_to_draw();

    std::vector<upload_chunk> m_chunks;
    // Image barriers queued by require and not recorded yet. The textures' stored states are
    // already ahead of the command buffer while this holds entries, so commit_barriers has to run
    // before the command that relies on them.
    std::vector<VkImageMemoryBarrier2> m_image_barriers;
    bool m_memory_barrier_pending = false;
    VkMemoryBarrier2 m_memory_barrier{};
    std::vector<std::shared_ptr<resource>> m_kept; // what the recorded commands use, kept alive until the next open
    // Textures this recording has moved that must be back in their initial state when it ends.
    // close works through the set and empties it.
    std::unordered_set<vk_texture*> m_keep_initial_textures;
    std::unordered_set<vk_buffer*> m_keep_initial_buffers;
    bool m_open = false;
    // True between vkCmdBeginRendering and vkCmdEndRendering. Only set_graphics_state sets it, and
    // end_rendering clears it.
    bool m_rendering = false;
    vk_framebuffer const* m_rendering_into = nullptr; // the framebuffer of the open rendering scope
    graphics_state m_graphics;
    // Says that m_graphics has a pipeline and a framebuffer and is still what is bound.
    // set_compute_state clears it, which makes the next set_graphics_state bind in full.
    bool m_graphics_valid = false;
    // Set by a volatile write and cleared by the next full set_graphics_state. It defeats the
    // shortcut for an unchanged state, because the dynamic offsets bound earlier still point at
    // the old version.
    bool m_volatile_written = false;
    vk_pipeline_base* m_bound = nullptr; // the pipeline push constants go to
    // Argument buffer of the last state set, for graphics and compute alike. It is null when that
    // state named none, and the indirect calls then do nothing.
    vk_buffer* m_indirect = nullptr;
    std::vector<std::pair<vk_buffer*, std::uint32_t>> m_volatile_in_list; // writes per buffer in this recording
};

vk_command_list::vk_command_list(vulkan_device& Device, command_list_parameters const& Parameters)
    : m_device(Device), m_parameters(Parameters)
{
    VkCommandPoolCreateInfo pool{VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO};
    // open resets the command buffer on its own, without resetting the pool, and Vulkan allows
    // that only for pools created with this flag.
    pool.flags = VK_COMMAND_POOL_CREATE_RESET_COMMAND_BUFFER_BIT;
    // Buffers from this pool can be submitted only to queues of this family, so the list is tied
    // to the queue named in its parameters for life.
    pool.queueFamilyIndex = Device.queue(Parameters.queue).family;
    vkCreateCommandPool(Device.m_device, &pool, nullptr, &m_pool);
    VkCommandBufferAllocateInfo allocate{VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO};
    allocate.commandPool = m_pool;
    allocate.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
    allocate.commandBufferCount = 1;
    vkAllocateCommandBuffers(Device.m_device, &allocate, &m_buffer);
}

vk_command_list::~vk_command_list()
{
    auto* device = &m_device;
    auto pool = m_pool;
    auto chunks = std::move(m_chunks);
    auto kept = std::move(m_kept);
    // The last submission may still be running, so nothing is destroyed here. The lambda holds the
    // device pointer and its own copies of the handles, never this, because the list is gone by
    // the time deferred work runs.
    m_device.defer([device, pool, chunks, kept]() mutable {
        // Destroying the pool frees the command buffer allocated from it as well, so m_buffer
        // needs no call of its own.
        vkDestroyCommandPool(device->m_device, pool, nullptr);
        for (auto const& chunk : chunks)
        {
            vkDestroyBuffer(device->m_device, chunk.buffer, nullptr);
            device->m_memory.release(chunk.memory);
        }
        // The resources the commands used are let go last, within the deferred work, so the list's
        // own references last as long as its command buffer.
        kept.clear();
    });
}

void vk_command_list::open()
{
    // This has to come first. A command buffer that is still pending may not be reset, and
    // rewinding the chunks or dropping m_kept would overwrite or free data the running commands
    // still read.
    m_device.wait_submission(m_parameters.queue, m_submission);
    m_kept.clear();
    m_marker_names.clear();
    for (auto& chunk : m_chunks)
    {
        // Chunks are rewound, not freed, so a list settles at the upload memory its largest
        // recording needed and later recordings of that size allocate nothing.
        chunk.used = 0;
    }
    vkResetCommandBuffer(m_buffer, 0);
    VkCommandBufferBeginInfo begin{VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO};
    // Each recording is submitted at most once; open has to record it afresh before the next
    // submission.
    begin.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
    vkBeginCommandBuffer(m_buffer, &begin);
    m_open = true;
    m_rendering = false;
    // A command buffer inherits no bindings from its last recording, so the remembered state must
    // be forgotten too. Otherwise set_graphics_state could take an equal state for one that is
    // already bound.
    m_graphics = {};
    m_graphics_valid = false;
    m_bound = nullptr;
    m_indirect = nullptr;
    m_volatile_in_list.clear();
}

void vk_command_list::close()
{
    end_rendering();
    for (auto* texture : m_keep_initial_textures)
    {
        // require inserts the texture into the very set being walked. It is already a member, so
        // the set does not change and the loop stays valid.
        require(*texture, texture->m_desc.initial_state);
    }
    for (auto* buffer : m_keep_initial_buffers)
    {
        require(*buffer, buffer->m_desc.initial_state);
    }
    m_keep_initial_textures.clear();
    m_keep_initial_buffers.clear();
    // The transitions back to the initial states are only queued by the loops above. They have to
    // be recorded before vkEndCommandBuffer, or the stored states would promise layouts the images
    // never reach.
    commit_barriers();
    vkEndCommandBuffer(m_buffer);
    m_open = false;
}

// Finds room for Size bytes in the first chunk that has enough left, and makes a new chunk if none
// has. The space stays valid until the next open; single pieces are never given back.
vk_command_list::upload_space vk_command_list::upload(VkDeviceSize Size, VkDeviceSize Alignment)
{
    for (auto& chunk : m_chunks)
    {
        // Rounds up to the next multiple of the alignment. With 100 bytes used and an alignment of
        // 16, (100 + 15) / 16 * 16 gives 112. The division also works for alignments that are not
        // powers of two.
        auto const start = (chunk.used + Alignment - 1) / Alignment * Alignment;
        if (start + Size <= chunk.size)
        {
            chunk.used = start + Size;
            return {chunk.buffer, start, static_cast<char*>(chunk.memory.mapped) + start};
        }
    }
    upload_chunk chunk;
    // At least 4 MiB, so that many small writes share one buffer. A larger request gets a chunk of
    // exactly its size.
    chunk.size = std::max<VkDeviceSize>(Size, 4ull << 20);
    // Host-coherent memory lets callers write with memcpy and skip any flush.
    m_device.create_raw_buffer(chunk.size, VK_BUFFER_USAGE_TRANSFER_SRC_BIT | VK_BUFFER_USAGE_TRANSFER_DST_BIT,
                               VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT,
                               chunk.buffer, chunk.memory);
    chunk.used = Size;
    m_chunks.push_back(chunk);
    return {chunk.buffer, 0, chunk.memory.mapped};
}

void vk_command_list::end_rendering()
{
    // Callers need not know whether a scope is open; a second call does nothing. Draws are skipped
    // after this until set_graphics_state opens a scope again.
    if (m_rendering)
    {
        vkCmdEndRendering(m_buffer);
        m_rendering = false;
    }
}

void vk_command_list::after_copy(VkPipelineStageFlags2 Stage, VkAccessFlags2 Access)
{
    VkMemoryBarrier2 barrier{VK_STRUCTURE_TYPE_MEMORY_BARRIER_2};
    barrier.srcStageMask = VK_PIPELINE_STAGE_2_ALL_TRANSFER_BIT;
    barrier.srcAccessMask = VK_ACCESS_2_TRANSFER_WRITE_BIT;
    barrier.dstStageMask = Stage;
    barrier.dstAccessMask = Access;
    VkDependencyInfo dependency{VK_STRUCTURE_TYPE_DEPENDENCY_INFO};
    dependency.memoryBarrierCount = 1;
    dependency.pMemoryBarriers = &barrier;
    vkCmdPipelineBarrier2(m_buffer, &dependency);
}

// Queues the barrier that takes the whole texture from its stored state to State, and stores State
// at once. Nothing is recorded until commit_barriers. State is kept per texture, not per mip or
// slice, so using one mip moves them all.
void vk_command_list::require(vk_texture& Texture, resource_states State)
{
    // A permanent state was promised for good, so later requests are ignored, whatever they ask
    // for.
    if (Texture.m_state.permanent || State == resource_states::unknown)
    {
        return;
    }
    // Noted even when no barrier follows, since a later request in the same recording may still
    // move the texture away.
    if (Texture.m_desc.keep_initial_state && Texture.m_desc.initial_state != resource_states::unknown)
    {
        m_keep_initial_textures.insert(&Texture);
    }
    auto const before = Texture.m_state.state;
    bool const depth = info_of(Texture.m_desc.format).depth;
    // Unordered access followed by unordered access still gets a barrier: the layout stays, but
    // the second shader must see what the first one wrote. Other repeated states need nothing,
    // which lets draws with unchanged resources stay in one rendering scope.
    if (before == State && State != resource_states::unordered_access)
    {
        return;
    }
    auto const from = use_of(before, depth);
    auto const to = use_of(State, depth);
    VkImageMemoryBarrier2 barrier{VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER_2};
    // A state that names no stage gives nothing to wait for, so the barrier falls back to waiting
    // for all earlier commands.
    barrier.srcStageMask = from.stages == VK_PIPELINE_STAGE_2_NONE ? VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT : from.stages;
    barrier.srcAccessMask = from.access;
    barrier.dstStageMask = to.stages;
    barrier.dstAccessMask = to.access;
    barrier.oldLayout = from.layout;
    barrier.newLayout = to.layout;
    // Both families ignored means no change of queue ownership; the barrier changes layout and
    // visibility only.
    barrier.srcQueueFamilyIndex = barrier.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    barrier.image = Texture.m_image;
    barrier.subresourceRange = Texture.range(all_subresources);
    m_image_barriers.push_back(barrier);
    Texture.m_state.state = State;
}

// Merges the needs of several buffers into one pending memory barrier. Volatile buffers are left
// out: they are written through mapped memory, in a version of their own, and not by copies
// recorded here.
void vk_command_list::require(vk_buffer& Buffer, resource_states State)
{
    if (Buffer.m_state.permanent || Buffer.m_desc.is_volatile || State == resource_states::unknown)
    {
        return;
    }
    if (Buffer.m_desc.keep_initial_state)
    {
        m_keep_initial_buffers.insert(&Buffer);
    }
    auto const before = Buffer.m_state.state;
    if (before == State && State != resource_states::unordered_access)
    {
        return;
    }
    // buffers need no layouts: one memory barrier covers them all
    auto const from = use_of(before, false);
    auto const to = use_of(State, false);
    if (!m_memory_barrier_pending)
    {
        // The first request after a commit starts from empty masks. Without this, the access bits
        // of barriers already recorded would leak into the new one.
        m_memory_barrier = {VK_STRUCTURE_TYPE_MEMORY_BARRIER_2};
        m_memory_barrier_pending = true;
    }
    // The masks are joined with or, so one barrier can serve a buffer going from copy to vertex
    // input and another going from shader write to index input. Stages are widened to all
    // commands, which keeps any mix of access bits legal.
    m_memory_barrier.srcStageMask |= VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT;
    m_memory_barrier.srcAccessMask |= from.access == VK_ACCESS_2_NONE ? VK_ACCESS_2_MEMORY_WRITE_BIT
                                                                       : from.access | VK_ACCESS_2_MEMORY_WRITE_BIT;
    m_memory_barrier.dstStageMask |= VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT;
    m_memory_barrier.dstAccessMask |= to.access | VK_ACCESS_2_MEMORY_READ_BIT;
    Buffer.m_state.state = State;
}

void vk_command_list::commit_barriers()
{
    // Returning before end_rendering is what keeps the scope open across calls that need no
    // change. Any queued barrier closes it, as an image barrier that changes a layout may not be
    // recorded inside.
    if (m_image_barriers.empty() && !m_memory_barrier_pending)
    {
        return;
    }
    end_rendering();
    VkDependencyInfo dependency{VK_STRUCTURE_TYPE_DEPENDENCY_INFO};
    dependency.imageMemoryBarrierCount = static_cast<std::uint32_t>(m_image_barriers.size());
    dependency.pImageMemoryBarriers = m_image_barriers.data();
    dependency.memoryBarrierCount = m_memory_barrier_pending ? 1 : 0;
    dependency.pMemoryBarriers = &m_memory_barrier;
    vkCmdPipelineBarrier2(m_buffer, &dependency);
    m_image_barriers.clear();
    m_memory_barrier_pending = false;
}

// The subresource argument has no effect, because state is tracked for the whole texture. The
// barrier is queued here and recorded by commit_barriers or by the next command that calls it.
void vk_command_list::set_texture_state(texture_handle const& Texture, texture_subresources, resource_states State)
{
    if (auto* texture = dynamic_cast<vk_texture*>(Texture.get()))
    {
        require(*texture, State);
        m_kept.push_back(Texture);
    }
}

void vk_command_list::set_buffer_state(buffer_handle const& Buffer, resource_states State)
{
    if (auto* buffer = dynamic_cast<vk_buffer*>(Buffer.get()))
    {
        require(*buffer, State);
    }
}

void vk_command_list::set_permanent_texture_state(texture_handle const& Texture, resource_states State)
{
    if (auto* texture = dynamic_cast<vk_texture*>(Texture.get()))
    {
        // The order matters: once permanent is set, require returns at once and the move would
        // never be queued. require may also have noted the texture for its initial state, so it is
        // erased from that set afterwards, or close would try to move it back.
        require(*texture, State);
        texture->m_state.permanent = true;
        m_keep_initial_textures.erase(texture);
    }
}

void vk_command_list::set_permanent_buffer_state(buffer_handle const& Buffer, resource_states State)
{
    if (auto* buffer = dynamic_cast<vk_buffer*>(Buffer.get()))
    {
        require(*buffer, State);
        buffer->m_state.permanent = true;
        m_keep_initial_buffers.erase(buffer);
    }
}

resource_states vk_command_list::texture_state(texture_handle const& Texture) const
{
    auto* texture = dynamic_cast<vk_texture*>(Texture.get());
    // This is the state recording has reached, including barriers that are queued but not yet
    // recorded. A null handle gives unknown.
    return texture != nullptr ? texture->m_state.state : resource_states::unknown;
}

void vk_command_list::clear_texture_float(texture_handle const& Texture, texture_subresources Subresources,
                                          std::array<float, 4> Colour)
{
    auto* texture = dynamic_cast<vk_texture*>(Texture.get());
    if (texture == nullptr)
    {
        return;
    }
    // Vulkan clears depth images with a different command. The first colour component becomes the
    // depth and the second, cut to a whole number, the stencil: {1.0, 0.0, ...} clears to depth 1
    // and stencil 0.
    if (info_of(texture->m_desc.format).depth)
    {
        clear_depth_stencil(Texture, Subresources, Colour[0], static_cast<std::uint8_t>(Colour[1]));
        return;
    }
    end_rendering();
    // The whole texture moves to copy_dest even if only some subresources are cleared, and it
    // stays there until the next require. Clears on images are transfer commands, so they need
    // this layout and may not run inside a rendering scope.
    require(*texture, resource_states::copy_dest);
    commit_barriers();
    VkClearColorValue value{};
    std::memcpy(value.float32, Colour.data(), sizeof(value.float32));
    auto const range = texture->range(Subresources);
    vkCmdClearColorImage(m_buffer, texture->m_image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, &value, 1, &range);
    m_kept.push_back(Texture);
}

void vk_command_list::clear_texture_uint(texture_handle const& Texture, texture_subresources Subresources,
                                         std::uint32_t Value)
{
    auto* texture = dynamic_cast<vk_texture*>(Texture.get());
    if (texture == nullptr)
    {
        return;
    }
    end_rendering();
    require(*texture, resource_states::copy_dest);
    commit_barriers();
    VkClearColorValue value{};
    // All four channels get the same value; those the format lacks are ignored.
    for (auto& channel : value.uint32)
    {
        channel = Value;
    }
    auto const range = texture->range(Subresources);
    vkCmdClearColorImage(m_buffer, texture->m_image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, &value, 1, &range);
    m_kept.push_back(Texture);
}

void vk_command_list::clear_depth_stencil(texture_handle const& Texture, texture_subresources Subresources,
                                          float Depth, std::uint8_t Stencil)
{
    auto* texture = dynamic_cast<vk_texture*>(Texture.get());
    if (texture == nullptr)
    {
        return;
    }
    end_rendering();
    require(*texture, resource_states::copy_dest);
    commit_barriers();
    VkClearDepthStencilValue value{Depth, Stencil};
    auto const range = texture->range(Subresources);
    vkCmdClearDepthStencilImage(m_buffer, texture->m_image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, &value, 1, &range);
    m_kept.push_back(Texture);
}

// Copies one whole mip of one slice. Data is read before the call returns, so the caller may free
// it straight away, while the image changes only when the list runs.
void vk_command_list::write_texture(texture_handle const& Texture, std::uint32_t Slice, std::uint32_t Mip,
                                    void const* Data, std::size_t RowPitch)
{
    auto* texture = dynamic_cast<vk_texture*>(Texture.get());
    if (texture == nullptr || Data == nullptr)
    {
        return;
    }
    auto const& info = info_of(texture->m_desc.format);
    // Each mip halves the size but never falls below one texel: a width of 4 at mip 3 shifts to 0
    // and becomes 1.
    auto const width = std::max(1u, texture->m_desc.width >> Mip);
    auto const height = std::max(1u, texture->m_desc.height >> Mip);
    // Rows count blocks, not texels. For a 10 by 10 mip with blocks of 4 texels and 8 bytes, there
    // are (10 + 3) / 4 = 3 rows of 3 * 8 = 24 bytes, 72 bytes in all.
    auto const rows = (height + info.block_size - 1) / info.block_size;
    auto const packed_pitch = (width + info.block_size - 1) / info.block_size * info.bytes_per_block;
    auto const space = upload(static_cast<VkDeviceSize>(packed_pitch) * rows, std::max(16u, info.bytes_per_block));
    for (std::uint32_t row = 0; row < rows; ++row)
    {
        // RowPitch is the caller's distance between rows and may include padding. The upload drops
        // it, because the copy region leaves its row length at zero, which Vulkan reads as tightly
        // packed.
        std::memcpy(static_cast<char*>(space.mapped) + static_cast<std::size_t>(row) * packed_pitch,
                    static_cast<char const*>(Data) + row * RowPitch, packed_pitch);
    }
    end_rendering();
    require(*texture, resource_states::copy_dest);
    commit_barriers();
    VkBufferImageCopy region{};
    region.bufferOffset = space.offset;
    // A copy between a buffer and an image must name a single aspect, so for formats with both
    // depth and stencil only the depth is written.
    region.imageSubresource = {aspect_of(texture->m_desc.format) & ~VK_IMAGE_ASPECT_STENCIL_BIT, Mip, Slice, 1};
    region.imageExtent = {width, height, 1};
    vkCmdCopyBufferToImage(m_buffer, space.buffer, texture->m_image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1, &region);
    m_kept.push_back(Texture);
}

// Takes one of two ways. A volatile buffer is written straight through its mapping and records no
// command, so it can be written between draws without closing the scope. Any other buffer is
// copied from upload memory with a barrier, and set_graphics_state must be called again before the
// next draw.
void vk_command_list::write_buffer(buffer_handle const& Buffer, void const* Data, std::size_t Size,
                                   std::uint64_t Offset)
{
    auto* buffer = dynamic_cast<vk_buffer*>(Buffer.get());
    if (buffer == nullptr || Data == nullptr || Size == 0)
    {
        return;
    }
    if (Offset + Size > buffer->m_desc.byte_size)
    {
        m_device.message(message_severity::error, "Write past the end of buffer \"" + buffer->m_desc.debug_name + "\"");
        return;
    }
    m_kept.push_back(Buffer);
    if (buffer->m_desc.is_volatile)
    {
        // a new version for every write; a version goes round again once its last reader has finished
        auto const versions = static_cast<std::uint32_t>(buffer->m_version_submission.size());
        // The write counter picks versions in turn: with 3 versions, counter value 7 gives version
        // 1.
        auto const version = static_cast<std::uint32_t>(buffer->m_writes++ % versions);
        auto const in_list = std::count_if(m_volatile_in_list.begin(), m_volatile_in_list.end(),
                                           [&](auto const& entry) { return entry.first == buffer; });
        // The limit is one write per version in a recording. With 3 versions, a fourth write comes
        // round to the first one's version, which commands of this same list still refer to. The
        // wait below cannot help there, since the list has not been submitted yet.
        if (static_cast<std::uint32_t>(in_list) >= versions)
        {
            m_device.message(message_severity::error, "Volatile buffer \"" + buffer->m_desc.debug_name +
                                                          "\" written more often than its " +
                                                          std::to_string(versions) + " versions in one command list");
        }
        // Commands submitted earlier may still read this version, so the processor waits for them
        // before overwriting it. More versions make this wait rarer.
        m_device.wait_submission(m_parameters.queue, buffer->m_version_submission[version]);
        // Versions lie one after another: version 2 with a version size of 256 and Offset 16
        // starts at byte 528. Only Size bytes are written, and the rest keeps what this version
        // held before, not what the previous version holds.
        std::memcpy(static_cast<char*>(buffer->m_memory.mapped) + version * buffer->m_version_size + Offset, Data,
                    Size);
        buffer->m_current_version = version;
        m_volatile_written = true;
        // Two records with different lives: the first checks the limit above and is emptied by
        // open, the second goes to the submitting code through recorded.
        m_volatile_in_list.emplace_back(buffer, version);
        m_volatile_versions.emplace_back(buffer, version);
        return;
    }
    auto const space = upload(Size);
    std::memcpy(space.mapped, Data, Size);
    end_rendering();
    // Should the buffer already be in copy_dest, no barrier is queued and the copy simply follows
    // the earlier ones.
    require(*buffer, resource_states::copy_dest);
    commit_barriers();
    VkBufferCopy region{space.offset, Offset, Size};
    vkCmdCopyBuffer(m_buffer, space.buffer, buffer->m_buffer, 1, &region);
}

void vk_command_list::copy_buffer(buffer_handle const& Dest, std::uint64_t DestOffset, buffer_handle const& Source,
                                  std::uint64_t SourceOffset, std::uint64_t Size)
{
    auto* dest = dynamic_cast<vk_buffer*>(Dest.get());
    auto* source = dynamic_cast<vk_buffer*>(Source.get());
    if (dest == nullptr || source == nullptr || Size == 0)
    {
        return;
    }
    end_rendering();
    require(*dest, resource_states::copy_dest);
    require(*source, resource_states::copy_source);
    // One commit covers both buffers, as their needs were merged into a single barrier.
    commit_barriers();
    VkBufferCopy region{SourceOffset, DestOffset, Size};
    vkCmdCopyBuffer(m_buffer, source->m_buffer, dest->m_buffer, 1, &region);
    m_kept.push_back(Dest);
    m_kept.push_back(Source);
}

namespace
{

// A buffer a command list uses for one copy.
class scratch_buffer final : public resource
{
public:
    scratch_buffer(vulkan_device& Device, VkBuffer Buffer, allocation const& Memory)
        : m_device(Device), m_buffer(Buffer), m_memory(Memory)
    {
    }
    ~scratch_buffer() override { release_buffer_later(m_device, m_buffer, m_memory); }
    // A copy would release the same buffer a second time.
    scratch_buffer(scratch_buffer const&) = delete;
    scratch_buffer& operator=(scratch_buffer const&) = delete;

private:
    vulkan_device& m_device;
    VkBuffer m_buffer;
    allocation m_memory;
};

} // namespace

// Copies one whole mip of one slice without scaling. The extent comes from the source mip, so the
// destination mip must be at least that large.
void vk_command_list::copy_texture(texture_handle const& Dest, std::uint32_t DestSlice, std::uint32_t DestMip,
                                   texture_handle const& Source, std::uint32_t SourceSlice, std::uint32_t SourceMip)
{
    auto* dest = dynamic_cast<vk_texture*>(Dest.get());
    auto* source = dynamic_cast<vk_texture*>(Source.get());
    if (dest == nullptr || source == nullptr)
    {
        return;
    }
    end_rendering();
    require(*dest, resource_states::copy_dest);
    require(*source, resource_states::copy_source);
    commit_barriers();
    auto const width = std::max(1u, source->m_desc.width >> SourceMip);
    auto const height = std::max(1u, source->m_desc.height >> SourceMip);
    m_kept.push_back(Dest);
    m_kept.push_back(Source);
    bool const depth_to_colour = info_of(source->m_desc.format).depth && !info_of(dest->m_desc.format).depth;
    if (depth_to_colour)
    {
        // Vulkan copies between depth and colour images only through a buffer
        auto const texel = info_of(dest->m_desc.format).bytes_per_block;
        VkBuffer scratch = VK_NULL_HANDLE;
        allocation memory{};
        // A depth texel takes at most 4 bytes in a buffer, and the second copy reads texels of the
        // destination's size, so the larger of the two is reserved. For 1920 by 1080 with 4-byte
        // texels that is 8294400 bytes.
        VkDeviceSize const size = static_cast<VkDeviceSize>(width) * height * std::max(4u, texel);
        if (!m_device.create_raw_buffer(size, VK_BUFFER_USAGE_TRANSFER_SRC_BIT | VK_BUFFER_USAGE_TRANSFER_DST_BIT, 0,
                                        scratch, memory))
        {
            m_device.message(message_severity::error, "Cannot copy depth to colour: no scratch buffer");
            return;
        }
        // kept with the list's other objects: released once the list's own submission is done, not with the work
        // submitted before it
        m_kept.push_back(std::make_shared<scratch_buffer>(m_device, scratch, memory));
        VkBufferImageCopy region{};
        // Only the depth aspect is copied, tightly packed. The bits are not converted on the way,
        // so the destination format must read them as the depth format stored them.
        region.imageSubresource = {VK_IMAGE_ASPECT_DEPTH_BIT, SourceMip, SourceSlice, 1};
        region.imageExtent = {width, height, 1};
        vkCmdCopyImageToBuffer(m_buffer, source->m_image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, scratch, 1, &region);
        // The second copy reads what the first has just written. Without this barrier the two
        // could overlap and stale bytes would reach the image.
        after_copy(VK_PIPELINE_STAGE_2_ALL_TRANSFER_BIT, VK_ACCESS_2_TRANSFER_READ_BIT);
        region.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, DestMip, DestSlice, 1};
        vkCmdCopyBufferToImage(m_buffer, scratch, dest->m_image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1, &region);
        return;
    }
    VkImageCopy region{};
    region.srcSubresource = {aspect_of(source->m_desc.format), SourceMip, SourceSlice, 1};
    region.dstSubresource = {aspect_of(dest->m_desc.format), DestMip, DestSlice, 1};
    region.extent = {width, height, 1};
    vkCmdCopyImage(m_buffer, source->m_image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, dest->m_image,
                   VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1, &region);
}

void vk_command_list::copy_texture(staging_texture_handle const& Dest, std::uint32_t DestSlice,
                                   std::uint32_t DestMip, texture_handle const& Source, std::uint32_t SourceSlice,
                                   std::uint32_t SourceMip)
{
    auto* dest = dynamic_cast<vk_staging_texture*>(Dest.get());
    auto* source = dynamic_cast<vk_texture*>(Source.get());
    if (dest == nullptr || source == nullptr)
    {
        return;
    }
    end_rendering();
    require(*source, resource_states::copy_source);
    commit_barriers();
    // The staging texture decides where each slice and mip lies in its buffer. Vulkan counts the
    // row length in texels, not bytes, hence row_texels.
    auto const target = dest->region_of(DestSlice, DestMip);
    VkBufferImageCopy region{};
    region.bufferOffset = target.offset;
    region.bufferRowLength = target.row_texels;
    auto aspect = aspect_of(source->m_desc.format);
    // One aspect per copy here too: a depth and stencil image gives its depth, and the stencil is
    // left out.
    if (aspect & VK_IMAGE_ASPECT_DEPTH_BIT)
    {
        aspect = VK_IMAGE_ASPECT_DEPTH_BIT;
    }
    region.imageSubresource = {aspect, SourceMip, SourceSlice, 1};
    region.imageExtent = {std::max(1u, source->m_desc.width >> SourceMip),
                          std::max(1u, source->m_desc.height >> SourceMip), 1};
    vkCmdCopyImageToBuffer(m_buffer, source->m_image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, dest->m_buffer, 1,
                           &region);
    // the processor reads the copy once the submission has finished
    after_copy(VK_PIPELINE_STAGE_2_HOST_BIT, VK_ACCESS_2_HOST_READ_BIT);
    m_kept.push_back(Dest);
    m_kept.push_back(Source);
}

void vk_command_list::copy_texture(texture_handle const& Dest, std::uint32_t DestSlice, std::uint32_t DestMip,
                                   staging_texture_handle const& Source, std::uint32_t SourceSlice,
                                   std::uint32_t SourceMip)
{
    auto* dest = dynamic_cast<vk_texture*>(Dest.get());
    auto* source = dynamic_cast<vk_staging_texture*>(Source.get());
    if (dest == nullptr || source == nullptr)
    {
        return;
    }
    end_rendering();
    require(*dest, resource_states::copy_dest);
    commit_barriers();
    // No barrier is needed for the source: a queue submission makes earlier writes by the
    // processor visible to the commands in it. The staging data must therefore be written before
    // the list is submitted.
    auto const from = source->region_of(SourceSlice, SourceMip);
    VkBufferImageCopy region{};
    region.bufferOffset = from.offset;
    region.bufferRowLength = from.row_texels;
    region.imageSubresource = {aspect_of(dest->m_desc.format) & ~VK_IMAGE_ASPECT_STENCIL_BIT, DestMip, DestSlice, 1};
    // The extent follows the destination mip here, so the staging region must hold at least that
    // many texels.
    region.imageExtent = {std::max(1u, dest->m_desc.width >> DestMip), std::max(1u, dest->m_desc.height >> DestMip),
                          1};
    vkCmdCopyBufferToImage(m_buffer, source->m_buffer, dest->m_image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1,
                           &region);
    m_kept.push_back(Dest);
    m_kept.push_back(Source);
}

// Queues the state each bound item needs and keeps the sets alive. It must run before
// commit_barriers and, for draws, before the scope opens. Every texture or buffer item handled
// here must hold an object, as the pointer is used unchecked by require.
void vk_command_list::require_bindings(std::vector<binding_set_handle> const& Sets, bool Compute)
{
    for (auto const& set : Sets)
    {
        auto* vk_set = static_cast<vk_binding_set*>(set.get());
        if (vk_set == nullptr)
        {
            continue;
        }
        m_kept.push_back(set);
        for (auto const& item : vk_set->m_desc.items)
        {
            switch (item.kind)
            {
            case binding_kind::texture_srv: {
                auto* texture = static_cast<vk_texture*>(item.object.get());
                // read and written through one set: unordered access covers both
                require(*texture, vk_set->writes(texture) ? resource_states::unordered_access
                                                          : resource_states::shader_resource);
                break;
            }
            case binding_kind::texture_uav:
                require(*static_cast<vk_texture*>(item.object.get()), resource_states::unordered_access);
                break;
            case binding_kind::buffer_srv:
                require(*static_cast<vk_buffer*>(item.object.get()), resource_states::shader_resource);
                break;
            case binding_kind::buffer_uav:
                require(*static_cast<vk_buffer*>(item.object.get()), resource_states::unordered_access);
                break;
            case binding_kind::constant_buffer:
                // Volatile constant buffers come through here as well, and require returns at once
                // for them.
                require(*static_cast<vk_buffer*>(item.object.get()), resource_states::constant_buffer);
                break;
            default:
                break;
            }
        }
    }
    (void)Compute;
}

void vk_command_list::bind_sets(std::vector<binding_set_handle> const& Sets, VkPipelineBindPoint Point,
                                VkPipelineLayout Layout)
{
    // The position in the list is the set number the shaders use. A null entry is skipped but
    // keeps its number, so the sets after it do not shift.
    for (std::uint32_t index = 0; index < Sets.size(); ++index)
    {
        auto* set = static_cast<vk_binding_set*>(Sets[index].get());
        if (set == nullptr)
        {
            continue;
        }
        std::vector<std::uint32_t> offsets;
        for (auto* buffer : set->m_volatile)
        {
            // One dynamic offset per volatile buffer picks the version written last: version 2 of
            // size 256 gives 512. Vulkan hands the offsets out in binding order, so m_volatile
            // must be kept in that order. The descriptor set itself never has to change.
            offsets.push_back(static_cast<std::uint32_t>(buffer->m_current_version * buffer->m_version_size));
        }
        vkCmdBindDescriptorSets(m_buffer, Point, Layout, index, 1, &set->m_set,
                                static_cast<std::uint32_t>(offsets.size()), offsets.data());
    }
}

namespace
{

bool same_viewport(viewport const& A, viewport const& B)
{
    return A.min_x == B.min_x && A.max_x == B.max_x && A.min_y == B.min_y && A.max_y == B.max_y &&
           A.min_z == B.min_z && A.max_z == B.max_z;
}

// The same state as before: nothing to bind again.
bool same_state(graphics_state const& A, graphics_state const& B)
{
    // Buffers are compared by handle, so new contents in the same buffer do not count as a change
    // here. The list comparison below also fails when the lengths differ.
    auto const same_vertex = [](vertex_buffer_binding const& X, vertex_buffer_binding const& Y) {
        return X.buffer == Y.buffer && X.slot == Y.slot && X.offset == Y.offset;
    };
    return A.pipeline == B.pipeline && A.framebuffer == B.framebuffer && A.bindings == B.bindings &&
           A.indirect_params == B.indirect_params && A.index_buffer.buffer == B.index_buffer.buffer &&
           A.index_buffer.offset == B.index_buffer.offset && A.index_buffer.format == B.index_buffer.format &&
           std::equal(A.vertex_buffers.begin(), A.vertex_buffers.end(), B.vertex_buffers.begin(),
                      B.vertex_buffers.end(), same_vertex) &&
           std::equal(A.viewports.begin(), A.viewports.end(), B.viewports.begin(), B.viewports.end(), same_viewport);
}

} // namespace

void vk_command_list::set_graphics_state(graphics_state const& State)
{
    // a volatile buffer written since takes its new version with a new binding
    if (m_graphics_valid && m_rendering && !m_volatile_written && same_state(State, m_graphics))
    {
        return;
    }
    m_volatile_written = false;
    auto* pipeline = static_cast<vk_graphics_pipeline*>(State.pipeline.get());
    auto* framebuffer = static_cast<vk_framebuffer*>(State.framebuffer.get());
    // draws into another framebuffer (another slice of the same texture among them) need a scope of their own
    if (m_rendering && framebuffer != m_rendering_into)
    {
        end_rendering();
    }
    m_graphics = State;
    // An incomplete state is stored but marked invalid, so ready_to_draw turns draws away. m_bound
    // may be null then, which set_push_constants checks.
    m_graphics_valid = pipeline != nullptr && framebuffer != nullptr;
    m_bound = pipeline;
    if (!m_graphics_valid)
    {
        return; // draws without a pipeline are skipped
    }
    m_kept.push_back(State.pipeline);
    m_kept.push_back(State.framebuffer);
    // the states the draws need; a change ends the rendering scope
    require_bindings(State.bindings, false);
    for (auto const& binding : State.vertex_buffers)
    {
        if (auto* buffer = static_cast<vk_buffer*>(binding.buffer.get()))
        {
            require(*buffer, resource_states::vertex_buffer);
            m_kept.push_back(binding.buffer);
        }
    }
    if (auto* buffer = static_cast<vk_buffer*>(State.index_buffer.buffer.get()))
    {
        require(*buffer, resource_states::index_buffer);
        m_kept.push_back(State.index_buffer.buffer);
    }
    m_indirect = static_cast<vk_buffer*>(State.indirect_params.get());
    if (m_indirect != nullptr)
    {
        require(*m_indirect, resource_states::indirect_argument);
        m_kept.push_back(State.indirect_params);
    }
    // Attachments go through require like the other resources, which also puts them in the layouts
    // named when the scope opens below.
    for (auto const& attachment : framebuffer->m_desc.colour)
    {
        require(*static_cast<vk_texture*>(attachment.texture.get()), resource_states::render_target);
    }
    if (framebuffer->m_desc.depth.valid())
    {
        require(*static_cast<vk_texture*>(framebuffer->m_desc.depth.texture.get()),
                framebuffer->m_desc.depth.read_only ? resource_states::depth_read : resource_states::depth_write);
    }
    // Every need has been gathered by now, so one commit records them together, ahead of
    // vkCmdBeginRendering. If nothing was queued, a scope already open on this framebuffer carries
    // on and the block below is skipped.
    commit_barriers();
    if (!m_rendering)
    {
        auto const& info = framebuffer->m_info;
        std::vector<VkRenderingAttachmentInfo> colours;
        for (auto* view : framebuffer->m_colour_views)
        {
            VkRenderingAttachmentInfo attachment{VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO};
            attachment.imageView = view;
            attachment.imageLayout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
            // Contents are loaded and never cleared here, because one pass may be split into
            // several scopes by barriers or copies, and each must continue on what the last one
            // drew. Clears go through the clear methods.
            attachment.loadOp = VK_ATTACHMENT_LOAD_OP_LOAD;
            attachment.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
            colours.push_back(attachment);
        }
        VkRenderingAttachmentInfo depth{VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO};
        depth.imageView = framebuffer->m_depth_view;
        depth.imageLayout = framebuffer->m_desc.depth.read_only ? VK_IMAGE_LAYOUT_DEPTH_STENCIL_READ_ONLY_OPTIMAL
                                                                : VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL;
        depth.loadOp = VK_ATTACHMENT_LOAD_OP_LOAD;
        // A read-only depth buffer is not written at all, not even by the store at the end of the
        // scope, which matches its read-only layout.
        depth.storeOp = framebuffer->m_desc.depth.read_only ? VK_ATTACHMENT_STORE_OP_NONE
                                                            : VK_ATTACHMENT_STORE_OP_STORE;
        VkRenderingInfo rendering{VK_STRUCTURE_TYPE_RENDERING_INFO};
        rendering.renderArea = {{0, 0}, {info.width, info.height}};
        rendering.layerCount = info.layers;
        rendering.colorAttachmentCount = static_cast<std::uint32_t>(colours.size());
        rendering.pColorAttachments = colours.data();
        bool const has_depth = framebuffer->m_depth_view != VK_NULL_HANDLE;
        rendering.pDepthAttachment = has_depth ? &depth : nullptr;
        // The stencil uses the same view and operations as the depth, and is given only if the
        // format has one. A null pointer tells Vulkan that the attachment is absent.
        rendering.pStencilAttachment = has_depth && info_of(info.depth_format).stencil ? &depth : nullptr;
        vkCmdBeginRendering(m_buffer, &rendering);
        m_rendering = true;
        m_rendering_into = framebuffer;
    }
    vkCmdBindPipeline(m_buffer, VK_PIPELINE_BIND_POINT_GRAPHICS, pipeline->m_pipeline);
    bind_sets(State.bindings, VK_PIPELINE_BIND_POINT_GRAPHICS, pipeline->m_layout);
    // y up, as the shaders are written: the viewport is turned over
    auto const& viewports = State.viewports;
    viewport const whole{0.f, static_cast<float>(framebuffer->m_info.width), 0.f,
                         static_cast<float>(framebuffer->m_info.height), 0.f, 1.f};
    auto const& used = viewports.empty() ? whole : viewports.front();
    // Starts at the lower edge and uses a negative height, which flips y. For a viewport from 0 to
    // 1080, y is 1080 and the height is -1080. Only the first viewport is used, and an empty list
    // means the whole framebuffer.
    VkViewport vk_viewport{used.min_x, used.max_y, used.max_x - used.min_x, -(used.max_y - used.min_y),
                           used.min_z, used.max_z};
    vkCmdSetViewport(m_buffer, 0, 1, &vk_viewport);
    VkRect2D scissor{{static_cast<std::int32_t>(used.min_x), static_cast<std::int32_t>(used.min_y)},
                     {static_cast<std::uint32_t>(used.max_x - used.min_x),
                      static_cast<std::uint32_t>(used.max_y - used.min_y)}};
    if (!State.scissor_rects.empty())
    {
        // kept inside the framebuffer: a negative offset or one reaching past it is invalid
        auto const& asked = State.scissor_rects.front();
        auto const width = static_cast<std::int32_t>(framebuffer->m_info.width);
        auto const height = static_cast<std::int32_t>(framebuffer->m_info.height);
        auto const min_x = std::clamp(asked.min_x, 0, width);
        auto const min_y = std::clamp(asked.min_y, 0, height);
        // The upper limit is clamped from min_x, so the width cannot go negative. In a framebuffer
        // 800 wide, 700 to 900 becomes 700 to 800, and 900 to 1000 becomes 800 to 800, an empty
        // scissor that draws nothing.
        auto const max_x = std::clamp(asked.max_x, min_x, width);
        auto const max_y = std::clamp(asked.max_y, min_y, height);
        scissor = {{min_x, min_y},
                   {static_cast<std::uint32_t>(max_x - min_x), static_cast<std::uint32_t>(max_y - min_y)}};
    }
    vkCmdSetScissor(m_buffer, 0, 1, &scissor);
    for (auto const& binding : State.vertex_buffers)
    {
        if (auto* buffer = static_cast<vk_buffer*>(binding.buffer.get()))
        {
            VkDeviceSize offset = binding.offset;
            vkCmdBindVertexBuffers(m_buffer, binding.slot, 1, &buffer->m_buffer, &offset);
        }
    }
    if (auto* buffer = static_cast<vk_buffer*>(State.index_buffer.buffer.get()))
    {
        // Any format other than r32_uint is read as 16-bit indices.
        vkCmdBindIndexBuffer(m_buffer, buffer->m_buffer, State.index_buffer.offset,
                             State.index_buffer.format == pixel_format::r32_uint ? VK_INDEX_TYPE_UINT32
                                                                           : VK_INDEX_TYPE_UINT16);
    }
}

bool vk_command_list::ready_to_draw()
{
    // A valid state is not enough, since the scope may have been closed after it was set. Draws
    // are then skipped silently until set_graphics_state is called again.
    return m_graphics_valid && m_rendering;
}

void vk_command_list::set_push_constants(void const* Data, std::size_t Size)
{
    // Push constants go to the pipeline set last, graphics or compute, so a state must be set
    // first. They are written from byte 0 on, and Vulkan wants Size to be a multiple of 4.
    if (m_bound == nullptr || Size == 0)
    {
        return;
    }
    if (Size > m_bound->m_push_constant_bytes)
    {
        m_device.message(message_severity::error, "Push constants larger than the pipeline's range");
        return;
    }
    vkCmdPushConstants(m_buffer, m_bound->m_layout, m_bound->m_push_constant_stages, 0,
                       static_cast<std::uint32_t>(Size), Data);
}

void vk_command_list::draw(draw_arguments const& Arguments)
{
    if (ready_to_draw())
    {
        vkCmdDraw(m_buffer, Arguments.vertex_count, Arguments.instance_count, Arguments.start_vertex,
                  Arguments.start_instance);
    }
}

void vk_command_list::draw_indexed(draw_arguments const& Arguments)
{
    if (ready_to_draw())
    {
        // vertex_count is the number of indices here, and start_vertex is added to each index
        // read. Vulkan takes that offset as signed, hence the cast.
        vkCmdDrawIndexed(m_buffer, Arguments.vertex_count, Arguments.instance_count, Arguments.start_index,
                         static_cast<std::int32_t>(Arguments.start_vertex), Arguments.start_instance);
    }
}

void vk_command_list::draw_indirect(std::uint32_t OffsetBytes, std::uint32_t Count)
{
    if (ready_to_draw() && m_indirect != nullptr)
    {
        // Reads Count argument structures packed one after another, starting OffsetBytes into the
        // buffer that the graphics state named.
        vkCmdDrawIndirect(m_buffer, m_indirect->m_buffer, OffsetBytes, Count, sizeof(draw_indirect_arguments));
    }
}

void vk_command_list::draw_indexed_indirect(std::uint32_t OffsetBytes, std::uint32_t Count)
{
    if (ready_to_draw() && m_indirect != nullptr)
    {
        vkCmdDrawIndexedIndirect(m_buffer, m_indirect->m_buffer, OffsetBytes, Count,
                                 sizeof(draw_indexed_indirect_arguments));
    }
}

void vk_command_list::set_compute_state(compute_state const& State)
{
    // Dispatches may not run inside a rendering scope. Only set_graphics_state opens one, and it
    // replaces m_bound as well, so while a compute pipeline is in m_bound no scope is open and
    // dispatch need not check.
    end_rendering();
    m_graphics_valid = false;
    auto* pipeline = static_cast<vk_compute_pipeline*>(State.pipeline.get());
    m_bound = pipeline;
    if (pipeline == nullptr)
    {
        return;
    }
    m_kept.push_back(State.pipeline);
    // This is where one dispatch comes to see the unordered writes of another. Two dispatches
    // after a single set_compute_state have no barrier between them.
    require_bindings(State.bindings, true);
    m_indirect = static_cast<vk_buffer*>(State.indirect_params.get());
    if (m_indirect != nullptr)
    {
        require(*m_indirect, resource_states::indirect_argument);
        m_kept.push_back(State.indirect_params);
    }
    commit_barriers();
    vkCmdBindPipeline(m_buffer, VK_PIPELINE_BIND_POINT_COMPUTE, pipeline->m_pipeline);
    bind_sets(State.bindings, VK_PIPELINE_BIND_POINT_COMPUTE, pipeline->m_layout);
}

void vk_command_list::dispatch(std::uint32_t X, std::uint32_t Y, std::uint32_t Z)
{
    // m_compute turns the call away when the pipeline set last was a graphics one.
    if (m_bound != nullptr && m_bound->m_compute)
    {
        vkCmdDispatch(m_buffer, X, Y, Z);
    }
}

void vk_command_list::dispatch_indirect(std::uint32_t OffsetBytes)
{
    if (m_bound != nullptr && m_bound->m_compute && m_indirect != nullptr)
    {
        vkCmdDispatchIndirect(m_buffer, m_indirect->m_buffer, OffsetBytes);
    }
}

void vk_command_list::begin_timer_query(timer_query_handle const& Query)
{
    auto* query = static_cast<vk_timer_query*>(Query.get());
    if (query == nullptr)
    {
        return;
    }
    end_rendering();
    // A query uses two neighbouring slots, index for the start and index + 1 for the end. Both
    // must be reset before they are written again, and Vulkan allows the reset only outside a
    // rendering scope, hence the call above.
    vkCmdResetQueryPool(m_buffer, m_device.m_timer_pool, query->index, 2);
    vkCmdWriteTimestamp2(m_buffer, VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT, m_device.m_timer_pool, query->index);
    query->started = true;
    query->resolved = false;
    m_kept.push_back(Query);
}

void vk_command_list::end_timer_query(timer_query_handle const& Query)
{
    auto* query = static_cast<vk_timer_query*>(Query.get());
    // An end without a begin would write a slot that was not reset, so it is ignored.
    if (query == nullptr || !query->started)
    {
        return;
    }
    // Written at all commands, so the time is taken once the work recorded before it has finished.
    // A timestamp may be written inside a rendering scope, so the scope stays open.
    vkCmdWriteTimestamp2(m_buffer, VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT, m_device.m_timer_pool, query->index + 1);
    m_timers.push_back(query);
}

void vk_command_list::begin_marker(std::string const& Name)
{
    // The name is logged even if the debug label functions are not available, so marker_names
    // works without them.
    m_marker_names.push_back(Name);
    if (m_device.m_begin_label != nullptr)
    {
        VkDebugUtilsLabelEXT label{VK_STRUCTURE_TYPE_DEBUG_UTILS_LABEL_EXT};
        label.pLabelName = Name.c_str();
        m_device.m_begin_label(m_buffer, &label);
    }
}

void vk_command_list::end_marker()
{
    if (m_device.m_end_label != nullptr)
    {
        m_device.m_end_label(m_buffer);
    }
}

} // namespace

command_list_handle make_command_list(vulkan_device& Device, command_list_parameters const& Parameters)
{
    return std::make_shared<vk_command_list>(Device, Parameters);
}

recorded_list recorded(command_list& List)
{
    // List must come from make_command_list, as the cast is not checked. The result points into
    // the list, so it must not outlive it.
    auto& list = static_cast<vk_command_list&>(List);
    return {list.m_buffer, &list.m_volatile_versions, &list.m_submission, list.m_parameters.queue, &list.m_timers};
}

} // namespace rhi::vk
