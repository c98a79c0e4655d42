// The tokenizer over a folder of files that include each other. The first byte chooses how the files are read:
// bits 0-1 the delimiter set, bit 2 lower-casing, bit 3 load traction, bit 4 random includes, bit 5 a region cache
// in place of terrain files. The rest, cut at its NUL bytes, gives the files in the order of the names below; the
// reading starts at "main.scn". Every include file opens a node group, and all of them must be closed at the end.
#include "core/node_groups.h"
#include "core/parser.h"
#include "fuzz/support/fuzz_support.h"

#include <string>

namespace
{

class counting_groups : public node_group_registry
{
public:
    std::uint32_t create() override { return ++open; }
    std::uint32_t close() override
    {
        KQ29_FUZZ_CHECK(open > 0);
        return --open;
    }
    std::uint32_t handle() const override { return open; }
    std::uint32_t open = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* Data, std::size_t Size)
{
    fuzz::quiet_log();
    if (Size == 0)
    {
        return 0;
    }
    fuzz::write_files(fuzz::text(Data + 1, Size - 1), {"main.scn", "a.inc", "sub/b.inc", "tr/wires.inc",
                                                       "terrain_ter.scm", "loop.inc", "echo.inc", "progress.inc"});
    static char const* const delimiters[] = {"\n\r\t ;", "\n\r", "\n\r\t  ,;[]", "\n"};
    unsigned const options = Data[0];
    char const* const breaks = delimiters[options & 3];
    bool const lower = (options & 4) != 0;
    Global.simulation_random.seed(5489u);
    Global.region_cache_loaded = (options & 32) != 0;

    static counting_groups groups;
    install_node_group_registry(&groups);
    {
        cParser parser("main.scn", cParser::buffer_FILE, fuzz::scratch_folder().string() + "/", (options & 8) != 0, {},
                       (options & 16) != 0);
        for (std::string token = parser.readString(lower, breaks); !token.empty();
             token = parser.readString(lower, breaks))
        {
            KQ29_FUZZ_CHECK(!parser.currentFileName().empty());
            auto const progress = parser.totalProgress();
            KQ29_FUZZ_CHECK(progress >= 0 && progress <= 100);
        }
    }
    KQ29_FUZZ_CHECK(groups.open == 0);
    install_node_group_registry(nullptr);
    return 0;
}
