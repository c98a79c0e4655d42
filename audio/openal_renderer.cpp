/*
 * Plays sound sources through OpenAL. An insertion takes a device source from the free list,
 * generates one or steals one, queues the pieces on it and leaves it unstarted. Once a frame the
 * renderer places the listener, then each emitter refreshes its state from the device and passes
 * itself to its sound source, which may sync, start or stop it. Emitters not playing after that
 * are released and their device sources go back to the free list. The listener's position and
 * velocity are shared by all emitters, so they must be set before the emitters are updated.
 */
#include "audio/openal_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_access.hpp>
#include <glm/mat3x3.hpp>

#include "audio/sound_hooks.h"
#include "audio/sound_source.h"
#include "core/globals.h"
#include "core/log.h"

namespace
{

// 250 km/h: no faster movement gives a Doppler shift
constexpr float speed_limit = 69.44444f;
// a listener that moved farther than this in one frame jumped and did not travel
constexpr double listener_jump = 100.0;
// no emitter is heard beyond 3 km
constexpr double farthest_squared = 3000.0 * 3000.0;
// Replaces the range-based cut-off for emitters with more than one queued buffer.
constexpr double multi_buffer_cutoff = 3000.0;
// A sound with a range of 10 m is cut off at 75 m; from a range of 400 m upwards the 3 km limit
// decides.
constexpr double cutoff_ranges = 7.5;
// the reference distance is this share of the range; a sound without a range acts as one of 5 m
constexpr float reference_share = 0.0625f;
constexpr float default_reference_range = 5.f;
// In the clamped inverse distance model the gain is reference / (reference + rolloff * (distance -
// reference)). A range of 80 m gives a reference of 5 m, so at 80 m the gain is 5 / (5 + 1.75 *
// 75), about 0.04.
constexpr float rolloff = 1.75f;

// Shortens a velocity to the speed limit and keeps its direction. A zero vector takes the
// unchanged branch, so there is no division by zero. Works for float and double vectors; the cast
// keeps the factor in the vector's own precision.
template <typename Vector>
Vector limited(Vector const& Velocity)
{
    auto const length = glm::length(Velocity);
    return length > speed_limit ? Velocity * (static_cast<decltype(length)>(speed_limit) / length) : Velocity;
}

char const* error_name(ALenum Error)
{
    switch (Error)
    {
    case AL_INVALID_NAME:
        return "AL_INVALID_NAME";
    case AL_INVALID_ENUM:
        return "AL_INVALID_ENUM";
    case AL_INVALID_VALUE:
        return "AL_INVALID_VALUE";
    case AL_INVALID_OPERATION:
        return "AL_INVALID_OPERATION";
    case AL_OUT_OF_MEMORY:
        return "AL_OUT_OF_MEMORY";
    default:
        return "unknown";
    }
}

// The state starts as stopped, so a query that fails and writes nothing reads as not playing.
bool source_playing(ALuint Source)
{
    ALint state = AL_STOPPED;
    alGetSourcei(Source, AL_SOURCE_STATE, &state);
    return state == AL_PLAYING;
}

// Categories other than 1 to 3, including the default 0, are scaled by no category setting; the
// master volume on the listener still applies.
float category_volume(std::int32_t Category)
{
    switch (Category)
    {
    case 1:
        return Global.sound_volume_vehicle;
    case 2:
        return Global.sound_volume_positional;
    case 3:
        return Global.sound_volume_ambient;
    default:
        return 1.f;
    }
}

// Only negative ranges are replaced by the default; a range of 0 stays 0.
float reference_range(float Range)
{
    return Range >= 0.f ? Range : default_reference_range;
}

} // namespace

// --- emitters -----------------------------------------------------------------------------------------------------

void openal_emitter::set_looping(bool Looping)
{
    // Without a device source the flag stays unset too, so it never claims a loop that the device
    // does not have.
    if (source == none || Looping == looping)
    {
        return;
    }
    looping = Looping;
    alSourcei(source, AL_LOOPING, Looping ? AL_TRUE : AL_FALSE);
}

