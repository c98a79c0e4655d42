/*
 * Turns texture names into numbered objects whose pixels go from a file or from memory into CPU
 * levels, and from there through command lists into GPU textures. FetchTexture reads the file at
 * once, while GetNativeTexture makes the GPU texture only when somebody asks for it. Pixels from
 * other threads wait in a slot of their texture, and the manager's list tells UploadPending which
 * slots to empty. SetDevice comes before any upload, because it supplies the device and marks the
 * calling thread as the rendering one. Making a GPU texture takes a new number from one shared
 * generation counter.
 */
#include "renderer/d3d12/texture_manager.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

#include "core/globals.h"
#include "core/log.h"
#include "core/utilities.h"
#include "gfx/opengl_texture.h"
#include "gfx/texture_manager.h"

namespace
{

// The colon belongs to the prefix. FetchTexture also stores this string as the type of such a
// texture, and Load and create compare the type with it.
constexpr std::string_view make_prefix = "make:";
constexpr std::string_view internal_prefix = "internal_src:";

// What name() and type() return for a texture without a source, such as one from AddTexture.
std::string_view no_view;

} // namespace

// --- NvTexture ----------------------------------------------------------------------------------------------------

NvTexture::NvTexture(NvTextureManager& Manager, std::shared_ptr<opengl_texture> Source)
    : m_manager(&Manager), m_source(std::move(Source))
{
}

NvTexture::~NvTexture() = default;

std::string_view NvTexture::name() const
{
    return m_source ? m_source->name() : no_view;
}

std::string_view NvTexture::type() const
{
    return m_source ? m_source->type() : no_view;
}

rhi::device* NvTexture::device() const
{
    return m_manager != nullptr ? m_manager->GetDevice() : nullptr;
}

// Old levels go first, so a failed read leaves the texture empty rather than with its former
// picture. The GPU texture is not touched here.
void NvTexture::Load(int Bias)
{
    m_data = {};
    if (!m_source)
    {
        return;
    }
    if (type() == make_prefix)
    {
        // A placeholder of 2 by 2 black transparent pixels: 2 pixels of 4 bytes give the row pitch
        // of 8, and two rows give 16 bytes. Without a level create() would return early and never
        // request the real picture.
        m_data.width = 2;
        m_data.height = 2;
        m_data.format = rhi::pixel_format::rgba8_unorm;
        m_data.levels.push_back({8, std::string(16, '\0')});
        return;
    }
    std::string const path = std::string(name()) + std::string(type());
    std::ifstream file(resolve_path(path), std::ios::binary);
    if (!file)
    {
        // no levels: the texture is never uploaded and binds as unknown
        write_error_log("Bad file: failed to open texture file \"" + path + "\"", log_type::file);
        return;
    }
    std::vector<std::uint8_t> const bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    texture_data_settings settings;
    settings.name = name();
    settings.srgb = m_srgb;
    if (auto* const gpu = device(); gpu != nullptr)
    {
        settings.max_dimension = gpu->max_texture_dimension_2d();
    }
    // A negative setting becomes 0 before the cast; -1 would otherwise turn into 4294967295.
    texture_data::load(m_data, bytes.data(), bytes.size(), to_lower_copy(type()), settings,
                       static_cast<std::uint32_t>(std::max(Global.maxtexturesize, 0)), Bias);
}

// Does nothing when the GPU texture exists, so it may be called before each use.
bool NvTexture::create(bool)
{
    if (m_texture)
    {
        return true;
    }
    // A waiting picture can make the GPU texture by itself through update_now, hence the second
    // check below.
    take_pending();
    if (m_texture)
    {
        return true;
    }
    // a texture without levels (no reader took its file) is never made on the device
    if (m_manager == nullptr || m_data.levels.empty())
    {
        return false;
    }
    m_generation = m_manager->RaiseGeneration();
    auto* const gpu = device();
    if (gpu == nullptr)
    {
        return false;
    }
    rhi::texture_desc desc;
    desc.width = m_data.width;
    desc.height = m_data.height;
    desc.mip_levels = static_cast<std::uint32_t>(m_data.levels.size());
    desc.format = m_data.format;
    // the user interface reads an sRGB picture's bytes as they are stored: it draws in the display's encoding
    desc.is_typeless = rhi::without_srgb(desc.format) != desc.format;
    desc.debug_name = std::string(name());
    // The first upload runs on the copy queue, and a D3D12 copy queue cannot handle shader-read
    // states, so the texture starts as a copy target.
    desc.initial_state = rhi::resource_states::copy_dest;
    desc.keep_initial_state = true;
    m_texture = gpu->create_texture(desc);
    if (!m_texture)
    {
        return false;
    }
    write_levels(rhi::queue_kind::copy);
    if (type() == make_prefix)
    {
        // every upload asks for a new picture: a released texture shows the script's picture again
        auto const pieces = split_string(name(), '?');
        // A name such as "Panel?speed=5" requests "panel" with "speed=5". Only the first piece is
        // lower-cased, and TextureKey keeps the case of "make:" names so that the rest arrives
        // unchanged.
        if (!pieces.empty())
        {
            request_script_render({to_lower_copy(pieces.front()), pieces.back(), this});
        }
    }
    return true;
}

