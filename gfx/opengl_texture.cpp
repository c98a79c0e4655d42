/*
 * Reads texture images from files or memory, uploads them and binds them to texture units. load()
 * fills the data record, create() calls it when needed and then makes the GL texture, and bind()
 * calls create() for a texture that is not ready. release() deletes the GL name, if so configured
 * after reading the image back for a later create(). An id of no_name means no GPU texture yet,
 * while 0 marks a failed load. All textures share one feature record and one cache of unit
 * bindings without locking, so GL work belongs on the thread with the current context.
 */
#include "gfx/opengl_texture.h"

#include <algorithm>
#include <exception>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include <epoxy/gl.h>

#include "core/globals.h"
#include "core/log.h"
#include "core/utilities.h"
#include "gfx/texture_formats.h"

namespace
{

// What the current context offers, read once.
struct context_features
{
    // Set last by read_features(). While it is false, features() fills the record on its next
    // call, which therefore needs a current context.
    bool known{false};
    bool gles{false};
    // Lets bind() put a texture on a unit without making that unit active.
    bool direct_state_access{false};
    bool anisotropic_filtering{false};
    // glGenerateMipmap can be called. Without it, a single-level image gets its smaller levels
    // through the GL_GENERATE_MIPMAP parameter.
    bool generate_mipmap{false};
    // the automatic-mipmap texture parameter of compatibility contexts
    bool legacy_mipmap_parameter{false};
    bool level_parameters{false};    // glGetTexLevelParameteriv
    bool multisample_storage{false}; // immutable 2D multisample storage on OpenGL ES
    bool multisample_array_storage{false};
};

// One record for the whole program: after a change of context it keeps the old answers until
// query_context() reads them again.
context_features g_features;

// Mesa's rasterisers on the processor filter anisotropically over every texel of a sample's footprint, wrapped as
// often as the footprint covers the texture. At the horizon of a ground textured many times over, the footprint
// holds the whole texture thousands of times even at its smallest level: a handful of such fragments cost tens of
// seconds a frame. Graphics hardware bounds the work by the anisotropy; there the setting applies as it is.
bool filters_every_texel_of_the_footprint(char const* renderer)
{
    // glGetString gives null when no context is current, and a std::string must not be made from
    // null. The name is compared by its beginning because the renderer string goes on with further
    // details.
    std::string const name = renderer != nullptr ? renderer : "";
    return name.starts_with("llvmpipe") || name.starts_with("softpipe");
}

// Assigns every field, so a second call for another context leaves nothing of the previous one
// behind.
void read_features(context_features& features)
{
    // Major version times ten plus the minor one: 32 is 3.2. The same number means different
    // things on desktop OpenGL and OpenGL ES, so the tests below look at gles as well.
    int const version = epoxy_gl_version();
    features.gles = !epoxy_is_desktop_gl();
    features.direct_state_access = !features.gles && epoxy_has_gl_extension("GL_ARB_direct_state_access");
    features.anisotropic_filtering = epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic") ||
                                     epoxy_has_gl_extension("GL_ARB_texture_filter_anisotropic");
    auto const* renderer = reinterpret_cast<char const*>(glGetString(GL_RENDERER));
    // Has to follow the extension test, whose result it overrides; set_filters() then leaves the
    // anisotropy alone.
    if (features.anisotropic_filtering && filters_every_texel_of_the_footprint(renderer))
    {
        features.anisotropic_filtering = false;
        write_log(std::string("Anisotropic filtering is off on the software rasteriser ") + renderer +
                  ": textures are filtered trilinearly");
    }
    features.generate_mipmap = version >= 30 || epoxy_has_gl_extension("GL_ARB_framebuffer_object") ||
                               epoxy_has_gl_extension("GL_EXT_framebuffer_object");
    bool compatibility = false;
    // The profile mask can be queried from desktop OpenGL 3.2 on; asking an older context would
    // raise a GL error.
    if (!features.gles && version >= 32)
    {
        GLint mask = 0;
        glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &mask);
        compatibility = (mask & GL_CONTEXT_COMPATIBILITY_PROFILE_BIT) != 0;
    }
    // On desktop, 2.1 and 3.0 have the parameter, 3.1 is taken to be without it, and from 3.2 on
    // it depends on the compatibility profile.
    features.legacy_mipmap_parameter = !features.gles && (version < 31 || compatibility);
    features.level_parameters = !features.gles || version >= 31;
    features.multisample_storage = features.gles && version >= 31;
    features.multisample_array_storage =
        features.gles && (version >= 32 || epoxy_has_gl_extension("GL_OES_texture_storage_multisample_2d_array"));
    features.known = true;
}

context_features const& features()
{
    if (!g_features.known)
    {
        read_features(g_features);
    }
    return g_features;
}

