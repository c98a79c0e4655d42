// The frame of the scenery reader: the start of a load, the slices of the token loop and the post-load steps. The
// directives' handlers are in scenery_directives.cpp.

#include "simulation/state_serializer.h"

#include <chrono>
#include <string>
#include <utility>

#include "application/application.h"
#include "core/globals.h"
#include "core/log.h"
#include "core/utilities.h"
#include "events/event_scheduler.h"
#include "events/lua_host.h"
#include "events/memcell.h"
#include "model/anim_model.h"
#include "model/particles.h"
#include "scene/grouping_registry.h"
#include "scene/node_record.h"
#include "scene/region.h"
#include "scene/sound_table.h"
#include "simulation/map_objects.h"
#include "simulation/system_memcells.h"
#include "track/isolated.h"
#include "track/track.h"
#include "track/traction.h"
#include "vehicle/light_array.h"
#include "vehicle/vehicle_table.h"

namespace simulation
{

state_serializer Serializer;

namespace
{

// Reading yields to the loading screen once a slice has lasted longer than this.
constexpr std::chrono::nanoseconds slice_length{199'999'999};

// The name of the scenario file that needs no region cache: a scenery made up on the spot.
constexpr char const* uncached_scenario = "$.scn";

bool uses_region_cache(std::string const& Name)
{
    return Global.file_binary_terrain && Name != uncached_scenario;
}

} // namespace

deserializer_state::deserializer_state(std::string const& File, std::string const& Path)
    : scenariofile(File), input(File, cParser::buffer_FILE, Path, Global.loadtraction)
{
    // a small scenario file may include hundreds of megabytes of scenery
    input.setIncludedBytesBound(cParser::max_included_bytes);
    scratchpad.name = File;
}

std::shared_ptr<deserializer_state> deserialize_begin(std::string const& Scenariofile)
{
    return Serializer.deserialize_begin(Scenariofile);
}

bool deserialize_continue(std::shared_ptr<deserializer_state> State)
{
    return Serializer.deserialize_continue(std::move(State));
}

void release_scenario()
{
    // the node groups and the region point at everything else
    scene::Groups = scene::grouping_registry();
    Region.reset();
    // the lights point at the vehicles, the vehicles at the tracks and the events
    Lights.data.clear();
    Vehicles.clear();
    // the events and their launchers point at the cells, the tracks, the models and the sounds
    Events = event_scheduler();
    Memory.clear();
    Instances.clear();
    TAnimModel::UpdateActiveContainers();
    Particles.clear();
    Sounds.clear();
    path_table.clear();
    Traction.clear();
    Powergrid.clear();
    TIsolated::DeleteAll();
    Lua.reset();
}

std::shared_ptr<deserializer_state> state_serializer::deserialize_begin(std::string const& Scenariofile)
{
    release_scenario();
    Region = std::make_unique<scene::region>();
    create_system_memcells();

    // a name that leaves the data tree is a file that does not open, and so is a file that a link leads out of it
    if (!inside_data_tree(Scenariofile) || leads_out_of_tree(Global.scenery_path + Scenariofile))
    {
        throw invalid_scenery_exception();
    }
    auto state = std::make_shared<deserializer_state>(Scenariofile, Global.scenery_path);
    if (uses_region_cache(Scenariofile))
    {
        // read whole before any text is skipped for it: a damaged cache is as good as none, and is written anew
        state->scratchpad.cache = scene::region::load_cache(Scenariofile);
        state->scratchpad.binary_terrain = state->scratchpad.cache != nullptr;
    }
    Global.region_cache_loaded = state->scratchpad.binary_terrain;
    write_log(state->scratchpad.binary_terrain ? "SBT present" : "SBT absent");

    state->outer_groups = scene::Groups.open_count();
    scene::Groups.create();
    if (state->input.fail())
    {
        throw invalid_scenery_exception();
    }
    register_handlers(*state);
    if (!Global.prepend_scn.empty())
    {
        state->input.insertText(Global.prepend_scn);
    }
    return state;
}

bool state_serializer::deserialize_continue(std::shared_ptr<deserializer_state> State)
{
    auto const start = std::chrono::steady_clock::now();
    auto& input = State->input;
    auto& scratchpad = State->scratchpad;
    for (auto token = input.readString(true, scene::scenery_delimiters); !token.empty();
         token = input.readString(true, scene::scenery_delimiters))
    {
        if (auto const handler = State->functionmap.find(token); handler != State->functionmap.end())
        {
            handler->second();
        }
        else
        {
            scene::report_unexpected_token(input, token);
        }
        if (std::chrono::steady_clock::now() - start > slice_length)
        {
            Application.set_progress(static_cast<float>(input.fileProgress()),
                                     static_cast<float>(input.totalProgress()));
            return true;
        }
    }
    // the end of the text
    if (scratchpad.trainset.is_open)
    {
        // its vehicles stay where they were placed, neither coupled nor driven
        write_error_log("Bad trainset: trainset \"" + scratchpad.trainset.name + "\" not closed by the end of file \"" +
                        Global.scenery_path + State->scenariofile + "\"");
    }
    if (!scratchpad.initialized)
    {
        firstinit(input, scratchpad);
    }
    // the scenario's own group, and with it whatever the text left open
    while (scene::Groups.open_count() > State->outer_groups)
    {
        scene::Groups.close();
    }
    map::build_map_objects();
    Region->create_map_geometry();
    if (uses_region_cache(State->scenariofile) && !scratchpad.binary_terrain)
    {
        Region->serialize(State->scenariofile);
    }
    return false;
}

void state_serializer::firstinit(cParser&, scene::scratch_data& Scratchpad)
{
    if (Scratchpad.initialized)
    {
        return;
    }
    if (Scratchpad.binary_terrain && Scratchpad.cache)
    {
        Region->insert_cache(std::move(*Scratchpad.cache));
        Scratchpad.cache.reset();
    }
    else if (Scratchpad.binary_terrain)
    {
        Region->deserialize(Scratchpad.name);
    }
    path_table.init();
    Traction.init();
    Events.init();
    Events.init_launchers();
    Memory.init();
    if (!Scratchpad.time_initialized)
    {
        compute_time_offset();
    }
    Scratchpad.initialized = true;
}

void state_serializer::skip_until(cParser& Input, std::string const& Token)
{
    scene::skip_until(Input, Token);
}

} // namespace simulation
