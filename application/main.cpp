// Program entry of the simulator.
#include "core/globals.h"
#include "core/log.h"

int main()
{
    global_config_instance();
    log_service_start();
    write_log("KQ29 started");
    log_service_drain();
    return 0;
}