// A mirror of GL state: the name each unit holds and the active unit. bind() skips the GL call
// when the mirror already shows the texture, so code that binds textures by other means must call
// forget_unit_bindings() afterwards, or a needed bind may be left out.
texture_unit_cache g_units;

// Creating and re-uploading bind on the active unit: the cache follows.
void note_bound_on_active_unit(GLuint name)
{
    if (g_units.active_unit >= 0 && g_units.active_unit < texture_unit_cache::unit_count)
    {
        g_units.units[static_cast<std::size_t>(g_units.active_unit)] = name;
    }
    else
    {
        // some unit now holds the texture, and which one is not known
        g_units.units.fill(texture_unit_cache::unknown);
    }
}

// A deleted name may be handed out again for another texture: units that held it must not match that one.
void forget_name(GLuint name)
{
    for (auto& unit : g_units.units)
    {
        if (unit == name)
        {
            unit = texture_unit_cache::unknown;
        }
    }
}

// Built on first use, so a hook may be set even while other global objects are still being
// initialised.
script_render_hook& render_hook()
{
    static script_render_hook hook;
    return hook;
}

// A power of two has a single bit set, which subtracting one clears: 64 & 63 is 0, but 96 & 95 is
// 64. Zero and negative sizes do not count.
bool is_power_of_two(int value)
{
    return value > 0 && (value & (value - 1)) == 0;
}

// The format of a pixel transfer from data held in `format`: images from memory are marked with their internal
// format but hold RGBA bytes.
GLenum transfer_format(int format)
{
    return format == GL_SRGB8_ALPHA8 ? GL_RGBA : static_cast<GLenum>(format);
}

// Bytes of a compressed level as the upload takes it: at least one block.
std::size_t compressed_level_size(int width, int height, int block_bytes)
{
    // Blocks cover 4 × 4 pixels and partial ones count whole: 10 pixels take (10 + 3) / 4 = 3
    // blocks, and a 2 × 1 level still takes one. A 256 × 256 level with 16-byte blocks has 64 * 64
    // * 16 = 65536 bytes.
    auto const blocks = [](int pixels) { return (static_cast<std::size_t>(std::max(pixels, 4)) + 3) / 4; };
    return blocks(width) * blocks(height) * static_cast<std::size_t>(block_bytes);
}

// OpenGL ES takes no BGR data and needs the data's components to match the internal format's.
void convert_for_gles(texture_image& image, int internal_format)
{
    int const source = texture_formats::component_count(image.format);
    // A count of 0 means the format has no plain components to rearrange; the data stays as it is.
    if (source == 0)
    {
        return;
    }
    std::size_t const pixels = static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height);
    // The loops below run by the pixel count, so data shorter than its dimensions demand must not
    // reach them.
    if (image.pixels.size() < pixels * static_cast<std::size_t>(source))
    {
        return;
    }
    if (image.format == GL_BGR || image.format == GL_BGRA)
    {
        // Exchanges the first and third byte of each pixel: 10, 20, 30 becomes 30, 20, 10. A
        // fourth byte, the alpha, stays in place.
        for (std::size_t index = 0; index < pixels; ++index)
        {
            std::swap(image.pixels[index * source], image.pixels[index * source + 2]);
        }
        image.format = image.format == GL_BGR ? GL_RGB : GL_RGBA;
    }
    int const wanted = texture_formats::component_count(internal_format);
    if (wanted == 0 || wanted == source)
    {
        return;
    }
    // Components the source lacks keep the value 0xFF, so RGB data widened to RGBA comes out
    // opaque. With fewer components wanted than present, the surplus ones are dropped.
    std::vector<std::uint8_t> converted(pixels * static_cast<std::size_t>(wanted), 0xFF);
    int const kept = std::min(source, wanted);
    for (std::size_t index = 0; index < pixels; ++index)
    {
        std::copy_n(image.pixels.begin() + static_cast<std::ptrdiff_t>(index * source), kept,
                    converted.begin() + static_cast<std::ptrdiff_t>(index * wanted));
    }
    image.pixels = std::move(converted);
    // Indexed by the component count; 0 has been sorted out above and is there to keep the index
    // equal to the count.
    static constexpr std::array<int, 5> formats{0, GL_RED, GL_RG, GL_RGB, GL_RGBA};
    image.format = formats[static_cast<std::size_t>(wanted)];
}

