/*
 * Turns material definitions, read from .mat files or made up on the spot for a bare texture, into
 * materials that are handed out by handle. Reading has two stages: deserialize collects textures
 * and parameters along with the priority of the block they stood in, and finalize places them
 * afterwards, because their slots can depend on a shader named later in the text. Blocks for the
 * current season or weather raise the priority, so their values beat the plain ones. The manager
 * maps names to handles and rereads materials in place when season or weather changes, which keeps
 * handles valid. Lookup and reading depend on the global texture path, season and weather.
 */
#include "gfx/material.h"

#include <charconv>
#include <cmath>
#include <locale>
#include <map>
#include <sstream>
#include <system_error>

#include "core/globals.h"
#include "core/log.h"
#include "core/parser.h"
#include "core/utilities.h"
#include "gfx/gl/shader.h"
#include "gfx/renderer.h"

namespace
{

// An entry key ends at white space, ';' or a bracket and keeps its colon; values end at white space or ';'.
constexpr char const* key_breaks = "\n\r\t ;[]";
constexpr char const* value_breaks = "\n\r\t ;";
// a parameter's value runs to the end of its line or to ';'
constexpr char const* line_breaks = "\n\r;";

// Texture slots of named entries when a material has no shader.
std::map<std::string, std::size_t> const& named_texture_slots()
{
    static std::map<std::string, std::size_t> const slots{{"diffuse", 0}, {"normals", 1}, {"normalmap", 1}};
    return slots;
}

// The texture paths of material_texture_paths with an index by path.
struct texture_path_table
{
    std::unordered_map<std::string, int> index;
    std::vector<std::string> paths;

    // A known path keeps its index, since emplace leaves an existing entry alone. A new one gets
    // the current size of paths, which is the position push_back then fills: the first path gets
    // 0, the second 1. Nothing is ever removed, so an index stored in a material stays valid.
    int intern(std::string const& path)
    {
        auto const [entry, added] = index.emplace(path, static_cast<int>(paths.size()));
        if (added)
        {
            paths.push_back(path);
        }
        return entry->second;
    }
};

texture_path_table& texture_paths()
{
    static texture_path_table table;
    return table;
}

// The OpenGL 3.3 renderer places textures and parameters by the shader's binding tables; the others by slot.
bool shader_mode()
{
    return Global.gfxrenderer == "default";
}

// A number as the standard decimal conversion reads it from the start of the text; none when the text does not
// start with one or the number is out of range.
std::optional<float> to_float(std::string const& text)
{
    auto const* first = text.data();
    auto const* last = text.data() + text.size();
    // from_chars accepts a minus sign but no plus, so a leading plus is stepped over first.
    if (first != last && *first == '+')
    {
        ++first;
    }
    float value = 0.f;
    auto const result = std::from_chars(first, last, value);
    // Only the error code is checked, not where reading stopped: "0.5abc" gives 0.5, while "abc"
    // and an empty text give none.
    if (result.ec != std::errc())
    {
        return std::nullopt;
    }
    return value;
}

// The decimal integer at the start of an entry key, read from its leading characters of "-1234567890".
std::optional<long long> leading_number(std::string const& key)
{
    // Keys arrive with their colon, so "12:" is cut to "12" and gives 12. A key such as "x1:"
    // leaves nothing to convert and gives none.
    auto const end = key.find_first_not_of("-1234567890");
    auto const digits = key.substr(0, end);
    long long value = 0;
    auto const result = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (digits.empty() || result.ec != std::errc())
    {
        return std::nullopt;
    }
    return value;
}

// A slot or vector number as the reports write it: one less, as an unsigned 64-bit number.
std::string index_text(long long number)
{
    // The cast comes before the subtraction, so the arithmetic is unsigned and wraps: 5 is written
    // as 4, and 0 as 18446744073709551615.
    return std::to_string(static_cast<std::uint64_t>(number) - 1u);
}

// Up to four floats from the text; the missing ones are 0.
glm::vec4 read_floats(std::string const& text)
{
    glm::vec4 value{0.f};
    std::istringstream stream(text);
    // The classic locale keeps '.' as the decimal point whatever the global locale is.
    stream.imbue(std::locale::classic());
    for (int component = 0; component < 4; ++component)
    {
        float number = 0.f;
        // Reading stops at the first thing that is not a number: "1 0.5" gives (1, 0.5, 0, 0), and
        // "1 x 3" gives (1, 0, 0, 0).
        if (!(stream >> number))
        {
            break;
        }
        value[component] = number;
    }
    return value;
}

// A handle alone is not enough: a texture whose file did not load still has one, but its native
// handle is 0.
bool has_texture(texture_handle texture)
{
    return texture != null_texture_handle && current_renderer &&
           current_renderer->texture_const(texture).native_handle() != 0;
}

} // namespace

