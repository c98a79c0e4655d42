// The commands of the doors, the mirrors and the departure signal, of the exterior lights, and of the cab lights,
// compartment lights, wipers and generic toggles, as the cab of a two-car unit takes them from the mailbox.

#include <array>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "scene/region.h"
#include "tests/cab/command_fixture.h"
#include "tests/support/log_lines.h"

namespace
{

// The controls of both cabs of the unit's cars, in the model of their names.
std::string const controls = "doorlefton_sw: lefton rot 1 0 0\n"
                             "doorleftoff_sw: leftoff rot 1 0 0\n"
                             "door_right_sw: right rot 1 0 0\n"
                             "doorallon_sw: allon rot 1 0 0\n"
                             "doorleftpermit_sw: { leftpermit rot 1 0 0 type: pushtoggle }\n"
                             "doorrightpermit_sw: { rightpermit rot 1 0 0 type: pushtoggle }\n"
                             "departure_signal_bt: departure rot 1 0 0\n"
                             "leftlight_sw: leftlight rot 1 0 0\n"
                             "rearleftlight_sw: rearleft rot 1 0 0\n"
                             "lights_sw: lights rot 1 0 0\n"
                             "dashboardlight_sw: dashboard rot 1 0 0\n"
                             "wipers_sw: wipers rot 1 0 0\n"
                             "universal3: { universal3 rot 1 0 0 type: push }\n"
                             "universal4: universal4 rot 1 0 0\n"
                             "cablight_sw: nowhere rot 1 0 0\n";
// The name nowhere is left out on purpose of this list, so cablight_sw is a control whose key is
// defined but whose sub-model does not exist.
std::string const nodes = "lefton\nleftoff\nright\nallon\nleftpermit\nrightpermit\ndeparture\nleftlight\nrearleft\n"
                          "lights\ndashboard\nwipers\nuniversal3\nuniversal4\n";

// The fixture gives both cabs of a car the same controls, so a test can look up a gauge by the
// same key whichever end is occupied. Tests drive the front car of a coupled pair, send commands
// and read the car's physics and the gauges.
class DoorLightHandlers : public cab_commands_test
{
protected:
    DoorLightHandlers()
    {
        // the unit's cars with doors the cab works
        write_file("dynamic/test/unit.fiz",
                   read_file("dynamic/test/unit.fiz") +
                       "Doors: OpenCtrl=DriverCtrl CloseCtrl=DriverCtrl DoorMaxShiftL=0.8 DoorMaxShiftR=0.8 "
                       "OpenSpeed=2 CloseSpeed=2 DoorOpenWithPermit=4 DoorClosureWarningAuto=No\n");
        // The rear cab's definition is appended to the front one's and repeats the same control
        // lines under its own model.
        define_cab(test_types::unit, controls + "cab2definition: -1 0 -1 1 2 1 cab2model: m_rear.t3d\n" + controls,
                   nodes);
        // The rear cab's model needs the same sub-model names, because the repeated controls look
        // for them there.
        write_file("dynamic/test/m_rear.t3d", nodes);
    }

    // The player's unit of two cars, driven from the front car's cab of the side (1 front, -1 rear).
    TDriverCab& unit(int OccupiedCab = 1, std::string const& Prefix = "", double Offset = 300.0)
    {
        // The prefix keeps the names apart when one test builds a second unit while the first
        // one's vehicles still exist. The rear car stands 25 m behind, so offsets have to leave
        // room for both.
        auto& front = load(Prefix + "front", test_types::unit, Offset);
        auto& rear = load(Prefix + "rear", test_types::unit, Offset - 25.0);
        couple(front, rear);
        // Set before the driver gets in, because the cab number follows from it: 1 gives cab 1 and
        // -1 gives cab 2.
        front.Physics->CabOccupied = OccupiedCab;
        auto& cab = drive(front);
        for (auto const& vehicle : vehicles)
        {
            vehicle->Physics->Power24vIsAvailable = true;
        }
        return cab;
    }

