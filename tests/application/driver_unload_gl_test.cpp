// The OpenGL driver keeps what it allocates in its own globals and loses track of it when GLFW unloads it on
// termination, which the leak checker then reports as leaks of an unknown module after every window test. Keeping
// every loaded library loaded for the life of this test program leaves those blocks reachable.
#include <dlfcn.h>

extern "C" int dlclose(void*)
{
    return 0;
}
