#include "core/globals.h"

bool debugmode = false;
bool freefly = false;
bool physicslog = false;

namespace simulation
{
bool is_ready = false;
}

global_config::global_config()
    : uart_features{{"main", &uartfeature.main},
                    {"scnd", &uartfeature.scnd},
                    {"train", &uartfeature.train},
                    {"local", &uartfeature.local},
                    {"radiovolume", &uartfeature.radiovolume},
                    {"radiochannel", &uartfeature.radiochannel}}
{
    // output channels pass their value through unchanged until calibrated
    for (auto& polynomial : calibrateout)
    {
        polynomial[1] = 1.0;
    }
}

global_config::~global_config()
{
    // Service threads that nobody stopped end with the process; a joinable
    // thread object destroyed here would abort the exit instead.
    for (auto& [name, thread] : threads)
    {
        if (thread.joinable())
        {
            thread.detach();
        }
    }
}

global_config& global_config_instance()
{
    static global_config instance;
    return instance;
}
