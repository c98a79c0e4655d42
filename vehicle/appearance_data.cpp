// The appearance file's sounds, locations and internal data, and the work done once the file has been read.
//
// Sounds that come in lists (traction motors, blowers, bogies, doors, departure signals, pantographs) take their
// entries from the "locations:" section: a list key of "sounds:" gives its sound to the entries there are when it is
// read, each keeping its place along the vehicle, and makes the one entry of an empty motor or bogie list.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "core/globals.h"
#include "core/log.h"
#include "core/parser.h"
#include "core/random.h"
#include "core/utilities.h"
#include "model/model3d.h"
#include "vehicle/appearance_sections.h"
#include "vehicle/dynamic_object.h"

namespace
{

using appearance::delimiters;

// The keys of the coupler sounds, in the order of coupler_sound.
constexpr std::array<char const*, coupler_sound_count> coupler_sound_keys{
    "couplerattach:",    "brakehoseattach:",      "mainhoseattach:",      "controlattach:",       "gangwayattach:",
    "heatingattach:",    "couplerdetach:",        "brakehosedetach:",     "mainhosedetach:",      "controldetach:",
    "gangwaydetach:",    "heatingdetach:",        "couplerstretch:",      "couplerstretch_loud:", "bufferclamp:",
    "bufferclamp_loud:", "coupleradapterattach:", "coupleradapterremove:"};

// Tells read_key to keep the amplitude factor of a diesel engine's sound as read instead of
// dividing it by the motor divisor.
bool is_diesel(int EngineType)
{
    return EngineType == enginekind_diesel || EngineType == enginekind_diesel_electric;
}

// A position along the vehicle as written, and its end marker.
bool is_list_end(std::string const& Token)
{
    // An empty token ends a list just as "end" does, so a list that is cut short does not keep its
    // loop running.
    return Token.empty() || Token == "end";
}

// A place along the vehicle; a word that is no finite number ("nan", "inf") stands at the middle.
double to_number(std::string const& Token)
{
    // Text that does not start with a number reads as 0, and trailing text is ignored: "7.5m" is
    // 7.5. A value too large for a double comes out infinite and is turned into 0 below.
    double const value = std::strtod(Token.c_str(), nullptr);
    return std::isfinite(value) ? value : 0.0;
}

// The entry takes the template's sound and keeps where it stands along the vehicle; with Keep_place all of its
// place.
void assign(sound_source& Entry, sound_source const& Template, bool Keep_place = false)
{
    // The place has to be saved first, because the assignment replaces the whole entry. With an
    // entry at (0, 0, -6) and a template at (0.5, 1.2, 3), the result stands at (0.5, 1.2, -6), or
    // at (0, 0, -6) when the place is kept.
    glm::vec3 const place = Entry.offset();
    Entry = Template;
    glm::vec3 const offset = Template.offset();
    Entry.offset(Keep_place ? place : glm::vec3{offset.x, offset.y, place.z});
}

// The template for every entry of the list, or as its only entry when it has none and may be given one.
void assign_list(std::vector<sound_source>& List, sound_source const& Template, bool May_add, bool Random_start)
{
    // Without entries there is no place to keep, so an added one stands where the template's own
    // definition puts it, and it gets no random start.
    if (List.empty())
    {
        if (May_add)
        {
            List.push_back(Template);
        }
        return;
    }
    // Each entry draws its own start, so motors sharing one recording do not begin at the same
    // point of it.
    for (auto& entry : List)
    {
        assign(entry, Template);
        if (Random_start)
        {
            entry.start_offset(static_cast<float>(random_between_local(0.0, 1.0)));
        }
    }
}

// The common part of the three readers: token access, reading a sound for the vehicle, and scaling
// its factors. It holds references, so the vehicle and the parser must outlive it, and the readers
// share one parser position: whatever a method reads is gone for the next.
class section_reader
{
public:
    section_reader(TDynamicObject& Vehicle, cParser& Parser) : m_vehicle(Vehicle), m_parser(Parser) {}

protected:
    // Keys come back in lower case by default, so the keys they are compared with have to be
    // written in lower case.
    std::string next(bool ToLower = true) { return m_parser.readString(ToLower, delimiters); }
    double number() { return read_float_token(m_parser, false, delimiters); }
    // The vehicle must have its physics object before any section is read; there is no check here.
    TVehicleParameters const& physics() const { return *m_vehicle.Physics; }

    // Reads the definition into the sound, which then belongs to the vehicle.
    sound_source& read(sound_source& Sound, int Form, int Flags, int Top = 100)
    {
        Sound.deserialize(m_parser, Form, Flags, Top);
        Sound.owner(&m_vehicle);
        return Sound;
    }
    // One row of a key table: the sound the key fills and the form and flags its definition is
    // read with.
    struct single_sound
    {
        char const* key;
        sound_source* sound;
        int form;
        int flags;
    };
    // Reads the definition into the sound of the key, when the table has the key.
    bool read_single(std::string const& Key, std::initializer_list<single_sound> Table)
    {
        // A key that is not in the table consumes nothing from the parser, so the caller can go on
        // and test it against its other keys.
        for (auto const& item : Table)
        {
            if (Key == item.key)
            {
                read(*item.sound, item.form, item.flags);
                return true;
            }
        }
        return false;
    }
    // A template for a list, read from the definition.
    sound_source read_template(sound_placement Placement, float Range, int Form, int Flags, int Top = 100)
    {
        // The template lives only in the reader; its range is set before the definition is read,
        // and callers scale the result before handing it to the list entries.
        sound_source sound(Placement, Range);
        read(sound, Form, Flags, Top);
        return sound;
    }

