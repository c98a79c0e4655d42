#pragma once

// What every reader of scenery text shares: the delimiters of its records, the head of a "node" record with the
// record handed on to the reader of its kind, and the lines that report where in the text something went wrong.
//
//     node <range max> <range min> <name> <kind> ... end<kind>
//
// The scenery reader and the scenery-text harness of the tests read node heads and report stray tokens through
// these, so that both read a scenery alike.

#include <cstdint>
#include <optional>
#include <string>

#include "scene/grouping_registry.h"
#include "scene/scene_node.h"

class cParser;

namespace scene
{

struct scratch_data;

inline constexpr char const* scenery_delimiters = "\n\r\t ;";

// " defined in file \"<file being read>\" (line <n>)" for the record that ended on the line before the parser's.
std::string defined_at(cParser const& Input);

// One node record whose head has been read: the reader of its kind reads the rest from the input, makes the object,
// registers it in its table and its group, and places it into the region.
struct node_record
{
    cParser& input;
    scratch_data& scratchpad;
    node_data data;
    std::int64_t line; // of the record's start, for messages
    std::string file;  // the file being read at the record's start

    // Reads the head after the "node" keyword: both ranges, the name ("none" leaves it empty) and the kind, all
    // lower-cased.
    static node_record read_head(cParser& Input, scratch_data& Scratchpad);

    // Puts the node into the innermost open node group.
    void join_group(basic_node& Node) const { Groups.insert_node(Groups.handle(), &Node); }
    // The loader's line for a name already taken in the kind's table; Prefix ends with the opening quote, e.g.
    // "Bad scenario: duplicate memory cell name \"".
    void report_duplicate(std::string const& Prefix, std::string const& Name) const;
};

// The token as a number when its start reads as one and it is finite; none otherwise.
std::optional<double> finite_number(std::string const& Token);

// Reads tokens (lower-cased) until one equals the closing word or the input ends.
void skip_until(cParser& Input, std::string const& Closing);

// A token that begins no record: reported with its place, and reading goes on with the next token.
void report_unexpected_token(cParser const& Input, std::string const& Token);

} // namespace scene
