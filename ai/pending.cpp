// Stand-ins for what the look-ahead table, the command handler and the consist check provide, until they are built:
// no points ahead, no signal behind a shunting train, no command taken, no change of cab and no doors worked. Each
// goes when its real definition lands.

#include "ai/driver.h"

void TAIDriver::TableClear()
{
    SpeedTable.clear();
    TableLast = -1;
}

void TAIDriver::TableCheck(double) {}

std::int32_t TAIDriver::TableUpdate(double&, double&, double&, double&)
{
    return 0;
}

std::int32_t TAIDriver::CheckShuntSignalAhead(double)
{
    return 0;
}

bool TAIDriver::HandleCommand(std::string const&, double, double, glm::dvec3 const*, std::int32_t)
{
    return false;
}

void TAIDriver::ChangeDirection() {}

void TAIDriver::OperateConsistDoors(bool, std::int32_t) {}
