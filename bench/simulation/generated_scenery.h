// The synthetic scenery of the benchmarks, written below the working folder: a straight line of tracks from
// line_start along +z under wire pieces fed by power sources (one by default), scenery models of four generated
// models, chained events, memory cells, trainsets of two alternating vehicle types ("wagon" and "coach", 20 m each),
// and terrain shapes in an include. The counts are the scenery's; the defaults are those of the loading benchmark.
#pragma once

#include <cmath>
#include <filesystem>
#include <string>

#include "tests/support/files.h"
#include "vehicle/vehicle_table.h"

namespace bench_scenery
{

struct counts
{
    int tracks = 50'000;
    double track_length = 2.0; // m: the default line is 100 km long
    int wires = 2'000;
    int power_sources = 1; // the wire pieces are shared out among them in order along the line
    int models = 20'000;
    int events = 10'000;
    int memcells = 5'000;
    int trainsets = 100;
    int vehicles_per_trainset = 2;
    // the driver of each trainset's first vehicle ("nobody", or "headdriver" for an AI train); the rest have none
    std::string driver = "nobody";
    int terrain = 5'000;
    double line_start = -50'000.0;
    // the trainsets' speed in km/h (0: they stand), and the track of the first one (each trainset stands at the end
    // of its track's start and reaches back over the tracks before it)
    double velocity = 0.0;
    int first_track = 100;
    int track_spacing = 0; // tracks from one trainset to the next; 0: the line shared out evenly
    bool reversed = true;  // the vehicles stand turned round in their trainsets
    // the vehicle type of every trainset's first vehicle; empty: the two alternating types throughout. A type other
    // than those two is written by the caller into "dynamic/bench/<type>.fiz" (with its .mmd and model)
    std::string head_type;
    // the vehicles' folder below "dynamic/" and, when given, the first vehicle's own, and the type of every vehicle
    // after the first (empty: the two alternating types). A folder other than "bench" is the caller's to provide
    std::string vehicle_folder = "bench";
    std::string head_folder;
    std::string vehicle_type;
    // the texture of the scenery models' meshes ("none": untextured; another is the caller's to provide), and every
    // how many-th model is a lamp of its kind, with a lit "light_on00" mesh and a spot light below it (0: none)
    std::string model_map = "none";
    int lamp_every = 0;

