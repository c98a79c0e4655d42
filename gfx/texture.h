#pragma once

// Textures as renderer-independent code sees them.

#include <string_view>

// Index into the renderer's texture store; 0 means none.
using texture_handle = int;

inline constexpr texture_handle null_texture_handle = 0;

struct ITexture
{
    virtual ~ITexture() = default;

    // makes the GPU texture from the loaded data; false when there is nothing to make it from
    virtual bool create(bool is_static = false) = 0;
    virtual int width() const = 0;
    virtual int height() const = 0;
    virtual unsigned int native_handle() const = 0;
    // frees the GPU texture
    virtual void release() = 0;
    // replaces the data by the placeholder image
    virtual void make_stub() = 0;
    virtual std::string_view traits() const = 0;
    virtual std::string_view name() const = 0;
    virtual std::string_view type() const = 0;
    virtual bool is_stub() const = 0;
    virtual bool has_alpha() const = 0;
    virtual bool is_ready() const = 0;
    virtual void set_format_hint(int format) = 0;
    virtual void make_from_memory(int width, int height, unsigned char const* rgba) = 0;
    virtual void update_from_memory(int width, int height, unsigned char const* rgba) = 0;
};
