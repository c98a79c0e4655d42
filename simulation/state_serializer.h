#pragma once

// The scenery reader. A scenario is a scenery text file (".scn", with ".scm" and ".inc" files pulled in by the
// tokenizer's "include" lines) made of keyword records. Reading goes in steps so that the loading screen stays
// alive: deserialize_begin releases the previous scenario, makes a new region and the system memory cells, decides
// on the region cache and opens the tokenizer; then deserialize_continue, called once a frame, hands each keyword to
// its handler, which reads its whole record, until at least 200 ms have passed, posts the progress and returns true.
// At the end of the text it runs the post-load steps (firstinit once, the scenario's node group closed, the map
// objects and geometry built, the region cache written when one is wanted and was absent) and returns false.
//
// The objects the records make belong to the scenario's tables (scene/named_table.h), the region or the event
// scheduler; a load state owns only its tokenizer, its scratchpad and its keyword table.

#include <cstddef>
#include <exception>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <unordered_map>

#include <glm/vec3.hpp>

#include "core/parser.h"
#include "scene/node_record.h"
#include "scene/scratch_data.h"

class TAnimModel;
class TDynamicObject;
class TEventLauncher;
class sound_source;

namespace simulation
{

// The scenario file cannot be opened.
class invalid_scenery_exception : public std::exception
{
public:
    char const* what() const noexcept override { return "cannot load scenery"; }
};

// One load: the scenario file as given, its tokenizer, what the handlers share, and the keyword table bound to them.
struct deserializer_state
{
    deserializer_state(std::string const& File, std::string const& Path);

    std::string scenariofile;
    cParser input;
    scene::scratch_data scratchpad;
    std::unordered_map<std::string, std::function<void()>> functionmap;
    // node groups open before this load's own, which the end of the load closes down to
    std::size_t outer_groups{0};
};

class state_serializer
{
public:
    // Starts reading the scenario file below the scenery folder; throws invalid_scenery_exception when it does not
    // open (also for a name that leaves the data tree).
    std::shared_ptr<deserializer_state> deserialize_begin(std::string const& Scenariofile);
    // One slice of reading: true while text remains, false once the whole text is read and the post-load steps ran.
    bool deserialize_continue(std::shared_ptr<deserializer_state> State);
    // The post-load initialisation, once per load: the region cache, then the tracks, the overhead wires, the
    // events, the event launchers and the memory cells are bound, then the time offset follows the start time.
    void firstinit(cParser& Input, scene::scratch_data& Scratchpad);
    // Reads tokens until one equals the keyword or the input ends.
    static void skip_until(cParser& Input, std::string const& Token);
    // A record's location placed by the scratchpad's origin and rotation.
    static glm::dvec3 transform(glm::dvec3 Location, scene::scratch_data const& Scratchpad)
    {
        return Scratchpad.transform(Location);
    }

    // --- node records ---
    // "node": reads the head and hands the record to the reader of its kind; a kind that is none of them makes
    // nothing, and the rest of its record is met as unexpected tokens.
    void deserialize_node(cParser& Input, scene::scratch_data& Scratchpad);
    std::unique_ptr<TAnimModel> deserialize_model(cParser& Input, scene::scratch_data& Scratchpad,
                                                  scene::node_data const& Nodedata);
    std::unique_ptr<TEventLauncher> deserialize_eventlauncher(cParser& Input, scene::scratch_data& Scratchpad,
                                                              scene::node_data const& Nodedata);
    std::unique_ptr<sound_source> deserialize_sound(cParser& Input, scene::scratch_data& Scratchpad,
                                                    scene::node_data const& Nodedata);
    std::unique_ptr<TDynamicObject> deserialize_dynamic(cParser& Input, scene::scratch_data& Scratchpad,
                                                        scene::node_data const& Nodedata);
    // A scenery model made while the simulation runs from a node text ("node <range max> <range min> ..." with the
    // model's body), named and placed as given: into the instance table and the region, marked as made at run time.
    // Null when the text does not read as a model.
    TAnimModel* create_model(std::string const& Src, std::string const& Name, glm::dvec3 const& Position);
    // The same for an event launcher, whose first event is bound at once; it goes into the region whatever its kind.
    TEventLauncher* create_eventlauncher(std::string const& Src, std::string const& Name, glm::dvec3 const& Position);

    // --- export (scenery_export.cpp) ---
    // Writes the loaded scenery as scenery text into three files of the scenery folder named after the scenario
    // (its leading "$" and its extension dropped) followed by "_export": "_dirty.scm" the objects made while the
    // simulation ran, ".scm" the objects read from the scenery with the sounds and an include of the first file,
    // ".ctr" the memory cells and the events. Each file is replaced whole or not at all.
    void export_as_text(std::string const& Scenario) const;
    // The node sections of the objects whose run-time mark is Dirty: the node groups, the tracks, the overhead
    // wires, the power sources and the scenery models, each under its heading.
    void export_nodes(std::ostream& Output, bool Dirty) const;

private:
    void register_handlers(deserializer_state& State);
    // The directives, each after its keyword.
    void deserialize_area(cParser& Input);
    void deserialize_isolated(cParser& Input);
    void deserialize_assignment(cParser& Input, scene::scratch_data& Scratchpad);
    void deserialize_atmo(cParser& Input);
    void deserialize_camera(cParser& Input);
    void deserialize_config(cParser& Input);
    void deserialize_sky(cParser& Input);
    void deserialize_time(cParser& Input, scene::scratch_data& Scratchpad);
};

// The scenario's reader.
extern state_serializer Serializer;

// The scenario loader's way to the reader's start and continue steps.
std::shared_ptr<deserializer_state> deserialize_begin(std::string const& Scenariofile);
bool deserialize_continue(std::shared_ptr<deserializer_state> State);

// The scenario clock's offset from its start time: the real UTC time of the start when "scenario.time.current" is
// set, else the hour of "scenario.time.override" when it holds one; unchanged otherwise.
void compute_time_offset();

// Lets go of everything a previous load made, each before what it points at, and gives the scripts a new state.
void release_scenario();

} // namespace simulation
