// The scene graph's part in the subsystems below it: the tokenizer reports the included files it opens to the node
// groups, and the application's shutdown releases the region. scene::install() installs both.

#include <cstdint>

#include "application/subsystem_hooks.h"
#include "audio/install.h"
#include "core/installs.h"
#include "core/node_groups.h"
#include "model/install.h"
#include "scene/grouping_registry.h"
#include "scene/install.h"
#include "scene/kind_hooks.h"
#include "scene/region.h"

namespace scene
{

kind_hooks& kind_hooks::installed()
{
    static kind_hooks hooks;
    static installs::fillers const filled_by{"events", "track", "vehicle"};
    filled_by.check();
    return hooks;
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

} // namespace

void scene::install()
{
    installs::scope const scope("scene");
    if (!scope.first())
    {
        return;
    }
    audio::install();
    model::install();
    install_node_group_registry(&tokenizer_view);
    app_hooks::installed().region_release = [] { simulation::Region.reset(); };
}
