/*
 * Keeps renderer factories by name and builds a renderer on request; the caller owns the result,
 * as create leaves current_renderer untouched.
 */
#include "gfx/renderer.h"

#include "core/installs.h"
#include "core/log.h"

std::unique_ptr<gfx_renderer> current_renderer;

gfx_renderer_factory& gfx_renderer_factory::get_instance()
{
    static gfx_renderer_factory instance;
    static installs::fillers const filled_by{"gfx"};
    filled_by.check();
    return instance;
}

bool gfx_renderer_factory::register_renderer(std::string const& name, create_method factory)
{
    m_renderers.insert_or_assign(name, std::move(factory));
    return true;
}

std::unique_ptr<gfx_renderer> gfx_renderer_factory::create(std::string const& name) const
{
    auto const lookup = m_renderers.find(name);
    // A name can be registered with an empty std::function; calling that would throw
    // std::bad_function_call, so it counts as not found.
    if (lookup == m_renderers.end() || !lookup->second)
    {
        write_error_log("renderer \"" + name + "\" not found!", log_type::generic);
        return nullptr;
    }
    return lookup->second();
}
