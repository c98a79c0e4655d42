#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/globals.h"
#include "core/random.h"
#include "core/utilities.h"
#include "events/event_conditions.h"
#include "events/multi_event.h"
#include "events/value_events.h"
#include "tests/events/event_fixture.h"

namespace
{

using lines = std::vector<std::string>;

// Each test reads its tracks t1, t2, t3 and cells c1 ("SetVelocity" 40 0), c2 ("Wait_for_orders" 3 12), with the
// vehicle a standing on t1 and b on t2.
class Conditions : public EventTest
{
protected:
    static std::string scenery(std::string const& Events)
    {
        return straight("t1", rail_head) + straight("t2", rail_head) + straight("t3", rail_head) +
               "node -1 0 c1 memcell 0 0 0 SetVelocity 40 0 none endmemcell\n"
               "node -1 0 c2 memcell 0 0 0 Wait_for_orders 3 12 none endmemcell\n" +
               Events;
    }
    void read_with_vehicles(std::string const& Events)
    {
        read(scenery(Events));
        track("t1").AddOccupant(&a);
        track("t2").AddOccupant(&b);
    }
    // The draw the next probability test will make, as it logs it; the engine is left as it was.
    static float next_draw()
    {
        auto const saved = Global.simulation_random;
        auto const draw = static_cast<float>(random_between(0.0, 1.0));
        Global.simulation_random = saved;
        return draw;
    }
    static std::string random_line(float Draw, std::string const& Probability, bool Passed)
    {
        return "Test: Random integer - [" + to_string_fixed(Draw, 6) + "] / [" + Probability + "] - " +
               (Passed ? "Pass" : "Fail");
    }
    static event_conditions const& conditions_of(std::string const& Name)
    {
        return dynamic_cast<multi_event&>(*find(Name)).conditions();
    }

