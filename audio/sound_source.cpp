/*
 * Reads sound definitions, starts and stops their pieces, and steers the emitters that play them.
 * A source plays either fixed pieces (begin, main, end) or, without a main piece, a set of pitch
 * pieces chosen by the current pitch. Starting hands a sequence of pieces to the renderer;
 * stopping mostly raises a request, which update() carries out emitter by emitter. The playing
 * counters of the pieces tie the two sides together: a piece is counted when its turn in a
 * sequence comes and taken off when it ends, is stopped or fails.
 */
#include "audio/sound_source.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <ostream>
#include <stdexcept>

#include <glm/geometric.hpp>

#include "audio/sound_hooks.h"
#include "audio/sound_transcripts.h"
#include "core/globals.h"
#include "core/log.h"
#include "core/parser.h"
#include "core/random.h"
#include "core/utilities.h"

namespace
{

constexpr char const* name_breaks = "\n\r\t ,;";
constexpr char const* key_breaks = "\n\r\t  ,;[]";
constexpr char const* value_breaks = "\n\r\t ;";
// no source with a distance limit starts beyond 2750 m
constexpr double farthest_start_squared = 2750.0 * 2750.0;

float read_number(cParser& Input)
{
    float value = 0.f;
    Input.fetchTokens(1, true, name_breaks);
    Input.takeFloat(value);
    return value;
}

constexpr char const* number_characters = "-1234567890";

bool has_key_number(std::string const& Key)
{
    return Key.find_first_of(number_characters) != std::string::npos;
}

// The integer of a key such as "sound45:" or "pitch-5:": the run of characters from "-1234567890" that begins at
// the first of them. Nothing when the key has none or the run is no integer.
std::optional<std::int32_t> key_number(std::string const& Key)
{
    // In "sound45:" the run covers positions 5 and 6 and gives 45; in "pitch-5:" the sign belongs
    // to the run and the result is -5. A number beyond 32 bits gives nothing.
    auto const first = Key.find_first_of(number_characters);
    if (first == std::string::npos)
    {
        return std::nullopt;
    }
    // When the digits reach the end of the key the search answers npos, which the minimum turns
    // into the key's length.
    auto const last = std::min(Key.find_first_not_of(number_characters, first), Key.size());
    std::int32_t number = 0;
    auto const [end, error] = std::from_chars(Key.data() + first, Key.data() + last, number);
    if (error != std::errc())
    {
        return std::nullopt;
    }
    return number;
}

// A share between 0 and 1 of the way from a to b that p has gone; a gap of nothing is passed once p reaches it.
double share(double P, double A, double B)
{
    // Two pieces at the same threshold would otherwise divide by zero. With a real gap, 45 between
    // 30 and 60 gives 0.5.
    if (B == A)
    {
        return P >= A ? 1.0 : 0.0;
    }
    return std::clamp((P - A) / (B - A), 0.0, 1.0);
}

// A pitch-set piece travels in the same integer as the fixed piece numbers: its index in
// m_soundchunks with pitch_set_bit set. The index refers to the sorted order, so it holds only
// once finish_pitch_set() has run.
bool is_pitch_piece(std::int32_t Piece)
{
    return (static_cast<std::uint32_t>(Piece) & sound_source::pitch_set_bit) != 0;
}

std::size_t pitch_index(std::int32_t Piece)
{
    return static_cast<std::uint32_t>(Piece) & ~sound_source::pitch_set_bit;
}

std::int32_t pitch_piece(std::size_t Index)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(Index) | sound_source::pitch_set_bit);
}

} // namespace

sound_source::sound_source(sound_placement Placement, float Range) : m_placement(Placement), m_range(Range) {}

sound_source::~sound_source()
{
    // Emitters hold a plain pointer to their source, so they have to be gone before the source is.
    audio::renderer().erase(*this);
}

// --- reading ------------------------------------------------------------------------------------------------------

