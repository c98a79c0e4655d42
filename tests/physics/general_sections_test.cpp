/*
 * Checks how single definition lines become vehicle fields: general parameters, dimensions,
 * wheels, couplers, loads and the wiper list. Most tests build a fresh vehicle, pass a line
 * straight to one section reader and compare the fields, so no file is involved. Some set fields
 * beforehand, either because a reader computes from them or to show that an absent key overwrites
 * them. Order counts between sections, as the wheels and coupler readers use values such as Mred,
 * M and Ftmax that must already be there. The reload test and the last one go through definition
 * files instead.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "physics/vehicle_parameters.h"
#include "tests/support/files.h"
#include "tests/support/log_lines.h"
#include "tests/support/scratch_folder.h"

namespace
{

// Used by the last test alone; the reload test writes its own file into a scratch folder.
std::string const data_folder = std::string(KQ29_TEST_DATA_DIR) + "/";

// --- "Param." -------------------------------------------------------------------

TEST(param_section, the_category_word_is_taken_exactly_and_an_unknown_one_is_reported)
{
    struct category_case
    {
        char const* line;
        int category;
        char const* reported; // empty: nothing
    } const cases[] = {
        {"Param. Category=train", 1, ""},
        {"Param. Category=road", 2, ""},
        {"Param. Category=unimog", 3, ""},
        {"Param. Category=ship", 4, ""},
        {"Param. Category=airplane,", 8, ""},
        {"Param. Category=airplane", 0, "Unknown vehicle category: \"airplane\"."},
        {"Param. Category=Train", 0, "Unknown vehicle category: \"Train\"."},
        {"Param. M=1", 0, "Unknown vehicle category: \"none\"."},
    };
    for (auto const& c : cases)
    {
        TVehicleParameters mvp(0.0, "t1", "v1", 0);
        // Made after the vehicle, because the constructor writes log lines of its own that would
        // spoil the comparison with an empty list.
        log_lines log;
        mvp.ReadParamSection(c.line);
        EXPECT_EQ(mvp.Category, c.category) << c.line;
        auto const lines = log.take();
        // An empty text in the table stands for a category that must be accepted without any log
        // line.
        if (*c.reported == '\0')
        {
            EXPECT_TRUE(lines.empty()) << c.line;
        }
        else
        {
            // The whole list is compared, so one message and nothing else may appear. A line
            // without the key is reported with the word "none".
            EXPECT_EQ(lines, std::vector<std::string>{c.reported}) << c.line;
        }
    }
}

TEST(param_section, absent_keys_take_the_default_texts)
{
    TVehicleParameters mvp(0.0, "t1", "v1", 0);
    // A value that must disappear: within a "Param." line an absent M is set to 0 and does not
    // keep the earlier number. A maintainer who drops the default text would let old values live
    // on through a reload.
    mvp.M = 5.0;
    mvp.ReadParamSection("Param. Category=train PWR=3000 SandCap=400 HeatingP=60 LightP=10");
    EXPECT_DOUBLE_EQ(mvp.Vmax, 0.0); // the constructor's -1 does not survive
    EXPECT_DOUBLE_EQ(mvp.M, 0.0);
    EXPECT_DOUBLE_EQ(mvp.Mred, 0.0);
    EXPECT_DOUBLE_EQ(mvp.PWR, 3000.0);
    EXPECT_EQ(mvp.SandCap, 400);
    EXPECT_DOUBLE_EQ(mvp.HeatingP, 60.0);
    EXPECT_DOUBLE_EQ(mvp.LightP, 10.0);
    // No Type key leaves no type bit set.
    EXPECT_EQ(mvp.TrainType, 0);
}

// Each known word sets one bit, so the values are powers of two; "181" and "182" share the bit
// 256, and a word that is not known, like "en57", gives 0 without failing.
TEST(param_section, the_type_word_in_any_case_gives_its_bits_and_ezt_its_current_thresholds)
{
    struct type_case
    {
        char const* word;
        int kind;
    } const cases[] = {
        {"EZT", 1},   {"et41", 2},   {"ET42", 4},  {"PseudoDiesel", 8}, {"et22", 16}, {"sn61", 32},
        {"ep05", 64}, {"et40", 128}, {"181", 256}, {"182", 256},        {"DMU", 512}, {"en57", 0},
    };
    for (auto const& c : cases)
    {
        TVehicleParameters mvp(0.0, "t1", "v1", 0);
        // Start values away from 1 and 2, so that both outcomes can be seen: replaced for EZT,
        // untouched for the other types.
        mvp.IminLo = 400;
        mvp.IminHi = 500;
        mvp.IminActive = 400;
        mvp.ReadParamSection(std::string("Param. Category=train Type=") + c.word);
        EXPECT_EQ(mvp.TrainType, c.kind) << c.word;
        bool const ezt = (c.kind == 1);
        EXPECT_EQ(mvp.IminLo, ezt ? 1 : 400) << c.word;
        EXPECT_EQ(mvp.IminHi, ezt ? 2 : 500) << c.word;
        // The active threshold follows the new low one, 1, and not the high one.
        EXPECT_EQ(mvp.IminActive, ezt ? 1 : 400) << c.word;
    }
}

// --- "Dimensions:" and "Wheels:" --------------------------------------------------

TEST(dimensions_section, the_floor_is_the_height_of_a_low_vehicle_unless_given)
{
    // A vehicle 1.8 or 2 high gets its own height as the floor, one 4.2 high gets 0, and a Floor
    // key overrides either rule. The height therefore has to be known before the floor's default
    // is chosen.
    struct floor_case
    {
        char const* line;
        float floor;
    } const cases[] = {
        {"Dimensions: L=10 H=1.8 W=2", 1.8f},
        {"Dimensions: L=10 H=2 W=2", 2.f},
        {"Dimensions: L=10 H=4.2 W=2", 0.f},
        {"Dimensions: L=10 H=4.2 W=2 Floor=1.1", 1.1f},
    };
    for (auto const& c : cases)
    {
        TVehicleParameters mvp(0.0, "t1", "v1", 0);
        mvp.ReadDimensionsSection(c.line);
        EXPECT_FLOAT_EQ(mvp.Floor, c.floor) << c.line;
        EXPECT_DOUBLE_EQ(mvp.L, 10.0);
        EXPECT_DOUBLE_EQ(mvp.W, 2.0);
        EXPECT_DOUBLE_EQ(mvp.Cx, 0.3); // the default text
    }
}

TEST(wheels_section, the_other_diameters_follow_the_driving_wheels_unless_given)
{
    TVehicleParameters mvp(0.0, "t1", "v1", 0);
    mvp.ReadWheelsSection("Wheels: D=1.25");
    EXPECT_FLOAT_EQ(mvp.Dl, 1.25f);
    EXPECT_FLOAT_EQ(mvp.Dt, 1.25f);
    // A second line on the same vehicle. Dt is absent again and becomes 1, the new D, rather than
    // keeping 1.25 from the first line: the default is worked out from D on each read.
    mvp.ReadWheelsSection("Wheels: D=1 Dl=0.85 Tw=1.524");
    EXPECT_FLOAT_EQ(mvp.Dl, 0.85f);
    EXPECT_FLOAT_EQ(mvp.Dt, 1.f);
    EXPECT_FLOAT_EQ(mvp.Tw, 1.524f);
}

// Capital letters count powered axles by their place in the alphabet, A as 1, B as 2 and C as 3,
// and digits count unpowered ones. "1'C1'" gives 3 powered and 1 + 3 + 1 = 5 in all; "(1A)(A1)"
// gives 2 and 4. A zero adds nothing, so "B0B0" equals "Bo'Bo'", and small letters are skipped,
// which leaves "bo'bo'" with no axles.
TEST(wheels_section, the_axle_arrangement_counts_powered_and_all_axles)
{
    struct axle_case
    {
        char const* arrangement;
        int powered;
        int all;
    } const cases[] = {
        {"Bo'Bo'", 4, 4}, {"Co'Co'", 6, 6}, {"1'C1'", 3, 5},  {"2'2'", 0, 4},
        {"", 0, 0},       {"B0B0", 4, 4},   {"bo'bo'", 0, 0}, {"(1A)(A1)", 2, 4},
    };
    for (auto const& c : cases)
    {
        TVehicleParameters mvp(0.0, "t1", "v1", 0);
        // A non-zero start, so that the 0 expected for an arrangement without axles has to be
        // written by the reader.
        mvp.Mred = 7.0;
        mvp.ReadWheelsSection(std::string("Wheels: D=1.25 Axle=") + c.arrangement);
        EXPECT_EQ(mvp.NPoweredAxles, c.powered) << c.arrangement;
        EXPECT_EQ(mvp.NAxles, c.all) << c.arrangement;
        if (c.all == 0)
        {
            EXPECT_DOUBLE_EQ(mvp.AIM, 0.0);
            EXPECT_DOUBLE_EQ(mvp.Mred, 0.0);
        }
    }
}

TEST(wheels_section, the_rotating_mass_comes_from_the_wheels_when_no_inertia_is_given)
{
    TVehicleParameters mvp(0.0, "t1", "v1", 0);
    // The "Param." line comes first because the wheels reader may replace the Mred that it sets.
    // In the opposite order the 1000 would overwrite the derived value.
    mvp.ReadParamSection("Param. Category=train M=60000 Mred=1000");
    mvp.ReadWheelsSection("Wheels: D=1.25 Axle=Bo'Bo'");
    // The two derived numbers belong together: with a wheel radius of 1.25 / 2 = 0.625, 2950 *
    // 0.625 * 0.625 is 1152.34.
    EXPECT_NEAR(mvp.AIM, 1152.34, 0.005);
    EXPECT_DOUBLE_EQ(mvp.Mred, 2950.0);

    TVehicleParameters given(0.0, "t1", "v1", 0);
    given.ReadParamSection("Param. Category=train M=60000 Mred=1000");
    given.ReadWheelsSection("Wheels: D=1.25 Axle=Bo'Bo' AIM=800");
    EXPECT_DOUBLE_EQ(given.AIM, 800.0);
    // With an inertia in the line, the Mred of the "Param." line stays as it was given.
    EXPECT_DOUBLE_EQ(given.Mred, 1000.0);
}

TEST(wheels_section, only_the_word_roll_means_roller_bearings)
{
    std::pair<char const*, int> const cases[] = {
        {"Wheels: D=1 BearingType=Roll", 1},
        {"Wheels: D=1 BearingType=roll", 0},
        {"Wheels: D=1 BearingType=Slide", 0},
        {"Wheels: D=1", 0},
    };
    for (auto const& [line, bearings] : cases)
    {
        TVehicleParameters mvp(0.0, "t1", "v1", 0);
        // The constructor starts with 1, so a line that says nothing about bearings has to switch
        // the field to 0 actively.
        EXPECT_EQ(mvp.BearingType, 1);
        mvp.ReadWheelsSection(line);
        EXPECT_EQ(mvp.BearingType, bearings) << line;
    }
}

// --- couplers -------------------------------------------------------------------

TEST(coupler_sections, a_screw_coupler_is_given_in_thousands_and_the_plain_section_sets_both_ends)
{
    TVehicleParameters mvp(0.0, "t1", "v1", 0);
    // The last argument picks the end: 1 is Couplers[0], 2 is Couplers[1], and 0 fills both.
    // Stiffnesses and forces are multiplied by 1000, so kC=20 becomes 20000, while the distances
    // and beta are taken as written.
    mvp.ReadCouplerSection("BuffCoupl. CType=Screw kC=20 DmaxC=0.1 FmaxC=850 kB=5 DmaxB=0.08 FmaxB=1500 beta=0.3 "
                           "AllowedFlag=-3 ControlType=ep",
                           0);
    for (auto const& coupler : mvp.Couplers)
    {
        EXPECT_EQ(coupler.CType, 4);
        EXPECT_DOUBLE_EQ(coupler.kC, 20000.0);
        EXPECT_DOUBLE_EQ(coupler.FmaxC, 850000.0);
        EXPECT_DOUBLE_EQ(coupler.kB, 5000.0);
        EXPECT_DOUBLE_EQ(coupler.FmaxB, 1500000.0);
        EXPECT_DOUBLE_EQ(coupler.DmaxC, 0.1);
        EXPECT_DOUBLE_EQ(coupler.DmaxB, 0.08);
        EXPECT_DOUBLE_EQ(coupler.beta, 0.3);
        // The sign is a flag of its own: 3 + 128 = 131.
        EXPECT_EQ(coupler.AllowedFlag, 131); // -3 is 3 and permanent
        EXPECT_EQ(coupler.ControlType, "ep");
        // The line has no PowerFlag key, so this is the default; the next line shows a given value
        // replacing it.
        EXPECT_EQ(coupler.PowerFlag, 768);
    }

    mvp.ReadCouplerSection("BuffCoupl2. CType=Automatic kC=30 AutomaticFlag=7 PowerFlag=256", 2);
    // Reading one end must not disturb the other, which still holds the values of the plain
    // section.
    EXPECT_EQ(mvp.Couplers[0].CType, 4);
    EXPECT_DOUBLE_EQ(mvp.Couplers[0].kC, 20000.0);
    EXPECT_EQ(mvp.Couplers[1].CType, 5);
    EXPECT_DOUBLE_EQ(mvp.Couplers[1].kC, 30000.0);
    EXPECT_EQ(mvp.Couplers[1].AutomaticFlag, 7);
    EXPECT_EQ(mvp.Couplers[1].PowerFlag, 256);

    mvp.ReadCouplerSection("BuffCoupl1. kC=9", 1);
    EXPECT_EQ(mvp.Couplers[0].CType, 0); // no kind given: none, and the values stay as read
    // The factor of 1000 depends on the coupler kind. Without a kind, 9 stays 9.
    EXPECT_DOUBLE_EQ(mvp.Couplers[0].kC, 9.0);
    EXPECT_DOUBLE_EQ(mvp.Couplers[1].kC, 30000.0);
}

TEST(coupler_sections, bare_and_articulated_couplers_get_their_values_whatever_the_line_says)
{
    TVehicleParameters mvp(0.0, "t1", "v1", 0);
    // The formulas for a bare coupler use the mass and the greatest tractive force, so both must
    // be set before the line is read.
    mvp.M = 20000.0;
    mvp.Ftmax = 50000.0;
    mvp.ReadCouplerSection("BuffCoupl1. CType=Bare kC=1 beta=0.9", 1);
    auto const& bare = mvp.Couplers[0];
    // With the numbers above, 50000 / 0.05 and 20000 * 50 are 1000000 each, so kC is 2000000 and
    // the kC=1 in the line has no effect.
    EXPECT_DOUBLE_EQ(bare.kC, 50000.0 / 0.05 + 20000.0 * 50);
    EXPECT_DOUBLE_EQ(bare.DmaxC, 0.05);
    EXPECT_DOUBLE_EQ(bare.FmaxC, 2 * 50000.0 + 20000.0 * 100);
    EXPECT_DOUBLE_EQ(bare.kB, 20000.0 * 60 + 50000.0 / 0.05);
    EXPECT_DOUBLE_EQ(bare.DmaxB, 0.05);
    EXPECT_DOUBLE_EQ(bare.FmaxB, 2 * 50000.0 + 20000.0 * 50);
    // The line's beta=0.9 is ignored in the same way.
    EXPECT_DOUBLE_EQ(bare.beta, 0.3);

    mvp.ReadCouplerSection("BuffCoupl2. CType=Articulated kC=1", 2);
    auto const& joint = mvp.Couplers[1];
    EXPECT_DOUBLE_EQ(joint.kC, 4500000.0);
    EXPECT_DOUBLE_EQ(joint.FmaxC, 850000.0);
    EXPECT_DOUBLE_EQ(joint.kB, 9200000.0);
    EXPECT_DOUBLE_EQ(joint.FmaxB, 320000.0);
    EXPECT_DOUBLE_EQ(joint.beta, 0.55);
}

TEST(coupler_sections, the_plain_section_leaves_the_rear_ends_link_alone)
{
    // as on a developer reload of a vehicle in a train
    TVehicleParameters front(0.0, "t1", "v0", 0);
    TVehicleParameters rear(0.0, "t1", "v2", 0);
    TVehicleParameters mvp(0.0, "t1", "v1", 0);
    // The two ends get different neighbours and different flags. If the reader copied the first
    // coupler whole onto the second, the rear end would show &front and 3 instead of &rear and 7.
    // The pointers own nothing; the neighbours are declared before mvp and so outlive it.
    mvp.Couplers[0].Connected = &front;
    mvp.Couplers[0].CouplingFlags = 3;
    mvp.Couplers[1].Connected = &rear;
    mvp.Couplers[1].ConnectedEnd = 0;
    mvp.Couplers[1].CouplingFlags = 7;
    mvp.ReadCouplerSection("BuffCoupl. CType=Screw kC=20", 0);
    // Shows that the section did reach the rear end, so the unchanged link below is not the result
    // of skipping it.
    EXPECT_DOUBLE_EQ(mvp.Couplers[1].kC, 20000.0);
    EXPECT_EQ(mvp.Couplers[1].Connected, &rear);
    EXPECT_EQ(mvp.Couplers[1].CouplingFlags, 7);
    EXPECT_EQ(mvp.Couplers[0].Connected, &front);
}

// --- "Load:" and "WiperList:" ----------------------------------------------------

TEST(load_section, each_accepted_load_takes_its_offset_or_the_one_before)
{
    TVehicleParameters mvp(0.0, "t1", "v1", 0);
    // Names are stored in small letters, so "Coal" becomes "coal". There are two loads but one
    // offset, and the second load repeats the last offset read.
    mvp.ReadLoadSection("Load: LoadAccepted=Coal,sand LoadMinOffset=0.5 MaxLoad=60 LoadQ=tonns OverLoadFactor=0.1 "
                        "LoadSpeed=2 UnLoadSpeed=3");
    ASSERT_EQ(mvp.LoadAccepted.size(), 2u);
    EXPECT_EQ(mvp.LoadAccepted[0].Name, "coal");
    EXPECT_FLOAT_EQ(mvp.LoadAccepted[0].Offset, 0.5f);
    EXPECT_EQ(mvp.LoadAccepted[1].Name, "sand");
    EXPECT_FLOAT_EQ(mvp.LoadAccepted[1].Offset, 0.5f);
    EXPECT_FLOAT_EQ(mvp.MaxLoad, 60.f);
    EXPECT_EQ(mvp.LoadQ, "tonns");
    EXPECT_DOUBLE_EQ(mvp.OverLoadFactor, 0.1);
    EXPECT_FLOAT_EQ(mvp.LoadSpeed, 2.f);
    EXPECT_FLOAT_EQ(mvp.UnLoadSpeed, 3.f);

    // a second line appends
    mvp.ReadLoadSection("Load: LoadAccepted=passengers,wood,stone LoadMinOffset=0.1,-0.2");
    // Two earlier entries plus three new ones. With two offsets for three loads, "stone" takes the
    // -0.2 of "wood".
    ASSERT_EQ(mvp.LoadAccepted.size(), 5u);
    EXPECT_FLOAT_EQ(mvp.LoadAccepted[2].Offset, 0.1f);
    EXPECT_FLOAT_EQ(mvp.LoadAccepted[3].Offset, -0.2f);
    EXPECT_FLOAT_EQ(mvp.LoadAccepted[4].Offset, -0.2f);
}

TEST(load_section, without_accepted_loads_the_line_is_not_read)
{
    // The second line does have the key, but its value is a lone comma: it holds no name, so it
    // counts as no accepted load and MaxLoad is not read either.
    for (char const* line : {"Load: MaxLoad=60 LoadQ=tonns", "Load: LoadAccepted=, MaxLoad=60"})
    {
        TVehicleParameters mvp(0.0, "t1", "v1", 0);
        mvp.ReadLoadSection(line);
        EXPECT_TRUE(mvp.LoadAccepted.empty()) << line;
        EXPECT_FLOAT_EQ(mvp.MaxLoad, 0.f) << line;
        EXPECT_EQ(mvp.LoadQ, "") << line;
    }
}

TEST(load_section, an_offset_that_is_no_number_is_reported_and_taken_as_zero)
{
    TVehicleParameters mvp(0.0, "t1", "v1", 0);
    log_lines log;
    // The unreadable piece keeps its place in the list. "sand" gets 0, not the 0.4 before it, and
    // "wood" still gets the third piece, so one bad offset does not shift the others.
    mvp.ReadLoadSection("Load: LoadAccepted=coal,sand,wood LoadMinOffset=0.4,low,0.7;");
    ASSERT_EQ(mvp.LoadAccepted.size(), 3u);
    EXPECT_FLOAT_EQ(mvp.LoadAccepted[0].Offset, 0.4f);
    EXPECT_FLOAT_EQ(mvp.LoadAccepted[1].Offset, 0.f);
    EXPECT_FLOAT_EQ(mvp.LoadAccepted[2].Offset, 0.7f); // the leading number counts
    EXPECT_EQ(log.take(),
              std::vector<std::string>{"Bad vehicle: t1: \"LoadMinOffset\" piece \"low\" is not a number, 0 is used"});
}

TEST(load_section, a_reload_reads_the_accepted_loads_afresh)
{
    scratch_folder folder{"kq29-load-"};
    write_file("t1.fiz", "Load: LoadAccepted=coal LoadMinOffset=0.5 MaxLoad=60\n");
    TVehicleParameters mvp(0.0, "t1", "v1", 0);
    ASSERT_TRUE(mvp.ReadFizDefinition(""));
    write_file("t1.fiz", "Load: LoadAccepted=coal LoadMinOffset=0.8 MaxLoad=60\n");
    ASSERT_TRUE(mvp.ReloadFiz());
    // One entry, not two: lines within a read append, but a reload must drop the old list first or
    // it would grow each time.
    ASSERT_EQ(mvp.LoadAccepted.size(), 1u);
    ASSERT_TRUE(mvp.SetLoad("coal", 10.f));
    // The offset reaches the vehicle through SetLoad, so this shows that the load set is the newly
    // read entry and not the old one with 0.5.
    EXPECT_FLOAT_EQ(mvp.LoadMinOffset, 0.8f);
}

TEST(wiper_list, the_head_line_gives_the_modes_and_the_angle)
{
    TVehicleParameters mvp(0.0, "t1", "v1", 0);
    mvp.ReadWiperListHead("WiperList: Size=3");
    EXPECT_EQ(mvp.WiperListSize, 3);
    // The angle used when the line gives none.
    EXPECT_DOUBLE_EQ(mvp.Angle, 45.0);
    mvp.ReadWiperListHead("WiperList: Size=2 Angle=60");
    EXPECT_EQ(mvp.WiperListSize, 2);
    EXPECT_DOUBLE_EQ(mvp.Angle, 60.0);
}

// --- the sections in a definition file ---------------------------------------------

TEST(general_sections, the_definition_reader_hands_each_section_its_line)
{
    TVehicleParameters mvp(0.0, "general", "v1", 0);
    ASSERT_TRUE(mvp.ReadFizDefinition(data_folder));
    // The values from here on come from different sections of the same file, so a section passed
    // to the wrong reader, or not passed on at all, shows up in its own check.
    EXPECT_EQ(mvp.Category, 1);
    EXPECT_EQ(mvp.TrainType, 512);
    EXPECT_DOUBLE_EQ(mvp.M, 42000.0);
    EXPECT_DOUBLE_EQ(mvp.Vmax, 120.0);
    ASSERT_EQ(mvp.LoadAccepted.size(), 1u);
    EXPECT_EQ(mvp.LoadAccepted[0].Name, "passengers");
    EXPECT_DOUBLE_EQ(mvp.H, 4.1);
    EXPECT_FLOAT_EQ(mvp.Floor, 1.15f);
    EXPECT_EQ(mvp.NAxles, 4);
    EXPECT_EQ(mvp.NPoweredAxles, 2);
    // The two ends hold different kinds, so each end's line must have arrived with the right end
    // number; a plain section alone would have made them equal.
    EXPECT_EQ(mvp.Couplers[0].CType, 5);
    EXPECT_EQ(mvp.Couplers[1].CType, 1);
    EXPECT_EQ(mvp.WiperListSize, 3);
    EXPECT_DOUBLE_EQ(mvp.Angle, 70.0);
}

} // namespace