std::unordered_set<std::string> const& material_season_keys()
{
    static std::unordered_set<std::string> const keys{"winter:", "spring:", "summer:", "autumn:"};
    return keys;
}

// "cloudy:" is what the settings start with; the others are what the world environment sets from the cloud cover and
// the precipitation.
std::unordered_set<std::string> const& material_weather_keys()
{
    static std::unordered_set<std::string> const keys{
        "clear:", "cloudy:", "scattered:", "broken:", "overcast:", "rain:", "snow:"};
    return keys;
}

std::vector<std::string> const& material_texture_paths()
{
    return texture_paths().paths;
}

opengl_material::~opengl_material() = default;

// Clears ready as well as reporting. finalize starts by setting ready again, so what decides the
// final state is the errors logged from there on, not those logged during reading.
void opengl_material::log_error(std::string const& text)
{
    ready = false;
    write_error_log("bad material: " + m_name + ": " + text, log_type::material);
}

bool opengl_material::deserialize(cParser& input, bool load_now)
{
    parse_info = std::make_unique<parse_state>();
    // The first entry alone decides the result: text without one makes the whole reading fail,
    // while the false that ends the loop below only marks the end of the entries.
    bool const result = deserialize_mapping(input, 0, load_now);
    if (result)
    {
        while (deserialize_mapping(input, 0, load_now))
        {
        }
    }
    // The path in force is kept because reload needs it to find the same textures after the
    // settings have moved on. During a reload the index is already set and is left as it is.
    if ((update_on_weather_change || update_on_season_change) && texture_path_index == -1)
    {
        texture_path_index = texture_paths().intern(Global.texture_path);
    }
    return result;
}

// Reads one entry and returns false at the end of the text or of the block. Plain entries at the
// top have priority 0, a matching season block adds 1 and a matching weather block 2, so rain
// inside winter reads at 3. A stored value gives way only to a strictly higher priority; between
// equals the first one read stays. Priority -1 consumes an entry without storing anything.
bool opengl_material::deserialize_mapping(cParser& input, int priority, bool load_now)
{
    if (!parse_info)
    {
        parse_info = std::make_unique<parse_state>();
    }
    auto const key = input.readString(true, key_breaks);
    if (key.empty() || key == "}")
    {
        return false;
    }
    // This comes before the season and weather checks, so keys inside a skipped block set no
    // flags. If the skipped block is itself a season or weather block, its own key has already set
    // the flag that gets the material read again.
    if (priority == -1)
    {
        skip_value(input);
        return true;
    }
    // a material that holds a block of some season or weather is read again when that changes, whichever block
    // counts now
    if (material_weather_keys().contains(key))
    {
        update_on_weather_change = true;
    }
    if (material_season_keys().contains(key))
    {
        update_on_season_change = true;
    }

    // The settings hold weather and season with the colon, as the keys do, so the two compare
    // directly. A block for another season or weather matches neither and falls to the last
    // branch, which skips it.
    if (key == Global.weather)
    {
        read_block(input, priority + 2, load_now);
    }
    else if (key == Global.season)
    {
        read_block(input, priority + 1, load_now);
    }
    else if (starts_with(key, "texture"))
    {
        // What follows the prefix becomes the key: "texture1:" is stored under "1:" and
        // "texture_diffuse:" under "_diffuse:". Parameters below work the same way.
        read_texture_entry(input, key.substr(7), priority);
    }
    else if (starts_with(key, "param"))
    {
        read_param_entry(input, key.substr(5), priority);
    }
    else if (key == "shader:" && (!shader || shader_priority < priority))
    {
        read_shader(input, priority);
    }
    else if (key == "opacity:" && opacity_priority < priority)
    {
        if (auto const value = read_number(input, key))
        {
            m_opacity = *value;
            opacity_priority = priority;
        }
    }
    else if (key == "selfillum:" && selfillum_priority < priority)
    {
        if (auto const value = read_number(input, key))
        {
            m_selfillum = *value;
            selfillum_priority = priority;
        }
    }
    else if (key == "glossiness:" && glossiness_priority < priority)
    {
        if (auto const value = read_number(input, key))
        {
            glossiness = *value;
            glossiness_priority = priority;
        }
    }
    else if (key == "shadow_rank:")
    {
        // truncated to an integer; a value that no integer holds is left out
        constexpr float int_range = 2147483648.f;
        if (auto const value = read_number(input, key))
        {
            // Truncation drops the fraction, so 2.9 gives 2. The upper bound is exclusive because
            // 2147483648 is one more than the largest int, and a NaN fails the comparisons and is
            // reported too.
            if (auto const whole = std::trunc(*value); whole >= -int_range && whole < int_range)
            {
                m_shadowrank = static_cast<int>(whole);
            }
            else
            {
                log_error("invalid number: " + key + " out of range");
            }
        }
    }
    else if (key == "size:")
    {
        // Both tokens are consumed even when the first is bad, so the second is not mistaken for a
        // key. Like shadow_rank, size has no priority: the last valid value read stays.
        for (int axis = 0; axis < 2; ++axis)
        {
            auto const text = input.readString(true, value_breaks);
            if (auto const value = to_float(text))
            {
                m_size[axis] = *value;
            }
            else
            {
                log_error("invalid number: " + key + " " + text);
            }
        }
    }
    else
    {
        // Entries that lost on priority also end up here; their value must still be consumed, or
        // it would be read as the next key.
        skip_value(input);
    }
    return true;
}