    // Divides the factors by a divisor the data gives; a divisor of 0 leaves them as read.
    void divide(sound_source& Sound, double Divisor, bool Frequency, std::string const& What)
    {
        // Checked before dividing, since a zero divisor would make the factors infinite or no
        // number. The vehicle still loads, and the log names the file and the key.
        if (Divisor == 0.0)
        {
            write_error_log("Bad vehicle: " + m_vehicle.AssetFolder + m_vehicle.TypeName + ".mmd - the factors of " +
                                What + " are kept as read, their divisor is 0",
                            log_type::generic);
            return;
        }
        Sound.amplitude_factor = static_cast<float>(Sound.amplitude_factor / Divisor);
        // The caller decides whether the pitch scales along with the volume.
        if (Frequency)
        {
            Sound.frequency_factor = static_cast<float>(Sound.frequency_factor / Divisor);
        }
    }

    TDynamicObject& m_vehicle;
    cParser& m_parser;
};

// --- "sounds:" ---

class sounds_reader : public section_reader
{
public:
    using section_reader::section_reader;

    // An unknown key is passed over as a single token; whatever follows it is then tried as a key
    // in turn. The section ends at its end word or at an empty token.
    void read_section()
    {
        for (std::string key = next(); !key.empty() && key != "endsounds"; key = next())
        {
            read_key(key);
        }
    }

private:
    // The sounds that need nothing beyond reading their definition. Keys that scale factors, set
    // defaults or fill lists are handled in read_key, which tries this table first.
    bool read_single_sound(std::string const& Key)
    {
        auto& v = m_vehicle;
        auto& engine = v.EngineSounds;
        auto& aux = v.AuxiliarySounds;
        auto& brakes = v.BrakeSounds;
        auto& running = v.RunningGearSounds;
        return read_single(Key, {{"fakeengine:", &engine.fake_engine, 0, 0},
                                 {"dieselinc:", &engine.diesel_inc, 0, 1},
                                 {"oilpump:", &engine.oil_pump, 0, 0},
                                 {"fuelpump:", &engine.fuel_pump, 0, 0},
                                 {"waterpump:", &engine.water_pump, 0, 0},
                                 {"waterheater:", &engine.water_heater, 0, 0},
                                 {"inverter:", &engine.inverter, 0, 7},
                                 {"radiatorfan1:", &engine.radiator_fan1, 0, 0},
                                 {"radiatorfan2", &engine.radiator_fan2, 0, 0},
                                 {"brakecylinderinc:", &brakes.cylinder_inc, 0, 0},
                                 {"brakecylinderdec:", &brakes.cylinder_dec, 0, 0},
                                 {"epbrakeinc:", &brakes.ep_inc, 0, 0},
                                 {"epbrakedec:", &brakes.ep_dec, 0, 0},
                                 {"emergencybrake:", &brakes.emergency, 0, 0},
                                 {"springbrake:", &brakes.spring_brake_on, 0, 0},
                                 {"springbrakeoff:", &brakes.spring_brake_off, 0, 0},
                                 {"derail:", &running.derail, 0, 1},
                                 {"curve:", &running.curve, 0, 1},
                                 {"horn1:", &v.Horns[0], 1, 1},
                                 {"horn3:", &v.Horns[2], 1, 1},
                                 {"compressor:", &aux.compressor, 1, 1},
                                 {"compressoridle:", &aux.compressor_idle, 1, 1},
                                 {"converter:", &aux.converter, 1, 1},
                                 {"brakingresistorventilator:", &aux.braking_resistor_ventilator, 1, 1},
                                 {"small-compressor:", &aux.small_compressor, 1, 1},
                                 {"heater:", &aux.heater, 0, 0},
                                 {"battery:", &aux.battery, 0, 0},
                                 {"sand:", &running.sand, 1, 1},
                                 {"releaser:", &brakes.releaser, 1, 1},
                                 {"wheelflat:", &running.wheel_flat, 0, 4}});
    }