// Records every level into one command list and submits it. The callers make sure beforehand that
// the device and m_texture exist.
void NvTexture::write_levels(rhi::queue_kind Queue)
{
    auto* const gpu = device();
    rhi::command_list_parameters parameters;
    parameters.queue = Queue;
    auto list = gpu->create_command_list(parameters);
    list->open();
    for (std::size_t level = 0; level < m_data.levels.size(); ++level)
    {
        auto const& mip = m_data.levels[level];
        list->write_texture(m_texture, 0, static_cast<std::uint32_t>(level), mip.bytes.data(),
                            static_cast<std::size_t>(mip.row_pitch));
    }
    list->close();
    auto const submission = gpu->execute_command_list(*list);
    if (Queue != rhi::queue_kind::graphics)
    {
        // The wait happens on the GPU: graphics work submitted later starts only after the copy
        // has finished. An upload on the graphics queue needs no wait, because one queue runs its
        // submissions in order.
        gpu->queue_wait_for_command_list(rhi::queue_kind::graphics, Queue, submission);
    }
}

// Replaces only the CPU side and drops the GPU texture, which create() makes again at the next
// use. A zero or negative size leaves no levels, so nothing is made then; null pixels give a
// zeroed picture. For 64 by 32 the row pitch is 256 and the size 8192 bytes.
void NvTexture::make_from_memory(int width, int height, unsigned char const* rgba)
{
    m_texture.reset();
    m_data.levels.clear();
    m_data.width = static_cast<std::uint32_t>(std::max(width, 0));
    m_data.height = static_cast<std::uint32_t>(std::max(height, 0));
    m_data.format = rhi::pixel_format::rgba8_unorm;
    std::size_t const size = static_cast<std::size_t>(m_data.width) * m_data.height * 4;
    if (size == 0)
    {
        return;
    }
    auto const* const from = reinterpret_cast<char const*>(rgba);
    m_data.levels.push_back(
        {static_cast<std::int32_t>(m_data.width * 4), rgba != nullptr ? std::string(from, size) : std::string(size, 0)});
}

void NvTexture::update_from_memory(int width, int height, unsigned char const* rgba)
{
    if (m_manager == nullptr || m_manager->GetDevice() == nullptr || width <= 0 || height <= 0 || rgba == nullptr)
    {
        return;
    }
    std::size_t const size = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
    if (m_manager->OnRenderThread())
    {
        update_now(width, height, rgba, size);
        return;
    }
    // a queue takes no submissions from two threads at once: the rendering thread uploads the picture
    {
        std::lock_guard lock(m_pending_lock);
        // The pixels are copied because the upload happens after this call returns. A picture
        // still waiting is overwritten, so only the newest one is uploaded.
        m_pending = pending_picture{width, height, std::string(reinterpret_cast<char const*>(rgba), size)};
    }
    // The texture's own lock is already released here, so the two locks are never held together. A
    // texture may enter the list twice; the second visit finds its slot empty and does nothing.
    std::lock_guard lock(m_manager->m_pending_lock);
    m_manager->m_pending.push_back(this);
}

void NvTexture::take_pending()
{
    std::optional<pending_picture> picture;
    {
        std::lock_guard lock(m_pending_lock);
        // The swap empties the slot under the lock, and the upload runs outside it, so a thread
        // handing over the next picture does not wait for GPU work.
        picture.swap(m_pending);
    }
    if (picture && m_manager != nullptr && m_manager->GetDevice() != nullptr)
    {
        update_now(picture->width, picture->height, reinterpret_cast<unsigned char const*>(picture->rgba.data()),
                   picture->rgba.size());
    }
}

