#include "core/globals.h"

#include <cmath>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

TEST(global_config, defaults)
{
    auto const& settings = Global;
    EXPECT_EQ(settings.humanctrlvehicle, "KQ29-424");
    EXPECT_EQ(settings.weather, "cloudy:");
    EXPECT_EQ(settings.texture_size_limit, 4096);
    EXPECT_TRUE(std::isnan(settings.scenario_time_override));
}