sound_source& sound_source::deserialize(cParser& Input, int Legacy_kind, int Legacy_flags, int Top_percent)
{
    bool const discard = Input.discardQueued();
    Input.fetchTokens(1, true, name_breaks);
    std::string first;
    Input.takeString(first);
    // Anything but an opening brace is already the first file name of the short form, so it is
    // passed on instead of being read again.
    if (first == "{")
    {
        read_block(Input, Top_percent);
    }
    else
    {
        // the values that follow the names may be read a few at a time
        Input.setDiscardQueued(false);
        read_inline(Input, first, Legacy_kind, Legacy_flags);
        Input.setDiscardQueued(discard);
    }
    // a begin or end piece that is the main piece itself would be heard twice
    if (m_soundbegin.buffer == m_soundmain.buffer)
    {
        m_soundbegin.buffer = 0;
    }
    if (m_soundend.buffer == m_soundmain.buffer)
    {
        m_soundend.buffer = 0;
    }
    return *this;
}

sound_source& sound_source::deserialize_string(std::string const& Text, int Legacy_kind, int Legacy_flags)
{
    cParser input(Text, cParser::buffer_TEXT);
    return deserialize(input, Legacy_kind, Legacy_flags);
}

void sound_source::read_inline(cParser& Input, std::string const& First, int Legacy_kind, int Legacy_flags)
{
    // the first name is the token already taken; a random choice begins with it
    std::string first = First;
    if (first == "[")
    {
        // The bracket goes back into the input so that the choice is read whole, from its opening
        // bracket on.
        Input.insertText(first);
        first = read_token_or_random_choice(Input, name_breaks);
    }
    replace_slashes(first);
    // Kind 1 names three files in the order begin, main, end; any other kind names just the main
    // piece.
    if (Legacy_kind == 1)
    {
        m_soundbegin.buffer = fetch(first);
        m_soundmain.buffer = fetch(read_token_or_random_choice(Input, name_breaks));
        m_soundend.buffer = fetch(read_token_or_random_choice(Input, name_breaks));
    }
    else
    {
        m_soundmain.buffer = fetch(first);
    }
    // The flags say which numbers follow the names, in this fixed order: bit 1 a range, bit 2 the
    // amplitude pair, bit 4 the frequency pair. Flags of 5 thus read a range and then the two
    // frequency values. Values that are not there leave the fields as they were.
    if ((Legacy_flags & 1) != 0 && Input.fetchTokens(1, false, value_breaks))
    {
        Input.takeFloat(m_range);
    }
    if ((Legacy_flags & 2) != 0 && Input.fetchTokens(2, false, value_breaks))
    {
        Input.takeFloat(amplitude_factor).takeFloat(amplitude_offset);
    }
    if ((Legacy_flags & 4) != 0 && Input.fetchTokens(2, false, value_breaks))
    {
        Input.takeFloat(frequency_factor).takeFloat(frequency_offset);
    }
}

void sound_source::read_block(cParser& Input, int Top_percent)
{
    for (auto key = Input.readString(true, key_breaks); !key.empty() && key != "}";
         key = Input.readString(true, key_breaks))
    {
        read_property(Input, key);
    }
    // The windows are worked out after the whole block, since pieces may come in any order and
    // "crossfade:" may follow them.
    finish_pitch_set(Top_percent);
}

