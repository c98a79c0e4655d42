// A program that names no renderer: the null renderer must still be in the registry,
// so the static link has to keep its registration.

#include "gfx/renderer.h"

int main()
{
    return gfx_renderer_factory::get_instance().create("null") != nullptr ? 0 : 1;
}
