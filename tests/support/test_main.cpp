// The main of every test program of a folder: the installs of the folders the program links
// (tests/<folder>/installs.cpp), then the tests.
#include <gtest/gtest.h>

#include "core/globals.h"
#include "tests/support/installs.h"

namespace
{

// Each test starts the random engines afresh, as the program starts them from its seed: what a test draws (the
// drivers' reaction times, the brakes' delays, the faults) then does not depend on the tests run before it, and a
// shuffled run gives each test the same draws as a run in order.
class fresh_random_engines : public testing::EmptyTestEventListener
{
    void OnTestStart(testing::TestInfo const&) override
    {
        Global.simulation_random.seed(std::mt19937::default_seed);
        Global.local_random.seed(std::mt19937::default_seed);
    }
};

} // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    install_linked_folders();
    testing::UnitTest::GetInstance()->listeners().Append(new fresh_random_engines);
    return RUN_ALL_TESTS();
}
