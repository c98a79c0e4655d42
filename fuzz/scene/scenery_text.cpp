// The scenery-text reader of the tests over arbitrary text, with every node kind registered in this program, and a
// probe kind that puts a node of each kind the region keeps at whatever numbers the text gives:
//
//     node <range max> <range min> <name> probe <x> <y> <z> <radius> <render flags> endprobe
//
// so that node heads, groups, origins and rotations, includes, and the region's placement and queries all meet
// hostile input. Sound nodes are read by the sound kind of the tests.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tests/scene/fake_kinds.h"
#include "tests/scene/sound_node_kind.h"
#include "tests/support/scenery_text_fuzz.h"

namespace
{

std::vector<std::unique_ptr<fake_node>> placed;
std::vector<std::unique_ptr<sound_source>> sounds;

template <typename Kind, typename... Arguments>
Kind& make(Arguments&&... Values)
{
    auto made = std::make_unique<Kind>(std::forward<Arguments>(Values)...);
    auto& kept = *made;
    placed.push_back(std::move(made));
    return kept;
}

void read_probe(scenery_text::node_record& Record)
{
    glm::dvec3 const location = Record.scratchpad.transform(parser_read_dvec3(Record.input));
    double radius = 0.0;
    std::uint32_t flags = 0;
    Record.input.fetchTokens(2, true, scenery_text::delimiters);
    Record.input.takeDouble(radius).takeUnsigned(flags);
    if (Record.input.readString() != "endprobe")
    {
        return;
    }
    auto const size = static_cast<float>(radius);
    glm::dvec3 const reach{radius, 0.0, radius};
    auto& region = *simulation::Region;

    auto& memcell = make<TMemCell>(Record.data);
    memcell.area.center = location;
    Record.join_group(memcell);
    region.insert(&memcell, memcell);
    memcell.export_as_text_string();

    auto& model = make<TAnimModel>(location, size);
    Record.join_group(model);
    region.insert(&model, model, scene::instance_flags{flags});
    auto& launcher = make<TEventLauncher>(location, size);
    region.insert(&launcher, launcher);
    auto& track = make<TTrack>(location, size, std::vector<glm::dvec3>{location - reach, location + reach});
    region.insert(&track, track, track.ends);
    auto& wire = make<TTraction>(location, size, std::vector<glm::dvec3>{location + reach, location});
    region.insert(&wire, wire, wire.ends);
    sounds.push_back(std::make_unique<sound_source>(sound_placement::external, size));
    sounds.back()->offset(location);
    region.insert(sounds.back().get());

    region.erase(&model, model, scene::instance_flags{flags});
    region.erase(&memcell, memcell);
    for (auto* section : region.sections_in_radius(location, size))
    {
        section->cell_at(location, {static_cast<int>(flags & 7) - 3, static_cast<int>(flags >> 29) - 3});
    }
}

scenery_text::node_kind const probe_kind{"probe", &read_probe};
scenery_text::after_input const probes_released{[]()
                                                {
                                                    placed.clear();
                                                    sounds.clear();
                                                    sound_nodes.clear();
                                                }};

} // namespace
