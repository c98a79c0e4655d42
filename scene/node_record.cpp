#include "scene/node_record.h"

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
    node_record record{Input, Scratchpad, {}, Input.currentLine(), Input.currentFileName()};
    Input.fetchTokens(4, true, scenery_delimiters);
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

void report_unexpected_token(cParser const& Input, std::string const& Token)
{
    write_error_log("Bad scenario: unexpected token \"" + Token + "\"" + defined_at(Input));
}

} // namespace scene
