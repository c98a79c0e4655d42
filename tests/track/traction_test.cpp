#include <cmath>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/globals.h"
#include "gfx/null_renderer.h"
#include "gfx/renderer.h"
#include "tests/support/log_lines.h"
#include "tests/support/scenery_text.h"
#include "tests/track/track_fixture.h"
#include "tests/track/traction_kind.h"
#include "track/traction.h"

namespace
{

std::string point_text(glm::dvec3 const& Point)
{
    std::ostringstream text;
    text << Point.x << ' ' << Point.y << ' ' << Point.z << ' ';
    return text.str();
}

// A wire piece 5.5 m up from Start to End with its carrier 1.5 m above, of the source and with the tail (after the
// dropper spacing: wire type, offset, vis and more).
std::string wire(std::string const& Name, std::string const& Source, glm::dvec3 const& Start, glm::dvec3 const& End,
                 std::string const& Tail = "2 0 vis", double OhmPerKm = 0.1, double Spacing = 25.0)
{
    glm::dvec3 const up{0.0, 1.5, 0.0};
    std::ostringstream text;
    text << "node -1 0 " << Name << " traction " << Source << " 3000 1000 " << OhmPerKm << " cu 1 0 "
         << point_text(Start) << point_text(End) << point_text(Start + up) << point_text(End + up) << "1.2 " << Spacing
         << ' ' << Tail << " endtraction\n";
    return text.str();
}

std::string source(std::string const& Name, std::string const& Tail = "3000 0 0.2 1000 1 3 60")
{
    return "node -1 0 " + Name + " tractionpowersource 0 0 0 " + Tail + " end\n";
}

// Pieces of one straight line 5 m up along z, 100 m each from z = 0, the given piece named after the feeder and the
// others after the section.
std::string chain(int Count, int Fed, std::string const& Feeder, std::string const& Section)
{
    std::string text;
    for (int i = 0; i < Count; ++i)
    {
        text += wire("w" + std::to_string(i), i == Fed ? Feeder : Section, {0.0, 5.0, 100.0 * i},
                     {0.0, 5.0, 100.0 * (i + 1)});
    }
    return text;
}

// Records the chunks made, so that a test sees what was built.
class chunk_renderer : public null_renderer
{
public:
    gfx::geometry_handle insert_geometry(gfx::vertex_array& Vertices, gfx::userdata_array& Userdata,
                                         gfx::geometry_handle Bank, int Type) override
    {
        ++inserts;
        type = Type;
        return null_renderer::insert_geometry(Vertices, Userdata, Bank, Type);
    }
    int inserts{0};
    int type{-1};
};

class Traction : public ::testing::Test
{
protected:
    Traction()
        : m_load(Global.loadtraction), m_ambient(Global.ambient_light), m_debug(debug_traction),
          m_renderer(std::move(current_renderer))
    {
        empty();
        auto renderer = std::make_unique<chunk_renderer>();
        renderer_used = renderer.get();
        current_renderer = std::move(renderer);
    }
    ~Traction() override
    {
        empty();
        Global.loadtraction = m_load;
        Global.ambient_light = m_ambient;
        debug_traction = m_debug;
        current_renderer = std::move(m_renderer);
    }

    static scenery_text::summary read(std::string const& Text) { return scenery_text::read(Text); }
    static TTraction& piece(std::string const& Name)
    {
        auto* found = simulation::Traction.find(Name);
        if (found == nullptr)
        {
            throw std::runtime_error("no wire piece named " + Name);
        }
        return *found;
    }
    static TTractionPowerSource& power(std::string const& Name)
    {
        auto* found = simulation::Powergrid.find(Name);
        if (found == nullptr)
        {
            throw std::runtime_error("no power source named " + Name);
        }
        return *found;
    }
    template <typename Table>
    static std::string exported(Table const& Nodes)
    {
        std::ostringstream text;
        for (auto const& node : Nodes)
        {
            node->export_as_text(text);
        }
        return text.str();
    }

