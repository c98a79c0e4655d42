/*
 * A scope named "track" lets the first call alone reach the scene graph and part installers.
 */
#include "track/install.h"

#include "core/installs.h"
#include "scene/install.h"

void track::install()
{
    installs::scope const scope("track");
    if (!scope.first())
    {
        return;
    }
    scene::install();
    install_track_operations();
    install_wire_operations();
    install_network_view();
}