// Calls back into deserialize_mapping for each entry, so blocks within blocks recurse. The depth
// counter bounds that recursion and is shared with skip_block, because skipped blocks nest in the
// same way.
void opengl_material::read_block(cParser& input, int priority, bool load_now)
{
    // the block's "{", taken as it comes
    input.readString(true, value_breaks);
    if (parse_info->depth >= max_block_depth)
    {
        // Reported once per reading, however many blocks are too deep.
        if (!parse_info->too_deep)
        {
            log_error("blocks nested more than " + std::to_string(max_block_depth) + " deep, the block is skipped");
            parse_info->too_deep = true;
        }
        skip_block(input);
        return;
    }
    ++parse_info->depth;
    while (deserialize_mapping(input, priority, load_now))
    {
    }
    --parse_info->depth;
}

void opengl_material::skip_value(cParser& input)
{
    if (input.readString(true, value_breaks) == "{")
    {
        skip_block(input);
    }
}

// Expects the opening brace to have been consumed and reads past the matching closing one. While
// depth remains, it walks the entries at priority -1; at the limit it only counts braces, which
// needs no recursion.
void opengl_material::skip_block(cParser& input)
{
    if (parse_info->depth < max_block_depth)
    {
        ++parse_info->depth;
        while (deserialize_mapping(input, -1, false))
        {
        }
        --parse_info->depth;
        return;
    }
    // too deep to follow entry by entry: up to the brace that closes the block
    for (int open = 1; open > 0;)
    {
        auto const token = input.readString(true, key_breaks);
        // An empty token counts as the end of the text, so a block that is never closed still ends
        // the loop.
        if (token.empty())
        {
            return;
        }
        // The count starts at 1 for the brace already taken. For the rest "a: { b: 1 } }" it goes
        // to 2, back to 1, and reaches 0 at the last brace.
        open += token == "{" ? 1 : token == "}" ? -1 : 0;
    }
}

// The value is read before priorities are compared, so the input moves on whether or not it is
// kept. Entries are told apart by key text: "1:" and "_diffuse:" stay separate here even if both
// later come to the same slot.
void opengl_material::read_texture_entry(cParser& input, std::string const& key, int priority)
{
    auto value = read_token_or_random_choice(input, value_breaks);
    auto& entries = parse_info->textures;
    auto const entry = entries.find(key);
    if (entry == entries.end())
    {
        entries.emplace(key, parse_state::texture_entry{std::move(value), priority});
    }
    else if (entry->second.priority < priority)
    {
        entry->second = {std::move(value), priority};
    }
}

