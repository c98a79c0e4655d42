// The main of every test program of a folder: the installs of the folders the program links
// (tests/<folder>/installs.cpp), then the tests.
#include <gtest/gtest.h>

#include "tests/support/installs.h"

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    install_linked_folders();
    return RUN_ALL_TESTS();
}