// Rows of uncompressed data are packed without padding.
class unpack_alignment
{
public:
    // By default GL expects each row to start at a multiple of 4 bytes. An RGB image 2 pixels wide
    // has rows of 6 bytes, and GL would look for the second row at byte 8. Rows that are a
    // multiple of 4 long need no change and cost no GL query.
    explicit unpack_alignment(std::size_t row_bytes)
    {
        if (row_bytes % 4 != 0)
        {
            glGetIntegerv(GL_UNPACK_ALIGNMENT, &m_previous);
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        }
    }
    ~unpack_alignment()
    {
        // GL alignments are 1, 2, 4 or 8, so 0 can mean that the constructor changed nothing.
        if (m_previous != 0)
        {
            glPixelStorei(GL_UNPACK_ALIGNMENT, m_previous);
        }
    }
    unpack_alignment(unpack_alignment const&) = delete;
    unpack_alignment& operator=(unpack_alignment const&) = delete;

private:
    GLint m_previous{0};
};

// Bytes of an RGBA image handed in from memory.
std::size_t rgba_bytes(int width, int height, unsigned char const* rgba)
{
    // Null counts as no bytes, which makes the copied range empty. Negative sizes are raised to 0
    // before the cast, which would otherwise turn them into huge numbers. A 2 × 2 image gives 16.
    return rgba == nullptr
               ? 0
               : static_cast<std::size_t>(std::max(width, 0)) * static_cast<std::size_t>(std::max(height, 0)) * 4;
}

std::vector<std::uint8_t> read_whole_file(std::string const& path, bool& opened)
{
    try
    {
        std::ifstream file(resolve_path(path), std::ios::binary);
        // Taken before reading, so an empty file counts as opened and yields no bytes; it is then
        // for the reader to turn it down.
        opened = static_cast<bool>(file);
        return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    }
    catch (std::exception const&)
    {
        // a folder found in place of the file opens, then fails to read
        opened = false;
        return {};
    }
}

} // namespace

void set_script_render_hook(script_render_hook hook)
{
    // Replaces the earlier hook. While it is empty, request_script_render() answers false and
    // make_request() sends nothing.
    render_hook() = std::move(hook);
}

bool request_script_render(script_render_order const& order)
{
    return render_hook() ? render_hook()(order) : false;
}

// Only stores its arguments: no file is read and no GL call is made, so a texture can be
// constructed before there is a context.
opengl_texture::opengl_texture(std::string name, std::string type, std::string traits, int format_hint)
    : m_traits(std::move(traits)), m_name(std::move(name)), m_type(std::move(type)), format_hint(format_hint)
{
}

opengl_texture::~opengl_texture()
{
    // Static textures are deleted here too, since only release() spares them. A texture that owns
    // a GL name must be destroyed while the context is current.
    delete_name();
}

void opengl_texture::delete_name()
{
    // Neither value is a texture of its own: no_name stands for none made, 0 for a failed load.
    // The cache is told before id is overwritten, as it needs the old name.
    if (id != no_name && id != 0)
    {
        glDeleteTextures(1, &id);
        forget_name(id);
    }
    // This also clears the 0 of a failed load, which lets update_from_memory() give such a texture
    // a working GL name.
    id = no_name;
}

// --- loading -----------------------------------------------------------------

void opengl_texture::load()
{
    // Data still in memory is not read twice. Once an upload has dropped the pixels the state is
    // none again, and a new call reads the file anew.
    if (data_state == texture_data_state::loaded)
    {
        return;
    }
    // These types have no image file to read. They start as a placeholder, which for "make:" is
    // meant to be drawn over by the script requested in create().
    if (m_type == "make:" || m_type == "internalsrc:")
    {
        make_stub();
        return;
    }
    write_log("Loading texture data from \"" + m_name + "\"", log_type::texture);
    data_state = texture_data_state::loading;

    bool loaded = false;
    if (m_type == ".dds")
    {
        loaded = load_dds();
    }
    else if (m_type == ".tga")
    {
        loaded = load_tga();
    }
    else if (m_type == ".png" || m_type == ".bmp" || m_type == ".jpg")
    {
        loaded = load_stb();
    }
    else if (m_type == ".ktx")
    {
        loaded = load_ktx();
    }
    else if (m_type == ".tex")
    {
        loaded = load_tex();
    }

    // An unknown extension ends here as well, as no reader has run. With id at 0, create() and
    // bind() treat the texture as done and bind none, instead of trying the file at every draw.
    if (!loaded)
    {
        data_state = texture_data_state::failed;
        id = 0;
        write_error_log("Bad texture: failed to load texture \"" + m_name + "\"", log_type::generic);
        return;
    }
    // Odd dimensions bring warnings, not failure. A 300 × 200 image is reported here but passes
    // the next test, as both sides are multiples of 4.
    if (!is_power_of_two(data.width) || !is_power_of_two(data.height) || data.width > 16384 || data.height > 16384)
    {
        if (m_name != "logo")
        {
            write_log("Warning: dimensions of texture \"" + m_name + "\" aren't powers of 2", log_type::texture);
        }
    }
    if (data.width % 4 != 0 || data.height % 4 != 0)
    {
        write_log("Warning: dimensions of texture \"" + m_name + "\" aren't multiples of 4", log_type::texture);
    }
    m_has_alpha = data.components == GL_RGBA;
    // Kibibytes of everything read, rounded down: a 256 × 256 RGBA image of one level has 262144
    // bytes, so 256.
    size = static_cast<std::int64_t>(data.pixels.size() / 1024);
    data_state = texture_data_state::loaded;
}