    void read_key(std::string const& Key)
    {
        auto& v = m_vehicle;
        auto const& p = physics();
        if (read_single_sound(Key))
        {
            return;
        }
        // Brings factors written against motor speed and power down to scale. With nmax 30 and PWR
        // 2000 the divisor is 1800 + 6000 = 7800, so a factor of 78 becomes 0.01. The branches
        // that use it have ruled out a PWR of zero or less.
        double const motor_divisor = 60.0 * p.nmax + 3.0 * p.PWR;
        if (Key == "wheel_clatter:")
        {
            read_clatter();
        }
        else if (Key == "engine:")
        {
            // A vehicle without power leaves the definition unread, and read_section then goes
            // over its tokens as keys.
            if (p.PWR <= 0.0)
            {
                return;
            }
            auto& engine = read(v.EngineSounds.engine, 0, 7);
            // A diesel engine's amplitude factor is used as written; for other engines it is
            // scaled by the divisor.
            if (!is_diesel(p.EngineType))
            {
                engine.amplitude_factor = static_cast<float>(engine.amplitude_factor / motor_divisor);
            }
        }
        else if (Key == "tractionmotor:")
        {
            if (p.PWR <= 0.0)
            {
                return;
            }
            auto motor = read_template(sound_placement::external, 50.f, 0, 7);
            // Scaled once on the template, before it is copied, so all motors get the same factor.
            motor.amplitude_factor = static_cast<float>(motor.amplitude_factor / motor_divisor);
            assign_list(v.EngineSounds.traction_motors, motor, true, true);
        }
        else if (Key == "tractionacmotor:")
        {
            // The same handling as for the other motors, except that the factors stay as written.
            if (p.PWR <= 0.0)
            {
                return;
            }
            assign_list(v.EngineSounds.traction_ac_motors, read_template(sound_placement::external, 50.f, 0, 7), true,
                        true);
        }
        else if (Key == "motorblower:")
        {
            auto blower = read_template(sound_placement::engine, 50.f, 0, 7);
            // The first blower's speed decides for the whole list. A positive speed is relative to
            // nmax: 2 with nmax 30 and PWR 2000 gives 3600 + 6000 = 9600. A negative one is itself
            // the divisor, so -1500 gives 1500, unless the sound has a beginning and an end, where
            // the factors stay as read. A speed of 0 without these gives 0, which divide logs and
            // skips.
            double const speed = p.MotorBlowers[0].Speed;
            double const divisor =
                speed > 0.0 ? speed * p.nmax * 60.0 + 3.0 * p.PWR : (blower.has_begin_and_end() ? 1.0 : -speed);
            divide(blower, divisor, true, "\"motorblower:\"");
            assign_list(v.EngineSounds.motor_blowers, blower, true, true);
        }
        else if (Key == "ventilator:")
        {
            // A vehicle whose data gives no fan speed has a divisor of 0 here, and divide then
            // keeps the factors.
            divide(read(v.EngineSounds.ventilator, 0, 7), p.RVentnmax, true, "\"ventilator:\"");
        }
        else if (Key == "transmission:")
        {
            auto& transmission = v.EngineSounds.transmission;
            // These defaults must be set before the read; set after it, they would overwrite what
            // the definition gives.
            transmission.amplitude_factor = 0.029f;
            transmission.amplitude_offset = 0.1f;
            transmission.frequency_factor = 0.005f;
            transmission.frequency_offset = 1.f;
            read(transmission, 0, 1);
        }
        else if (Key == "brakesound:")
        {
            auto& noise = read(v.BrakeSounds.block_noise, 0, 6);
            // The added 1 keeps a top speed of 0 from dividing by zero; a Vmax of 99 divides the
            // pitch factor by 100.
            noise.frequency_factor = static_cast<float>(noise.frequency_factor / (p.Vmax + 1.0));
        }
        else if (Key == "brake:")
        {
            auto& brake = read(v.BrakeSounds.squeal, 0, 3);
            // A factor above 10 is taken as unusable, and the sound falls back to a plain factor
            // of 1 with no offset.
            if (brake.amplitude_factor > 10.f)
            {
                brake.amplitude_factor = 1.f;
                brake.amplitude_offset = 0.f;
            }
            // Varies the offset by up to 5 percent either way, so that vehicles of one type
            // differ: 0.2 becomes something between 0.19 and 0.21. An offset of 0 stays 0.
            brake.amplitude_offset =
                static_cast<float>(brake.amplitude_offset * (105.0 - random_between(0.0, 10.0)) / 100.0);
        }
        else if (Key == "brakeacc:")
        {
            read(v.BrakeSounds.accelerator, 0, 0);
            // The key's presence itself tells the vehicle that it has an accelerator, whatever the
            // sound turns out to be.
            v.BrakeAccelerator = true;
        }
        else if (Key == "unbrake:")
        {
            // The default goes in before the read, so that the definition can still replace it.
            v.BrakeSounds.release.amplitude_factor = 20.f;
            read(v.BrakeSounds.release, 0, 1);
        }
        else if (Key == "horn2:")
        {
            read(v.Horns[1], 1, 1);
            // A selector of 0 is left alone; any other value changes to 2 once the vehicle has a
            // second horn.
            if (v.HornSelector != 0)
            {
                v.HornSelector = 2;
            }
        }
        else if (Key == "pantographup:" || Key == "pantographdown:")
        {
            // One definition serves all the pantographs. The places kept here are provisional:
            // finish puts the sounds of the pantographs that have records at their bases.
            auto const sound = read_template(sound_placement::external, 50.f, 0, 0);
            bool const up = Key == "pantographup:";
            for (auto& pair : v.PantographSounds)
            {
                assign(up ? pair.raise : pair.lower, sound);
            }
        }
        else if (Key == "turbo:")
        {
            // Silenced after the read, so the sound starts from no volume whatever its definition
            // contains.
            read(v.EngineSounds.turbo, 1, 1).gain(0.f);
        }
        else if (Key == "departuresignal:")
        {
            // The signals themselves come from the door lines of the locations; with none there,
            // the definition is read and no signal receives it.
            auto const sound = read_template(sound_placement::general, 25.f, 1, 1);
            for (auto& signal : v.DepartureSignals)
            {
                assign(signal, sound, true);
            }
        }
        else if (auto const door = door_sound(Key))
        {
            auto const sound = read_template(sound_placement::general, 50.f, 0, 0);
            for (auto& record : v.DoorSounds)
            {
                // The member pointer picks the same sound in each door's record. The full place is
                // kept, since it marks the side and height of the door.
                assign(record.*door, sound, true);
            }
        }
        else if (Key == "unloading:" || Key == "loading:")
        {
            auto& sound = Key == "loading:" ? v.LoadSounds.loading : v.LoadSounds.unloading;
            // Set before the read, from half the vehicle's length: a length of 20 gives -10.
            sound.range(static_cast<float>(-(p.L / 2.0)));
            read(sound, 0, 0);
        }
        else if (Key == "outernoise:")
        {
            read_bogie_noise();
        }
        else if (Key == "announcements:")
        {
            read_announcements();
        }
    }

