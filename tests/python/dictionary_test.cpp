// The request text of a screen: its parts as text values and its "$timetable" directive.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ai/driver.h"
#include "application/dictionary_source.h"
#include "tests/support/saved_value.h"
#include "vehicle/dynamic_object.h"
#include "vehicle/driver_hooks.h"
#include "vehicle/vehicle_table.h"

namespace
{

using texts = std::vector<std::pair<std::string, std::string>>;

// Each row is one parsing rule. A key is lower-cased while its value keeps its case, so "B=Two"
// gives {"b", "Two"}. Only the first "=" splits, so "a=b=c" gives "b=c" as the value. A part
// without "=" is its own value, and repeated keys and empty parts stay as entries. "%26" is
// decoded after the split at "&", and a "%" without two hex digits after it stays as written.
TEST(request_text, parts_become_text_values_in_order)
{
    struct
    {
        char const* request;
        texts expected;
    } const cases[] = {
        {"a=1&B=Two", {{"a", "1"}, {"b", "Two"}}},
        {"x", {{"x", "x"}}},
        {"x=", {{"x", ""}}},
        {"=v", {{"", "v"}}},
        {"a=b=c", {{"a", "b=c"}}},
        {"k=1&k=2", {{"k", "1"}, {"k", "2"}}},
        {"", {{"", ""}}},
        {"a=1&&b=2", {{"a", "1"}, {"", ""}, {"b", "2"}}},
        {"name=a%26b&pct=100%&odd=%zz&tail=%4", {{"name", "a&b"}, {"pct", "100%"}, {"odd", "%zz"}, {"tail", "%4"}}},
        {"$other=1&a=1", {{"a", "1"}}},
    };
    for (auto const& row : cases)
    {
        dictionary_source const values(row.request);
        EXPECT_EQ(values.strings, row.expected) << row.request;
        // No part is turned into a number, a flag or a list: "1" stays text.
        EXPECT_TRUE(values.floats.empty() && values.integers.empty() && values.bools.empty() && values.vec2_lists.empty())
            << row.request;
    }
}

std::vector<std::string>& looked_up()
{
    // Outlives a single test, so a test clears it before it counts on the contents.
    static std::vector<std::string> names;
    return names;
}

TEST(request_text, the_timetable_directive_asks_for_the_vehicle_as_written)
{
    // The replacement export records the name it was asked for and adds one integer, so no vehicle
    // table is needed here.
    saved_value const hook{dictionary_hooks::installed().export_timetable,
                           [](std::string const& Vehicle, dictionary_source& Output)
                           {
                               looked_up().push_back(Vehicle);
                               Output.insert_integer("stations", 3);
                           }};
    looked_up().clear();
    // The directive's name matches in any case, while the vehicle's name is decoded and keeps its
    // case. "$other" asks for nothing.
    dictionary_source const values("$TimeTable=Train_A&$timetable=a%26b&$other=Train_B&x=1");
    EXPECT_EQ(looked_up(), (std::vector<std::string>{"Train_A", "a&b"}));
    // One entry for each of the two directives: equal names are not merged.
    EXPECT_EQ(values.integers, (dictionary_source::entries<std::int32_t>{{"stations", 3}, {"stations", 3}}));
    EXPECT_EQ(values.strings, (texts{{"x", "1"}}));
}

// The vehicle table's vehicles for one test, deleted with it.
struct table_vehicles
{
    // Runs also when a failed ASSERT leaves the test early.
    ~table_vehicles() { simulation::Vehicles.clear(); }

    TDynamicObject& add(std::string const& Name, bool Driver)
    {
        auto vehicle = std::make_unique<TDynamicObject>();
        vehicle->Name = Name;
        if (Driver)
        {
            vehicle->OwnDriver.reset(vehicle_driver_hooks::installed().create(*vehicle, true, true));
        }
        // Taken before the move, which leaves the local pointer empty.
        auto& kept = *vehicle;
        simulation::Vehicles.insert(std::move(vehicle));
        return kept;
    }
};

TEST(request_text, the_timetable_comes_from_the_named_vehicles_driver)
{
    table_vehicles vehicles;
    auto& driven = vehicles.add("a&b", true);
    // Stops the test before the next line goes through the pointer.
    ASSERT_NE(driven.OwnDriver, nullptr);
    driven.OwnDriver->Timetable.train_number = "4711";
    vehicles.add("empty", false);

    dictionary_source const found("$timetable=a%26b");
    // Looks for the one pair, so whatever else the export adds does not matter.
    auto const number = std::find(found.strings.begin(), found.strings.end(),
                                  std::pair<std::string, std::string>{"trainnumber", "4711"});
    EXPECT_NE(number, found.strings.end());
    EXPECT_FALSE(found.integers.empty());

    // a vehicle without a driver, an unknown one and one whose name differs in case add nothing
    for (char const* request : {"$timetable=empty", "$timetable=no_such_vehicle", "$timetable=A%26B"})
    {
        dictionary_source const values(request);
        EXPECT_TRUE(values.strings.empty() && values.integers.empty() && values.floats.empty()) << request;
    }
}

} // namespace
