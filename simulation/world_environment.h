#pragma once

// Season, weather, lighting and fog of the running scenario, which follow the settings and the scenario clock.

class world_environment
{
public:
    // Sets the environment up for the loaded scenario, once loading has ended.
    void init();
    // Recomputes the weather keyword and the sky's turbidity from the settings' overcast.
    void update_weather_keyword();
};

namespace simulation
{

extern world_environment Environment;

} // namespace simulation