    // Returns which member of a door record the key names, or null for a key that is no door
    // sound. The caller uses the null to go on to its remaining keys, and the member pointer to
    // fill that sound in each door.
    static sound_source door_sounds::*door_sound(std::string const& Key)
    {
        struct entry
        {
            char const* key;
            sound_source door_sounds::*sound;
        };
        static constexpr entry table[] = {
            {"dooropen:", &door_sounds::open},          {"doorclose:", &door_sounds::close},
            {"doorlock:", &door_sounds::lock},          {"doorunlock:", &door_sounds::unlock},
            {"doorstepopen:", &door_sounds::step_open}, {"doorstepclose:", &door_sounds::step_close},
            {"doorpermit:", &door_sounds::permit},
        };
        for (auto const& item : table)
        {
            if (Key == item.key)
            {
                return item.sound;
            }
        }
        return nullptr;
    }

    // The range of the clatter, then pairs of a place along the vehicle and a sound, up to "end".
    void read_clatter()
    {
        // New points are added to those already there, and the whole list is sorted afterwards.
        auto& points = m_vehicle.ClatterPoints;
        float const range = static_cast<float>(number());
        for (std::string place = next(); !is_list_end(place); place = next())
        {
            // Places are written with the opposite sign to the model's long axis, so a written 4.5
            // stands at -4.5. The same turn of sign is made for all places along the vehicle read
            // here.
            double const offset = -to_number(place);
            wheel_clatter_point point;
            point.offset = offset;
            point.sound = sound_source(sound_placement::external, range);
            read(point.sound, 0, 0);
            // Placed after the read, so the place from the list wins over an offset in the sound's
            // own definition.
            point.sound.offset(glm::vec3{0.f, 0.f, static_cast<float>(offset)});
            points.push_back(std::move(point));
        }
        // The file may list the points in any order; sorted, they run from the lowest offset up,
        // and points at one place keep the order of the file. The comparison can rely on finite
        // offsets, because to_number turns other values into 0.
        std::stable_sort(points.begin(), points.end(),
                         [](wheel_clatter_point const& A, wheel_clatter_point const& B)
                         { return A.offset < B.offset; });
    }

    void read_bogie_noise()
    {
        auto const& p = physics();
        // the pitch set is laid out up to the top speed (bounded, so that it converts)
        double const top = std::clamp(p.Vmax, -1.0e6, 1.0e6);
        auto noise = read_template(sound_placement::external, 200.f, 0, 6, static_cast<int>(top));
        // Both factors are scaled by the top speed, with 1 added so that a Vmax of 0 divides by 1.
        // At a Vmax of 159 they are divided by 160.
        noise.amplitude_factor = static_cast<float>(noise.amplitude_factor / (p.Vmax + 1.0));
        noise.frequency_factor = static_cast<float>(noise.frequency_factor / (p.Vmax + 1.0));
        auto& bogies = m_vehicle.RunningGearSounds.bogie_noise;
        // No random starts are asked for, because the loop below gives each bogie its own.
        assign_list(bogies, noise, true, false);
        for (std::size_t k = 0; k < bogies.size(); ++k)
        {
            // Even entries start between 0.5 and 0.8, odd ones between 0 and 0.3, so two
            // neighbouring bogies are at least 0.2 apart instead of sounding as one.
            double const share = k % 2 == 0 ? random_between_local(50.0, 80.0) : random_between_local(0.0, 30.0);
            bogies[k].start_offset(static_cast<float>(0.01 * share));
        }
    }

