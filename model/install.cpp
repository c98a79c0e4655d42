/*
 * Runs the shell and graphics installs, then the converter's, on the first call only.
 */
#include "model/install.h"

#include "application/install.h"
#include "core/installs.h"
#include "gfx/install.h"

void model::install()
{
    installs::scope const scope("model");
    if (!scope.first())
    {
        return;
    }
    application::install();
    gfx::install();
    install_model_converter();
}
