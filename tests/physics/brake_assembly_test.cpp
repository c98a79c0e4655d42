/*
 * Checks the brakes, pipes and starting state that a vehicle has once its definition lines are
 * read and validated. Many tests go through assembled, which runs the reading, the mass and the
 * validation in one go, and then compare the concrete types of the parts and the numbers derived
 * from the keys. Tests that set a field by hand do so between read_definition_lines and
 * ValidateAfterLoad, because validation is the step that derives the rest. The shared texts
 * pneumatic and cylinder stand behind many expected numbers, so changing a value in them moves
 * results across the tests. A test that reads the log makes its log_lines before the vehicle,
 * since the lines are written during assembly.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "brakes/handles.h"
#include "brakes/valve_cv1.h"
#include "brakes/valve_cv1l_tr.h"
#include "brakes/valve_ested.h"
#include "brakes/valve_estep1.h"
#include "brakes/valve_estep2.h"
#include "brakes/valve_ke.h"
#include "brakes/valve_lst.h"
#include "brakes/valve_nest3.h"
#include "brakes/valve_west.h"
#include "tests/support/air_train.h"
#include "tests/support/log_lines.h"

namespace
{

// A vehicle of the definition lines, assembled.
std::unique_ptr<TVehicleParameters> assembled(std::vector<std::string> const& Lines, bool Ready = true,
                                              std::string const& Type = "t1")
{
    // The result of ValidateAfterLoad is dropped here, so an inconsistent definition still gives a
    // vehicle. Tests about consistency call the validation themselves and look at what it returns.
    auto vehicle = std::make_unique<TVehicleParameters>(0.0, Type, "v1", 0);
    read_definition_lines(*vehicle, Lines);
    vehicle->ComputeTotalMass();
    vehicle->ValidateAfterLoad(Ready);
    return vehicle;
}

// The trailing space in this text and the next is needed: tests append further keys straight after
// them.
std::string const pneumatic = "Cntrl. BrakeSystem=Pneumatic BCPN=7 BrakeDelays=GPR ";
// Two cylinders of radius 0.2 and stroke 0.1 at up to 3.8 bar. The reservoir size of 79.59, the
// half pressure of 1.9 and the auxiliary 380 expected further down are worked out from these
// values.
std::string const cylinder = "MaxBP=3.8 BCN=2 BCR=0.2 BCD=0.1 BCM=5 ";

std::vector<std::string> with_valve(std::string const& Valve, std::string const& Control = "")
{
    // Valve may carry more keys after the name, as in "ESt3AL2 Size=14", because it is spliced
    // into the middle of the Brake line; Control goes to the end of the Cntrl line. The length of
    // 14 keeps the warning about a missing length out of the log.
    return {"Param. M=40000", "Dimensions: L=14", "Wheels: Axle=2'2'",
            "Brake: BrakeValve=" + Valve + " NBpA=2 " + cylinder, pneumatic + Control};
}

int count_xbt(std::vector<std::string> const& Lines)
{
    int count = 0;
    for (auto const& line : Lines)
    {
        // Searching backwards from position 0 can match only at the start of the line, so a line
        // that has XBT further in is not counted.
        count += (line.rfind("XBT", 0) == 0) ? 1 : 0;
    }
    return count;
}

// --- the valve -----------------------------------------------------------------

TEST(brake_assembly, each_valve_kind_is_built_with_its_line)
{
    char const* const nest3_line = "XBT NESt3, ESt3, ESt3AL2, ESt4";
    struct valve_case
    {
        char const* name;
        std::type_info const& kind;
        char const* line; // null: no line
    } const cases[] = {
        {"W", typeid(TWest), "XBT W, K"},        {"K", typeid(TWest), "XBT W, K"},
        {"EStED", typeid(TEStED), "XBT EStED"},  {"LSt", typeid(TLSt), "XBT LSt"},
        {"EP1", typeid(TEStEP1), "XBT EP1"},     {"EP2", typeid(TEStEP2), "XBT EP2"},
        {"KE", typeid(TKE), "XBT WKE"},          {"CV1_L_TR", typeid(TCV1L_TR), "XBT CV1_L_T"},
        {"CV1", typeid(TCV1), "XBT CV1"},        {"NESt3", typeid(TNESt3), nest3_line},
        {"ESt3", typeid(TNESt3), nest3_line},    {"ESt4", typeid(TNESt3), nest3_line},
        {"ESt3AL2", typeid(TNESt3), nest3_line}, {"ESt4-s216", typeid(TNESt3), nest3_line}, // any other ESt
        {"M483", typeid(TBrake), nullptr}, // a kind without a model: the plain valve, silently
        {"Foo", typeid(TBrake), nullptr},
    };
    for (auto const& c : cases)
    {
        log_lines log;
        auto const mvp = assembled(with_valve(c.name));
        auto const& valve = *mvp->Brake;
        // Applied to a reference to a polymorphic object, typeid gives the type of the object
        // itself. The rows that expect TBrake therefore fail if a derived valve is built.
        EXPECT_EQ(typeid(valve), c.kind) << c.name;
        auto const lines = log.take();
        if (c.line != nullptr)
        {
            EXPECT_EQ(count_xbt(lines), 1) << c.name;
            EXPECT_NE(std::find(lines.begin(), lines.end(), c.line), lines.end()) << c.name;
        }
        else
        {
            EXPECT_EQ(count_xbt(lines), 0) << c.name;
        }
        // This line is expected for the silent kinds too. It shows that the validation ran and its
        // log was captured, so a count of 0 above is not just an empty log.
        EXPECT_NE(std::find(lines.begin(), lines.end(), "check locomotive parameters..."), lines.end()) << c.name;
    }
}

TEST(brake_assembly, the_valve_gets_the_cylinder_the_delays_and_the_vehicle_settings)
{
    auto const mvp =
        assembled({"Param. M=40000", "Wheels: Axle=2'2'",
                   "Brake: BrakeValve=EStED NBpA=2 " + cylinder + "MaxASBP=1.2 RV=80 BM=P10-Bg", pneumatic});
    auto const& valve = *mvp->Brake;
    EXPECT_EQ(valve.CylinderCount, 2);
    EXPECT_DOUBLE_EQ(valve.MaxCylinderPressure, 3.8);
    // The letters GPR in the shared Cntrl line give the mask 7.
    EXPECT_EQ(valve.AllowedDelayModes, 7);
    // Two axles and two axles in "2'2'" make 4.
    EXPECT_EQ(valve.AxleCount, 4);
    EXPECT_EQ(valve.PadsPerAxle, 2);
    EXPECT_DOUBLE_EQ(valve.AntiSlipPressure, 1.2);
    EXPECT_DOUBLE_EQ(valve.HighSpeedThreshold, 80.0);
    EXPECT_EQ(typeid(*valve.FrictionMaterial), typeid(TP10Bg));
    // without a full-braking mass the load weighing lets the whole MaxBP through
    auto const& ested = dynamic_cast<TEStED const&>(valve);
    EXPECT_DOUBLE_EQ(ested.Load.FullMass, 3.8);
    EXPECT_DOUBLE_EQ(ested.Load.TareMass, 0.0);
    // the high-speed ratio RM (1 when not given) leaves no high-speed gain
    EXPECT_DOUBLE_EQ(ested.HighSpeedGain, 0.0);

    // MaxBPMass is given in tonnes and kept in kilograms, 60 becoming 60000, while the tare comes
    // from M=40000. With the full-braking mass present the weighing runs over masses and no longer
    // over the pressure 3.8.
    auto const weighed = assembled(with_valve("EP2", "MaxBPMass=60"));
    auto const& ep2 = dynamic_cast<TEStEP2 const&>(*weighed->Brake);
    EXPECT_DOUBLE_EQ(ep2.Load.TareMass, 40000.0);
    EXPECT_DOUBLE_EQ(ep2.Load.FullMass, 60000.0);
}

TEST(brake_assembly, the_valve_family_takes_its_parts_from_the_type_and_the_size)
{
    // The suffix of the type picks the parts and the size picks the nozzles. With AL2 the middle
    // part is a TPrzekCiagly between two plain TRura; the ESt4-ED below has a TRapid first and a
    // TPrzekED last.
    auto const mvp = assembled(with_valve("ESt3AL2 Size=14"));
    auto const& valve = dynamic_cast<TNESt3 const&>(*mvp->Brake);
    EXPECT_EQ(typeid(*valve.Parts[0]), typeid(TRura));
    EXPECT_EQ(typeid(*valve.Parts[1]), typeid(TPrzekCiagly));
    EXPECT_EQ(typeid(*valve.Parts[2]), typeid(TRura));
    // The expected opening is written to seven decimals, so the tolerance is half a unit of the
    // last one. The ESt4-ED check further down compares with NozzleOpening itself and needs room
    // for rounding only.
    EXPECT_NEAR(valve.Nozzles[0], 0.0145220, 5e-8);
    // the load weighing as for the other weighed kinds: the whole MaxBP without a full-braking mass
    EXPECT_DOUBLE_EQ(valve.Load.FullMass, 3.8);
    EXPECT_DOUBLE_EQ(valve.Load.TareMass, 0.0);

    auto const rapid = assembled(with_valve("ESt4-ED Size=16"));
    auto const& ed = dynamic_cast<TNESt3 const&>(*rapid->Brake);
    EXPECT_EQ(typeid(*ed.Parts[0]), typeid(TRapid));
    EXPECT_EQ(typeid(*ed.Parts[2]), typeid(TPrzekED));
    EXPECT_NEAR(ed.Nozzles[0], TNESt3::NozzleOpening(5.0), 1e-15);

    // the KE gets the high-speed ratio and the load weighing over the masses
    auto const ke = assembled(with_valve("KE RM=0.7", "MaxBPMass=60"));
    auto const& wke = dynamic_cast<TKE const&>(*ke->Brake);
    // The gain is 1 - RM, here 1 - 0.7 = 0.3, which agrees with the gain of 0 for a ratio of 1.
    // The subtraction is not exact in binary, hence the tolerance.
    EXPECT_NEAR(wke.HighSpeedGain, 0.3, 1e-12);
    EXPECT_DOUBLE_EQ(wke.Load.TareMass, 40000.0);
    EXPECT_DOUBLE_EQ(wke.Load.FullMass, 60000.0);
}

TEST(brake_assembly, a_distributor_of_the_family_without_a_size_of_its_nozzles_is_reported_once)
{
    // Covers a missing size, a size without nozzles and two accepted sizes. The last row is a
    // valve outside this family, which needs no size and so gets no line.
    struct size_case
    {
        char const* valve;
        char const* line; // null: no line
    } const cases[] = {
        {"ESt3", "Bad vehicle: t1: brake valve \"ESt3\" without a \"Size\"; its distributor moves no air"},
        {"ESt4-ED", "Bad vehicle: t1: brake valve \"ESt4-ED\" without a \"Size\"; its distributor moves no air"},
        {"ESt3AL2 Size=13", "Bad vehicle: t1: brake valve \"ESt3AL2\" of \"Size\" 13, which has no nozzles; its "
                            "distributor moves no air"},
        {"ESt3 Size=10", nullptr},
        {"ESt4 Size=375", nullptr},
        {"EStED", nullptr}, // no nozzles by size
    };
    for (auto const& c : cases)
    {
        SCOPED_TRACE(c.valve);
        log_lines log;
        auto const mvp = assembled(with_valve(c.valve));
        // The short prefix counts the warnings about the valve whatever their wording, so a second
        // and different one would show; the full text is compared below.
        EXPECT_EQ(log.count_starting_with("Bad vehicle: t1: brake valve"), c.line != nullptr ? 1u : 0u);
        if (c.line != nullptr)
        {
            EXPECT_EQ(log.count_starting_with(c.line), 1u);
            // the valve is still built, the nozzles that follow the size shut
            auto const& valve = dynamic_cast<TNESt3 const&>(*mvp->Brake);
            EXPECT_EQ(valve.Nozzles[0], 0.0);
        }
    }
}

TEST(brake_assembly, the_auxiliary_reservoir_is_sized_for_the_cylinder_when_not_given)
{
    // 0.2² × 0.1 × 2 × π × 3.8 / (5 - 3.8) × 1000
    auto const sized = assembled(with_valve("EStED"));
    // In numbers: 0.2² × 0.1 = 0.004, times 2 cylinders and π is 0.025133, times 3.8 is 0.095504,
    // divided by 1.2 is 0.079587, and times 1000 is 79.587. The valve's own reservoir must get the
    // same size as the vehicle's field.
    EXPECT_NEAR(sized->BVV, 79.59, 0.005);
    EXPECT_NEAR(sized->Brake->AuxiliaryReservoir->Capacity, 79.59, 0.005);

    auto const given = assembled({"Brake: BrakeValve=EStED " + cylinder + "BVV=120", pneumatic});
    EXPECT_DOUBLE_EQ(given->BVV, 120.0);

    // no cylinder pressure, or no brake system: a token reservoir
    auto const no_pressure = assembled({"Brake: BrakeValve=EStED MaxBP=0 BCR=0.2", pneumatic});
    EXPECT_DOUBLE_EQ(no_pressure->BVV, 0.01);
    // Without a stroke and a cylinder count the volume is 0. The pressure must still read as 0,
    // since a quotient of 0 by 0 would be NaN and fail the comparison.
    EXPECT_DOUBLE_EQ(no_pressure->Brake->Cylinder->Capacity, 0.0);
    EXPECT_DOUBLE_EQ(no_pressure->Brake->CylinderPressure(), 0.0);
    // The Cntrl line is left out here, and with it the BrakeSystem key; the cylinder data alone do
    // not lead to a computed size.
    auto const no_system = assembled({"Brake: BrakeValve=EStED " + cylinder});
    EXPECT_DOUBLE_EQ(no_system->BVV, 0.01);
}

TEST(brake_assembly, a_cylinder_pressure_of_five_bar_or_more_gets_a_token_reservoir_and_a_line)
{
    // The size formula divides by 5 - MaxBP. At 5 the divisor is 0 and at 6.5 it is -1.5, which
    // would give an infinite and a negative volume, so both take the token 0.01 instead.
    for (char const* pressure : {"5", "6.5"})
    {
        log_lines log;
        auto const mvp =
            assembled({"Brake: BrakeValve=EStED MaxBP=" + std::string(pressure) + " BCN=1 BCR=0.2 BCD=0.1", pneumatic});
        EXPECT_DOUBLE_EQ(mvp->BVV, 0.01) << pressure;
        EXPECT_EQ(log.count_starting_with("Bad vehicle: t1: MaxBP=" + std::string(pressure)), 1u) << pressure;
    }
}

// --- the handles ---------------------------------------------------------------

TEST(brake_assembly, each_train_brake_handle_kind_is_built)
{
    // Names and classes are not one to one: MHZ_EN57 and MHZ_K8P share a class, and Westinghouse
    // and D2 end up with the plain TDriverHandle.
    struct handle_case
    {
        char const* name;
        std::type_info const& kind;
    } const cases[] = {
        {"FV4a", typeid(TFV4aM)},      {"M394", typeid(TM394)},         {"FVE408", typeid(TFVE408)},
        {"FVel6", typeid(TFVel6)},     {"Knorr", typeid(TH14K1)},       {"test", typeid(Ttest)},
        {"St113", typeid(TSt113)},     {"MHZ_EN57", typeid(TMHZ_EN57)}, {"MHZ_K8P", typeid(TMHZ_EN57)},
        {"MHZ_K5P", typeid(TMHZ_K5P)}, {"MHZ_6P", typeid(TMHZ_6P)},     {"Westinghouse", typeid(TDriverHandle)},
        {"D2", typeid(TDriverHandle)},
    };
    for (auto const& c : cases)
    {
        auto const mvp = assembled(with_valve("EStED", std::string("BrakeHandle=") + c.name));
        auto const& handle = *mvp->Handle;
        EXPECT_EQ(typeid(handle), c.kind) << c.name;
    }
    // the definition's handle keys are handed on
    auto const mhz = assembled(with_valve("EStED", "BrakeHandle=MHZ_EN57 HAO=Yes HGDP1=0.3 OMP=2"));
    // HAO, HGDP1 and OMP arrive as AutoOvercharge, ExtraFill and OverchargeMax. The cast throws if
    // the handle is not a TMHZ_EN57.
    auto const& en57 = dynamic_cast<TMHZ_EN57 const&>(*mhz->Handle);
    EXPECT_TRUE(en57.AutoOvercharge);
    EXPECT_DOUBLE_EQ(en57.ExtraFill, 0.3);
    EXPECT_DOUBLE_EQ(en57.OverchargeMax, 2.0);
}

TEST(brake_assembly, the_independent_brake_handle_and_its_starting_position)
{
    auto const fd1 =
        assembled({"Brake: BrakeValve=EStED " + cylinder + "MaxLBP=2.5", pneumatic + "LocBrakeHandle=FD1"});
    auto const& valve = dynamic_cast<TFD1 const&>(*fd1->LocHandle);
    EXPECT_DOUBLE_EQ(valve.MaxPressure, 2.5);
    EXPECT_DOUBLE_EQ(valve.FlowFactor, 1.0);
    EXPECT_DOUBLE_EQ(fd1->LocalBrakePosA, 0.0);

    auto const unit = assembled(
        {"Param. Type=ezt", "Brake: BrakeValve=EStED " + cylinder + "MaxLBP=2.5", pneumatic + "LocBrakeHandle=FD1"});
    // The same handle on a vehicle of Type=ezt gets a flow factor of 3.5 where the one above has
    // 1.
    EXPECT_DOUBLE_EQ(dynamic_cast<TFD1 const&>(*unit->LocHandle).FlowFactor, 3.5);

    auto const knorr = assembled({"Brake: BrakeValve=EStED " + cylinder, pneumatic + "LocBrakeHandle=Knorr"});
    // No MaxLBP is given here, and the pressure equals the 3.8 of MaxBP from the shared text.
    EXPECT_DOUBLE_EQ(dynamic_cast<TH1405 const&>(*knorr->LocHandle).MaxPressure, 3.8);
    EXPECT_DOUBLE_EQ(knorr->LocalBrakePosA, 0.5); // its middle holds

    auto const none = assembled({"Brake: BrakeValve=EStED " + cylinder, pneumatic});
    EXPECT_EQ(typeid(*none->LocHandle), typeid(TDriverHandle));
}

// --- pipes and the starting state ------------------------------------------------

TEST(brake_assembly, the_pipe_bore_follows_the_delay_modes)
{
    // In these rows the wide bore of 0.792 goes with G where R is absent, and with GPR once the
    // vehicle has power; the others take 0.507. The starting mode is chosen apart from the bore:
    // GPR starts in passenger with either of them, while PR starts in rapid and GP in goods.
    struct bore_case
    {
        char const* delays;
        char const* power;
        double bore;
        int mode; // the delay mode it starts in
    } const cases[] = {
        {"GP", "0", 0.792, brake_delay::goods},         {"GPR", "0", 0.507, brake_delay::passenger},
        {"GPR", "3000", 0.792, brake_delay::passenger}, {"PR", "0", 0.507, brake_delay::rapid},
        {"P", "0", 0.507, brake_delay::passenger},      {"G", "0", 0.792, brake_delay::goods},
        {"R", "0", 0.507, brake_delay::rapid},          {"GPR+Mg", "0", 0.507, brake_delay::passenger},
    };
    for (auto const& c : cases)
    {
        auto const mvp =
            assembled({std::string("Param. PWR=") + c.power, "Dimensions: L=20", "Brake: BrakeValve=EStED " + cylinder,
                       std::string("Cntrl. BrakeSystem=Pneumatic BrakeDelays=") + c.delays});
        EXPECT_DOUBLE_EQ(mvp->BrakePipeSize, c.bore) << c.delays << " " << c.power;
        // The pipe is half a metre longer than the vehicle: 20 + 0.5 = 20.5, which at a bore of
        // 0.792 makes 16.236. Both pipes get the same capacity.
        EXPECT_DOUBLE_EQ(mvp->Pipe->Capacity, 20.5 * c.bore) << c.delays;
        EXPECT_DOUBLE_EQ(mvp->Pipe2->Capacity, 20.5 * c.bore) << c.delays;
        EXPECT_EQ(mvp->BrakeDelayFlag, c.mode) << c.delays;
        // The mode is held twice, by the vehicle and by its valve, and the two have to agree from
        // the start.
        EXPECT_EQ(mvp->Brake->DelayMode, c.mode) << c.delays;
        EXPECT_EQ(mvp->BrakeOpModeFlag, 2) << c.delays;
    }
}

TEST(brake_assembly, a_vehicle_without_a_length_gets_a_pipe_of_fourteen_metres_and_a_line)
{
    log_lines log;
    // The control case: with_valve gives a length of 14, so no warning may appear. The vehicle
    // without a length follows in the same log.
    auto const mvp = assembled(with_valve("EStED", "BrakeDelays=P"));
    EXPECT_EQ(log.count_starting_with("Bad vehicle"), 0u);

    auto const stub = assembled({"Brake: BrakeValve=EStED " + cylinder, pneumatic}, true, "stub");
    EXPECT_EQ(log.count_starting_with("Bad vehicle: stub has no length"), 1u);
    // The substitute length goes through the same sum as a given one, 14 + 0.5 = 14.5. The bore is
    // 0.507 because the shared text allows GPR and no power is given.
    EXPECT_DOUBLE_EQ(stub->Pipe->Capacity, 14.5 * 0.507);
    EXPECT_DOUBLE_EQ(stub->SecuritySystem.MagnetLocation, 0.0);
}

TEST(brake_assembly, ready_vehicles_start_charged_and_released)
{
    log_lines log;
    auto const loco =
        assembled({"Dimensions: L=16", "Brake: BrakeValve=EStED " + cylinder + "HiPP=5.05 Vv=1.2 MinCP=7 MaxCP=8",
                   pneumatic + "BrakeHandle=FV4a"});
    EXPECT_NE(log.count_starting_with("Ready to depart"), 0u);
    // The main reservoir starts at 98 % of MinCP: 7 × 0.98 = 6.86 bar, and times the volume of 1.2
    // that is 8.232. The second pipe starts at the same 6.86.
    EXPECT_DOUBLE_EQ(loco->MainResVolume, 1.2 * 7.0 * 0.98);
    EXPECT_DOUBLE_EQ(loco->ScndPipePress, 7.0 * 0.98);
    // HiPP sets the main brake pipe. The field, the pipe object, the mean value and the handle's
    // CP have to start equal.
    EXPECT_DOUBLE_EQ(loco->PipePress, 5.05);
    EXPECT_DOUBLE_EQ(loco->Pipe->Pressure(), 5.05);
    EXPECT_DOUBLE_EQ(loco->Pipe2->Pressure(), 6.86);
    EXPECT_DOUBLE_EQ(loco->MeanPipePress, 5.05);
    EXPECT_DOUBLE_EQ(loco->BrakePress, 0.0);
    EXPECT_DOUBLE_EQ(loco->Brake->CylinderPressure(), 0.0);
    // no cab is active: the handle stands in its neutral notch
    EXPECT_EQ(loco->BrakeCtrlPosNo, -2);
    EXPECT_DOUBLE_EQ(loco->BrakeCtrlPosR, -2.0);
    EXPECT_DOUBLE_EQ(dynamic_cast<TFV4aM const&>(*loco->Handle).CP, 5.05);

    // without a main reservoir the main pipe is charged when a main hose fits
    for (auto const& [allowed, pressure] : {std::pair{"35", 5.0}, std::pair{"3", 0.0}})
    {
        // 35 is 32 + 2 + 1 and 3 is 2 + 1, so the bit of 32 alone decides between 5 bar and an
        // empty pipe.
        auto const wagon = assembled({"Dimensions: L=14", "Brake: BrakeValve=EStED " + cylinder, pneumatic,
                                      std::string("BuffCoupl. AllowedFlag=") + allowed});
        EXPECT_DOUBLE_EQ(wagon->ScndPipePress, pressure) << allowed;
        EXPECT_DOUBLE_EQ(wagon->Pipe2->Pressure(), pressure) << allowed;
    }

    // an active cab runs its handle; the reverser goes to neutral, the battery on
    auto driven = std::make_unique<TVehicleParameters>(0.0, "t1", "v1", 1);
    // Put together by hand, because the battery, the cab and the directions must be set after the
    // lines are read and before the validation looks at them.
    read_definition_lines(*driven, {"Dimensions: L=16", "Brake: BrakeValve=EStED " + cylinder,
                                    pneumatic + "BrakeHandle=FV4a BatteryStart=Automatic"});
    // The battery needs a voltage: without one, validation sets BatteryStart to 0, as
    // settings_that_follow_from_others shows for the same key.
    driven->BatteryNominalVoltage = 110.f;
    driven->ActiveCab = 1;
    driven->ActiveDir = 1;
    driven->CabDir = 1;
    driven->ValidateAfterLoad(true);
    // Notch 0 with an active cab, against -2 for the vehicle above that has none.
    EXPECT_EQ(driven->BrakeCtrlPosNo, 0);
    EXPECT_EQ(driven->ActiveDir, 0);
    EXPECT_EQ(driven->CabDir, 0);
    EXPECT_TRUE(driven->BatterySwitch);
}

TEST(brake_assembly, braked_vehicles_start_with_low_pipe_and_half_the_cylinder)
{
    log_lines log;
    auto const wagon =
        assembled({"Dimensions: L=14", "Brake: BrakeValve=EStED " + cylinder + "LoPP=3.4 BVV=100",
                   pneumatic + "LocalBrake=ManualBrake", "SpringBrake: MBF=30 MaxSP=6", "BuffCoupl. AllowedFlag=35"},
                  false);
    EXPECT_NE(log.count_starting_with("Braked"), 0u);
    EXPECT_EQ(log.count_starting_with("Ready to depart"), 0u);
    EXPECT_DOUBLE_EQ(wagon->PipePress, 3.4);
    // Half of the 3.8 bar of MaxBP.
    EXPECT_DOUBLE_EQ(wagon->BrakePress, 1.9);
    EXPECT_GT(wagon->Brake->CylinderPressure(), 0.5); // the valve starts braked
    // The given BVV of 100 times 3.8.
    EXPECT_DOUBLE_EQ(wagon->AuxResPress, 380.0);
    EXPECT_DOUBLE_EQ(wagon->ScndPipePress, 5.1);
    EXPECT_EQ(wagon->ManualBrakePos, 20);
    // Applied because this definition has a SpringBrake line with a force and a pressure; the
    // locomotive below has no such line and stays released.
    EXPECT_TRUE(wagon->SpringBrake.Activate);

    auto const loco =
        assembled({"Brake: BrakeValve=EStED " + cylinder + "Vv=1 MinCP=7", pneumatic + "ManualBrake=Yes"}, false);
    // A braked vehicle starts with its main reservoir at 55 % of MinCP and not at 98 %: 7 × 0.55 =
    // 3.85 bar, with a volume of 1.
    EXPECT_DOUBLE_EQ(loco->MainResVolume, 7.0 * 0.55);
    EXPECT_DOUBLE_EQ(loco->ScndPipePress, 3.85);
    // ManualBrake=Yes winds the hand brake on to 20 just as LocalBrake=ManualBrake did for the
    // wagon.
    EXPECT_EQ(loco->ManualBrakePos, 20);
    EXPECT_FALSE(loco->SpringBrake.Activate);
}

TEST(brake_assembly, the_spring_brake_cylinder_is_made_when_the_definition_has_none)
{
    auto const plain = assembled(with_valve("EStED"));
    // ASSERT and not EXPECT, because the next line dereferences the cylinder.
    ASSERT_TRUE(plain->SpringBrake.Cylinder);
    EXPECT_DOUBLE_EQ(plain->SpringBrake.Cylinder->Capacity, 1.0);
    EXPECT_FALSE(plain->SpringBrake.Latched);

    auto const sprung = assembled({"Brake: BrakeValve=EStED " + cylinder, pneumatic, "SpringBrake: Volume=2.5"});
    EXPECT_DOUBLE_EQ(sprung->SpringBrake.Cylinder->Capacity, 2.5);
}

TEST(brake_assembly, zero_delay_times_take_their_defaults_and_all_vary_a_little)
{
    // The delays are drawn at random within a range, so one vehicle would prove little; twenty are
    // assembled to try the limits.
    for (int i = 0; i < 20; ++i)
    {
        auto const mvp = assembled({"Brake: BrakeValve=EStED " + cylinder, pneumatic + "BDelay1=7 BDelay4=30"});
        // BDelay1 is kept exactly as given. The other three are scaled by a factor between 2.5 / 3
        // and 2.7 / 3, and the second and third, not given here, start from 4 and 25. The given 30
        // of BDelay4 lands between 25 and 27.
        EXPECT_DOUBLE_EQ(mvp->BDelay[0], 7.0);
        EXPECT_GE(mvp->BDelay[1], 4.0 * 2.5 / 3.0);
        EXPECT_LE(mvp->BDelay[1], 4.0 * 2.7 / 3.0); // 3.33 .. 3.6
        EXPECT_GE(mvp->BDelay[2], 25.0 * 2.5 / 3.0);
        EXPECT_LE(mvp->BDelay[2], 25.0 * 2.7 / 3.0); // 20.8 .. 22.5
        EXPECT_GE(mvp->BDelay[3], 30.0 * 2.5 / 3.0);
        EXPECT_LE(mvp->BDelay[3], 30.0 * 2.7 / 3.0);
    }
}

TEST(brake_assembly, settings_that_follow_from_others)
{
    auto const mvp = assembled({"Param. M=40000 SandCap=400", "Dimensions: L=20", "Brake: BrakeValve=EStED " + cylinder,
                                pneumatic + "AutoRelay=Yes BatteryStart=Automatic"});
    EXPECT_TRUE(mvp->AutoRelaySwitch);
    EXPECT_DOUBLE_EQ(mvp->SandAmount, 400.0);
    EXPECT_EQ(mvp->BatteryStart, 0); // no battery
    // Half of the 20 metres less 0.5.
    EXPECT_DOUBLE_EQ(mvp->SecuritySystem.MagnetLocation, 9.5);
    // the running resistance is computed
    EXPECT_DOUBLE_EQ(mvp->Weight, 40000.0 * 9.81);
    // With a weight of 40000 × 9.81 = 392400 this is 2.5 × 392.4 = 981.
    EXPECT_DOUBLE_EQ(mvp->ResistanceStanding, 2.5 * mvp->Weight * 0.001);

    auto magnet = std::make_unique<TVehicleParameters>(0.0, "t1", "v1", 0);
    read_definition_lines(*magnet, {"Dimensions: L=20", "Brake: BrakeValve=EStED " + cylinder, pneumatic});
    // A place beyond the end of the vehicle is brought back to its length, from 25 to 20. It is
    // set after reading so that validation finds it already filled in.
    magnet->SecuritySystem.MagnetLocation = 25.0;
    magnet->ValidateAfterLoad(true);
    EXPECT_DOUBLE_EQ(magnet->SecuritySystem.MagnetLocation, 20.0);

    // diesel engines drive the compressor that would run from the main switch
    struct compressor_case
    {
        // Only Main combined with a diesel or diesel-electric engine is changed. The same key
        // without an engine stays, and so does Converter on a diesel, while a missing key leaves
        // the default.
        int engine;
        char const* power;
        int source;
    } const cases[] = {
        {enginekind_none, "", compressorpower_default},
        {enginekind_none, "CompressorPower=Main", compressorpower_main},
        {enginekind_diesel, "CompressorPower=Main", compressorpower_engine},
        {enginekind_diesel_electric, "CompressorPower=Main", compressorpower_engine},
        {enginekind_diesel, "CompressorPower=Converter", compressorpower_converter},
    };
    for (auto const& c : cases)
    {
        auto vehicle = std::make_unique<TVehicleParameters>(0.0, "t1", "v1", 0);
        read_definition_lines(*vehicle, {"Brake: BrakeValve=EStED " + cylinder + c.power, pneumatic});
        // The engine kind is set after the lines are read, so validation sees the compressor key
        // and the engine together.
        vehicle->EngineType = c.engine;
        vehicle->ValidateAfterLoad(true);
        EXPECT_EQ(vehicle->CompressorPower, c.source) << c.engine << " " << c.power;
    }
}

TEST(brake_assembly, presets_power_sources_and_the_universal_controller_start_from_the_definition)
{
    auto vehicle = std::make_unique<TVehicleParameters>(0.0, "t1", "v1", 0);
    read_definition_lines(*vehicle, with_valve("EStED", "MCPN=6 EIMCtrlType=3"));
    vehicle->LightsListSize = 3;
    vehicle->LightsListDefault = 2;
    vehicle->CompressorListSize = 2;
    vehicle->CompressorListDefault = 2;
    vehicle->EnginePowerSource.SourceType = powersupply_current_collector;
    // the universal controller's first power position is its fourth row
    for (std::size_t row = 0; row < 6; ++row)
    {
        // Rows 0 to 2 hold no power and rows 3 to 5 do. The brake positions are the index of the
        // first power row less one, 3 - 1 = 2.
        vehicle->UCList[row].MaxValue = (row < 3) ? 0.0 : 1.0;
    }
    vehicle->ValidateAfterLoad(true);
    EXPECT_EQ(vehicle->LightsPreset, 2);
    EXPECT_EQ(vehicle->CompressorPreset, 2);
    // The system supply had no source of its own, and an engine fed from a current collector makes
    // it the main one.
    EXPECT_EQ(vehicle->SystemPowerSource.SourceType, powersupply_main);
    EXPECT_EQ(vehicle->UCBrakePositions, 2);

    // without lists the presets stay; a heating vehicle takes its supply through the cable
    auto heated = std::make_unique<TVehicleParameters>(0.0, "t1", "v1", 0);
    read_definition_lines(*heated, with_valve("EStED", "MCPN=6 EIMCtrlType=3"));
    heated->HeatingP = 50.0;
    // The first power row is now 1, and 1 - 1 = 0.
    heated->UCList[1].MaxValue = 1.0;
    heated->ValidateAfterLoad(true);
    EXPECT_EQ(heated->LightsPreset, 0);
    EXPECT_EQ(heated->CompressorPreset, 0);
    EXPECT_EQ(heated->SystemPowerSource.SourceType, powersupply_power_cable);
    EXPECT_EQ(heated->SystemPowerSource.PowerTrans, powerkind_electric);
    EXPECT_EQ(heated->UCBrakePositions, 0); // a power position that early leaves none

    // a source of its own stays; no power row among the controller's positions leaves the count
    auto own = std::make_unique<TVehicleParameters>(0.0, "t1", "v1", 0);
    // MCPN=2 ends the controller's positions before row 4, where the only power value is put
    // below. The search finds nothing and the count of 7 set by hand survives.
    read_definition_lines(*own, with_valve("EStED", "MCPN=2 EIMCtrlType=3"));
    own->EnginePowerSource.SourceType = powersupply_current_collector;
    // The collector and the heating would each lead to a supply of their own, as the two vehicles
    // above show; a source that is already set wins over both.
    own->SystemPowerSource.SourceType = powersupply_accumulator;
    own->HeatingP = 50.0;
    own->UCList[4].MaxValue = 1.0;
    own->UCBrakePositions = 7;
    own->ValidateAfterLoad(true);
    EXPECT_EQ(own->SystemPowerSource.SourceType, powersupply_accumulator);
    EXPECT_EQ(own->UCBrakePositions, 7);
}

// --- the result ------------------------------------------------------------------

TEST(brake_assembly, a_series_motor_vehicle_needs_its_motors_in_the_first_step)
{
    // Branches times motors in series must come to the number of motors: Bo'Bo' has four, so 2 × 2
    // and 1 × 4 pass while 1 × 2 = 2 does not.
    struct motor_case
    {
        char const* axles;
        int branches;
        int in_series;
        bool consistent;
    } const cases[] = {
        {"Bo'Bo'", 2, 2, true},
        {"Bo'Bo'", 1, 2, false},
        {"Bo'Bo'", 1, 4, true},
        {"BB", 1, 1, true}, // no "o": the rule does not apply
    };
    for (auto const& c : cases)
    {
        auto vehicle = std::make_unique<TVehicleParameters>(0.0, "t1", "v1", 0);
        read_definition_lines(
            *vehicle, {std::string("Wheels: Axle=") + c.axles, "Brake: BrakeValve=EStED " + cylinder, pneumatic});
        vehicle->EngineType = enginekind_series_motor;
        // Row 1 of the resistor list is the first step, the one the rule looks at. It is filled by
        // hand before validation.
        vehicle->RList[1].ParallelBranches = c.branches;
        vehicle->RList[1].MotorsInSeries = c.in_series;
        EXPECT_EQ(vehicle->ValidateAfterLoad(true), c.consistent) << c.axles << " " << c.branches << "x" << c.in_series;
    }
}

TEST(brake_assembly, a_valve_family_without_a_brake_system_is_a_mismatch)
{
    log_lines log;
    auto consistent = std::make_unique<TVehicleParameters>(0.0, "t", "v1", 0);
    read_definition_lines(*consistent, with_valve("EStED"));
    EXPECT_TRUE(consistent->CheckLoadedDefinition(true, "f"));

    // EStED is of the LSt family, but the vehicle has no brake system
    auto inconsistent = std::make_unique<TVehicleParameters>(0.0, "t", "v1", 0);
    read_definition_lines(*inconsistent, {"Brake: BrakeValve=EStED " + cylinder});
    EXPECT_FALSE(inconsistent->CheckLoadedDefinition(true, "f"));
    // every step ran all the same
    EXPECT_TRUE(inconsistent->Brake);
    EXPECT_TRUE(inconsistent->Pipe);

    auto const lines = log.take();
    // Both vehicles wrote to this log, so a count of exactly one also shows that the consistent
    // one gave no such line. The quoted name joins the path "f" and the type "t".
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Parameters mismatch: dynamic object v1 from \"f/t\""), 1);

    // a valve outside the families needs no brake system
    auto family_less = std::make_unique<TVehicleParameters>(0.0, "t", "v1", 0);
    read_definition_lines(*family_less, {"Brake: BrakeValve=M483 " + cylinder});
    EXPECT_TRUE(family_less->ValidateAfterLoad(false));
}

// --- the air options of the scenery entry ------------------------------------------

TEST(brake_assembly, the_air_options_cut_out_and_empty)
{
    // The pieces add up: "<>" cuts the valve out, "0" cuts it out and empties it, "E" empties the
    // valve and the pipes without cutting out, and "Q" empties the rest as well. "B<>E" does both
    // its parts, while the lone "<" in "BP<" changes nothing checked here.
    struct option_case
    {
        char const* piece;
        bool cut_out;
        bool valve_emptied;
        bool pipes_emptied;
        bool all_emptied; // the pressures of the last step, the main reservoir and the pantograph tank
    } const cases[] = {
        {"B", false, false, false, false}, {"B<>", true, false, false, false}, {"B0", true, true, false, false},
        {"BE", false, true, true, false},  {"BQ", false, true, true, true},    {"BP<", false, false, false, false},
        {"B<>E", true, true, true, false},
    };
    for (auto const& c : cases)
    {
        // The vehicle starts ready, with a main reservoir and charged pipes, so a zero found
        // afterwards comes from the option and not from the start.
        auto const mvp = assembled({"Dimensions: L=14", "Brake: BrakeValve=EStED " + cylinder + "Vv=1 MinCP=7",
                                    pneumatic, "BuffCoupl. AllowedFlag=35"});
        mvp->PantVolume = 0.6;
        mvp->PantPress = 5.0;
        mvp->ApplyBrakeAirOptions(c.piece);
        auto const& valve = *mvp->Brake;
        EXPECT_EQ((valve.StatusFlags() & brake_status::cut_out) != 0, c.cut_out) << c.piece;
        EXPECT_EQ(valve.AuxiliaryReservoirPressure() == 0.0, c.valve_emptied) << c.piece;
        EXPECT_EQ(valve.ValveReservoirPressure() == 0.0, c.valve_emptied) << c.piece;
        EXPECT_EQ(mvp->Pipe->Pressure() == 0.0, c.pipes_emptied) << c.piece;
        EXPECT_EQ(mvp->Pipe2->Pressure() == 0.0, c.pipes_emptied) << c.piece;
        // The field is separate from the pipe object: "E" empties Pipe but leaves PipePress at its
        // starting value, and only "Q" clears both.
        EXPECT_EQ(mvp->PipePress == 0.0, c.all_emptied) << c.piece;
        EXPECT_EQ(mvp->ScndPipePress == 0.0, c.all_emptied) << c.piece;
        EXPECT_EQ(mvp->MainResVolume == 0.0, c.all_emptied) << c.piece;
        // The pantograph tank goes down to a volume of 0.1 and not to zero, though its pressure
        // does reach 0.
        EXPECT_DOUBLE_EQ(mvp->PantVolume, c.all_emptied ? 0.1 : 0.6) << c.piece;
        EXPECT_DOUBLE_EQ(mvp->PantPress, c.all_emptied ? 0.0 : 5.0) << c.piece;
    }
}

} // namespace
