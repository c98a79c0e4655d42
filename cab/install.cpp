#include "cab/install.h"

namespace cab
{

void install()
{
    static bool installed = false;
    if (installed)
    {
        return;
    }
    installed = true;
}

} // namespace cab
