#pragma once

// Shaders and shader programs. A shader is read from its file under "shaders/" and prepared before it is compiled:
// a version header for the context, the output function FBOUT, includes (the name "common" stands for the common
// text built from the settings), and the directives "#texture" and "#param", which say which texture unit each
// sampler reads and which components of a material's parameter vectors each parameter takes. The directives leave
// two binding tables in every shader and program; materials place their textures and parameters by them.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include "gfx/gl/param_binding.h"

namespace gl
{

// A shader or program that cannot be built.
class shader_exception : public std::runtime_error
{
public:
    explicit shader_exception(std::string const& message) : std::runtime_error(message) {}
};

// One "#texture" directive: the sampler reads texture unit `unit`, which is also the material's texture slot;
// `components` is the pixel format the material hands its texture as a format hint (0: none).
struct texture_binding
{
    std::size_t unit{0};
    int components{0};
};

using texture_binding_table = std::unordered_map<std::string, texture_binding>;
using param_binding_table = std::unordered_map<std::string, param_binding>;

// Texture units that every program's samplers of these names read, besides the material's units 0 to 7.
inline constexpr int shadowmap_unit = 8;
inline constexpr int envmap_unit = 9;
inline constexpr int headlightmap_unit = 10;
inline constexpr std::size_t material_texture_units = 8;

// The default words of "#param" and their codes. A word that no directive used before is added with the code of
// "required" when a directive names it. Shaders are prepared on one thread only.
std::unordered_map<std::string, int>& param_defaults();
// The components words of "#texture" and their pixel formats.
std::unordered_map<std::string, int> const& texture_components();

// The common text that an include of "common" inserts: empty until glsl_common_setup has run.
std::string const& glsl_common_text();
// Builds the common text from the settings as they are now: feature switches, array bounds, the light kinds and the
// three uniform blocks. Shaders prepared later get it.
void glsl_common_setup();

// A shader file prepared for compiling.
struct shader_source
{
    std::uint32_t kind{0}; // GL_VERTEX_SHADER, GL_FRAGMENT_SHADER or GL_GEOMETRY_SHADER
    std::string text;
    texture_binding_table texture_bindings;
    param_binding_table param_bindings;
};

// The binding tables the directives leave in a shader and, merged, in a program.
class binding_tables
{
public:
    texture_binding_table const& texture_bindings() const { return m_texture_bindings; }
    param_binding_table const& param_bindings() const { return m_param_bindings; }

protected:
    texture_binding_table m_texture_bindings;
    param_binding_table m_param_bindings;
};

class shader : public binding_tables
{
public:
    // Include nesting deeper than this is reported and the include dropped: a file that includes itself stops there.
    static constexpr int max_include_depth = 16;
    // More includes than this in one shader are reported and dropped, and so are includes met once the text has
    // grown past the size: a file that includes itself twice stops there.
    static constexpr int max_includes = 256;
    static constexpr std::size_t max_text_size = 1024 * 1024;

    // Reads, prepares and compiles "shaders/" + name; throws shader_exception when that fails.
    explicit shader(std::string const& name);
    explicit shader(char const* name);
    // glDeleteShader
    ~shader();
    shader(shader const&) = delete;
    shader& operator=(shader const&) = delete;

    // Prepares the shader "shaders/" + name as its constructor does, without a GL context: the kind from the name's
    // extension (".vert", ".frag", ".geom"), the version header for the settings and a context that offers OpenGL ES
    // 3.1 or not, FBOUT, the file's text with its includes expanded, and the directives turned into the binding
    // tables. Problems with directives are reported through log_error and the directive dropped; an unknown kind,
    // a file that cannot be read and a name outside "shaders/" throw shader_exception.
    static shader_source process_source(std::string const& name, bool context_offers_es31);
    // "bad shader: " + shader name + ": " + message, to the error log as a shader message
    static void log_error(std::string const& name, std::string const& message);

    std::uint32_t id() const { return m_id; }
    std::string const& name() const { return m_name; }

private:
    std::uint32_t m_id{0};
    std::string m_name;
};

class program : public binding_tables
{
public:
    // An empty program (glCreateProgram) for attach and link.
    program();
    // Attaches the shaders in order, links and initialises; throws shader_exception when linking fails.
    explicit program(std::vector<std::reference_wrapper<shader const>> const& shaders);
    // glDeleteProgram; the thread's current entry is cleared when it is this program
    ~program();
    program(program const&) = delete;
    program& operator=(program const&) = delete;

    // Takes the shader's binding tables into the program's (a name already there keeps its first record) and
    // attaches the GL shader.
    void attach(shader const& source);
    // Links, or throws shader_exception; then init.
    void link();
    // Sets the sampler of every texture binding to its unit, "shadowmap", "envmap" and "headlightmap" to theirs,
    // and the uniform blocks "scene_ubo", "model_ubo" and "light_ubo" the program has to their binding points.
    void init();
    // makes the program current unless it is on this thread
    void bind();
    // glUseProgram of a raw name, past the cache (whose entry the caller clears)
    static void bind_id(std::uint32_t id);

    std::uint32_t id() const { return m_id; }

private:
    std::uint32_t m_id{0};
};

} // namespace gl
