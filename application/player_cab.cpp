/*
 * Keeps one source of the driven train's cab for the whole process.
 */
#include "application/player_cab.h"

#include "core/installs.h"

#include <utility>

namespace
{

player_train_source& installed_player_train()
{
    static player_train_source source;
    return source;
}

} // namespace

void set_player_train_source(player_train_source source)
{
    installed_player_train() = std::move(source);
}

player_cab* player_train()
{
    static installs::fillers const filled_by{"cab"};
    filled_by.check();
    auto const& source = installed_player_train();
    // Asked anew on each call, since the driven train may change.
    return source ? source() : nullptr;
}
