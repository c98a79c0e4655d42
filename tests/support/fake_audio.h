// An audio renderer for tests, installed while the object lives: it keeps its own bank of decoded sounds (whose
// uploads it records) and makes emitters that act like device sources without a device. The test moves the
// "device" along: an emitter's finish() ends its current piece, and frame() refreshes every emitter from its device
// state, hands it to its sound_source and drops the ones that no longer play, once a frame as the real renderer does.
// It logs per sound what was heard: every emitter started, with the sound's pitch and gain at that moment, and every
// emitter stopped.
#pragma once

#include <cstdint>
#include <list>
#include <span>
#include <string>
#include <vector>

#include "audio/audio_renderer.h"
#include "audio/sound_source.h"

// One entry of the renderer's log.
struct sound_log_entry
{
    enum kind_type
    {
        play, // an emitter started
        stop, // a playing emitter was stopped
    };
    sound_source const* sound{nullptr};
    kind_type kind{play};
    std::vector<std::int32_t> sequence; // the pieces of the emitter
    float pitch{0.f};                   // the sound's, as the emitter was made
    float gain{0.f};
};

class fake_emitter final : public audio_emitter
{
public:
    void set_looping(bool Looping) override { looping = Looping; }
    void set_range(float Range) override { range = Range; }
    void set_pitch_variation(float Multiplier) override { pitch_variation = Multiplier; }
    void sync_with(sound_properties const& Properties) override
    {
        synced.push_back(Properties);
        result = next_result;
        if (result == out_of_reach)
        {
            stop();
        }
    }
    void play() override
    {
        ++starts;
        device_playing = next_result == applied;
        playing = device_playing;
    }
    void stop() override
    {
        ++stops;
        if (log != nullptr && device_playing)
        {
            log->push_back({sound, sound_log_entry::stop, {sequence.begin(), sequence.end()}, 0.f, 0.f});
        }
        device_playing = false;
        playing = false;
    }

    // The device ends the piece it plays: a looping last piece goes on, anything else moves to the next piece or
    // ends the emitter.
    void finish()
    {
        if (looping && finished + 1 >= static_cast<int>(sequence.size()))
        {
            return;
        }
        ++finished;
        if (finished >= static_cast<int>(sequence.size()))
        {
            device_playing = false;
        }
    }

    sound_source* sound{nullptr};
    std::vector<sound_log_entry>* log{nullptr};
    std::vector<buffer_handle> buffers;
    std::vector<sound_properties> synced;
    bool looping{false};
    float range{0.f};
    float pitch_variation{0.f};
    int starts{0};
    int stops{0};
    int finished{0}; // pieces the device has finished and not yet handed back
    bool device_playing{false};
    std::int32_t next_result{applied}; // what sync_with answers
};

class fake_audio_renderer final : public audio_renderer, public buffer_device
{
public:
    fake_audio_renderer() { audio::install_renderer(this); }
    ~fake_audio_renderer() override { audio::install_renderer(nullptr); }
    fake_audio_renderer(fake_audio_renderer const&) = delete;
    fake_audio_renderer& operator=(fake_audio_renderer const&) = delete;

    buffer_handle fetch_buffer(std::string const& Name) override { return bank.fetch(Name); }
    sound_buffer const& buffer(buffer_handle Handle) const override { return bank.buffer(Handle); }
    void insert(std::span<buffer_handle const> Buffers, sound_source& Source,
                std::span<std::int32_t const> Sequence) override
    {
        auto& emitter = emitters.emplace_back();
        emitter.sound = &Source;
        emitter.log = &log;
        log.push_back(
            {&Source, sound_log_entry::play, {Sequence.begin(), Sequence.end()}, Source.get_pitch(), Source.get_gain()});
        emitter.buffers.assign(Buffers.begin(), Buffers.end());
        emitter.sequence.assign(Sequence.begin(), Sequence.end());
    }
    void erase(sound_source const& Source) override
    {
        emitters.remove_if([&](fake_emitter const& Emitter) { return Emitter.sound == &Source; });
    }

    std::uint32_t create_buffer(std::span<std::int16_t const> Samples, std::int32_t Rate, std::string& Error) override
    {
        if (fail_uploads)
        {
            Error = "out of buffers";
            return sound_buffer::no_device_buffer;
        }
        uploads.push_back({std::vector<std::int16_t>(Samples.begin(), Samples.end()), Rate});
        return static_cast<std::uint32_t>(uploads.size());
    }
    void delete_buffer(std::uint32_t) override {}

    // One frame of the renderer.
    void frame()
    {
        for (auto emitter = emitters.begin(); emitter != emitters.end();)
        {
            emitter->advanced = false;
            emitter->processed = emitter->finished;
            while (emitter->processed > 0 && emitter->sequence.size() > 1)
            {
                emitter->sequence.pop_front();
                --emitter->processed;
                --emitter->finished;
                emitter->advanced = true;
            }
            emitter->playing = emitter->device_playing;
            emitter->sound->update(*emitter);
            emitter = emitter->playing ? std::next(emitter) : emitters.erase(emitter);
        }
    }

    // The emitters whose sequence is exactly the pieces.
    std::vector<fake_emitter*> playing(std::vector<std::int32_t> const& Sequence)
    {
        std::vector<fake_emitter*> found;
        for (auto& emitter : emitters)
        {
            if (std::vector<std::int32_t>(emitter.sequence.begin(), emitter.sequence.end()) == Sequence)
            {
                found.push_back(&emitter);
            }
        }
        return found;
    }

    // The emitters started for the sound, end pieces left out: how often it was played.
    int plays(sound_source const& Sound) const
    {
        int count = 0;
        for (auto const& entry : log)
        {
            count += (entry.sound == &Sound && entry.kind == sound_log_entry::play &&
                      entry.sequence.front() != sound_source::end_piece)
                         ? 1
                         : 0;
        }
        return count;
    }
    // The last start of the sound; none when it never started.
    sound_log_entry const* last_play(sound_source const& Sound) const
    {
        for (auto entry = log.rbegin(); entry != log.rend(); ++entry)
        {
            if (entry->sound == &Sound && entry->kind == sound_log_entry::play)
            {
                return &*entry;
            }
        }
        return nullptr;
    }
    // Whether a live emitter of the sound loops (known once a frame has started it).
    bool looping(sound_source const& Sound) const
    {
        for (auto const& emitter : emitters)
        {
            if (emitter.sound == &Sound && emitter.looping)
            {
                return true;
            }
        }
        return false;
    }

    struct upload
    {
        std::vector<std::int16_t> samples;
        std::int32_t rate;
    };

    std::list<fake_emitter> emitters;
    std::vector<sound_log_entry> log;
    std::vector<upload> uploads;
    bool fail_uploads{false};
    sound_buffer_bank bank{this};
};