// Follows the same priority rule as textures, but takes the rest of the line as one value, since a
// parameter holds up to four numbers.
void opengl_material::read_param_entry(cParser& input, std::string const& key, int priority)
{
    auto const value = read_floats(input.readString(true, line_breaks));
    auto& entries = parse_info->params;
    auto const entry = entries.find(key);
    if (entry == entries.end())
    {
        entries.emplace(key, parse_state::param_entry{value, priority});
    }
    else if (entry->second.priority < priority)
    {
        entry->second = {value, priority};
    }
}

void opengl_material::read_shader(cParser& input, int priority)
{
    auto const name = read_token_or_random_choice(input, value_breaks);
    try
    {
        shader = current_renderer->fetch_shader(name);
        // Set only after the fetch has succeeded: when it throws, the earlier shader and its
        // priority both stay, and a later entry can still replace them.
        shader_priority = priority;
    }
    catch (gl::shader_exception const& error)
    {
        log_error("invalid shader: " + std::string(error.what()));
    }
}

// On failure the callers change neither the value nor its priority, so a valid entry read later
// can still fill it.
std::optional<float> opengl_material::read_number(cParser& input, std::string const& key)
{
    auto const text = read_token_or_random_choice(input, value_breaks);
    auto const value = to_float(text);
    if (!value)
    {
        log_error("invalid number: " + key + " " + text);
    }
    return value;
}

void opengl_material::finalize(bool load_now)
{
    ready = true;
    if (parse_info)
    {
        // Textures go first because the default shader is picked by which slots they filled, and
        // parameters come last because their names are looked up in that shader's table.
        finalize_textures(load_now);
        // The first empty slot picks the default: no texture at all gives default_0, slot 0 alone
        // default_1, slots 0 and 1 default_2. With the first three slots filled no default is
        // fetched and the shader stays unset.
        if (!shader)
        {
            if (textures[0] == null_texture_handle)
            {
                shader = current_renderer->fetch_shader("default_0");
            }
            else if (textures[1] == null_texture_handle)
            {
                shader = current_renderer->fetch_shader("default_1");
            }
            else if (textures[2] == null_texture_handle)
            {
                shader = current_renderer->fetch_shader("default_2");
            }
        }
        if (shader_mode())
        {
            if (!shader)
            {
                // the parameters wait for a shader to place them
                ready = false;
                return;
            }
            finalize_params();
        }
        // Once the reading state is gone, another finalize no longer places entries and goes
        // straight to the checks below.
        parse_info.reset();
    }

    if (!shader_mode())
    {
        for (auto const texture : textures)
        {
            if (texture == null_texture_handle)
            {
                break;
            }
            if (current_renderer->texture_const(texture).native_handle() == 0)
            {
                // its file did not load
                ready = false;
            }
        }
        return;
    }
    if (!shader)
    {
        ready = false;
        return;
    }
    // Has to follow finalize_params, because a parameter still NaN is taken as one the material
    // did not set.
    fill_param_defaults();
    hint_texture_formats();
}

void opengl_material::finalize_textures(bool load_now)
{
    for (auto const& [key, entry] : parse_info->textures)
    {
        std::optional<std::size_t> slot;
        if (!key.empty() && key.front() != '_')
        {
            auto const number = leading_number(key);
            if (!number)
            {
                log_error("unrecognized texture binding: " + key);
                continue;
            }
            // Numbers in the text count from 1 and slots from 0: "texture1:" fills slot 0. The
            // check must precede the subtraction and cast, which would turn 0 into a huge index.
            if (*number < 1 || *number > static_cast<long long>(max_textures))
            {
                log_error("invalid texture binding: " + index_text(*number));
                continue;
            }
            slot = static_cast<std::size_t>(*number - 1);
        }
        else if (key.size() < 3)
        {
            log_error("unrecognized texture binding: " + key);
            continue;
        }
        else
        {
            // "_diffuse:" names the binding "diffuse"
            auto const binding = key.substr(1, key.size() - 2);
            // With a shader its own table alone decides; the fixed names serve only materials that
            // have none at this point, since the defaults are fetched later.
            if (shader)
            {
                auto const& bindings = shader->texture_bindings();
                if (auto const found = bindings.find(binding);
                    found != bindings.end() && found->second.unit < max_textures)
                {
                    slot = found->second.unit;
                }
            }
            else if (auto const found = named_texture_slots().find(binding); found != named_texture_slots().end())
            {
                slot = found->second;
            }
            if (!slot)
            {
                // Without shader bindings, a name that has no slot is passed over silently and the
                // material stays usable.
                if (shader_mode())
                {
                    log_error("unknown texture binding: " + binding);
                }
                continue;
            }
        }
        textures[*slot] = current_renderer->fetch_texture(entry.name, load_now, texture_format_srgb_alpha);
    }
}

