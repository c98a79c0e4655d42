#pragma once

// The store of a renderer's textures: turns texture names into handles (name rules, file search, creation), binds
// them, releases the ones not used for a while and reports what it holds.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "gfx/opengl_texture.h"
#include "gfx/resource_sweeper.h"
#include "gfx/texture.h"

class texture_manager
{
public:
    // What a texture name comes to after the name rules.
    struct normalised_name
    {
        enum class kind
        {
            file,
            make,     // "make:", drawn by a script
            internal, // "internal_src:"
        };
        std::string name;
        std::string traits;
        kind source{kind::file};
    };

    texture_manager();
    ~texture_manager();
    texture_manager(texture_manager const&) = delete;
    texture_manager& operator=(texture_manager const&) = delete;

    // The handle of the texture of that name, made (and with `load_now` read from its file) when it is new; the null
    // handle when no file of that name exists.
    texture_handle create(std::string name, bool load_now = true, int format_hint = 0x8C42 /* GL_SRGB_ALPHA */);
    // The handle of an existing texture of that normalised name, or the null handle.
    texture_handle find_by_name(std::string const& name) const;
    // The file of a normalised name: the path without extension and the extension, both empty when none exists.
    static std::pair<std::string, std::string> find_on_disk(std::string const& name);
    static normalised_name normalise(std::string name);

    // Binds the texture to the unit; unit -1 does nothing, handle 0 leaves the unit with no texture.
    void bind(int unit, texture_handle texture);
    // The texture of a valid handle, its last use stamped; the handle is not checked.
    opengl_texture& texture(texture_handle texture);
    opengl_texture const& texture(texture_handle texture) const { return *m_textures[index(texture)].first; }
    // One step of the idle sweep.
    void update();
    // "textures: <ready> (<MB> mb) in vram, <count> (<MB> mb) total"
    std::string info() const;
    // Frees every texture; the handles handed out so far are no longer valid.
    void delete_textures();

    // textures made so far, the default entry 0 not counted
    std::size_t count() const { return m_textures.size() - 1; }

    static constexpr std::int64_t idle_limit_ns = 600'000'000'000;
    static constexpr std::int64_t textures_per_sweep = 60;

private:
    using texture_record = std::pair<std::unique_ptr<opengl_texture>, std::int64_t>;
    using texture_list = std::vector<texture_record>;

    static std::size_t index(texture_handle texture) { return static_cast<std::size_t>(texture); }

    texture_list m_textures;
    std::unordered_map<std::string, texture_handle> m_texturemappings;
    resource_sweeper<texture_list> m_garbagecollector;
};