    TDynamicObject a{"a"};
    TDynamicObject b{"b"};
};

TEST_F(Conditions, TheTrackTestsNameTheVehiclesAndTheFirstTrackThatFails)
{
    read_with_vehicles("event busy multiple 0 t1|t2 condition trackoccupied endevent\n"
                       "event busy_gap multiple 0 t1|t3|t2 condition trackoccupied endevent\n"
                       "event free multiple 0 t3 condition trackfree endevent\n"
                       "event free_not multiple 0 t3|t2|t1 condition trackfree endevent\n");
    EXPECT_EQ(run("busy"), (lines{"Test: Track busy - [a] @ [t1], [b] @ [t2] - Pass", "Type: Multi-event"}));
    // the free track ends the test right after the entry before it, with no comma
    EXPECT_EQ(run("busy_gap"), (lines{"Test: Track busy - [a] @ [t1][t3] - Fail"}));
    EXPECT_EQ(run("free"), (lines{"Test: Track free - Pass", "Type: Multi-event"}));
    EXPECT_EQ(run("free_not"), (lines{"Test: Track free - [b] @ [t2] - Fail"}));
    // the targets are tracks, not cells: the multiple event is not ignored and reports no miss
    EXPECT_FALSE(find("busy")->ignored());
}

TEST_F(Conditions, ATargetThatIsNoTrackDropsTheTrackTestsOnly)
{
    read_with_vehicles("event mixed multiple 0 t3|c1 condition trackoccupied probability 1 endevent\n");
    auto const& mixed = conditions_of("mixed");
    EXPECT_EQ(mixed.tests(), test_probability);
    auto const draw = next_draw();
    EXPECT_EQ(run("mixed"), (lines{random_line(draw, "1.000000", true), "Type: Multi-event"}));
}

TEST_F(Conditions, TheProbabilityIsDrawnFromTheSimulationEngine)
{
    read_with_vehicles("event never multiple 0 none condition probability 0 endevent\n"
                       "event always multiple 0 t3 condition propability 1 trackoccupied endevent\n"
                       "event half multiple 0 none condition probability 0.5 endevent\n");
    for (std::uint32_t seed : {1u, 2u, 3u, 4u, 5u})
    {
        SCOPED_TRACE(seed);
        Global.simulation_random.seed(seed);
        auto draw = next_draw();
        bool const half = draw <= 0.5f;
        EXPECT_EQ(run("half"), (half ? lines{random_line(draw, "0.500000", true), "Type: Multi-event"}
                                     : lines{random_line(draw, "0.500000", false)}));
        // 0 fails whenever the draw is above 0, 1 always passes; a failing test ends the condition
        draw = next_draw();
        ASSERT_GT(draw, 0.f);
        EXPECT_EQ(run("never"), lines{random_line(draw, "0.000000", false)});
        draw = next_draw();
        EXPECT_EQ(run("always"), (lines{random_line(draw, "1.000000", true), "Test: Track busy - [t3] - Fail"}));
    }
}

TEST_F(Conditions, CellComparisonsLogEachCellWithTheSeparatorOfTheirMode)
{
    read_with_vehicles("event short multiple 0 c1|c2 condition memcompare * 40 * endevent\n"
                       "event any multiple 0 c2|c1 condition memcompareex any == Wait_for_orders * > 10 endevent\n"
                       "event none multiple 0 c1 condition memcompareex none != SetVelocity >= 40 * endevent\n"
                       "event nothing multiple 0 c2 condition memcompareex none == Go* < 0 <= 0 endevent\n");
    // the short form tests "==" in mode all; the second cell fails and ends the test
    EXPECT_EQ(run("short"), (lines{
                                "Test: MemCompare - c1 - [*] && [40.00] == [40.00] && [*] - Pass",
                                "Test: MemCompare - c2 - [*] && [3.00] == [40.00] && [*] - Fail",
                            }));
    EXPECT_EQ(run("any"),
              (lines{
                  "Test: MemCompare - c2 - [Wait_for_orders] == [Wait_for_orders] || [*] || [12.00] > [10.00] - Pass",
                  "Test: MemCompare - c1 - [SetVelocity] == [Wait_for_orders] || [*] || [0.00] > [10.00] - Fail",
              }));
    // none of the tested parts may hold: the text differs not, and 40 >= 40 holds
    EXPECT_EQ(run("none"),
              (lines{"Test: MemCompare - c1 - [SetVelocity] != [SetVelocity] !! [40.00] >= [40.00] !! [*] - Fail"}));
    // the star cuts the cell's text to "Wa" for the comparison; the whole text is logged
    EXPECT_EQ(run("nothing"),
              (lines{"Test: MemCompare - c2 - [Wait_for_orders] == [Go*] !! [3.00] < [0.00] !! [12.00] <= [0.00] - "
                     "Pass",
                     "Type: Multi-event"}));
}

TEST_F(Conditions, TheTestsRunInTheirOrderAndStopAtTheFirstFailure)
{
    read_with_vehicles("event all multiple 0 t1 condition memcompare x * * trackfree trackoccupied probability 1 "
                       "endevent\n"
                       "event cells_last multiple 0 c1 condition memcompare x * * probability 1 endevent\n");
    auto const all = run("all");
    ASSERT_EQ(all.size(), 3u);
    EXPECT_TRUE(starts_with(all[0], "Test: Random integer - ")) << all[0];
    EXPECT_EQ(all[1], "Test: Track busy - [a] @ [t1] - Pass");
    EXPECT_EQ(all[2], "Test: Track free - [a] @ [t1] - Fail");
    // "t1" is no cell: the comparison went with the missing cells, the track tests stay
    EXPECT_EQ(conditions_of("all").tests(), test_occupied | test_free | test_probability);

    auto const cells_last = run("cells_last");
    ASSERT_EQ(cells_last.size(), 2u);
    EXPECT_EQ(cells_last[1], "Test: MemCompare - c1 - [SetVelocity] == [x] && [*] && [*] - Fail");
}

TEST_F(Conditions, ABlockReadsItsOperatorsAndAnythingElseIsSkipped)
{
    read_with_vehicles("event e multiple 0 c1 condition propability 0.25 surplus memcompareex any >= Set "
                       "<> 7 > -1.5 trackfree randomdelay 2 endevent\n");
    auto const& block = conditions_of("e");
    // "c1" is no track: the track test went at binding
    EXPECT_EQ(block.tests(), cell_tests | test_probability);
    EXPECT_EQ(block.tracks(), std::vector<TTrack*>{nullptr});
    EXPECT_EQ(block.probability(), 0.25f);
    EXPECT_EQ(block.mode(), comparison_any);
    EXPECT_EQ(block.text_operator(), comparison_greater_equal);
    EXPECT_EQ(block.text(), "Set");
    // an operator that is none of the six reads as "=="
    EXPECT_EQ(block.value_1_operator(), comparison_equal);
    EXPECT_EQ(block.value_1(), 7.0);
    EXPECT_EQ(block.value_2_operator(), comparison_greater);
    EXPECT_EQ(block.value_2(), -1.5);
    // the block ends where the trailer begins
    EXPECT_EQ(find("e")->random_delay(), 2.0);

    EXPECT_EQ(comparison_operator_text(6), "??");
    EXPECT_EQ(comparison_operator_text(-1), "??");
    EXPECT_EQ(comparison_operator_from_text("=<"), comparison_equal);
}

TEST_F(Conditions, ABlockExportsAndReadsBackUnchanged)
{
    std::string const text =
        scenery("event cmp multiple 0 c1|c2 condition memcompareex any == Wait_For_Me * > 10 endevent\n"
                "event exact multiple 0 c1 condition memcompareex none >= a*b <= 0.125 != -3 endevent\n"
                "event short updatevalues 0 c1 x * * condition memcompare Set* 40 * endevent\n"
                "event tracks multiple 0 t1|t2 condition trackfree trackoccupied propability 0.3 endevent\n");
    read(text);
    std::string const events = event_texts();
    EXPECT_NE(events.find("event cmp multiple 0 c1|c2 condition memcompareex any == Wait_For_Me * > 10 endevent\n"),
              std::string::npos)
        << events;
    EXPECT_NE(events.find("condition memcompareex none >= a*b <= 0.125 != -3 endevent\n"), std::string::npos) << events;
    // the short form is written in the full one, with its "==" and mode all
    EXPECT_NE(events.find("event short updatevalues 0 c1 x * * condition memcompareex all == Set* == 40 * endevent\n"),
              std::string::npos)
        << events;
    EXPECT_NE(events.find("event tracks multiple 0 t1|t2 condition trackoccupied trackfree probability 0.3 "
                          "endevent\n"),
              std::string::npos)
        << events;

    struct block
    {
        std::uint32_t tests;
        float probability;
        std::string text;
        double value_1, value_2;
        std::int32_t text_operator, value_1_operator, value_2_operator, mode;
        bool operator==(block const&) const = default;
    };
    auto const blocks = []()
    {
        std::vector<block> all;
        for (auto const& event : simulation::Events.events())
        {
            auto const* multi = dynamic_cast<multi_event const*>(event.get());
            auto const* write = dynamic_cast<updatevalues_event const*>(event.get());
            auto const& c = multi != nullptr ? multi->conditions() : write->conditions();
            all.push_back({c.tests(), c.probability(), c.text(), c.value_1(), c.value_2(), c.text_operator(),
                           c.value_1_operator(), c.value_2_operator(), c.mode()});
        }
        return all;
    };
    auto const before = blocks();
    scene::Groups = scene::grouping_registry();
    simulation::Events = event_scheduler();
    simulation::Region.reset();
    simulation::Memory.clear();
    simulation::path_table.clear();
    read(scenery(events));
    EXPECT_EQ(blocks(), before);
    EXPECT_EQ(event_texts(), events);
}

} // namespace