    void read_announcements()
    {
        auto& v = m_vehicle;
        // Held back until the block has been read, so it reaches the sounds given before it as
        // well as those after it.
        std::optional<std::array<float, 6>> soundproofing;
        for (std::string key = next(); !key.empty() && key != "}"; key = next())
        {
            // Tokens that are no key, such as an opening brace, are passed over. The loop's
            // condition has already ruled out an empty key, which makes the look at its last
            // character valid.
            if (key.back() != ':')
            {
                continue;
            }
            if (key == "soundproofing:")
            {
                std::array<float, 6> values;
                for (auto& value : values)
                {
                    // Commas and square brackets separate the values too, so they may be written
                    // as a bracketed list. A value that is absent becomes -1.
                    value = read_float_token(m_parser, false, "\n\r\t ,;[]", -1.f);
                    // -1 stands for a value not given and is stored as it is, so it has to escape
                    // the clamp, which would turn it into 0. Others are limited to 0 to 1 and
                    // stored as square roots: 0.25 becomes 0.5, and 4 becomes 1.
                    if (value != -1.f)
                    {
                        value = std::sqrt(std::clamp(value, 0.f, 1.f));
                    }
                }
                soundproofing = values;
                continue;
            }
            static constexpr std::array<char const*, 5> slots{
                "near_stop:", "stop:", "next_stop:", "destination:", "chime:"};
            auto const slot = std::find(slots.begin(), slots.end(), key);
            if (slot == slots.end())
            {
                // An unknown key is taken to have one value, which is skipped along with it.
                next();
                continue;
            }
            // The table starts at the second element: "near_stop:" fills element 1 and "chime:"
            // element 5. Element 0 gets no sound from this block, so changing the order of the
            // names changes which announcement is played.
            auto& sound = v.AnnouncementSounds[static_cast<std::size_t>(slot - slots.begin()) + 1];
            sound = read_template(sound_placement::engine, 50.f, 0, 0);
        }
        if (!soundproofing)
        {
            return;
        }
        v.AnnouncementSoundproofing = soundproofing;
        for (auto& sound : v.AnnouncementSounds)
        {
            // A sound whose own definition brought soundproofing keeps it; the block's values are
            // for the rest.
            if (!sound.soundproofing())
            {
                sound.soundproofing(*soundproofing);
            }
        }
    }
};

// --- "locations:" ---

class locations_reader : public section_reader
{
public:
    using section_reader::section_reader;

    // Creates the list entries with nothing but a place, range and owner; the keys of the sounds
    // section later give them their recordings and keep that place. Unknown keys are passed over
    // token by token.
    void read_section()
    {
        for (std::string key = next(); !key.empty() && key != "endlocations"; key = next())
        {
            if (key == "doors:")
            {
                read_doors();
            }
            else if (key == "tractionmotors:")
            {
                // Each motor place adds an entry to all three lists, so the same number means the
                // same motor in each of them.
                read_places(
                    [&](glm::vec3 const& Place)
                    {
                        auto& engine = m_vehicle.EngineSounds;
                        add(engine.traction_motors, sound_placement::external, 50.f, Place);
                        add(engine.traction_ac_motors, sound_placement::external, 50.f, Place);
                        add(engine.motor_blowers, sound_placement::engine, 50.f, Place);
                    });
            }
            else if (key == "bogies:")
            {
                read_places([&](glm::vec3 const& Place)
                            { add(m_vehicle.RunningGearSounds.bogie_noise, sound_placement::external, 200.f, Place); });
            }
        }
    }

private:
    void add(std::vector<sound_source>& List, sound_placement Placement, float Range, glm::vec3 const& Place)
    {
        // The reference is valid only until the list grows again, so the entry is finished before
        // this returns.
        auto& sound = List.emplace_back(Placement, Range);
        sound.offset(Place);
        sound.owner(&m_vehicle);
    }

    template <typename Add>
    void read_places(Add&& Place)
    {
        // The end marker is consumed here, and the section's loop goes on with the next key.
        for (std::string place = next(); !is_list_end(place); place = next())
        {
            Place(glm::vec3{0.f, 0.f, static_cast<float>(-to_number(place))});
        }
    }

    // Lines of a place along the vehicle and a side: "left", "right" or "both" give the doors there, and every
    // line a departure signal.
    void read_doors()
    {
        auto& v = m_vehicle;
        auto const& p = physics();
        for (std::string place = next(); !is_list_end(place); place = next())
        {
            float const along = static_cast<float>(-to_number(place));
            // The side is read whatever it says, which keeps place and side in step on the
            // following lines. A word that names no side gives no door, but still a departure
            // signal.
            std::string const side = next();
            if (side == "left" || side == "both")
            {
                // The left side has positive x and the right side negative: a width of 2.8 puts
                // the doors at 1.4 and -1.4. "both" adds two records, the left one first.
                add_door(glm::vec3{static_cast<float>(p.W / 2.0), static_cast<float>(p.H / 2.0), along}, 1);
            }
            if (side == "right" || side == "both")
            {
                add_door(glm::vec3{static_cast<float>(-p.W / 2.0), 2.f, along}, 0);
            }
            // One signal for each line, on the centre line, even where the line gave two doors.
            add(v.DepartureSignals, sound_placement::general, 50.f, glm::vec3{0.f, 3.f, along});
        }
    }

