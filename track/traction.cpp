// The wire piece: its scenery text, its ends and radius, the voltage a pantograph takes from it, and the walk that
// carries a feeder along the joined pieces. The scene graph reaches the pieces through the operations installed at
// the end of this file.

#include "track/traction.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <ostream>

#include <glm/geometric.hpp>

#include "core/log.h"
#include "core/parser.h"
#include "core/utilities.h"
#include "scene/kind_hooks.h"
#include "scene/region.h"
#include "track/install.h"
#include "track/text_numbers.h"

bool debug_traction = false;

namespace
{

constexpr char const* delimiters = "\n\r\t ;";
// how far apart on each axis two wire ends may lie and still meet
constexpr double end_tolerance = 0.025;
// more droppers than this in one span are a spacing given wrong; the span gets this many
constexpr int max_dropper_intervals = 1000;

using track_text::read_number;

bool meets(glm::dvec3 const& Point, glm::dvec3 const& End)
{
    auto const apart = glm::abs(Point - End);
    return apart.x <= end_tolerance && apart.y <= end_tolerance && apart.z <= end_tolerance;
}

// The carrier's height above the contact wire at mid-span, less the sag: what the text gives.
double carrier_height(TTraction const& Wire)
{
    return ((Wire.point_3.y - Wire.point_1.y) + (Wire.point_4.y - Wire.point_2.y)) * 0.5 - Wire.sag;
}

} // namespace

TTraction::TTraction(scene::node_data const& Nodedata) : basic_node(Nodedata) {}

void TTraction::ReadDefinition(cParser& Input, glm::dvec3 const& Origin)
{
    power_source_name = Input.readString(true, delimiters);
    nominal_voltage = read_number<float>(Input);
    max_current = read_number<float>(Input);
    resistivity = read_number<float>(Input);
    if (resistivity == 0.01f)
    {
        resistivity = 0.075f;
    }
    resistivity /= 1000.f;
    auto const material_word = Input.readString(true, delimiters);
    material = material_word == "none" ? 0 : material_word == "al" ? 2 : 1;
    wire_thickness = read_number<float>(Input);
    wire_flags = read_number<std::uint32_t>(Input);
    point_1 = parser_read_dvec3(Input) + Origin;
    point_2 = parser_read_dvec3(Input) + Origin;
    point_3 = parser_read_dvec3(Input) + Origin;
    point_4 = parser_read_dvec3(Input) + Origin;
    double const height = read_number<double>(Input);
    sag = ((point_3.y - point_1.y) + (point_4.y - point_2.y)) * 0.5 - height;
    double const spacing = read_number<double>(Input);
    dropper_intervals = 0;
    if (spacing != 0.0)
    {
        double const intervals = std::trunc(glm::distance(point_1, point_2) / spacing);
        if (std::abs(intervals) <= max_dropper_intervals)
        {
            dropper_intervals = static_cast<int>(intervals);
        }
        else
        {
            dropper_intervals = std::isnan(intervals)     ? 0
                                : std::signbit(intervals) ? -max_dropper_intervals
                                                          : max_dropper_intervals;
            write_error_log("Bad traction: dropper spacing " + std::to_string(spacing) + " of \"" + name() +
                            "\" out of range, " + std::to_string(dropper_intervals) + " droppers taken");
        }
    }
    wire_type = read_number<int>(Input);
    wire_offset = read_number<float>(Input);
    visible = Input.readString(true, delimiters) == "vis";
    auto token = Input.readString(true, delimiters);
    if (token == "parallel")
    {
        parallel_name = Input.readString(true, delimiters);
        token = Input.readString(true, delimiters);
    }
    while (!token.empty() && token != "endtraction")
    {
        token = Input.readString(true, delimiters);
    }
    direction = point_2 - point_1;
    area.center = (point_1 + point_2) * 0.5;
}

int TTraction::EndAtPoint(glm::dvec3 const& Point) const
{
    if (neighbours[0] == nullptr && meets(Point, point_1))
    {
        return 0;
    }
    if (neighbours[1] == nullptr && meets(Point, point_2))
    {
        return 1;
    }
    return -1;
}

std::vector<glm::dvec3> TTraction::EndPointList() const
{
    return {point_1, point_2};
}

float TTraction::compute_radius()
{
    return static_cast<float>(std::max(glm::distance(area.center, point_1), glm::distance(area.center, point_2)));
}

void TTraction::export_text(std::ostream& Output) const
{
    // every number in the shortest form that reads back as the same value of its type
    auto const number = [&Output](auto Value) { Output << to_string_shortest(Value) << ' '; };
    Output << "traction " << power_source_name << ' ';
    number(nominal_voltage);
    number(max_current);
    number(resistivity * 1000.f);
    Output << (material == 2   ? "al"
               : material == 0 ? "none"
                               : "cu")
           << ' ';
    number(wire_thickness);
    Output << wire_flags << ' ';
    for (auto const* point : {&point_1, &point_2, &point_3, &point_4})
    {
        number(point->x);
        number(point->y);
        number(point->z);
    }
    number(carrier_height(*this));
    number(dropper_intervals != 0 ? std::trunc(glm::distance(point_1, point_2) / dropper_intervals) : 0.0);
    Output << wire_type << ' ';
    number(wire_offset);
    Output << (visible ? "vis" : "unvis") << ' ';
    if (!parallel_name.empty())
    {
        Output << "parallel " << parallel_name << ' ';
    }
    Output << "endtraction\n";
}

