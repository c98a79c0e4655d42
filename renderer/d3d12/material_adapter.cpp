/*
 * Turns a material key into an adapter that answers questions about textures, template, opacity
 * and size. MakeMaterialAdapter tries the loaders in turn, and a null result passes the key on to
 * the next one. The YAML loader reads its document in one go, while the ".mat" loader calls Parse
 * entry by entry and recurses into blocks. Parse carries a depth that decides which of several
 * competing entries is kept. Once loaded, the getters only look up what was stored, and the
 * texture paths they return are views into the adapter, valid only while it lives.
 */
#include "renderer/d3d12/material_adapter.h"

#include <cmath>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include <yaml-cpp/yaml.h>

#include "core/globals.h"
#include "core/parser.h"
#include "core/utilities.h"
#include "gfx/material.h"

namespace
{

// The numbers of a ".mat" file convert as the standard library's stof and stoi do, with their failures named the
// way the material's error line shows them.
template <typename Convert>
auto convert(std::string const& Text, char const* Name, Convert&& Function)
{
    try
    {
        return Function(Text);
    }
    catch (std::invalid_argument const&)
    {
        throw std::invalid_argument(std::string("invalid ") + Name + " argument");
    }
    catch (std::out_of_range const&)
    {
        throw std::out_of_range(std::string(Name) + " argument out of range");
    }
}

// As with stof, trailing text is ignored ("0.5abc" gives 0.5) and an empty string throws.
float to_float(std::string const& Text)
{
    return convert(Text, "stof", [](std::string const& Value) { return std::stof(Value); });
}

// Conversion stops at the first character that is not a digit, so "3.7" gives 3.
int to_int(std::string const& Text)
{
    return convert(Text, "stoi", [](std::string const& Value) { return std::stoi(Value); });
}

// Unlike the break set used for keys, this one has no square brackets, so they stay part of a
// value.
char const* const value_breaks = "\n\r\t ;";

} // namespace

std::optional<bool> MaterialAdapterInternal::HasAlphaTest() const
{
    auto const opacity = GetOpacity();
    if (!opacity)
    {
        return std::nullopt;
    }
    return !(*opacity == 0.f);
}

// ---- ".vesko" files

std::shared_ptr<MaterialAdapterVesko> MaterialAdapterVesko::Load(std::string const& Key)
{
    for (auto const& candidate : {Global.texture_path + Key + ".vesko", Key + ".vesko"})
    {
        // names come from data: nothing outside the data tree is looked for
        if (!inside_data_tree(candidate))
        {
            continue;
        }
        auto const path = resolve_existing_path(candidate);
        if (!path)
        {
            continue;
        }
        // and the file found is not taken when a link leads out of the tree
        if (!resolves_inside(*path))
        {
            // Ends the whole search instead of moving on to the second candidate; the caller then
            // goes on to the ".mat" file.
            return nullptr;
        }
        std::ifstream file(*path, std::ios::binary);
        if (!file)
        {
            // A file that was found but cannot be opened is an error, not a missing material, so
            // it must not end in the null return.
            throw YAML::BadFile(*path);
        }
        return Read({std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()});
    }
    return nullptr;
}

std::shared_ptr<MaterialAdapterVesko> MaterialAdapterVesko::Read(std::string const& Text)
{
    auto const root = YAML::Load(Text);
    auto adapter = std::make_shared<MaterialAdapterVesko>();
    // Throws when "shader" is missing or is not a scalar; the entries below are optional.
    adapter->m_template = root["shader"].as<std::string>();
    if (auto const textures = root["textures"]; textures)
    {
        for (auto const& texture : textures)
        {
            adapter->m_textures[texture.first.as<std::string>()] = texture.second.as<std::string>();
        }
    }
    // A list, a map or an empty value is passed over and leaves the opacity unset, but a scalar
    // that is not a number still throws.
    if (auto const threshold = root["alpha_threshold"]; threshold && threshold.IsScalar())
    {
        adapter->m_opacity = threshold.as<float>();
    }
    if (auto const bias = root["max_resolution_bias"]; bias && bias.IsScalar())
    {
        adapter->m_bias = bias.as<int>();
    }
    return adapter;
}

