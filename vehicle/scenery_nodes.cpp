/*
 * Turns the vehicle records of a scenery text into vehicles on their tracks and ties those of a
 * trainset together. The scratchpad's trainset is the state the readers share: read_trainset
 * resets and opens it, a record read while it is open takes track and velocity from it and moves
 * its offset back by the vehicle's length, and end_trainset couples the collected vehicles and
 * closes it. The trainset keeps plain pointers, so its vehicles must live at least until
 * end_trainset has run.
 */
#include "vehicle/scenery_nodes.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <utility>

#include "core/globals.h"
#include "core/log.h"
#include "core/parser.h"
#include "model/model3d.h"
#include "model/particles.h"
#include "physics/vehicle_parameters.h"
#include "scene/scratch_data.h"
#include "track/track.h"
#include "vehicle/driver_hooks.h"
#include "vehicle/dynamic_object.h"
#include "vehicle/light_array.h"
#include "vehicle/vehicle_table.h"

namespace
{

constexpr char const* delimiters = scene::scenery_delimiters;
// the coupling of a vehicle standing alone: coupler and brake hose
constexpr char const* single_coupling = "3";
// a coupling that the vehicle's coupler allows only when it says so
constexpr int permanent_coupling = 128;
// the lamps that put a vehicle into the light array: head lamps and the red tail lamps
constexpr int signal_lamps = 1 | 4 | 16;
// the timetable command's reason: the trainset's timetable
constexpr int timetable_reason = 8;

std::string turned(std::string Text)
{
    for (auto& c : Text)
    {
        c = c == '\\' ? '/' : c;
    }
    return Text;
}

std::string place_of(cParser const& Input, std::int64_t Line)
{
    return " in file \"" + Input.currentFileName() + "\" (line " + std::to_string(Line) + ")";
}

// A number of a record as a stream reads it (0 for a word); one that reads as infinite or not a number is 0 too and
// reported, so that it never reaches the axle trackers.
double record_number(std::string const& Token, char const* What, std::string const& Owner, cParser const& Input,
                     std::int64_t Line)
{
    double value = 0.0;
    // from_chars takes the longest numeric start, so "12.5m" gives 12.5, and it accepts "inf" and
    // "nan" without an error, which is why the value is tested again below.
    auto const [end, error] = std::from_chars(Token.data(), Token.data() + Token.size(), value);
    if (error != std::errc() || end == Token.data())
    {
        return 0.0;
    }
    if (!std::isfinite(value))
    {
        write_error_log("Bad scenario: " + std::string(What) + " \"" + Token + "\" of \"" + Owner + "\" is no number" +
                        place_of(Input, Line));
        return 0.0;
    }
    return value;
}

// The coupling value of a coupling text: the whole number before its first ".", a negative one -n as n with the
// permanent coupling added; 0 for a text that is no number or out of range. The parameters follow the ".".
std::pair<int, std::string> coupling_of(std::string const& Text)
{
    auto const point = Text.find('.');
    std::string const number = Text.substr(0, point);
    std::string parameters = point == std::string::npos ? std::string() : Text.substr(point + 1);
    int value = 0;
    auto const [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    // The lowest int is refused because its negation does not fit an int.
    if (error != std::errc() || end == number.data() || value == std::numeric_limits<int>::min())
    {
        value = 0;
    }
    if (value < 0)
    {
        // "-3.x" gives 3 | 128 = 131 with the parameters "x"; a plain "3" stays 3 with none.
        value = -value | permanent_coupling;
    }
    return {value, std::move(parameters)};
}

} // namespace

std::unique_ptr<TDynamicObject> deserialize_dynamic(scene::node_record& Record)
{
    auto& input = Record.input;
    auto& trainset = Record.scratchpad.trainset;
    // end_trainset clears only the open flag, so a vehicle standing alone must drop the old list,
    // offset and couplings here.
    if (!trainset.is_open)
    {
        trainset = scene::trainset_data{};
    }
    auto const line = input.currentLine();
    auto const next = [&] { return input.readString(true, delimiters); };
    auto const& name = Record.data.name;

    auto const folder = turned(next());
    auto const skin = turned(next());
    auto const type = turned(next());
    // The fields are read strictly in text order. Inside a trainset the record holds no track and
    // no velocity, and reading a token for them would shift all later fields.
    auto const track_name = trainset.is_open ? trainset.track : next();
    double const offset = record_number(next(), "offset", name, input, line);
    auto const driver_kind = next();
    auto [coupling, parameters] = coupling_of(trainset.is_open ? next() : std::string(single_coupling));
    double const velocity = trainset.is_open ? trainset.velocity : record_number(next(), "velocity", name, input, line);
    auto const count_token = next();
    // A record may end where the load count stands. Once "enddynamic" has been read, nothing may
    // look for it again, or the search would run on into the next record.
    bool ended = count_token == "enddynamic";
    auto load_count = ended ? 0.f : static_cast<float>(record_number(count_token, "load count", name, input, line));
    std::string load_type;
    if (!ended && load_count != 0.f)
    {
        load_type = next();
        if (load_type == "enddynamic")
        {
            // the record ended there: the vehicle stands empty
            ended = true;
            load_count = 0.f;
            load_type.clear();
        }
    }
    auto const skip_rest = [&]()
    {
        if (!ended)
        {
            scene::skip_until(input, "enddynamic");
        }
    };
    // Exactly -1 is a mark for a vehicle turned round, not a distance, so it neither breaks the
    // coupling nor shifts the position.
    bool const reversed = offset == -1.0;
    if (!reversed && std::abs(offset) > 0.5)
    {
        // a gap: this vehicle is not coupled to the next one
        coupling = 0;
    }
    auto* track = simulation::path_table.find(track_name);
    if (track == nullptr)
    {
        write_error_log("Bad scenario: vehicle \"" + name + "\" placed on nonexistent path \"" + track_name + "\"" +
                        place_of(input, line));
        skip_rest();
        return nullptr;
    }
    // Only the first vehicle can move the offset this way; a vehicle standing alone is tested too,
    // its list being empty.
    if (trainset.vehicles.empty() && !track->event0.empty() && std::abs(velocity) <= 1.0 && trainset.offset >= 0.f &&
        trainset.offset < 8.f)
    {
        // a train standing at a track that launches an event: it stands clear of the track's start
        trainset.offset = 8.f;
    }
    auto vehicle = std::make_unique<TDynamicObject>();
    // A trainset offset of 100 and a record offset of 0.3 put the vehicle at 99.7; with a length
    // of 20 the next one starts from 80.
    double const position = reversed ? trainset.offset : trainset.offset - offset;
    double const length = vehicle->Init(name, folder, skin, type, track, position, driver_kind, velocity, trainset.name,
                                        load_count, load_type, reversed, parameters);
    if (length == 0.0)
    {
        // Init may have set the vehicle on the track before it failed; the track must let go of it
        // before the return destroys it.
        if (vehicle->CurrentTrack != nullptr)
        {
            vehicle->CurrentTrack->RemoveOccupant(vehicle.get());
        }
        skip_rest();
        return nullptr;
    }
    trainset.offset -= static_cast<float>(length);
    // The end that faces the next vehicle decides: coupler 1, or 0 when turned round. A coupling
    // of 3 becomes 131, while 0 stays 0 so that a gap is not closed.
    if (coupling != 0 && vehicle->Physics != nullptr &&
        (vehicle->Physics->Couplers[reversed ? 0 : 1].AllowedFlag & permanent_coupling) != 0)
    {
        coupling |= permanent_coupling;
    }
    if (trainset.is_open)
    {
        trainset.vehicles.push_back(vehicle.get());
        trainset.couplings.push_back(coupling);
    }
    if (!ended)
    {
        if (auto const token = next(); !token.empty() && token != "enddynamic")
        {
            vehicle->Destination = next();
            scene::skip_until(input, "enddynamic");
        }
    }
    return vehicle;
}

void read_dynamic_node(scene::node_record& Record)
{
    auto vehicle = deserialize_dynamic(Record);
    if (vehicle == nullptr)
    {
        return;
    }
    // Taken before the move below, which leaves the pointer null.
    auto& placed = *vehicle;
    if (placed.MainModel != nullptr)
    {
        for (auto const& [name, position] : placed.MainModel->smokeSources)
        {
            simulation::Particles.insert_for_vehicle(name, &placed, glm::dvec3(position));
        }
    }
    if (!simulation::Vehicles.insert(std::move(vehicle)))
    {
        Record.report_duplicate("Bad scenario: duplicate vehicle name \"", placed.Name);
    }
    if (placed.Physics != nullptr && placed.Physics->Category == 1 &&
        ((placed.LightMask[0] | placed.LightMask[1]) & signal_lamps) != 0)
    {
        simulation::Lights.insert(&placed);
    }
}

void read_trainset(cParser& Input, scene::scratch_data& Scratchpad)
{
    if (auto const line = Input.mainLine(); line != -1 && line >= std::numeric_limits<std::int32_t>::min() &&
                                            line <= std::numeric_limits<std::int32_t>::max())
    {
        if (auto const replacement = Global.trainset_overrides.find(static_cast<std::int32_t>(line));
            replacement != Global.trainset_overrides.end())
        {
            // The old text is skipped first; inserted earlier, the replacement would be skipped
            // with it.
            scene::skip_until(Input, "endtrainset");
            Input.insertText(replacement->second);
            return;
        }
    }
    auto& trainset = Scratchpad.trainset;
    if (trainset.is_open)
    {
        // Closed before the reset below, so that the vehicles gathered so far are still coupled
        // and their driver gets the timetable.
        end_trainset(Input, Scratchpad);
        write_error_log("Bad scenario: encountered nested trainset definitions in file \"" + Input.currentFileName() +
                        "\" (line " + std::to_string(Input.currentLine()) + ")");
    }
    trainset = scene::trainset_data{};
    trainset.is_open = true;
    auto const line = Input.currentLine();
    trainset.name = Input.readString(true, delimiters);
    trainset.track = Input.readString(true, delimiters);
    trainset.offset =
        static_cast<float>(record_number(Input.readString(true, delimiters), "offset", trainset.name, Input, line));
    trainset.velocity =
        static_cast<float>(record_number(Input.readString(true, delimiters), "velocity", trainset.name, Input, line));
}

void end_trainset(cParser& Input, scene::scratch_data& Scratchpad)
{
    auto& trainset = Scratchpad.trainset;
    if (!trainset.is_open || trainset.vehicles.empty())
    {
        write_error_log("Bad trainset: empty trainset defined in file \"" + Input.currentFileName() + "\" (line " +
                        std::to_string(Input.currentLine() - 1) + ")");
        trainset.is_open = false;
        return;
    }
    auto const& vehicles = trainset.vehicles;
    for (std::size_t index = 0; index < vehicles.size(); ++index)
    {
        auto* vehicle = vehicles[index];
        if (vehicle->OwnDriver != nullptr && driver::is_train_driver(*vehicle->OwnDriver))
        {
            // Each train driver gets the assignment in the current language if there is one, but
            // with several drivers the last in the list stays in charge.
            trainset.driver = vehicle;
            if (auto const text = trainset.assignments.find(Global.lang); text != trainset.assignments.end())
            {
                driver::set_assignment(*vehicle->OwnDriver, text->second);
            }
        }
        if (index > 0)
        {
            // A coupling belongs to the link behind its vehicle. With 3, 0, 3 the first pair gets
            // 3 and the second 0; the last 3 has no vehicle behind it and only counts for the end
            // lights.
            vehicles[index - 1]->CoupleTo(vehicle, trainset.couplings[index - 1]);
        }
    }
    // Waits for the loop to end, so the driver gets the timetable with the whole trainset coupled.
    if (trainset.driver != nullptr)
    {
        auto& driver = *trainset.driver->OwnDriver;
        driver::init_direction_from_motion(driver);
        driver::handle_command(driver, "Timetable:" + trainset.name, trainset.velocity, 0.0, nullptr, timetable_reason);
    }
    if (trainset.couplings.back() == 0)
    {
        // 98 is 64 + 32 + 2, by light_bit the end tab and both lower red markers; without a driver
        // only the end tab is left.
        vehicles.back()->SetEndLights(-1, trainset.driver != nullptr ? 98 : 64);
    }
    trainset.is_open = false;
}