void NvTexture::update_now(int Width, int Height, unsigned char const* Rgba, std::size_t Size)
{
    auto const width = static_cast<std::uint32_t>(Width);
    auto const height = static_cast<std::uint32_t>(Height);
    // A picture of the same size and format is written into the existing texture and keeps its
    // generation. Any other case makes a new texture with a single level and a new generation.
    if (width != m_data.width || height != m_data.height || m_data.format != rhi::pixel_format::rgba8_unorm ||
        !m_texture || m_data.levels.empty())
    {
        m_data.levels.clear();
        m_data.levels.push_back({static_cast<std::int32_t>(width * 4), std::string(Size, '\0')});
        m_data.width = width;
        m_data.height = height;
        m_data.format = rhi::pixel_format::rgba8_unorm;
        rhi::texture_desc desc;
        desc.width = width;
        desc.height = height;
        desc.format = m_data.format;
        desc.debug_name = std::string(name());
        // Unlike in create(), the upload goes through the graphics queue, which can use
        // shader-read states.
        desc.initial_state = rhi::resource_states::shader_resource;
        desc.keep_initial_state = true;
        m_texture = device()->create_texture(desc);
        m_generation = m_manager->RaiseGeneration();
        if (!m_texture)
        {
            return;
        }
    }
    auto& level = m_data.levels.front().bytes;
    std::memcpy(level.data(), Rgba, std::min(level.size(), Size));
    write_levels(rhi::queue_kind::graphics);
}

// --- NvTextureManager ---------------------------------------------------------------------------------------------

NvTextureManager::NvTextureManager() : m_render_thread(std::this_thread::get_id()) {}

NvTextureManager::~NvTextureManager() = default;

void NvTextureManager::SetDevice(rhi::device* Device)
{
    m_device = Device;
    m_render_thread = std::this_thread::get_id();
}

std::string NvTextureManager::TextureKey(std::string Name)
{
    if (auto const bar = Name.find('|'); bar != std::string::npos)
    {
        Name.erase(bar);
    }
    if (Name.starts_with(make_prefix) || Name.starts_with(internal_prefix))
    {
        Name.erase(0, Name.find(':') + 1);
        // A name of nothing but slashes has no other character to stop at and becomes empty.
        Name.erase(0, Name.find_first_not_of('/') == std::string::npos ? Name.size() : Name.find_first_not_of('/'));
        return Name;
    }
    if (auto const colon = Name.rfind(':'); colon != std::string::npos)
    {
        Name.erase(colon);
    }
    erase_extension(Name);
    erase_leading_slashes(Name);
    return to_lower_copy(Name);
}

std::uint64_t NvTextureManager::FetchTexture(std::string Name, int FormatHint, int Bias, bool Streamed)
{
    if (auto const bar = Name.find('|'); bar != std::string::npos)
    {
        Name.erase(bar);
    }
    // Both prefixes are tested before TextureKey takes the name over and strips them.
    bool const make = Name.starts_with(make_prefix);
    bool const internal = Name.starts_with(internal_prefix);
    auto const name = TextureKey(std::move(Name));
    // The current asset's own folder wins over the plain name, and that over "textures/". A hit
    // returns the existing handle, so the format hint, bias and streaming choice of the first
    // fetch stay in force.
    for (auto const& candidate : {Global.current_asset_path + name, name, "textures/" + name})
    {
        if (auto const found = m_names.find(candidate); found != m_names.end())
        {
            return found->second;
        }
    }
    std::string key = name;
    std::string type;
    if (make)
    {
        type = make_prefix;
    }
    else if (internal)
    {
        type = "internalsrc:";
    }
    else
    {
        // a name with a ".." part is not looked up: texture paths stay inside the data tree
        std::tie(key, type) = texture_manager::find_on_disk(name);
        if (key.empty())
        {
            write_error_log("Bad file: failed to locate texture file \"" + name + "\"", log_type::file);
            return 0;
        }
    }
    auto source = std::make_shared<opengl_texture>(key, type, std::string(), FormatHint);
    auto texture = std::make_shared<NvTexture>(*this, std::move(source));
    m_textures.push_back(texture);
    m_positions.emplace_back(0.0);
    // Taken after the push, so the first texture gets handle 1 and 0 stays free to mean none.
    // m_positions grows in the same step because both vectors are indexed by handle − 1.
    std::uint64_t const handle = m_textures.size();
    m_names.emplace(key, handle);
    // Must precede Load, which passes the sRGB choice on to the decoder.
    texture->set_format_hint(FormatHint);
    if (!internal)
    {
        texture->Load(Bias);
    }
    write_log("Created texture object for \"" + key + "\"", log_type::texture);
    if (Streamed)
    {
        texture->m_streaming_index = static_cast<std::int64_t>(m_streaming.size());
        m_streaming.push_back({handle - 1, glm::dvec3{0.0}});
    }
    return handle;
}