void openal_emitter::set_range(float Range)
{
    // Stored even without a device source, because sync_with and the choice of a source to steal
    // read the field and not the device.
    range = Range;
    if (source == none)
    {
        return;
    }
    alSourcef(source, AL_REFERENCE_DISTANCE, reference_range(Range) * reference_share);
    alSourcef(source, AL_ROLLOFF_FACTOR, rolloff);
}

void openal_emitter::set_pitch_variation(float Multiplier)
{
    pitch_multiplier = Multiplier;
    // Makes the next sync_with see a changed pitch and apply the new multiplier, since it compares
    // the source's pitch before multiplication.
    last_pitch = -1.f;
}

void openal_emitter::sync_with(sound_properties const& Properties)
{
    if (source == none)
    {
        result = no_source;
        return;
    }
    // Velocity comes from the movement since the last sync. A zero last location stands for no
    // earlier sync, and a zero time step, as used when a source is stolen, must not be divided by.
    // Sounds with a negative range keep the listener's velocity that update gave them.
    if (time_step > 0.0 && range >= 0.f && last_location != glm::dvec3(0.0))
    {
        velocity = glm::vec3(limited((Properties.location - last_location) / time_step));
    }
    alSource3f(source, AL_VELOCITY, velocity.x, velocity.y, velocity.z);

    // Subtracted in double precision and only then narrowed, so that positions far from the
    // world's origin keep their accuracy near the listener.
    relative_position = glm::vec3(Properties.location - m_renderer->listener_position());
    double const distance_squared = glm::dot(glm::dvec3(relative_position), glm::dvec3(relative_position));
    // A range of exactly -1 exempts the sound from cut-off and fading. Other negative ranges are
    // also placed at the listener below, yet are still cut off and faded by distance, as if the
    // range were positive, because it is squared.
    if (range != -1.f)
    {
        double const cutoff = multi_buffer ? multi_buffer_cutoff : cutoff_ranges * range;
        if (distance_squared > std::min(cutoff * cutoff, farthest_squared))
        {
            stop();
            result = out_of_reach;
            return;
        }
    }
    // The source position is given relative to the listener; zero puts the sound at the listener,
    // where distance does not weaken it.
    glm::vec3 const position = range >= 0.f ? relative_position : glm::vec3(0.f);
    alSource3f(source, AL_POSITION, position.x, position.y, position.z);

    float const gain = Properties.gain * Properties.soundproofing * category_volume(Properties.category);
    // The gain is sent only on a change. A new soundproofing factor is noticed through the
    // listener it was computed for, not by comparing the factor itself. The reference distance
    // shrinks with the factor as well, so a muffled sound also fades sooner with distance.
    if (Properties.gain != last_gain || Properties.listener != last_listener || audio::volume_changed)
    {
        alSourcef(source, AL_GAIN, gain);
        alSourcef(source, AL_REFERENCE_DISTANCE, reference_range(range) * reference_share * Properties.soundproofing);
    }
    if (range != -1.f)
    {
        // fades out linearly in squared distance from the range to 1.25 times the range
        double const range_squared = static_cast<double>(range) * range;
        // With a range of 10 m the fade runs from 100 to 156.25 in squared distance: at 11 m it is
        // 21 / 56.25, about 0.37, leaving 63 percent of the gain. The test of the previous frame's
        // state restores the full gain once after the sound comes back into range.
        if (distance_squared > range_squared || !inside_range)
        {
            double const fade_span = 0.75 * range;
            double const fade = std::clamp((distance_squared - range_squared) / (fade_span * fade_span), 0.0, 1.0);
            alSourcef(source, AL_GAIN, static_cast<float>(1.0 - fade) * gain);
        }
        inside_range = distance_squared <= range_squared;
    }
    if (Properties.pitch != last_pitch)
    {
        // OpenAL accepts only positive pitches, so the lower bound also catches zero and negative
        // products.
        alSourcef(source, AL_PITCH, std::clamp(Properties.pitch * pitch_multiplier, 0.1f, 10.f));
    }

    last_location = Properties.location;
    last_pitch = Properties.pitch;
    last_category = Properties.category;
    last_gain = Properties.gain;
    last_soundproofing = Properties.soundproofing;
    last_listener = Properties.listener;
    result = applied;
}

