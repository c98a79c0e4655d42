/*
 * Checks how a wagon accepts, weighs and exchanges its load, how the weight table is read, and
 * which text a damage gets. SetLoad changes type and amount at once, while ExchangeLoad moves the
 * amount in timed steps fed by CommandTimer and CommandIn.Value1; the mass is expected to follow
 * in both. The weight of a unit comes from load_weights, a table shared by the whole process, so a
 * test that fills it has to empty it again or later masses would change. The reader takes no path,
 * which is why the file tests prepare a folder before they call it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unordered_map>

#include "physics/load_weights.h"
#include "physics/vehicle_parameters.h"
#include "tests/support/files.h"
#include "tests/support/log_lines.h"
#include "tests/support/runaway_includes.h"
#include "tests/support/scratch_folder.h"

namespace
{

// The process-wide weights, set for one test and emptied after it.
class injected_weights
{
public:
    // Replaces the whole table; nothing set earlier is kept.
    explicit injected_weights(std::unordered_map<std::string, float> Weights) { load_weights = std::move(Weights); }
    // Runs also when a failed ASSERT leaves the test early. It empties the table and does not
    // bring back what was there before, so two of these must not be nested.
    ~injected_weights() { load_weights.clear(); }
    // A copy would empty the table at its own end, while the first object is still in use.
    injected_weights(injected_weights const&) = delete;
    injected_weights& operator=(injected_weights const&) = delete;
};

// A wagon of 20 t with 1 t of wheels that takes coal and sand.
TVehicleParameters make_wagon(std::string const& Unit = "tonns")
{
    TVehicleParameters wagon(0.0, "wagon", "w1", 0);
    // The two masses add up to 21000 kg, the base of the sums in the tests below.
    wagon.ReadParamSection("Param. Category=train M=20000 Mred=1000");
    // Names and offsets pair up by position: coal has 0.3, sand 0.4. The overload factor comes on
    // top of MaxLoad, so exchanging may go up to (1 + 0.5) * 60 = 90.
    wagon.ReadLoadSection("Load: LoadAccepted=coal,sand LoadMinOffset=0.3,0.4 MaxLoad=60 OverLoadFactor=0.5 LoadQ=" +
                          Unit);
    wagon.ComputeTotalMass();
    return wagon;
}

// --- SetLoad and ComputeTotalMass -----------------------------------------------

TEST(set_load, an_accepted_load_is_limited_to_the_most_the_vehicle_carries)
{
    auto wagon = make_wagon();
    EXPECT_DOUBLE_EQ(wagon.TotalMass, 21000.0);
    // Asking for too much still succeeds; the amount is cut from 80 to 60.
    EXPECT_TRUE(wagon.SetLoad("coal", 80.f));
    EXPECT_FLOAT_EQ(wagon.LoadAmount, 60.f);
    EXPECT_EQ(wagon.LoadType, "coal");
    EXPECT_FLOAT_EQ(wagon.LoadMinOffset, 0.3f);
    EXPECT_TRUE(wagon.LoadTypeChanged);
    EXPECT_DOUBLE_EQ(wagon.TotalMass, 21000.0 + 60000.0);

    auto empty = make_wagon();
    // A negative amount becomes 0, yet the type is taken over.
    EXPECT_TRUE(empty.SetLoad("sand", -5.f));
    EXPECT_FLOAT_EQ(empty.LoadAmount, 0.f);
    EXPECT_EQ(empty.LoadType, "sand");
    EXPECT_DOUBLE_EQ(empty.TotalMass, 21000.0);
}

TEST(set_load, a_load_is_refused_when_not_accepted_or_of_another_type_than_the_one_aboard)
{
    auto wagon = make_wagon();
    ASSERT_TRUE(wagon.SetLoad("coal", 5.f));
    // The first load raised the flag. It is lowered so that the check below shows that refused
    // calls leave it alone.
    wagon.LoadTypeChanged = false;
    EXPECT_FALSE(wagon.SetLoad("sand", 1.f));
    EXPECT_FALSE(wagon.SetLoad("Coal", 1.f)); // accepted names are lower case
    EXPECT_FALSE(wagon.SetLoad("gravel", 1.f));
    EXPECT_FALSE(wagon.SetLoad("pantstate", 3.f)); // a wagon has no pantographs
    EXPECT_EQ(wagon.LoadType, "coal");
    EXPECT_FLOAT_EQ(wagon.LoadAmount, 5.f);
    EXPECT_FALSE(wagon.LoadTypeChanged);

    // more of the same is fine, and unloading lets another type aboard
    EXPECT_TRUE(wagon.SetLoad("coal", 7.f));
    EXPECT_FALSE(wagon.LoadTypeChanged);
    // An empty name with amount 0 unloads. Type and offset go back to their empty values, and the
    // type counts as changed.
    EXPECT_TRUE(wagon.SetLoad("", 0.f));
    EXPECT_TRUE(wagon.LoadTypeChanged);
    EXPECT_EQ(wagon.LoadType, "");
    EXPECT_FLOAT_EQ(wagon.LoadMinOffset, 0.f);
    EXPECT_TRUE(wagon.SetLoad("sand", 1.f));
    EXPECT_FLOAT_EQ(wagon.LoadMinOffset, 0.4f);
}

TEST(total_mass, a_unit_weighs_what_the_weight_table_says_or_a_tonne)
{
    // Stands before the loads are set, since SetLoad already works out the mass: 10 units at 850
    // kg are 8500 kg.
    injected_weights const weights({{"coal", 850.f}});
    auto wagon = make_wagon("units");
    ASSERT_TRUE(wagon.SetLoad("coal", 10.f));
    EXPECT_DOUBLE_EQ(wagon.TotalMass, 21000.0 + 8500.0);
    // Coal must go first, because sand is refused while another type is aboard.
    ASSERT_TRUE(wagon.SetLoad("", 0.f));
    ASSERT_TRUE(wagon.SetLoad("sand", 10.f)); // not in the table
    EXPECT_DOUBLE_EQ(wagon.TotalMass, 21000.0 + 10000.0);

    auto tonnes = make_wagon("Tonns"); // tonnes whatever the table says
    // By the table these 10 would weigh 8500 kg; 10000 shows that the table was passed over, also
    // with the unit's name capitalised.
    ASSERT_TRUE(tonnes.SetLoad("coal", 10.f));
    EXPECT_DOUBLE_EQ(tonnes.TotalMass, 21000.0 + 10000.0);
}

TEST(total_mass, a_weight_file_keeps_the_first_weight_of_a_repeated_name)
{
    // Must come first, since the relative paths below are meant to land in it.
    scratch_folder folder{"kq29-weights-"};
    std::filesystem::create_directory("data");
    write_file("data/load_weights.txt", "{\ncoal: 800\nsand: 1600\ncoal: 1200\n}\n");
    read_load_weights();
    auto wagon = make_wagon("units");
    ASSERT_TRUE(wagon.SetLoad("coal", 2.f));
    // Two units at the first weight of 800 make 1600 kg. With the later 1200 it would be 2400.
    EXPECT_DOUBLE_EQ(wagon.TotalMass, 21000.0 + 1600.0);
    load_weights.clear();
}

// The file as the data comes: a comment line before the block, two entries on one line, a repeated name, a name
// without its separator (which takes the next word as its own), and text after the block.
TEST(load_weights_file, fills_the_table)
{
    injected_weights const emptied_after({});
    {
        // The inner block limits the change of working folder to the read.
        working_folder const data(KQ29_TEST_DATA_DIR "/startup");
        read_load_weights();
    }
    std::unordered_map<std::string, float> const weights{
        {"coal", 1.5f}, {"gravel", 1800.f}, {"wood", 600.f}, {"san", 1600.f}};
    EXPECT_EQ(load_weights, weights);
}

TEST(load_weights_file, a_missing_file_leaves_the_table_empty)
{
    // The table starts filled, so finding it empty shows that reading drops the old entries even
    // when there is no file.
    injected_weights const emptied_after({{"coal", 1.5f}});
    scratch_folder const folder("kq29-weights-");
    read_load_weights();
    EXPECT_TRUE(load_weights.empty());
}

TEST(load_weights_file, lines_ending_in_carriage_return_and_line_feed)
{
    injected_weights const emptied_after({});
    scratch_folder const folder("kq29-weights-");
    std::filesystem::create_directory("data");
    // A carriage return left on a word or number would spoil a key or a value, and the whole table
    // is compared.
    write_file("data/load_weights.txt", "{\r\ncoal: 1.5\r\nwood: 600\r\n}\r\n");
    read_load_weights();
    EXPECT_EQ(load_weights, (std::unordered_map<std::string, float>{{"coal", 1.5f}, {"wood", 600.f}}));
}

TEST(load_weights_file, includes_without_end_stop_and_the_entries_after_them_are_read)
{
    injected_weights const emptied_after({});
    scratch_folder const folder("kq29-weights-");
    std::filesystem::create_directory("data");
    for (auto const& runaway : write_runaway_includes(folder.path()))
    {
        SCOPED_TRACE(runaway.name);
        // Created anew for each file, so the count below holds the lines of this read alone.
        log_lines log;
        write_file("data/load_weights.txt", "{ " + runaway.text + "coal: 1.5 }\n");
        read_load_weights();
        EXPECT_EQ(load_weights.at("coal"), 1.5f);
        // The runaway is reported once, not once for each level it went through.
        EXPECT_EQ(log.count_starting_with(runaway.reported), 1u);
    }
}

// --- ExchangeLoad ---------------------------------------------------------------

TEST(exchange_load, a_step_moves_the_rate_times_the_time_since_the_last_step)
{
    auto wagon = make_wagon();
    ASSERT_TRUE(wagon.SetLoad("coal", 10.f));
    wagon.CommandIn.Value1 = 100.0; // still to load
    wagon.CommandTimer = 3.0;
    // A rate of 2 over 3 s moves 6 units: 10 becomes 16, and 94 of the 100 are left to load. The
    // timer is used up and goes back to 0, so the same time is not counted twice.
    EXPECT_FALSE(wagon.ExchangeLoad(2.0, "coal"));
    EXPECT_FLOAT_EQ(wagon.LoadAmount, 16.f);
    EXPECT_EQ(wagon.LoadChangeState, 1);
    EXPECT_DOUBLE_EQ(wagon.CommandTimer, 0.0);
    EXPECT_DOUBLE_EQ(wagon.CommandIn.Value1, 94.0);
    EXPECT_DOUBLE_EQ(wagon.TotalMass, 21000.0 + 16000.0);

    // no time has passed: nothing moves
    EXPECT_FALSE(wagon.ExchangeLoad(2.0, "coal"));
    EXPECT_FLOAT_EQ(wagon.LoadAmount, 16.f);

    // above the most it carries it loads at half the rate
    wagon.LoadAmount = 70.f;
    wagon.CommandTimer = 3.0;
    EXPECT_FALSE(wagon.ExchangeLoad(2.0, "coal"));
    // 70 lies above the 60 it carries but under the overload limit of 90, so 2 * 3 / 2 = 3 units
    // are added.
    EXPECT_FLOAT_EQ(wagon.LoadAmount, 73.f);
}

TEST(exchange_load, loading_stops_at_the_overload_limit_or_when_the_amount_is_moved)
{
    auto wagon = make_wagon();
    ASSERT_TRUE(wagon.SetLoad("coal", 0.f));
    wagon.CommandIn.Value1 = 1000.0;
    int steps = 0;
    // The count bounds the loop, so an exchange that does not finish fails the checks below
    // instead of hanging the run.
    while (!wagon.ExchangeLoad(10.0, "coal") && steps < 100)
    {
        wagon.CommandTimer = 1.0;
        ++steps;
    }
    EXPECT_EQ(wagon.LoadChangeState, 4);
    EXPECT_FLOAT_EQ(wagon.LoadAmount, 90.f); // (0.5 + 1) * 60

    auto part = make_wagon();
    ASSERT_TRUE(part.SetLoad("coal", 0.f));
    part.CommandIn.Value1 = 4.0;
    part.CommandTimer = 1.0;
    // The step is not cut to what is left: 4 units were wanted, 5 * 1 s moves 5, and the exchange
    // ends because nothing remains to be moved.
    EXPECT_TRUE(part.ExchangeLoad(5.0, "coal"));
    EXPECT_FLOAT_EQ(part.LoadAmount, 5.f);
    EXPECT_EQ(part.LoadChangeState, 4);
}

TEST(exchange_load, unloading_the_last_units_leaves_the_vehicle_empty)
{
    auto wagon = make_wagon();
    ASSERT_TRUE(wagon.SetLoad("coal", 5.f));
    wagon.LoadTypeChanged = false;
    wagon.CommandIn.Value1 = 100.0;
    wagon.CommandTimer = 2.0;
    // A negative rate unloads, and the state is 2 instead of 1. From 5 units 2 * 2 go, which
    // leaves 1.
    EXPECT_FALSE(wagon.ExchangeLoad(-2.0, "coal"));
    EXPECT_FLOAT_EQ(wagon.LoadAmount, 1.f);
    EXPECT_EQ(wagon.LoadChangeState, 2);

    wagon.CommandTimer = 2.0;
    // The step would take 4 from the 1 left, so the amount stops at 0. The exchange ends although
    // most of the 100 asked for was not moved, and an empty wagon loses its load type.
    EXPECT_TRUE(wagon.ExchangeLoad(-2.0, "coal"));
    EXPECT_FLOAT_EQ(wagon.LoadAmount, 0.f);
    EXPECT_EQ(wagon.LoadType, "");
    EXPECT_TRUE(wagon.LoadTypeChanged);
    EXPECT_EQ(wagon.LoadChangeState, 4);
    EXPECT_DOUBLE_EQ(wagon.TotalMass, 21000.0);
}

TEST(exchange_load, rate_zero_ends_the_exchange_and_another_name_changes_nothing)
{
    auto wagon = make_wagon();
    ASSERT_TRUE(wagon.SetLoad("coal", 5.f));
    wagon.CommandTimer = 2.0;
    for (char const* name : {"sand", ""})
    {
        EXPECT_FALSE(wagon.ExchangeLoad(2.0, name)) << name;
        EXPECT_FLOAT_EQ(wagon.LoadAmount, 5.f) << name;
        // The time stays on the timer, so a call with the wrong name uses up nothing.
        EXPECT_DOUBLE_EQ(wagon.CommandTimer, 2.0) << name;
    }
    // A rate of zero finishes the exchange even under a name that is not aboard. State 4 then
    // makes the next call return true as well.
    EXPECT_TRUE(wagon.ExchangeLoad(0.0, "sand"));
    EXPECT_EQ(wagon.LoadChangeState, 4);
    EXPECT_TRUE(wagon.ExchangeLoad(2.0, "sand")); // finished is finished
}

// --- DescribeDamage and the labels ------------------------------------------------

TEST(describe_damage, the_last_damage_that_holds_names_it)
{
    // Later damages override earlier ones: with flags 1 and 4 and a flat of 7, three damages hold
    // and the bearing names the result. 254 contains 128 and reads as derailed, while 255, with
    // every bit set, has its own text. A flat of exactly 5 does not count as wear yet. Bits 1, 16
    // and 32 read differently on a powered vehicle.
    struct damage_case
    {
        int flags;
        double flat;
        double power;
        char const* text;
    } const cases[] = {
        {0, 0.0, 0.0, "OK"},
        {0, 6.0, 0.0, "Wheel wear"},
        {0, 5.0, 0.0, "OK"},
        {1, 0.0, 0.0, "Load shifted"},
        {1, 0.0, 1.0, "Thin wheel"},
        {1, 0.0, 0.1, "Load shifted"}, // powered is above 0.1
        {2, 0.0, 1.0, "Wheel wear"},
        {4, 0.0, 0.0, "Bearing damaged"},
        {8, 0.0, 0.0, "Coupler broken"},
        {16, 0.0, 1.0, "Ventilator damaged"},
        {16, 0.0, 0.0, "Load damaged"},
        {32, 0.0, 1.0, "Engine damaged"},
        {32, 0.0, 0.0, "LOAD DESTROYED"},
        {64, 0.0, 0.0, "Axle broken"},
        {128 | 8, 0.0, 0.0, "DERAILED"},
        {1 | 4, 7.0, 0.0, "Bearing damaged"},
        {254, 0.0, 0.0, "DERAILED"},
        {255, 0.0, 0.0, "WRECKED"},
    };
    for (auto const& c : cases)
    {
        TVehicleParameters mvp(0.0, "t1", "v1", 0);
        mvp.DamageFlags = c.flags;
        mvp.WheelFlat = c.flat;
        mvp.PWR = c.power;
        EXPECT_EQ(mvp.DescribeDamage(0), c.text) << c.flags << " " << c.flat << " " << c.power;
        EXPECT_EQ(mvp.DescribeDamage(1), "Invalid qualifier");
    }
}

TEST(describe_damage, the_induction_motor_labels_are_21_of_six_and_five_characters)
{
    ASSERT_EQ(EimParameterLabels.size(), 21u);
    ASSERT_EQ(EimStateLabels.size(), 21u);
    for (std::size_t i = 0; i < 21; ++i)
    {
        // With equal widths, values printed behind the labels start in the same column.
        EXPECT_EQ(EimParameterLabels[i].size(), 6u) << i;
        EXPECT_EQ(EimStateLabels[i].size(), 5u) << i;
    }
    EXPECT_EQ(EimParameterLabels.front(), "dfic: ");
    EXPECT_EQ(EimParameterLabels.back(), "eped: ");
    EXPECT_EQ(EimStateLabels.front(), "Fkrt:");
    EXPECT_EQ(EimStateLabels.back(), "Fful:");
}

} // namespace
