/*
 * Turns texture names into handles, which are plain indices into one list of records, each an
 * owned texture object with the time of its last use. A request goes through the name rules, then
 * a lookup among the paths already registered, and only then to the disk, where a hit appends a
 * new record. Binding stamps the record with the sweeper's clock, and the regular update lets the
 * sweeper release textures by that stamp. Entry 0 stands for no texture, so it must be in place
 * before a handle is given out.
 */
#include "gfx/texture_manager.h"

#include <algorithm>
#include <tuple>

#include "core/globals.h"
#include "core/log.h"
#include "core/utilities.h"

namespace
{

std::vector<std::string> candidates(std::string const& name)
{
    // Lookup and disk search share this list, so a path registered from one of its entries is
    // found again later: "a/b" may be stored as "textures/a/b".
    return {Global.texture_path + name, name, "textures/" + name};
}

// Texture names come from data: they stay inside the data tree.
bool stays_inside_data(std::string const& name)
{
    if (name.empty() || name.front() == '/')
    {
        return false;
    }
    for (auto const& part : split_string(name, '/'))
    {
        // Only a whole part counts: "a/../b" is refused, "a..b/c" is not.
        if (part == "..")
        {
            return false;
        }
    }
    return true;
}

} // namespace

texture_manager::texture_manager() : m_garbagecollector(m_textures, idle_limit_ns, textures_per_sweep, "texture")
{
    // handle 0 names no texture; its entry is never loaded
    m_textures.emplace_back(std::make_unique<opengl_texture>(), 0);
}

texture_manager::~texture_manager()
{
    delete_textures();
}

texture_manager::normalised_name texture_manager::normalise(std::string name)
{
    normalised_name result;
    if (auto const bar = name.find('|'); bar != std::string::npos)
    {
        name.erase(bar);
    }
    bool const make = starts_with(name, "make:");
    if (make || starts_with(name, "internal_src:"))
    {
        // Cuts up to the first colon, so "make:a:b" leaves "a:b"; case and extension stay, and no
        // traits are split off.
        name.erase(0, name.find(':') + 1);
        erase_leading_slashes(name);
        result.name = std::move(name);
        result.source = make ? normalised_name::kind::make : normalised_name::kind::internal;
        return result;
    }
    // The traits go before the extension is erased, because they stand behind it: "Wood.TGA:rc"
    // becomes "wood" with traits "rc".
    if (auto const colon = name.find(':'); colon != std::string::npos)
    {
        result.traits = name.substr(colon + 1);
        name.erase(colon);
    }
    // data made on Windows may separate folders with backslashes
    replace_slashes(name);
    erase_extension(name);
    erase_leading_slashes(name);
    name = to_lower_copy(name);
    // Tested after the leading slashes are gone, so "/#sign" counts too, as does a folder whose
    // name starts with '#'.
    if (starts_with(name, "#") || contains(name, "/#"))
    {
        result.traits += '#';
    }
    result.name = std::move(name);
    return result;
}

texture_handle texture_manager::create(std::string name, bool load_now, int format_hint)
{
    auto const normal = normalise(std::move(name));
    if (auto const found = find_by_name(normal.name); found != null_texture_handle)
    {
        // the hint of a later request is ignored; a texture that was never read is read now when asked for
        auto& existing = *m_textures[index(found)].first;
        if (load_now && existing.data_state == texture_data_state::none && existing.id == opengl_texture::no_name)
        {
            existing.load();
        }
        return found;
    }

    std::string path;
    std::string type;
    switch (normal.source)
    {
    case normalised_name::kind::make:
        path = normal.name;
        type = "make:";
        break;
    case normalised_name::kind::internal:
        path = normal.name;
        type = "internalsrc:";
        break;
    case normalised_name::kind::file:
        // A failed search stores nothing, so the next request for the name searches the disk
        // again.
        std::tie(path, type) = find_on_disk(normal.name);
        if (path.empty())
        {
            write_error_log("Bad file: failed to locate texture file \"" + normal.name + "\"", log_type::file);
            return null_texture_handle;
        }
        break;
    }

    // The size before the append is the index of the new record; with only entry 0 present the
    // first handle is 1.
    auto const handle = static_cast<texture_handle>(m_textures.size());
    m_textures.emplace_back(std::make_unique<opengl_texture>(path, type, normal.traits, format_hint), 0);
    // The key is the path that was found, without its extension, so "wood.tga" and "wood.dds"
    // share one texture.
    m_texturemappings.emplace(path, handle);
    write_log("Created texture object for \"" + path + "\"", log_type::texture);
    if (load_now)
    {
        m_textures.back().first->load();
    }
    return handle;
}

