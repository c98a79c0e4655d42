#pragma once

// The renderer that plays through the audio device with OpenAL (OpenAL Soft, using its deferred-updates and
// device-pause extensions when the device has them). It opens the device and its context at start-up, keeps the
// decoded sounds with their device buffers, a pool of device sources and the live emitters, and once a frame places
// the listener at the camera and lets every emitter follow its sound_source.
//
// The listener stays at the origin of the audio space: each emitter is placed at its location minus the listener's
// position, subtracted in double precision, so that sounds far from the world's origin keep their precision.
//
// The number of device sources is held to "sound.maxsources". When none is free, a new emitter takes the source of
// the least audible playing emitter that is beyond its range, or does without.
//
// Main thread only.

#include <cstddef>
#include <cstdint>
#include <list>
#include <span>
#include <string>
#include <vector>

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <glm/vec3.hpp>

#include "audio/audio_renderer.h"
#include "audio/sound_buffer.h"

class openal_renderer;

class openal_emitter final : public audio_emitter
{
public:
    static constexpr ALuint none = ~ALuint(0);

    explicit openal_emitter(openal_renderer const& Renderer) : m_renderer(&Renderer) {}

    void set_looping(bool Looping) override;
    void set_range(float Range) override;
    void set_pitch_variation(float Multiplier) override;
    void sync_with(sound_properties const& Properties) override;
    void play() override;
    void stop() override;

    // Refreshes the state from the device (dropping the pieces it has finished) and hands the emitter to its sound.
    void update(double Time_step, glm::vec3 const& Listener_velocity);
    // Stops the device source and takes its buffers off; everything else returns to a new emitter's values. The
    // device source stays.
    void clear();

    ALuint source{none};
    sound_source* sound{nullptr};
    bool looping{false};
    glm::dvec3 last_location{0.0};
    float last_pitch{1.f}; // -1 forces the next pitch update
    std::int32_t last_category{0};
    float last_gain{1.f};
    float last_soundproofing{1.f};
    std::uint64_t last_listener{~0ull};
    double time_step{0.0};
    float pitch_multiplier{1.f};
    float range{50.f};
    glm::vec3 relative_position{0.f}; // location minus the listener's position
    glm::vec3 velocity{0.f};          // as last given to the device source
    bool inside_range{false};         // within the range at the last update
    bool multi_buffer{false};         // more than one buffer was queued when it was made

private:
    // The device's sample offset into the current buffer at the fraction of its length.
    void seek_current_buffer(float Fraction);

    openal_renderer const* m_renderer;
};

class openal_renderer final : public audio_renderer, private buffer_device
{
public:
    openal_renderer();
    // Shuts the device down.
    ~openal_renderer() override;
    openal_renderer(openal_renderer const&) = delete;
    openal_renderer& operator=(openal_renderer const&) = delete;

    // Opens the device named by "sound.openal.renderer" (the default one when empty) with "sound.maxsources" mono
    // sources. On failure the device is closed again, the reason logged, and the answer false. True at once when
    // the device is open already.
    bool init() override;
    void update(double Time_step) override;

    buffer_handle fetch_buffer(std::string const& Name) override { return m_buffers.fetch(Name); }
    sound_buffer const& buffer(buffer_handle Handle) const override { return m_buffers.buffer(Handle); }
    // Without an open device no emitter is made.
    void insert(std::span<buffer_handle const> Buffers, sound_source& Source,
                std::span<std::int32_t const> Sequence) override;
    void erase(sound_source const& Source) override;

    // Drops the emitters, deletes the device buffers and the sources, releases the context and closes the device.
    // Sounds fetched afterwards have no device buffer and nothing is made to play.
    void shutdown();

    bool ready() const { return m_ready; }
    ALCdevice* device() const { return m_device; }
    glm::dvec3 const& listener_position() const { return m_listenerposition; }
    glm::vec3 const& listener_velocity() const { return m_listenervelocity; }
    std::list<openal_emitter> const& emitters() const { return m_emitters; }
    // Device sources held by no emitter.
    std::size_t free_sources() const { return m_freesources.size(); }

private:
    bool open_device();
    void close_device();
    // A device source for a new emitter: a free one, a new one while the pool may grow, or one taken from an
    // emitter beyond its range; none when there is no such source.
    ALuint take_source();
    ALuint steal_source();
    // Clears the emitter, puts its device source back on the free stack and removes it; the emitter after it.
    std::list<openal_emitter>::iterator release(std::list<openal_emitter>::iterator Emitter);
    void place_listener(double Time_step);

    std::uint32_t create_buffer(std::span<std::int16_t const> Samples, std::int32_t Rate, std::string& Error) override;
    void delete_buffer(std::uint32_t Id) override;

    glm::dvec3 m_listenerposition{0.0};
    ALCdevice* m_device{nullptr};
    ALCcontext* m_context{nullptr};
    bool m_ready{false};
    glm::vec3 m_listenervelocity{0.f};
    bool m_freefly{false};
    bool m_leaningout{false};
    std::int32_t m_cab{0};
    sound_buffer_bank m_buffers;
    std::list<openal_emitter> m_emitters; // in creation order
    std::vector<ALuint> m_freesources;    // a stack: taken from and returned to the back
    std::vector<ALuint> m_sources;        // every source made, to delete them at shutdown
    std::size_t m_sourcelimit{0};         // the most sources made
    LPALDEFERUPDATESSOFT m_deferupdates{nullptr};
    LPALPROCESSUPDATESSOFT m_processupdates{nullptr};
    LPALCDEVICEPAUSESOFT m_devicepause{nullptr};
    LPALCDEVICERESUMESOFT m_deviceresume{nullptr};
};

namespace audio
{

// The program's renderer. Made on first use and never destroyed, since sources held by static tables may still ask
// for it while the process exits; its device is shut down when the process exits normally.
openal_renderer& program_renderer();

} // namespace audio
