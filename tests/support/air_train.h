// A train for the tests and benchmarks of the air brake: vehicles made from
// definition lines, assembled, coupled end to end with their brake and main
// hoses, and stepped the way the simulation steps their air: the train's mean
// brake-pipe pressure is handed to every vehicle, then each runs its device
// step in turn, every 0.01 s.
//
// The train brake handle is set directly (position and notch), as the brake
// operations would set it.
#pragma once

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "core/coupling_flags.h"
#include "physics/vehicle_parameters.h"
#include "tests/support/couple_vehicles.h"
#include "tests/support/step_loop.h"

// A locomotive with a main reservoir and its compressor, a train brake handle
// of the kind and an FD1 independent brake, an EStED valve and one 8 inch
// cylinder per bogie, 16 m long.
inline std::vector<std::string> locomotive_definition(std::string const& Handle = "FV4a")
{
    return {
        "Param. Category=train M=80000 Vmax=120 PWR=3000",
        "Dimensions: L=16 H=4.2 W=3",
        "Wheels: D=1.25 Axle=Bo'Bo' BearingType=Roll",
        "Brake: BrakeValve=EStED NBpA=2 MaxBP=3.8 BCN=2 BCR=0.1016 BCD=0.1 BCM=6 BRE=0.95 HiPP=5 LoPP=3.5 Vv=1 "
        "MinCP=7 MaxCP=8 CompressorSpeed=0.02 CompressorPower=Main",
        "Cntrl. BrakeSystem=Pneumatic BCPN=7 BrakeDelays=GPR BrakeHandle=" + Handle +
            " LocBrakeHandle=FD1 CompressorStart=Automatic",
        "BuffCoupl. CType=Screw AllowedFlag=39",
    };
}

// A 14 m bogie wagon with an EStED valve and one 14 inch cylinder, without a
// main reservoir; its delay modes G, P and R.
inline std::vector<std::string> wagon_definition()
{
    return {
        "Param. Category=train M=40000 Vmax=120",
        "Dimensions: L=14 H=4 W=3",
        "Wheels: D=0.92 Axle=2'2' BearingType=Roll",
        "Brake: BrakeValve=EStED NBpA=2 MaxBP=3.8 BCN=1 BCR=0.1778 BCD=0.1 BCM=8 BRE=0.9 HiPP=5 LoPP=3.5",
        "Cntrl. BrakeSystem=Pneumatic BrakeDelays=GPR",
        "BuffCoupl. CType=Screw AllowedFlag=35",
    };
}

// Reads the definition lines through the section readers.
inline void read_definition_lines(TVehicleParameters& Vehicle, std::vector<std::string> const& Lines)
{
    for (auto const& line : Lines)
    {
        if (line.rfind("Param.", 0) == 0)
        {
            Vehicle.ReadParamSection(line);
        }
        else if (line.rfind("Dimensions:", 0) == 0)
        {
            Vehicle.ReadDimensionsSection(line);
        }
        else if (line.rfind("Wheels:", 0) == 0)
        {
            Vehicle.ReadWheelsSection(line);
        }
        else if (line.rfind("Brake:", 0) == 0)
        {
            Vehicle.ReadBrakeSection(line);
        }
        else if (line.rfind("Cntrl.", 0) == 0)
        {
            Vehicle.ReadControlSection(line);
        }
        else if (line.rfind("SpringBrake:", 0) == 0)
        {
            Vehicle.ReadSpringBrakeSection(line);
        }
        else if (line.rfind("BuffCoupl.", 0) == 0)
        {
            Vehicle.ReadCouplerSection(line, 0);
        }
    }
}

class air_train
{
public:
    static constexpr double dt = 0.01;

    // Adds a vehicle made from the lines and assembled, released and charged
    // when Ready; Cab is the active (and occupied) cab.
    TVehicleParameters& add(std::vector<std::string> const& Lines, bool Ready = true, int Cab = 0)
    {
        std::string const number = std::to_string(vehicles.size());
        std::string type = "t";
        type += number;
        std::string name = "v";
        name += number;
        auto vehicle = std::make_unique<TVehicleParameters>(0.0, type, name, Cab);
        read_definition_lines(*vehicle, Lines);
        vehicle->ComputeTotalMass();
        vehicle->ActiveCab = Cab;
        vehicle->Mains = true;
        vehicle->ValidateAfterLoad(Ready);
        if (!vehicles.empty())
        {
            couple(*vehicles.back(), *vehicle);
        }
        vehicles.push_back(std::move(vehicle));
        return *vehicles.back();
    }

    // The rear of the first to the front of the second, coupler, brake hose
    // and main hose.
    static void couple(TVehicleParameters& Front, TVehicleParameters& Rear)
    {
        couple_vehicles(Front, 1, Rear, 0, coupling_coupler | coupling_brakehose | coupling_mainhose);
    }

    // The delay mode of every valve.
    void select_delay_mode(int Mode)
    {
        for (auto& vehicle : vehicles)
        {
            vehicle->Brake->SelectDelayMode(Mode);
            vehicle->BrakeDelayFlag = Mode;
        }
    }

    // The first vehicle's train brake handle to the notch table's entry.
    void set_handle(int NotchIndex)
    {
        auto& driver = *vehicles.front();
        driver.BrakeCtrlPosR = driver.Handle->PositionOf(NotchIndex);
        driver.BrakeCtrlPosNo = static_cast<int>(std::floor(driver.BrakeCtrlPosR));
    }

    // The brake pipe pressure of the whole train, weighted by the vehicles' lengths, to every vehicle, as the
    // train's control passes it on before each step.
    void share_mean_pipe_pressure()
    {
        double weighted = 0.0;
        double length = 0.0;
        for (auto const& vehicle : vehicles)
        {
            weighted += vehicle->PipePress * vehicle->L;
            length += vehicle->L;
        }
        for (auto& vehicle : vehicles)
        {
            vehicle->MeanPipePress = (length > 0.0) ? weighted / length : vehicle->PipePress;
        }
    }

    void step()
    {
        share_mean_pipe_pressure();
        for (auto& vehicle : vehicles)
        {
            // as the force computation counts it, which the compressor's start waits for
            vehicle->ActiveTime += dt;
            vehicle->UpdateDevices(dt);
        }
        time += dt;
    }

    void run(double Seconds)
    {
        run_steps(dt, Seconds, [this] { step(); });
    }

    // Steps until Done() holds after a step, for at most the seconds; the
    // seconds it took, NaN when it never held.
    template <typename Done>
    double run_until(Done Condition, double Seconds)
    {
        return run_steps_until(
            dt, Seconds, [this] { step(); }, Condition);
    }

    TVehicleParameters& front() { return *vehicles.front(); }
    TVehicleParameters& back() { return *vehicles.back(); }
    double length() const
    {
        double sum = 0.0;
        for (auto const& vehicle : vehicles)
        {
            sum += vehicle->L;
        }
        return sum;
    }

    std::vector<std::unique_ptr<TVehicleParameters>> vehicles;
    double time = 0.0;
};

// A locomotive and wagons, released and charged, the handle at running.
inline air_train make_air_train(int Wagons, std::string const& Handle = "FV4a")
{
    air_train train;
    train.add(locomotive_definition(Handle), true, 1);
    for (int i = 0; i < Wagons; ++i)
    {
        train.add(wagon_definition());
    }
    return train;
}