// The shared path of all file formats: the whole file is read into memory, and the reader passed
// in decodes it into data. False when the file does not open or the reader refuses it.
bool opengl_texture::read_file(bool (*reader)(texture_image&, std::uint8_t const*, std::size_t,
                                              texture_read_settings const&))
{
    bool opened = false;
    auto const bytes = read_whole_file(m_name + m_type, opened);
    if (!opened)
    {
        return false;
    }
    // The size limit and the DDS origin are taken from the settings at the moment of reading, so a
    // change to them shows only in images read later.
    texture_read_settings const settings{m_name, Global.texture_size_limit, Global.ddsupperorigin};
    return reader(data, bytes.data(), bytes.size(), settings);
}

bool opengl_texture::load_dds()
{
    return read_file(&texture_readers::read_dds);
}

bool opengl_texture::load_ktx()
{
    return read_file(&texture_readers::read_ktx);
}

bool opengl_texture::load_tga()
{
    return read_file(&texture_readers::read_tga);
}

bool opengl_texture::load_tex()
{
    return read_file(&texture_readers::read_tex);
}

bool opengl_texture::load_stb()
{
    return read_file(&texture_readers::read_stb);
}

// --- images from memory --------------------------------------------------------

void opengl_texture::make_stub()
{
    // Four light grey pixels of three bytes each, hence 12.
    data.pixels.assign(12, 0xC0);
    data.width = 2;
    data.height = 2;
    data.mipmap_count = 1;
    data.format = GL_RGB;
    data.components = GL_RGB;
    data_state = texture_data_state::loaded;
    m_is_stub = true;
}

void opengl_texture::make_from_memory(int width, int height, unsigned char const* rgba)
{
    // Drops the old GPU texture, unless it is static or a failed one, so that the next create()
    // uploads the new pixels. It comes first because release() may read the old image back into
    // data, which the lines below overwrite.
    release();
    data.width = width;
    data.height = height;
    data.pixels.assign(rgba, rgba + rgba_bytes(width, height, rgba));
    data.format = GL_RGBA;
    data.components = GL_RGBA;
    data.mipmap_count = 1;
    data_state = texture_data_state::loaded;
    m_is_stub = false;
}

void opengl_texture::update_from_memory(int width, int height, unsigned char const* rgba)
{
    auto const& context = features();
    // With the same size and the format this method sets, the GL name is reused. Filters and wrap
    // modes are stored in the texture object, so that branch need not set them again.
    if (id != no_name && id != 0 && data.width == width && data.height == height && data.format == GL_SRGB8_ALPHA8 &&
        data.components == GL_RGBA)
    {
        glBindTexture(GL_TEXTURE_2D, id);
        note_bound_on_active_unit(id);
    }
    else
    {
        delete_name();
        data.width = width;
        data.height = height;
        // Names the internal format although the pixels are plain RGBA bytes; transfer_format()
        // translates it when a kept image is uploaded again.
        data.format = GL_SRGB8_ALPHA8;
        data.components = GL_RGBA;
        glGenTextures(1, &id);
        glBindTexture(GL_TEXTURE_2D, id);
        note_bound_on_active_unit(id);
        set_filters();
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap_mode_s);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap_mode_t);
        // The parameter takes effect when level 0 is specified, so it must be set before
        // glTexImage2D below.
        if (context.legacy_mipmap_parameter)
        {
            glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, GL_TRUE);
        }
    }
    glTexImage2D(GL_TEXTURE_2D, 0, GL_SRGB8_ALPHA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    // Replacing level 0 leaves the smaller levels untouched; without this step a distant surface
    // would go on showing the previous image.
    if (context.generate_mipmap)
    {
        glGenerateMipmap(GL_TEXTURE_2D);
    }
    glFlush();
    // an image kept for re-creating the GPU texture after a release is the new one, never one of another size
    if (data_state == texture_data_state::loaded)
    {
        data.pixels.assign(rgba, rgba + rgba_bytes(width, height, rgba));
        data.mipmap_count = 1;
        m_is_stub = false;
    }
}

// --- the GPU texture -------------------------------------------------------------