    // The doors of both cars move for the time.
    void run_doors(double Seconds)
    {
        // The cast drops a remainder: 2.0 s makes 40 steps, but 0.12 s would make only 2. Both
        // cars advance within each step, so they move side by side.
        for (int i = 0; i < static_cast<int>(Seconds / 0.05); ++i)
        {
            for (auto const& vehicle : vehicles)
            {
                vehicle->Physics->UpdateDoors(0.05);
            }
        }
    }
};

// The sides are numbered by the vehicle, not by the driver. From the front cab the left doors are
// index 1. From the rear cab the driver faces the other way, and the same command has to open
// index 0.
TEST_F(DoorLightHandlers, OpeningTheLeftDoorsOpensTheSideOnTheDriversLeft)
{
    for (auto const& [occupied, side] : {std::pair{1, 1}, std::pair{-1, 0}})
    {
        SCOPED_TRACE(occupied);
        // The cab of the former round is dropped so that commands go to the new one. Its vehicles
        // stay, hence the other name prefix and the place 300 m further on.
        simulation::Trains.clear();
        cabs.clear();
        simulation::PlayerTrain = nullptr;
        auto& cab = unit(occupied, occupied == 1 ? "a" : "b", occupied == 1 ? 300.0 : 600.0);
        ASSERT_EQ(cab.Cab, occupied == 1 ? 1 : 2);
        press("dooropenleft");
        EXPECT_FLOAT_EQ(gauge(cab, "doorlefton_sw:").GetDesiredValue(), 1.f);
        release("dooropenleft");
        EXPECT_FLOAT_EQ(gauge(cab, "doorlefton_sw:").GetDesiredValue(), 0.f);
        run_doors(2.0);
        auto const& doors = cab.Occupied->Doors;
        EXPECT_TRUE(doors[static_cast<std::size_t>(side)].IsOpen);
        // Checks the opposite side, as 1 - side turns 0 into 1 and 1 into 0. Opening both sides
        // would otherwise go unnoticed.
        EXPECT_TRUE(doors[static_cast<std::size_t>(1 - side)].IsClosed);
    }
}

TEST_F(DoorLightHandlers, DoorsTheDriverDoesNotWorkStayAsTheyAre)
{
    auto& cab = unit();
    // With opening left to the conductor, the command must neither request the doors nor move the
    // button.
    cab.Occupied->OpenCtrl = doorcontrol_conductor;
    press("dooropenleft");
    EXPECT_FALSE(cab.Occupied->Doors[1].RemoteOpen);
    EXPECT_FLOAT_EQ(gauge(cab, "doorlefton_sw:").GetDesiredValue(), 0.f);
    press("dooropenall");
    // The left side was tried just before, so the command for both sides is checked on the right
    // one, index 0.
    EXPECT_FALSE(cab.Occupied->Doors[0].RemoteOpen);
    EXPECT_FLOAT_EQ(gauge(cab, "doorallon_sw:").GetDesiredValue(), 0.f);
}

TEST_F(DoorLightHandlers, WithTheClosureWarningACloseSignalsWhileHeldAndClosesOnRelease)
{
    auto& cab = unit();
    auto& occupied = *cab.Occupied;
    // The automatic warning splits a close command in two: the press only starts the signal, and
    // the release stops it and sends the doors the close request.
    occupied.DoorClosureWarningAuto = true;
    click("dooropenleft");
    run_doors(2.0);
    ASSERT_TRUE(occupied.Doors[1].IsOpen);

    press("doorcloseleft");
    EXPECT_TRUE(occupied.DepartureSignal);
    EXPECT_FALSE(occupied.Doors[1].RemoteClose);
    EXPECT_FLOAT_EQ(gauge(cab, "doorleftoff_sw:").GetDesiredValue(), 1.f);
    // A whole second passes with the command held, so a close request sent too early would have
    // had time to move the doors.
    run_doors(1.0);
    EXPECT_TRUE(occupied.Doors[1].IsOpen) << "still open while the close is held";

    release("doorcloseleft");
    EXPECT_FALSE(occupied.DepartureSignal);
    EXPECT_TRUE(occupied.Doors[1].RemoteClose);
    EXPECT_FLOAT_EQ(gauge(cab, "doorleftoff_sw:").GetDesiredValue(), 0.f);
    run_doors(2.0);
    EXPECT_TRUE(occupied.Doors[1].IsClosed);
}

TEST_F(DoorLightHandlers, ThePermitsOfASidePushOrToggleByTheControlsType)
{
    auto& cab = unit();
    auto& occupied = *cab.Occupied;
    // the left permit: a push-toggle springs back, so it is a push
    press("doorpermitleft");
    EXPECT_TRUE(occupied.Doors[1].Permit);
    // The timer shares its index with the door side, 1 for the left. It stands at 4 while the
    // permit is pushed, and the release puts it back to -1, its idle value.
    EXPECT_FLOAT_EQ(cab.DoorTimers[1], 4.f);
    EXPECT_FLOAT_EQ(gauge(cab, "doorleftpermit_sw:").GetDesiredValue(), 1.f);
    release("doorpermitleft");
    EXPECT_FLOAT_EQ(cab.DoorTimers[1], -1.f);
    EXPECT_FLOAT_EQ(gauge(cab, "doorleftpermit_sw:").GetDesiredValue(), 0.f);

    // the right one takes only a plain push button for a push: the same control toggles
    press("doorpermitright");
    EXPECT_TRUE(occupied.Doors[0].Permit);
    // The timer staying idle shows that the press was taken as a toggle, not as a push.
    EXPECT_FLOAT_EQ(cab.DoorTimers[0], -1.f);
    release("doorpermitright");
    EXPECT_FLOAT_EQ(gauge(cab, "doorrightpermit_sw:").GetDesiredValue(), 1.f);
    // Having stayed at 1 after the release, the control is switched back by the second click,
    // which withdraws the permit.
    click("doorpermitright");
    EXPECT_FALSE(occupied.Doors[0].Permit);

    // with permit presets the single sides do nothing
    occupied.DoorPermitList = {1, 2, 3};
    // Cleared by hand, since the left permit was given above. A command that still worked would
    // turn it to true again.
    occupied.Doors[1].Permit = false;
    click("doorpermitleft");
    click("doorpermitright");
    EXPECT_FALSE(occupied.Doors[1].Permit);
    EXPECT_FALSE(occupied.Doors[0].Permit);
}

TEST_F(DoorLightHandlers, TheDepartureSignalAndTheMirrors)
{
    auto& cab = unit();
    auto& occupied = *cab.Occupied;
    press("departureannounce");
    EXPECT_TRUE(occupied.DepartureSignal);
    EXPECT_FLOAT_EQ(gauge(cab, "departure_signal_bt:").GetDesiredValue(), 1.f);
    release("departureannounce");
    EXPECT_FALSE(occupied.DepartureSignal);
    bool const closed = occupied.MirrorsClosed;
    press("mirrorstoggle");
    // If the repeat toggled as well, the mirrors would be back where they started and the
    // comparison below would fail.
    repeat("mirrorstoggle");
    EXPECT_NE(occupied.MirrorsClosed, closed);
}

// In EndLights the left headlight of an end is 1 and its left marker is 2. One switch serves both,
// standing at 1 for the headlight, -1 for the marker and 0 for neither, so turning one on has to
// turn the other off.
TEST_F(DoorLightHandlers, HeadlightsAndMarkersShareTheSwitchWithoutAMarkerSwitch)
{
    auto& cab = unit();
    auto& lights = cab.Occupied->EndLights;
    lights = {2, 0};
    press("headlightenableleft");
    EXPECT_EQ(lights[0], 1) << "the marker goes, the headlight comes";
    EXPECT_FLOAT_EQ(gauge(cab, "leftlight_sw:").GetDesiredValue(), 1.f);
    press("redmarkerenableleft");
    EXPECT_EQ(lights[0], 2);
    EXPECT_FLOAT_EQ(gauge(cab, "leftlight_sw:").GetDesiredValue(), -1.f);
    press("redmarkerdisableleft");
    EXPECT_EQ(lights[0], 0);
    EXPECT_FLOAT_EQ(gauge(cab, "leftlight_sw:").GetDesiredValue(), 0.f);
    // The second toggle undoes the first, so the end is dark again.
    press("headlighttoggleupper");
    press("headlighttoggleupper");
    EXPECT_EQ(lights[0], 0);
    press("headlightenablerearleft");
    // The driver's left at the far end is that end's own right, so the lamp set is 16 and not 1.
    EXPECT_EQ(lights[1], 16) << "the other end's right-hand lamp";
    EXPECT_FLOAT_EQ(gauge(cab, "rearleftlight_sw:").GetDesiredValue(), 1.f);
}

// The occupied cab decides which index is ahead. From cab 2 the end in front is 1 and the one
// behind is 0, the reverse of cab 1. The lamp values themselves do not change.
TEST_F(DoorLightHandlers, FromTheRearCabTheRearLightsAreThoseOfEndZero)
{
    auto& cab = unit(-1);
    ASSERT_EQ(cab.Cab, 2);
    auto& lights = cab.Occupied->EndLights;
    lights = {0, 0};
    press("headlightenablerearleft");
    EXPECT_EQ(lights[0], 16);
    press("headlightenableleft");
    EXPECT_EQ(lights[1], 1);
}

TEST_F(DoorLightHandlers, APresetSelectorTakesTheSingleLightsAndWrapsWithoutTravel)
{
    auto& cab = unit();
    auto& occupied = *cab.Occupied;
    occupied.LightsListSize = 3;
    occupied.LightsListWrap = true;
    occupied.LightsPreset = 2;
    occupied.EndLights = {0, 0};
    press("headlighttoggleleft");
    EXPECT_EQ(occupied.EndLights[0], 0) << "the selector sets the lights";

    press("lightspresetactivatenext");
    EXPECT_EQ(occupied.LightsPreset, 3);
    // Presets count from 1 and the switch from 0, so preset 3 stands at 2. The next step wraps to
    // preset 1, which is 0 on the switch.
    EXPECT_FLOAT_EQ(gauge(cab, "lights_sw:").GetDesiredValue(), 2.f);
    // Lets the switch follow its desired value first. Otherwise it might still stand at 0, and the
    // check of the snap back would prove nothing.
    gauge(cab, "lights_sw:").Update(true);
    press("lightspresetactivatenext");
    EXPECT_EQ(occupied.LightsPreset, 1);
    EXPECT_FLOAT_EQ(gauge(cab, "lights_sw:").GetDesiredValue(), 0.f);
    EXPECT_FLOAT_EQ(gauge(cab, "lights_sw:").GetValue(), 0.f) << "snapped back at once";
    occupied.LightsListWrap = false;
    // With wrapping off, a step back from the first preset stays at 1 and does not go on to 3.
    press("lightspresetactivateprevious");
    EXPECT_EQ(occupied.LightsPreset, 1);

    // the end signal of the nearer end of the vehicle at the free camera's point
    struct region_guard
    {
        // The region is global and would outlive the test. A destructor clears it even when the
        // test is left early.
        ~region_guard() { simulation::Region.reset(); }
    } restore;
    simulation::Region = std::make_unique<scene::region>();
    // the line's node in the cell of the vehicle
    line->area.center = cab.Vehicle->Position;
    auto const ends = line->EndPointList();
    simulation::Region->insert(line, *line, ends);
    // within 10 m of the vehicle's centre, nearer to its end 0
    auto const& vehicle = *cab.Vehicle;
    // The point lies 30 percent of the way from the centre to end 0, which puts it closer to that
    // end than to the other.
    glm::dvec3 const point = vehicle.Position + 0.3 * (vehicle.EndPosition[0] - vehicle.Position);
    post_command(binding_command("endsignalstoggle"), 0.0, 0.0, command_press, 0, glm::vec3(point));
    auto& mailbox = command_mailbox_instance();
    // The command has to look as if it came from the free camera, but post_command is given no
    // such flag. The queued records are therefore taken out, marked and pushed back before the cab
    // takes them.
    auto pending = mailbox.take_pending();
    for (auto& [recipient, queue] : pending)
    {
        for (auto& record : queue)
        {
            record.freefly = true;
        }
    }
    mailbox.push_batch(pending);
    cab.TakeCommands();
    EXPECT_EQ(occupied.EndLights[0], 64);
    EXPECT_EQ(occupied.EndLights[1], 0);
}

TEST_F(DoorLightHandlers, DimmingLogsItsSwitchAndTheModernDimmerStepsWithinItsRange)
{
    auto& cab = unit();
    auto& occupied = *cab.Occupied;
    log_lines log;
    press("headlightsdimenable");
    // The log is captured from before the press, so a count of exactly 1 shows that the switch was
    // reported once.
    EXPECT_EQ(log.count_starting_with("Switch do 1"), 1u);
    EXPECT_EQ(occupied.ModernDimmerState, 1);
    press("headlightsdimtoggle");
    EXPECT_EQ(log.count_starting_with("Switch do 2"), 1u);
    EXPECT_EQ(occupied.ModernDimmerState, 2);

    occupied.ModernDimmer = true;
    // Without an off position the lowest state is 1, so the range is 1 to 4. Six presses are more
    // than the range needs: from 2 the first decrease reaches 1, and from there the third increase
    // reaches 4.
    occupied.ModernDimmerOffPosition = false;
    for (int i = 0; i < 6; ++i)
    {
        press("modernlightdimmerdecrease");
    }
    EXPECT_EQ(occupied.ModernDimmerState, 1);
    for (int i = 0; i < 6; ++i)
    {
        press("modernlightdimmerincrease");
    }
    EXPECT_EQ(occupied.ModernDimmerState, 4);
    // The plain command would have set state 1, as it did at the start of the test.
    press("headlightsdimenable");
    EXPECT_EQ(occupied.ModernDimmerState, 4) << "the plain dimmer's commands leave a modern dimmer";
}

TEST_F(DoorLightHandlers, CabLightsWipersAndGenericToggles)
{
    auto& cab = unit();
    // the dashboard light moves its switch only when it changes
    press("dashboardlightenable");
    EXPECT_TRUE(cab.DashboardLight);
    auto& dashboard = gauge(cab, "dashboardlight_sw:");
    // No command puts the switch at 0.3, so finding it there shows that enabling a light already
    // on did not touch it.
    dashboard.PutValue(0.3f);
    press("dashboardlightenable");
    EXPECT_FLOAT_EQ(dashboard.GetDesiredValue(), 0.3f);
    press("dashboardlighttoggle");
    EXPECT_FALSE(cab.DashboardLight);
    EXPECT_FLOAT_EQ(dashboard.GetDesiredValue(), 0.f);

    // the interior light needs the key, not a sub-model
    press("interiorlightenable");
    // The light comes on although cablight_sw points at a sub-model that does not exist. The
    // instrument light below has no key in the definition at all, so it is logged and stays off.
    EXPECT_TRUE(cab.Position().light);
    EXPECT_FALSE(cab.Positions[2].light);
    cab.Vehicle->jointcabs = true;
    // Turned off first, so that the next command really switches the light on, now with the joint
    // cabs set, and reaches the other positions too.
    press("interiorlightdisable");
    press("interiorlightenable");
    for (auto const& position : cab.Positions)
    {
        EXPECT_TRUE(position.light) << "one light for the joint cabs";
    }
    log_lines log;
    press("instrumentlightenable");
    EXPECT_EQ(log.count_starting_with("Instrument Light switch is missing, or wasn't defined"), 1u);
    EXPECT_FALSE(cab.InstrumentLight);

    // the wipers stop at their last position, and the switch goes there again
    cab.Occupied->WiperListSize = 3;
    // Three positions count from 0 to 2, so the fourth press, and any increase made at 2, has
    // nowhere to go.
    for (int i = 0; i < 4; ++i)
    {
        press("wiperswitchincrease");
    }
    EXPECT_EQ(cab.Occupied->WiperSwitchPosition, 2);
    EXPECT_FLOAT_EQ(gauge(cab, "wipers_sw:").GetDesiredValue(), 2.f);
    press("wiperswitchdecrease");
    EXPECT_EQ(cab.Occupied->WiperSwitchPosition, 1);

    // a push toggle returns on release, a plain one stays
    press("generictoggle3");
    EXPECT_FLOAT_EQ(gauge(cab, "universal3:").GetDesiredValue(), 1.f);
    release("generictoggle3");
    EXPECT_FLOAT_EQ(gauge(cab, "universal3:").GetDesiredValue(), 0.f);
    click("generictoggle4");
    EXPECT_FLOAT_EQ(gauge(cab, "universal4:").GetDesiredValue(), 1.f);
    click("generictoggle4");
    EXPECT_FLOAT_EQ(gauge(cab, "universal4:").GetDesiredValue(), 0.f);
}

TEST_F(DoorLightHandlers, CompartmentLightsWithTheirButtons)
{
    auto& cab = unit();
    auto& occupied = *cab.Occupied;
    // With the manual start the lights are worked by the driver's switch.
    occupied.CompartmentLightsStart = start_manual;
    press("compartmentlightstoggle");
    EXPECT_TRUE(occupied.CompartmentLightsSwitch);
    // A repeat must not act as a second toggle while the button is held.
    repeat("compartmentlightstoggle");
    EXPECT_TRUE(occupied.CompartmentLightsSwitch) << "not on repeat";
    release("compartmentlightstoggle");
    press("compartmentlightstoggle");
    // Turning off has a flag of its own, so the second press is read there and not from the first
    // flag.
    EXPECT_TRUE(occupied.CompartmentLightsSwitchOff);
}

} // namespace
