// A program of its own that links the gfx library and calls its install(), as every program does: the null
// renderer is then in the registry, though nothing in the program names it.

#include "gfx/install.h"
#include "gfx/renderer.h"

int main()
{
    gfx::install();
    return gfx_renderer_factory::get_instance().create("null") != nullptr ? 0 : 1;
}
