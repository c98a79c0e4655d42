// Scenery text for tests, read the way the scenario loader reads it: the text (or a file, with its includes) is
// tokenized with cParser, "node" records have their common head read into a scene::node_data and are handed to the
// reader registered for their kind keyword (the readers of the library, scene/node_record.h and the folders'
// scenery_nodes.h), "group" / "endgroup" open and close node groups, "origin" / "endorigin" / "rotate" set the placement context, and
// anything else is reported as an unexpected token. Each read starts with a new empty region and one node group
// open around the whole text, and ends with the registered post-load steps.
//
// A node kind, a directive or a post-load step is registered with one line beside its reader, in a header of its
// own that the tests of that kind include:
//
//     inline scenery_text::node_kind const memcell_kind{"memcell", &events::read_memcell_node};
//     inline scenery_text::directive const event_directive{"event", &read_event_record};
//     inline scenery_text::post_load_step const memcells_bound{scenery_text::step_memcells, &bind_memcells};
//
// Its fuzz entry is tests/support/scenery_text_fuzz.h: a fuzz target that includes it runs every kind registered in
// its program over arbitrary text.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "core/globals.h"
#include "core/log.h"
#include "core/parser.h"
#include "scene/grouping_registry.h"
#include "scene/node_record.h"
#include "scene/region.h"
#include "scene/scene_node.h"
#include "scene/scratch_data.h"

namespace scenery_text
{

inline constexpr char const* delimiters = scene::scenery_delimiters;

// The record a kind's reader gets, as the scenario loader hands it on.
using node_record = scene::node_record;

using node_reader = std::function<void(node_record& Record)>;
// Reads a directive's record; the keyword has been taken.
using directive_reader = std::function<void(cParser& Input, scene::scratch_data& Scratchpad)>;
using post_load_reader = std::function<void(scene::scratch_data& Scratchpad)>;

// The order of the post-load steps, as the loader binds after reading.
enum post_load_order
{
    step_region_cache = 10,
    step_tracks = 20,
    step_traction = 30,
    step_events = 40,
    step_launchers = 50,
    step_memcells = 60,
};

inline std::map<std::string, node_reader>& node_readers()
{
    static std::map<std::string, node_reader> readers;
    return readers;
}

inline std::map<std::string, directive_reader>& directive_readers()
{
    static std::map<std::string, directive_reader> readers;
    return readers;
}

inline std::multimap<int, post_load_reader>& post_load_steps()
{
    static std::multimap<int, post_load_reader> steps;
    return steps;
}

struct node_kind
{
    node_kind(std::string Kind, node_reader Reader) { node_readers()[std::move(Kind)] = std::move(Reader); }
};

struct directive
{
    directive(std::string Keyword, directive_reader Reader)
    {
        directive_readers()[std::move(Keyword)] = std::move(Reader);
    }
};

struct post_load_step
{
    post_load_step(int Order, post_load_reader Step) { post_load_steps().emplace(Order, std::move(Step)); }
};

// What a read met.
struct summary
{
    int nodes = 0;             // records handed to a registered reader
    int unknown_kinds = 0;     // node records of a kind no reader is registered for
    int unexpected_tokens = 0; // tokens that begin no record
};

namespace detail
{

inline void unexpected_token(cParser& Input, std::string const& Token, summary& Summary)
{
    ++Summary.unexpected_tokens;
    scene::report_unexpected_token(Input, Token);
}

inline void read_node(cParser& Input, scene::scratch_data& Scratchpad, summary& Summary)
{
    node_record record = node_record::read_head(Input, Scratchpad);
    auto const reader = node_readers().find(record.data.type);
    if (reader == node_readers().end())
    {
        // nothing is made; the rest of the record is met as unexpected tokens
        ++Summary.unknown_kinds;
        return;
    }
    ++Summary.nodes;
    reader->second(record);
}

inline void first_init(scene::scratch_data& Scratchpad)
{
    if (Scratchpad.initialized)
    {
        return;
    }
    for (auto& [order, step] : post_load_steps())
    {
        step(Scratchpad);
    }
    Scratchpad.initialized = true;
}

} // namespace detail

// Reads everything the parser gives.
inline summary read(cParser& Input, scene::scratch_data& Scratchpad)
{
    using namespace detail;
    summary result;
    simulation::Region = std::make_unique<scene::region>();
    // the group of the whole text; groups the text leaves open are closed with it, so that one read cannot leave
    // the next one inside its groups
    std::size_t const depth = scene::Groups.open_count();
    scene::Groups.create();
    for (auto token = Input.readString(true, delimiters); !token.empty(); token = Input.readString(true, delimiters))
    {
        if (token == "node")
        {
            read_node(Input, Scratchpad, result);
        }
        else if (token == "group")
        {
            scene::Groups.create();
        }
        else if (token == "endgroup")
        {
            scene::Groups.close();
        }
        else if (token == "origin")
        {
            Scratchpad.open_origin(Input);
        }
        else if (token == "endorigin")
        {
            Scratchpad.close_origin(Input);
        }
        else if (token == "rotate")
        {
            Scratchpad.read_rotation(Input);
        }
        else if (token == "firstinit")
        {
            first_init(Scratchpad);
        }
        else if (auto const directive = directive_readers().find(token); directive != directive_readers().end())
        {
            directive->second(Input, Scratchpad);
        }
        else
        {
            unexpected_token(Input, token, result);
        }
    }
    first_init(Scratchpad);
    while (scene::Groups.open_count() > depth)
    {
        scene::Groups.close();
    }
    return result;
}

// Reads scenery text held in memory; included files are looked for below Folder (a prefix ending in "/", or empty
// for the working folder).
inline summary read(std::string const& Text, std::string const& Folder = "")
{
    cParser input(Text, cParser::buffer_TEXT, Folder, Global.loadtraction);
    scene::scratch_data scratchpad;
    return read(input, scratchpad);
}

// Reads a scenery file below Folder, as the loader opens a scenario below the scenery folder.
inline summary read_file(std::string const& File, std::string const& Folder)
{
    cParser input(File, cParser::buffer_FILE, Folder, Global.loadtraction);
    scene::scratch_data scratchpad;
    scratchpad.name = File;
    return read(input, scratchpad);
}

} // namespace scenery_text