// The exact keys starting with "sound" are compared before the general "sound" prefix, and
// "pitchvariation:" before the "pitch" prefix; in the other order the prefixes would swallow them.
// A key that matches nothing is passed over without taking a value.
void sound_source::read_property(cParser& Input, std::string const& Key)
{
    auto const file = [&]() { return fetch(read_token_or_random_choice(Input, name_breaks)); };
    if (Key == "soundmain:")
    {
        m_soundmain.buffer = file();
    }
    else if (Key == "soundset:")
    {
        // begin|main|end in one token
        cParser names(read_token_or_random_choice(Input, name_breaks), cParser::buffer_TEXT);
        m_soundbegin.buffer = fetch(names.readString(true, "|"));
        m_soundmain.buffer = fetch(names.readString(true, "|"));
        m_soundend.buffer = fetch(names.readString(true, "|"));
    }
    else if (Key == "soundbegin:")
    {
        m_soundbegin.buffer = file();
    }
    else if (Key == "soundend:")
    {
        m_soundend.buffer = file();
    }
    else if (Key == "soundproofing:")
    {
        // power ratios by listener location; the gains are their square roots, and -1 leaves the vehicle's own
        std::array<float, 6> values;
        values.fill(-1.f);
        Input.fetchTokens(6, false, key_breaks);
        for (auto& value : values)
        {
            Input.takeFloat(value);
            // -1 has to stay out of the clamp, which would turn it into 0 and silence the sound at
            // that location. A ratio of 0.25 becomes a gain of 0.5.
            if (value != -1.f)
            {
                value = std::sqrt(std::clamp(value, 0.f, 1.f));
            }
        }
        m_soundproofing = values;
    }
    else if (Key.starts_with("sound"))
    {
        // a piece of the pitch set, at the threshold the key gives; a run such as a lone "-" makes no piece
        if (!has_key_number(Key))
        {
            return;
        }
        // The file name is taken before the key's number is judged, so that a key whose number is
        // unusable still uses up its value.
        auto const buffer = file();
        if (auto const threshold = key_number(Key))
        {
            pitch_chunk piece;
            piece.buffer = buffer;
            piece.threshold = *threshold;
            m_soundchunks.push_back(piece);
        }
    }
    else if (Key == "pitchvariation:")
    {
        // 0.1 gives a spread of 5 and so a factor between 0.95 and 1.05, drawn once while reading.
        // No spread is stored as 1 and not as 0, because play() takes 0 to mean that no factor has
        // been drawn yet.
        float const spread = std::clamp(read_number(Input), 0.f, 1.f) * 100.f * 0.5f;
        m_pitchvariation =
            spread == 0.f ? 1.f : static_cast<float>(random_between_local(100.0 - spread, 100.0 + spread) * 0.01);
    }
    else if (Key == "startoffset:")
    {
        m_startoffset = std::clamp(read_number(Input), 0.f, 1.f);
    }
    else if (Key.starts_with("pitch"))
    {
        // the recorded pitch of the pitch-set piece at the key's threshold
        if (!has_key_number(Key))
        {
            return;
        }
        float const value = read_number(Input);
        auto const threshold = key_number(Key);
        if (!threshold)
        {
            return;
        }
        // The piece must already have been read: a pitch given ahead of its sound is taken from
        // the input and dropped. Among pieces with the same threshold the first one read gets the
        // pitch.
        auto const piece = std::find_if(m_soundchunks.begin(), m_soundchunks.end(),
                                        [&](pitch_chunk const& Piece) { return Piece.threshold == *threshold; });
        if (piece != m_soundchunks.end())
        {
            // blended() divides by this value, so zero, negative and non-number pitches become 1.
            piece->pitch = value > 0.f ? value : 1.f;
        }
    }
    else if (Key == "crossfade:")
    {
        m_crossfaderange = std::clamp(string_to_int_or(Input.readString(true, value_breaks), 0), 0, 100);
    }
    else if (Key == "placement:")
    {
        auto const word = Input.readString(true, name_breaks);
        if (word == "internal")
        {
            m_placement = sound_placement::internal;
        }
        else if (word == "engine")
        {
            m_placement = sound_placement::engine;
        }
        else if (word == "external")
        {
            m_placement = sound_placement::external;
        }
        else if (word == "custom")
        {
            m_placement = sound_placement::custom;
        }
        else if (word == "general")
        {
            m_placement = sound_placement::general;
        }
    }
    else if (Key == "offset:")
    {
        Input.fetchTokens(3, true, key_breaks);
        Input.takeFloat(m_offset.x).takeFloat(m_offset.y).takeFloat(m_offset.z);
    }
    else if (Key == "frequencyfactor:")
    {
        frequency_factor = read_number(Input);
    }
    else if (Key == "frequencyoffset:")
    {
        frequency_offset = read_number(Input);
    }
    else if (Key == "amplitudefactor:")
    {
        amplitude_factor = read_number(Input);
    }
    else if (Key == "amplitudeoffset:")
    {
        amplitude_offset = read_number(Input);
    }
    else if (Key == "range:")
    {
        m_range = read_number(Input);
    }
}

