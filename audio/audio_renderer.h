#pragma once

// The meeting point of sound sources and the audio device. A sound_source never talks to the device: to make itself
// heard it asks the renderer for an emitter, one per sequence of sound pieces, and once a frame the renderer refreshes
// each emitter from the device and hands it back to its source, which decides what the emitter does next and gives
// it the position, pitch and gain to apply.
//
// The renderer of the program plays through OpenAL (audio/openal_renderer.h); tests install renderers of their own
// with audio::install_renderer.
//
// Main thread only.

#include <cstdint>
#include <deque>
#include <span>
#include <string>

#include <glm/vec3.hpp>

#include "audio/sound_buffer.h"

class sound_source;

// What a source hands to its emitters.
struct sound_properties
{
    glm::dvec3 location{0.0};      // world position
    float pitch{1.f};              // as the owner set it
    std::int32_t category{0};      // 1 vehicle, 2 positional, 3 ambient: which volume setting scales the gain
    float gain{1.f};               // as the owner set it, 0..2
    float soundproofing{1.f};      // factor for where the listener is
    std::uint64_t listener{~0ull}; // names the listener for which the factor was computed
};

// One playing instance of a sequence of sound pieces on one device source.
class audio_emitter
{
public:
    // Outcomes of sync_with.
    static constexpr std::int32_t applied = 0;
    static constexpr std::int32_t out_of_reach = 1; // beyond its cut-off distance; stopped
    static constexpr std::int32_t no_source = 2;    // the renderer had no device source for it

    virtual ~audio_emitter() = default;

    virtual void set_looping(bool Looping) = 0;
    virtual void set_range(float Range) = 0;
    virtual void set_pitch_variation(float Multiplier) = 0;
    // Applies the properties (relative position, gain by distance and volume, pitch) and sets the result.
    virtual void sync_with(sound_properties const& Properties) = 0;
    // Starts the device source; playing then tells whether it plays.
    virtual void play() = 0;
    virtual void stop() = 0;

    // The state the renderer refreshes from the device before it hands the emitter to its source.
    std::deque<std::int32_t> sequence; // identifiers of the pieces still queued, in play order
    std::int32_t processed{0};         // finished pieces still queued: the index of the current piece
    bool advanced{false};              // a finished piece left the front of the queue in this frame
    bool playing{false};               // the device source plays
    std::int32_t result{applied};      // of the last sync_with
};

class audio_renderer
{
public:
    virtual ~audio_renderer() = default;

    // Opens the audio device; false when sound cannot be played. The application calls it once at start-up when
    // sound is enabled and keeps sound enabled only on true. A renderer without a device answers false.
    virtual bool init() { return false; }
    // Once a frame: places the listener at the camera and lets every emitter follow its source. A time step of 0
    // (the simulation is paused) pauses the device instead.
    virtual void update(double /*Time_step*/) {}

    // The decoded sound of a name (see sound_buffer_bank::fetch) and the entry of a handle it gave.
    virtual buffer_handle fetch_buffer(std::string const& Name) = 0;
    virtual sound_buffer const& buffer(buffer_handle Handle) const = 0;
    // A new emitter for the source that plays the pieces in order, each with its buffer; queued, not started: the
    // source's next update starts it.
    virtual void insert(std::span<buffer_handle const> Buffers, sound_source& Source,
                        std::span<std::int32_t const> Sequence) = 0;
    // Drops every emitter of the source at once.
    virtual void erase(sound_source const& Source) = 0;
};

namespace audio
{

// The installed renderer, or the program's OpenAL renderer.
audio_renderer& renderer();
// Makes the renderer the one that sources use; null brings the OpenAL renderer back. The renderer outlives its
// installation.
void install_renderer(audio_renderer* Renderer);

// Set by whoever changes a volume setting (the volume sliders, the cab's radio volume): the emitters apply their
// gains anew at the next update, which clears the flag.
extern bool volume_changed;

} // namespace audio
