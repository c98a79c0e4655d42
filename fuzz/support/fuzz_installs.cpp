// The fuzz harnesses' initialisation, which libFuzzer and the replay main call once before the first input: the
// installs of the folders the harness links (tests/<folder>/installs.cpp).
#include "tests/support/installs.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    install_linked_folders();
    return 0;
}
