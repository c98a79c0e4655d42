#include "simulation/world_environment.h"

// Stand-ins until the world environment is built: the settings keep the weather keyword and the sky they were given.

void world_environment::init() {}

void world_environment::update_weather_keyword() {}

namespace simulation
{

world_environment Environment;

} // namespace simulation