void openal_emitter::play()
{
    if (source == none)
    {
        return;
    }
    alSourcePlay(source);
    // Asked from the device instead of assumed: the renderer releases an emitter that is not
    // playing at the end of its update.
    playing = source_playing(source);
}

void openal_emitter::stop()
{
    if (source == none)
    {
        return;
    }
    // Looping is switched off first, because the buffers of a looping source are not counted as
    // processed.
    if (looping)
    {
        looping = false;
        alSourcei(source, AL_LOOPING, AL_FALSE);
    }
    ALint state = AL_INITIAL;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    if (state == AL_INITIAL)
    {
        // a source stopped from its initial state would count none of its buffers as finished
        alSourcePlay(source);
    }
    alSourceStop(source);
    playing = false;
}

// Moves to a fraction of the current piece. Samples are 16-bit mono, so bytes halved are samples:
// 88200 bytes and a fraction of 0.25 give sample 11025. OpenAL counts the offset from the start of
// the whole queue, so this fits only when one buffer is left.
void openal_emitter::seek_current_buffer(float Fraction)
{
    ALint buffer = 0;
    alGetSourcei(source, AL_BUFFER, &buffer);
    ALint size = 0;
    alGetBufferi(static_cast<ALuint>(buffer), AL_SIZE, &size);
    alSourcei(source, AL_SAMPLE_OFFSET, static_cast<ALint>(size / 2 * Fraction));
}

// Refreshes the state from the device, then hands the emitter to its sound source. The time step
// must be stored before that call, since sync_with derives the velocity from it.
void openal_emitter::update(double Time_step, glm::vec3 const& Listener_velocity)
{
    time_step = Time_step;
    if (range < 0.f)
    {
        // a sound heard at the listener moves with it
        velocity = Listener_velocity;
    }
    if (source != none)
    {
        advanced = false;
        ALint finished = 0;
        alGetSourcei(source, AL_BUFFERS_PROCESSED, &finished);
        processed = finished;
        // Finished pieces leave the queue, but the last one stays, so the sequence still names a
        // piece after playback ends. With three pieces and two finished, two are removed and
        // processed falls to 0; with all three finished, one remains and processed is 1.
        while (processed > 0 && sequence.size() > 1)
        {
            ALuint buffer = 0;
            alSourceUnqueueBuffers(source, 1, &buffer);
            sequence.pop_front();
            --processed;
            advanced = true;
            // The start offset of a sequence is applied here, once the queue has shrunk to its
            // last piece; insert handles sounds that consist of a single buffer.
            if (sound->start_offset() > 0.f && sequence.size() == 1)
            {
                seek_current_buffer(sound->start_offset());
            }
        }
        // Read after the queue was trimmed, so the sound source decides on the current state.
        playing = source_playing(source);
    }
    sound->update(*this);
}

// Empties the device queue and resets every field except the device source, which the caller then
// reuses or puts on the free list.
void openal_emitter::clear()
{
    if (source != none)
    {
        alSourceStop(source);
        // what the queue really holds: pieces without a device buffer were never queued
        ALint queued = 0;
        alGetSourcei(source, AL_BUFFERS_QUEUED, &queued);
        std::vector<ALuint> buffers(static_cast<std::size_t>(std::max(queued, 0)));
        if (!buffers.empty())
        {
            alSourceUnqueueBuffers(source, queued, buffers.data());
        }
    }
    // The assignment that follows overwrites the source field, so its value is saved and put back.
    ALuint const kept = source;
    *this = openal_emitter(*m_renderer);
    source = kept;
}

// --- the renderer -------------------------------------------------------------------------------------------------

openal_renderer::openal_renderer() = default;

openal_renderer::~openal_renderer()
{
    shutdown();
}

// Calling it again once ready does nothing. A failure part-way closes whatever was opened, so a
// later call starts from scratch.
bool openal_renderer::init()
{
    if (m_ready)
    {
        return true;
    }
    if (!open_device())
    {
        close_device();
        return false;
    }
    alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
    alDopplerFactor(0.25f);
    m_buffers.attach(this);
    m_ready = true;
    return true;
}