// The texture has neither source nor levels, so create() cannot make it again. It is not put into
// m_streaming, which keeps UnloadDistant away from it.
std::uint64_t NvTextureManager::AddTexture(rhi::texture_handle Texture)
{
    auto texture = std::make_shared<NvTexture>(*this, nullptr);
    texture->m_texture = std::move(Texture);
    texture->m_generation = RaiseGeneration();
    if (texture->m_texture)
    {
        auto const& desc = texture->m_texture->desc();
        texture->m_data.width = desc.width;
        texture->m_data.height = desc.height;
        texture->m_data.format = desc.format;
    }
    m_textures.push_back(std::move(texture));
    m_positions.emplace_back(0.0);
    return m_textures.size();
}

NvTexture* NvTextureManager::GetTexture(std::uint64_t Handle) const
{
    return IsValid(Handle) ? m_textures[Handle - 1].get() : nullptr;
}

rhi::texture_handle NvTextureManager::GetNativeTexture(std::uint64_t Handle) const
{
    auto* const texture = GetTexture(Handle);
    if (texture == nullptr)
    {
        return nullptr;
    }
    // Runs even when the GPU texture exists, as create() would then return before looking at the
    // waiting picture.
    texture->take_pending();
    if (!texture->m_texture)
    {
        texture->create();
    }
    return texture->m_texture;
}

std::uint64_t NvTextureManager::Generation(std::uint64_t Handle) const
{
    auto const* const texture = GetTexture(Handle);
    return texture != nullptr ? texture->m_generation : 0;
}

rhi::sampler_handle NvTextureManager::GetSampler(int Flags, int Kind)
{
    if (Kind == 2 || Kind == 3)
    {
        // Done before the lookup, so that equal results share one cache entry: flags 6 with kind 2
        // become 28, the same sampler as flags 28 with kind 0.
        Flags = (Flags & ~2) | 8 | 16;
    }
    if (auto const found = m_samplers.find(Flags); found != m_samplers.end())
    {
        return found->second;
    }
    // This null is not cached, so the same flags are tried again once a device is set.
    if (m_device == nullptr)
    {
        return nullptr;
    }
    rhi::sampler_desc desc;
    desc.border_colour = {1.f, 1.f, 1.f, 1.f};
    desc.max_anisotropy = (Flags & 16) != 0 ? 0.f : 16.f;
    desc.mip_bias = (Flags & 8) != 0 ? 0.f : -1.76f;
    desc.min_filter = true;
    desc.mag_filter = true;
    desc.mip_filter = false;
    desc.address_u = (Flags & 2) != 0 ? rhi::sampler_address::clamp : rhi::sampler_address::wrap;
    desc.address_v = (Flags & 4) != 0 ? rhi::sampler_address::clamp : rhi::sampler_address::wrap;
    desc.address_w = rhi::sampler_address::clamp;
    desc.reduction = rhi::sampler_reduction::standard;
    auto sampler = m_device->create_sampler(desc);
    m_samplers.emplace(Flags, sampler);
    return sampler;
}

void NvTextureManager::SetTexturePosition(std::uint64_t Handle, glm::dvec3 const& Position)
{
    auto* const texture = GetTexture(Handle);
    if (texture == nullptr)
    {
        return;
    }
    m_positions[Handle - 1] = Position;
    if (texture->m_streaming_index >= 0)
    {
        // The streaming record holds its own copy of the position, which is the one UnloadDistant
        // reads.
        m_streaming[static_cast<std::size_t>(texture->m_streaming_index)].position = Position;
    }
}

glm::dvec3 NvTextureManager::TexturePosition(std::uint64_t Handle) const
{
    return IsValid(Handle) ? m_positions[Handle - 1] : glm::dvec3{0.0};
}

void NvTextureManager::UnloadDistant(glm::dvec3 const& Camera)
{
    double const range = Global.basedrawrange;
    for (auto const& record : m_streaming)
    {
        auto const offset = record.position - Camera;
        // Squared distances are compared, which saves the root. A texture whose position was never
        // set counts as lying at the world's origin.
        if (offset.x * offset.x + offset.y * offset.y + offset.z * offset.z > range * range)
        {
            // Only the manager's reference to the GPU texture goes. The object, its handle and its
            // CPU levels stay, so GetNativeTexture can make it again without reading the file.
            m_textures[record.index]->m_texture.reset();
        }
    }
}

void NvTextureManager::UploadPending()
{
    std::vector<NvTexture*> pending;
    {
        std::lock_guard lock(m_pending_lock);
        // Swapping the list out keeps the lock short; textures added during the uploads wait for
        // the next call.
        pending.swap(m_pending);
    }
    for (auto* texture : pending)
    {
        texture->take_pending();
    }
}