// Sorts the pieces by threshold and gives each the window of percentages in which it sounds.
// Thresholds 20 and 60 with a crossfade of 50 and a top of 100 give the first piece the window 20
// to 60 and the second 60 - 40 x 0.5 = 40 to 100, so both sound between 40 and 60. Without a
// crossfade the windows just touch.
void sound_source::finish_pitch_set(int Top_percent)
{
    if (m_soundchunks.empty())
    {
        return;
    }
    // A stable sort keeps pieces of equal threshold in the order they were read.
    std::stable_sort(m_soundchunks.begin(), m_soundchunks.end(),
                     [](pitch_chunk const& Left, pitch_chunk const& Right)
                     { return Left.threshold < Right.threshold; });
    // thresholds are taken as doubles, so that no difference of two can overflow
    auto const threshold = [&](std::size_t Index) { return static_cast<double>(m_soundchunks[Index].threshold); };
    m_soundchunks.front().fade_in = static_cast<float>(std::max(threshold(0), 0.0));
    for (std::size_t i = 0; i < m_soundchunks.size(); ++i)
    {
        if (i + 1 < m_soundchunks.size())
        {
            m_soundchunks[i].fade_out = static_cast<float>(threshold(i + 1));
        }
        if (i > 0)
        {
            m_soundchunks[i].fade_in =
                static_cast<float>(threshold(i) - (threshold(i) - threshold(i - 1)) * m_crossfaderange * 0.01);
        }
    }
    // The last window ends at the top percentage, or at the piece's own threshold if that lies
    // higher.
    m_soundchunks.back().fade_out =
        static_cast<float>(std::max<double>(Top_percent, threshold(m_soundchunks.size() - 1)));
    // A set in which no file was found counts as having no sound, so empty() and update() can pass
    // it over without looking at the pieces.
    m_soundchunksempty = std::none_of(m_soundchunks.begin(), m_soundchunks.end(),
                                      [](pitch_chunk const& Piece) { return Piece.buffer != 0; });
}

buffer_handle sound_source::fetch(std::string const& Name)
{
    // An empty name means that no piece is wanted and is not reported as a bad file.
    if (Name.empty())
    {
        return 0;
    }
    try
    {
        return audio::renderer().fetch_buffer(Name);
    }
    catch (std::runtime_error const& Error)
    {
        // a broken file leaves its piece silent; the definition and its loader go on
        write_error_log("Bad file: failed to load audio file \"" + Name + "\" (" + Error.what() + ")", log_type::file);
        return 0;
    }
}

sound_source& sound_source::copy_sounds(sound_source const& Other)
{
    // Counters start at 0 because the other source's emitters do not report to this one. A copied
    // count would have no emitter here to take it off, and is_playing() would stay true.
    m_soundbegin = {Other.m_soundbegin.buffer, 0};
    m_soundmain = {Other.m_soundmain.buffer, 0};
    m_soundend = {Other.m_soundend.buffer, 0};
    m_soundchunks = Other.m_soundchunks;
    for (auto& piece : m_soundchunks)
    {
        piece.playing = 0;
    }
    m_soundchunksempty = Other.m_soundchunksempty;
    return *this;
}

// --- playing ------------------------------------------------------------------------------------------------------

void sound_source::play(std::uint32_t Flags)
{
    if (!Global.soundenabled || empty())
    {
        return;
    }
    // Stored before the distance test, so that replay_looping_event() can later start a sound that
    // is out of reach now.
    m_flags = Flags;
    if (m_range != -1.f)
    {
        glm::dvec3 const distance = location() - Global.camera.position;
        // A range of 50 is heard from up to 250 m; a range of 1000 would reach 5000 m and is held
        // to 2750 m. The sign does not matter here, and -1 has skipped the test altogether.
        double const reach = 5.0 * std::abs(m_range);
        if (glm::dot(distance, distance) > std::min(reach * reach, farthest_start_squared))
        {
            // a looping sound that comes into hearing later resumes with its main piece
            m_playbeginning = false;
            return;
        }
    }
    // Without a variation from the definition, a factor within 2.5 percent of 1 is drawn at the
    // first start within reach and then kept.
    if (m_pitchvariation == 0.f)
    {
        m_pitchvariation = static_cast<float>(random_between_local(97.5, 102.5) * 0.01);
    }
    m_properties.category = m_owner != nullptr ? 1 : (m_range < 0.f ? 3 : 2);
    if (m_soundmain.buffer == 0)
    {
        play_combined();
        return;
    }
    if (!is_playing())
    {
        // Begin and main go out as one sequence on one emitter, so the main piece follows the
        // begin piece. The flag stays down until stop() raises it, which keeps the begin piece to
        // one hearing per start.
        if (m_playbeginning && m_soundbegin.buffer != 0)
        {
            insert({begin_piece, main_piece});
            m_playbeginning = false;
        }
        else
        {
            insert({main_piece});
        }
        return;
    }
    // one-shot sounds may overlap
    if ((m_flags & (looping | exclusive)) == 0 && m_soundbegin.buffer == 0)
    {
        insert({main_piece});
    }
}

