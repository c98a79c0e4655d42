/*
 * Decides which renderer sound sources reach: the installed one, or the OpenAL one when none is
 * installed.
 */
#include "audio/audio_renderer.h"

#include "audio/openal_renderer.h"

namespace
{

audio_renderer*& installed()
{
    static audio_renderer* renderer = nullptr;
    return renderer;
}

} // namespace

namespace audio
{

bool volume_changed = false;

audio_renderer& renderer()
{
    auto* renderer = installed();
    // Looked up on every call, so an installation takes effect at once.
    return renderer != nullptr ? *renderer : program_renderer();
}

void install_renderer(audio_renderer* Renderer)
{
    installed() = Renderer;
}

} // namespace audio
