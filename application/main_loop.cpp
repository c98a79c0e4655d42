// The main loop. For now it ends at once: shutdown follows.
#include "application/application.h"

int application::run()
{
    return 0;
}