bool opengl_texture::create(bool static_texture)
{
    // a texture made without its data read at once reads it the first time it is needed
    if (data_state == texture_data_state::none && id == no_name && !is_rendertarget && !m_type.empty())
    {
        load();
    }
    // a texture whose file failed to load stays without a GPU texture: binding it binds none
    if (id == 0)
    {
        return true;
    }
    // There is nothing to upload yet. Render targets are exempt, as they get storage without
    // contents.
    if (data_state != texture_data_state::loaded && !is_rendertarget)
    {
        return false;
    }
    if (id != no_name)
    {
        return true;
    }
    glGenTextures(1, &id);
    // The first bind fixes the target of a GL name for good, so target must be final before this
    // point.
    glBindTexture(static_cast<GLenum>(target), id);
    note_bound_on_active_unit(id);
    // The traits override the wrap modes and must be read before the storage is made, since
    // upload_data() and make_rendertarget() pass the modes on to GL.
    for (char const trait : m_traits)
    {
        if (trait == 's')
        {
            wrap_mode_s = GL_CLAMP_TO_EDGE;
        }
        else if (trait == 't')
        {
            wrap_mode_t = GL_CLAMP_TO_EDGE;
        }
    }
    if (is_rendertarget)
    {
        make_rendertarget();
    }
    else
    {
        upload_data();
    }
    // The request goes out after the upload, so the texture already has its GL name and shows the
    // placeholder until the script's image arrives.
    if (m_type == "make:")
    {
        make_request();
    }
    // A static texture is passed over by release() and keeps its GPU memory until it is destroyed
    // or its name is replaced.
    is_static = static_texture;
    m_is_ready = true;
    return true;
}

void opengl_texture::set_filters()
{
    auto const& context = features();
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // This filter reads from several levels, so the texture is incomplete in GL's terms unless its
    // chain is filled or capped by GL_TEXTURE_MAX_LEVEL, which upload_data() sees to.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    // A negative setting leaves the context's own value in place.
    if (Global.anisotropicfiltering >= 0.f && context.anisotropic_filtering)
    {
        // 1 is the least the parameter takes, and means no anisotropic filtering as 0 does
        glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY, std::max(1.f, Global.anisotropicfiltering));
    }
    // A negative bias selects finer levels than the distance calls for, which sharpens the
    // picture; the '#' trait takes it one level further.
    if (Global.renderer_legacy)
    {
        glTexEnvf(GL_TEXTURE_FILTER_CONTROL, GL_TEXTURE_LOD_BIAS,
                  m_traits.find('#') != std::string::npos ? -2.f : -1.f);
    }
}