std::string_view MaterialAdapterVesko::GetTexture(std::string_view Key) const
{
    auto const found = m_textures.find(std::string(Key));
    return found != m_textures.end() ? std::string_view(found->second) : std::string_view();
}

// ---- ".mat" files

std::shared_ptr<MaterialAdapterLegacyMatFile> MaterialAdapterLegacyMatFile::Load(std::string const& Key)
{
    auto const file = material_manager::find_on_disk(Key);
    if (file.first.empty())
    {
        return nullptr;
    }
    cParser input(file.first + file.second, cParser::buffer_FILE);
    auto adapter = std::make_shared<MaterialAdapterLegacyMatFile>();
    // A "}" without an opening brace at this level also returns false, so reading ends there.
    while (adapter->Parse(input, 0))
    {
    }
    return adapter;
}

// Reads one key, then whatever belongs to it. Each branch has to consume its whole value, even an
// unused one, or the leftover token would be taken for the next key.
bool MaterialAdapterLegacyMatFile::Parse(cParser& Input, int Depth)
{
    auto const key = Input.readString(true, "\n\r\t ;[]");
    if (key.empty() || key == "}")
    {
        return false;
    }
    auto const skip_block = [&] {
        while (Parse(Input, -1))
        {
        }
    };
    // Skipping still pairs keys with values so that braces balance: in "a 1 b { c 2 } }" the inner
    // "}" ends only the nested skip, and the last one ends the outer block.
    if (Depth == -1)
    {
        if (Input.readString(true, value_breaks) == "{")
        {
            skip_block();
        }
        return true;
    }
    auto const read_block = [&](int Inner) {
        Input.readString(true, value_breaks); // the "{"
        while (Parse(Input, Inner))
        {
        }
    };
    // Season adds 2 and weather 1, so from the top level a season entry (2) beats a weather entry
    // (1), which beats a plain one (0); one block nested in the other gives 3 and beats them all.
    // The order of the blocks in the file does not matter.
    if (key == Global.season)
    {
        read_block(Depth + 2);
        return true;
    }
    if (key == Global.weather)
    {
        read_block(Depth + 1);
        return true;
    }
    auto const value = [&] { return read_token_or_random_choice(Input, value_breaks); };
    if (key.starts_with("texture"))
    {
        auto path = value();
        replace_slashes(path);
        // Drops the word "texture": "texture1:" is stored as "1:" and "texture_diffuse:" as
        // "_diffuse:". A new entry starts at depth -1, so the first one read is taken even at
        // depth 0.
        auto& stored = m_textures[key.substr(7)];
        // Strictly less: of two entries at the same depth, the first in the file stays.
        if (stored.depth < Depth)
        {
            stored = {Depth, std::move(path)};
        }
    }
    else if (key.starts_with("param"))
    {
        Input.readString(false, "\n\r;"); // the rest of the line
    }
    else if (key == "shader:")
    {
        auto shader = value();
        // An empty stored name gives way to any later one, even from a shallower depth.
        if (m_shader.empty() || m_shader_depth < Depth)
        {
            m_shader = std::move(shader);
            m_shader_depth = Depth;
        }
    }
    else if (key == "opacity:")
    {
        // Converted before the depth is compared, so a malformed number throws even when the entry
        // would lose.
        auto const opacity = to_float(value());
        if (m_opacity_depth < Depth)
        {
            m_opacity = opacity;
            m_opacity_depth = Depth;
        }
    }
    else if (key == "selfillum:")
    {
        // The result is dropped, but a malformed number still throws.
        to_float(value()); // the material's self-illumination stays empty in this renderer
    }
    else if (key == "glossiness:")
    {
        value();
    }
    else if (key == "shadow_rank:")
    {
        // No depth is kept for the rank or the size: the last entry read wins, wherever it stands.
        m_shadow_rank = to_int(value());
    }
    else if (key == "size:")
    {
        Input.fetchTokens(2, true, value_breaks);
        Input.takeDouble(m_size.x).takeDouble(m_size.y);
    }
    else if (value() == "{")
    {
        skip_block();
    }
    return true;
}

