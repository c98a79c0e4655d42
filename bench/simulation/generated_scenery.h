// The synthetic scenery of the benchmarks, written below the working folder: a straight line of tracks from
// line_start along +z under wire pieces fed by one power source, scenery models of four generated models, chained
// events, memory cells, trainsets of two alternating vehicle types ("wagon" and "coach", 20 m each), and terrain
// shapes in an include. The counts are the scenery's; the defaults are those of the loading benchmark.
#pragma once

#include <filesystem>
#include <string>

#include "tests/support/files.h"

namespace bench_scenery
{

struct counts
{
    int tracks = 50'000;
    double track_length = 2.0; // m: the default line is 100 km long
    int wires = 2'000;
    int models = 20'000;
    int events = 10'000;
    int memcells = 5'000;
    int trainsets = 100;
    int vehicles_per_trainset = 2;
    // the driver of each trainset's first vehicle ("nobody", or "headdriver" for an AI train); the rest have none
    std::string driver = "nobody";
    int terrain = 5'000;
    double line_start = -50'000.0;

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

inline std::string triangle_model(int Seed)
{
    std::string const vertex = "0 0 0 0 0  ";
    return "parent: none type: mesh name: body anim: false\n"
           "ambient: 255 255 255 diffuse: 255 255 255 specular: 0 0 0\n"
           "selfillum: false wire: false wirewidth: 1 opacity: 100 map: none\n"
           "maxdistance: 0 mindistance: 0 transform:\n"
           "1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1\n"
           "numverts: 3\n"
           "1  " +
           point(0, Seed, 0) + "0 0 0 0 0  1  " + point(1, Seed, 0) + "0 0 0 1 0  1  " + point(0, Seed + 1, 0) +
           "0 0 0 0 1\n";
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
        write_file("models/house" + std::to_string(kind) + ".t3d", triangle_model(kind));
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
    text += "node -1 0 ps1 tractionpowersource 0 0 0 3000 0 0.2 1000 1 3 60 end\n";
    double const wire_length = Counts.tracks * track_length / Counts.wires;
    for (int index = 0; index < Counts.wires; ++index)
    {
        double const z = line_start + index * wire_length;
        text += "node -1 0 w" + std::to_string(index) + " traction ps1 3000 1000 0.1 cu 1 0 " + point(0, 5, z) +
                point(0, 5, z + wire_length) + point(0, 6.5, z) + point(0, 6.5, z + wire_length) +
                "1.2 25 2 0 vis endtraction\n";
    }
    for (int index = 0; index < Counts.models; ++index)
    {
        double const z = line_start + index * 5.0;
        text += "node 1000 0 m" + std::to_string(index) + " model " + point(15, 0, z) + "0 house" +
                std::to_string(index % 4) + ".t3d none endmodel\n";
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
    for (int index = 0; index < Counts.trainsets; ++index)
    {
        int const track = 100 + index * (Counts.tracks / Counts.trainsets);
        text += "trainset ts" + std::to_string(index) + " t" + std::to_string(track) + " 0 0\n";
        for (int vehicle = 0; vehicle < Counts.vehicles_per_trainset; ++vehicle)
        {
            char const* const type = vehicle % 2 == 0 ? "wagon" : "coach";
            // the loading benchmark's names: v<trainset><type> for its two vehicles
            std::string const name = "v" + std::to_string(index) + type +
                                     (vehicle < 2 ? std::string{} : "_" + std::to_string(vehicle));
            text += "node -1 0 " + name + " dynamic bench none " + type + " -1 " +
                    (vehicle == 0 ? Counts.driver : std::string("nobody")) + " 3 0 enddynamic\n";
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

} // namespace bench_scenery
