/*
 * Reads the fields that open a scenery node and offers the small helpers for parsing and error
 * reports around them. The record remembers where its node began, while defined_at() asks the
 * parser for its present position.
 */
#include "scene/node_record.h"

#include <charconv>
#include <cmath>

#include "core/log.h"
#include "core/parser.h"

namespace scene
{

std::string defined_at(cParser const& Input)
{
    return " defined in file \"" + Input.currentFileName() + "\" (line " + std::to_string(Input.currentLine() - 1) +
           ")";
}

node_record node_record::read_head(cParser& Input, scratch_data& Scratchpad)
{
    // Line and file are captured before any token is fetched, so a later report_duplicate() names
    // the node's start.
    node_record record{Input, Scratchpad, {}, Input.currentLine(), Input.currentFileName()};
    Input.fetchTokens(4, true, scenery_delimiters);
    // The maximum range comes first in the text, then the minimum.
    Input.takeDouble(record.data.range_max).takeDouble(record.data.range_min);
    Input.takeString(record.data.name).takeString(record.data.type);
    if (record.data.name == "none")
    {
        record.data.name.clear();
    }
    return record;
}

void node_record::report_duplicate(std::string const& Prefix, std::string const& Name) const
{
    write_error_log(Prefix + Name + "\" defined in file \"" + file + "\" (line " + std::to_string(line) + ")");
}

// Text after the number is ignored: "12.5m" gives 12.5, while "abc", "inf" and "1e999" give
// nothing.
std::optional<double> finite_number(std::string const& Token)
{
    double value = 0.0;
    auto const [end, error] = std::from_chars(Token.data(), Token.data() + Token.size(), value);
    if (error != std::errc() || end == Token.data() || !std::isfinite(value))
    {
        return std::nullopt;
    }
    return value;
}

void skip_until(cParser& Input, std::string const& Closing)
{
    // The closing word is consumed too. An empty token also ends the loop, so a missing closing
    // word cannot make it spin at the end of input.
    for (auto token = Input.readString(true, scenery_delimiters); !token.empty() && token != Closing;
         token = Input.readString(true, scenery_delimiters))
    {
    }
}

void report_unexpected_token(cParser const& Input, std::string const& Token)
{
    write_error_log("Bad scenario: unexpected token \"" + Token + "\"" + defined_at(Input));
}

} // namespace scene
