/*
 * Fills the global weight table from a text file: the block in braces is cut out first, then split
 * into pairs of name and weight.
 */
#include "physics/load_weights.h"

#include "core/parser.h"
#include "core/utilities.h"

std::unordered_map<std::string, float> load_weights;

void read_load_weights()
{
    load_weights.clear();
    if (!file_exists("data/load_weights.txt"))
    {
        return;
    }
    cParser file("data/load_weights.txt", cParser::buffer_FILE);
    std::string const block = file.readString(true, "{}");
    cParser entries(block, cParser::buffer_TEXT);
    while (entries.fetchTokens(2, true, "\n\r\t ;"))
    {
        std::string name;
        float weight = 0.f;
        entries.takeString(name).takeFloat(weight);
        if (!name.empty())
        {
            // The colon is not a splitting character, so "coal:" arrives whole and becomes "coal".
            name.pop_back();
        }
        load_weights.emplace(std::move(name), weight);
    }
}