void sound_source::play_combined()
{
    float const percent = pitch_percent();
    // For a percentage of 0 or more the windows open in ascending order, so the loop can end at
    // the first one not yet open. With windows 20 to 60 and 40 to 100, a percentage of 50 starts
    // both pieces.
    for (std::size_t i = 0; i < m_soundchunks.size() && m_soundchunks[i].fade_in <= percent; ++i)
    {
        auto const& piece = m_soundchunks[i];
        // The end of a window is exclusive, matching the test in update_combined(). A looping or
        // exclusive piece is not started again while it is counted as playing; one-shot pieces may
        // overlap.
        if (percent >= piece.fade_out || piece.buffer == 0 ||
            ((m_flags & (looping | exclusive)) != 0 && piece.playing > 0))
        {
            continue;
        }
        if (i > 0 || m_soundbegin.buffer == 0)
        {
            insert({pitch_piece(i)});
        }
        else if (m_soundbegin.playing == 0)
        {
            if (m_playbeginning)
            {
                insert({begin_piece, pitch_piece(0)});
                m_playbeginning = false;
            }
            else
            {
                insert({pitch_piece(0)});
            }
        }
    }
}

void sound_source::stop(bool Skip_end)
{
    // Reset even when nothing plays, so that a looping sound waiting out of reach is also
    // forgotten and its next start has the begin piece again.
    m_playbeginning = true;
    m_flags = 0;
    if (!is_playing())
    {
        return;
    }
    // Only a request: the emitters are stopped at their next update, and the end piece gets an
    // emitter of its own meanwhile. At most two end pieces sound at once.
    m_stop = true;
    if (!Skip_end && m_soundend.buffer != 0 && m_soundend.playing < 2)
    {
        insert({end_piece});
    }
}

void sound_source::replay_looping_event()
{
    // Both flags are needed, and stop() clears them, so a stopped sound is not brought back.
    if ((m_flags & (looping | event)) == (looping | event))
    {
        play(m_flags);
    }
}

// Counts the first piece alone; the second is counted when the emitter moves on to it. The array
// limits a sequence to two pieces, and chunk() is dereferenced unchecked, so callers must pass
// pieces that exist.
void sound_source::insert(std::initializer_list<std::int32_t> Sequence)
{
    update_counter(*Sequence.begin(), 1);
    std::array<buffer_handle, 2> buffers{};
    std::size_t count = 0;
    for (auto const piece : Sequence)
    {
        buffers[count++] = chunk(piece)->buffer;
    }
    audio::renderer().insert(std::span(buffers.data(), count), *this, std::span(Sequence.begin(), Sequence.size()));
}

// --- the emitters' updates ----------------------------------------------------------------------------------------

namespace
{

// The piece the emitter plays; past the end of its sequence, the last one.
std::int32_t current_piece(audio_emitter const& Emitter)
{
    // A negative count of processed buffers is read as the first piece, while finished() does not
    // take it for an end. The sequence must not be empty.
    auto const index = static_cast<std::size_t>(std::max(Emitter.processed, 0));
    return index < Emitter.sequence.size() ? Emitter.sequence[index] : Emitter.sequence.back();
}

bool finished(audio_emitter const& Emitter)
{
    return Emitter.processed >= 0 && static_cast<std::size_t>(Emitter.processed) >= Emitter.sequence.size();
}

} // namespace

void sound_source::update(audio_emitter& Emitter)
{
    // Raised again at each update while the vehicle is off its track, so a sound started there is
    // stopped too.
    if (m_owner != nullptr && !audio::on_track(*m_owner))
    {
        m_stop = true;
    }
    // a source with a main piece plays its fixed pieces; one with a pitch set that sounds, its pitch set
    bool const basic = m_soundmain.buffer != 0;
    if (Emitter.sequence.empty() || (!basic && m_soundchunksempty))
    {
        return;
    }
    auto const current = current_piece(Emitter);
    if (!Emitter.playing)
    {
        // An emitter that is silent has either played out its sequence or not been started yet;
        // the position in the sequence tells which.
        if (finished(Emitter))
        {
            release_finished(Emitter);
        }
        else
        {
            // Looping applies to the main or pitch piece alone. A looping begin piece would keep
            // the sequence from moving on.
            bool const loop = (m_flags & looping) != 0 && (basic ? current == main_piece : is_pitch_piece(current));
            start(Emitter, current, loop);
        }
        return;
    }
    if (basic)
    {
        update_basic(Emitter, current);
    }
    else
    {
        update_combined(Emitter, current);
    }
}

