// Debug mode and the simulation's random engine set for one test, and put
// back as they were afterwards.
#pragma once

#include <random>

#include "core/globals.h"

class random_state
{
public:
    random_state(bool Debug, unsigned Seed) : m_debug(debugmode), m_engine(Global.simulation_random)
    {
        debugmode = Debug;
        Global.simulation_random.seed(Seed);
    }
    ~random_state()
    {
        debugmode = m_debug;
        Global.simulation_random = m_engine;
    }
    random_state(random_state const&) = delete;
    random_state& operator=(random_state const&) = delete;

private:
    bool m_debug;
    std::mt19937 m_engine;
};