bool openal_renderer::open_device()
{
    if (alcIsExtensionPresent(nullptr, "ALC_ENUMERATION_EXT") == ALC_TRUE)
    {
        write_log("available audio devices:", log_type::generic);
        // names one after another, each ended by a zero, the list by an empty name
        for (char const* name = alcGetString(nullptr, ALC_DEVICE_SPECIFIER); name != nullptr && *name != '\0';
             name += std::strlen(name) + 1)
        {
            write_log(name, log_type::generic);
        }
    }
    auto const& name = Global.sound_openal_renderer;
    // A null name asks OpenAL for its default device.
    m_device = alcOpenDevice(name.empty() ? nullptr : name.c_str());
    if (m_device == nullptr)
    {
        write_error_log("Failed to obtain audio device", log_type::generic);
        return false;
    }
    ALCint major = 0;
    ALCint minor = 0;
    alcGetIntegerv(m_device, ALC_MAJOR_VERSION, 1, &major);
    alcGetIntegerv(m_device, ALC_MINOR_VERSION, 1, &minor);
    auto const text = [&](ALCenum What)
    {
        char const* value = alcGetString(m_device, What);
        return std::string(value != nullptr ? value : "");
    };
    write_log("Audio Renderer: " + text(ALC_DEVICE_SPECIFIER) + " OpenAL Version: " + std::to_string(major) + "." +
                  std::to_string(minor),
              log_type::generic);
    write_log("Supported extensions: " + text(ALC_EXTENSIONS), log_type::generic);

    // The attribute list is pairs of key and value, ended by a zero.
    ALCint const attributes[] = {ALC_MONO_SOURCES, Global.sound_maxsources, 0};
    m_context = alcCreateContext(m_device, attributes);
    if (m_context == nullptr)
    {
        write_error_log("Failed to create audio context", log_type::generic);
        return false;
    }
    if (alcMakeContextCurrent(m_context) != ALC_TRUE)
    {
        write_error_log("sound: cannot select context", log_type::generic);
        return false;
    }
    // the device may grant more sources than asked for (OpenAL Soft grants at least 256): the pool takes no more
    // than the setting asks, and no more than were granted
    ALCint granted = 0;
    alcGetIntegerv(m_device, ALC_MONO_SOURCES, 1, &granted);
    // The lower bound of 0 matters for the cast: a negative setting would otherwise become a huge
    // unsigned limit.
    m_sourcelimit = static_cast<std::size_t>(std::max(0, std::min(granted, Global.sound_maxsources)));

    // Queried without a device argument, so it needs the context made current above.
    if (alIsExtensionPresent("AL_SOFT_deferred_updates") == AL_TRUE)
    {
        m_deferupdates = reinterpret_cast<LPALDEFERUPDATESSOFT>(alGetProcAddress("alDeferUpdatesSOFT"));
        m_processupdates = reinterpret_cast<LPALPROCESSUPDATESSOFT>(alGetProcAddress("alProcessUpdatesSOFT"));
    }
    // The two functions are kept as a pair or not at all, which lets update test one pointer
    // before calling both.
    if (m_deferupdates == nullptr || m_processupdates == nullptr)
    {
        m_deferupdates = nullptr;
        m_processupdates = nullptr;
        write_log("sound: warning: extension AL_SOFT_deferred_updates not found", log_type::generic);
    }
    if (alcIsExtensionPresent(m_device, "ALC_SOFT_pause_device") == ALC_TRUE)
    {
        m_devicepause = reinterpret_cast<LPALCDEVICEPAUSESOFT>(alcGetProcAddress(m_device, "alcDevicePauseSOFT"));
        m_deviceresume = reinterpret_cast<LPALCDEVICERESUMESOFT>(alcGetProcAddress(m_device, "alcDeviceResumeSOFT"));
    }
    // Also kept as a pair, so that a device is never paused without a way to resume it.
    if (m_devicepause == nullptr || m_deviceresume == nullptr)
    {
        m_devicepause = nullptr;
        m_deviceresume = nullptr;
        write_log("sound: warning: extension ALC_SOFT_pause_device not found", log_type::generic);
    }
    return true;
}