void sound_source::update_basic(audio_emitter& Emitter, std::int32_t Current)
{
    if (m_soundbegin.buffer != 0 && Emitter.advanced)
    {
        // the begin piece has just ended
        if (Current == main_piece)
        {
            // The count passes from the begin piece to the main one, and looping, left off by
            // start() for the begin piece, is set now.
            update_counter(begin_piece, -1);
            update_counter(main_piece, 1);
            Emitter.set_looping((m_flags & looping) != 0);
        }
        else
        {
            update_counter(Current, 1);
            Emitter.set_looping(false);
        }
    }
    // The end piece is exempt, because stop() itself started it and it is meant to play out.
    if (m_stop && Current != end_piece)
    {
        stop_emitter(Emitter, Current);
        return;
    }
    sync(Emitter, Current);
}

void sound_source::update_combined(audio_emitter& Emitter, std::int32_t Current)
{
    if (m_soundbegin.buffer != 0 && Emitter.advanced)
    {
        // the begin piece has just ended; the pitch-set piece after it loops
        update_counter(begin_piece, -1);
        update_counter(Current, 1);
        Emitter.set_looping(true);
    }
    if (m_stop && Current != end_piece)
    {
        stop_emitter(Emitter, Current);
        return;
    }
    if (is_pitch_piece(Current) && pitch_index(Current) < m_soundchunks.size() &&
        (m_flags & (looping | exclusive)) != 0)
    {
        auto const& piece = m_soundchunks[pitch_index(Current)];
        float const percent = pitch_percent();
        // A looping or exclusive piece ends as soon as the pitch leaves its window, for example
        // below 40 in a window of 40 to 100; one-shot pieces are left to finish. Starting the
        // piece of the new window is up to the next play().
        if (percent < piece.fade_in || percent >= piece.fade_out)
        {
            // the pitch has left the piece's window
            Emitter.stop();
            update_counter(Current, -1);
            return;
        }
    }
    sync(Emitter, Current);
}

void sound_source::release_finished(audio_emitter const& Emitter)
{
    // when the begin piece and the one after it both ended within one frame, the second was never counted
    update_counter(Emitter.advanced ? begin_piece : Emitter.sequence.back(), -1);
}

void sound_source::start(audio_emitter& Emitter, std::int32_t Current, bool Loop)
{
    Emitter.set_looping(Loop);
    Emitter.set_range(m_range);
    Emitter.set_pitch_variation(m_pitchvariation);
    sync(Emitter, Current);
    // When the properties were not applied, sync() has already taken the count off, so nothing
    // more may be done here.
    if (Emitter.result == audio_emitter::applied)
    {
        Emitter.play();
        if (!Emitter.playing)
        {
            // The device source did not start, so the count taken when the piece was inserted is
            // given back.
            update_counter(Current, -1);
        }
    }
}

void sound_source::sync(audio_emitter& Emitter, std::int32_t Current)
{
    m_properties.location = location();
    update_soundproofing();
    // A main piece follows the source's own pitch and gain; pieces of a pitch set each get values
    // worked out for their place in the set.
    Emitter.sync_with(m_soundmain.buffer != 0 ? m_properties : blended(Current));
    if (Emitter.result != audio_emitter::applied)
    {
        update_counter(Current, -1);
    }
}

void sound_source::stop_emitter(audio_emitter& Emitter, std::int32_t Current)
{
    // The count must go down before is_playing() is asked. With two overlapping one-shots the
    // first stop leaves a count of 1, so the request stands until the second emitter has seen it
    // too.
    update_counter(Current, -1);
    Emitter.stop();
    // the request stays while anything counted still plays
    m_stop = is_playing();
}

// --- counters and properties --------------------------------------------------------------------------------------

sound_chunk* sound_source::chunk(std::int32_t Piece)
{
    switch (Piece)
    {
    case begin_piece:
        return &m_soundbegin;
    case main_piece:
        return &m_soundmain;
    case end_piece:
        return &m_soundend;
    default:
        break;
    }
    if (is_pitch_piece(Piece) && pitch_index(Piece) < m_soundchunks.size())
    {
        return &m_soundchunks[pitch_index(Piece)];
    }
    return nullptr;
}

