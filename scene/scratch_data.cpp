/*
 * Changes the placement context for later records as the text is read: origins nest on a stack,
 * while a rotation replaces the last one.
 */
#include "scene/scratch_data.h"

#include <string>

#include "core/log.h"
#include "core/parser.h"
#include "scene/node_record.h" // scenery_delimiters

namespace scene
{

void scratch_data::open_origin(cParser& Input)
{
    glm::dvec3 const offset = parser_read_dvec3(Input);
    // With (100, 0, 0) open, an offset of (0, 0, 50) pushes (100, 0, 50), so closing needs no
    // subtraction.
    origins.push_back(origin() + offset);
}

void scratch_data::close_origin(cParser const& Input)
{
    if (origins.empty())
    {
        write_error_log("Bad origin: endorigin instruction with empty origin stack in file \"" +
                        Input.currentFileName() + "\" (line " + std::to_string(Input.currentLine() - 1) + ")");
        return;
    }
    origins.pop_back();
}

void scratch_data::read_rotation(cParser& Input)
{
    Input.fetchTokens(3, true, scenery_delimiters);
    Input.takeFloat(rotation.x).takeFloat(rotation.y).takeFloat(rotation.z);
}

} // namespace scene
