// The cab's own sounds, read from the "internaldata:" section of the vehicle's ".mmd" file: every key of the table
// below defines its slot (a later key wins), then the fallbacks and the speed division of the speed-driven noises.

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

#include "cab/driver_cab.h"
#include "core/globals.h"
#include "core/parser.h"
#include "physics/vehicle_parameters.h"
#include "vehicle/dynamic_object.h"

namespace
{

// How a slot's source is made and its definition read; a bound of -1 stands for the vehicle's Vmax.
struct sound_key
{
    std::string_view key;
    sound_placement placement;
    float range;
    int legacy_flags;
    int bound;
};

constexpr int vmax_bound = -1;
constexpr auto in = sound_placement::internal;

constexpr std::array<sound_key, cab_sound::count> sound_keys{{
    {"ctrl:", in, 7.5f, 0, 100},
    {"ctrlscnd:", in, 7.5f, 0, 100},
    {"reverserkey:", in, 7.5f, 0, 100},
    {"buzzer:", in, 7.5f, 0, 100},
    {"buzzershp:", in, 7.5f, 0, 100},
    {"radiostop:", in, 7.5f, 0, 100},
    {"slipalarm:", in, 7.5f, 0, 100},
    {"distancecounter:", in, 7.5f, 0, 100},
    {"tachoclock:", in, 7.5f, 0, 100},
    {"switch:", in, 7.5f, 0, 100},
    {"pneumaticswitch:", in, 7.5f, 0, 100},
    {"airsound:", in, 7.5f, 2, 100},
    {"airsound2:", in, 7.5f, 2, 100},
    {"airsound3:", in, 7.5f, 2, 100},
    {"airsound4:", in, 7.5f, 2, 100},
    {"airsound5:", in, 7.5f, 2, 100},
    {"localbrakesound:", in, 7.5f, 2, 100},
    {"localbrakesound2:", in, 7.5f, 2, 100},
    {"brakesound:", in, -1.f, 6, 100},
    {"fadesound:", in, 7.5f, 0, 100},
    {"runningnoise:", in, -1.f, 6, vmax_bound},
    {"resonancenoise:", in, -1.f, 6, vmax_bound},
    {"windsound:", in, -1.f, 6, vmax_bound},
    {"huntingnoise:", in, -1.f, 6, vmax_bound},
    {"rainsound:", in, -1.f, 0, 100},
}};

// The slots whose offsets are kept for a later reading of the definition, in the order they are restored.
constexpr std::array<std::size_t, 24> saved_offset_order{0, 1, 2, 9, 10, 11, 12, 13, 14, 15, 16, 17,
                                                         19, 20, 21, 22, 23, 8, 3, 4, 6, 7, 24, 5};
// The noises whose pitch follows the speed.
constexpr std::array<std::size_t, 5> speed_divided{18, 21, 22, 20, 23};

std::size_t slot_of(std::string const& Key)
{
    for (std::size_t slot = 0; slot < sound_keys.size(); ++slot)
    {
        if (sound_keys[slot].key == Key)
        {
            return slot;
        }
    }
    return sound_keys.size();
}

} // namespace

bool TDriverCab::LoadCabSounds(std::string const& File)
{
    for (auto& slot : Sounds)
    {
        slot.reset();
    }
    TDynamicObject* const owner = Vehicle;
    RadioTemplate.owner(owner);
    SoundOffsets.clear();
    double const vmax = Occupied != nullptr ? Occupied->Vmax : 0.0;

    std::string const folder = Vehicle != nullptr ? Vehicle->AssetFolder : std::string();
    Global.current_asset_path = folder;
    // no name: nothing to read
    cParser parser(File, File.empty() ? cParser::buffer_TEXT : cParser::buffer_FILE, folder, true);
    std::string token;
    do
    {
        token = parser.readString();
    } while (!token.empty() && token != "internaldata:");

    bool const found = !token.empty();
    while (found && !(token = parser.readString()).empty())
    {
        std::size_t const slot = slot_of(token);
        if (slot == sound_keys.size())
        {
            continue;
        }
        auto const& entry = sound_keys[slot];
        sound_source sound{entry.placement, entry.range};
        int const bound =
            entry.bound == vmax_bound ? static_cast<int>(std::isfinite(vmax) ? std::clamp(vmax, -1.0, 1e6) : 0.0)
                                      : entry.bound;
        sound.deserialize(parser, 0, entry.legacy_flags, bound);
        sound.owner(owner);
        Sounds[slot] = sound;
    }
    if (found)
    {
        if (!Sounds[cab_sound::rainsound])
        {
            sound_source rain{sound_placement::general, 50.f};
            rain.deserialize_string("rainsound_default", 0, 0);
            rain.owner(owner);
            Sounds[cab_sound::rainsound] = rain;
        }
        if (!Sounds[cab_sound::localbrakesound] && Sounds[cab_sound::airsound])
        {
            Sounds[cab_sound::localbrakesound] = Sounds[cab_sound::airsound];
        }
        if (!Sounds[cab_sound::localbrakesound2] && Sounds[cab_sound::airsound2])
        {
            Sounds[cab_sound::localbrakesound2] = Sounds[cab_sound::airsound2];
        }
        // a vehicle without a top speed keeps the factors: there is nothing to divide by
        if (vmax + 1.0 > 0.0)
        {
            for (std::size_t const slot : speed_divided)
            {
                if (Sounds[slot])
                {
                    Sounds[slot]->frequency_factor =
                        static_cast<float>(Sounds[slot]->frequency_factor / (vmax + 1.0));
                }
            }
        }
    }
    Global.current_asset_path.clear();
    for (std::size_t const slot : saved_offset_order)
    {
        if (Sounds[slot])
        {
            SoundOffsets.push_back({slot, Sounds[slot]->offset()});
        }
    }
    return true;
}
