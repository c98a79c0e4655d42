#pragma once

// The advanced renderer's graphics layer: a device that makes buffers, textures, samplers, shaders, binding layouts
// and sets, pipelines and framebuffers, and command lists that record work for its graphics, compute and copy
// queues. It runs on Vulkan 1.3.
//
// Resources are shared handles; a resource the application lets go is released once every submission that may use
// it has finished (`device::collect_garbage`). Command lists track the state of every texture and buffer they touch
// and put the barriers in themselves: a resource enters a command list in its current state and leaves it in the
// state it was last used in, or, when its description asks to keep the initial state, in that state again.
// Resources with a permanent state never move. A texture that one binding set binds both for reading and for
// unordered access (one mip read, the next written) is in unordered access while the set is used.
//
// Shader registers of the four kinds have separate binding ranges: t from 0, s from 128, b from 256, u from 384;
// the shader compiler shifts its bindings by the same amounts. A binding layout is one descriptor set; the layouts
// of a pipeline are its sets in order.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace rhi
{

enum class pixel_format : std::uint8_t
{
    unknown,
    r8_uint,
    r8_unorm,
    rg8_unorm,
    rgba8_unorm,
    srgba8_unorm,
    bgra8_unorm,
    r16_float,
    rg16_float,
    rgba16_float,
    r16_unorm,
    r32_uint,
    r32_float,
    rg32_float,
    rgb32_float,
    rgba32_float,
    r10g10b10a2_unorm,
    r11g11b10_float,
    d16,
    d24s8,
    d32,
    d32s8,
    bc1_unorm,
    bc1_unorm_srgb,
    bc2_unorm,
    bc2_unorm_srgb,
    bc3_unorm,
    bc3_unorm_srgb,
    bc4_unorm,
    bc5_unorm,
    bc6h_ufloat,
    bc7_unorm,
    bc7_unorm_srgb,
    bc4_snorm,
    bc5_snorm,
    bc6h_sfloat,
    rg32_uint,
};

struct format_info
{
    std::uint32_t bytes_per_block = 0; // per texel for formats that are not block-compressed
    std::uint32_t block_size = 1;      // 4 for the block-compressed formats
    bool depth = false;
    bool stencil = false;
};
format_info const& info_of(pixel_format Format);
// The format that reads the same bytes without the sRGB curve: the plain member of an sRGB format, else the format.
pixel_format without_srgb(pixel_format Format);

enum class texture_dimension : std::uint8_t
{
    texture_2d,
    texture_2d_array,
    texture_cube,
    texture_cube_array,
    texture_3d,
};

// Resource states, as bits; a resource may be in several read states at once.
enum class resource_states : std::uint32_t
{
    unknown = 0,
    common = 1u << 0,
    constant_buffer = 1u << 1,
    vertex_buffer = 1u << 2,
    index_buffer = 1u << 3,
    indirect_argument = 1u << 4,
    shader_resource = 1u << 5,
    unordered_access = 1u << 6,
    render_target = 1u << 7,
    depth_write = 1u << 8,
    depth_read = 1u << 9,
    copy_dest = 1u << 10,
    copy_source = 1u << 11,
    present = 1u << 12,
};
constexpr resource_states operator|(resource_states a, resource_states b)
{
    return static_cast<resource_states>(static_cast<std::uint32_t>(a) | static_cast<std::uint32_t>(b));
}
constexpr bool has(resource_states set, resource_states bit)
{
    return (static_cast<std::uint32_t>(set) & static_cast<std::uint32_t>(bit)) != 0;
}

enum class shader_type : std::uint8_t
{
    vertex,
    pixel,
    compute,
    geometry,
};

enum class queue_kind : std::uint8_t
{
    graphics,
    compute,
    copy,
};

enum class message_severity : std::uint8_t
{
    info = 0,
    warning = 1,
    error = 2,
    fatal = 3,
};

enum class cpu_access : std::uint8_t
{
    none,
    read,
    write,
};

class device;

// The base of every object a device makes; `native` is the Vulkan handle where one stands behind it.
class resource
{
public:
    virtual ~resource() = default;
};

struct texture_desc
{
    std::uint32_t width = 1;
    std::uint32_t height = 1;
    std::uint32_t depth = 1;
    std::uint32_t array_size = 1;
    std::uint32_t mip_levels = 1;
    std::uint32_t sample_count = 1;
    std::uint32_t sample_quality = 0;
    pixel_format format = pixel_format::unknown;
    texture_dimension dimension = texture_dimension::texture_2d;
    std::string debug_name;
    bool is_shader_resource = true;
    bool is_render_target = false;
    bool is_uav = false;
    // views of other formats of the same size per texel are allowed
    bool is_typeless = false;
    resource_states initial_state = resource_states::unknown;
    bool keep_initial_state = false;
    // the colour new textures are cleared to; depth targets clear to the first value
    std::array<float, 4> clear_value{0.f, 0.f, 0.f, 0.f};
};

struct texture_subresources
{
    std::uint32_t base_mip = 0;
    std::uint32_t mip_count = 1;
    std::uint32_t base_slice = 0;
    std::uint32_t slice_count = 1;
    static constexpr std::uint32_t all = ~0u;
};
inline constexpr texture_subresources all_subresources{0, texture_subresources::all, 0, texture_subresources::all};

class texture : public resource
{
public:
    virtual texture_desc const& desc() const = 0;
};
using texture_handle = std::shared_ptr<texture>;

// A texture in memory the processor reads or writes, row by row.
class staging_texture : public resource
{
public:
    virtual texture_desc const& desc() const = 0;
};
using staging_texture_handle = std::shared_ptr<staging_texture>;

struct buffer_desc
{
    std::uint64_t byte_size = 0;
    std::uint32_t struct_stride = 0; // a structured buffer when not 0
    std::string debug_name;
    bool is_constant_buffer = false;
    // written through command lists many times per frame; each write takes a new version, up to max_versions
    bool is_volatile = false;
    std::uint32_t max_versions = 0;
    bool is_vertex_buffer = false;
    bool is_index_buffer = false;
    bool is_draw_indirect_args = false;
    bool can_have_uavs = false;
    cpu_access cpu = cpu_access::none;
    resource_states initial_state = resource_states::common;
    bool keep_initial_state = false;
};

class buffer : public resource
{
public:
    virtual buffer_desc const& desc() const = 0;
};
using buffer_handle = std::shared_ptr<buffer>;

enum class sampler_address : std::uint8_t
{
    wrap,
    clamp,
    mirror,
    border,
};

enum class sampler_reduction : std::uint8_t
{
    standard,
    comparison,
    minimum,
    maximum,
};

enum class compare_op : std::uint8_t
{
    never,
    less,
    equal,
    less_or_equal,
    greater,
    not_equal,
    greater_or_equal,
    always,
};

struct sampler_desc
{
    bool min_filter = true; // linear when set
    bool mag_filter = true;
    bool mip_filter = true;
    sampler_address address_u = sampler_address::clamp;
    sampler_address address_v = sampler_address::clamp;
    sampler_address address_w = sampler_address::clamp;
    float max_anisotropy = 1.f;
    float mip_bias = 0.f;
    std::array<float, 4> border_colour{0.f, 0.f, 0.f, 0.f};
    sampler_reduction reduction = sampler_reduction::standard;
    compare_op comparison = compare_op::greater; // for comparison samplers
};

class sampler : public resource
{
};
using sampler_handle = std::shared_ptr<sampler>;

struct shader_desc
{
    shader_type type = shader_type::vertex;
    std::string debug_name;
    std::string entry_name = "main";
};

class shader : public resource
{
public:
    virtual shader_desc const& desc() const = 0;
};
using shader_handle = std::shared_ptr<shader>;

// One vertex attribute; attributes take the shader's input locations in the order they are listed.
struct vertex_attribute_desc
{
    std::string name;
    pixel_format format = pixel_format::unknown;
    std::uint32_t array_size = 1;
    std::uint32_t buffer_index = 0;
    std::uint32_t offset = 0;
    std::uint32_t element_stride = 0;
    bool is_instanced = false;
};

class input_layout : public resource
{
};
using input_layout_handle = std::shared_ptr<input_layout>;

enum class binding_kind : std::uint8_t
{
    none,
    texture_srv,
    texture_uav,
    buffer_srv, // typeless or structured read-only buffer
    buffer_uav,
    constant_buffer,
    volatile_constant_buffer,
    sampler,
    push_constants,
};

// The register a kind of binding lives in and its binding number in the descriptor set.
char register_of(binding_kind Kind);
std::uint32_t binding_offset(binding_kind Kind);

struct binding_layout_item
{
    binding_kind kind = binding_kind::none;
    std::uint32_t slot = 0;
    std::uint32_t size = 0; // push constants: bytes; arrays: count (0 or 1 = one)
};

enum class shader_stages : std::uint8_t
{
    none = 0,
    vertex = 1,
    pixel = 2,
    compute = 4,
    all_graphics = 3,
    all = 7,
};

struct binding_layout_desc
{
    shader_stages visibility = shader_stages::all;
    std::vector<binding_layout_item> items;
};

class binding_layout : public resource
{
public:
    virtual binding_layout_desc const& desc() const = 0;
};
using binding_layout_handle = std::shared_ptr<binding_layout>;

struct binding_set_item
{
    binding_kind kind = binding_kind::none;
    std::uint32_t slot = 0;
    std::shared_ptr<resource> object;
    pixel_format format = pixel_format::unknown; // a view of the texture in another format of the same size
    texture_subresources subresources = all_subresources;
    texture_dimension dimension = texture_dimension::texture_2d;
    bool dimension_given = false;
    std::uint64_t offset = 0; // buffers
    std::uint64_t range = 0;  // buffers; 0: to the end

    static binding_set_item texture_srv(std::uint32_t Slot, texture_handle const& Texture,
                                        pixel_format Format = pixel_format::unknown,
                                        texture_subresources Subresources = all_subresources);
    static binding_set_item texture_uav(std::uint32_t Slot, texture_handle const& Texture,
                                        pixel_format Format = pixel_format::unknown,
                                        texture_subresources Subresources = {0, 1, 0, texture_subresources::all});
    static binding_set_item buffer_srv(std::uint32_t Slot, buffer_handle const& Buffer);
    static binding_set_item buffer_uav(std::uint32_t Slot, buffer_handle const& Buffer);
    static binding_set_item constant_buffer(std::uint32_t Slot, buffer_handle const& Buffer);
    static binding_set_item sampler(std::uint32_t Slot, sampler_handle const& Sampler);
    static binding_set_item push_constants(std::uint32_t Slot, std::uint32_t Size);
};

struct binding_set_desc
{
    std::vector<binding_set_item> items;
};

class binding_set : public resource
{
public:
    virtual binding_set_desc const& desc() const = 0;
};
using binding_set_handle = std::shared_ptr<binding_set>;

struct framebuffer_attachment
{
    texture_handle texture;
    std::uint32_t mip = 0;
    std::uint32_t slice = 0;
    // slices from `slice` on, drawn as layers; texture_subresources::all: to the last slice
    std::uint32_t slice_count = 1;
    pixel_format format = pixel_format::unknown; // the texture's own when unknown
    bool read_only = false;          // depth read-only
    bool valid() const { return texture != nullptr; }
};

struct framebuffer_desc
{
    std::vector<framebuffer_attachment> colour;
    framebuffer_attachment depth;
};

// What a pipeline needs to know of the framebuffers it draws into.
struct framebuffer_info
{
    std::vector<pixel_format> colour_formats;
    pixel_format depth_format = pixel_format::unknown;
    std::uint32_t sample_count = 1;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t layers = 1; // the fewest slices of an attachment
};

class framebuffer : public resource
{
public:
    virtual framebuffer_desc const& desc() const = 0;
    virtual framebuffer_info const& info() const = 0;
};
using framebuffer_handle = std::shared_ptr<framebuffer>;

enum class primitive_type : std::uint8_t
{
    point_list,
    line_list,
    line_strip,
    triangle_list,
    triangle_strip,
};

enum class cull_mode : std::uint8_t
{
    none,
    front,
    back,
};

enum class blend_factor : std::uint8_t
{
    zero,
    one,
    src_colour,
    inv_src_colour,
    src_alpha,
    inv_src_alpha,
    dst_alpha,
    inv_dst_alpha,
    dst_colour,
    inv_dst_colour,
};

enum class blend_op : std::uint8_t
{
    add,
    subtract,
    reverse_subtract,
    min,
    max,
};

struct blend_target
{
    bool enabled = false;
    blend_factor src = blend_factor::one;
    blend_factor dst = blend_factor::zero;
    blend_op op = blend_op::add;
    blend_factor src_alpha = blend_factor::one;
    blend_factor dst_alpha = blend_factor::zero;
    blend_op op_alpha = blend_op::add;
    std::uint8_t write_mask = 0xf;
};

struct render_state
{
    cull_mode cull = cull_mode::none;
    bool front_counter_clockwise = true;
    bool wireframe = false;
    bool depth_clip = true;
    float depth_bias = 0.f;
    float slope_scaled_depth_bias = 0.f;
    bool depth_test = false;
    bool depth_write = false;
    compare_op depth_func = compare_op::greater;
    std::array<blend_target, 8> blend{};
};

struct graphics_pipeline_desc
{
    primitive_type primitive = primitive_type::triangle_list;
    input_layout_handle input_layout;
    shader_handle vs;
    shader_handle ps;
    render_state state;
    std::vector<binding_layout_handle> binding_layouts;
    // none: the vertex stage feeds the rasteriser; needs a device with geometry shaders
    shader_handle gs;
};

class graphics_pipeline : public resource
{
public:
    virtual graphics_pipeline_desc const& desc() const = 0;
};
using graphics_pipeline_handle = std::shared_ptr<graphics_pipeline>;

struct compute_pipeline_desc
{
    shader_handle cs;
    std::vector<binding_layout_handle> binding_layouts;
};

class compute_pipeline : public resource
{
public:
    virtual compute_pipeline_desc const& desc() const = 0;
};
using compute_pipeline_handle = std::shared_ptr<compute_pipeline>;

struct viewport
{
    float min_x = 0.f;
    float max_x = 0.f;
    float min_y = 0.f;
    float max_y = 0.f;
    float min_z = 0.f;
    float max_z = 1.f;
};

// A scissor rectangle in framebuffer pixels, rows counted from the top; max is one past the last pixel.
struct scissor_rect
{
    std::int32_t min_x = 0;
    std::int32_t min_y = 0;
    std::int32_t max_x = 0;
    std::int32_t max_y = 0;
};

struct vertex_buffer_binding
{
    buffer_handle buffer;
    std::uint32_t slot = 0;
    std::uint64_t offset = 0;
};

struct index_buffer_binding
{
    buffer_handle buffer;
    pixel_format format = pixel_format::r32_uint; // r32_uint or r16_unorm (16-bit indices)
    std::uint64_t offset = 0;
};

struct graphics_state
{
    graphics_pipeline_handle pipeline;
    framebuffer_handle framebuffer;
    std::vector<viewport> viewports;
    // the first one is used; none: the viewport's rectangle
    std::vector<scissor_rect> scissor_rects;
    std::vector<binding_set_handle> bindings;
    std::vector<vertex_buffer_binding> vertex_buffers;
    index_buffer_binding index_buffer;
    buffer_handle indirect_params;
};

struct compute_state
{
    compute_pipeline_handle pipeline;
    std::vector<binding_set_handle> bindings;
    buffer_handle indirect_params;
};

struct draw_arguments
{
    std::uint32_t vertex_count = 0;
    std::uint32_t instance_count = 1;
    std::uint32_t start_index = 0; // indexed draws
    std::uint32_t start_vertex = 0;
    std::uint32_t start_instance = 0;
};

// Records of indirect draws in the indirect-argument buffer, as the GPU reads them.
struct draw_indirect_arguments
{
    std::uint32_t vertex_count;
    std::uint32_t instance_count;
    std::uint32_t start_vertex;
    std::uint32_t start_instance;
};
struct draw_indexed_indirect_arguments
{
    std::uint32_t index_count;
    std::uint32_t instance_count;
    std::uint32_t start_index;
    std::int32_t base_vertex;
    std::uint32_t start_instance;
};

// The GPU's progress: done once the queue has finished the work submitted before the query was set.
class event_query : public resource
{
};
using event_query_handle = std::shared_ptr<event_query>;

// The GPU time between its begin and its end in a command list.
class timer_query : public resource
{
};
using timer_query_handle = std::shared_ptr<timer_query>;

class command_list
{
public:
    virtual ~command_list() = default;

    virtual void open() = 0;
    virtual void close() = 0;

    virtual void clear_texture_float(texture_handle const& Texture, texture_subresources Subresources,
                                     std::array<float, 4> Colour) = 0;
    virtual void clear_texture_uint(texture_handle const& Texture, texture_subresources Subresources,
                                    std::uint32_t Value) = 0;
    virtual void clear_depth_stencil(texture_handle const& Texture, texture_subresources Subresources, float Depth,
                                     std::uint8_t Stencil) = 0;

    // Rows of the data are `RowPitch` bytes apart (rows of blocks for the block-compressed formats).
    virtual void write_texture(texture_handle const& Texture, std::uint32_t Slice, std::uint32_t Mip,
                               void const* Data, std::size_t RowPitch) = 0;
    virtual void write_buffer(buffer_handle const& Buffer, void const* Data, std::size_t Size,
                              std::uint64_t Offset = 0) = 0;
    virtual void copy_buffer(buffer_handle const& Dest, std::uint64_t DestOffset, buffer_handle const& Source,
                             std::uint64_t SourceOffset, std::uint64_t Size) = 0;
    // One mip level of one slice. A depth texture copied into a 32-bit float colour texture goes through a buffer.
    virtual void copy_texture(texture_handle const& Dest, std::uint32_t DestSlice, std::uint32_t DestMip,
                              texture_handle const& Source, std::uint32_t SourceSlice, std::uint32_t SourceMip) = 0;
    virtual void copy_texture(staging_texture_handle const& Dest, std::uint32_t DestSlice, std::uint32_t DestMip,
                              texture_handle const& Source, std::uint32_t SourceSlice, std::uint32_t SourceMip) = 0;
    virtual void copy_texture(texture_handle const& Dest, std::uint32_t DestSlice, std::uint32_t DestMip,
                              staging_texture_handle const& Source, std::uint32_t SourceSlice,
                              std::uint32_t SourceMip) = 0;

    virtual void set_texture_state(texture_handle const& Texture, texture_subresources Subresources,
                                   resource_states State) = 0;
    virtual void set_buffer_state(buffer_handle const& Buffer, resource_states State) = 0;
    // The texture stays in the state from now on; no barrier is put for it again.
    virtual void set_permanent_texture_state(texture_handle const& Texture, resource_states State) = 0;
    virtual void set_permanent_buffer_state(buffer_handle const& Buffer, resource_states State) = 0;
    virtual void commit_barriers() = 0;
    virtual resource_states texture_state(texture_handle const& Texture) const = 0;

    virtual void set_graphics_state(graphics_state const& State) = 0;
    // Only after set_graphics_state or set_compute_state, to that state's pipeline; at most 128 bytes.
    virtual void set_push_constants(void const* Data, std::size_t Size) = 0;
    virtual void draw(draw_arguments const& Arguments) = 0;
    virtual void draw_indexed(draw_arguments const& Arguments) = 0;
    virtual void draw_indirect(std::uint32_t OffsetBytes, std::uint32_t Count = 1) = 0;
    virtual void draw_indexed_indirect(std::uint32_t OffsetBytes, std::uint32_t Count = 1) = 0;
    virtual void set_compute_state(compute_state const& State) = 0;
    virtual void dispatch(std::uint32_t X, std::uint32_t Y = 1, std::uint32_t Z = 1) = 0;
    virtual void dispatch_indirect(std::uint32_t OffsetBytes) = 0;

    virtual void begin_timer_query(timer_query_handle const& Query) = 0;
    virtual void end_timer_query(timer_query_handle const& Query) = 0;
    virtual void begin_marker(std::string const& Name) = 0;
    virtual void end_marker() = 0;
    // the names of the markers begun since the list was last opened, in their order
    virtual std::vector<std::string> const& marker_names() const = 0;
};
using command_list_handle = std::shared_ptr<command_list>;

struct command_list_parameters
{
    queue_kind queue = queue_kind::graphics;
};

using message_callback = std::function<void(message_severity, std::string const&)>;

struct device_desc
{
    std::uint32_t adapter = 0;
    bool validation = false;
    message_callback messages;
    std::uint32_t timer_queries = 256;
    // the instance extensions a window surface needs (from the window library); none for offscreen devices
    std::vector<std::string> instance_extensions;
    bool swap_chain = false;
};

// What a device is, as Vulkan tells (VkPhysicalDeviceType, in its order).
enum class adapter_kind : std::uint8_t
{
    other,
    integrated_gpu,
    discrete_gpu,
    virtual_gpu,
    cpu,
};

struct adapter_info
{
    std::string name;
    bool is_cpu = false; // a software device
    adapter_kind kind = adapter_kind::other;
};

// The devices Vulkan offers here, in its order; empty when there is no Vulkan. `Error` receives the failing call.
std::vector<adapter_info> enumerate_adapters(std::string* Error = nullptr);

class device
{
public:
    virtual ~device() = default;

    virtual texture_handle create_texture(texture_desc const& Desc) = 0;
    virtual staging_texture_handle create_staging_texture(texture_desc const& Desc, cpu_access Access) = 0;
    // Maps the staging texture's slice and mip; the rows are `RowPitch` bytes apart. Waits for nothing: the caller
    // waits for the copy's submission first.
    virtual void* map_staging_texture(staging_texture_handle const& Texture, std::uint32_t Slice, std::uint32_t Mip,
                                      std::size_t& RowPitch) = 0;
    virtual void unmap_staging_texture(staging_texture_handle const& Texture) = 0;
    virtual buffer_handle create_buffer(buffer_desc const& Desc) = 0;
    virtual void* map_buffer(buffer_handle const& Buffer) = 0;
    virtual void unmap_buffer(buffer_handle const& Buffer) = 0;
    virtual sampler_handle create_sampler(sampler_desc const& Desc) = 0;
    // Null, with an error message, when the bytes are not SPIR-V.
    virtual shader_handle create_shader(shader_desc const& Desc, void const* Bytes, std::size_t Size) = 0;
    virtual input_layout_handle create_input_layout(std::vector<vertex_attribute_desc> const& Attributes,
                                                    shader_handle const& VertexShader) = 0;
    virtual binding_layout_handle create_binding_layout(binding_layout_desc const& Desc) = 0;
    // Null, with an error message, when an item is missing from the layout or has no object.
    virtual binding_set_handle create_binding_set(binding_set_desc const& Desc,
                                                  binding_layout_handle const& Layout) = 0;
    virtual framebuffer_handle create_framebuffer(framebuffer_desc const& Desc) = 0;
    // Null, with an error message, without a shader.
    virtual graphics_pipeline_handle create_graphics_pipeline(graphics_pipeline_desc const& Desc,
                                                              framebuffer_info const& Target) = 0;
    virtual compute_pipeline_handle create_compute_pipeline(compute_pipeline_desc const& Desc) = 0;
    virtual command_list_handle create_command_list(command_list_parameters const& Parameters = {}) = 0;
    virtual event_query_handle create_event_query() = 0;
    virtual timer_query_handle create_timer_query() = 0;

    // A texture over an image the device does not own (a swap-chain image, a VkImage).
    virtual texture_handle create_handle_for_native_texture(std::uint64_t Image, texture_desc const& Desc) = 0;

    // The submission's id on its queue.
    virtual std::uint64_t execute_command_list(command_list& List) = 0;
    virtual std::uint64_t execute_command_lists(std::vector<command_list*> const& Lists, queue_kind Queue) = 0;
    virtual void queue_wait_for_command_list(queue_kind Waiter, queue_kind Queue, std::uint64_t Submission) = 0;
    virtual void set_event_query(event_query_handle const& Query, queue_kind Queue) = 0;
    virtual bool poll_event_query(event_query_handle const& Query) = 0;
    virtual void wait_event_query(event_query_handle const& Query) = 0;
    virtual void reset_event_query(event_query_handle const& Query) = 0;
    virtual bool poll_timer_query(timer_query_handle const& Query) = 0;
    virtual float timer_query_seconds(timer_query_handle const& Query) = 0;
    virtual void reset_timer_query(timer_query_handle const& Query) = 0;

    // Blocks until the queue has finished the submission (0: at once).
    virtual void wait_for_submission(queue_kind Queue, std::uint64_t Submission) = 0;
    virtual void wait_for_idle() = 0;
    // Releases what the application let go once the submissions that used it have finished.
    virtual void collect_garbage() = 0;

    // The Vulkan objects, for the swap chain.
    virtual std::uint64_t native_instance() const = 0;
    virtual std::uint64_t native_physical_device() const = 0;
    virtual std::uint64_t native_device() const = 0;
    virtual std::uint64_t native_queue(queue_kind Queue) const = 0;
    virtual std::uint32_t queue_family(queue_kind Queue) const = 0;
    virtual adapter_info const& adapter() const = 0;
    // The largest width and height of a 2D texture.
    virtual std::uint32_t max_texture_dimension_2d() const { return 16384; }
    // Waits for the given semaphore before the next submission of the queue, and signals the other after it
    // (swap-chain image acquisition and presentation); 0 for none.
    virtual void add_wait_semaphore(queue_kind Queue, std::uint64_t Semaphore) = 0;
    virtual void add_signal_semaphore(queue_kind Queue, std::uint64_t Semaphore) = 0;
    // Messages of each severity reported so far (validation included).
    virtual std::uint32_t message_count(message_severity Severity) const = 0;
};
using device_handle = std::shared_ptr<device>;

// Null, with the failing call in `Error`, when the device cannot be made.
device_handle create_vulkan_device(device_desc const& Desc, std::string* Error = nullptr);

// Whether the bytes are a SPIR-V module: a whole number of 32-bit words starting with the magic number.
bool is_spirv(void const* Bytes, std::size_t Size);
// The locations of the stage inputs a SPIR-V module reads (its input variables with a location), ascending and each
// once; the scan ends at the first instruction that does not fit in the bytes. A pipeline takes only the vertex
// attributes its vertex shader reads.
std::vector<std::uint32_t> input_locations(void const* Bytes, std::size_t Size);

} // namespace rhi
