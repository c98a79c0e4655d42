/*
 * Turns shader files into compiled GL shaders and links those into programs whose samplers and
 * uniform blocks are already wired up. The text is prepared by process_source: version header,
 * file text, expanded includes, then the directives, which are cut out and become binding tables.
 * The shader constructor compiles the result; attach merges the tables into the program, and link
 * ends in init, which applies the texture table. The common text and the table of default words
 * are shared by all shaders. An include of "common" copies the text as it stands, so
 * glsl_common_setup has to run before such a shader is prepared.
 */
#include "gfx/gl/shader.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string_view>
#include <utility>

#include <epoxy/gl.h>

#include "core/globals.h"
#include "core/log.h"
#include "core/utilities.h"
#include "gfx/gl/binding_cache.h"
#include "gfx/gl/uniform_blocks.h"

namespace gl
{

namespace
{

constexpr std::string_view shader_folder = "shaders/";

// The one writable copy, made on first use; glsl_common_setup replaces it, and callers outside get
// it const through glsl_common_text.
std::string& common_text()
{
    static std::string text;
    return text;
}

// The kind from the name's last five characters.
GLenum shader_kind(std::string const& name)
{
    // The length test keeps size() - 5 from wrapping below zero. A shorter name gives an empty
    // extension, matches no kind and reaches the throw.
    std::string_view const extension =
        name.size() >= 5 ? std::string_view(name).substr(name.size() - 5) : std::string_view();
    if (extension == ".vert")
    {
        return GL_VERTEX_SHADER;
    }
    if (extension == ".frag")
    {
        return GL_FRAGMENT_SHADER;
    }
    if (extension == ".geom")
    {
        return GL_GEOMETRY_SHADER;
    }
    throw shader_exception("unknown shader " + name);
}

// The whole text of "shaders/" + name. Names come from data (materials, includes): one that leaves the folder is
// not opened.
std::string read_file(std::string const& name)
{
    std::string const path = std::string(shader_folder) + name;
    // nor a file of the folder that a link leads out of the data tree
    if (!inside_data_tree(name) || name.find('\0') != std::string::npos || leads_out_of_tree(path))
    {
        throw shader_exception("shader outside " + std::string(shader_folder) + ": " + name);
    }
    std::string text;
    try
    {
        std::ifstream file(resolve_path(path), std::ios::binary);
        text.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    catch (std::exception const&)
    {
        // a path the lookup cannot take, or one that names a folder (which opens, and fails to read)
        text.clear();
    }
    // A stream that fails to open throws nothing and reads as no text, so a missing file and an
    // empty one both end here.
    if (text.empty())
    {
        throw shader_exception("cannot read shader: " + path);
    }
    return text;
}

// Replaces every "#include <name>" by the text it names, the inserted text searched again, so that includes nest.
// The nesting depth of each inserted text is followed through the ends of the texts that enclose the search
// position, innermost last.
void expand_includes(std::string& text, std::string const& shader_name)
{
    // Each entry is the offset just past an inserted text that still encloses the search position,
    // so the number of entries is the current nesting depth: 0 in the shader's own file.
    std::vector<std::size_t> enclosing_ends;
    int includes = 0;
    bool depth_reported = false;
    bool count_reported = false;
    bool size_reported = false;
    std::size_t position = 0;
    while (true)
    {
        auto const start = text.find("#include", position);
        if (start == std::string::npos)
        {
            return;
        }
        auto const open = text.find('<', start);
        auto const close = open == std::string::npos ? std::string::npos : text.find('>', open);
        if (close == std::string::npos)
        {
            // An include without a complete <name> ends the expansion; the rest of the text stays
            // as it is.
            return;
        }
        // An inserted text that ends at or before this include does not contain it. Popping from
        // the back is enough, since the innermost text ends first.
        while (!enclosing_ends.empty() && enclosing_ends.back() <= start)
        {
            enclosing_ends.pop_back();
        }
        std::string const name = text.substr(open + 1, close - open - 1);
        std::string inserted;
        // Whichever limit is hit, the inserted text stays empty: the include is still removed, so
        // the loop moves on. Each limit is reported once per shader. The size is tested before
        // inserting, so the text can pass the limit by the last file inserted.
        if (text.size() > shader::max_text_size)
        {
            if (!std::exchange(size_reported, true))
            {
                shader::log_error(shader_name, "text grows past " + std::to_string(shader::max_text_size) +
                                                   " bytes at the include of " + name);
            }
        }
        else if (enclosing_ends.size() >= static_cast<std::size_t>(shader::max_include_depth))
        {
            if (!std::exchange(depth_reported, true))
            {
                shader::log_error(shader_name, "includes nested deeper than " +
                                                   std::to_string(shader::max_include_depth) + ": " + name);
            }
        }
        else if (includes >= shader::max_includes)
        {
            if (!std::exchange(count_reported, true))
            {
                shader::log_error(shader_name,
                                  "more than " + std::to_string(shader::max_includes) + " includes: " + name);
            }
        }
        else
        {
            ++includes;
            inserted = name == "common" ? common_text() : read_file(name);
        }
        std::size_t const after = close + 1;
        text.replace(start, after - start, inserted);
        std::size_t const inserted_end = start + inserted.size();
        // Replacing the include shifts the ends behind it. With the include at 100 to 120 and 50
        // bytes inserted, an enclosing end at 300 moves to 330 and the new text ends at 150. An
        // end inside the include, where a file stops before the closing bracket, moves to the end
        // of the inserted text.
        for (auto& end : enclosing_ends)
        {
            end = end >= after ? end - (after - start) + inserted.size() : inserted_end;
        }
        enclosing_ends.push_back(inserted_end);
        // The search resumes at the start of the inserted text, not behind it; this is what
        // expands nested includes.
        position = start;
    }
}

// The items of a directive's list, split at its commas.
std::vector<std::string> directive_items(std::string_view list)
{
    // The result has at least one item: an empty list gives one empty item, and a trailing comma
    // adds an empty one. White space stays in the items, so "a, 2" gives "a" and " 2"; item_word
    // and item_number skip it.
    std::vector<std::string> items;
    std::size_t start = 0;
    while (true)
    {
        auto const comma = list.find(',', start);
        items.emplace_back(
            list.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
        if (comma == std::string_view::npos)
        {
            return items;
        }
        start = comma + 1;
    }
}

// An item read as a word: leading white space skipped, ended by white space.
std::string item_word(std::string const& item)
{
    std::istringstream stream(item);
    std::string word;
    stream >> word;
    return word;
}

// An item read as an unsigned decimal; a malformed one reads as 0.
std::size_t item_number(std::string const& item)
{
    std::istringstream stream(item);
    // A number too large for the type reads as its maximum, and "-1" wraps to the same value, so
    // both fail the range checks of the directive parsers. Digits followed by other characters
    // count: "2x" reads as 2.
    std::size_t number = 0;
    stream >> number;
    return number;
}

// Hands each directive of the word, in text order, the items of its list, and removes the directive from its "#"
// through its ")". A directive without a list ends the processing of that word.
template <typename Handler>
void process_directives(std::string& text, std::string_view word, Handler&& handle)
{
    // the text without its directives is built as the search goes, in one pass: the search goes on after each
    // directive, so nothing before it can join with what follows into a new one
    std::string kept;
    // Everything before this offset has been copied to kept or removed as a directive.
    std::size_t position = 0;
    while (true)
    {
        auto const start = text.find(word, position);
        auto const open = start == std::string::npos ? start : text.find('(', start + word.size());
        auto const close = open == std::string::npos ? open : text.find(')', open);
        if (close == std::string::npos)
        {
            break;
        }
        // The items are copies, and the text itself is not changed until the loop is over, so the
        // offsets found in it stay valid.
        handle(directive_items(std::string_view(text).substr(open + 1, close - open - 1)));
        kept.append(text, position, start - position);
        position = close + 1;
    }
    // At 0 no directive was removed and the text is left alone; otherwise the part behind the last
    // directive is still to be copied.
    if (position > 0)
    {
        kept.append(text, position);
        text = std::move(kept);
    }
}

// The first checks of a directive of either kind, each reported: its item count, then its name.
bool directive_holds(std::size_t items, std::size_t wanted, char const* directive, std::string const& name,
                     std::string const& shader_name)
{
    if (items != wanted)
    {
        shader::log_error(shader_name, std::string("invalid argument count to ") + directive);
        return false;
    }
    if (name.empty())
    {
        shader::log_error(shader_name, "empty name");
        return false;
    }
    return true;
}

// "#texture (name, unit, components)"
void parse_texture_directive(std::vector<std::string> const& items, texture_binding_table& table,
                             std::string const& shader_name)
{
    std::string name;
    texture_binding binding;
    // The items are read before their number is checked, so each access needs its own size test.
    // An unknown components word is therefore reported even when the directive is then dropped.
    if (!items.empty())
    {
        name = item_word(items[0]);
    }
    if (items.size() > 1)
    {
        binding.unit = item_number(items[1]);
    }
    if (items.size() > 2)
    {
        auto const word = item_word(items[2]);
        auto const found = texture_components().find(word);
        if (found == texture_components().end())
        {
            // the binding goes on without a format hint
            shader::log_error(shader_name, "unknown components: " + word);
        }
        else
        {
            binding.components = found->second;
        }
    }
    if (!directive_holds(items.size(), 3, "#texture", name, shader_name))
    {
        return;
    }
    // Units from 8 up are taken by the shadow, environment and headlight maps that init sets.
    if (binding.unit >= material_texture_units)
    {
        shader::log_error(shader_name, "invalid texture binding: " + std::to_string(binding.unit));
        return;
    }
    // A name already in the table keeps its first binding; a later directive for it changes
    // nothing and is not reported.
    table.emplace(name, binding);
}

// "#param (name, slot, offset, size, default)"
void parse_param_directive(std::vector<std::string> const& items, param_binding_table& table,
                           std::string const& shader_name)
{
    std::string name;
    param_binding binding;
    if (!items.empty())
    {
        name = item_word(items[0]);
    }
    if (items.size() > 1)
    {
        binding.slot = item_number(items[1]);
    }
    if (items.size() > 2)
    {
        binding.offset = item_number(items[2]);
    }
    if (items.size() > 3)
    {
        binding.size = item_number(items[3]);
    }
    if (items.size() > 4)
    {
        auto const word = item_word(items[4]);
        auto& defaults = param_defaults();
        auto const found = defaults.find(word);
        if (found == defaults.end())
        {
            // taken as "required" from now on, and not reported again
            shader::log_error(shader_name, "unknown param default: " + word);
            defaults.emplace(word, param_required);
            binding.default_value = param_required;
        }
        else
        {
            binding.default_value = found->second;
        }
    }
    if (!directive_holds(items.size(), 5, "#param", name, shader_name))
    {
        return;
    }
    // The slot indexes the param array of model_ubo, which has max_params vectors.
    if (binding.slot >= max_params)
    {
        shader::log_error(shader_name, "invalid param binding: " + std::to_string(binding.slot));
        return;
    }
    // Checked before the size, so that 4 - offset below cannot wrap. Offset 1 with size 3 fills
    // the vector exactly and passes; offset 3 leaves one component, so size 2 is rejected.
    if (binding.offset >= 4)
    {
        shader::log_error(shader_name, "invalid offset: " + std::to_string(binding.offset));
        return;
    }
    // offset + size at most 4, without letting a huge size wrap the sum
    if (binding.size > 4 - binding.offset)
    {
        shader::log_error(shader_name, "invalid size: " + std::to_string(binding.size));
        return;
    }
    // As with textures, the first directive for a name wins.
    table.emplace(name, binding);
}

// This text has to come first in the source, as GLSL wants #version ahead of everything but
// comments and white space. The ES 3.1 argument matters only when the settings ask for OpenGL ES.
std::string version_header(GLenum kind, bool context_offers_es31)
{
    std::string header;
    if (Global.gfx_usegles)
    {
        if (context_offers_es31)
        {
            header = "#version 310 es\n";
            if (kind == GL_GEOMETRY_SHADER)
            {
                // Geometry shaders are not part of ES 3.1 itself. The line must stay ahead of the
                // precision statements, because #extension has to precede other code.
                header += "#extension GL_EXT_geometry_shader : require\n";
            }
        }
        else
        {
            header = "#version 300 es\n";
        }
        // GLSL ES has no default float precision in fragment shaders and none for these shadow
        // samplers in any stage, so declarations without a precision would not compile.
        header += "precision highp float;\n"
                  "precision highp int;\n"
                  "precision highp sampler2DShadow;\n"
                  "precision highp sampler2DArrayShadow;\n";
    }
    else
    {
        header = "#version 330 core\n";
    }
    // shaders hand their final colour through FBOUT; without gamma in the shader the framebuffer converts to sRGB
    header += std::string("vec4 FBOUT(vec4 x) { return ") +
              (Global.gfx_shadergamma ? "vec4(pow(x.rgb, vec3(1.0 / 2.2)), x.a)" : "x") + "; }\n";
    return header;
}

bool current_context_offers_es31()
{
    // epoxy gives the version as ten times the major number plus the minor, so 31 is 3.1. The
    // answer is that of the current context, which must exist.
    return !epoxy_is_desktop_gl() && epoxy_gl_version() >= 31;
}

std::string define_line(char const* name, std::string const& value)
{
    return std::string("#define ") + name + " " + value + "\n";
}

// The name is defined for false too, as 0, so shader code has to test it with #if; #ifdef would
// hold either way.
std::string define_flag(char const* name, bool value)
{
    return define_line(name, value ? "1" : "0");
}

} // namespace

// Handed out writable because parse_param_directive adds unknown words. They stay until the
// program ends, so such a word is reported for the first shader that uses it only.
std::unordered_map<std::string, int>& param_defaults()
{
    static std::unordered_map<std::string, int> table{
        {"required", param_required}, {"nan", param_nan},
        {"zero", param_zero},         {"one", param_one},
        {"ambient", param_ambient},   {"diffuse", param_diffuse},
        {"specular", param_specular}, {"glossiness", param_glossiness},
    };
    return table;
}

std::unordered_map<std::string, int> const& texture_components()
{
    static std::unordered_map<std::string, int> const table{
        {"R", GL_RED}, {"RG", GL_RG}, {"RGB", GL_RGB}, {"RGBA", GL_RGBA}, {"sRGB", GL_SRGB}, {"sRGB_A", GL_SRGB_ALPHA},
    };
    return table;
}

std::string const& glsl_common_text()
{
    return common_text();
}

// The text is built aside and replaces the old one as a whole at the end. Shaders prepared earlier
// keep their copy, so a changed setting reaches them only when they are prepared again.
void glsl_common_setup()
{
    std::string text;
    text += define_flag("SHADOWMAP_ENABLED", Global.gfx_shadowmap_enabled);
    text += define_flag("ENVMAP_ENABLED", Global.gfx_envmap_enabled);
    text += define_flag("MOTIONBLUR_ENABLED", Global.gfx_postfx_motionblur_enabled);
    text += define_flag("POSTFX_ENABLED", !Global.gfx_skippipeline);
    text += define_flag("EXTRAEFFECTS_ENABLED", Global.gfx_extraeffects);
    // The U suffix makes the constants unsigned, like lights_count and the light's type; GLSL ES
    // does not convert between int and uint by itself.
    text += define_line("MAX_LIGHTS", std::to_string(max_lights) + "U");
    text += define_line("MAX_CASCADES", std::to_string(max_cascades) + "U");
    text += define_line("MAX_PARAMS", std::to_string(max_params) + "U");
    // the layouts below are those of the records in uniform_blocks.h
    text += "const uint LIGHT_SPOT = " + std::to_string(light_spot) + "U;\n";
    text += "const uint LIGHT_POINT = " + std::to_string(light_point) + "U;\n";
    text += "const uint LIGHT_DIR = " + std::to_string(light_dir) + "U;\n";
    text += "const uint LIGHT_HEADLIGHTS = " + std::to_string(light_headlights) + "U;\n";
    // Member order matters under std140: a vec3 is aligned to 16 bytes but fills 12, and a scalar
    // behind it takes the last 4. So pos is at 0, type at 12, dir at 16 and in_cutoff at 28; the
    // matrix starts at 64 and a light takes 144 bytes. In light_ubo, lights_count sits at 28 and
    // the array starts at 32. Moving a member here without its counterpart in the C++ record makes
    // the shader read wrong values.
    text += "struct light_s\n"
            "{\n"
            "    vec3 pos;\n"
            "    uint type;\n"
            "    vec3 dir;\n"
            "    float in_cutoff;\n"
            "    vec3 color;\n"
            "    float out_cutoff;\n"
            "    float linear;\n"
            "    float quadratic;\n"
            "    float intensity;\n"
            "    float ambient;\n"
            "    mat4 headlight_projection;\n"
            "    vec4 headlight_weights;\n"
            "};\n"
            "layout(std140) uniform light_ubo\n"
            "{\n"
            "    vec3 ambient;\n"
            "    vec3 fog_color;\n"
            "    uint lights_count;\n"
            "    light_s lights[MAX_LIGHTS];\n"
            "};\n"
            "layout(std140) uniform model_ubo\n"
            "{\n"
            "    mat4 modelview;\n"
            "    mat3 modelviewnormal;\n"
            "    vec4 param[MAX_PARAMS];\n"
            "    mat4 future;\n"
            "    float opacity;\n"
            "    float emission;\n"
            "    float fog_density;\n"
            "    float alpha_mult;\n"
            "    float shadow_tone;\n"
            "};\n"
            "layout(std140) uniform scene_ubo\n"
            "{\n"
            "    mat4 projection;\n"
            "    mat4 inv_view;\n"
            "    mat4 lightview[MAX_CASCADES];\n"
            "    vec3 cascade_end;\n"
            "    float time;\n"
            "};\n";
    common_text() = std::move(text);
}

// --- shader ---

shader_source shader::process_source(std::string const& name, bool context_offers_es31)
{
    shader_source source;
    source.kind = shader_kind(name);
    source.text = version_header(source.kind, context_offers_es31) + read_file(name);
    // Includes are expanded before the directives are looked for, so that directives in included
    // files count as well. The compiler must not see the directives, as GLSL does not know them.
    expand_includes(source.text, name);
    process_directives(source.text, "#texture",
                       [&](std::vector<std::string> const& items)
                       { parse_texture_directive(items, source.texture_bindings, name); });
    process_directives(source.text, "#param",
                       [&](std::vector<std::string> const& items)
                       { parse_param_directive(items, source.param_bindings, name); });
    return source;
}

void shader::log_error(std::string const& name, std::string const& message)
{
    write_error_log("bad shader: " + name + ": " + message, log_type::shader);
}

shader::shader(std::string const& name) : m_name(name)
{
    auto source = process_source(m_name, current_context_offers_es31());
    m_texture_bindings = std::move(source.texture_bindings);
    m_param_bindings = std::move(source.param_bindings);

    m_id = glCreateShader(source.kind);
    // GL copies the string during glShaderSource, so the local source may go when the constructor
    // returns. The null length makes GL read up to the terminating NUL.
    char const* text = source.text.c_str();
    glShaderSource(m_id, 1, &text, nullptr);
    glCompileShader(m_id);
    GLint status = GL_FALSE;
    glGetShaderiv(m_id, GL_COMPILE_STATUS, &status);
    if (status == GL_TRUE)
    {
        return;
    }
    // A longer log is cut to 511 characters and a NUL.
    GLchar info[512] = {};
    glGetShaderInfoLog(m_id, sizeof(info), nullptr, info);
    // The destructor does not run for a constructor that throws, so the GL shader has to be
    // deleted here.
    glDeleteShader(m_id);
    log_error(m_name, info);
    throw shader_exception("failed to compile " + m_name + ": " + info);
}

shader::shader(char const* name) : shader(std::string(name)) {}

shader::~shader()
{
    // GL keeps a deleted shader alive while a program has it attached, so a shader object may be
    // destroyed before its program.
    glDeleteShader(m_id);
}

// --- program ---

program::program() : m_id(glCreateProgram()) {}

// Delegating: when linking throws, the destructor deletes the program.
program::program(std::vector<std::reference_wrapper<shader const>> const& shaders) : program()
{
    for (shader const& item : shaders)
    {
        attach(item);
    }
    link();
}

program::~program()
{
    // Cleared before the name is deleted, so that the cache does not keep a pointer to a destroyed
    // program.
    gl_binding_cache::forget(gl_binding_cache::current().program, this);
    glDeleteProgram(m_id);
}

void program::attach(shader const& source)
{
    // insert skips names that are already there, so the order of attaching decides: if the first
    // shader puts a sampler on unit 0 and the second puts the same name on unit 2, it stays on 0.
    m_texture_bindings.insert(source.texture_bindings().begin(), source.texture_bindings().end());
    m_param_bindings.insert(source.param_bindings().begin(), source.param_bindings().end());
    glAttachShader(m_id, source.id());
}

void program::link()
{
    glLinkProgram(m_id);
    GLint status = GL_FALSE;
    glGetProgramiv(m_id, GL_LINK_STATUS, &status);
    // After the throw the object still owns its GL program, and the destructor deletes it.
    if (status != GL_TRUE)
    {
        GLchar info[512] = {};
        glGetProgramInfoLog(m_id, sizeof(info), nullptr, info);
        throw shader_exception(std::string("failed to link program: ") + info);
    }
    // Linking resets uniforms and block bindings, and locations exist only in a linked program, so
    // init has to follow each link.
    init();
}

void program::init()
{
    // glUniform1i writes to the current program, so this one must be bound first; it stays bound
    // afterwards.
    bind();
    // A sampler the program does not use has location -1, which glUniform1i silently ignores, so
    // names need no check here.
    auto const set_sampler = [this](std::string const& name, GLint unit)
    { glUniform1i(glGetUniformLocation(m_id, name.c_str()), unit); };
    for (auto const& [name, binding] : m_texture_bindings)
    {
        set_sampler(name, static_cast<GLint>(binding.unit));
    }
    set_sampler("shadowmap", shadowmap_unit);
    set_sampler("envmap", envmap_unit);
    set_sampler("headlightmap", headlightmap_unit);
    for (auto const& [block, binding] :
         {std::pair{"scene_ubo", scene_ubo_binding}, std::pair{"model_ubo", model_ubo_binding},
          std::pair{"light_ubo", light_ubo_binding}})
    {
        GLuint const index = glGetUniformBlockIndex(m_id, block);
        // A program without the block gives the invalid index, and passing that on would raise a
        // GL error.
        if (index != GL_INVALID_INDEX)
        {
            glUniformBlockBinding(m_id, index, binding);
        }
    }
}

void program::bind()
{
    if (gl_binding_cache::take(gl_binding_cache::current().program, this))
    {
        glUseProgram(m_id);
    }
}

void program::bind_id(std::uint32_t id)
{
    // The cache does not learn of this call. While its entry still names a program, that program's
    // bind would skip glUseProgram.
    glUseProgram(id);
}

} // namespace gl