void opengl_material::finalize_params()
{
    auto const& bindings = shader->param_bindings();
    for (auto const& [key, entry] : parse_info->params)
    {
        if (key.size() >= 2 && key.front() != '_')
        {
            auto const number = leading_number(key);
            if (!number)
            {
                log_error("unrecognized param binding: " + key);
            }
            else if (*number < 1 || *number > static_cast<long long>(param_count))
            {
                log_error("invalid param binding: " + index_text(*number));
            }
            else
            {
                // A numbered entry sets the whole vector, including the zeros read_floats
                // supplied: "param1: 0.5" stores (0.5, 0, 0, 0). No NaN remains there, so the
                // shader's defaults do not apply to that vector.
                params[static_cast<std::size_t>(*number - 1)] = entry.data;
            }
            continue;
        }
        if (key.size() < 3)
        {
            log_error("unrecognized param binding: " + key);
            continue;
        }
        auto const name = key.substr(1, key.size() - 2);
        auto const found = bindings.find(name);
        if (found == bindings.end())
        {
            log_error("unknown param binding: " + name);
            continue;
        }
        auto const& binding = found->second;
        // A binding must lie within one vector of four components; one that would run past its end
        // is left out.
        if (binding.slot >= param_count || binding.offset + binding.size > 4)
        {
            continue;
        }
        for (std::size_t component = 0; component < binding.size; ++component)
        {
            // A named entry writes only the components of its binding. With slot 1, offset 2 and
            // size 2, the first two numbers go to components 2 and 3 of params[1], and the rest of
            // that vector is untouched.
            params[binding.slot][static_cast<int>(binding.offset + component)] =
                entry.data[static_cast<int>(component)];
        }
    }
}

void opengl_material::fill_param_defaults()
{
    for (auto const& entry : shader->param_bindings())
    {
        // (a structured binding cannot be captured by the lambda below with every compiler in use)
        auto const& name = entry.first;
        auto const& binding = entry.second;
        if (binding.slot >= param_count || binding.offset >= 4 || binding.offset + binding.size > 4)
        {
            continue;
        }
        auto& vector = params[binding.slot];
        // Testing the first component is enough, because finalize_params writes a binding as a
        // whole or the entire vector around it.
        if (!std::isnan(vector[static_cast<int>(binding.offset)]))
        {
            continue;
        }
        auto const fill = [&](float value)
        {
            for (auto component = binding.offset; component < binding.offset + binding.size; ++component)
            {
                vector[static_cast<int>(component)] = value;
            }
        };
        switch (binding.default_value)
        {
        case gl::param_one:
            fill(1.f);
            break;
        case gl::param_zero:
            fill(0.f);
            break;
        case gl::param_nan:
            fill(std::numeric_limits<float>::quiet_NaN());
            break;
        case gl::param_required:
            fill(std::numeric_limits<float>::quiet_NaN());
            // Logging here also clears ready, so a material without a required parameter does not
            // count as ready.
            log_error("unspecified required param: " + name);
            break;
        case gl::param_ambient:
        case gl::param_diffuse:
        case gl::param_specular:
        case gl::param_glossiness:
            // These have no constant to fill in: the components stay NaN and the binding is
            // recorded in params_state instead.
            params_state.push_back(binding);
            break;
        default:
            break;
        }
    }
}

