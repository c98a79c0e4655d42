/*
 * Each test builds a small train from text definitions, writes the fields that matter directly
 * into a vehicle, calls one brake or compressor operation and reads back both the answer and the
 * state left behind. The answer and the state are checked apart, because several operations answer
 * false and still change something or send a word. Where a command may travel, the neighbouring
 * vehicle shows whether it arrived, so its fields are first set to values that a received word
 * would change. Table-driven tests build a fresh vehicle for each row, and the row's text names
 * the failing case. Within the longer tests the steps build on the state left by earlier ones, so
 * their order matters.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "brakes/handles.h"
#include "tests/physics/operations_rig.h"
#include "tests/support/log_lines.h"

namespace
{

// A locomotive with a main reservoir and its compressor, an EStED valve and
// an FD1 independent brake; its delay modes G, P and R.
std::vector<std::string> locomotive(std::string const& Control = "BCPN=6 BrakeHandle=FV4a",
                                    std::string const& Brake = "")
{
    // Brake is appended to the Brake: line and Control to the Cntrl. line, and the space that ends
    // each literal keeps the added words apart. A Control argument replaces the default as a
    // whole, so a caller who adds one word must repeat BCPN and BrakeHandle, as the
    // CompressorStart callers do.
    return {
        "Param. Category=train M=80000 Vmax=120 PWR=3000",
        "Dimensions: L=16 H=4.2 W=3",
        "Brake: BrakeValve=EStED NBpA=2 MaxBP=3.8 BCN=2 BCR=0.1016 BCD=0.1 BCM=6 HiPP=5 LoPP=3.5 Vv=1 MinCP=7 "
        "MaxCP=8 CompressorSpeed=0.02 " +
            Brake,
        "Cntrl. BrakeSystem=Pneumatic BrakeDelays=GPR LocBrakeHandle=FD1 " + Control,
    };
}

// --- the train brake handle ---------------------------------------------------------

TEST(brake_operations, the_train_brake_handle_stops_at_the_ends_of_its_range)
{
    // an FV4a reaches from -2 to 6, and 6 is the last of its six notches
    operations_rig rig(locomotive());
    auto& v = rig.vehicle();
    // Upward, the answer tells whether the notch reached is still below the last one, not whether
    // the handle moved: 4 + 1 = 5 gives true, while 5 + 1 = 6 moves the handle and gives false.
    v.SetTrainBrakePosition(4.0);
    EXPECT_TRUE(v.MoveTrainBrake(1.0));
    EXPECT_EQ(v.BrakeCtrlPosNo, 5);
    EXPECT_FALSE(v.MoveTrainBrake(1.0)); // now at the last one
    EXPECT_FALSE(v.MoveTrainBrake(1.0)); // and it stays there
    // The third call asked for 7; both the requested and the actual position are held at 6.
    EXPECT_DOUBLE_EQ(v.BrakeCtrlPosReq, 6.0);
    EXPECT_DOUBLE_EQ(v.BrakeCtrlPosR, 6.0);
    EXPECT_EQ(v.BrakeCtrlPosNo, 6);

    // a position between notches keeps its fraction, the notch is its whole part
    v.SetTrainBrakePosition(2.5);
    EXPECT_DOUBLE_EQ(v.BrakeCtrlPosR, 2.5);
    EXPECT_EQ(v.BrakeCtrlPosNo, 2);

    // downward the answer is whether the notch is above -1; an FV4a goes on to -2
    v.SetTrainBrakePosition(1.0);
    EXPECT_TRUE(v.MoveTrainBrake(-1.0));
    EXPECT_FALSE(v.MoveTrainBrake(-1.0));
    EXPECT_EQ(v.BrakeCtrlPosNo, -1);
    // From -1 a step of -5 would lead to -6, and the position is held at -2.
    EXPECT_FALSE(v.MoveTrainBrake(-5.0));
    EXPECT_DOUBLE_EQ(v.BrakeCtrlPosR, -2.0);
    EXPECT_EQ(v.BrakeCtrlPosNo, -2);
}

TEST(brake_operations, the_notch_steps_one_at_a_time_and_takes_the_pipe_pressure_only_from_a_release)
{
    struct notch_case
    {
        char const* what;
        // Negative is a release, positive a braking notch and zero a neutral one.
        double start, first, second, third; // Value1 of notches 0 to 3
        // True where BrakeCtrlMemPress is expected to take over PipePress during the move. The
        // rows show that this needs a release at the start and a braking notch among those passed
        // through; a braking value in notch 3, where the move ends, does not count.
        bool taken;
    } const cases[] = {
        {"a release left for a braking notch", -1.0, 1.0, 0.0, 0.0, true},
        {"the braking notch is passed on the way", -1.0, 0.0, 1.0, 0.0, true},
        {"the notch reached is not left", -1.0, 0.0, 0.0, 1.0, false},
        {"from a braking notch", 1.0, 1.0, 1.0, 1.0, false},
        {"from a neutral notch", 0.0, 1.0, 1.0, 1.0, false},
    };
    for (auto const& c : cases)
    {
        operations_rig rig(locomotive());
        auto& v = rig.vehicle();
        v.BrakePosTable[0].Value1 = c.start;
        v.BrakePosTable[1].Value1 = c.first;
        v.BrakePosTable[2].Value1 = c.second;
        v.BrakePosTable[3].Value1 = c.third;
        // The table is filled first, so that the handle settles in notch 0 with this row's values
        // before the move under test.
        v.SetTrainBrakePosition(0.0);
        ASSERT_EQ(v.BrakeCtrlPosNo, 0);
        // The memory is cleared after the settling move, so anything stored by that move cannot
        // pass for a result. The pipe gets a different value, 4.2, which makes a takeover visible.
        v.BrakeCtrlMemPress = 0.0;
        v.PipePress = 4.2;
        // One call crosses notches 1 and 2 on its way to 3; the second row depends on those being
        // visited and not jumped over.
        v.SetTrainBrakePosition(3.0);
        EXPECT_EQ(v.BrakeCtrlPosNo, 3) << c.what;
        // The record follows the notch reached, whether or not the pressure was taken.
        EXPECT_DOUBLE_EQ(v.BrakePosRecord.Value1, c.third) << c.what;
        EXPECT_DOUBLE_EQ(v.BrakeCtrlMemPress, c.taken ? 4.2 : 0.0) << c.what;
    }
}

// --- independent and hand brakes ------------------------------------------------------

TEST(brake_operations, the_independent_and_hand_brakes_stop_at_their_ends)
{
    operations_rig rig(locomotive());
    auto& v = rig.vehicle();
    // Here the answer tells whether the brake moved, unlike the train brake handle: the step that
    // reaches an end still gives true, and only a step from that end outward gives false.
    EXPECT_FALSE(v.IndependentBrakeDecrease(1.f));
    // The argument counts tenths of the full range, so 4 gives 0.4. The later step of 10 would
    // make 1.4 and is held at 1.0, and 15 downward would make -0.5 and is held at 0.
    EXPECT_TRUE(v.IndependentBrakeIncrease(4.f));
    EXPECT_DOUBLE_EQ(v.LocalBrakePosA, 0.4);
    EXPECT_TRUE(v.IndependentBrakeIncrease(10.f));
    EXPECT_DOUBLE_EQ(v.LocalBrakePosA, 1.0);
    EXPECT_FALSE(v.IndependentBrakeIncrease(1.f));
    EXPECT_TRUE(v.IndependentBrakeDecrease(15.f));
    EXPECT_DOUBLE_EQ(v.LocalBrakePosA, 0.0);

    EXPECT_FALSE(v.ManualBrakeDecrease(1));
    // The hand brake counts whole steps from 0 to 20, so 25 is cut to 20 and 3 back leaves 17.
    EXPECT_TRUE(v.ManualBrakeIncrease(25));
    EXPECT_EQ(v.ManualBrakePos, 20);
    EXPECT_FALSE(v.ManualBrakeIncrease(1));
    EXPECT_TRUE(v.ManualBrakeDecrease(3));
    EXPECT_EQ(v.ManualBrakePos, 17);
}

// --- releaser and delay mode --------------------------------------------------------------

TEST(brake_operations, the_releaser_goes_to_the_train_from_an_active_cab)
{
    operations_rig rig(locomotive());
    auto& v = rig.vehicle();
    auto& wagon = rig.neighbour();
    EXPECT_TRUE(v.SetBrakeReleaser(1));
    EXPECT_TRUE(v.Brake->ReleaserFlag());
    EXPECT_TRUE(wagon.Brake->ReleaserFlag());
    EXPECT_TRUE(wagon.CommandIn.Command.empty()); // carried out
    EXPECT_TRUE(v.SetBrakeReleaser(0));
    EXPECT_FALSE(v.Brake->ReleaserFlag());
    EXPECT_FALSE(wagon.Brake->ReleaserFlag());

    // after a pressure trip the lock wants the main controller at neutral;
    // the word goes all the same
    v.PressureSwitchTripped = true;
    // With the trip, the lock and a controller position of 2 together, the vehicle's own releaser
    // stays off while the wagon's comes on. Back at position 0 the same call works on both.
    v.ReleaserPowerPosLock = true;
    v.MainCtrlPos = 2;
    v.SetBrakeReleaser(1);
    EXPECT_FALSE(v.Brake->ReleaserFlag());
    EXPECT_TRUE(wagon.Brake->ReleaserFlag());
    v.MainCtrlPos = 0;
    v.SetBrakeReleaser(1);
    EXPECT_TRUE(v.Brake->ReleaserFlag());

    // without an active cab nothing is sent
    v.ActiveCab = 0;
    // The vehicle still obeys its own call, but the wagon keeps the releaser on from the call
    // before.
    EXPECT_TRUE(v.SetBrakeReleaser(0));
    EXPECT_FALSE(v.Brake->ReleaserFlag());
    EXPECT_TRUE(wagon.Brake->ReleaserFlag());
}

TEST(brake_operations, a_delay_mode_the_valve_allows_is_taken_and_sent)
{
    operations_rig rig(locomotive());
    auto& v = rig.vehicle();
    auto& wagon = rig.neighbour();
    ASSERT_EQ(v.BrakeDelayFlag, brake_delay::passenger);
    // The wagon is put in a mode the vehicle never asks for while its cab is active, in the valve
    // and in the vehicle's own flag alike, so a word that gets through shows as a change.
    wagon.Brake->SelectDelayMode(brake_delay::rapid);
    wagon.BrakeDelayFlag = brake_delay::rapid;
    EXPECT_FALSE(v.SetBrakeDelay(brake_delay::passenger)); // the mode in force
    EXPECT_FALSE(v.SetBrakeDelay(brake_delay::magnetic));  // not allowed
    EXPECT_EQ(wagon.BrakeDelayFlag, brake_delay::rapid);   // nothing was sent

    // The flag is raised beforehand to show that taking a new mode clears it.
    v.Brake->StatusBits |= brake_status::antislip_release;
    EXPECT_TRUE(v.SetBrakeDelay(brake_delay::goods));
    EXPECT_EQ(v.BrakeDelayFlag, brake_delay::goods);
    EXPECT_EQ(v.Brake->DelayMode, brake_delay::goods);
    EXPECT_EQ(v.Brake->StatusFlags() & brake_status::antislip_release, 0);
    EXPECT_EQ(wagon.BrakeDelayFlag, brake_delay::goods);
    EXPECT_EQ(wagon.Brake->DelayMode, brake_delay::goods);

    v.ActiveCab = 0;
    // The mode changes locally without a cab; the wagon stays in goods from the earlier word.
    EXPECT_TRUE(v.SetBrakeDelay(brake_delay::rapid));
    EXPECT_EQ(wagon.BrakeDelayFlag, brake_delay::goods);
}

// --- load setting ----------------------------------------------------------------------------

TEST(brake_operations, the_load_setting_steps_between_empty_medium_and_loaded)
{
    struct load_case
    {
        char const* what;
        // Zero means the vehicle has no medium setting, and the steps then go straight between 1
        // and 3.
        double medium;  // MedMaxBP
        // In these rows 1.0 leaves the setting to the hand, while 2.0 refuses it in both
        // directions.
        double weighed; // MaxBPMass
        // 1 is empty, 2 medium and 3 loaded; 0 stands for no manual setting and is not stepped out
        // of.
        int from;
        bool increase;
        bool accepted;
        int to;
    } const cases[] = {
        {"empty to medium", 3.0, 1.0, 1, true, true, 2},
        {"medium to loaded", 3.0, 1.0, 2, true, true, 3},
        {"empty to loaded without a medium setting", 0.0, 1.0, 1, true, true, 3},
        {"loaded is the last", 3.0, 1.0, 3, true, false, 3},
        {"no manual setting", 3.0, 1.0, 0, true, false, 0},
        {"loaded to medium", 3.0, 1.0, 3, false, true, 2},
        {"loaded to empty without a medium setting", 0.0, 1.0, 3, false, true, 1},
        {"medium to empty", 3.0, 1.0, 2, false, true, 1},
        {"empty is the first", 3.0, 1.0, 1, false, false, 1},
        {"a vehicle that weighs its load", 3.0, 2.0, 2, true, false, 2},
        {"a vehicle that weighs its load", 3.0, 2.0, 2, false, false, 2},
    };
    for (auto const& c : cases)
    {
        // The two limits differ from each other and from the 6.0 set below, so BCM tells which way
        // an accepted step went and that a refused one left it alone.
        operations_rig rig(locomotive("BCPN=6 BrakeHandle=FV4a", "BCMlo=4 BCMHi=7"));
        auto& v = rig.vehicle();
        v.MedMaxBP = c.medium;
        v.MaxBPMass = c.weighed;
        v.LoadFlag = c.from;
        v.BCM = 6.0;
        bool const accepted = c.increase ? v.LoadCompensationIncrease() : v.LoadCompensationDecrease();
        EXPECT_EQ(accepted, c.accepted) << c.what;
        EXPECT_EQ(v.LoadFlag, c.to) << c.what;
        // An accepted step up sets 7 even when it only reaches medium, and an accepted step down
        // sets 4 even from loaded to medium.
        EXPECT_DOUBLE_EQ(v.BCM, !accepted ? 6.0 : (c.increase ? 7.0 : 4.0)) << c.what;
    }
}

TEST(brake_operations, a_vehicle_starts_in_the_load_setting_of_its_load)
{
    struct start_case
    {
        // With a medium setting, shares of 0.4 and 0.5 give medium and 0.6 gives loaded. Without
        // one, 0.4 still counts as empty and 0.5 already as loaded, so exactly half falls
        // differently in the two groups.
        double medium; // MedMaxBP
        float share;   // of MaxLoad
        int setting;
    } const cases[] = {
        {3.0, 0.2f, 1}, {3.0, 0.4f, 2}, {3.0, 0.5f, 2}, {3.0, 0.6f, 3},
        {0.0, 0.2f, 1}, {0.0, 0.4f, 1}, {0.0, 0.5f, 3}, {0.0, 0.6f, 3},
    };
    for (auto const& c : cases)
    {
        auto v = std::make_unique<TVehicleParameters>(0.0, "t", "v", 0);
        read_definition_lines(*v, wagon_definition());
        v->ReadLoadSection("Load: LoadAccepted=coal MaxLoad=20 LoadQ=tonns");
        v->BCMlo = 4.0;
        v->LoadFlag = 1;
        v->MedMaxBP = c.medium;
        // The load must be in place before the mass is computed and the vehicle validated, since
        // the setting expected below depends on it. A share of 0.6 puts 12 of the 20 on board.
        ASSERT_TRUE(v->SetLoad("coal", 20.f * c.share));
        v->ComputeTotalMass();
        v->ValidateAfterLoad(true);
        EXPECT_EQ(v->LoadFlag, c.setting) << c.medium << " " << c.share;
    }
}

// --- the brake piece of the scenery entry ------------------------------------------------------

TEST(brake_operations, the_brake_piece_is_logged_and_sets_the_delay_modes_in_its_order)
{
    struct piece_case
    {
        char const* piece;
        int mode;
        int load;
    } const cases[] = {
        {"BGP", brake_delay::passenger, 1}, // G, then P
        {"BPG", brake_delay::passenger, 1}, // the same order whatever the piece's
        {"BG", brake_delay::goods, 1},
        {"BM", brake_delay::rapid | brake_delay::magnetic, 1},
        {"BF", brake_delay::passenger, 3},
        {"BH", brake_delay::passenger, 2},
        {"BFT", brake_delay::passenger, 3}, // T is taken before F
    };
    for (auto const& c : cases)
    {
        auto lines = wagon_definition();
        lines[3] += " BCMlo=4 MedMaxBP=3";
        lines[4] = "Cntrl. BrakeSystem=Pneumatic BrakeDelays=GPR+Mg";
        air_train train;
        auto& v = train.add(lines);
        v.BM |= 128;    // a magnetic rail brake
        v.LoadFlag = 1; // empty: the wagon names no load, so the assembly set it loaded
        log_lines log;
        v.ApplyBrakeAirOptions(c.piece);
        // The match goes by prefix, and BF also begins BFT; the log object is made anew for each
        // row.
        EXPECT_EQ(log.count_starting_with(std::string("Wpis hamulca: ") + c.piece), 1u) << c.piece;
        EXPECT_EQ(v.BrakeDelayFlag, c.mode) << c.piece;
        EXPECT_EQ(v.Brake->DelayMode, c.mode) << c.piece;
        EXPECT_EQ(v.LoadFlag, c.load) << c.piece;
    }
}

// --- universal buttons ----------------------------------------------------------------------------

TEST(brake_operations, the_universal_buttons_give_the_valve_and_handles_their_functions)
{
    struct button_case
    {
        char const* what;
        // Function bits assigned to each button: in these rows 1 is the release and 2 the cut-off
        // bypass.
        int ubb1, ubb2, ubb3;
        bool supplied;
        int status;
        // The first two rows press the same button and give the same status, but the releaser
        // itself opens only in the row where all three buttons carry the release bit.
        bool releaser;
        bool bypass;
    } const cases[] = {
        {"release on button 1 alone", 1, 0, 0, true, 1, false, false},
        {"release on every button", 1, 1, 1, true, 1, true, false},
        {"the cut-off bypass", 2, 0, 0, true, 2, false, true},
        {"no supply", 1, 1, 1, false, 0, false, false},
    };
    for (auto const& c : cases)
    {
        operations_rig rig(locomotive(), 0);
        auto& v = rig.vehicle();
        v.UBB1 = c.ubb1;
        v.UBB2 = c.ubb2;
        v.UBB3 = c.ubb3;
        v.Power24vIsAvailable = c.supplied;
        // The call answers true even without a supply; the row without one shows that the
        // functions then stay at 0.
        EXPECT_TRUE(v.SetUniversalBrakeButton(0, 1)) << c.what;
        EXPECT_EQ(v.Brake->UniversalBits, c.status) << c.what;
        EXPECT_EQ(v.Handle->UniversalBits, c.status) << c.what;
        EXPECT_EQ(v.LocHandle->UniversalBits, c.status) << c.what;
        EXPECT_EQ(v.Brake->ReleaserFlag(), c.releaser) << c.what;
        EXPECT_EQ(v.CutOffBypass, c.bypass) << c.what;

        // let go, the functions end
        EXPECT_TRUE(v.SetUniversalBrakeButton(0, 0)) << c.what;
        EXPECT_EQ(v.Brake->UniversalBits, 0) << c.what;
        EXPECT_FALSE(v.Brake->ReleaserFlag()) << c.what;
        EXPECT_FALSE(v.CutOffBypass) << c.what;
    }

    // the buttons add up; there are three
    operations_rig rig(locomotive());
    auto& v = rig.vehicle();
    v.UBB1 = 1;
    v.UBB3 = 16;
    v.Power110vIsAvailable = true;
    // Button 2 gives 16 and button 0 adds 1, hence 17. The valid indexes are 0 to 2, so 3 and -1
    // are refused.
    v.SetUniversalBrakeButton(2, 1);
    v.SetUniversalBrakeButton(0, 1);
    EXPECT_EQ(v.Brake->UniversalBits, 17);
    EXPECT_FALSE(v.SetUniversalBrakeButton(3, 1));
    EXPECT_FALSE(v.SetUniversalBrakeButton(-1, 1));

    // the relay reset buttons need the supply and relays to reset
    v.RelayResetButton2 = 4;
    EXPECT_FALSE(v.UniversalRelayReset(0, 1)); // resets nothing
    v.Power110vIsAvailable = false;
    EXPECT_FALSE(v.UniversalRelayReset(1, 1));
}

// --- compressor ------------------------------------------------------------------------------------

TEST(brake_operations, the_compressor_switch_works_only_where_it_is_started_by_hand)
{
    auto const manual = locomotive("BCPN=6 BrakeHandle=FV4a CompressorStart=Manual");
    // The neighbour is started by hand although the vehicle is not, so it could act on a word;
    // that it stays off is due to the sender.
    operations_rig automatic(locomotive("BCPN=6 BrakeHandle=FV4a CompressorStart=Automatic"), 1, coupling_control,
                             manual);
    automatic.neighbour().CompressorAllow = false;
    EXPECT_FALSE(automatic.vehicle().SetCompressorSwitch(true, 2));
    EXPECT_FALSE(automatic.neighbour().CompressorAllow); // nothing was sent

    operations_rig rig(manual, 1, coupling_control, manual);
    auto& v = rig.vehicle();
    auto& other = rig.neighbour();
    v.CompressorAllow = other.CompressorAllow = false;
    EXPECT_TRUE(v.SetCompressorSwitch(true, 2));
    EXPECT_TRUE(v.CompressorAllow);
    EXPECT_TRUE(other.CompressorAllow);
    other.CompressorAllow = false;
    // The vehicle's switch is already on, so nothing changes and the answer is false. The second
    // argument, 0, keeps the word from the neighbour, where 2 let it through.
    EXPECT_FALSE(v.SetCompressorSwitch(true, 0));
    EXPECT_FALSE(other.CompressorAllow);

    // without a compressor of its own the switch stays, the word goes on
    other.CompressorAllow = true;
    v.CompressorSpeed = 0.0;
    // The answer speaks for the vehicle's own switch alone; the neighbour is switched off all the
    // same.
    EXPECT_FALSE(v.SetCompressorSwitch(false, 2));
    EXPECT_TRUE(v.CompressorAllow);
    EXPECT_FALSE(other.CompressorAllow);
}

TEST(brake_operations, the_words_of_the_releaser_and_the_compressor_switch_act_on_the_receivers)
{
    // the releaser's word is rounded, and its receiver without a cab of its own keeps it
    operations_rig rig(locomotive());
    auto& wagon = rig.neighbour();
    EXPECT_TRUE(wagon.ExecuteCommand("BrakeReleaser", 0.6, 1.0, coupling_control));
    EXPECT_TRUE(wagon.Brake->ReleaserFlag());
    EXPECT_TRUE(wagon.ExecuteCommand("BrakeReleaser", 0.4, 1.0, coupling_control));
    EXPECT_FALSE(wagon.Brake->ReleaserFlag());

    // the compressor switch goes on along the train, each receiver switching
    // its own compressor started by hand
    auto const manual = locomotive("BCPN=6 BrakeHandle=FV4a CompressorStart=Manual");
    operations_rig train(manual, 1, coupling_control, manual);
    auto& middle = train.neighbour();
    auto& last = train.train.add(manual);
    // The joint between the second and third vehicles gets the control line on both of its sides,
    // so that the word can travel on to the last one.
    middle.Couplers[1].CouplingFlags |= coupling_control;
    last.Couplers[0].CouplingFlags |= coupling_control;
    middle.CompressorAllow = last.CompressorAllow = false;
    EXPECT_TRUE(train.vehicle().SetCompressorSwitch(true, 2));
    EXPECT_TRUE(middle.CompressorAllow);
    EXPECT_TRUE(last.CompressorAllow);
    // This value is not rounded up: 0.5 counts as off, and the off is passed on to the last
    // vehicle too.
    EXPECT_TRUE(middle.ExecuteCommand("CompressorSwitch", 0.5, 1.0, coupling_control)); // only 1 switches on
    EXPECT_FALSE(middle.CompressorAllow);
    EXPECT_FALSE(last.CompressorAllow);
}

TEST(brake_operations, the_compressor_preset_is_bounded_by_the_list_and_sent_as_asked)
{
    // the unit's permanent coupling lets mask 132 through
    operations_rig rig(locomotive(), 1, coupling_control | coupling_permanent);
    auto& v = rig.vehicle();
    auto& wagon = rig.neighbour();
    v.CompressorListSize = 3;
    v.CompressorPreset = 1;
    wagon.CompressorListSize = 8;
    // The vehicle holds its own preset at 3 but sends the 12 unchanged. Had it sent the bounded
    // value, the wagon would stand at 3 and not at 8.
    EXPECT_TRUE(v.SetCompressorPreset(12, 2));
    EXPECT_EQ(v.CompressorPreset, 3);
    EXPECT_EQ(wagon.CompressorPreset, 8); // 12 was sent, the wagon's list bounds it
    // 5 is bounded to 3, where the preset already stands, so the answer is false; the wagon still
    // receives the 5.
    EXPECT_FALSE(v.SetCompressorPreset(5, 1));
    EXPECT_EQ(wagon.CompressorPreset, 5);
    // Negative requests end at 0, and with a second argument of 0 the wagon keeps its 5.
    EXPECT_TRUE(v.SetCompressorPreset(-4, 0));
    EXPECT_EQ(v.CompressorPreset, 0);
    EXPECT_EQ(wagon.CompressorPreset, 5);

    // a list longer than its entries is bounded by them
    v.CompressorListSize = 100;
    v.SetCompressorPreset(50, 0);
    // The last valid index is the upper bound here, which keeps the preset inside the list
    // whatever size is declared.
    EXPECT_EQ(v.CompressorPreset, static_cast<int>(compressor_list_entries) - 1);

    // a coupling with the control line alone stops the unit's words
    operations_rig train(locomotive());
    train.vehicle().CompressorListSize = 3;
    train.neighbour().CompressorListSize = 3;
    train.vehicle().SetCompressorPreset(2, 1);
    EXPECT_EQ(train.neighbour().CompressorPreset, 0);
    // The vehicle's own preset is 2 already, yet the wider range still sends the word, and the
    // control line carries it.
    train.vehicle().SetCompressorPreset(2, 2);
    EXPECT_EQ(train.neighbour().CompressorPreset, 2);
}

// --- spring, EP and anti-slip brakes ---------------------------------------------------------------

TEST(brake_operations, the_spring_brake_needs_a_supply)
{
    operations_rig rig(locomotive(), 1, 127);
    auto& v = rig.vehicle();
    auto& wagon = rig.neighbour();
    v.SpringBrake.MTC = 127;
    // The wagon has its supply from the start, so a word sent by the unsupplied vehicle would take
    // effect and be noticed.
    wagon.Power24vIsAvailable = true;
    EXPECT_FALSE(v.SetSpringBrake(true));
    EXPECT_FALSE(v.SpringBrake.Activate);
    EXPECT_FALSE(wagon.SpringBrake.Activate); // nothing was sent

    v.Power24vIsAvailable = true;
    EXPECT_TRUE(v.SetSpringBrake(true));
    EXPECT_TRUE(v.SpringBrake.Activate);
    EXPECT_TRUE(wagon.SpringBrake.Activate);
    // Undone by hand, so that the repeated call, which changes nothing in the vehicle itself, can
    // be seen to reach the wagon.
    wagon.SpringBrake.Activate = false;
    EXPECT_FALSE(v.SetSpringBrake(true)); // no change, the word goes all the same
    EXPECT_TRUE(wagon.SpringBrake.Activate);

    // the spring brake's couplings carry the word
    v.SpringBrake.MTC = 128;
    EXPECT_TRUE(v.SetSpringBrake(false));
    EXPECT_TRUE(wagon.SpringBrake.Activate);

    // released by hand only while latched and its cylinder is empty
    v.SpringBrake.Latched = true;
    // At 3.0 the reset is refused and at 0.05 it is accepted, so a small remainder counts as
    // empty. The reset clears the latch, which is why a second one answers false.
    v.SpringBrake.Cylinder->SetPressure(3.0);
    EXPECT_FALSE(v.ResetSpringBrake());
    v.SpringBrake.Cylinder->SetPressure(0.05);
    EXPECT_TRUE(v.ResetSpringBrake());
    EXPECT_FALSE(v.SpringBrake.Latched);
    EXPECT_FALSE(v.ResetSpringBrake());
}

TEST(brake_operations, the_ep_level_and_switch_and_the_anti_slip_brake)
{
    // only an St113 handle in an occupied cab has the EP level, and it always answers false
    operations_rig other(locomotive());
    EXPECT_FALSE(other.vehicle().SetEpBrakeLevel(1.0));
    EXPECT_FALSE(other.neighbour().EpBrakeActive);

    operations_rig rig(locomotive("BCPN=6 BrakeHandle=St113 ASB=Manual"));
    auto& v = rig.vehicle();
    auto& wagon = rig.neighbour();
    // EPValue is reached through the concrete handle type. The assertion ends the test if the
    // definition produced another handle, before the pointer is used.
    auto* handle = dynamic_cast<TSt113*>(v.Handle.get());
    ASSERT_NE(handle, nullptr);
    handle->EPValue = 1.0; // as the handle's braking position gives it
    // The false answer says nothing about the effect: the command becomes 1.0, not the 2.0 asked
    // for, and the wagon's EP brake comes on. A level of 0 takes both back.
    EXPECT_FALSE(v.SetEpBrakeLevel(2.0));
    EXPECT_DOUBLE_EQ(v.EpBrakeCommand, 1.0);
    EXPECT_TRUE(wagon.EpBrakeActive);
    EXPECT_FALSE(v.SetEpBrakeLevel(0.0));
    EXPECT_DOUBLE_EQ(v.EpBrakeCommand, 0.0);
    EXPECT_FALSE(wagon.EpBrakeActive);

    EXPECT_TRUE(v.EpBrakeControl);
    // The control is on from the start, so switching it on is no change and gives false.
    EXPECT_FALSE(v.SetEpBrakeControl(true));
    EXPECT_TRUE(v.SetEpBrakeControl(false));
    EXPECT_FALSE(v.EpBrakeControl);

    ASSERT_EQ(v.ASB, 1);
    // A running value is planted so that the reset to 0 by the activation can be seen.
    v.ASBTimer = 3.0;
    EXPECT_TRUE(v.AntiSlipBrakeActivate());
    EXPECT_NE(v.Brake->StatusFlags() & brake_status::antislip_release, 0);
    EXPECT_DOUBLE_EQ(v.ASBTimer, 0.0);
    // Only the mode differs from the accepted call above, so the refusal comes from it.
    v.ASB = 2; // automatic
    EXPECT_FALSE(v.AntiSlipBrakeActivate());
}

} // namespace
