// The "dynamic" node kind of the scenery-text harness: a vehicle standing on its own (outside a trainset), read the
// way the scenario loader reads its record: folder, skin, type, track, offset, driver kind, velocity, load count, the
// load type when the count is not 0, an optional destination and "enddynamic". The vehicle is made and loaded with
// TDynamicObject::Init; one that fails to load is taken off its track and dropped, one that loads goes into the
// vehicle table and its lights into the light array, with a smoke source for each smoke-source mark of its main
// model. A record on a track that does not exist is reported and skipped.
#pragma once

#include <memory>
#include <string>

#include "core/log.h"
#include "core/parser.h"
#include "model/model3d.h"
#include "model/particles.h"
#include "tests/support/scenery_text.h"
#include "track/track.h"
#include "vehicle/dynamic_object.h"
#include "vehicle/light_array.h"
#include "vehicle/vehicle_table.h"

namespace vehicle_entry
{

inline std::string turned(std::string Text)
{
    for (auto& c : Text)
    {
        c = c == '\\' ? '/' : c;
    }
    return Text;
}

inline void skip_to_end(cParser& Input)
{
    for (auto token = Input.readString(true, scenery_text::delimiters); !token.empty() && token != "enddynamic";
         token = Input.readString(true, scenery_text::delimiters))
    {
    }
}

inline void read_dynamic_node(scenery_text::node_record& Record)
{
    auto& input = Record.input;
    auto const next = [&] { return input.readString(true, scenery_text::delimiters); };
    auto const folder = turned(next());
    auto const skin = turned(next());
    auto const type = turned(next());
    auto const track_name = next();
    double const offset = std::atof(next().c_str());
    auto const driver = next();
    double const velocity = std::atof(next().c_str());
    auto const count_token = next();
    float load_count = static_cast<float>(std::atof(count_token.c_str()));
    std::string load_type;
    bool ended = count_token == "enddynamic";
    if (!ended && load_count != 0.f)
    {
        load_type = next();
        if (load_type == "enddynamic")
        {
            // the record ended early: the vehicle stands empty
            ended = true;
            load_count = 0.f;
            load_type.clear();
        }
    }
    auto* track = simulation::path_table.find(track_name);
    if (track == nullptr)
    {
        write_error_log("Bad scenario: vehicle \"" + Record.data.name + "\" placed on nonexistent path \"" +
                        track_name + "\" in file \"" + Record.file + "\" (line " + std::to_string(Record.line) + ")");
        if (!ended)
        {
            skip_to_end(input);
        }
        return;
    }
    // a single vehicle starts from offset 0: it stands at the record's offset behind it, or turned round at 0
    bool const reversed = offset == -1.0;
    auto vehicle = std::make_unique<TDynamicObject>();
    double const length = vehicle->Init(Record.data.name, folder, skin, type, track, reversed ? 0.0 : -offset, driver,
                                        velocity, "", load_count, load_type, reversed, "");
    if (length == 0.0)
    {
        if (vehicle->CurrentTrack != nullptr)
        {
            vehicle->CurrentTrack->RemoveOccupant(vehicle.get());
        }
        if (!ended)
        {
            skip_to_end(input);
        }
        return;
    }
    if (!ended)
    {
        auto const token = next();
        if (!token.empty() && token != "enddynamic")
        {
            vehicle->Destination = next();
            skip_to_end(input);
        }
    }
    simulation::Lights.insert(vehicle.get());
    auto& placed = *vehicle;
    simulation::Vehicles.insert(std::move(vehicle));
    // each smoke-source mark of the main model gets a source that follows the vehicle
    if (placed.MainModel != nullptr)
    {
        for (auto const& [name, position] : placed.MainModel->smokeSources)
        {
            simulation::Particles.insert_for_vehicle(name, &placed, glm::dvec3(position));
        }
    }
}

inline scenery_text::node_kind const dynamic_kind{"dynamic", &read_dynamic_node};

} // namespace vehicle_entry