// Each sampler the shader declares needs a loaded texture. One that is missing, or whose unit is
// out of range, is logged and leaves the material not ready.
void opengl_material::hint_texture_formats()
{
    for (auto const& [sampler, binding] : shader->texture_bindings())
    {
        auto const texture = binding.unit < max_textures ? textures[binding.unit] : null_texture_handle;
        if (has_texture(texture))
        {
            current_renderer->texture(texture).set_format_hint(binding.components);
        }
        else
        {
            log_error("missing texture: " + sampler);
        }
    }
}

bool opengl_material::reload()
{
    // the texture path of the settings is borrowed for the reading and given back whatever happens
    struct texture_path_restore
    {
        std::string path{Global.texture_path};
        // Runs on each way out of reload, including the early returns and an exception.
        ~texture_path_restore() { Global.texture_path = path; }
    } const restore;

    // Both are copied out because the assignment below replaces the whole material, and they are
    // put back before reading. The name has no extension, so ".mat" is added for the file.
    auto name = m_name;
    auto const index = texture_path_index;
    cParser input(name + ".mat", cParser::buffer_FILE);
    // An index of -1 means no path was recorded; the current one then stays in force.
    if (index >= 0 && static_cast<std::size_t>(index) < material_texture_paths().size())
    {
        Global.texture_path = material_texture_paths()[static_cast<std::size_t>(index)];
    }
    *this = opengl_material();
    m_name = std::move(name);
    texture_path_index = index;
    // The old contents are already dropped at this point, so a failed reading does not bring them
    // back.
    if (!deserialize(input, true))
    {
        return false;
    }
    try
    {
        finalize(true);
    }
    catch (gl::shader_exception const& error)
    {
        write_error_log("invalid shader: " + std::string(error.what()), log_type::generic);
        return false;
    }
    return true;
}

float opengl_material::opacity() const
{
    if (m_opacity)
    {
        return *m_opacity;
    }
    // Worked out at each call, so the default follows what the first texture currently reports
    // about its alpha.
    return is_translucent() ? 0.f : 0.5f;
}

bool opengl_material::is_translucent() const
{
    return textures[0] != null_texture_handle && current_renderer &&
           current_renderer->texture_const(textures[0]).has_alpha();
}

texture_handle opengl_material::texture(int slot) const
{
    if (slot < 0 || slot >= static_cast<int>(max_textures))
    {
        return null_texture_handle;
    }
    return textures[static_cast<std::size_t>(slot)];
}

material_manager::material_manager()
{
    // handle 0
    m_materials.emplace_back();
}

