#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "brakes/handles.h"
#include "brakes/valve_nest3.h"
#include "tests/support/air_train.h"
#include "tests/support/step_loop.h"

namespace
{

constexpr double dt = air_train::dt;

std::string const cylinder = "MaxBP=3.8 BCN=2 BCR=0.2 BCD=0.1 BCM=5 ";

// A vehicle of the definition lines, assembled released and charged.
std::unique_ptr<TVehicleParameters> assembled(std::vector<std::string> const& Lines, bool Ready = true)
{
    auto vehicle = std::make_unique<TVehicleParameters>(0.0, "t1", "v1", 0);
    read_definition_lines(*vehicle, Lines);
    vehicle->ComputeTotalMass();
    vehicle->ValidateAfterLoad(Ready);
    return vehicle;
}

// A device step, with the time the force computation would count.
void device_step(TVehicleParameters& Vehicle)
{
    Vehicle.ActiveTime += dt;
    Vehicle.UpdateDevices(dt);
}

void run(TVehicleParameters& Vehicle, double Seconds)
{
    run_steps(dt, Seconds, [&] { device_step(Vehicle); });
}

// Every pressure, flow and force the step leaves is a number.
void expect_finite(TVehicleParameters const& V, std::string const& Label)
{
    for (double value : {V.PipePress, V.ScndPipePress, V.BrakePress, V.AuxResPress, V.MainResVolume, V.MainResPress,
                         V.HandleFlow, V.LocHandleFlow, V.EmergencyValveFlow, V.ValveRefPressure, V.RiggingForce,
                         V.BlockForce, V.BatteryVoltage, V.SpringBrake.Pressure, V.Pipe->Pressure(),
                         V.Pipe2->Pressure(), V.Brake->CylinderPressure(), V.Brake->AuxiliaryReservoirPressure()})
    {
        EXPECT_TRUE(std::isfinite(value)) << Label;
    }
}

// --- the brake pipe -------------------------------------------------------------

TEST(pneumatics, a_lone_vehicle_without_a_handle_only_leaks)
{
    // the plain valve moves no air, so the pipe loses AirLeakRate and 0.1 % of
    // its pressure a second, in litres at a bar
    auto const mvp = assembled({"Dimensions: L=14", "Brake: BrakeValve=M483 " + cylinder + "HiPP=5 AirLeakRate=2",
                                "Cntrl. BrakeSystem=Pneumatic BCPN=0"});
    ASSERT_DOUBLE_EQ(mvp->AirLeakRate, 0.02);
    double const litres = mvp->Pipe->Capacity;
    double expected = 5.0;
    for (int i = 0; i < 200; ++i)
    {
        mvp->UpdateDevices(dt);
        expected *= (1.0 - 0.02 * dt / litres) * (1.0 - 0.001 * dt / litres);
    }
    EXPECT_NEAR(mvp->PipePress, expected, 1e-9);
    EXPECT_DOUBLE_EQ(mvp->HandleFlow, 0.0);

    // at 1 bar and below only the 0.1 % remains
    mvp->Pipe->SetPressure(0.8);
    mvp->PipePress = 0.8;
    mvp->UpdateDevices(dt);
    EXPECT_NEAR(mvp->PipePress, 0.8 * (1.0 - 0.001 * dt / litres), 1e-12);

    // a valve that works takes its share: an EStED's reservoirs charge from the pipe
    auto const wagon = assembled(wagon_definition());
    wagon->Brake->EmptyReservoirs();
    double const before = wagon->PipePress;
    run(*wagon, 2.0);
    EXPECT_LT(wagon->PipePress, before - 0.2);
}

TEST(pneumatics, a_cut_out_valve_sees_no_pipe_and_neither_drains_nor_feeds_it)
{
    std::vector<std::string> const lines = {"Dimensions: L=14", "Brake: BrakeValve=EStED " + cylinder + "HiPP=5",
                                            "Cntrl. BrakeSystem=Pneumatic"};
    auto const plain = assembled(
        {"Dimensions: L=14", "Brake: BrakeValve=M483 " + cylinder + "HiPP=5", "Cntrl. BrakeSystem=Pneumatic"});
    auto const cut = assembled(lines);
    cut->ApplyBrakeAirOptions("B0"); // emptied and cut out: it would take much air
    run(*plain, 3.0);
    run(*cut, 3.0);
    EXPECT_DOUBLE_EQ(cut->PipePress, plain->PipePress);
    EXPECT_DOUBLE_EQ(cut->Brake->ValveReservoirPressure(), 0.0);

    // a charged valve cut out sees the pipe at 0: its valve reservoir vents
    auto const charged = assembled(lines);
    charged->CutOutBrake();
    double const valve_before = charged->Brake->ValveReservoirPressure();
    run(*charged, 3.0);
    EXPECT_LT(charged->Brake->ValveReservoirPressure(), valve_before - 1.0);
    EXPECT_DOUBLE_EQ(charged->PipePress, plain->PipePress);
}

TEST(pneumatics, the_low_pressure_cut_off_of_the_handle)
{
    struct cut_off_case
    {
        char const* keys;
        double pipe;  // the pipe pressure the handle starts from
        bool cut_off; // after the first step
        bool fills;   // the handle fills the pipe from the main pipe
    } const cases[] = {
        {"", 0.0, false, true}, // LPOn = LPOff = -1: never
        {"LPOn=3 LPOff=4", 0.0, true, false},
        {"LPOn=3 LPOff=4", 3.5, false, true},
        // in the running position, below the position that makes the cut-off act
        {"LPOn=3 LPOff=4 HandlePipeUnlockPos=1", 0.0, true, true},
    };
    for (auto const& c : cases)
    {
        auto mvp = std::make_unique<TVehicleParameters>(0.0, "t1", "v1", 1);
        read_definition_lines(*mvp,
                              {"Dimensions: L=16", "Brake: BrakeValve=W " + cylinder + "Vv=1 MinCP=8 MaxCP=9 " + c.keys,
                               "Cntrl. BrakeSystem=Pneumatic BCPN=7 BrakeHandle=FV4a"});
        mvp->ActiveCab = 1;
        mvp->ValidateAfterLoad(true);
        mvp->ApplyBrakeAirOptions("BE"); // an empty valve gives the pipe nothing back
        mvp->Pipe->SetPressure(c.pipe);
        mvp->PipePress = c.pipe;
        mvp->UpdateDevices(dt);
        EXPECT_EQ(mvp->LowPipeCutOff, c.cut_off) << c.keys << " " << c.pipe;
        // cut off, the handle is supplied at the pipe's own pressure
        EXPECT_EQ(mvp->HandleFlow < -0.001, c.fills) << c.keys << " " << c.pipe << " " << mvp->HandleFlow;
        run(*mvp, 0.5);
        if (c.fills)
        {
            EXPECT_GT(mvp->PipePress, c.pipe + 0.2) << c.keys << " " << c.pipe;
        }
        else
        {
            EXPECT_LT(mvp->PipePress, c.pipe + 0.01) << c.keys;
        }
    }
}

TEST(pneumatics, the_emergency_valve_vents_the_pipe_and_counts_as_handle_flow)
{
    struct request_case
    {
        char const* name;
        void (*request)(TVehicleParameters&);
    } const cases[] = {
        {"flag", [](TVehicleParameters& V) { V.EmergencyValveFlag = true; }},
        {"alarm chain", [](TVehicleParameters& V) { V.AlarmChainFlag = true; }},
        {"independent brake",
         [](TVehicleParameters& V)
         {
             V.EIMCtrlEmergency = true;
             V.LocalBrakePosA = 1.0;
         }},
        {"inactive cab", [](TVehicleParameters& V) { V.InactiveCabFlag = 1; }},
        {"spring brake on the move",
         [](TVehicleParameters& V)
         {
             V.SpringBrakeDriveEmergencyVel = 10.0;
             V.Speed = 20.0;
             V.SpringBrake.IsActive = true;
             V.SpringBrake.PressOff = 100.0; // it stays applied
         }},
    };
    for (auto const& c : cases)
    {
        auto const wagon = assembled(wagon_definition());
        c.request(*wagon);
        wagon->UpdateDevices(dt);
        EXPECT_GT(wagon->EmergencyValveFlow, 0.0) << c.name;
        EXPECT_GT(wagon->HandleFlow, 0.0) << c.name;
        run(*wagon, 5.0);
        EXPECT_LT(wagon->PipePress, 0.5) << c.name;
        EXPECT_GT(wagon->BrakePress, 3.0) << c.name;
    }
    auto const quiet = assembled(wagon_definition());
    run(*quiet, 5.0);
    EXPECT_DOUBLE_EQ(quiet->EmergencyValveFlow, 0.0);
    EXPECT_GT(quiet->PipePress, 4.5); // it leaks, alone
    EXPECT_LT(quiet->BrakePress, 0.1);
}

// --- the compressor ---------------------------------------------------------------

std::unique_ptr<TVehicleParameters> compressor_vehicle(std::string const& Keys, std::string const& Control = "")
{
    auto mvp = assembled({"Dimensions: L=16",
                          "Brake: BrakeValve=M483 " + cylinder + "Vv=1 CompressorSpeed=0.02 AirLeakRate=0 " + Keys,
                          "Cntrl. BrakeSystem=Pneumatic CompressorStart=Automatic " + Control});
    mvp->Mains = true;
    mvp->Power110vIsAvailable = true;
    return mvp;
}

TEST(pneumatics, the_governor_holds_the_compressor_between_its_pressures)
{
    auto const mvp = compressor_vehicle("MinCP=7 MaxCP=8 CompressorPower=Main");
    mvp->MainResVolume = 6.0;
    mvp->ActiveTime = 0.0;
    mvp->SCDelay = 1.0;
    run(*mvp, 0.5);
    EXPECT_FALSE(mvp->CompressorFlag); // it waits for its delay
    run(*mvp, 1.0);
    EXPECT_TRUE(mvp->CompressorFlag);

    // up past the cut-out pressure, then off down to the cut-in pressure
    EXPECT_FALSE(std::isnan(run_steps_until(
        dt, 600.0, [&] { device_step(*mvp); }, [&] { return !mvp->CompressorFlag; })));
    EXPECT_GT(mvp->MainResPress, 8.0);
    EXPECT_TRUE(mvp->CompressorGovernorLock);
    mvp->MainResVolume = 7.5;
    run(*mvp, 1.0);
    EXPECT_FALSE(mvp->CompressorFlag); // the lock holds above the cut-in pressure
    mvp->MainResVolume = 6.99;
    run(*mvp, 1.0);
    EXPECT_FALSE(mvp->CompressorGovernorLock);
    EXPECT_TRUE(mvp->CompressorFlag);
}

TEST(pneumatics, without_a_governor_range_the_compressor_vents_a_fifth_past_its_pressure)
{
    auto const mvp = compressor_vehicle("MinCP=8 MaxCP=8 CompressorPower=Main");
    mvp->MainResVolume = 7.9;
    mvp->ActiveTime = 10.0;
    double previous = mvp->MainResVolume;
    bool vented = false;
    for (int i = 0; i < 10000 && !vented; ++i)
    {
        mvp->UpdateCompressor(dt);
        if (mvp->MainResVolume < previous)
        {
            vented = true;
            // the step's delivery, then 20 % off
            EXPECT_GT(previous, 8.0);
            EXPECT_NEAR(mvp->MainResVolume / previous, 0.8, 0.001);
            EXPECT_EQ(mvp->SoundFlags & 9, 9);
            EXPECT_TRUE(mvp->CompressorFlag);
        }
        previous = mvp->MainResVolume;
        mvp->MainResPress = mvp->MainResVolume / mvp->Vv;
    }
    EXPECT_TRUE(vented);
}

TEST(pneumatics, an_engine_driven_compressor_turns_under_the_lock_and_delivers_nothing)
{
    auto const engine = compressor_vehicle("MinCP=7 MaxCP=8 CompressorPower=Engine");
    ASSERT_EQ(engine->CompressorPower, compressorpower_engine);
    engine->MainResVolume = 7.5;
    engine->MainResPress = 7.5;
    engine->CompressorGovernorLock = true;
    engine->CompressorFlag = true;
    engine->UpdateCompressor(dt);
    EXPECT_TRUE(engine->CompressorFlag);
    EXPECT_TRUE(engine->CompressorGovernorLock);
    EXPECT_DOUBLE_EQ(engine->MainResVolume, 7.5);

    // unlocked it delivers, with the engine's speed
    engine->MainResVolume = 6.5;
    engine->MainResPress = 6.5;
    engine->UpdateCompressor(dt);
    EXPECT_FALSE(engine->CompressorGovernorLock);
    EXPECT_NEAR(engine->MainResVolume, 6.5 + (16.0 - 6.5) * 0.02 / 8.0 * dt, 1e-12);

    // one on the main switch stops under the lock
    auto const electric = compressor_vehicle("MinCP=7 MaxCP=8 CompressorPower=Main");
    electric->MainResVolume = 7.5;
    electric->MainResPress = 7.5;
    electric->CompressorGovernorLock = true;
    electric->CompressorFlag = true;
    electric->UpdateCompressor(dt);
    EXPECT_FALSE(electric->CompressorFlag);
}

TEST(pneumatics, a_compressor_without_a_cut_out_pressure_delivers_nothing)
{
    auto const mvp = compressor_vehicle("MinCP=0 MaxCP=0 CompressorPower=Main");
    mvp->MainResVolume = 0.0;
    mvp->ActiveTime = 10.0;
    run(*mvp, 1.0);
    EXPECT_DOUBLE_EQ(mvp->MainResVolume, 0.0);
    expect_finite(*mvp, "no cut-out pressure");
}

// --- the main pipe and the spring brake --------------------------------------------

TEST(pneumatics, the_spring_brake_fills_from_the_main_pipe_without_making_air)
{
    auto const mvp = assembled(
        {"Dimensions: L=14", "Brake: BrakeValve=M483 " + cylinder + "AirLeakRate=0", "Cntrl. BrakeSystem=Pneumatic",
         "SpringBrake: Volume=2 MaxSP=6 ValveOnArea=0.0001 ValveOffArea=0.0001", "BuffCoupl. AllowedFlag=35"});
    mvp->Pipe2->SetPressure(8.0);
    mvp->ScndPipePress = 8.0;
    auto const air = [&] { return mvp->Pipe2->Volume + mvp->SpringBrake.Cylinder->Volume; };
    double const before = air();
    run(*mvp, 2.0);
    EXPECT_GT(mvp->SpringBrake.Pressure, 1.0);
    EXPECT_LT(mvp->ScndPipePress, 8.0 - 0.1);
    EXPECT_NEAR(air(), before, 1e-9);

    // applied, it vents to the open air
    mvp->SpringBrake.Activate = true;
    run(*mvp, 2.0);
    EXPECT_LT(mvp->SpringBrake.Pressure, 0.5);
}

// --- the brake force ------------------------------------------------------------------

TEST(pneumatics, the_brake_force_of_the_cylinder_through_the_rigging_and_the_blocks)
{
    auto const mvp = assembled({"Wheels: Axle=2'2'", "Brake: BrakeValve=EStED NBpA=2 " + cylinder + "BRE=1 BM=P10",
                                "Cntrl. BrakeSystem=Pneumatic"});
    mvp->BrakePress = 3.8;
    mvp->Speed = 0.0;
    // 100 π 0.2² × 3.8 × 5 kN on 8 blocks of cast iron at standstill
    EXPECT_NEAR(mvp->ComputeBrakeForce(), 96991.0, 1.0);
    double const piston = 100.0 * std::numbers::pi * 0.04 * 3.8 * 5.0;
    EXPECT_NEAR(mvp->BlockForce, 96991.0 / 8.0, 0.2);
    EXPECT_NEAR(mvp->RiggingForce, piston, 1e-9);

    // faster, the blocks grip less; without a brake system there is no friction factor
    mvp->Speed = 100.0;
    EXPECT_LT(mvp->ComputeBrakeForce(), 96991.0 * 0.5);
    mvp->BrakeSystem = 0;
    EXPECT_NEAR(mvp->ComputeBrakeForce(), 2.0 * piston * 1000.0, 1e-6); // two cylinders
}

TEST(pneumatics, the_rigging_holds_a_falling_force_until_it_drops_below_its_slack)
{
    auto const mvp = assembled({"Wheels: Axle=2'2'", "Brake: BrakeValve=EStED NBpA=2 " + cylinder + "BRE=0.9",
                                "Cntrl. BrakeSystem=Pneumatic"});
    double const per_bar = 100.0 * std::numbers::pi * 0.04 * 5.0; // piston force after the levers, kN per bar
    struct rigging_case
    {
        double pressure;
        double factor; // the rigging force as a share of the piston force
    } const steps[] = {
        {1.0, 0.9},
        {2.0, 0.9},
        {3.0, 0.9},             // rising: 0.9 e
        {2.9, 0.9 * 3.0 / 2.9}, // falling a little: held at 0.9 × 3
        {2.5, 0.9 * 3.0 / 2.5}, // still held: 1.1 × 2.5 is above 0.9 × 3
        {2.4, 1.1},             // 1.1 × 2.4 is below: it follows 1.1 e
        {2.0, 1.1},
        {2.1, 1.1 * 2.0 / 2.1}, // rising again: held until 0.9 e passes it
        {2.5, 0.9},
    };
    for (auto const& s : steps)
    {
        mvp->BrakePress = s.pressure;
        mvp->ComputeBrakeForce();
        EXPECT_NEAR(mvp->RiggingForce, s.factor * s.pressure * per_bar, 1e-9) << s.pressure;
    }
}

TEST(pneumatics, the_local_brakes_and_the_spring_add_to_the_force)
{
    auto const mvp = assembled({"Wheels: Axle=2'2'", "Brake: BrakeValve=EStED NBpA=2 MBF=40 " + cylinder,
                                "Cntrl. BrakeSystem=Pneumatic LocalBrake=ManualBrake", "SpringBrake: MBF=100 MinFP=3"});
    mvp->BrakeSystem = 0; // forces as they press the blocks
    mvp->BrakePress = 0.0;
    mvp->SpringBrake.Latched = false;
    mvp->ManualBrakePos = 10;
    EXPECT_NEAR(mvp->ComputeBrakeForce(), 20.0 * 2.0 / 8.0 * 8.0 * 1000.0, 1e-6);
    // the spring presses with what its cylinder lacks below MinFP
    mvp->SpringBrake.Latched = true;
    mvp->SpringBrake.Cylinder->SetPressure(1.0);
    EXPECT_NEAR(mvp->ComputeBrakeForce(), (20.0 + 200.0) * 2.0 / 8.0 * 8.0 * 1000.0, 1e-6);
}

TEST(pneumatics, the_brake_force_estimate)
{
    auto const mvp =
        assembled({"Param. M=40000", "Wheels: Axle=2'2'", "Brake: BrakeValve=EStED NBpA=2 " + cylinder + "BRE=1 BM=P10",
                   "Cntrl. BrakeSystem=Pneumatic"});
    mvp->Speed = 0.0;
    mvp->BrakePress = 3.8;
    EXPECT_NEAR(mvp->BrakeForce(1.0, 0.0), mvp->ComputeBrakeForce(), 1e-6);
    EXPECT_DOUBLE_EQ(mvp->BrakeForce(0.0, 50.0), 0.0);

    // the automatic load weighing reaches MaxBP at its mass; a mass for full
    // braking not above the empty mass gives MaxBP at once
    mvp->TareMaxBP = 1.9;
    mvp->MaxBPMass = 80000.0;
    mvp->TotalMass = 80000.0;
    EXPECT_NEAR(mvp->BrakeForce(1.0, 0.0), 96991.0, 1.0);
    mvp->TotalMass = 40000.0;
    double const tare = mvp->BrakeForce(1.0, 0.0);
    EXPECT_LT(tare, 96991.0 * 0.75); // half the pressure, on blocks that grip better
    EXPECT_GT(tare, 96991.0 * 0.5);
    for (double full : {40000.0, 30000.0})
    {
        mvp->MaxBPMass = full;
        double const force = mvp->BrakeForce(1.0, 0.0);
        EXPECT_TRUE(std::isfinite(force)) << full;
        EXPECT_NEAR(force, 96991.0, 1.0) << full;
    }

    // spring and rigging losses make small levels negative, never infinite
    mvp->MaxBPMass = 1.0;
    mvp->TareMaxBP = 0.0;
    mvp->BCS = 500.0;
    double const small = mvp->BrakeForce(0.0, 0.0);
    EXPECT_LT(small, 0.0);
    EXPECT_TRUE(std::isfinite(small));

    // without axles there are no blocks
    mvp->NAxles = 0;
    EXPECT_DOUBLE_EQ(mvp->BrakeForce(1.0, 0.0), 0.0);
}

// --- the battery ----------------------------------------------------------------------

TEST(pneumatics, the_battery_charges_from_the_supply_and_drains_without_it)
{
    auto const mvp = assembled(wagon_definition());
    mvp->BatteryNominalVoltage = 110.f;
    mvp->BatteryVoltage = 100.0;
    mvp->BatterySwitch = true;
    mvp->Power110vIsAvailable = true;
    mvp->UpdateBattery(1.0);
    EXPECT_DOUBLE_EQ(mvp->BatteryVoltage, 102.0);
    mvp->UpdateBattery(10.0);
    EXPECT_DOUBLE_EQ(mvp->BatteryVoltage, 110.0); // not above its nominal voltage

    mvp->Power110vIsAvailable = false;
    mvp->EndLights = {4, 0};
    mvp->UpdateBattery(1.0);
    EXPECT_NEAR(mvp->BatteryVoltage, 110.0 - 2.0 - 0.003, 1e-9);

    // an exhausted battery opens the main switch
    mvp->MCPN = 1; // a main controller, and with it a main switch
    mvp->Mains = true;
    mvp->BatteryVoltage = 110.0 / 1.5;
    mvp->UpdateBattery(0.01);
    EXPECT_TRUE(mvp->Mains);
    mvp->BatteryVoltage = 110.0 / 1.6;
    mvp->UpdateBattery(0.01);
    EXPECT_FALSE(mvp->Mains);
    EXPECT_TRUE(mvp->IncidentFlag);
    mvp->BatteryVoltage = 0.002;
    mvp->UpdateBattery(1.0);
    EXPECT_DOUBLE_EQ(mvp->BatteryVoltage, 0.01);

    // a diesel locomotive's battery reads its nominal voltage
    mvp->EngineType = enginekind_diesel;
    mvp->UpdateBattery(1.0);
    EXPECT_DOUBLE_EQ(mvp->BatteryVoltage, 110.0);
}

// --- a train -----------------------------------------------------------------------------

TEST(pneumatics, a_train_brakes_at_full_service_and_recharges_every_pipe)
{
    auto train = make_air_train(10);
    train.run(60.0);
    train.set_handle(handle_notch::full_service);
    double const braked = train.run_until([&] { return train.back().BrakePress > 3.5; }, 60.0);
    EXPECT_FALSE(std::isnan(braked));
    train.run(30.0);
    for (auto const& vehicle : train.vehicles)
    {
        EXPECT_NEAR(vehicle->PipePress, 3.4, 0.05) << vehicle->Name;
        EXPECT_NEAR(vehicle->BrakePress, 3.8, 0.05) << vehicle->Name;
    }
    train.set_handle(handle_notch::running);
    train.run(90.0);
    for (auto const& vehicle : train.vehicles)
    {
        EXPECT_NEAR(vehicle->PipePress, 5.0, 0.05) << vehicle->Name;
        EXPECT_LT(vehicle->BrakePress, 0.1) << vehicle->Name;
        expect_finite(*vehicle, vehicle->Name);
    }
    // the locomotive's compressor kept the main pipe up
    EXPECT_GT(train.back().ScndPipePress, 6.5);
}

TEST(pneumatics, a_train_of_est3_wagons_brakes_and_releases)
{
    air_train train;
    train.add(locomotive_definition(), true, 1);
    auto wagon = wagon_definition();
    wagon[3] = "Brake: BrakeValve=ESt3 Size=14 NBpA=2 MaxBP=3.8 BCN=1 BCR=0.1778 BCD=0.1 BCM=8 BRE=0.9 HiPP=5 LoPP=3.5";
    for (int i = 0; i < 5; ++i)
    {
        train.add(wagon);
    }
    train.run(60.0);
    for (auto const& vehicle : train.vehicles)
    {
        EXPECT_LT(vehicle->BrakePress, 0.05) << vehicle->Name;
    }
    train.set_handle(handle_notch::full_service);
    double const braked = train.run_until([&] { return train.back().BrakePress > 3.5; }, 60.0);
    EXPECT_FALSE(std::isnan(braked));
    train.run(30.0);
    for (std::size_t i = 1; i < train.vehicles.size(); ++i)
    {
        auto const& wagon = *train.vehicles[i];
        ASSERT_NE(dynamic_cast<TNESt3 const*>(wagon.Brake.get()), nullptr);
        // the cylinder fills until it stands with the auxiliary reservoir
        EXPECT_GT(wagon.BrakePress, 3.5) << wagon.Name;
        EXPECT_NEAR(wagon.BrakePress, wagon.Brake->AuxiliaryReservoirPressure(), 0.02) << wagon.Name;
    }
    train.set_handle(handle_notch::running);
    double const released = train.run_until([&] { return train.back().BrakePress < 0.1; }, 120.0);
    EXPECT_FALSE(std::isnan(released));
    train.run(30.0);
    for (auto const& vehicle : train.vehicles)
    {
        EXPECT_NEAR(vehicle->PipePress, 5.0, 0.05) << vehicle->Name;
        EXPECT_LT(vehicle->BrakePress, 0.1) << vehicle->Name;
        expect_finite(*vehicle, vehicle->Name);
    }
}

TEST(pneumatics, an_emergency_reaches_the_last_wagon)
{
    auto train = make_air_train(10);
    train.run(60.0);
    for (auto& vehicle : train.vehicles)
    {
        vehicle->PhysicsActive = false;
    }
    train.set_handle(handle_notch::emergency);
    double const reached =
        train.run_until([&] { return train.back().BrakePress > 3.5 && train.back().PipePress < 1.0; }, 60.0);
    EXPECT_FALSE(std::isnan(reached));
    // the air that left the wagons woke them
    EXPECT_TRUE(train.back().PhysicsActive);
}

TEST(pneumatics, the_movement_step_drives_the_air)
{
    auto const wagon = assembled(wagon_definition());
    wagon->EmergencyValveFlag = true;
    glm::dvec3 const nowhere{0.0};
    TTrackShape const straight{0.0, 25.0, 0.0, 0.0};
    TTrackData const track{1.435, 0.15, 1, 20, 0, 100.0};
    for (int i = 0; i < 400; ++i)
    {
        wagon->ComputeForces(dt);
        wagon->StepMovement(dt, dt, straight, track, nowhere, nowhere);
    }
    EXPECT_LT(wagon->PipePress, 0.5);
    EXPECT_GT(wagon->BrakePress, 2.5);
    EXPECT_GT(wagon->BrakingForce, 0.0);
}

TEST(pneumatics, mended_vehicles_step_without_infinities)
{
    // no length, no room for the auxiliary reservoir, full braking at the empty mass
    auto const stub = assembled({"Param. M=20000", "Wheels: Axle=2'2'",
                                 "Brake: BrakeValve=EStED NBpA=2 MaxBP=5.5 BCN=1 BCR=0.2 BCD=0.1 BCM=5",
                                 "Cntrl. BrakeSystem=Pneumatic BrakeHandle=FV4a BCPN=7 MaxBPMass=20"});
    stub->EmergencyValveFlag = true;
    run(*stub, 5.0);
    expect_finite(*stub, "stub");
    EXPECT_TRUE(std::isfinite(stub->BrakeForce(1.0, 10.0)));
    EXPECT_TRUE(std::isfinite(stub->ComputeBrakeForce()));
}

} // namespace