void opengl_texture::upload_data()
{
    auto const& context = features();
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap_mode_s);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap_mode_t);
    set_filters();

    // Without a hint the image is taken as sRGB colour with alpha. The hint is stored, so later
    // uploads of this texture use the same one.
    if (format_hint == 0)
    {
        format_hint = GL_SRGB_ALPHA;
    }
    int internal_format = texture_formats::upload_format(data.format, data.components, format_hint);
    if (internal_format == 0)
    {
        // no entry in the table: compressed data goes up in its own format, other data as if no hint was given
        internal_format = texture_formats::is_compressed(data.format)
                              ? data.format
                              : texture_formats::upload_format(data.format, data.components, GL_SRGB_ALPHA);
        if (internal_format == 0)
        {
            internal_format = GL_SRGB8_ALPHA8;
        }
    }
    bool const compressed = texture_formats::is_compressed(internal_format);
    if (context.gles && !compressed)
    {
        // OpenGL ES cannot generate mipmaps for the three-component sRGB format, as it is not
        // renderable. The conversion below then adds the alpha byte to match.
        if (internal_format == GL_SRGB8)
        {
            internal_format = GL_SRGB8_ALPHA8;
        }
        convert_for_gles(data, internal_format);
    }
    // Must stand before the upload, because the parameter acts when level 0 arrives, whereas
    // glGenerateMipmap further down needs level 0 to be there already.
    if (data.mipmap_count == 1 && !context.generate_mipmap)
    {
        glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, GL_TRUE);
    }

    if (compressed)
    {
        int const block_bytes = texture_formats::block_size(internal_format);
        int width = data.width;
        int height = data.height;
        std::size_t offset = 0;
        int uploaded = 0;
        for (int level = 0; level < data.mipmap_count; ++level)
        {
            std::size_t const bytes = compressed_level_size(width, height, block_bytes);
            // A file may promise more levels than it holds. The offset never passes the end of the
            // data, so the subtraction cannot wrap around, and the loop stops at the first level
            // that is incomplete.
            if (bytes > data.pixels.size() - offset)
            {
                break;
            }
            glCompressedTexImage2D(GL_TEXTURE_2D, level, static_cast<GLenum>(internal_format), width, height, 0,
                                   static_cast<GLsizei>(bytes), data.pixels.data() + offset);
            offset += bytes;
            ++uploaded;
            // Each side is halved, rounding down, and stops at 1: 256 × 64 becomes 128 × 32, and
            // later 4 × 1, 2 × 1 and 1 × 1.
            width = std::max(1, width / 2);
            height = std::max(1, height / 2);
        }
        // Caps the chain at what really went up: nine levels promised and five present give a
        // maximum level of 4. An image with a single level is left uncapped here, so that its
        // smaller levels can still be generated.
        if (uploaded > 1 || (uploaded == 1 && data.mipmap_count > 1))
        {
            // a chain that ends before 1 × 1 is still complete
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, uploaded - 1);
        }
    }
    else
    {
        int upload_format = internal_format;
        // OpenGL ES has no generic compressed formats: the data goes up as it is
        if (Global.compresstex && !context.gles)
        {
            // A substitute of 0 means the format has no compressed counterpart and goes up
            // unchanged.
            if (int const substitute = texture_formats::compressed_substitute(internal_format); substitute != 0)
            {
                upload_format = substitute;
            }
        }
        GLenum const format = transfer_format(data.format);
        int const components = texture_formats::component_count(static_cast<int>(format));
        std::size_t const row_bytes =
            static_cast<std::size_t>(std::max(data.width, 0)) * static_cast<std::size_t>(std::max(components, 1));
        std::size_t const bytes = row_bytes * static_cast<std::size_t>(std::max(data.height, 0));
        // Lives to the end of this block, so the changed alignment covers the upload and is put
        // back right after it.
        unpack_alignment const packed(row_bytes);
        // never read past the data: without enough of it the level is made without contents
        glTexImage2D(GL_TEXTURE_2D, 0, upload_format, data.width, data.height, 0, format,
                     static_cast<GLenum>(data.type), data.pixels.size() >= bytes ? data.pixels.data() : nullptr);
    }
    if (data.mipmap_count == 1 && context.generate_mipmap)
    {
        if (context.gles && compressed)
        {
            // OpenGL ES makes no mipmaps of compressed images: the one level is the whole chain
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        }
        else
        {
            glGenerateMipmap(GL_TEXTURE_2D);
        }
    }
    // The pixels stay in memory only with sweeping on and moving off, when release() does not read
    // them back and a new upload needs them. Otherwise they are freed, and the state none makes a
    // later create() load the image again unless keep_image() has restored it.
    if (!(Global.gfx_resource_sweep && !Global.gfx_resource_move))
    {
        data.pixels.clear();
        data.pixels.shrink_to_fit();
        data_state = texture_data_state::none;
    }
}

void opengl_texture::alloc_rendertarget(int internal_format, int format, int width, int height, int layer_count,
                                        int sample_count, int wrap)
{
    // For a render target, format holds the internal format and components the pixel format;
    // make_rendertarget() reads them in that sense. Everything must be set before create(), which
    // does the allocation. On a texture that already has a GL name create() returns early, so a
    // new size needs release() first.
    data.format = internal_format;
    data.components = format;
    data.width = width;
    data.height = height;
    layers = layer_count;
    samples = sample_count;
    wrap_mode_s = wrap;
    wrap_mode_t = wrap;
    data.mipmap_count = 1;
    is_rendertarget = true;
    auto const& context = features();
    // Falls back to one sample where the ES context has no multisample storage of the needed kind,
    // and so to the ordinary targets below.
    if (context.gles && !(layers < 2 ? context.multisample_storage : context.multisample_array_storage))
    {
        samples = 1;
    }
    if (samples > 1)
    {
        target = layers < 2 ? GL_TEXTURE_2D_MULTISAMPLE : GL_TEXTURE_2D_MULTISAMPLE_ARRAY;
    }
    else
    {
        target = layers < 2 ? GL_TEXTURE_2D : GL_TEXTURE_2D_ARRAY;
    }
    create(false);
}