void sound_source::update_counter(std::int32_t Piece, int Delta)
{
    auto* piece = chunk(Piece);
    if (piece == nullptr)
    {
        return;
    }
    piece->playing += Delta;
    if (piece->playing == 1 && m_properties.gain > 0.f)
    {
        auto const& transcript = audio::renderer().buffer(piece->buffer).transcript;
        if (!transcript.empty())
        {
            audio::Transcripts.add_text(transcript);
        }
    }
    // Left at -1, the counter would reach 0 at the next start and a sounding piece would pass for
    // silent.
    if (piece->playing < 0)
    {
        write_error_log("sound: negative sound playcount!!", log_type::generic);
        piece->playing = 0;
    }
}

// Pitch up to 1 is a share: 0.45 gives 45 and negative values give 0. A full 1 counts as 99, so
// that it still falls in a last window ending, exclusively, at 100. Above 1 the value is simply
// multiplied, 1.2 giving 120.
float sound_source::pitch_percent() const
{
    float const pitch = m_properties.pitch;
    return pitch <= 1.f ? 100.f * std::min(std::max(pitch, 0.f), 0.99f) : 100.f * pitch;
}

// Bends a pitch piece towards its neighbour, so that both are heard at the same pitch while they
// overlap. Take thresholds 20 and 60, recorded pitches 1 and 1.5, and 50 percent: the share is
// 0.75, the first piece plays at 1.5 x 0.75 + 0.25 = 1.375 and the second at 0.25 / 1.5 + 0.75 =
// 0.917, and 1.5 x 0.917 is 1.375 again.
sound_properties sound_source::blended(std::int32_t Piece) const
{
    auto properties = m_properties;
    if (!is_pitch_piece(Piece) || pitch_index(Piece) >= m_soundchunks.size())
    {
        // the begin and end pieces of a pitch set sound as recorded
        properties.pitch = 1.f;
        return properties;
    }
    std::size_t const i = pitch_index(Piece);
    std::size_t const last = m_soundchunks.size() - 1;
    auto const& piece = m_soundchunks[i];
    double const percent = pitch_percent();
    auto const threshold = [&](std::size_t Index) { return static_cast<double>(m_soundchunks[Index].threshold); };
    if (threshold(i) > percent)
    {
        if (i > 0)
        {
            double const s = share(percent, threshold(i - 1), threshold(i));
            properties.pitch = static_cast<float>(m_soundchunks[i - 1].pitch / piece.pitch * (1.0 - s) + s);
        }
    }
    else if (i < last)
    {
        double const s = share(percent, threshold(i), threshold(i + 1));
        properties.pitch = static_cast<float>(m_soundchunks[i + 1].pitch / piece.pitch * s + (1.0 - s));
    }
    else
    {
        properties.pitch = 1.f;
    }
    // Gains cross over within the overlap. Halfway, at 50 between 40 and 60, both pieces get 0.5 /
    // 0.715 = 0.7 and not 0.5, so their summed power stays near 1 instead of dipping.
    if (m_crossfaderange > 0)
    {
        if (i > 0 && threshold(i) > percent)
        {
            double const s = share(percent, piece.fade_in, threshold(i));
            properties.gain *= static_cast<float>(s / (1.0 - 0.57 * (1.0 - s)));
        }
        else if (i < last && percent > m_soundchunks[i + 1].fade_in)
        {
            double const s = share(percent, m_soundchunks[i + 1].fade_in, piece.fade_out);
            properties.gain *= static_cast<float>((1.0 - s) / (1.0 - 0.57 * s));
        }
    }
    return properties;
}

glm::dvec3 sound_source::location() const
{
    // Without an owner the offset is itself the world position. With one it runs along the
    // vehicle's axes, read anew at each call so that the sound moves and turns with the vehicle.
    if (m_owner == nullptr)
    {
        return glm::dvec3(m_offset);
    }
    auto const frame = audio::frame_of(*m_owner);
    return frame.position + static_cast<double>(m_offset.x) * frame.x + static_cast<double>(m_offset.y) * frame.y +
           static_cast<double>(m_offset.z) * frame.z;
}