// Returns the existing material for a name or builds one, from a .mat file if there is one and
// otherwise from the texture of that name. The result is null_material_handle when neither works.
material_handle material_manager::create(std::string const& name, bool load_now)
{
    auto filename = name;
    // The part from '|' on is cut from the lookup name only; the texture fetch further down still
    // gets the full name.
    if (auto const bar = filename.find('|'); bar != std::string::npos)
    {
        filename.erase(bar);
    }
    // Generated textures are not files: their names lose the prefix but keep their case and
    // extension, and no .mat file is searched for them.
    bool const generated = starts_with(filename, "make:") || starts_with(filename, "internal_src:");
    if (generated)
    {
        filename.erase(0, filename.find(':') + 1);
    }
    else
    {
        // file names compare as the files do, without regard to case
        erase_extension(filename);
        replace_slashes(filename);
        filename = to_lower_copy(filename);
    }
    erase_leading_slashes(filename);

    if (auto const found = find_by_name(filename); found != null_material_handle)
    {
        return found;
    }
    // what failed once fails again until the texture path changes: it is not searched and reported again
    auto const request = Global.texture_path + '\n' + filename;
    // The newline keeps path and name apart in the key: "a" with "bc" and "ab" with "c" would
    // otherwise be the same request.
    if (m_failed.contains(request))
    {
        return null_material_handle;
    }

    // an entry of 0 stands for nothing and gives way
    auto const map = [this](std::string const& key, material_handle handle)
    {
        if (auto const [entry, added] = m_materialmappings.emplace(key, handle); !added && entry->second == 0)
        {
            entry->second = handle;
        }
    };
    // A request spelled otherwise than the material it comes to (a texture name with traits) gets that material
    // again. Its spelling is remembered joined to the texture path in force, as the material's own name is: under
    // another texture path a bare name may stand for another file.
    auto const known = [&](std::string const& material_name) -> material_handle
    {
        auto const entry = m_materialmappings.find(material_name);
        if (entry == m_materialmappings.end() || entry->second == null_material_handle)
        {
            return null_material_handle;
        }
        map(Global.texture_path + filename, entry->second);
        return entry->second;
    };

    opengl_material material;
    bool made = false;
    auto const file = generated ? std::pair<std::string, std::string>() : find_on_disk(filename);
    if (file.first.empty())
    {
        auto const texture = current_renderer
                                 ? current_renderer->fetch_texture(name, load_now, texture_format_srgb_alpha)
                                 : null_texture_handle;
        if (texture != null_texture_handle)
        {
            material.set_name(std::string(current_renderer->texture_const(texture).name()));
            if (auto const handle = known(material.name()); handle != null_material_handle)
            {
                return handle;
            }
            // A one-entry definition takes a bare texture through the same reading as a file;
            // "texture1:" puts it in slot 0.
            cParser definition("texture1: \"" + name + "\"", cParser::buffer_TEXT);
            made = material.deserialize(definition, load_now);
        }
    }
    else
    {
        material.set_name(file.first);
        if (auto const handle = known(material.name()); handle != null_material_handle)
        {
            return handle;
        }
        cParser definition(file.first + file.second, cParser::buffer_FILE);
        made = material.deserialize(definition, load_now);
    }

    if (!made)
    {
        // emplace leaves an existing mapping alone, so a failure here cannot displace a material
        // already known by this name.
        m_materialmappings.emplace(filename, null_material_handle);
        m_failed.insert(request);
        return null_material_handle;
    }

    // The handle is the position the material will take, so nothing may be added to m_materials
    // between here and the push_back.
    auto const handle = static_cast<material_handle>(m_materials.size());
    map(material.name(), handle);
    try
    {
        material.finalize(load_now);
    }
    catch (gl::shader_exception const& error)
    {
        write_error_log("invalid shader: " + std::string(error.what()), log_type::generic);
        // The entry exists because map has just ensured it. It is reset only if it carries this
        // handle, which will not be used; an older material's handle stays.
        if (auto const entry = m_materialmappings.find(material.name()); entry->second == handle)
        {
            entry->second = null_material_handle;
        }
        m_materialmappings.emplace(filename, null_material_handle);
        m_failed.insert(request);
        return null_material_handle;
    }
    m_materials.push_back(std::move(material));
    // The request's own spelling is mapped only after the material is stored, so that the next
    // create finds it without touching the disk.
    map(Global.texture_path + filename, handle);
    return handle;
}

// Expects a name already normalized as create does it. The candidates go in the same order as the
// disk search, and the first mapping found wins, even one that holds the null handle.
material_handle material_manager::find_by_name(std::string const& name) const
{
    for (auto const& candidate : {Global.texture_path + name, name, "textures/" + name})
    {
        if (auto const found = m_materialmappings.find(candidate); found != m_materialmappings.end())
        {
            return found->second;
        }
    }
    return null_material_handle;
}

// Returns the path without extension and the extension separately, because the first part alone
// serves as the material's name. An empty first part means nothing was found.
std::pair<std::string, std::string> material_manager::find_on_disk(std::string const& name)
{
    auto const filename = to_lower_copy(name);
    // names come from data: a file outside the data tree is not looked for
    if (!inside_data_tree(filename))
    {
        return {};
    }
    auto found = find_existing_file({Global.texture_path + filename, filename, "textures/" + filename}, {".mat"});
    // nor one that a link leads out of the tree to
    if (!found.first.empty() && !resolves_inside(resolve_path(found.first + found.second)))
    {
        return {};
    }
    return found;
}

// The new season must already be in the settings when this runs, since reload compares the blocks
// with it. Materials are replaced in place, so their handles do not change.
void material_manager::on_season_change()
{
    for (auto& material : m_materials)
    {
        if (material.update_on_season_change)
        {
            material.reload();
        }
    }
}

// Works like the season change. A material holding both kinds of block is reread on either event,
// each time against the current values of both.
void material_manager::on_weather_change()
{
    for (auto& material : m_materials)
    {
        if (material.update_on_weather_change)
        {
            material.reload();
        }
    }
}
