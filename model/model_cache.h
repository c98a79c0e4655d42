#pragma once

// The models of the run, one per file and variant: every object that shows a model asks the cache for it and keeps
// a plain pointer. A model is read at most once per name; a missing or broken one is reported once and then answered
// with null without touching the disk again. Models stay until the process ends.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "model/model3d.h"

class TModelCache
{
public:
    TModelCache();
    TModelCache(TModelCache const&) = delete;
    TModelCache& operator=(TModelCache const&) = delete;

    // The model of the process-wide cache. `name` with or without folder and extension; `dynamic` for a vehicle's
    // model; `reportMissing` logs a missing file; a `variant` other than 0 gives a copy of its own. Null when the
    // model cannot be had. Main thread only.
    static TModel3d* Acquire(std::string const& name, bool dynamic, bool reportMissing = true, int variant = 0);
    // the process-wide cache
    static TModelCache& instance();

    // The same on this cache.
    TModel3d* acquire(std::string name, bool dynamic, bool reportMissing, int variant);

private:
    struct fnv1a_hash
    {
        std::size_t operator()(std::string_view text) const noexcept;
    };

    struct entry
    {
        std::shared_ptr<TModel3d> model;
        std::string path;
    };

    // the entry of the key or of the key behind "models/"; nothing when neither is known
    entry const* find(std::string const& key) const;

    // entry 0 has no model and stands for every name that failed
    std::deque<entry> m_entries;
    std::unordered_map<std::string, std::size_t, fnv1a_hash> m_keys;
};