texture_handle texture_manager::find_by_name(std::string const& name) const
{
    for (auto const& candidate : candidates(name))
    {
        if (auto const found = m_texturemappings.find(candidate); found != m_texturemappings.end())
        {
            return found->second;
        }
    }
    return null_texture_handle;
}

std::pair<std::string, std::string> texture_manager::find_on_disk(std::string const& name)
{
    if (!stays_inside_data(name))
    {
        return {};
    }
    auto const names = candidates(name);
    // the default extension on every candidate first
    auto found = find_existing_file(names, {Global.defaultext});
    if (found.first.empty())
    {
        // Reached only when no candidate has the default extension, so such a file under
        // "textures/" wins over a ".tga" under the texture path.
        found = find_existing_file(names, {".dds", ".tga", ".ktx", ".png", ".bmp", ".jpg", ".tex"});
    }
    // a file of the tree that is a link to one outside it is not taken either
    if (!found.first.empty() && !resolves_inside(resolve_path(found.first + found.second)))
    {
        return {};
    }
    return found;
}

void texture_manager::bind(int unit, texture_handle texture)
{
    if (unit == -1)
    {
        return;
    }
    if (texture == null_texture_handle)
    {
        opengl_texture::unbind(unit);
        return;
    }
    auto& record = m_textures[index(texture)];
    record.second = m_garbagecollector.timestamp();
    record.first->bind(unit);
}

opengl_texture& texture_manager::texture(texture_handle texture)
{
    auto& record = m_textures[index(texture)];
    record.second = m_garbagecollector.timestamp();
    // The list holds pointers, so this reference survives growth of the list, but not
    // delete_textures().
    return *record.first;
}

void texture_manager::update()
{
    auto const released =
        m_garbagecollector.sweep([](std::unique_ptr<opengl_texture>& texture) { texture->release(); });
    // Units remember what they hold, and a released texture may be among it.
    if (released > 0)
    {
        opengl_texture::forget_unit_bindings();
    }
}

std::string texture_manager::info() const
{
    std::size_t ready = 0;
    std::int64_t ready_kb = 0;
    std::int64_t all_kb = 0;
    for (auto const& [texture, last_use] : m_textures)
    {
        // Sizes add up in kilobytes; the division by 1024 below gives the megabytes shown.
        all_kb += texture->size;
        if (texture->is_ready())
        {
            ++ready;
            ready_kb += texture->size;
        }
    }
    return "textures: " + std::to_string(ready) + " (" + to_string_fixed(static_cast<double>(ready_kb) / 1024.0, 2) +
           " mb)" + " in vram, " + std::to_string(count()) + " (" +
           to_string_fixed(static_cast<double>(all_kb) / 1024.0, 2) + " mb)" + " total";
}

void texture_manager::delete_textures()
{
    // each texture frees its GL name as it goes
    m_textures.clear();
    m_texturemappings.clear();
    // names may be handed out again: no unit may count as holding one of them
    opengl_texture::forget_unit_bindings();
    // Numbering starts again at 1, so an old handle kept past this point could name a different
    // texture.
    m_textures.emplace_back(std::make_unique<opengl_texture>(), 0);
}
