#pragma once

// The OpenGL texture: its image data in memory, the upload to the graphics card, render targets, release and
// re-creation; and the process-wide cache of what is bound to the texture units.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "gfx/texture.h"
#include "gfx/texture_readers.h"

enum class texture_data_state : int
{
    none = 0,
    loading = 1,
    loaded = 2,
    failed = 3,
};

// What a "make:" texture asks of the script screen renderers when it is made on the graphics card.
struct script_render_order
{
    std::string renderer; // the script renderer's name, in lower case
    std::string request;  // the request text of key-value pairs the script reads
    ITexture* owner;      // receives the finished picture through update_from_memory
};
using script_render_hook = std::function<bool(script_render_order const&)>;
// Installed by the script screen renderers; until then "make:" textures keep their placeholder. An empty hook
// uninstalls.
void set_script_render_hook(script_render_hook hook);
// Hands the order to the installed hook; false when none is installed or the hook refuses it.
bool request_script_render(script_render_order const& order);

// What the main thread last bound to the texture units. An entry of `unknown` matches no texture, so the next bind
// of that unit is issued whatever it binds.
struct texture_unit_cache
{
    static constexpr std::uint32_t unknown = ~0u;
    static constexpr int unit_count = 12;
    int active_unit{-1}; // -1: not known
    std::array<std::uint32_t, unit_count> units{};
};

class opengl_texture : public ITexture
{
public:
    static constexpr std::uint32_t no_name = ~0u; // GL name while no GPU texture exists
    static constexpr int gl_texture_2d = 0x0DE1;
    static constexpr int gl_repeat = 0x2901;

    opengl_texture() = default;
    opengl_texture(std::string name, std::string type, std::string traits, int format_hint);
    // frees the GPU texture
    ~opengl_texture() override;
    opengl_texture(opengl_texture const&) = delete;
    opengl_texture& operator=(opengl_texture const&) = delete;

    bool create(bool is_static = false) override;
    int width() const override { return data.width; }
    int height() const override { return data.height; }
    unsigned int native_handle() const override { return id; }
    void release() override;
    void make_stub() override;
    std::string_view traits() const override { return m_traits; }
    std::string_view name() const override { return m_name; }
    std::string_view type() const override { return m_type; }
    bool is_stub() const override { return m_is_stub; }
    bool has_alpha() const override { return m_has_alpha; }
    bool is_ready() const override { return m_is_ready; }
    void set_format_hint(int format) override { format_hint = format; }
    void make_from_memory(int width, int height, unsigned char const* rgba) override;
    void update_from_memory(int width, int height, unsigned char const* rgba) override;

    // Reads the file data once: the file is the name followed by the type.
    void load();
    // The readers by type; each reads the file into `data` and tells whether that worked.
    bool load_dds();
    bool load_ktx();
    bool load_tga();
    bool load_tex();
    bool load_stb();

    // Makes the GPU texture when it is not ready (false when that fails), then binds it to the unit unless the unit
    // cache shows it there already.
    bool bind(int unit);
    // Turns the object into a render target and makes it on the graphics card.
    void alloc_rendertarget(int internal_format, int format, int width, int height, int layers, int samples, int wrap);
    // For "make:" textures: asks the script screen renderers to draw the picture.
    void make_request();

    // Binds no texture at the unit; always issues the calls.
    static void unbind(int unit);
    // Makes the unit active unless the cache shows it active.
    static void set_active_unit(int unit);
    // Forgets what is bound: active unit unknown, all units empty. Run before every frame and pass.
    static void reset_unit_cache();
    // Marks every unit unknown, so that the next bind of each is issued.
    static void forget_unit_bindings();
    static texture_unit_cache const& unit_cache();
    // Reads what the current OpenGL context offers (version, OpenGL ES, extensions); done on first use otherwise.
    static void query_context();

    std::uint32_t id{no_name}; // 0 after a failed load: binding it binds no texture
    bool m_has_alpha{false};
    bool m_is_ready{false};
    std::string m_traits; // 's' clamps S, 't' clamps T, '#' marks a name beginning with '#'
    std::string m_name;   // the located path without extension, or the text after the "make:" or "internal_src:"
    std::string m_type;   // the file extension, "make:" or "internalsrc:"
    std::int64_t size{0}; // kilobytes of pixel data after the last load
    int format_hint{0};   // 0 counts as GL_SRGB_ALPHA
    int target{gl_texture_2d};
    bool is_static{false}; // never released
    bool is_rendertarget{false};
    int samples{1};
    int layers{1};
    bool m_is_stub{false};
    texture_image data;
    texture_data_state data_state{texture_data_state::none};
    int wrap_mode_s{gl_repeat};
    int wrap_mode_t{gl_repeat};

private:
    void upload_data();
    void make_rendertarget();
    void keep_image();
    void delete_name();
    void set_filters();
    bool read_file(bool (*reader)(texture_image&, std::uint8_t const*, std::size_t, texture_read_settings const&));
};
