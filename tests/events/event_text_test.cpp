/*
 * Checks how event definitions in scenery text become events and how events are written back as
 * text. Some tests make a single event straight from a parser, without a scheduler or binding;
 * others read whole texts through the fixture, which puts the events into the scheduler and binds
 * them at the end of the read. Nodes that a test wants found therefore have to exist before it
 * reads. The export tests compare the text written, and one reads it back into empty tables to see
 * that events and text stay the same.
 */
#include <cmath>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include <gtest/gtest.h>

#include "core/parser.h"
#include "events/instance_events.h"
#include "events/multi_event.h"
#include "events/sound_message_events.h"
#include "events/track_power_events.h"
#include "events/value_events.h"
#include "events/vehicle_command_events.h"
#include "scene/grouping_registry.h"
#include "tests/events/event_fixture.h"
#include "tests/support/log_lines.h"

namespace
{

using EventText = EventTest;

// For a known type, reads the name and the type and leaves the rest to the event's deserialize, so
// the text may stop after the type. The caller owns the event, which is neither in the scheduler
// nor bound. An unknown type gives a null pointer.
std::unique_ptr<basic_event> make(std::string const& Text)
{
    cParser input(Text);
    return make_event(input);
}

std::vector<std::string> target_names(basic_event const& Event)
{
    std::vector<std::string> names;
    for (auto const& target : Event.targets())
    {
        names.push_back(target.name);
    }
    return names;
}

TEST_F(EventText, EveryTypeKeywordMakesItsKind)
{
    struct kind
    {
        char const* keyword;
        // A reference, since type information cannot be copied; the objects that typeid refers to
        // live until the program ends.
        std::type_info const& type;
    };
    kind const kinds[] = {
        {"updatevalues", typeid(updatevalues_event)},
        {"copyvalues", typeid(copyvalues_event)},
        {"getvalues", typeid(getvalues_event)},
        {"putvalues", typeid(putvalues_event)},
        {"whois", typeid(whois_event)},
        {"logvalues", typeid(logvalues_event)},
        {"multiple", typeid(multi_event)},
        {"switch", typeid(switch_event)},
        {"trackvel", typeid(track_event)},
        {"sound", typeid(sound_event)},
        {"texture", typeid(texture_event)},
        {"animation", typeid(animation_event)},
        {"lights", typeid(lights_event)},
        {"voltage", typeid(voltage_event)},
        {"visible", typeid(visible_event)},
        {"friction", typeid(friction_event)},
        {"message", typeid(message_event)},
        // the kind these tests register
        {"probe", typeid(probe_event)},
    };
    for (auto const& [keyword, type] : kinds)
    {
        SCOPED_TRACE(keyword);
        auto const event = make(std::string("e1 ") + keyword);
        ASSERT_NE(event, nullptr);
        // The typeid of the dereferenced pointer is that of the object itself, so a class derived
        // from the expected one would fail here.
        EXPECT_EQ(typeid(*event), type);
        EXPECT_EQ(event->type_name(), keyword);
        EXPECT_EQ(event->name(), "e1");
    }
    // the kinds with an input derive from input_event, the others from basic_event alone
    EXPECT_NE(dynamic_cast<input_event*>(make("e whois").get()), nullptr);
    EXPECT_EQ(dynamic_cast<input_event*>(make("e logvalues").get()), nullptr);
}

TEST_F(EventText, AddValuesIsAWriteEventThatAddsBeforeItsPartIsRead)
{
    auto const event = make("Signal_A1 AddValues");
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(typeid(*event), typeid(updatevalues_event));
    EXPECT_EQ(event->name(), "signal_a1");
    EXPECT_EQ(event->type_name(), "addvalues");
    EXPECT_EQ(static_cast<updatevalues_event&>(*event).input().flags, 8u);
    // adding without a delay is instant, writing is not
    EXPECT_TRUE(event->is_instant());
    auto const write = make("e updatevalues");
    EXPECT_EQ(static_cast<updatevalues_event&>(*write).input().flags, 0u);
    EXPECT_FALSE(write->is_instant());
}

TEST_F(EventText, AnUnknownTypeIsReportedAndItsDefinitionSkipped)
{
    log_lines log;
    EXPECT_EQ(make("e x 0 none endevent"), nullptr);
    EXPECT_EQ(log.take(), std::vector<std::string>{"Bad event: unrecognized type \"x\" specified for event \"e\"."});

    // The qualified name is needed because the variable being declared already hides the fixture's
    // read here.
    auto const read = EventText::read("event e1 teleport 0 a b c endevent\n"
                                      "event e2 probe 0 none endevent\n");
    // The rest of the bad definition, up to its endevent, is consumed; otherwise its words would
    // count as unexpected tokens.
    EXPECT_EQ(read.unexpected_tokens, 0);
    EXPECT_EQ(find("e1"), nullptr);
    EXPECT_NE(find("e2"), nullptr);
}

TEST_F(EventText, TheTargetFieldIsSplitAtBarsAndCommas)
{
    struct field
    {
        char const* text;
        std::vector<std::string> targets;
    };
    // Bars and commas may be mixed. Empty parts and the word none are dropped, so ",a||b," gives a
    // and b, and names are put in lower case.
    field const fields[] = {
        {"a|b,c", {"a", "b", "c"}}, {"none", {}}, {"a|none", {"a"}}, {",a||b,", {"a", "b"}}, {"Cell_1", {"cell_1"}},
    };
    for (auto const& [text, targets] : fields)
    {
        SCOPED_TRACE(text);
        simulation::Events = event_scheduler();
        read(std::string("event e probe 0 ") + text + " endevent");
        ASSERT_NE(find("e"), nullptr);
        EXPECT_EQ(target_names(*find("e")), targets);
    }
}

TEST_F(EventText, TheCommonFrameAndTheTrailer)
{
    read("event plain probe 2.5 none w1 w2 endevent\n"
         "event twice probe 0 none randomdelay 3 randomdelay 4 endevent\n"
         "event departure_first probe 0 none departuredelay -30 randomdelay 2 endevent\n"
         "event skipped probe 0 none randomdelay 1 surplus 7 endevent\n"
         "event none_muted probe 0 none endevent\n"
         "event open_ended probe 1 none randomdelay 5");
    auto const& plain = probe("plain");
    EXPECT_EQ(plain.delay(), 2.5);
    EXPECT_EQ(plain.words, (std::vector<std::string>{"w1", "w2"}));
    // With no random delay given the value is 0. A missing departure delay is not a number
    // instead, since 0 and negative values can be given in the text.
    EXPECT_EQ(plain.random_delay(), 0.0);
    EXPECT_TRUE(std::isnan(plain.departure_delay()));
    EXPECT_FALSE(plain.ignored());

    // The later of two equal keywords wins: 4, not 3 or their sum 7.
    EXPECT_EQ(probe("twice").random_delay(), 4.0);
    EXPECT_EQ(probe("departure_first").departure_delay(), -30.0);
    EXPECT_EQ(probe("departure_first").random_delay(), 2.0);
    EXPECT_EQ(probe("skipped").random_delay(), 1.0);
    // Unknown words within the trailer are passed over and do not go to the kind's own part.
    EXPECT_TRUE(probe("skipped").words.empty());
    EXPECT_TRUE(probe("none_muted").ignored());
    // without "endevent" the trailer reads to the end of the input
    EXPECT_EQ(probe("open_ended").random_delay(), 5.0);
    EXPECT_EQ(simulation::Events.events().size(), 6u);
}

TEST_F(EventText, BindingLooksTheTargetsUpAndReportsMisses)
{
    probe_nodes.insert(std::make_unique<probe_node>("c1"));
    log_lines log;
    read("event bound probe 0 c1 bind endevent\n"
         "event missing probe 0 c1|c9,c8 bind endevent\n");
    EXPECT_FALSE(probe("bound").ignored());
    EXPECT_EQ(probe("bound").targets()[0].node, probe_nodes.find("c1"));

    auto const& missing = probe("missing");
    // One miss is enough to silence the event, although c1 was found. The missing targets keep
    // their places with a null node, so the list still matches the text.
    EXPECT_TRUE(missing.ignored());
    ASSERT_EQ(missing.targets().size(), 3u);
    EXPECT_NE(missing.targets()[0].node, nullptr);
    EXPECT_EQ(missing.targets()[1].node, nullptr);
    EXPECT_EQ(missing.targets()[2].node, nullptr);
    EXPECT_EQ(log.take(), (std::vector<std::string>{
                              "Bad event: \"missing\" (type: probe) can't find memory cell \"c9\"",
                              "Bad event: \"missing\" (type: probe) can't find memory cell \"c8\"",
                          }));
}

TEST_F(EventText, ExportWritesTheCommonFrameAroundTheKindsPart)
{
    // a bound target is written under the name of the node it is bound to
    probe_nodes.insert(std::make_unique<probe_node>("Cell_One"), "c1");
    read("event e1 probe 0 none endevent\n"
         "event e2 probe 1.5 c1|x bind w endevent\n"
         "event e3 probe -5 a randomdelay 2.25 departuredelay 0 endevent\n"
         "event e4 probe 0.1234567 a,b randomdelay 1e-7 endevent\n");
    // The export settles the spelling: the comma becomes a bar, 1e-7 becomes 1e-07, and the
    // unbound x keeps the name it was read with. The -5 keeps its sign, though the event launches
    // by its magnitude. A departure delay of 0 is written, as it differs from none given.
    EXPECT_EQ(event_texts(), "event e1 probe 0 none endevent\n"
                             "event e2 probe 1.5 Cell_One|x bind w endevent\n"
                             "event e3 probe -5 a randomdelay 2.25 departuredelay 0 endevent\n"
                             "event e4 probe 0.1234567 a|b randomdelay 1e-07 endevent\n"); // as read
}

TEST_F(EventText, TheSchedulerWritesTheEventsOfNoGroup)
{
    // Made by hand, because the harness would put the events into a group. The word event is left
    // out of the text, as make_event starts at the name.
    cParser input("a probe 0 none endevent b probe 0 none endevent");
    scene::scratch_data scratchpad;
    for (int i = 0; i < 2; ++i)
    {
        auto event = make_event(input);
        // Has to consume this definition through its endevent, so that the next pass starts at b.
        event->deserialize(input, scratchpad);
        simulation::Events.insert(std::move(event));
    }
    // From here on a belongs to group 7, which leaves b alone in the scheduler's export.
    scene::Groups.insert_event(7, find("a"));
    EXPECT_EQ(find("a")->group(), 7u);
    std::ostringstream text;
    simulation::Events.export_as_text(text);
    // then the sections of the launchers, whose tables are empty
    EXPECT_EQ(text.str(), "// events\nevent b probe 0 none endevent\n"
                          "// event launchers, basic\n"
                          "// event launchers, radio driven\n");
}

TEST_F(EventText, AnExportReadsBackIntoTheSameEvents)
{
    read("event start_onstart probe -2 none w endevent\n"
         "event e1 probe 1 a|b,c one two randomdelay 0.5 departuredelay -12 endevent\n"
         "event e2 updatevalues 0 c1 x 1 2 endevent\n"
         "group\n"
         "event g1 probe 3 none endevent\n"
         "endgroup\n");
    struct fields
    {
        std::string name;
        std::string_view type;
        double delay;
        double random_delay;
        double departure_delay;
        std::vector<std::string> targets;
        bool operator==(fields const&) const = default;
    };
    auto fields_of = []()
    {
        std::vector<fields> all;
        for (auto const& event : simulation::Events.events())
        {
            // Not a number compares unequal even to itself, which would make identical events
            // differ. It is replaced by a value far from the delays used in the text.
            double const departure = std::isnan(event->departure_delay()) ? -1e9 : event->departure_delay();
            all.push_back({event->name(), event->type_name(), event->delay(), event->random_delay(), departure,
                           target_names(*event)});
        }
        return all;
    };
    auto const first = exported();
    auto const before = fields_of();
    // Copied, since the event that holds the words goes away with the old scheduler.
    auto const words = probe("e1").words;
    ASSERT_EQ(before.size(), 4u);

    // Both tables start empty, or the names read back would be duplicates and the earlier groups
    // would remain.
    simulation::Events = event_scheduler();
    scene::Groups = scene::grouping_registry();
    read(first);
    EXPECT_EQ(fields_of(), before);
    EXPECT_EQ(probe("e1").words, words);
    EXPECT_EQ(exported(), first);
}

TEST_F(EventText, TheLaunchLineNamesTheActivator)
{
    TDynamicObject v1{"v1"};
    read("event e probe 0 none endevent");
    log_lines log;
    simulation::Events.add_to_queue(*find("e"), nullptr);
    // Launching takes the event off the queue, which is why the same one can be queued again below
    // with another activator.
    step(1.0);
    simulation::Events.add_to_queue(*find("e"), &v1);
    step(1.0);
    EXPECT_EQ(log.take(), (std::vector<std::string>{
                              "EVENT ADDED TO QUEUE: e",
                              "EVENT LAUNCHED: e",
                              "EVENT ADDED TO QUEUE by v1: e",
                              "EVENT LAUNCHED by v1: e",
                          }));
    EXPECT_EQ(launches(), (std::vector<probe_event::launch>{{"e", nullptr}, {"e", &v1}}));
}

} // namespace
