// The commands of the vigilance acknowledgement, the horns and the whistle, the train radio, the distance counter
// and the unit's indicators, as the cab of a unit takes them from the mailbox; and the handler map's entries.

#include <set>
#include <string>

#include <gtest/gtest.h>

#include "audio/audio_renderer.h"
#include "cab/command_handlers.h"
#include "tests/cab/command_fixture.h"
#include "tests/support/log_lines.h"

namespace
{

// The first five tests each load one unit, send it named commands and read back both the state the
// command should change and the desired value of the matching control, so a handler that does only
// half of its work fails. The last two need no cab: they hold the static handler map against the
// command table and the handler families. The cab definition that the fixture writes comes from
// this text and the next, with one entry per control.
std::string const controls = "horn_bt: horn rot 1 0 0\nhornhigh_bt: hornhigh rot 1 0 0\n"
                             "hornlow_bt: hornlow rot 1 0 0\nsecurity_reset_bt: reset rot 1 0 0\n"
                             "shp_reset_bt: shp rot 1 0 0\nradiochannel_sw: channel rot 1 0 0\n"
                             "radiochannelnext_sw: next rot 1 0 0\nradiostop_sw: stop rot 1 0 0\n"
                             "radiocall3_sw: call rot 1 0 0\nradiovolume_sw: volume rot 1 0 0\n"
                             "distancecounter_sw: counter rot 1 0 0\nnextcurrent_sw: source rot 1 0 0\n";
// The second word of each entry above, in the same order; a control added there needs its name
// here too. Neither text has a whistle, and the horn test relies on that.
std::string const nodes = "horn\nhornhigh\nhornlow\nreset\nshp\nchannel\nnext\nstop\ncall\nvolume\ncounter\nsource\n";

class SafetyHandlers : public cab_commands_test
{
protected:
    // The flag is process-wide, so its value is kept before a test can change it. The cab is
    // defined here because unit() loads a vehicle of that type afterwards.
    SafetyHandlers() : m_volume_changed(audio::volume_changed)
    {
        define_cab(test_types::unit, controls, nodes);
    }
    ~SafetyHandlers() override { audio::volume_changed = m_volume_changed; }

