// The node records of a scenery text: the "node" handler with its table of kinds, the vehicle and trainset records,
// and the models and launchers made from a node text while the simulation runs. The kinds' readers live beside
// their objects (scene/, events/, track/, vehicle/ scenery_nodes.h).

#include <memory>
#include <string>
#include <utility>

#include "audio/sound_source.h"
#include "core/globals.h"
#include "core/log.h"
#include "core/parser.h"
#include "events/event_launcher.h"
#include "events/event_scheduler.h"
#include "events/scenery_nodes.h"
#include "model/anim_model.h"
#include "scene/node_record.h"
#include "scene/region.h"
#include "scene/scenery_nodes.h"
#include "simulation/state_serializer.h"
#include "track/scenery_nodes.h"
#include "vehicle/dynamic_object.h"
#include "vehicle/scenery_nodes.h"

namespace simulation
{

namespace
{

using node_reader = void (*)(scene::node_record& Record);

// One row of the table that deserialize_node scans: a keyword and the function that reads the rest
// of such a record. Rows may share a reader, as the three triangle kinds do.
struct node_kind
{
    char const* keyword;
    node_reader read;
};

// In the order the kinds are told apart; the first that matches reads the record.
constexpr node_kind node_kinds[] = {
    {"dynamic", &read_dynamic_node},
    {"track", &read_track_node},
    {"traction", &read_traction_node},
    {"tractionpowersource", &read_power_source_node},
    {"model", &scene::read_model_node},
    {"triangles", &scene::read_shape_node},
    {"triangle_strip", &scene::read_shape_node},
    {"triangle_fan", &scene::read_shape_node},
    {"lines", &scene::read_lines_node},
    {"line_strip", &scene::read_lines_node},
    {"line_loop", &scene::read_lines_node},
    {"memcell", &read_memcell_node},
    {"eventlauncher", &read_launcher_node},
    {"sound", &scene::read_sound_node},
};

// The head of a node text made at run time: "node", the two ranges, the name from the caller.
scene::node_data run_time_head(cParser& Input, std::string const& Name, char const* Kind, int Skipped)
{
    scene::node_data data;
    Input.readString(true, scene::scenery_delimiters); // "node"
    // Both ranges are fetched together because takeDouble takes its values from the tokens already
    // fetched, the maximum first.
    Input.fetchTokens(2, true, scene::scenery_delimiters);
    Input.takeDouble(data.range_max).takeDouble(data.range_min);
    // These tokens are dropped because the name and the kind come from the arguments. For "node -1
    // 0 launcher eventlauncher 0 0 0" range_max becomes -1 and range_min 0, and a Skipped of 2
    // passes over "launcher" and "eventlauncher", so the reader starts at the 0 after them.
    for (int token = 0; token < Skipped; ++token)
    {
        Input.readString(true, scene::scenery_delimiters);
    }
    data.name = Name;
    data.type = Kind;
    return data;
}

} // namespace

// Reads the head, then hands the whole record to the first row whose keyword equals its type. For
// a type that no row has, no reader runs and nothing past the head is consumed here.
void state_serializer::deserialize_node(cParser& Input, scene::scratch_data& Scratchpad)
{
    auto record = scene::node_record::read_head(Input, Scratchpad);
    for (auto const& kind : node_kinds)
    {
        if (record.data.type == kind.keyword)
        {
            kind.read(record);
            return;
        }
    }
}

std::unique_ptr<TAnimModel> state_serializer::deserialize_model(cParser& Input, scene::scratch_data& Scratchpad,
                                                                scene::node_data const& Nodedata)
{
    return scene::deserialize_model(Input, Scratchpad, Nodedata);
}

std::unique_ptr<TEventLauncher> state_serializer::deserialize_eventlauncher(cParser& Input,
                                                                            scene::scratch_data& Scratchpad,
                                                                            scene::node_data const& Nodedata)
{
    // The leading :: is needed: without it the call would find this member again and recurse
    // without end.
    return ::deserialize_eventlauncher(Input, Scratchpad, Nodedata);
}

std::unique_ptr<sound_source> state_serializer::deserialize_sound(cParser& Input, scene::scratch_data& Scratchpad,
                                                                  scene::node_data const& Nodedata)
{
    return scene::deserialize_sound(Input, Scratchpad, Nodedata);
}

std::unique_ptr<TDynamicObject> state_serializer::deserialize_dynamic(cParser& Input, scene::scratch_data& Scratchpad,
                                                                      scene::node_data const& Nodedata)
{
    // The caller has already read the head, so the record is put together from its data, with the
    // line and file at which Input stands now.
    scene::node_record record{Input, Scratchpad, Nodedata, Input.currentLine(), Input.currentFileName()};
    return ::deserialize_dynamic(record);
}

// Makes a model from a text whose body follows straight after the two ranges, as no tokens are
// skipped. The table owns the result, so the returned pointer is good only until the model is
// erased. When no model can be read the result is null and nothing is registered.
TAnimModel* state_serializer::create_model(std::string const& Src, std::string const& Name, glm::dvec3 const& Position)
{
    cParser input(Src, cParser::buffer_TEXT);
    auto const data = run_time_head(input, Name, "model", 0);
    scene::scratch_data scratchpad;
    auto model = scene::deserialize_model(input, scratchpad, data);
    if (model == nullptr)
    {
        return nullptr;
    }
    // Taken before the move into the table, which leaves the unique_ptr empty.
    auto* made = model.get();
    // The mark sends the model to the "_dirty.scm" file of the scenery export instead of the file
    // of unmarked nodes.
    made->dirty(true);
    // Set before the model is placed in the region; delete_model_instance later uses this centre
    // to decide whether to take it out again.
    made->area.center = Position;
    Instances.insert(std::move(model));
    if (Region)
    {
        scene::place_instance(*made);
    }
    return made;
}

TEventLauncher* state_serializer::create_eventlauncher(std::string const& Src, std::string const& Name,
                                                       glm::dvec3 const& Position)
{
    cParser input(Src, cParser::buffer_TEXT);
    auto const data = run_time_head(input, Name, "eventlauncher", 2);
    scene::scratch_data scratchpad;
    auto launcher = ::deserialize_eventlauncher(input, scratchpad, data);
    auto* made = launcher.get();
    made->dirty(true);
    made->bind_first_event(Events.find_event(made->first_event_name()));
    made->area.center = Position;
    // The launcher's own radio setting picks the table that owns it. "deletemodel" searches only
    // the basic one for its "_snd" launcher.
    auto& table = made->IsRadioDriven() ? Events.radio_launchers() : Events.basic_launchers();
    table.insert(std::move(launcher));
    if (Region)
    {
        Region->insert(made, *made);
    }
    return made;
}

} // namespace simulation
