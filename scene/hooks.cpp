// The scene graph's part in the subsystems below it: the tokenizer reports the included files it opens to the node
// groups, and the application's shutdown releases the region. Both are installed from static initialisers here.

#include <cstdint>

#include "application/subsystem_hooks.h"
#include "core/node_groups.h"
#include "scene/grouping_registry.h"
#include "scene/kind_hooks.h"
#include "scene/region.h"

namespace scene
{

kind_hooks& hooks()
{
    static kind_hooks installed;
    return installed;
}

} // namespace scene

namespace
{

// The tokenizer's view of the node groups. Its handles are narrower than the scene's; both count the groups held,
// far below either limit.
class tokenizer_groups final : public node_group_registry
{
public:
    std::uint32_t create() override { return static_cast<std::uint32_t>(scene::Groups.create()); }
    std::uint32_t close() override { return static_cast<std::uint32_t>(scene::Groups.close()); }
    std::uint32_t handle() const override { return static_cast<std::uint32_t>(scene::Groups.handle()); }
};

tokenizer_groups tokenizer_view;

bool install()
{
    install_node_group_registry(&tokenizer_view);
    app_hooks::set_region_release([]() { simulation::Region.reset(); });
    return true;
}

bool const installed = install();

} // namespace

// Referenced by the linker options of the scene library so that static links keep this file, and with it the
// installations above.
extern "C" bool kq29_scene_hooks_anchor()
{
    return installed;
}