    chunk_renderer* renderer_used{nullptr};

private:
    // the tracks' binding runs after every read too
    track_tables m_tracks;
    static void empty()
    {
        simulation::Region.reset();
        simulation::Traction.clear();
        simulation::Powergrid.clear();
    }

    bool m_load;
    glm::vec3 m_ambient;
    bool m_debug;
    std::unique_ptr<gfx_renderer> m_renderer;
};

TEST_F(Traction, APieceReadsItsDefinitionAndWritesItBackTheSame)
{
    read("origin 10 0 20\n"
         "node 500 0 W1 traction PS1 3000 800 0.01 Al 2 1 0 5 0 0 5 50 0 6.5 0 0 6.5 50 1.2 10 4 0.2 unvis "
         "parallel W2 endtraction\n"
         "endorigin\n");
    auto& w = piece("w1");
    EXPECT_EQ(w.power_source_name, "ps1");
    EXPECT_FLOAT_EQ(w.nominal_voltage, 3000.f);
    EXPECT_FLOAT_EQ(w.max_current, 800.f);
    // 0.01 ohm per kilometre is taken for a value left at its old default
    EXPECT_FLOAT_EQ(w.resistivity, 0.075f / 1000.f);
    EXPECT_EQ(w.material, 2);
    EXPECT_EQ(w.wire_flags, 1u);
    EXPECT_EQ(w.point_1, glm::dvec3(10, 5, 20));
    EXPECT_EQ(w.point_4, glm::dvec3(10, 6.5, 70));
    EXPECT_EQ(w.direction, glm::dvec3(0, 0, 50));
    EXPECT_EQ(w.area.center, glm::dvec3(10, 5, 45));
    EXPECT_FLOAT_EQ(w.radius(), 25.f);
    EXPECT_NEAR(w.sag, 1.5 - 1.2, 1e-12);
    EXPECT_EQ(w.dropper_intervals, 5);
    EXPECT_EQ(w.wire_type, 4);
    EXPECT_FLOAT_EQ(w.wire_offset, 0.2f);
    EXPECT_FALSE(w.visible);
    EXPECT_EQ(w.parallel_name, "w2");

    std::string const first = exported(simulation::Traction);
    EXPECT_EQ(first, "node 500 0 w1 traction ps1 3000 800 0.075 al 2 1 10 5 20 10 5 70 10 6.5 20 10 6.5 70 1.2 10 4 "
                     "0.2 unvis parallel w2 endtraction\n");
    simulation::Traction.clear();
    simulation::Powergrid.clear();
    read(first);
    EXPECT_EQ(exported(simulation::Traction), first);

    // the material words, and no droppers for no spacing
    struct
    {
        char const* word;
        int material;
        char const* written;
    } const words[] = {{"none", 0, "none"}, {"cu", 1, "cu"}, {"steel", 1, "cu"}, {"al", 2, "al"}};
    for (auto const& [word, material, written] : words)
    {
        SCOPED_TRACE(word);
        simulation::Traction.clear();
        read("node -1 0 w traction none 0 0 0 " + std::string(word) +
             " 1 0 0 0 0 0 0 1 0 1 0 0 1 1 1 0 1 0 vis endtraction\n");
        EXPECT_EQ(piece("w").material, material);
        EXPECT_EQ(piece("w").dropper_intervals, 0);
        EXPECT_NE(exported(simulation::Traction).find(std::string(" 0 ") + written + " 1 0 "), std::string::npos);
    }
}

TEST_F(Traction, APowerSourceReadsItsDefinitionWithOrWithoutItsFuseRepetitions)
{
    read("origin 100 0 0\n" + source("PS1", "3000 7 0.05 2500 2 5 90 section") + source("ps2", "600 0 0.3 400 1.5") +
         source("ps3", "750 0 0 100 1 recuperation") + "endorigin\n");
    auto const& first = power("ps1");
    EXPECT_EQ(first.area.center, glm::dvec3(100, 0, 0));
    EXPECT_DOUBLE_EQ(first.nominal_voltage, 3000.0);
    EXPECT_DOUBLE_EQ(first.reserved_value, 7.0);
    // below 0.1 the internal resistance is the default
    EXPECT_DOUBLE_EQ(first.internal_resistance, 0.2);
    EXPECT_DOUBLE_EQ(first.max_output_current, 2500.0);
    EXPECT_DOUBLE_EQ(first.fast_fuse_timeout, 2.0);
    EXPECT_EQ(first.fast_fuse_repetitions, 5);
    EXPECT_DOUBLE_EQ(first.slow_fuse_timeout, 90.0);
    EXPECT_TRUE(first.is_section);
    EXPECT_FALSE(first.recuperation);

    auto const& second = power("ps2");
    EXPECT_DOUBLE_EQ(second.internal_resistance, 0.3);
    EXPECT_EQ(second.fast_fuse_repetitions, 3);
    EXPECT_DOUBLE_EQ(second.slow_fuse_timeout, 60.0);
    EXPECT_FALSE(second.is_section);
    EXPECT_TRUE(power("ps3").recuperation);

    std::string const text = exported(simulation::Powergrid);
    EXPECT_EQ(text, "node -1 0 ps1 tractionpowersource 100 0 0 3000 7 0.2 2500 2 5 90 section end\n"
                    "node -1 0 ps2 tractionpowersource 100 0 0 600 0 0.3 400 1.5 3 60 end\n"
                    "node -1 0 ps3 tractionpowersource 100 0 0 750 0 0.2 100 1 3 60 recuperation end\n");
    simulation::Powergrid.clear();
    read(text);
    EXPECT_EQ(exported(simulation::Powergrid), text);
}

TEST_F(Traction, WithoutLoadingTractionTheWiresAndSourcesAreSkipped)
{
    Global.loadtraction = false;
    auto const summary = read(source("ps1") + wire("w1", "ps1", {0, 5, 0}, {0, 5, 50}));
    EXPECT_EQ(summary.nodes, 2); // both records read, and skipped by their readers
    EXPECT_EQ(summary.unexpected_tokens, 0);
    EXPECT_TRUE(simulation::Traction.empty());
    EXPECT_TRUE(simulation::Powergrid.empty());
}

TEST_F(Traction, ASourceGivesItsVoltageUnderTheLoadOfThePreviousStep)
{
    read(source("ps1") + wire("w1", "ps1", {0, 5, 0}, {0, 5, 50}, "2 0 vis", 0.0));
    auto& w = piece("w1");
    auto& ps = power("ps1");
    EXPECT_EQ(w.feeder, &ps);
    // a 10 ohm load: no load yet in the previous step
    EXPECT_NEAR(w.PantographVoltage(3000.0, 300.0), 3000.0, 1e-3);
    ps.Update(0.1);
    double const loaded = w.PantographVoltage(3000.0, 300.0);
    EXPECT_NEAR(loaded, 3000.0 / 10.2 * 10.0, 1e-3);
    EXPECT_NEAR(loaded, 2941.2, 0.05);
    EXPECT_NEAR(ps.current, 3000.0 / 10.2, 1e-6);
    EXPECT_NEAR(ps.output_voltage, loaded, 1e-6);
    // no current drawn counts as 10 kilohm, no voltage as nothing
    ps.Update(0.1);
    w.PantographVoltage(3000.0, 0.0);
    ps.Update(0.1);
    EXPECT_NEAR(w.PantographVoltage(3000.0, 0.0), 3000.0 / 10000.2 * 10000.0, 1e-3);
    EXPECT_EQ(w.PantographVoltage(0.0, 100.0), 0.0);

    // no load resistance gives no infinity or NaN, neither to the source nor to the next step
    TTractionPowerSource bare;
    bare.SetRating(3000.0, 1000.0);
    double const share = bare.LoadCurrent(0.0);
    EXPECT_TRUE(std::isfinite(share));
    EXPECT_EQ(share, 0.0);
    bare.Update(0.1);
    EXPECT_TRUE(std::isfinite(bare.conductance));
    EXPECT_TRUE(std::isfinite(bare.LoadCurrent(10.0)));

    // a rating replaces the voltage and the current and clears the reserved value
    ps.reserved_value = 5.0;
    ps.SetRating(600.0, 200.0);
    EXPECT_DOUBLE_EQ(ps.nominal_voltage, 600.0);
    EXPECT_DOUBLE_EQ(ps.max_output_current, 200.0);
    EXPECT_DOUBLE_EQ(ps.reserved_value, 0.0);
}

TEST_F(Traction, AnOverloadOpensTheFastFuseThreeTimesThenTheSlowOne)
{
    read(source("ps1", "3000 0 0.2 0 1 3 60") + wire("w1", "ps1", {0, 5, 0}, {0, 5, 50}));
    auto& w = piece("w1");
    auto& ps = power("ps1");
    log_lines log;
    std::vector<double> trips; // simulation times of the trips
    double time = 0.0;
    int count = 0;
    // a load of 1 kilohm every half second, which leaves an open fuse its time-out
    while (time < 70.0)
    {
        w.PantographVoltage(3000.0, 3.0);
        ps.Update(0.5);
        time += 0.5;
        if (ps.trip_count != count)
        {
            count = ps.trip_count;
            if (count > 0)
            {
                trips.push_back(time);
            }
            if (count == 4)
            {
                break;
            }
        }
        // an open fuse gives nothing
        if (ps.FuseBlown())
        {
            EXPECT_EQ(w.PantographVoltage(3000.0, 3.0), 0.0);
        }
    }
    std::string const fast = "Power overload: \"ps1\" disabled for 1.000000s";
    std::string const slow = "Power overload: \"ps1\" disabled for 60.000000s";
    EXPECT_EQ(log.take(), (std::vector<std::string>{fast, fast, fast, slow}));
    ASSERT_EQ(trips.size(), 4u);
    // each fast fuse closes once more than its second has passed, and the next load trips it again
    EXPECT_DOUBLE_EQ(trips[1] - trips[0], 1.5);
    EXPECT_DOUBLE_EQ(trips[3] - trips[2], 1.5);
    EXPECT_TRUE(ps.slow_fuse_blown);

    // the slow fuse closes after its minute and clears the count
    double const opened = time;
    while (ps.FuseBlown() && time < opened + 70.0)
    {
        ps.Update(0.5);
        time += 0.5;
    }
    EXPECT_FALSE(ps.FuseBlown());
    EXPECT_DOUBLE_EQ(time - opened, 60.0);
    EXPECT_EQ(ps.trip_count, 0);

    // a low resistance on the line keeps an open fuse open
    ps.fast_fuse_blown = true;
    for (int step = 0; step < 10; ++step)
    {
        ps.LoadCurrent(10.0);
        ps.Update(0.5);
    }
    EXPECT_TRUE(ps.fast_fuse_blown);
}

TEST_F(Traction, AFeederInTheMiddleOfAChainFeedsBothWays)
{
    read(source("ps1") + source("sec", "3000 0 0.2 1000 1 section") + chain(5, 2, "ps1", "sec"));
    auto& ps = power("ps1");
    auto const& fed = piece("w2");
    EXPECT_EQ(fed.feeder, &ps);
    EXPECT_EQ(fed.binding_mark, 0);
    EXPECT_EQ(fed.power_state, 4);
    // each piece is 100 m of 0.1 ohm per kilometre: 0.01 ohm, the feeder's half 0.005
    struct
    {
        char const* name;
        int end;    // facing the feeder
        double ohm; // to the feeder
        int state;
    } const cases[] = {{"w1", 1, 0.005, 2}, {"w0", 1, 0.015, 2}, {"w3", 0, 0.005, 1}, {"w4", 0, 0.015, 1}};
    for (auto const& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto const& w = piece(c.name);
        EXPECT_EQ(w.section, &power("sec"));
        EXPECT_EQ(w.feeder, nullptr);
        EXPECT_EQ(w.feeders[c.end], &ps);
        EXPECT_NEAR(w.feed_resistance[c.end], c.ohm, 1e-7);
        EXPECT_EQ(w.feeders[1 - c.end], nullptr);
        EXPECT_FLOAT_EQ(w.feed_resistance[1 - c.end], -1.f);
        EXPECT_EQ(w.power_state, c.state);
    }
    EXPECT_EQ(piece("w0").neighbours[1], &piece("w1"));
    EXPECT_EQ(piece("w1").neighbour_ends[0], 1);
    // free at its start, the neighbour's far end joined: 1; the far end of its first neighbour free: 2
    EXPECT_EQ(piece("w0").free_end_flags, 1);
    EXPECT_EQ(piece("w0").binding_mark, 5);
    EXPECT_EQ(piece("w2").free_end_flags, 0);
    EXPECT_EQ(piece("w1").free_end_flags, 2);

    // a section piece takes its share through its wire: 10 ohm behind 0.015 ohm of wire, after one step of load
    auto& w0 = piece("w0");
    w0.PantographVoltage(3000.0, 300.0);
    ps.Update(0.1);
    double const load = 10.0;
    double const total = 1.0 / (load + 0.015);
    double const drawn = 3000.0 / (1.0 / total + 0.2);
    EXPECT_NEAR(w0.PantographVoltage(3000.0, 300.0), drawn / (total * (0.015 + load)) * load, 1e-4);
}

TEST_F(Traction, PiecesOfASectionWithoutWireResistanceAreNotTakenForFedOnes)
{
    // the section's pieces reach their feeder with no resistance at all, whether they come before or after it
    std::string const section = wire("s1", "sec", {0, 5, 100}, {0, 5, 200}, "2 0 vis", 0.0) +
                                wire("s2", "sec", {0, 5, 200}, {0, 5, 300}, "2 0 vis", 0.0);
    std::string const fed = wire("f", "ps1", {0, 5, 0}, {0, 5, 100}, "2 0 vis", 0.0);
    for (auto const& text : {section + fed, fed + section})
    {
        SCOPED_TRACE(text);
        simulation::Region.reset();
        simulation::Traction.clear();
        simulation::Powergrid.clear();
        read(source("ps1") + source("sec", "3000 0 0.2 1000 1 section") + text);
        for (auto const* name : {"s1", "s2"})
        {
            SCOPED_TRACE(name);
            EXPECT_EQ(piece(name).feeders[0], &power("ps1"));
            EXPECT_FLOAT_EQ(piece(name).feed_resistance[0], 0.f);
            EXPECT_EQ(piece(name).power_state, 1);
        }
        // the free end still waits to be fed across a gap
        EXPECT_EQ(piece("s2").binding_mark, 5);
    }
}

TEST_F(Traction, BothFeedersOfASectionPieceShareItsLoad)
{
    // fed from each end through a piece of its own
    read(source("ps1") + source("ps2") + source("sec", "3000 0 0.2 1000 1 section") + chain(3, 0, "ps1", "sec") +
         wire("w3", "ps2", {0, 5, 300}, {0, 5, 400}));
    auto& middle = piece("w1");
    ASSERT_EQ(middle.feeders[0], &power("ps1"));
    ASSERT_EQ(middle.feeders[1], &power("ps2"));
    EXPECT_EQ(middle.power_state, 3);
    float const f0 = middle.feed_resistance[0];
    float const f1 = middle.feed_resistance[1];
    EXPECT_NEAR(f0, 0.005, 1e-7);
    EXPECT_NEAR(f1, 0.015, 1e-7);
    middle.PantographVoltage(3000.0, 300.0);
    power("ps1").Update(0.1);
    power("ps2").Update(0.1);
    double const r = 10.0;
    auto const share = [&](double Through)
    {
        double const total = 1.0 / Through;
        return 3000.0 / (1.0 / total + 0.2) / (total * Through);
    };
    EXPECT_NEAR(middle.PantographVoltage(3000.0, 300.0),
                (share(f0 * r / f1 + f0 + r) + share(f1 * r / f0 + f1 + r)) * r, 1e-4);

    // an open fuse of either feeder cuts the piece off
    power("ps2").fast_fuse_blown = true;
    EXPECT_EQ(middle.PantographVoltage(3000.0, 300.0), 0.0);
}

TEST_F(Traction, BindingReportsWhatTheNetworkLacks)
{
    log_lines log;
    read(source("a", "3000 0 0.2 1000 1 section") + source("b", "3000 0 0.2 1000 1 section") +
         wire("w1", "px", {0, 5, -100}, {0, 5, 0}) + wire("w2", "px", {50, 5, -100}, {50, 5, 0}) +
         wire("w3", "a", {0, 5, 0}, {0, 5, 100}) + wire("w4", "b", {0, 5, 100}, {0, 5, 200}, "2 0 vis parallel nope") +
         wire("w5", "none", {10, 5, 0}, {10, 5, 100}, "2 0 vis parallel none") +
         wire("w6", "*", {20, 5, 0}, {20, 5, 100}));
    EXPECT_EQ(log.take(), (std::vector<std::string>{
                              "Bad scenario: traction piece connected to nonexistent power source \"px\"",
                              "Bad scenario: faulty traction power connection at location 0.00, 5.00, 100.00",
                              "Missed overhead: nope",
                          }));
    // the made source has the first piece's rating; that piece stays at its own voltage, the next one is fed
    auto const& made = power("px");
    EXPECT_DOUBLE_EQ(made.nominal_voltage, 3000.0);
    EXPECT_DOUBLE_EQ(made.max_output_current, 1000.0);
    EXPECT_EQ(piece("w1").feeder, nullptr);
    EXPECT_FLOAT_EQ(piece("w1").PantographVoltage(2000.0, 100.0), 3000.f);
    EXPECT_EQ(piece("w2").feeder, &made);
    // "none" and "*" name no source and give a constant line; a parallel "none" counts as a free end
    EXPECT_FLOAT_EQ(piece("w5").PantographVoltage(2000.0, 100.0), 3000.f);
    EXPECT_FLOAT_EQ(piece("w6").PantographVoltage(2000.0, 100.0), 3000.f);
    EXPECT_EQ(piece("w5").free_end_flags, 4);
}

TEST_F(Traction, EndsMeetWithinTwoAndAHalfCentimetres)
{
    read(wire("a", "none", {0, 5, 0}, {0, 5, 100}) + wire("b", "none", {0.02, 5.02, 100.02}, {0, 5, 200}) +
         wire("c", "none", {0, 5, 200.03}, {0, 5, 300}));
    EXPECT_EQ(piece("a").neighbours[1], &piece("b"));
    EXPECT_EQ(piece("b").neighbours[0], &piece("a"));
    EXPECT_EQ(piece("b").neighbours[1], nullptr);
    EXPECT_EQ(piece("c").neighbours[0], nullptr);
    // a joined end is no longer found
    EXPECT_EQ(piece("a").EndAtPoint({0, 5, 100}), -1);
    EXPECT_EQ(piece("a").EndAtPoint({0.025, 5, 0}), 0);
    EXPECT_EQ(piece("c").EndAtPoint({0, 5, 300.02}), 1);
}

TEST_F(Traction, ParallelPiecesFormARing)
{
    read(wire("a", "none", {0, 5, 0}, {0, 5, 100}, "2 0 vis parallel b") +
         wire("b", "none", {2, 5, 0}, {2, 5, 100}, "2 0 vis parallel c") +
         wire("c", "none", {4, 5, 0}, {4, 5, 100}, "2 0 vis parallel a"));
    auto* const a = &piece("a");
    auto* const b = &piece("b");
    auto* const c = &piece("c");
    EXPECT_EQ(a->parallel, c);
    EXPECT_EQ(c->parallel, b);
    EXPECT_EQ(b->parallel, a);
}

TEST_F(Traction, AFreeEndIsFedAcrossTheGapFromTheNearestFedEndOfItsSection)
{
    // a fed run ends at z = 200; beside its end a second run of the section starts at z = 190 and goes on to 390
    read(source("ps1") + source("sec", "3000 0 0.2 1000 1 section") + wire("f", "ps1", {0, 5, 0}, {0, 5, 100}) +
         wire("a", "sec", {0, 5, 100}, {0, 5, 200}) + wire("b", "sec", {0.5, 5, 190}, {0.5, 5, 290}) +
         wire("c", "sec", {0.5, 5, 290}, {0.5, 5, 390}));
    auto& ps = power("ps1");
    auto const& a = piece("a");
    auto& b = piece("b");
    auto const& c = piece("c");
    ASSERT_EQ(a.feeders[0], &ps);
    EXPECT_EQ(b.feeders[0], &ps);
    EXPECT_FLOAT_EQ(b.feed_resistance[0], a.feed_resistance[0]);
    EXPECT_EQ(b.power_state, 4);
    EXPECT_EQ(c.feeders[0], &ps);
    EXPECT_FLOAT_EQ(c.feed_resistance[0], a.feed_resistance[0]);
    EXPECT_EQ(c.power_state, 1);
    // the piece fed across the gap carries its own voltage too
    ps.Update(0.1);
    EXPECT_GT(b.PantographVoltage(3000.0, 300.0), 2900.0);
}

TEST_F(Traction, TheWireLinesFollowTheWireType)
{
    struct
    {
        char const* tail;
        double spacing;
        int segments;
    } const cases[] = {
        {"1 0.2 vis", 0.0, 1},  // the contact wire alone
        {"2 0.3 vis", 25.0, 8}, // 1 + carrier 4 + droppers 3
        {"3 0.2 vis", 25.0, 9}, // 1 + 4 + second contact wire 1 + 3
        {"4 0.2 vis", 25.0, 1 + 2 + 1 + 4 + 3 + 1},
        {"2 0 vis", 0.0, 2}, // no droppers: the carrier is one segment
        {"0 0 vis", 25.0, 1},
    };
    auto const bank = current_renderer->create_geometry_bank();
    for (auto const& c : cases)
    {
        SCOPED_TRACE(c.tail);
        simulation::Traction.clear();
        read(wire("w", "none", {0, 5, 0}, {0, 5, 100}, c.tail, 0.1, c.spacing));
        auto& w = piece("w");
        int const inserts = renderer_used->inserts;
        EXPECT_EQ(w.BuildRenderGeometry(bank), c.segments);
        EXPECT_EQ(renderer_used->inserts, inserts + 1);
        EXPECT_EQ(renderer_used->type, 1);
        // built once
        EXPECT_EQ(w.BuildRenderGeometry(bank), c.segments);
        EXPECT_EQ(renderer_used->inserts, inserts + 1);
    }

    // the contact wire moved across by the offset, the carrier sagging most at mid-span, the droppers alternating
    simulation::Traction.clear();
    read(wire("w", "none", {0, 5, 0}, {0, 5, 100}, "3 0.2 vis"));
    auto& w = piece("w");
    w.BuildRenderGeometry(bank);
    auto const& lines = current_renderer->geometry_vertices(w.geometry);
    ASSERT_EQ(lines.size(), 18u);
    glm::vec3 const origin = glm::vec3(w.geometry_origin);
    auto const at = [&](std::size_t Index) { return lines[Index].position + origin; };
    EXPECT_NEAR(at(0).x, -0.2f, 1e-4);
    EXPECT_NEAR(at(1).z, 100.f, 1e-3);
    // carrier: 6.5 at its ends, 0.3 lower at mid-span
    EXPECT_NEAR(at(2).y, 6.5f, 1e-4);
    EXPECT_NEAR(at(5).y, 6.5f - 0.3f, 1e-4);
    EXPECT_NEAR(at(5).z, 50.f, 1e-3);
    EXPECT_NEAR(at(10).x, 0.2f, 1e-4); // the second contact wire
    // droppers 1 and 3 end on the first contact wire, 2 on the second
    EXPECT_NEAR(at(13).x, -0.2f, 1e-4);
    EXPECT_NEAR(at(15).x, 0.2f, 1e-4);
    EXPECT_NEAR(at(17).x, -0.2f, 1e-4);
    EXPECT_NEAR(at(13).y, 5.f, 1e-4);
    EXPECT_NEAR(at(12).y, 6.5f - 0.3f * std::sqrt(0.5f), 1e-4);

    // a piece of type 2 keeps no offset
    simulation::Traction.clear();
    read(wire("w", "none", {0, 5, 0}, {0, 5, 100}, "2 0.2 vis"));
    piece("w").BuildRenderGeometry(bank);
    EXPECT_EQ(piece("w").wire_offset, 0.f);
}

TEST_F(Traction, TheWireColourFollowsTheMaterialOrInDebugThePowerState)
{
    read(source("ps1") + source("sec", "3000 0 0.2 1000 1 section") + chain(3, 1, "ps1", "sec") +
         wire("al", "none", {50, 5, 0}, {50, 5, 100}, "2 0 vis parallel al"));
    Global.ambient_light = {1.f, 0.5f, 0.25f};
    auto const dimmed = [](glm::vec3 Colour) { return Colour * 0.2f * glm::vec3(1.f, 0.5f, 0.25f) * 0.35f; };
    auto& copper = piece("w0");
    auto const expect_colour = [](glm::vec3 Got, glm::vec3 Expected)
    {
        EXPECT_NEAR(Got.r, Expected.r, 1e-6);
        EXPECT_NEAR(Got.g, Expected.g, 1e-6);
        EXPECT_NEAR(Got.b, Expected.b, 1e-6);
    };
    expect_colour(copper.WireColor(), dimmed({0.35098f, 0.22549f, 0.1f}));
    copper.wire_flags = 1;
    expect_colour(copper.WireColor(), dimmed({0.f, 0.32549f, 0.2882353f}));
    auto& aluminium = piece("al");
    aluminium.material = 2;
    expect_colour(aluminium.WireColor(), dimmed(glm::vec3(0.25f)));
    aluminium.wire_flags = 1;
    expect_colour(aluminium.WireColor(), dimmed(glm::vec3(0.1f)));
    aluminium.material = 0;
    expect_colour(aluminium.WireColor(), glm::vec3(0.f));

    debug_traction = true;
    EXPECT_EQ(piece("w2").power_state, 1);
    expect_colour(piece("w2").WireColor(), glm::vec3(0, 174, 239) / 255.f);
    expect_colour(piece("w1").WireColor(), glm::vec3(239, 239, 239) / 255.f);
    struct
    {
        int state;
        glm::vec3 colour;
    } const states[] = {{0, glm::vec3(0.f)},
                        {1, glm::vec3(0, 174, 239) / 255.f},
                        {2, glm::vec3(240, 228, 0) / 255.f},
                        {3, glm::vec3(0, 239, 118) / 255.f},
                        {4, glm::vec3(239, 128, 128) / 255.f}, // a walk's start without a feeder of its own
                        {5, glm::vec3(0.f)}};
    for (auto const& [state, colour] : states)
    {
        SCOPED_TRACE(state);
        piece("w0").power_state = state;
        expect_colour(piece("w0").WireColor(), colour);
    }
    // unfed; a piece with a parallel partner is darker
    expect_colour(piece("al").WireColor(), glm::vec3(0.f));
    piece("al").power_state = 1;
    expect_colour(piece("al").WireColor(), glm::vec3(0, 174, 239) / 255.f * 0.6f);
}

} // namespace
