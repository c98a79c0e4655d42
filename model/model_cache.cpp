/*
 * Resolves a model name to a loaded model, reading the file on the first request and answering
 * later ones from memory. `acquire` normalises the name into a key and asks `find`; on a miss it
 * searches the disk, loads the model and records the outcome. `m_keys` maps names to positions in
 * `m_entries`, where position 0 stands for failure. Loading changes the global texture path for a
 * while, so a guard restores it.
 */
#include "model/model_cache.h"

#include "core/globals.h"
#include "core/log.h"
#include "core/utilities.h"

namespace
{

constexpr std::string_view models_folder = "models/";

// Brings the settings' texture path back when the load is over, however it ends.
class texture_path_guard
{
public:
    texture_path_guard() : m_saved(Global.texture_path) {}
    ~texture_path_guard() { Global.texture_path = m_saved; }
    texture_path_guard(texture_path_guard const&) = delete;
    texture_path_guard& operator=(texture_path_guard const&) = delete;

private:
    std::string m_saved;
};

} // namespace

std::size_t TModelCache::fnv1a_hash::operator()(std::string_view text) const noexcept
{
    std::uint64_t hash = 14695981039346656037ull;
    // The bytes must be unsigned: a signed char above 127 would be sign-extended and flip the
    // upper bits of the hash.
    for (unsigned char const c : text)
    {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    return static_cast<std::size_t>(hash);
}

TModelCache::TModelCache() : m_entries(1), m_keys(8)
{
    m_keys.max_load_factor(1.f);
}

TModelCache& TModelCache::instance()
{
    static TModelCache cache;
    return cache;
}

TModel3d* TModelCache::Acquire(std::string const& name, bool dynamic, bool reportMissing, int variant)
{
    return instance().acquire(name, dynamic, reportMissing, variant);
}

TModelCache::entry const* TModelCache::find(std::string const& key) const
{
    auto found = m_keys.find(key);
    if (found == m_keys.end())
    {
        // Successful loads are recorded under the path found, so "tree" may be known only as
        // "models/tree".
        found = m_keys.find(std::string(models_folder) + key);
    }
    return found != m_keys.end() ? &m_entries[found->second] : nullptr;
}

TModel3d* TModelCache::acquire(std::string name, bool dynamic, bool reportMissing, int variant)
{
    // data made on Windows names folders with backslashes
    replace_slashes(name);
    std::string base = name;
    erase_extension(base);
    base = to_lower_copy(base);
    // Variant 2 of "tree" gets the key "tree^^2", while the file searched for stays "tree".
    std::string const suffix = variant != 0 ? "^^" + to_string_int(variant) : std::string();
    std::string const key = base + suffix;

    if (auto const* known = find(key))
    {
        return known->model.get();
    }

    std::string path;
    if (inside_data_tree(base))
    {
        // The extension is the outer choice: a ".e3d" under "models/" wins over a ".t3d" at the
        // plain path.
        for (char const* extension : {".e3d", ".t3d"})
        {
            if (file_exists(base + extension))
            {
                path = base;
            }
            else if (file_exists(std::string(models_folder) + base + extension))
            {
                path = std::string(models_folder) + base;
            }
            if (!path.empty())
            {
                // the file found is the one the model reads: not when it is a link leading out of the data tree
                if (!resolves_inside(resolve_path(path + extension)))
                {
                    path.clear();
                }
                break;
            }
        }
    }
    if (path.empty())
    {
        if (reportMissing)
        {
            write_error_log("Bad file: failed to locate 3d model file \"" + base + "\"", log_type::file);
        }
        m_keys.insert_or_assign(key, 0);
        return nullptr;
    }

    m_entries.push_back({std::make_shared<TModel3d>(), std::string()});
    auto& added = m_entries.back();
    std::string const found_key = path + suffix;
    bool loaded = false;
    {
        texture_path_guard const texture_path;
        if (!dynamic && contains_char(name, '/'))
        {
            // a scenery model's textures are looked up beside it first
            Global.texture_path += directory_of(name);
        }
        loaded = added.model->Load(path, dynamic);
    }
    if (!loaded)
    {
        // The failed entry is still the last one, so removing it leaves the recorded positions
        // valid.
        m_entries.pop_back();
        m_keys.insert_or_assign(found_key, 0);
        return nullptr;
    }
    added.path = path;
    m_keys.insert_or_assign(found_key, m_entries.size() - 1);
    return added.model.get();
}
