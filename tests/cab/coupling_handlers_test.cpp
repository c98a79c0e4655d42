// Coupling worked by commands: from the free camera at the nearest coupler along the track, and the occupied
// vehicle uncoupled from its cab, each followed by the AI driver's consist check.

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tests/cab/command_fixture.h"
#include "vehicle/driver_hooks.h"

namespace
{

// The reasons of the consist checks the drivers were asked for.
std::vector<int>& checks()
{
    static std::vector<int> reasons;
    return reasons;
}

class CouplingCommands : public cab_commands_test
{
protected:
    CouplingCommands()
    {
        checks().clear();
        vehicle_driver_hooks::installed().check_consist = [](TAIDriver&, int Reason) { checks().push_back(Reason); };
    }

    // A command from the free camera.
    void free_camera(char const* Command, std::int32_t Action = command_press)
    {
        queued_command record;
        record.command = binding_command(Command);
        record.action = Action;
        record.freefly = true;
        command_mailbox_instance().push(record, make_recipient(command_recipient_kind::vehicle, cabs[0]->NetworkId()));
        step();
    }
};

TEST_F(CouplingCommands, TheNearestCouplerAlongTheTrackGetsOneMoreConnection)
{
    // the locomotive with screw couplers that allow coupler, hoses and control cables
    write_file("dynamic/test/screw.fiz",
               read_file("dynamic/test/loco.fiz") + "BuffCoupl. CType=Screw AllowedFlag=39\n");
    define_cab("screw", "", "");
    auto& loco = load("loco", "screw", 300.0);
    // a locomotive of another train buffer to buffer ahead
    auto& other = load("other", "screw", 316.0);
    other.OwnDriver.reset();
    drive(loco);
    loco.UpdateNeighbours();
    other.UpdateNeighbours();
    int end = -1;
    ASSERT_EQ(cabs[0]->VehicleAlongTrack(end), &other);
    int const before = other.Physics->Couplers[static_cast<std::size_t>(end)].CouplingFlags;

    click("nearestcarcouplingincrease"); // from the cab view: nothing
    EXPECT_EQ(other.Physics->Couplers[static_cast<std::size_t>(end)].CouplingFlags, before);
    EXPECT_TRUE(checks().empty());

    free_camera("nearestcarcouplingincrease");
    int const after = other.Physics->Couplers[static_cast<std::size_t>(end)].CouplingFlags;
    EXPECT_NE(after, before);
    EXPECT_EQ(after & ~before, coupling_coupler) << "one connection, the coupler first";
    EXPECT_EQ(checks(), std::vector<int>{8});

    free_camera("nearestcarcouplingdisconnect");
    EXPECT_EQ(other.Physics->Couplers[static_cast<std::size_t>(end)].CouplingFlags, 0);
    EXPECT_EQ(checks(), (std::vector<int>{8, 16}));
}

TEST_F(CouplingCommands, TheOccupiedVehicleUncouplesAtTheEndItsCabFaces)
{
    define_cab(test_types::unit, "", "");
    auto& front = load("front", test_types::unit, 300.0);
    auto& rear = load("rear", test_types::unit, 275.0);
    front.CoupleTo(&rear, coupling_coupler | coupling_brakehose | coupling_control);
    // the driver in the front car's rear cab, facing the rear car
    front.Physics->CabOccupied = -1;
    auto& cab = drive(front);
    ASSERT_EQ(cab.Cab, 2);
    press("occupiedcarcouplingdisconnect");
    EXPECT_TRUE(cab.UncouplingButton);
    EXPECT_EQ(front.Physics->Couplers[1].CouplingFlags, 0);
    EXPECT_EQ(checks(), std::vector<int>{16});
    release("occupiedcarcouplingdisconnect");
    EXPECT_FALSE(cab.UncouplingButton);

    // from the engine room nothing is uncoupled
    front.CoupleTo(&rear, coupling_coupler);
    cab.Cab = 0;
    click("occupiedcarcouplingdisconnect");
    EXPECT_NE(front.Physics->Couplers[1].CouplingFlags, 0);
    EXPECT_EQ(checks().size(), 1u);
}

} // namespace