    // Adds one door record and puts its seven sounds at the same place. Side is 1 for left and 0
    // for right. The sounds stay without a recording until a door key of the sounds section fills
    // them.
    void add_door(glm::vec3 const& Place, int Side)
    {
        auto& door = m_vehicle.DoorSounds.emplace_back();
        door.side = Side;
        for (auto* sound :
             {&door.open, &door.close, &door.lock, &door.unlock, &door.step_open, &door.step_close, &door.permit})
        {
            sound->offset(Place);
            sound->owner(&m_vehicle);
        }
    }
};

// --- "internaldata:" ---

class internal_data_reader : public section_reader
{
public:
    using section_reader::section_reader;

    // This section has no end word of its own: it runs until an empty token, so it takes
    // everything that is left for the parser to give.
    void read_section()
    {
        for (std::string key = next(); !key.empty(); key = next())
        {
            read_key(key);
        }
    }

private:
    // As in the sounds section, the keys that need no work after the reading; read_key tries them
    // first.
    bool read_single_sound(std::string const& Key)
    {
        auto& v = m_vehicle;
        auto& engine = v.EngineSounds;
        auto& running = v.RunningGearSounds;
        return read_single(Key, {{"ignition:", &engine.ignition, 0, 0},
                                 {"shutdown:", &engine.shutdown, 0, 0},
                                 {"wiperfrompark:", &running.wiper_from_park, 0, 0},
                                 {"wipertopark:", &running.wiper_to_park, 0, 0},
                                 {"retarder:", &engine.retarder, 0, 6},
                                 {"linebreakerclose:", &engine.linebreaker_close, 0, 0},
                                 {"linebreakeropen:", &engine.linebreaker_open, 0, 0},
                                 {"relay:", &engine.relay, 0, 0},
                                 {"shuntfield:", &engine.shunt_field, 0, 0},
                                 {"wejscie_na_bezoporow:", &engine.wejscie_na_bezoporow, 0, 0},
                                 {"wejscie_na_drugi_uklad:", &engine.wejscie_na_drugi_uklad, 0, 0},
                                 {"pneumaticrelay:", &v.AuxiliarySounds.pneumatic_relay, 0, 0},
                                 {"startjolt:", &running.start_jolt, 0, 0}});
    }

    void read_key(std::string const& Key)
    {
        auto& v = m_vehicle;
        auto const& p = physics();
        if (read_single_sound(Key))
        {
            return;
        }
        if (Key == "cab0model:" || Key == "cab1model:" || Key == "cab2model:")
        {
            // The digit in the key picks the bit: "cab0model:" sets 2, "cab1model:" sets 1 and
            // "cab2model:" sets 4. The comparison above admits just these three keys, so the index
            // stays within the table.
            static constexpr std::array<int, 3> bits{2, 1, 4};
            // The name is read in lower case, so "None" counts as none too. The name itself is not
            // kept here; it just marks the cab as having a model, and bits set earlier stay set.
            if (next() != "none")
            {
                v.CabModelMask |= bits[static_cast<std::size_t>(Key[3] - '0')];
            }
        }
        else if (Key == "engageslippery:")
        {
            auto& clutch = read(v.EngineSounds.engage_slippery, 0, 6);
            // The added 1 keeps an nmax of 0 from dividing by zero, as it does for the top speed
            // below.
            clutch.frequency_factor = static_cast<float>(clutch.frequency_factor / (p.nmax + 1.0));
        }
        else if (Key == "slipperysound:")
        {
            auto& slipping = read(v.RunningGearSounds.slipping, 0, 2);
            slipping.amplitude_factor = static_cast<float>(slipping.amplitude_factor / (p.Vmax + 1.0));
        }
        else if (auto const coupler = std::find(coupler_sound_keys.begin(), coupler_sound_keys.end(), Key);
                 coupler != coupler_sound_keys.end())
        {
            auto const sound = read_template(sound_placement::external, 50.f, 0, 0);
            // The key's position in the table is the index of the sound, so the table has to keep
            // the order of coupler_sound; a key inserted elsewhere would shift the sounds after
            // it.
            auto const index = static_cast<std::size_t>(coupler - coupler_sound_keys.begin());
            // Both ends of the vehicle get the same sound. finish moves them to their ends later.
            for (auto& end : v.CouplerSounds)
            {
                assign(end[index], sound, true);
            }
        }
        else if (Key == "mechspring:")
        {
            // Each number is read in a statement of its own, because the order in which a call's
            // arguments are evaluated is not fixed, and stiffness and damping could change places.
            double const stiffness = number();
            double const damping = number();
            v.ShakeSpring.init(stiffness, damping);
            for (auto& scale : v.ShakeScale)
            {
                scale = number();
            }
            v.ShakeLimit = number();
            for (auto& factor : v.ShakeAngleFactor)
            {
                factor = number();
            }
        }
        else if (Key == "enginespring:")
        {
            v.EngineShakeAmplitude = static_cast<float>(number());
            // The start and the fade are written per minute and kept per second: 600 becomes 10.
            // The other three values are taken as written.
            v.EngineShakeStart = static_cast<float>(number() / 60.0);
            v.EngineShakeRise = static_cast<float>(number());
            v.EngineShakeFade = static_cast<float>(number() / 60.0);
            v.EngineShakeFadeRate = static_cast<float>(number());
        }
        else if (Key == "huntingspring:")
        {
            v.HuntingAmplitude = static_cast<float>(number());
            v.HuntingFrequency = static_cast<float>(number());
            v.HuntingSpeedMin = static_cast<float>(number());
            v.HuntingSpeedMax = static_cast<float>(number());
        }
        else if (Key == "soundproofing:")
        {
            for (auto& row : v.soundproofing)
            {
                for (auto& entry : row)
                {
                    float const value = read_float_token(m_parser, false, delimiters, -1.f);
                    // A value of -1, or one that is absent, leaves the entry at what it held
                    // before. Others are limited to 0 to 1 and stored as square roots, so 0.64
                    // becomes 0.8.
                    if (value != -1.f)
                    {
                        entry = std::sqrt(std::clamp(value, 0.f, 1.f));
                    }
                }
            }
        }
        else if (Key == "jointcabs:")
        {
            std::string const flag = next();
            // Any other word, or none at all, means false; the flag is read in lower case, so
            // "True" counts as well.
            v.jointcabs = flag == "true" || flag == "yes" || flag == "1";
        }
        else if (Key == "cablight:")
        {
            for (int i = 0; i < 3; ++i)
            {
                // Colours are written from 0 to 255 and kept from 0 to 1: 51 becomes 0.2, and 300
                // is held at 1.
                v.cablight[i] = std::clamp(static_cast<float>(number() / 255.0), 0.f, 1.f);
            }
        }
        else if (Key == "pydestinationsign:")
        {
            read_sign();
        }
        else if (Key == "destinationsignbackground:")
        {
            // Only the name is stored; finish looks up the material once the file has been read.
            v.DestinationSign.background = next();
        }
    }

