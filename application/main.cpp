// Program entry of the simulator.
#include "application/entry.h"
#include "renderer/opengl/install.h"

#include <cstdlib>

int main(int argc, char* argv[])
{
    renderer_opengl::install();
    // The service threads are never joined: the process ends here, without static destructors.
    std::_Exit(program_entry(argc, argv));
}