// Also used after a partly failed opening, hence the null checks. The context goes before its
// device, and is deselected first because a current context cannot be destroyed.
void openal_renderer::close_device()
{
    if (m_context != nullptr)
    {
        if (alcGetCurrentContext() == m_context)
        {
            alcMakeContextCurrent(nullptr);
        }
        alcDestroyContext(m_context);
        m_context = nullptr;
    }
    if (m_device != nullptr)
    {
        alcCloseDevice(m_device);
        m_device = nullptr;
    }
    m_deferupdates = nullptr;
    m_processupdates = nullptr;
    m_devicepause = nullptr;
    m_deviceresume = nullptr;
}

// Releases in order of dependence: queues are emptied, then the sources deleted, then the buffers
// detached, since OpenAL refuses to delete a buffer still attached to a source. All of this needs
// the context, so the device closes last. Repeated calls return at once.
void openal_renderer::shutdown()
{
    if (!m_ready)
    {
        return;
    }
    for (auto& emitter : m_emitters)
    {
        emitter.clear();
    }
    m_emitters.clear();
    m_freesources.clear();
    if (!m_sources.empty())
    {
        alDeleteSources(static_cast<ALsizei>(m_sources.size()), m_sources.data());
        m_sources.clear();
    }
    m_buffers.detach();
    close_device();
    m_ready = false;
}

std::uint32_t openal_renderer::create_buffer(std::span<std::int16_t const> Samples, std::int32_t Rate,
                                             std::string& Error)
{
    // OpenAL takes the byte count as a signed integer, so a longer sound could not be passed on
    // correctly.
    if (Samples.size_bytes() > static_cast<std::size_t>(std::numeric_limits<ALsizei>::max()))
    {
        Error = "sound too long";
        return sound_buffer::no_device_buffer;
    }
    // judged by the outcome, so that an error left over from elsewhere is not taken for this one
    ALuint id = 0;
    alGenBuffers(1, &id);
    if (id == 0 || alIsBuffer(id) != AL_TRUE)
    {
        Error = error_name(alGetError());
        return sound_buffer::no_device_buffer;
    }
    alBufferData(id, AL_FORMAT_MONO16, Samples.data(), static_cast<ALsizei>(Samples.size_bytes()), Rate);
    ALint size = -1;
    alGetBufferi(id, AL_SIZE, &size);
    // A size that differs from what was sent means the upload failed; the new buffer is then
    // deleted so that it does not leak.
    if (size != static_cast<ALint>(Samples.size_bytes()))
    {
        Error = error_name(alGetError());
        alDeleteBuffers(1, &id);
        return sound_buffer::no_device_buffer;
    }
    return id;
}

void openal_renderer::delete_buffer(std::uint32_t Id)
{
    alDeleteBuffers(1, &Id);
}

// --- emitters' lifetime -------------------------------------------------------------------------------------------

ALuint openal_renderer::take_source()
{
    // Tries the cheapest way first: a released source, then a new one while the limit allows, then
    // one taken from a playing emitter. The result may be none.
    if (!m_freesources.empty())
    {
        ALuint const source = m_freesources.back();
        m_freesources.pop_back();
        return source;
    }
    if (m_sources.size() < m_sourcelimit)
    {
        ALuint source = 0;
        alGenSources(1, &source);
        if (source != 0 && alIsSource(source) == AL_TRUE)
        {
            // Holds every source ever generated, free or in use; its size is checked against the
            // limit and shutdown deletes from it.
            m_sources.push_back(source);
            return source;
        }
    }
    return steal_source();
}

