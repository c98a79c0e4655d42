/*
 * Sets the application's audio start-up hook; the lambda asks for the renderer when it runs, not
 * when it is installed.
 */
#include "audio/install.h"

#include "application/install.h"
#include "application/subsystem_hooks.h"
#include "audio/audio_renderer.h"
#include "core/installs.h"

void audio::install()
{
    installs::scope const scope("audio");
    if (!scope.first())
    {
        return;
    }
    application::install();
    app_hooks::installed().audio_start = [] { return audio::renderer().init(); };
}
