/*
 * The sound tests read scenery text, launch events through the global scheduler and compare what
 * reached the fake renderer, the radio list and the log. Sound events reach their nodes and the
 * radio through hooks that the fixture points at the tests' own containers. The message tests read
 * an event, export it and read the export back, while the Lua tests insert events directly and
 * count the calls of a handler. The scheduler, the sound nodes and the hooks outlive a single
 * test, so they are reset or set anew around it.
 */
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "audio/sound_source.h"
#include "core/globals.h"
#include "events/lua_event.h"
#include "events/lua_host.h"
#include "events/sound_message_events.h"
#include "tests/events/event_fixture.h"
#include "tests/scene/sound_node_kind.h"
#include "tests/support/fake_audio.h"
#include "tests/support/log_lines.h"
#include "tests/support/scratch_folder.h"

namespace
{

namespace fs = std::filesystem;

// The radio messages handed to the driven train.
std::vector<std::pair<sound_source*, int>> radio_messages;

// Scenery sound nodes in a scratch tree, played through the fake renderer, found and sent to the radio through the
// operations the scenario installs.
class SoundEvents : public EventTest
{
protected:
    // The setting is saved in the initialiser list, before the body turns sound on, so that the
    // destructor can put it back.
    SoundEvents() : m_sound(Global.soundenabled)
    {
        fs::create_directories("sounds");
        for (auto const* name : {"sounds/horn.wav", "sounds/bell.wav"})
        {
            // Both names hold the same click, so the tests tell the sounds apart by their source
            // and never by what is heard.
            fs::copy_file(fs::path(KQ29_SOURCE_DIR) / "tests/audio/data/click.wav", name);
        }
        Global.soundenabled = true;
        // Nodes and radio entries outlive a test, and leftovers would be found by name or counted
        // in the next one.
        sound_nodes.clear();
        radio_messages.clear();
        auto& hooks = event_hooks::installed();
        hooks.find_sound = [](std::string const& Name) { return sound_nodes.find(Name); };
        // The list keeps the address of the sound, not a copy, so an entry means something only as
        // long as its node exists.
        hooks.radio_message = [](sound_source& Sound, int Channel) { radio_messages.emplace_back(&Sound, Channel); };
    }
    ~SoundEvents() override
    {
        // The scheduler goes first, so that no event bound to a sound node is left when the nodes
        // are cleared. The renderer is a member and is destroyed after this body, so it still
        // exists while the sounds go.
        simulation::Events = event_scheduler();
        sound_nodes.clear();
        simulation::Region.reset();
        Global.soundenabled = m_sound;
    }

    // Keeps just the lines of the sound events, so that whole lists can be compared although the
    // queue and the reader log to the same place.
    static std::vector<std::string> sound_lines(log_lines const& Log)
    {
        std::vector<std::string> lines;
        for (auto const& line : Log.take())
        {
            if (line.starts_with("Type: Sound"))
            {
                lines.push_back(line);
            }
        }
        return lines;
    }
    // The name must belong to an event already read, as the result of the search is dereferenced
    // unchecked. The step of one second lets the queued event, which has no delay in these tests,
    // run before the call returns.
    void launch(std::string const& Name)
    {
        simulation::Events.add_to_queue(*find(Name), nullptr);
        step(1.0);
    }
    // The emitters that play the sound's one piece.
    std::vector<fake_emitter*> emitters_of(std::string const& Name)
    {
        // These are addresses of the renderer's own emitters, which launches and frames add and
        // remove, so the tests ask again after each change instead of keeping them.
        std::vector<fake_emitter*> found;
        for (auto& emitter : renderer.emitters)
        {
            if (emitter.sound == sound_nodes.find(Name))
            {
                found.push_back(&emitter);
            }
        }
        return found;
    }

