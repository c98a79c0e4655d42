#include "application/script_screens.h"

namespace
{

script_screen_factory& installed_factory()
{
    static script_screen_factory factory;
    return factory;
}

} // namespace

void set_script_screen_factory(script_screen_factory factory)
{
    installed_factory() = std::move(factory);
}

std::unique_ptr<script_screen_tasks> make_script_screen_tasks()
{
    if (auto const& factory = installed_factory())
        return factory();
    return std::make_unique<script_screens_standin>();
}