void opengl_texture::make_rendertarget()
{
    auto const& context = features();
    auto const gl_target = static_cast<GLenum>(target);
    bool const multisample = target == GL_TEXTURE_2D_MULTISAMPLE || target == GL_TEXTURE_2D_MULTISAMPLE_ARRAY;
    if (!multisample)
    {
        // multisample textures take no sampler state
        if (data.components == GL_DEPTH_COMPONENT)
        {
            glTexParameteri(gl_target, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
            wrap_mode_s = GL_CLAMP_TO_BORDER;
            wrap_mode_t = GL_CLAMP_TO_BORDER;
            GLfloat const border[4]{0.f, 0.f, 0.f, 0.f};
            glTexParameterfv(gl_target, GL_TEXTURE_BORDER_COLOR, border);
        }
        glTexParameteri(gl_target, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(gl_target, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(gl_target, GL_TEXTURE_WRAP_S, wrap_mode_s);
        glTexParameteri(gl_target, GL_TEXTURE_WRAP_T, wrap_mode_t);
    }
    auto const internal_format = static_cast<GLenum>(data.format);
    if (context.gles)
    {
        int const larger = std::max(data.width, data.height);
        // One more than the number of trailing zero bits of the larger side: 1024 gives 11 levels,
        // 1920, which is 128 * 15, gives 8. The result never exceeds the full chain, beyond which
        // glTexStorage would fail. Zero is kept out because the builtin is undefined for it.
        int const levels = larger > 0 ? 1 + __builtin_ctz(static_cast<unsigned>(larger)) : 1;
        // Storage made by these calls is immutable: the name can never take another size or
        // format, so a resize needs a new one.
        switch (target)
        {
        case GL_TEXTURE_2D:
            glTexStorage2D(gl_target, levels, internal_format, data.width, data.height);
            break;
        case GL_TEXTURE_2D_ARRAY:
            glTexStorage3D(gl_target, levels, internal_format, data.width, data.height, layers);
            break;
        case GL_TEXTURE_2D_MULTISAMPLE:
            glTexStorage2DMultisample(gl_target, samples, internal_format, data.width, data.height, GL_FALSE);
            break;
        default:
            glTexStorage3DMultisample(gl_target, samples, internal_format, data.width, data.height, layers, GL_FALSE);
            break;
        }
        return;
    }
    auto const format = static_cast<GLenum>(data.components);
    switch (target)
    {
    case GL_TEXTURE_2D:
        // The null pointer reserves the level without filling it; its contents are undefined until
        // something is drawn or cleared.
        glTexImage2D(gl_target, 0, static_cast<GLint>(internal_format), data.width, data.height, 0, format,
                     GL_UNSIGNED_SHORT, nullptr);
        break;
    case GL_TEXTURE_2D_ARRAY:
        glTexImage3D(gl_target, 0, static_cast<GLint>(internal_format), data.width, data.height, layers, 0, format,
                     GL_UNSIGNED_SHORT, nullptr);
        break;
    case GL_TEXTURE_2D_MULTISAMPLE:
        glTexImage2DMultisample(gl_target, samples, internal_format, data.width, data.height, GL_FALSE);
        break;
    default:
        glTexImage3DMultisample(gl_target, samples, internal_format, data.width, data.height, layers, GL_FALSE);
        break;
    }
}

void opengl_texture::make_request()
{
    // The name holds the script and its parameters: "Scripts/Board?x=1" is sent as "scripts/board"
    // and "x=1". Only the script part is put in lower case. The order carries a pointer to this
    // texture, which therefore has to outlive the handling of the request.
    auto const pieces = split_string(m_name, '?');
    if (pieces.empty() || !render_hook())
    {
        return;
    }
    // what the queue answers is not looked at: a refused request leaves the placeholder
    render_hook()({to_lower_copy(pieces.front()), pieces.back(), this});
}

void opengl_texture::release()
{
    // a texture whose file failed to load keeps its name 0 for good, so that binding it still binds none
    if (id == no_name || id == 0 || is_static)
    {
        return;
    }
    // Has to run before the name is deleted, since it reads from the GPU texture. Render targets
    // are left out: their contents are drawn again, not loaded.
    if (Global.gfx_resource_move && !is_rendertarget)
    {
        keep_image();
    }
    delete_name();
    // Sends the next bind() through create() again.
    m_is_ready = false;
}

// Reads the image back from the graphics card, so that the texture can be made again from it.
void opengl_texture::keep_image()
{
    // The drawn image need not be saved: create() uploads the placeholder and asks the script for
    // a new one.
    if (m_type == "make:")
    {
        make_stub();
        return;
    }
    if (id == 0)
    {
        return;
    }
    auto const& context = features();
    glBindTexture(static_cast<GLenum>(target), id);
    note_bound_on_active_unit(id);
    // Sides are raised to 0 before the multiplication, so a negative one cannot produce a huge
    // buffer size.
    std::size_t const pixels =
        static_cast<std::size_t>(std::max(data.width, 0)) * static_cast<std::size_t>(std::max(data.height, 0));
    if (!context.gles)
    {
        GLint compressed = GL_FALSE;
        GLint internal_format = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_COMPRESSED, &compressed);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &internal_format);
        // compressed bytes only in a format that can go up again as it is; any other is read back decompressed
        if (compressed == GL_TRUE && texture_formats::is_compressed(internal_format))
        {
            GLint bytes = 0;
            glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_COMPRESSED_IMAGE_SIZE, &bytes);
            data.pixels.resize(static_cast<std::size_t>(std::max(bytes, 0)));
            glGetCompressedTexImage(GL_TEXTURE_2D, 0, data.pixels.data());
            data.format = internal_format;
        }
        else
        {
            // Four bytes per pixel, so rows are always a multiple of 4 long and GL's default
            // packing adds no padding that would overrun the buffer.
            data.pixels.resize(pixels * 4);
            glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, data.pixels.data());
            data.format = GL_RGBA;
        }
    }
    else if (texture_formats::is_compressed(data.format))
    {
        // OpenGL ES cannot read compressed images back: the next bind reads the file again
        data.pixels.clear();
        data_state = texture_data_state::none;
        return;
    }
    else
    {
        // OpenGL ES reads images back only from a framebuffer
        GLint previous = 0;
        // The caller may be in the middle of drawing, so its read framebuffer is remembered and
        // bound again below, whether or not the read worked.
        glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previous);
        GLuint framebuffer = 0;
        glGenFramebuffers(1, &framebuffer);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
        glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, id, 0);
        bool const complete = glCheckFramebufferStatus(GL_READ_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        if (complete)
        {
            data.pixels.resize(pixels * 4);
            glReadPixels(0, 0, data.width, data.height, GL_RGBA, GL_UNSIGNED_BYTE, data.pixels.data());
            data.format = GL_RGBA;
        }
        glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previous));
        glDeleteFramebuffers(1, &framebuffer);
        // A format that cannot be attached for reading leaves no image. The state none then makes
        // create() go back to the file.
        if (!complete)
        {
            data.pixels.clear();
            data_state = texture_data_state::none;
            return;
        }
    }
    // Only level 0 was read back, whatever the file held; a count of 1 makes the next upload
    // derive the smaller levels from it.
    data.mipmap_count = 1;
    data_state = texture_data_state::loaded;
}

