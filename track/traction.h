#pragma once

// The overhead line: wire pieces, each a straight span between two masts with a contact wire from point_1 to
// point_2 and optionally a carrier wire above it, and the power sources that feed them. Every piece names a power
// source; a source marked "section" stands for an electrical section, whose pieces get their power through the
// joined pieces from the pieces that name a real feeder. After loading, the overhead table joins the pieces end to
// end, ties them to their sources and carries each feeder, with the wire resistance gathered on the way, to both ends
// of every piece. While driving, a pantograph asks its wire for the voltage it sees under the vehicle's load; the
// feeders sum the loads of a step and trip their fuses on overload.
//
//     node <range max> <range min> <name> traction <power source> <voltage> <max current> <ohm per km>
//         <material> <thickness> <flags> <point 1> <point 2> <point 3> <point 4> <carrier height> <dropper spacing>
//         <wire type> <wire offset> vis|unvis [parallel <name>] endtraction
//     node <range max> <range min> <name> tractionpowersource <x> <y> <z> <voltage> <reserved> <internal ohm>
//         <max current> <fast fuse s> [<fast repetitions> <slow fuse s>] [recuperation|section] end

#include <array>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "gfx/geometry_bank.h"
#include "scene/named_table.h"
#include "scene/scene_node.h"

class TTractionPowerSource;
class cParser;

namespace scene
{
class cell;
class region;
} // namespace scene

// The debug panel's "Debug Traction" switch: wires are drawn in the colours of their power state while it is set.
extern bool debug_traction;

class TTraction : public scene::basic_node
{
public:
    explicit TTraction(scene::node_data const& Nodedata = {});

    // Reads the definition that follows the kind word "traction" up to and including "endtraction" (or the end of
    // the input); the origin is added to every point.
    void ReadDefinition(cParser& Input, glm::dvec3 const& Origin);
    // Which free end lies at the point, within 0.025 m on each axis: 0 the end at point_1, 1 the one at point_2,
    // -1 none.
    int EndAtPoint(glm::dvec3 const& Point) const;
    // point_1 and point_2; the region lists the piece in the cells of these points.
    std::vector<glm::dvec3> EndPointList() const;
    // The voltage a pantograph on this piece sees for the vehicle's voltage and current, its load entering the
    // feeders' sums of this step. A piece without a source gives its nominal voltage.
    double PantographVoltage(double Voltage, double Current);
    // Carries the source from this piece through the end (0 or 1) to the joined pieces, each taking the resistance
    // gathered so far. End -1 starts at a directly fed piece, through both ends from its middle; without a source the
    // one at the other end is carried.
    void PropagatePower(int End, double Resistance = 0.0, TTractionPowerSource* Source = nullptr);

    // Builds the wire lines into the bank once, relative to geometry_origin; the number of line segments.
    int BuildRenderGeometry(gfx::geometry_handle Bank);
    // The line colour: by the power state while debug_traction is set, else by the material, dimmed by the ambient
    // light.
    glm::vec3 WireColor() const;

