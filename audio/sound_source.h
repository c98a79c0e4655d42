#pragma once

// The one object through which anything in the simulation makes a noise: a vehicle's engine, wheels, brakes,
// couplers and doors, the cab's switches and radio, announcements, the rain, and the sound nodes of the scenery.
// Its owner makes it with a placement and a range, fills it from a sound definition, then calls play and stop and
// sets gain and pitch as its own state changes. play asks the audio renderer for emitters; every frame the renderer
// hands each emitter back to update, which decides what it does next.
//
// A source holds up to three fixed pieces (begin, main, which usually loops, and end) and, instead of or beside
// them, a pitch set: pieces recorded at different engine speeds, chosen and cross-faded by the source's pitch.
// It counts the emitters that play each piece, so it always knows what is audible.
//
// A definition is either a block,
//
//     { soundbegin: start.wav soundmain: loop.wav soundend: stop.wav range: 200 placement: engine
//       sound0: idle sound50: half pitch50: 0.9 crossfade: 20 pitchvariation: 0.05 startoffset: 0.3
//       soundproofing: [0.5 -1 1 1 1 1] offset: 0 1.5 4 }
//
// or an older inline form of one or three file names followed by the values its owner's format has there.
//
// Main thread only.

#include <array>
#include <cstdint>
#include <initializer_list>
#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "audio/audio_renderer.h"
#include "audio/sound_buffer.h"

class cParser;
class TDynamicObject;

// Where a sound sits on its vehicle; selects the row of the vehicle's soundproofing table. Value 4 has no name in
// definitions.
enum class sound_placement : std::int32_t
{
    general = 0,
    internal = 1,
    engine = 2,
    external = 3,
    custom = 5,
};

// One sound piece.
struct sound_chunk
{
    buffer_handle buffer{0}; // 0: absent
    std::int32_t playing{0}; // emitters that play it now; never negative
};

// A piece of a pitch set.
struct pitch_chunk : sound_chunk
{
    std::int32_t threshold{0}; // pitch percent at which the piece sounds as recorded
    float fade_in{0.f};        // percent from which it is chosen: the start of its fade-in
    float fade_out{0.f};       // percent below which it is chosen: the end of its fade-out
    float pitch{1.f};          // the relative pitch at which it was recorded
};

class sound_source
{
public:
    // Play flags.
    static constexpr std::uint32_t looping = 0x1;
    static constexpr std::uint32_t exclusive = 0x2; // a piece that plays already is not started again
    static constexpr std::uint32_t event = 0x80;    // started by a scenery event: a looping one is kept going
    // Piece identifiers of emitter sequences; pitch-set piece i is i with the top bit set.
    static constexpr std::int32_t begin_piece = 0;
    static constexpr std::int32_t main_piece = 1;
    static constexpr std::int32_t end_piece = 2;
    static constexpr std::uint32_t pitch_set_bit = 0x80000000u;

    // Range in metres: positive, positional and heard up to the range (fading out to 1.25 times it); negative,
    // heard at the listener while its magnitude still bounds where it starts and is cut off, and below -1 quieter;
    // exactly -1, heard at the listener from anywhere.
    sound_source(sound_placement Placement, float Range);
    // Drops every emitter of the source.
    ~sound_source();
    sound_source(sound_source const&) = default;
    sound_source& operator=(sound_source const&) = default;

    // Reads a definition at the parser's position. Legacy_kind selects the inline form (0 one file, 1 begin, main
    // and end file); legacy_flags the inline values after the names, in this order: 1 range, 2 amplitude factor and
    // offset, 4 frequency factor and offset. Top_percent is the upper end of the last pitch-set piece.
    sound_source& deserialize(cParser& Input, int Legacy_kind, int Legacy_flags = 0, int Top_percent = 100);
    sound_source& deserialize_string(std::string const& Text, int Legacy_kind, int Legacy_flags = 0);
    // Takes the pieces of the template, with nothing playing; everything else stays.
    sound_source& copy_sounds(sound_source const& Other);

    void play(std::uint32_t Flags = 0);
    // Lets the end piece follow unless Skip_end; the emitters stop at their next update.
    void stop(bool Skip_end = false);
    // Play again with the flags of the last play when they hold both looping and event: called every frame for
    // the scenery's sound nodes near the camera.
    void replay_looping_event();
    // Called by the renderer once a frame for every live emitter of the source, after refreshing it.
    void update(audio_emitter& Emitter);