    // The vehicle name is fixed, so a test calls this once and keeps the reference. The battery is
    // on before any command arrives.
    TDriverCab& unit()
    {
        auto& cab = drive(load("front", test_types::unit, 300.0));
        cab.Occupied->BatterySwitch = true;
        return cab;
    }
    // The channel is kept with the vehicle's driver, not in the cab, so the vehicle must have one.
    static int channel(TDriverCab& Cab) { return cab_driver::radio_channel(*Cab.Vehicle->OwnDriver); }

private:
    bool m_volume_changed;
};

TEST_F(SafetyHandlers, TheHornsSetTheirBitsAndTheSingleLeverShowsTheTone)
{
    auto& cab = unit();
    // A reference, so each check reads the current bits: 1 for the low horn, 2 for the high one, 4
    // for the whistle.
    auto& signals = cab.Occupied->WarningSignal;
    press("hornhighactivate");
    EXPECT_EQ(signals, 2);
    EXPECT_FLOAT_EQ(gauge(cab, "horn_bt:").GetDesiredValue(), 1.f);
    EXPECT_FLOAT_EQ(gauge(cab, "hornhigh_bt:").GetDesiredValue(), 1.f);
    release("hornhighactivate");
    EXPECT_EQ(signals, 0);
    EXPECT_FLOAT_EQ(gauge(cab, "horn_bt:").GetDesiredValue(), 0.f);
    EXPECT_FLOAT_EQ(gauge(cab, "hornhigh_bt:").GetDesiredValue(), 0.f);

    press("hornlowactivate");
    EXPECT_EQ(signals, 1);
    EXPECT_FLOAT_EQ(gauge(cab, "horn_bt:").GetDesiredValue(), -1.f);
    // the low horn sounds already: the controls stay where they are
    gauge(cab, "hornlow_bt:").PutValue(0.3f);
    // The low horn was not released, so its bit is still set. 0.3 is neither the rest position 0
    // nor the pressed 1, so a move to either would show.
    press("hornlowactivate");
    EXPECT_FLOAT_EQ(gauge(cab, "hornlow_bt:").GetDesiredValue(), 0.3f);

    log_lines log;
    // With no whistle control defined, the press logs one line and sets nothing. The mask leaves
    // out the low horn's bit.
    press("whistleactivate");
    EXPECT_EQ(log.count_starting_with("Whistle button is missing, or wasn't defined"), 1u);
    EXPECT_EQ(signals & 4, 0);
}

TEST_F(SafetyHandlers, TheRadioChannelStaysWithinItsRangeAndItsButtonsMove)
{
    auto& cab = unit();
    // Channels count from 1 and the switch positions from 0, so channel 3 shows as position 2.
    press("radiochannelset", 3.0);
    EXPECT_EQ(channel(cab), 3);
    EXPECT_FLOAT_EQ(gauge(cab, "radiochannel_sw:").GetDesiredValue(), 2.f);
    // A value far outside the range of int: it has to be limited to 10 before it becomes an
    // integer, as converting it first would be undefined.
    press("radiochannelset", 1e300);
    EXPECT_EQ(channel(cab), 10);
    // At the top the channel stays at 10, yet the button still moves while it is held.
    press("radiochannelincrease");
    EXPECT_EQ(channel(cab), 10);
    EXPECT_FLOAT_EQ(gauge(cab, "radiochannelnext_sw:").GetDesiredValue(), 1.f);
    release("radiochannelincrease");
    EXPECT_FLOAT_EQ(gauge(cab, "radiochannelnext_sw:").GetDesiredValue(), 0.f);
    press("radiochanneldecrease");
    EXPECT_EQ(channel(cab), 9);

    // Cleared first, so that a true value below can only come from the volume step.
    audio::volume_changed = false;
    cab.RadioVolume = 0.5f;
    // One step is 0.125, so 0.5 becomes 0.625; both are exact in a float.
    click("radiovolumeincrease");
    EXPECT_FLOAT_EQ(cab.RadioVolume, 0.625f);
    EXPECT_TRUE(audio::volume_changed);
    press("radiovolumeset", 7.0);
    EXPECT_FLOAT_EQ(cab.RadioVolume, 1.f);
    EXPECT_FLOAT_EQ(gauge(cab, "radiovolume_sw:").GetDesiredValue(), 1.f);

    // the bottom end holds as the top one does: a step down from silence stays silent
    press("radiovolumeset", 0.0);
    click("radiovolumedecrease");
    EXPECT_FLOAT_EQ(cab.RadioVolume, 0.f);
    EXPECT_FLOAT_EQ(gauge(cab, "radiovolume_sw:").GetDesiredValue(), 0.f);
    // Half a step above silence: a plain subtraction would give -0.0625, so the result has to be
    // held at 0.
    cab.RadioVolume = 0.0625f;
    click("radiovolumedecrease");
    EXPECT_FLOAT_EQ(cab.RadioVolume, 0.f);
    EXPECT_FLOAT_EQ(gauge(cab, "radiovolume_sw:").GetDesiredValue(), 0.f);
}

TEST_F(SafetyHandlers, RadioStopAndCallNeedAWorkingRadioAndTheirChannel)
{
    auto& cab = unit();
    cab.Occupied->Radio = false;
    press("radiostopsend");
    EXPECT_FLOAT_EQ(gauge(cab, "radiostop_sw:").GetDesiredValue(), 1.f) << "only the switch moves";
    release("radiostopsend");
    EXPECT_FLOAT_EQ(gauge(cab, "radiostop_sw:").GetDesiredValue(), 0.f);

    cab.Occupied->Radio = true;
    press("radiochannelset", 10.0);
    press("radiocall3send");
    EXPECT_FLOAT_EQ(gauge(cab, "radiocall3_sw:").GetDesiredValue(), 1.f);
    release("radiocall3send");
    EXPECT_FLOAT_EQ(gauge(cab, "radiocall3_sw:").GetDesiredValue(), 0.f);

    press("radiotoggle");
    EXPECT_FALSE(cab.Occupied->Radio);
    // The press has just turned the radio off, so a repeat that toggled again would turn it back
    // on and fail the check.
    repeat("radiotoggle");
    EXPECT_FALSE(cab.Occupied->Radio) << "press only";
}

TEST_F(SafetyHandlers, AcknowledgementsAndTheCabSignalButton)
{
    auto& cab = unit();
    auto& vigilance = cab.Occupied->SecuritySystem;
    cab.Occupied->ActiveDir = 1;
    press("alerteracknowledge");
    EXPECT_TRUE(vigilance.AcknowledgePressed);
    EXPECT_FLOAT_EQ(gauge(cab, "security_reset_bt:").GetDesiredValue(), 1.f);
    release("alerteracknowledge");
    EXPECT_FALSE(vigilance.AcknowledgePressed);

    // without a separate button the cab-signal acknowledge does nothing
    vigilance.SeparateAcknowledge = false;
    // The alarm is set by hand and stays set through the first press. Only SeparateAcknowledge
    // changes before the second, so that flag alone decides whether the alarm clears and the
    // button moves.
    vigilance.CabSignalAlarm = true;
    press("cabsignalacknowledge");
    EXPECT_TRUE(vigilance.CabSignalAlarm);
    EXPECT_FLOAT_EQ(gauge(cab, "shp_reset_bt:").GetDesiredValue(), 0.f);
    vigilance.SeparateAcknowledge = true;
    press("cabsignalacknowledge");
    EXPECT_FALSE(vigilance.CabSignalAlarm);
    EXPECT_FLOAT_EQ(gauge(cab, "shp_reset_bt:").GetDesiredValue(), 1.f);
}

TEST_F(SafetyHandlers, TheDistanceCounterAndTheCurrentSource)
{
    auto& cab = unit();
    cab.Occupied->DCMB = false;
    press("distancecounteractivate");
    EXPECT_FLOAT_EQ(cab.DistanceCounter, 0.f);
    EXPECT_FLOAT_EQ(gauge(cab, "distancecounter_sw:").GetDesiredValue(), 1.f);
    release("distancecounteractivate");

    // The first press left the counter at 0, which would look like a fresh start; -1 shows that
    // the second press only loads the 3 from DCDPP into the countdown.
    cab.DistanceCounter = -1.f;
    cab.Occupied->DCMB = true;
    cab.Occupied->DCDPP = 3.f;
    press("distancecounteractivate");
    EXPECT_FLOAT_EQ(cab.CountdownTimer, 3.f);
    EXPECT_FLOAT_EQ(cab.DistanceCounter, -1.f) << "the delay runs first";

    // The other source is chosen only while the button is held.
    press("mucurrentindicatorothersourceactivate");
    EXPECT_TRUE(cab.CurrentIndicatorOtherSource);
    release("mucurrentindicatorothersourceactivate");
    EXPECT_FALSE(cab.CurrentIndicatorOtherSource);
}

TEST(CabHandlerMap, OnlyVehicleCommandsHaveHandlers)
{
    auto const& handlers = TDriverCab::CommandHandlers();
    EXPECT_EQ(handlers.count(command_named("occupiedcarcouplingdisconnectback")), 0u);
    for (auto const& [command, handler] : handlers)
    {
        EXPECT_EQ(command_table[static_cast<std::size_t>(command)].recipient, command_recipient_kind::vehicle)
            << command_table[static_cast<std::size_t>(command)].name;
        EXPECT_NE(handler, nullptr);
    }
    // each family's commands once
    std::set<command_id> seen;
    for (auto const family : cab::handler_families())
    {
        for (auto const& entry : family)
        {
            // A map holds one entry per key and cannot show a command listed twice; the failed
            // insert into the set does.
            EXPECT_TRUE(seen.insert(entry.command).second) << entry.command;
        }
    }
    EXPECT_EQ(seen.size(), handlers.size());
}

TEST(CabHandlerMap, EveryVehicleCommandButOneHasItsHandler)
{
    auto const& handlers = TDriverCab::CommandHandlers();
    // The position in the table is the command's id, hence the casts in both directions.
    for (std::size_t command = 0; command < command_table.size(); ++command)
    {
        if (command_table[command].recipient != command_recipient_kind::vehicle ||
            static_cast<command_id>(command) == command_named("occupiedcarcouplingdisconnectback"))
            continue;
        EXPECT_EQ(handlers.count(static_cast<command_id>(command)), 1u) << command_table[command].name;
    }
    // A fixed total, to be raised along with each vehicle command that is added with its handler.
    EXPECT_EQ(handlers.size(), 318u);
}

} // namespace