    std::array<TTractionPowerSource*, 2> feeders{}; // reaching the ends at point_1 and point_2; not owned
    TTractionPowerSource* feeder{nullptr};          // the feeder it names directly; null in a section. Not owned
    std::array<TTraction*, 2> neighbours{};         // joined at point_1 and at point_2; not owned
    std::array<int, 2> neighbour_ends{};            // the end of each neighbour that is joined to this piece
    // 1 an end is free, 2 the far end of a neighbour is free or the parallel is "none" or "*"; added per end
    int free_end_flags{0};
    glm::dvec3 point_1{0.0}; // contact wire
    glm::dvec3 point_2{0.0};
    glm::dvec3 point_3{0.0}; // carrier wire
    glm::dvec3 point_4{0.0};
    glm::dvec3 direction{0.0}; // point_2 - point_1
    double sag{0.0};           // of the carrier at mid-span below the line between its ends
    int dropper_intervals{0};
    float nominal_voltage{0.f}; // of a piece without a source
    float max_current{0.f};     // given to a source made for a name that is missing
    float resistivity{0.f};     // ohm per metre
    int material{0};            // 0 none, 1 copper, 2 aluminium
    float wire_thickness{0.f};
    std::uint32_t wire_flags{0}; // 1 oxidised, 128 not drawn
    // 0 not drawn, 1 contact wire only, 2 with carrier and droppers, 3 two contact wires, 4 two contact wires and an
    // auxiliary carrier
    int wire_type{2};
    float wire_offset{0.f}; // of the two contact wires across the span
    std::string power_source_name;
    TTractionPowerSource* section{nullptr}; // the section it names; null when it names a feeder. Not owned
    std::string parallel_name;
    TTraction* parallel{nullptr};                     // next in the ring of parallel pieces; not owned
    std::array<float, 2> feed_resistance{-1.f, -1.f}; // from each end to its feeder; -1 none
    int binding_mark{1};                              // 5 while a free end waits for feeding, 0 fed directly
    int power_state{0};              // 1 fed through end 0, 2 through end 1, 3 both, 4 directly or a walk's start
    bool unusable{false};            // the piece may not be touched: a pantograph loses it
    glm::dvec3 geometry_origin{0.0}; // the centre of the cell that keeps it
    gfx::geometry_handle geometry{0, 0};

protected:
    float compute_radius() override;
    void export_text(std::ostream& Output) const override;
};

class TTractionPowerSource : public scene::basic_node
{
public:
    explicit TTractionPowerSource(scene::node_data const& Nodedata = {});

    // Reads the definition that follows the kind word "tractionpowersource" up to and including "end"; the location
    // goes into area.center as read, for the reader to place.
    void ReadDefinition(cParser& Input);
    // This load's share of the source current for the load resistance, its conductance added to this step's sum.
    // The computation uses the previous step's total; 0 while a fuse is open, or for no resistance.
    double LoadCurrent(double Resistance);
    void SetRating(double Voltage, double Current);
    // The end of a step: trips the fuses on overload, lets them close after their time-outs, and makes this step's
    // load the one the next step computes with.
    void Update(double Seconds);
    bool FuseBlown() const { return fast_fuse_blown || slow_fuse_blown; }

    bool is_section{false};
    double nominal_voltage{0.0};
    double reserved_value{0.0}; // kept and written back
    double internal_resistance{0.2};
    double max_output_current{0.0};
    double fast_fuse_timeout{1.0};
    int fast_fuse_repetitions{3};
    double slow_fuse_timeout{60.0};
    bool recuperation{false}; // kept and written back
    double current{0.0};
    double conductance_sum{1e-10}; // of this step's loads
    double conductance{1e-10};     // of the previous step's
    double output_voltage{0.0};
    bool fast_fuse_blown{false};
    bool slow_fuse_blown{false};
    double fuse_timer{0.0}; // since the last trip
    int trip_count{0};      // since the slow fuse last closed

protected:
    void export_text(std::ostream& Output) const override;
};

// Places the piece in the region: in the cell of its centre, whose centre becomes its geometry origin, and in the
// end lists of the cells of its end points. The cell, or null when the centre lies outside the region.
scene::cell* place_in_region(TTraction& Wire, scene::region& Region);

namespace simulation
{

// The wire pieces of the scenario, which it owns; found by name.
class overhead_table : public named_table<TTraction>
{
public:
    // Once after loading: ties the pieces to their sources, joins their ends, feeds them from their feeders and
    // across the gaps of their sections, and rings up the parallel pieces.
    void init();
    void clear()
    {
        m_names.clear();
        m_items.clear();
    }
};

// The power sources of the scenario, which it owns; found by name.
class powersource_table : public named_table<TTractionPowerSource>
{
public:
    // Every source's step, in table order.
    void update(double Seconds);
    void clear()
    {
        m_names.clear();
        m_items.clear();
    }
};

extern overhead_table Traction;
extern powersource_table Powergrid;

} // namespace simulation