    // Clamped to 0..2.
    sound_source& gain(float Gain);
    float get_gain() const { return m_properties.gain; }
    // For a pitch set, the selector of its pieces.
    sound_source& pitch(float Pitch);
    float get_pitch() const { return m_properties.pitch; }
    sound_source& range(float Range);
    float get_range() const { return m_range; }

    // The world position: the offset in the owner's axes from the owner, or the offset itself without owner.
    glm::dvec3 location() const;
    void offset(glm::vec3 Offset) { m_offset = Offset; }
    glm::vec3 offset() const { return m_offset; }
    void owner(TDynamicObject* Owner) { m_owner = Owner; }
    TDynamicObject* owner() const { return m_owner; }
    sound_placement placement() const { return m_placement; }
    void name(std::string Name) { m_name = std::move(Name); }
    std::string const& name() const { return m_name; }
    // Fraction of the main or pitch-set piece skipped when it starts; clamped to 0..1.
    float start_offset() const { return m_startoffset; }
    void start_offset(float Offset);
    // The source's own soundproofing factors by listener location -1..4, where it has them; they take precedence
    // over its owner's.
    std::optional<std::array<float, 6>> const& soundproofing() const { return m_soundproofing; }
    void soundproofing(std::array<float, 6> const& Factors) { m_soundproofing = Factors; }

    // No main piece and no pitch-set piece with a sound.
    bool empty() const;
    bool has_begin_and_end() const { return m_soundbegin.buffer != 0 && m_soundend.buffer != 0; }
    // A pitch set stands in for the main piece.
    bool is_combined() const { return !m_soundchunks.empty() && m_soundmain.buffer == 0; }
    // The begin, main or a pitch-set piece plays (the end piece does not count).
    bool is_playing() const;

    // The scenery text of a sound node ("node <range> 0 <name> sound <offset> <file> endsound"), when there is a
    // main piece.
    void export_as_text(std::ostream& Output) const;

    // What the owner applies to its own quantities to get the gain and the pitch it sets.
    float amplitude_factor{1.f};
    float amplitude_offset{0.f};
    float frequency_factor{1.f};
    float frequency_offset{0.f};

private:
    void read_block(cParser& Input, int Top_percent);
    void read_inline(cParser& Input, std::string const& First, int Legacy_kind, int Legacy_flags);
    void read_property(cParser& Input, std::string const& Key);
    // Bounds of the pitch-set pieces once the block has ended.
    void finish_pitch_set(int Top_percent);
    // The buffer of a file name; 0 when it is empty, missing or cannot be decoded.
    static buffer_handle fetch(std::string const& Name);

    void play_combined();
    // Counts the first piece and asks the renderer for an emitter of the sequence.
    void insert(std::initializer_list<std::int32_t> Sequence);
    // A playing emitter of the fixed pieces, and one of a pitch set.
    void update_basic(audio_emitter& Emitter, std::int32_t Current);
    void update_combined(audio_emitter& Emitter, std::int32_t Current);
    // An emitter that has played all its pieces.
    void release_finished(audio_emitter const& Emitter);
    // An emitter queued but not started: set it up and start it.
    void start(audio_emitter& Emitter, std::int32_t Current, bool Loop);
    // Hands the emitter the source's properties at its location and listener; a piece the emitter cannot apply them
    // to is no longer counted.
    void sync(audio_emitter& Emitter, std::int32_t Current);
    // Stops a playing emitter at a stop request.
    void stop_emitter(audio_emitter& Emitter, std::int32_t Current);

    sound_chunk* chunk(std::int32_t Piece);
    void update_counter(std::int32_t Piece, int Delta);
    // The pitch as a percentage for choosing pitch-set pieces.
    float pitch_percent() const;
    // The properties of a pitch-set piece: the pitch and gain blended between it and its neighbours.
    sound_properties blended(std::int32_t Piece) const;
    void update_soundproofing();

    TDynamicObject* m_owner{nullptr};
    glm::vec3 m_offset{0.f};
    sound_placement m_placement;
    float m_range;
    std::string m_name;
    std::uint32_t m_flags{0};
    sound_properties m_properties;
    float m_pitchvariation{0.f}; // 0: not drawn yet
    float m_startoffset{0.f};
    bool m_stop{false};
    bool m_playbeginning{true};
    sound_chunk m_soundbegin;
    sound_chunk m_soundmain;
    sound_chunk m_soundend;
    std::vector<pitch_chunk> m_soundchunks; // by threshold once read
    bool m_soundchunksempty{true};          // no pitch-set piece has a sound
    std::int32_t m_crossfaderange{0};       // percent of the gap to the previous threshold over which pieces overlap
    std::optional<std::array<float, 6>> m_soundproofing; // own factors by listener location -1..4
};
