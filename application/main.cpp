// Program entry of the simulator.
#include "application/entry.h"

#include <cstdlib>

int main(int argc, char* argv[])
{
    // The service threads are never joined: the process ends here, without static destructors.
    std::_Exit(program_entry(argc, argv));
}
