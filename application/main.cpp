// Program entry of the simulator.
#include "core/globals.h"
#include "core/log.h"

int main()
{
    auto& settings = Global;
    (void)settings;
    log_service_start();
    write_log("KQ29 starting");
    log_service_drain();
    return 0;
}