// Takes the source of the playing single-buffer emitter that is farthest away in proportion to its
// range. The score is range squared over squared distance plus one: a range of 10 m scores 0.25 at
// 20 m and 3.8 at 5 m. Only scores below 1 are given up, so sounds with a range of -1, which score
// the maximum, keep their source.
ALuint openal_renderer::steal_source()
{
    auto victim = m_emitters.end();
    float lowest = std::numeric_limits<float>::max();
    for (auto emitter = m_emitters.begin(); emitter != m_emitters.end(); ++emitter)
    {
        if (emitter->source == openal_emitter::none || emitter->multi_buffer || !emitter->playing)
        {
            continue;
        }
        float const score = emitter->range == -1.f
                                ? std::numeric_limits<float>::max()
                                : emitter->range * emitter->range /
                                      (glm::dot(emitter->relative_position, emitter->relative_position) + 1.f);
        if (victim == m_emitters.end() || score < lowest)
        {
            victim = emitter;
            lowest = score;
        }
    }
    if (victim == m_emitters.end() || lowest >= 1.f)
    {
        // every candidate is within its range
        return openal_emitter::none;
    }
    // Stopping first makes the update that follows see the emitter as not playing.
    victim->stop();
    // lets its source give up what it counted as playing
    victim->update(0.0, m_listenervelocity);
    victim->clear();
    // Read before the erase, which destroys the emitter.
    ALuint const source = victim->source;
    m_emitters.erase(victim);
    return source;
}

void openal_renderer::insert(std::span<buffer_handle const> Buffers, sound_source& Source,
                             std::span<std::int32_t const> Sequence)
{
    if (!m_ready)
    {
        return;
    }
    openal_emitter emitter(*this);
    // May be none. The emitter is listed all the same, so that its sound source learns of the
    // failure through the result of sync_with; as it cannot play, the next update removes it.
    emitter.source = take_source();
    if (emitter.source != openal_emitter::none)
    {
        // A reused source still carries the values of its previous sound.
        alSourcef(emitter.source, AL_PITCH, 1.f);
        alSourcef(emitter.source, AL_GAIN, 1.f);
        alSource3f(emitter.source, AL_POSITION, 0.f, 0.f, 0.f);
        alSource3f(emitter.source, AL_VELOCITY, 0.f, 0.f, 0.f);
    }
    emitter.sound = &Source;
    emitter.sequence.assign(Sequence.begin(), Sequence.end());

    std::vector<ALuint> buffers;
    for (auto const handle : Buffers)
    {
        auto const id = m_buffers.buffer(handle).id;
        if (id != sound_buffer::no_device_buffer)
        {
            buffers.push_back(id);
        }
    }
    // Counts only pieces that have a device buffer. The flag selects the fixed cut-off and
    // protects the emitter from being stolen.
    emitter.multi_buffer = buffers.size() > 1;
    if (emitter.source != openal_emitter::none && !buffers.empty())
    {
        alSourceQueueBuffers(emitter.source, static_cast<ALsizei>(buffers.size()), buffers.data());
        alSourceRewind(emitter.source);
        ALint offset = 0;
        auto const piece = emitter.sequence.empty() ? sound_source::main_piece : emitter.sequence.front();
        // Only a lone main sound starts part-way in; opening and closing pieces play from their
        // beginning. An empty sequence counts as a main piece.
        if (Source.start_offset() != 0.f && buffers.size() == 1 && piece != sound_source::begin_piece &&
            piece != sound_source::end_piece)
        {
            ALint size = 0;
            alGetBufferi(buffers.front(), AL_SIZE, &size);
            offset = static_cast<ALint>(size / 2 * Source.start_offset());
        }
        alSourcei(emitter.source, AL_SAMPLE_OFFSET, offset);
    }
    m_emitters.push_back(std::move(emitter));
}

void openal_renderer::erase(sound_source const& Source)
{
    for (auto emitter = m_emitters.begin(); emitter != m_emitters.end();)
    {
        emitter = emitter->sound == &Source ? release(emitter) : std::next(emitter);
    }
}

// Clears the emitter before freeing its source, so the free list holds only sources with emptied
// queues. Returns the next emitter, which lets callers erase while iterating.
std::list<openal_emitter>::iterator openal_renderer::release(std::list<openal_emitter>::iterator Emitter)
{
    Emitter->clear();
    if (Emitter->source != openal_emitter::none)
    {
        m_freesources.push_back(Emitter->source);
    }
    return m_emitters.erase(Emitter);
}