    // The sign's block; its script is in the vehicle's folder unless it names a folder, and never outside the data
    // tree.
    void read_sign()
    {
        auto& v = m_vehicle;
        auto& sign = v.DestinationSign;
        TDynamicObject::ReadDestinationSign(sign, m_parser);
        if (sign.script.empty())
        {
            return;
        }
        // The path is tested as written, before the vehicle's folder is put in front of it. A
        // refused script is cleared and logged, while the other values of the sign stay.
        if (!inside_data_tree(sign.script))
        {
            write_error_log("Bad vehicle: " + v.AssetFolder + v.TypeName + ".mmd - destination sign script \"" +
                                sign.script + "\" lies outside the data tree",
                            log_type::generic);
            sign.script.clear();
            return;
        }
        // A bare name gets the vehicle's folder; a path with either kind of slash is used as it
        // stands.
        if (sign.script.find('/') == std::string::npos && sign.script.find('\\') == std::string::npos)
        {
            sign.script = v.AssetFolder + sign.script;
        }
    }
};

} // namespace

// The fallback is returned when no token can be fetched, which lets callers tell an absent value
// from a written one by a fallback the data would not use, such as -1.
float read_float_token(cParser& Parser, bool ToLower, char const* Break, float Fallback)
{
    float value = Fallback;
    if (Parser.fetchTokens(1, ToLower, Break))
    {
        Parser.takeFloat(value);
    }
    return value;
}