void sound_source::update_soundproofing()
{
    auto* const vehicle = audio::Listener.vehicle;
    // Where the listener is: -1 to 1 a cab of the vehicle, 2 leaning out, 3 a free camera
    // belonging to a vehicle, 4 no vehicle at all.
    std::int32_t listener = 4;
    if (vehicle != nullptr)
    {
        if (audio::Listener.leaning_out)
        {
            listener = 2;
        }
        else if (freefly)
        {
            listener = 3;
        }
        else
        {
            listener = std::clamp(audio::occupied_cab(*vehicle), -1, 4);
        }
    }
    // vehicle and listener location in one word; vehicles are aligned far beyond 8 bytes, so shifting loses nothing
    std::uint64_t const key = (static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(vehicle)) << 3) |
                              static_cast<std::uint64_t>(listener + 1);
    // The factor is worked out again only when the listener changes vehicle or place. The location
    // plus one lies between 0 and 5 and fits the three bits freed by the shift.
    if (key == m_properties.listener)
    {
        return;
    }
    float factor = 1.f;
    if (m_placement != sound_placement::general)
    {
        int listener_row = 2; // external
        if (m_placement == sound_placement::external && m_owner == nullptr && m_range < -1.f)
        {
            listener_row = 3;
        }
        else if (m_owner != nullptr)
        {
            // A listener in the sound's own vehicle picks the column of his place, leaning out (2)
            // giving column 3; a listener anywhere else gets column 5. The source's own value wins
            // over the vehicle's unless it is -1.
            int const column = vehicle == m_owner ? listener + 1 : 5;
            float const own = m_soundproofing ? (*m_soundproofing)[column] : -1.f;
            factor = own != -1.f ? own : audio::soundproofing(*m_owner, static_cast<int>(m_placement) - 1, column);
        }
        // A listener who belongs to another vehicle is muffled by that one as well, and the
        // factors multiply: 0.5 and 0.5 leave 0.25.
        if (vehicle != nullptr && vehicle != m_owner)
        {
            factor *= audio::soundproofing(*vehicle, listener_row, listener + 1);
        }
    }
    if (m_range < -1.f)
    {
        factor *= 0.4f;
    }
    m_properties.soundproofing = factor;
    m_properties.listener = key;
}

// --- the rest -----------------------------------------------------------------------------------------------------

sound_source& sound_source::gain(float Gain)
{
    // a gain that is no number (a law's 0 x infinity) silences the sound; the clamp alone would pass it on
    m_properties.gain = std::isnan(Gain) ? 0.f : std::clamp(Gain, 0.f, 2.f);
    return *this;
}

sound_source& sound_source::pitch(float Pitch)
{
    // a pitch that is no number keeps the one the sound has
    if (!std::isnan(Pitch))
    {
        m_properties.pitch = Pitch;
    }
    return *this;
}

void sound_source::start_offset(float Offset)
{
    m_startoffset = std::clamp(Offset, 0.f, 1.f);
}

sound_source& sound_source::range(float Range)
{
    m_range = Range;
    return *this;
}

bool sound_source::empty() const
{
    return m_soundmain.buffer == 0 && m_soundchunksempty;
}

// The end piece is left out on purpose of this answer: a sound can start anew while its end still
// rings, and a stop request does not wait for it.
bool sound_source::is_playing() const
{
    return m_soundbegin.playing > 0 || m_soundmain.playing > 0 ||
           std::any_of(m_soundchunks.begin(), m_soundchunks.end(),
                       [](pitch_chunk const& Piece) { return Piece.playing > 0; });
}

void sound_source::export_as_text(std::ostream& Output) const
{
    // A source that has a pitch set but no main piece writes nothing.
    if (m_soundmain.buffer == 0)
    {
        return;
    }
    std::string path = audio::renderer().buffer(m_soundmain.buffer).path;
    // The prefix is dropped because fetch() searches "sounds/" by itself: "sounds/horn.ogg" is
    // written as "horn.ogg".
    if (path.size() > 6 && path.starts_with("sounds/"))
    {
        path.erase(0, 7);
    }
    // a node without a name is read back only with the word for none in its place
    Output << "node " << to_string_shortest(m_range) << ' ' << 0 << ' ' << (m_name.empty() ? "none" : m_name)
           << " sound " << to_string_shortest(m_offset.x) << ' ' << to_string_shortest(m_offset.y) << ' '
           << to_string_shortest(m_offset.z) << ' ' << path << " endsound\n";
}
