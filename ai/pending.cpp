// Stand-ins for what the command handler and the consist check provide, until they are built: no command taken, no
// change of cab and no doors worked. Each goes when its real definition lands.

#include "ai/driver.h"

bool TAIDriver::HandleCommand(std::string const&, double, double, glm::dvec3 const*, std::int32_t)
{
    return false;
}

void TAIDriver::ChangeDirection() {}

void TAIDriver::OperateConsistDoors(bool, std::int32_t) {}
