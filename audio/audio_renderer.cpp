#include "audio/audio_renderer.h"

namespace
{

// Until a renderer with a device is installed: sounds are decoded and kept, nothing is played.
class standin_renderer final : public audio_renderer
{
public:
    buffer_handle fetch_buffer(std::string const& Name) override { return m_buffers.fetch(Name); }
    sound_buffer const& buffer(buffer_handle Handle) const override { return m_buffers.buffer(Handle); }
    void insert(std::span<buffer_handle const>, sound_source&, std::span<std::int32_t const>) override {}
    void erase(sound_source const&) override {}

private:
    sound_buffer_bank m_buffers;
};

audio_renderer*& installed()
{
    static audio_renderer* renderer = nullptr;
    return renderer;
}

} // namespace

namespace audio
{

audio_renderer& renderer()
{
    // never destroyed: sources held by static tables may still ask for it while the process exits
    static auto* const standin = new standin_renderer;
    auto* renderer = installed();
    return renderer != nullptr ? *renderer : *standin;
}

void install_renderer(audio_renderer* Renderer)
{
    installed() = Renderer;
}

} // namespace audio