    // Both members are constructed before the constructor's body runs, so the scratch folder
    // exists when the sound files are copied.
    scratch_folder scratch;
    fake_audio_renderer renderer;

private:
    bool m_sound;
};

// After the delay and the targets comes the mode: 1 plays, -1 loops and 0 stops. A further number
// is a radio channel, so "1 3" sends a play to channel 3.
constexpr char const* sound_scenery = "node 300 0 horn sound 10 0 0 horn.wav endsound\n"
                                      "node 300 0 bell sound 20 0 0 bell.wav endsound\n"
                                      "event play sound 0 horn|bell 1 endevent\n"
                                      "event loop sound 0 horn -1 endevent\n"
                                      "event stop sound 0 horn 0 endevent\n"
                                      "event odd sound 0 horn 2 4 endevent\n"
                                      "event radio sound 0 horn|bell 1 3 endevent\n";

TEST_F(SoundEvents, PlayLoopAndStopTheirSoundNodes)
{
    read(sound_scenery);
    log_lines log;
    launch("play");
    // An assertion that ends the test, since the lines below index the first emitter.
    ASSERT_EQ(emitters_of("horn").size(), 1u);
    EXPECT_EQ(emitters_of("bell").size(), 1u);
    EXPECT_FALSE(emitters_of("horn")[0]->looping);
    // exclusive: a sound that plays already is not started again
    launch("play");
    EXPECT_EQ(emitters_of("horn").size(), 1u);
    renderer.frame();
    // Finishing an emitter does not remove it by itself; the frame that follows does, and only
    // then is the list empty.
    emitters_of("horn")[0]->finish();
    emitters_of("bell")[0]->finish();
    renderer.frame();
    EXPECT_TRUE(emitters_of("horn").empty());

    launch("loop");
    renderer.frame();
    ASSERT_EQ(emitters_of("horn").size(), 1u);
    EXPECT_TRUE(emitters_of("horn")[0]->looping);
    EXPECT_TRUE(sound_nodes.find("horn")->is_playing());
    launch("stop");
    renderer.frame();
    EXPECT_FALSE(sound_nodes.find("horn")->is_playing());
    // The sound counts as stopped one frame earlier. This frame comes before the check below that
    // the horn has no emitter left.
    renderer.frame();

    // mode 2 does nothing, and logs "stop" with its channel
    launch("odd");
    EXPECT_TRUE(emitters_of("horn").empty());
    EXPECT_TRUE(radio_messages.empty());
    // Five launches give five lines: the second play is logged although it started nothing.
    EXPECT_EQ(sound_lines(log), (std::vector<std::string>{
                                    "Type: Sound - [play]",
                                    "Type: Sound - [play]",
                                    "Type: Sound - [loop]",
                                    "Type: Sound - [stop]",
                                    "Type: Sound - [stop] [channel 4]",
                                }));
}

TEST_F(SoundEvents, PlayFlagsKeepLoopingEventSoundsGoing)
{
    // the flags of an event's play, seen through what the region replays each frame: only a loop goes on
    read(sound_scenery);
    launch("play");
    auto* horn = sound_nodes.find("horn");
    renderer.frame();
    emitters_of("horn")[0]->finish();
    renderer.frame();
    // The single play has ended, so the replay must not bring it back.
    horn->replay_looping_event();
    EXPECT_TRUE(emitters_of("horn").empty());
    launch("loop");
    // the sound goes out of hearing, and comes back with the region's replay
    emitters_of("horn")[0]->next_result = audio_emitter::out_of_reach;
    renderer.frame();
    renderer.frame();
    EXPECT_TRUE(emitters_of("horn").empty());
    horn->replay_looping_event();
    EXPECT_EQ(emitters_of("horn").size(), 1u);
}

TEST_F(SoundEvents, AChannelSendsTheSoundsToTheTrainsRadio)
{
    read(sound_scenery);
    log_lines log;
    launch("radio");
    // With a channel the sounds go to the radio instead of being played in the scenery.
    EXPECT_TRUE(renderer.emitters.empty());
    ASSERT_EQ(radio_messages.size(), 2u);
    // The order is that of the targets in "horn|bell", and both carry channel 3 of the event.
    EXPECT_EQ(radio_messages[0], std::make_pair(sound_nodes.find("horn"), 3));
    EXPECT_EQ(radio_messages[1], std::make_pair(sound_nodes.find("bell"), 3));
    EXPECT_EQ(sound_lines(log), std::vector<std::string>{"Type: Sound - [play] [channel 3]"});
    // without a driven train nothing happens
    event_hooks::installed().radio_message = nullptr;
    // The same event now finds no hook to call, and it does not fall back to playing in the
    // scenery.
    launch("radio");
    EXPECT_TRUE(renderer.emitters.empty());
}

TEST_F(SoundEvents, AMissingSoundNodeIgnoresTheEvent)
{
    // The log is opened before the read, because the missing node is reported while the event is
    // bound.
    log_lines log;
    read("node 300 0 horn sound 10 0 0 horn.wav endsound\n"
         "event lost sound 0 horn|nowhere 1 endevent\n");
    EXPECT_TRUE(find("lost")->ignored());
    EXPECT_EQ(log.count_starting_with("Bad event: \"lost\" (type: sound) can't find static sound \"nowhere\""), 1u);
    // One missing target is enough: the horn exists, yet it is not played either.
    launch("lost");
    EXPECT_TRUE(renderer.emitters.empty());
}

TEST_F(SoundEvents, TheTargetsAndTheModeAreExported)
{
    read(sound_scenery);
    auto const text = event_texts();
    EXPECT_NE(text.find("event play sound 0 horn|bell 1 endevent"), std::string::npos);
    EXPECT_NE(text.find("event radio sound 0 horn|bell 1 3 endevent"), std::string::npos);
    EXPECT_NE(text.find("event odd sound 0 horn 2 4 endevent"), std::string::npos);
    // The sounds are kept in a list of their own, so the general target list stays empty although
    // two names were bound.
    EXPECT_TRUE(find("play")->targets().empty());
    EXPECT_EQ(dynamic_cast<sound_event&>(*find("play")).sounds().size(), 2u);
}

using MessageEvents = EventTest;

TEST_F(MessageEvents, TheTextIsLowerCasedAndQuotedInTheExport)
{
    struct message_case
    {
        char const* definition;
        char const* text;
        char const* exported;
    };
    // In the first case the bare words up to "endevent" form the text: "Two WORDS" becomes "two
    // words" and is exported in quotes. In the second the quotes keep the semicolon inside the
    // text, and "randomdelay" after them is read as a part of the event again.
    message_case const cases[] = {
        {"event m message 0 none Two WORDS endevent", "two words", "event m message 0 none \"two words\" endevent"},
        {"event m message 0 none \"a; quoted text\" randomdelay 2 endevent", "a; quoted text",
         "event m message 0 none \"a; quoted text\" randomdelay 2 endevent"},
        // an embedded double quote and a backslash are escaped, so that the text reads back the same
        {"event m message 0 none \"say \\\"hi\\\" c:\\\\x\" endevent", "say \"hi\" c:\\x",
         "event m message 0 none \"say \\\"hi\\\" c:\\\\x\" endevent"},
        {"event m message 0 none endevent", "", "event m message 0 none \"\" endevent"},
    };
    for (auto const& test : cases)
    {
        SCOPED_TRACE(test.definition);
        // All cases name their event "m", so each one starts with an empty scheduler.
        simulation::Events = event_scheduler();
        read(test.definition);
        auto& message = dynamic_cast<message_event&>(*find("m"));
        EXPECT_EQ(message.text(), test.text);
        auto const text = event_texts();
        EXPECT_EQ(text, std::string(test.exported) + "\n");
        // and back
        simulation::Events = event_scheduler();
        // Reading the export must give the same text, which fails if a quote or a backslash is
        // written without its escape.
        read(text);
        EXPECT_EQ(dynamic_cast<message_event&>(*find("m")).text(), test.text);
    }
}

using LuaEvents = EventTest;

// The handler is handed over as a plain function, so what it saw is left in these variables. A
// test must zero the count before it relies on it.
int handler_calls = 0;
basic_event* handler_event = nullptr;
TDynamicObject* handler_vehicle = nullptr;

void count_call(basic_event* Event, TDynamicObject* Vehicle)
{
    ++handler_calls;
    handler_event = Event;
    handler_vehicle = Vehicle;
}

TEST_F(LuaEvents, WithoutDelaysTheyRunWhenQueuedElseWhenDue)
{
    handler_calls = 0;
    auto* instant =
        simulation::Events.insert(std::make_unique<lua_event>("now", 0.0, 0.0, &count_call, Lua.generation()));
    auto* later =
        simulation::Events.insert(std::make_unique<lua_event>("later", 1.0, 0.0, &count_call, Lua.generation()));
    TDynamicObject wagon{"wagon"};
    EXPECT_TRUE(instant->is_instant());
    EXPECT_FALSE(later->is_instant());
    // An instant event runs inside this call, so the handler's results are checked without a step.
    simulation::Events.add_to_queue(*instant, &wagon);
    EXPECT_EQ(handler_calls, 1);
    EXPECT_EQ(handler_event, instant);
    EXPECT_EQ(handler_vehicle, &wagon);
    simulation::Events.add_to_queue(*later, nullptr);
    EXPECT_EQ(handler_calls, 1);
    // The delay is 1.0: after 0.5 the event still waits, and after 0.5 + 0.6 = 1.1 it has run.
    step(0.5);
    EXPECT_EQ(handler_calls, 1);
    step(0.6);
    EXPECT_EQ(handler_calls, 2);
    EXPECT_EQ(handler_vehicle, nullptr);
    // a handler of a script state that is gone is not called
    auto* stale = simulation::Events.insert(std::make_unique<lua_event>("stale", 0.0, 0.0, &count_call, 0));
    // It has no delay and would run at once; the count staying at 2 shows that its generation, 0,
    // kept the handler from being called.
    simulation::Events.add_to_queue(*stale, nullptr);
    EXPECT_EQ(handler_calls, 2);
}

} // namespace