MaterialAdapterLegacyMatFile::texture_entry const* MaterialAdapterLegacyMatFile::entry(std::string const& Key) const
{
    auto const found = m_textures.find(Key);
    return found != m_textures.end() ? &found->second : nullptr;
}

bool MaterialAdapterLegacyMatFile::has_normal_texture() const
{
    for (char const* key : {"_normals:", "_normalmap:", "_reflmap:", "2:"})
    {
        if (entry(key) != nullptr)
        {
            return true;
        }
    }
    return false;
}

std::string_view MaterialAdapterLegacyMatFile::GetTexture(std::string_view Key) const
{
    // The order of the list is the preference: a named key wins over the numbered one, whatever
    // their order in the file. An entry with an empty path still counts as found.
    auto const first_of = [&](std::initializer_list<char const*> Keys) -> std::string_view {
        for (char const* key : Keys)
        {
            if (auto const* found = entry(key); found != nullptr)
            {
                return found->path;
            }
        }
        return {};
    };
    if (Key == "diffuse")
    {
        return first_of({"_diffuse:", "1:"});
    }
    if (Key == "normal")
    {
        return first_of({"_normals:", "_normalmap:", "_reflmap:", "2:"});
    }
    // Any other binding maps straight to its file key: "specgloss" looks up "_specgloss:", written
    // as "texture_specgloss:" in the file.
    auto const* found = entry("_" + std::string(Key) + ":");
    return found != nullptr ? std::string_view(found->path) : std::string_view();
}

// Picks the template from the shader name and the textures actually present, so a shader that
// names a feature without its texture falls back to a simpler template. A shader
// "normalmap_specgloss" gives "legacy_normalmap_specgloss" with both textures, "legacy_specgloss"
// without a normal texture, "legacy_normalmap" without a specgloss one, and "legacy" with neither.
std::string_view MaterialAdapterLegacyMatFile::GetTemplateName() const
{
    bool const normal_shader = contains(m_shader, "normalmap") || contains(m_shader, "parallax");
    bool const normal_texture = has_normal_texture();
    if (m_shader == "water")
    {
        return "legacy_water";
    }
    if (contains(m_shader, "specgloss") && entry("_specgloss:") != nullptr)
    {
        return normal_shader && normal_texture ? "legacy_normalmap_specgloss" : "legacy_specgloss";
    }
    if (normal_shader && normal_texture)
    {
        return "legacy_normalmap";
    }
    // Reached when there is a normal texture but the shader name asks for no normal mapping.
    if (normal_texture)
    {
        return "legacy_reflection";
    }
    return "legacy";
}

// ---- single textures

std::string_view MaterialAdapterSingleTexture::GetTexture(std::string_view Key) const
{
    return Key == "diffuse" ? std::string_view(m_key) : std::string_view();
}

std::shared_ptr<MaterialAdapterInternal> MakeMaterialAdapter(std::string const& Key)
{
    // Only a null result moves on to the next source; an exception from a broken ".vesko" file
    // leaves at once, and the ".mat" file is not tried.
    if (auto vesko = MaterialAdapterVesko::Load(Key))
    {
        return vesko;
    }
    if (auto legacy = MaterialAdapterLegacyMatFile::Load(Key))
    {
        return legacy;
    }
    // Whether a texture exists under this key is not checked here.
    return std::make_shared<MaterialAdapterSingleTexture>(Key);
}
