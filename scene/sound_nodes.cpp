// Scenery sounds (scene/scenery_nodes.h).

#include "scene/scenery_nodes.h"

#include <memory>
#include <utility>

#include <glm/vec3.hpp>

#include "audio/sound_source.h"
#include "core/parser.h"
#include "scene/region.h"
#include "scene/scratch_data.h"
#include "scene/sound_table.h"

namespace scene
{

// Reads the record in its written order: three coordinates, the sound's own definition, then
// whatever is left up to "endsound". The name and the range come from the node's head.
std::unique_ptr<sound_source> deserialize_sound(cParser& Input, scratch_data const& Scratchpad, node_data const& Data)
{
    // The position passes through the placement context in double precision and is narrowed to
    // float only afterwards.
    glm::dvec3 const location = Scratchpad.transform(parser_read_dvec3(Input));
    auto sound = std::make_unique<sound_source>(sound_placement::external, static_cast<float>(Data.range_max));
    sound->offset(glm::vec3(location));
    sound->name(Data.name);
    sound->deserialize(Input, 0, 0, 100);
    skip_until(Input, "endsound");
    return sound;
}

void read_sound_node(node_record& Record)
{
    auto sound = deserialize_sound(Record.input, Record.scratchpad, Record.data);
    // Taken before the move empties the owning pointer, since the report and the region still need
    // the sound.
    auto* placed = sound.get();
    if (!simulation::Sounds.insert(std::move(sound)))
    {
        Record.report_duplicate("Bad scenario: duplicate sound node name \"", placed->name());
    }
    simulation::Region->insert(placed);
}

} // namespace scene