// --- binding -------------------------------------------------------------------

bool opengl_texture::bind(int unit)
{
    if (unit < 0)
    {
        return false;
    }
    // A texture whose load failed never becomes ready and passes here at every bind: create()
    // returns true at once, and the name 0 goes to the unit like any other.
    if (!m_is_ready)
    {
        // a texture made now is made on the unit it is bound to, which leaves every other unit as it was
        if (id == no_name)
        {
            set_active_unit(unit);
        }
        if (!create())
        {
            return false;
        }
    }
    // Units beyond the cache are allowed but not tracked, so binding to them goes to GL every
    // time.
    bool const cached = unit < texture_unit_cache::unit_count;
    if (cached && g_units.units[static_cast<std::size_t>(unit)] == id)
    {
        return true;
    }
    // This call leaves the active unit alone, so the cached active unit stays right without an
    // update. The other way has to switch units first.
    if (features().direct_state_access)
    {
        glBindTextureUnit(static_cast<GLuint>(unit), id);
    }
    else
    {
        set_active_unit(unit);
        glBindTexture(static_cast<GLenum>(target), id);
    }
    if (cached)
    {
        g_units.units[static_cast<std::size_t>(unit)] = id;
    }
    return true;
}

void opengl_texture::unbind(int unit)
{
    if (unit < 0)
    {
        return;
    }
    // Calls GL without asking the cache, so the unit becomes active even if the cached value was
    // out of date; the cache then takes on the new state.
    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
    g_units.active_unit = unit;
    glBindTexture(GL_TEXTURE_2D, 0);
    if (unit < texture_unit_cache::unit_count)
    {
        g_units.units[static_cast<std::size_t>(unit)] = 0;
    }
}

void opengl_texture::set_active_unit(int unit)
{
    // Skipping the call relies on the cache being right about the active unit; a negative unit is
    // ignored.
    if (unit < 0 || g_units.active_unit == unit)
    {
        return;
    }
    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
    g_units.active_unit = unit;
}

void opengl_texture::reset_unit_cache()
{
    // Describes a context in which nothing is bound. The -1 makes the next set_active_unit() reach
    // GL, whichever unit it asks for, while a bind of name 0 is skipped as already done.
    g_units.active_unit = -1;
    g_units.units.fill(0);
}

void opengl_texture::forget_unit_bindings()
{
    // For bindings changed by other code: no unit matches a texture any more, so the next bind to
    // each goes to GL. The active unit is kept, so it must still be the cached one.
    g_units.units.fill(texture_unit_cache::unknown);
}

texture_unit_cache const& opengl_texture::unit_cache()
{
    return g_units;
}

void opengl_texture::query_context()
{
    // Reads again even when the record is filled, unlike features(); needed after another context
    // has become current.
    read_features(g_features);
}