    int vehicles() const { return trainsets * vehicles_per_trainset; }
};

inline std::string number(double Value)
{
    return std::to_string(Value) + ' ';
}

inline std::string point(double X, double Y, double Z)
{
    return number(X) + number(Y) + number(Z);
}

// One triangle facing +z, its corners Seed metres up, as the mesh `Name` below `Parent`.
inline std::string triangle_model(int Seed, std::string const& Map = "none", std::string const& Name = "body",
                                  std::string const& Parent = "none", std::string const& SelfIllumination = "false")
{
    return "parent: " + Parent + " type: mesh name: " + Name +
           " anim: false\n"
           "ambient: 255 255 255 diffuse: 255 255 255 specular: 0 0 0\n"
           "selfillum: " +
           SelfIllumination + " wire: false wirewidth: 1 opacity: 100 map: " + Map +
           "\n"
           "maxdistance: 0 mindistance: 0 transform:\n"
           "1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1\n"
           "numverts: 3\n"
           "1  " +
           point(0, Seed, 0) + "0 0 1 0 0  1  " + point(1, Seed, 0) + "0 0 1 1 0  1  " + point(0, Seed + 1, 0) +
           "0 0 1 0 1\n";
}

// A lamp: the body, a self-lit "light_on00" mesh above it and a spot light below that, shining down.
inline std::string lamp_model(int Seed, std::string const& Map)
{
    return triangle_model(Seed, Map) + "\n" + triangle_model(Seed + 2, Map, "light_on00", "body", "true") +
           "\nparent: light_on00 type: freespotlight name: lamp anim: false\n"
           "diffuse: 255 230 180\nselfillum: false\n"
           "nearattenstart: 10 nearattenend: 20 nearattenuse: false farattendecay: 0 farattenend: 30\n"
           "falloffangle: 60 hotspotangle: 30\n"
           "maxdistance: 0 mindistance: 0 transform:\n1 0 0 0 0 0 1 0 0 -1 0 0 0 " +
           number(Seed + 3) + "0 1\n";
}

// Writes the data tree below the working folder: the scenery as "scenery/<Name>.scn", its terrain as
// "scenery/line_ter.scm".
inline void write_tree(counts const& Counts, std::string const& Name = "bench")
{
    namespace fs = std::filesystem;
    fs::create_directories("scenery");
    fs::create_directories("models");
    fs::create_directories("dynamic/bench");
    for (int kind = 0; kind < 4; ++kind)
    {
        write_file("models/house" + std::to_string(kind) + ".t3d", triangle_model(kind, Counts.model_map));
        write_file("models/lamp" + std::to_string(kind) + ".t3d", lamp_model(kind, Counts.model_map));
    }
    for (auto const* type : {"wagon", "coach"})
    {
        write_file(std::string("dynamic/bench/") + type + ".fiz",
                   "Param. Category=train M=20000 Vmax=100\nDimensions: L=20 H=4 W=3\n"
                   "Wheels: D=1 Axle=2 Ad=12 Bd=2\n");
        write_file(std::string("dynamic/bench/") + type + ".mmd", std::string("models: ") + type + " endmodels\n");
        write_file(std::string("dynamic/bench/") + type + ".t3d", triangle_model(0));
    }

    std::string text;
    text.reserve(64u << 20);
    text += "include line_ter.scm end\n";
    double const line_start = Counts.line_start;
    double const track_length = Counts.track_length;
    std::string const head =
        " track normal " + number(track_length) + "1.435 0.15 -1 20 0 flat vis rail.dds 4 none 0.2 0.5 1.1 ";
    for (int index = 0; index < Counts.tracks; ++index)
    {
        double const z = line_start + index * track_length;
        text += "node -1 0 t" + std::to_string(index) + head + point(0, 0, z) + "0 0 0 0 0 0 0 " +
                point(0, 0, z + track_length) + "0 0 endtrack\n";
    }
    for (int source = 1; source <= Counts.power_sources; ++source)
    {
        text += "node -1 0 ps" + std::to_string(source) + " tractionpowersource 0 0 0 3000 0 0.2 1000 1 3 60 end\n";
    }
    double const wire_length = Counts.tracks * track_length / Counts.wires;
    for (int index = 0; index < Counts.wires; ++index)
    {
        double const z = line_start + index * wire_length;
        int const source = 1 + index * Counts.power_sources / Counts.wires;
        text += "node -1 0 w" + std::to_string(index) + " traction ps" + std::to_string(source) +
                " 3000 1000 0.1 cu 1 0 " + point(0, 5, z) + point(0, 5, z + wire_length) + point(0, 6.5, z) +
                point(0, 6.5, z + wire_length) + "1.2 25 2 0 vis endtraction\n";
    }
    for (int index = 0; index < Counts.models; ++index)
    {
        double const z = line_start + index * 5.0;
        bool const lamp = Counts.lamp_every > 0 && index % Counts.lamp_every == 0;
        text += "node 1000 0 m" + std::to_string(index) + " model " + point(15, 0, z) + "0 " +
                (lamp ? "lamp" : "house") + std::to_string(index % 4) + ".t3d none" + (lamp ? " lights 3" : "") +
                " endmodel\n";
    }
    for (int index = 0; index < Counts.events; ++index)
    {
        text += "event e" + std::to_string(index) + " multiple 0 none e" +
                std::to_string((index + 1) % Counts.events) + " endevent\n";
    }
    for (int index = 0; index < Counts.memcells; ++index)
    {
        text += "node -1 0 c" + std::to_string(index) + " memcell " + point(-10, 0, line_start + index * 20.0) +
                "none 0 0 none endmemcell\n";
    }
    // the tracks are joined before the trains are placed over their ends
    text += "firstinit\n";
    for (int index = 0; index < Counts.trainsets; ++index)
    {
        int const spacing = Counts.track_spacing > 0 ? Counts.track_spacing : Counts.tracks / Counts.trainsets;
        int const track = Counts.first_track + index * spacing;
        text += "trainset ts" + std::to_string(index) + " t" + std::to_string(track) + " 0 " +
                number(Counts.velocity) + "\n";
        for (int vehicle = 0; vehicle < Counts.vehicles_per_trainset; ++vehicle)
        {
            bool const head = vehicle == 0;
            std::string const type = head && !Counts.head_type.empty() ? Counts.head_type
                                     : !head && !Counts.vehicle_type.empty() ? Counts.vehicle_type
                                     : vehicle % 2 == 0                      ? "wagon"
                                                                             : "coach";
            std::string const& folder =
                head && !Counts.head_folder.empty() ? Counts.head_folder : Counts.vehicle_folder;
            // the loading benchmark's names: v<trainset><type> for its two vehicles
            std::string const name = "v" + std::to_string(index) + type +
                                     (vehicle < 2 ? std::string{} : "_" + std::to_string(vehicle));
            text += "node -1 0 " + name + " dynamic " + folder + " none " + type + (Counts.reversed ? " -1 " : " 0 ") +
                    (vehicle == 0 ? Counts.driver : std::string("nobody")) +
                    (vehicle + 1 < Counts.vehicles_per_trainset ? " 3" : " 0") + " 0 enddynamic\n";
        }
        text += "endtrainset\n";
    }
    write_file("scenery/" + Name + ".scn", text);

    std::string terrain;
    for (int index = 0; index < Counts.terrain; ++index)
    {
        double const x = 30.0 + (index % 50) * 10.0;
        double const z = line_start + (index / 50) * 10.0;
        terrain += "node -1 0 none triangles grass\n" + point(x, 0, z) + "0 1 0 0 0 end\n" + point(x + 10, 0, z) +
                   "0 1 0 1 0 end\n" + point(x, 0, z + 10) + "0 1 0 0 1 endtri\n";
    }
    write_file("scenery/line_ter.scm", terrain);
}

// The vehicles of the trains of the vehicle table's benchmark and its trajectory test, below the working folder: an
// electric locomotive "loco" (16 m, 80 t, pantographs, air brakes) and the two wagon types redefined as 8 m wagons of
// 20 t with air brakes, screw couplers and buffers. Used with counts.head_type "loco".
inline void write_train_vehicles()
{
    write_file("dynamic/bench/loco.fiz",
               "Param. Category=train M=80000 Vmax=120 PWR=2000\n"
               "Dimensions: L=16 H=4.2 W=3 Cx=0.3 Floor=1.25\n"
               "Wheels: D=1.25 Axle=Bo'Bo' Ad=9 Bd=2.6 BearingType=Roll\n"
               "Brake: BrakeValve=ESt3 NBpA=4 MBF=100 Size=14 MaxBP=3.8 BCN=4 BCR=0.178 BCD=0.1 BCM=3 BM=P10-Bg "
               "HiPP=5.0 MinCP=7 MaxCP=8 CompressorSpeed=0.04 CompressorPower=Main AirLeakRate=1 Vv=0.8\n"
               "BuffCoupl. CType=Screw kC=15000 DmaxC=0.1 FmaxC=850 kB=5000 DmaxB=0.1 FmaxB=1500 beta=0.3 "
               "AllowedFlag=127\n"
               "Cntrl. BrakeSystem=Pneumatic BCPN=6 BrakeHandle=FV4a LocBrakeHandle=FD1 MCPN=7 SCPN=2 IniCDelay=0.5 "
               "SCDelay=0.3 AutoRelay=Yes CompressorStart=Automatic PantCompressorStart=Automatic\n"
               "Power: EnginePower=CurrentCollector CollectorsNo=2 MaxVoltage=4000 MinV=2200 CSW=1.9 MinH=0.3 "
               "MaxH=2.4\n"
               "Engine: EngineType=ElectricSeriesMotor Trans=18:79 Volt=3000 WindingRes=0.2 nmax=1800\n"
               "Circuit: CircuitRes=0.1 IminLo=250 IminHi=300 ImaxLo=450 ImaxHi=550\n"
               "RList: Size=2 RVent=Automatic RVentnmax=1200 RVentCutOff=1 RVentMinI=100 RVentSpeed=0.5\n"
               "0 0 0 0 0\n1 10 1 4 1\n2 0 1 4 0\nEND-RL\n"
               "MotorParamTable:\n0 12 300 80 300 0\n1 12 200 65 200 1\nEND-MPT\n"
               "Light: LMaxVoltage=110\n");
    write_file("dynamic/bench/loco.mmd", "models: loco.t3d endmodels\n");
    write_file("dynamic/bench/loco.t3d", triangle_model(0));
    for (char const* type : {"wagon", "coach"})
    {
        write_file(std::string("dynamic/bench/") + type + ".fiz",
                   "Param. Category=train M=20000 Vmax=100 PWR=0\n"
                   "Dimensions: L=8 H=4 W=3 Cx=0.3 Floor=1.1\n"
                   "Wheels: D=0.92 Axle=2 Ad=5 Bd=0 BearingType=Roll\n"
                   "Brake: BrakeValve=ESt3 NBpA=4 MBF=60 Size=14 MaxBP=3.8 BCN=1 BCR=0.178 BCD=0.1 BCM=3 "
                   "BM=P10-Bg\n"
                   "BuffCoupl. CType=Screw kC=15000 DmaxC=0.1 FmaxC=850 kB=5000 DmaxB=0.1 FmaxB=1500 beta=0.3 "
                   "AllowedFlag=127\n"
                   "Cntrl. BrakeSystem=Pneumatic BCPN=0\n");
    }
}

// Somebody in every locomotive's cab with the brake handle in running: the pipe is fed, and the trains roll on.
inline void man_the_locomotives()
{
    for (auto const& vehicle : simulation::Vehicles)
    {
        if (auto const* handle = vehicle->Physics->Handle.get(); handle != nullptr)
        {
            vehicle->Physics->CabOccupied = 1;
            vehicle->Physics->SetTrainBrakePosition(std::floor(handle->PositionOf(handle_notch::running)));
        }
    }
}

} // namespace bench_scenery