// --- the frame ----------------------------------------------------------------------------------------------------

void openal_renderer::update(double Time_step)
{
    if (!m_ready)
    {
        return;
    }
    // OpenAL keeps the first error until it is read, so this reports what went wrong since the
    // last read, wherever it happened.
    if (auto const error = alGetError(); error != AL_NO_ERROR)
    {
        write_error_log(std::string("sound: al error: ") + error_name(error), log_type::generic);
    }
    // A pause returns before the emitters are updated: newly inserted sounds wait, and a pending
    // volume change keeps its flag until time runs again.
    if (Time_step == 0.0)
    {
        if (m_devicepause != nullptr)
        {
            m_devicepause(m_device);
        }
        return;
    }
    if (m_deviceresume != nullptr)
    {
        m_deviceresume(m_device);
    }
    alListenerf(AL_GAIN, Global.sound_volume);
    place_listener(Time_step);

    for (auto emitter = m_emitters.begin(); emitter != m_emitters.end();)
    {
        emitter->update(Time_step, m_listenervelocity);
        // Judged after the sound source had its turn, so a new emitter survives if it was started
        // there.
        emitter = emitter->playing ? std::next(emitter) : release(emitter);
    }
    audio::volume_changed = false;

    if (m_deferupdates != nullptr)
    {
        // what the simulation changes until the next frame reaches the device at once
        m_processupdates();
        m_deferupdates();
    }
}

// Derives the listener's orientation, position and velocity from the camera and the head. The
// camera rotation turns world into view directions, so its transpose brings the head offset into
// the world, and the rows of the combined matrix are the view axes: the negated third row looks
// ahead, the second points up.
void openal_renderer::place_listener(double Time_step)
{
    glm::dmat3 const camera = Global.camera.rotation;
    glm::dmat3 const head = glm::dmat3(Global.head_rotation);
    glm::dvec3 const position = Global.camera.position + glm::transpose(camera) * glm::dvec3(Global.head_offset);
    glm::dmat3 const orientation = camera * glm::inverse(head);
    glm::vec3 const at = -glm::vec3(glm::row(orientation, 2));
    glm::vec3 const up = glm::vec3(glm::row(orientation, 1));
    ALfloat const vectors[] = {at.x, at.y, at.z, up.x, up.y, up.z};
    alListenerfv(AL_ORIENTATION, vectors);

    if (Time_step <= 0.0)
    {
        return;
    }
    glm::dvec3 delta = position - m_listenerposition;
    // Stored before the movement is discarded below, so the next frame measures from the new place
    // and a jump counts only once.
    m_listenerposition = position;
    // a change of view is no movement of the listener
    bool const leaning_out = audio::Listener.leaning_out;
    std::int32_t const cab = audio::Listener.cab;
    if (freefly != m_freefly || leaning_out != m_leaningout || cab != m_cab)
    {
        m_freefly = freefly;
        m_leaningout = leaning_out;
        m_cab = cab;
        delta = glm::dvec3(0.0);
    }
    if (glm::length(delta) > listener_jump)
    {
        delta = glm::dvec3(0.0);
    }
    // Moving 5 m in 0.02 s would be 250 m/s and is shortened to 69.4 m/s.
    m_listenervelocity = glm::vec3(limited(delta / Time_step));
    alListener3f(AL_VELOCITY, m_listenervelocity.x, m_listenervelocity.y, m_listenervelocity.z);
}

// --- the program's renderer ---------------------------------------------------------------------------------------

namespace audio
{

// Created on first use and never deleted, so it stays valid while static objects are destroyed at
// exit; its destructor therefore does not run.
openal_renderer& program_renderer()
{
    static auto* const renderer = new openal_renderer;
    return *renderer;
}

} // namespace audio

namespace
{

// Closes the program's device when the process exits normally.
struct device_closer
{
    ~device_closer() { audio::program_renderer().shutdown(); }
};

// Exists only for its destructor, which shuts down the renderer that is never deleted. If nothing
// used the renderer before, it is created here and the shutdown returns at once.
device_closer const closer;

} // namespace
