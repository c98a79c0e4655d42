// A generated network of 50,000 tracks for the benchmarks: rows of straights, S-curves and switches joined end to
// end, read from scenery text and placed in the region the way the loader does it, unbound.
#pragma once

#include <memory>
#include <string>

#include "core/parser.h"
#include "scene/region.h"
#include "track/track.h"

namespace track_network
{

inline constexpr int track_count = 50'000;
// tracks of one row follow each other along z from here; rows lie 100 m apart along x
inline constexpr double row_start = -240'000.0;
inline constexpr double row_end = 240'000.0;
inline constexpr double row_spacing = 100.0;

inline std::string point(double X, double Z)
{
    return std::to_string(X) + " 0 " + std::to_string(Z) + " ";
}

// The definitions after the kind word, one after another, of a network laid out row by row in a repeating pattern:
// a straight of 50 m, an S-curve 2 m to the side over 40 m and one back, a switch of 30 m whose second branch ends
// in the open.
inline std::string network_text()
{
    std::string text;
    double x = -200'000.0;
    double z = row_start;
    for (int index = 0; index < track_count; ++index)
    {
        switch (index % 4)
        {
        case 0:
            text += "normal 50 1.435 0.15 -1 20 0 flat unvis " + point(x, z) + "0 0 0 0 0 0 0 " + point(x, z + 50) +
                    "0 0 endtrack\n";
            z += 50;
            break;
        case 1:
        case 2:
        {
            double const side = index % 4 == 1 ? 2.0 : -2.0;
            text += "normal 40 1.435 0.15 -1 20 0 flat unvis " + point(x, z) + "0 0 0 13.3 0 0 -13.3 " +
                    point(x + side, z + 40) + "0 0 endtrack\n";
            x += side;
            z += 40;
            break;
        }
        default:
            text += "switch 30 1.435 0.15 -1 20 0 flat unvis " + point(x, z) + "0 0 0 0 0 0 0 " + point(x, z + 30) +
                    "0 0 " + point(x, z) + "0 0 0 10 0 0 -10 " + point(x + 2, z + 30) + "0 300 endtrack\n";
            z += 30;
            if (z > row_end)
            {
                x += row_spacing;
                z = row_start;
            }
            break;
        }
    }
    return text;
}

// A fresh region and track table holding the network, unbound.
inline void load(std::string const& Text)
{
    simulation::Region.reset();
    simulation::path_table.clear();
    simulation::Region = std::make_unique<scene::region>();
    cParser input(Text, cParser::buffer_TEXT);
    for (int index = 0; index < track_count; ++index)
    {
        scene::node_data data;
        data.name = "t" + std::to_string(index);
        data.type = "track";
        auto track = std::make_unique<TTrack>(data);
        if (!track->ReadDefinition(input, glm::dvec3(0.0)))
        {
            continue;
        }
        auto& placed = *track;
        simulation::path_table.insert(std::move(track));
        place_in_region(placed, *simulation::Region);
    }
}

} // namespace track_network
