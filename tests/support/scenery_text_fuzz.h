// The fuzz entry of the scenery-text reader: each input is read as a whole scenery text with every node kind,
// directive and post-load step registered in the program, then everything it made is let go. A fuzz target is this
// header and the kinds' headers it includes; a kind whose objects outlive the read (in a global table) registers
// what empties them after each input:
//
//     inline scenery_text::after_input const memcells_emptied{[]() { ... }};
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/globals.h"
#include "tests/support/scenery_text.h"

namespace scenery_text
{

inline std::vector<std::function<void()>>& after_input_steps()
{
    static std::vector<std::function<void()>> steps;
    return steps;
}

struct after_input
{
    explicit after_input(std::function<void()> Step) { after_input_steps().push_back(std::move(Step)); }
};

} // namespace scenery_text

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* Data, std::size_t Size)
{
    static bool const quiet = []()
    {
        // every line is dropped, so that nothing piles up in the log queues
        Global.debuglog = 0;
        Global.logs_filter = ~0u;
        return true;
    }();
    (void)quiet;
    // one input leaves nothing for the next: the groups and the region start anew
    scene::Groups = scene::grouping_registry();
    scenery_text::read(std::string(reinterpret_cast<char const*>(Data), Size));
    simulation::Region.reset();
    for (auto const& step : scenery_text::after_input_steps())
    {
        step();
    }
    return 0;
}