double TTraction::PantographVoltage(double Voltage, double Current)
{
    if (section == nullptr && feeder == nullptr)
    {
        // a constant line
        return nominal_voltage;
    }
    double const load = Current != 0.0 ? Voltage / Current : 10000.0;
    if (feeder != nullptr)
    {
        return load != 0.0 ? feeder->LoadCurrent(load) * load : 0.0;
    }
    auto* const source_0 = feeders[0];
    auto* const source_1 = feeders[1];
    if ((source_0 != nullptr && source_0->FuseBlown()) || (source_1 != nullptr && source_1->FuseBlown()))
    {
        return 0.0;
    }
    double const far_0 = feed_resistance[0];
    double const far_1 = feed_resistance[1];
    if (source_0 != nullptr && source_1 != nullptr && far_0 > 0.0 && far_1 > 0.0)
    {
        // fed from both ends: each feeder's share through its own length of wire
        return (source_0->LoadCurrent(far_0 * load / far_1 + far_0 + load) +
                source_1->LoadCurrent(far_1 * load / far_0 + far_1 + load)) *
               load;
    }
    if (source_0 != nullptr && far_0 >= 0.0)
    {
        return source_0->LoadCurrent(far_0 + load) * load;
    }
    if (source_1 != nullptr && far_1 >= 0.0)
    {
        return source_1->LoadCurrent(far_1 + load) * load;
    }
    return 0.0;
}

void TTraction::PropagatePower(int End, double Resistance, TTractionPowerSource* Source)
{
    if (End == -1)
    {
        // a directly fed piece feeds both ways from its middle
        Resistance = glm::length(direction) * resistivity * 0.5;
        if (feed_resistance[0] == 0.f)
        {
            PropagatePower(0, Resistance);
        }
        if (feed_resistance[1] != 0.f)
        {
            return;
        }
        End = 1;
        Source = nullptr;
    }
    if (Source != nullptr)
    {
        // the source enters at the other end, with the resistance it arrives with
        feeders[1 - End] = Source;
        feed_resistance[1 - End] = static_cast<float>(Resistance);
    }
    else
    {
        Source = feeders[1 - End];
    }
    power_state = 4;
    if (Source == nullptr)
    {
        // nothing to carry
        return;
    }
    auto* piece = neighbours[End];
    int end = neighbour_ends[End];
    // every end taken is fed, so the walk ends even on a ring
    while (piece != nullptr && piece->feeders[end] == nullptr)
    {
        if (piece->feeder != nullptr)
        {
            piece->power_state = 4;
        }
        else if (piece->power_state != 4)
        {
            piece->power_state |= end == 0 ? 1 : 2;
        }
        piece->feeders[end] = Source;
        piece->feed_resistance[end] = static_cast<float>(Resistance);
        Resistance += glm::length(piece->direction) * piece->resistivity;
        int const far = 1 - end;
        end = piece->neighbour_ends[far];
        piece = piece->neighbours[far];
    }
}

scene::cell* place_in_region(TTraction& Wire, scene::region& Region)
{
    auto const ends = Wire.EndPointList();
    auto* cell = Region.insert(&Wire, Wire, ends);
    if (cell != nullptr)
    {
        Wire.geometry_origin = cell->area.center;
    }
    return cell;
}

namespace simulation
{

overhead_table Traction;
powersource_table Powergrid;

void powersource_table::update(double Seconds)
{
    for (auto const& source : m_items)
    {
        if (source)
        {
            source->Update(Seconds);
        }
    }
}

} // namespace simulation

// The region's cells build the pieces' lines, and its end and feeding searches read the pieces, through these.
void track::install_wire_operations()
{
    auto& hooks = scene::kind_hooks::installed();
    hooks.build_traction_geometry = [](TTraction& Wire, gfx::geometry_handle Bank) { Wire.BuildRenderGeometry(Bank); };
    hooks.traction_end_at_point = [](TTraction& Wire, glm::dvec3 const& Point) { return Wire.EndAtPoint(Point); };
    hooks.wire = [](TTraction const& Wire)
    {
        return scene::wire_view{
            Wire.point_1,
            Wire.direction,
            Wire.section,
            {Wire.neighbours[0], Wire.neighbours[1]},
            {Wire.feeders[0] != nullptr && Wire.feed_resistance[0] >= 0.f,
             Wire.feeders[1] != nullptr && Wire.feed_resistance[1] >= 0.f},
            Wire.area.center,
        };
    };
}