namespace appearance
{

// The reader exists for this one call; what it reads ends up in the vehicle, and the parser is
// left after the section.
void read_sounds(TDynamicObject& Vehicle, cParser& Parser)
{
    sounds_reader(Vehicle, Parser).read_section();
}

void read_locations(TDynamicObject& Vehicle, cParser& Parser)
{
    locations_reader(Vehicle, Parser).read_section();
}

void read_internal_data(TDynamicObject& Vehicle, cParser& Parser)
{
    internal_data_reader(Vehicle, Parser).read_section();
}

namespace
{

// A sound left empty by the file takes the default.
void default_sound(TDynamicObject& Vehicle, sound_source& Sound, std::string const& Definition, int Flags = 0)
{
    // Only an empty sound is filled, so this has to run after the file's own sounds have been
    // read. The default belongs to the vehicle just like a sound from the file.
    if (Sound.empty())
    {
        Sound.deserialize_string(Definition, 0, Flags);
        Sound.owner(&Vehicle);
    }
}

void rail_default_sounds(TDynamicObject& Vehicle)
{
    auto& engine = Vehicle.EngineSounds;
    // These two sounds are given just to a vehicle with power; one without it keeps them empty
    // unless the file names them.
    if (Vehicle.Physics->PWR > 0.0)
    {
        default_sound(Vehicle, engine.wejscie_na_bezoporow, "wejscie_na_bezoporow");
        // spelled so: the file of the sound bank
        default_sound(Vehicle, engine.wejscie_na_drugi_uklad, "wescie_na_drugi_uklad");
    }
    default_sound(Vehicle, Vehicle.BrakeSounds.release, "[1007]estluz");
    // Four of the coupler sounds have a default, at both ends; the others stay silent when the
    // file does not give them.
    for (auto& end : Vehicle.CouplerSounds)
    {
        default_sound(Vehicle, end[coupler_attach], "couplerattach_default");
        default_sound(Vehicle, end[coupler_detach], "couplerdetach_default");
        default_sound(Vehicle, end[coupler_stretch], "couplerstretch_default");
        default_sound(Vehicle, end[buffer_clamp], "bufferclamp_default");
    }
    // Read with the same flags as the "wheelflat:" key, so the numbers after the name are taken in
    // the same way.
    default_sound(Vehicle, Vehicle.RunningGearSounds.wheel_flat, "lomotpodkucia 0.23 0.0", 4);
    default_sound(Vehicle, Vehicle.RunningGearSounds.curve, "curve");
}

// Sounds the file left at the vehicle's centre go half its height up.
void lift_centred_sounds(TDynamicObject& Vehicle)
{
    auto& e = Vehicle.EngineSounds;
    auto& a = Vehicle.AuxiliarySounds;
    // At a height of 4 the sounds go to (0, 2, 0).
    glm::vec3 const lifted{0.f, static_cast<float>(Vehicle.Physics->H / 2.0), 0.f};
    for (auto* sound : {&e.inverter,
                        &e.relay,
                        &e.wejscie_na_bezoporow,
                        &e.wejscie_na_drugi_uklad,
                        &e.shunt_field,
                        &e.ventilator,
                        &e.engine,
                        &e.ignition,
                        &e.shutdown,
                        &e.diesel_inc,
                        &e.turbo,
                        &e.oil_pump,
                        &e.fuel_pump,
                        &e.water_pump,
                        &e.water_heater,
                        &e.radiator_fan1,
                        &e.radiator_fan2,
                        &e.transmission,
                        &e.engage_slippery,
                        &e.retarder,
                        &a.converter,
                        &a.braking_resistor_ventilator,
                        &a.compressor,
                        &a.compressor_idle,
                        &a.small_compressor,
                        &a.heater,
                        &a.battery})
    {
        // Only an offset of exactly zero counts as left at the centre; a sound moved along any one
        // axis keeps its place, even at height 0.
        if (sound->offset() == glm::vec3{0.f})
        {
            sound->offset(lifted);
        }
    }
}

} // namespace

// Completes the vehicle after its file has been read: fills in default sounds, prepares the models
// and puts sounds at their final places. The vehicle must have its physics object. The order
// matters where steps build on each other: defaults come before the lifting, so that they are
// lifted too.
void finish(TDynamicObject& Vehicle, std::string const& File)
{
    auto& physics = *Vehicle.Physics;
    // Only a note in the log; a vehicle without animations is completed like any other.
    if (Vehicle.AnimationTotal == 0)
    {
        write_error_log("Animations tag is missing from the .mmd file \"" + File + "\"", log_type::generic);
    }
    // The material is looked up for any skin name but "none"; a sign without a background of its
    // own uses "nowhere".
    if (Vehicle.SkinName != "none")
    {
        auto& sign = Vehicle.DestinationSign;
        sign.BackgroundMaterial =
            Vehicle.DestinationSignMaterial(sign.background.empty() ? std::string("nowhere") : sign.background);
    }
    // Category is tested for its lowest bit alone, so a vehicle with further bits set gets the
    // rail defaults too.
    if ((physics.Category & 1) != 0)
    {
        rail_default_sounds(Vehicle);
    }
    // A vehicle need not have all three models, so each is tested before it is prepared; the
    // attachments below are treated alike.
    for (auto* model : {Vehicle.MainModel, Vehicle.LoadModel, Vehicle.InteriorModel})
    {
        if (model != nullptr)
        {
            model->Init();
        }
    }
    for (auto* model : Vehicle.attachments)
    {
        if (model != nullptr)
        {
            model->Init();
        }
    }
    // These settings are shared by the whole program, so they go back to their common values here
    // and do not carry this vehicle's paths into the next load.
    Global.texture_path = "textures/";
    Global.current_asset_path.clear();

    lift_centred_sounds(Vehicle);
    if (Vehicle.PantographAnims != nullptr)
    {
        // The sounds and the records are counted separately; the smaller count keeps the loop
        // inside both. Sounds beyond the records keep the place they had.
        auto const count = std::min<std::size_t>(
            Vehicle.PantographSounds.size(), static_cast<std::size_t>(Vehicle.AnimationCounts[anim_kind::pantograph]));
        for (std::size_t k = 0; k < count; ++k)
        {
            // PantographAnims points at the first of consecutive records, so k steps through the
            // pantographs; each needs the geometry that TypeSet makes for its kind.
            auto const& pant = *Vehicle.PantographAnims[k].Pantograph;
            // The distance along the vehicle changes sign here as it does for the places read from
            // the file, and the sound stays on the centre line whatever the base's position
            // across.
            glm::vec3 const place{0.f, static_cast<float>(pant.BaseHeight), static_cast<float>(-pant.BaseAlong)};
            Vehicle.PantographSounds[k].raise.offset(place);
            Vehicle.PantographSounds[k].lower.offset(place);
        }
    }
    float const half = static_cast<float>(physics.L / 2.0);
    for (int end = 0; end < 2; ++end)
    {
        for (auto& sound : Vehicle.CouplerSounds[static_cast<std::size_t>(end)])
        {
            // Replaces any offset the sounds had. End 0 is at the positive half length and end 1
            // at the negative one: a length of 16 puts them at 8 and -8, one metre up.
            sound.offset(glm::vec3{0.f, 1.f, end == 0 ? half : -half});
        }
    }
}

} // namespace appearance
