// A texture for tests that does nothing: it is made at once, has no size and no image, and takes every picture
// without keeping it. A test derives from it and overrides what it looks at.
#pragma once

#include <string_view>

#include "gfx/texture.h"

struct idle_texture : ITexture
{
    bool create(bool) override { return true; }
    int width() const override { return 0; }
    int height() const override { return 0; }
    unsigned int native_handle() const override { return 0; }
    void release() override {}
    void make_stub() override {}
    std::string_view traits() const override { return {}; }
    std::string_view name() const override { return {}; }
    std::string_view type() const override { return {}; }
    bool is_stub() const override { return false; }
    bool has_alpha() const override { return false; }
    bool is_ready() const override { return true; }
    void set_format_hint(int) override {}
    void make_from_memory(int, int, unsigned char const*) override {}
    void update_from_memory(int, int, unsigned char const*) override {}
};
