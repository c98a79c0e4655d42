// Program entry of the simulator.
#include "application/entry.h"
#include "application/program_install.h"

#include <cstdlib>

int main(int argc, char* argv[])
{
    install_program_folders();
    // The service threads are never joined: the process ends here, without static destructors.
    std::_Exit(program_entry(argc, argv));
}
