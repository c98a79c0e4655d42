/*
 * Runs a region's searches against fake tracks, wires and vehicles and checks which piece, end,
 * distance or contact comes back. The fixture swaps the hooks the region calls for lambdas that
 * answer from static maps and from the fakes' own fields, then puts the saved hooks back. A test
 * places pieces in a region, fills the maps with what those pieces should answer, and then
 * searches. The pantograph tests add a rig with its own vehicle, region and wires, and read the
 * outcome from the contact and the recorded damage.
 */
#include <array>
#include <cmath>
#include <deque>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "audio/sound_hooks.h"
#include "core/globals.h"
#include "scene/kind_hooks.h"
#include "scene/region.h"
#include "tests/scene/fake_kinds.h"
#include "tests/support/log_lines.h"

// The vehicles of the region's searches: where they stand, whether they carry a driver of their own, their
// pantographs and the damage their physics would record.
class TDynamicObject
{
public:
    explicit TDynamicObject(std::string Name = {}, glm::dvec3 Position = glm::dvec3{0.0},
                            std::array<glm::dvec3, 2> Ends = {}, bool OwnDriver = false)
        : name(std::move(Name)), position(Position), ends(Ends), own_driver(OwnDriver)
    {
    }

    std::string name;
    glm::dvec3 position{0.0};
    std::array<glm::dvec3, 2> ends{};
    bool own_driver{false};
    std::vector<scene::pantograph_contact> pantographs;
    // Bits gathered by the fake break hook; 0 means the search never called it.
    int damage{0};
    int raised_pantographs{0};
    int radio_stops{0};
};

// Empty on purpose: the tests only tell one supply section from another by its address.
class TTractionPowerSource
{
};

namespace
{

using scene::region;

// What the fake tracks, wires and vehicles answer, installed while a test's fixture lives.
class RegionQueries : public ::testing::Test
{
protected:
    // A wire without an entry gets these defaults on its first lookup: no section, no neighbours,
    // both ends fed. A test therefore sets only what differs.
    struct wire_data
    {
        TTractionPowerSource const* section{nullptr};
        std::array<TTraction const*, 2> neighbours{};
        std::array<bool, 2> fed{true, true};
    };

    // The initializer list copies the installed hooks and the traction flag before the body
    // overwrites anything; copying later would save the fakes and leak them into other tests.
    RegionQueries()
        : m_scene(scene::kind_hooks::installed()), m_vehicles(audio::sound_vehicle_hooks::installed()),
          m_traction(Global.enabletraction)
    {
        // The maps are static and outlive a test, and their keys are addresses of the previous
        // test's locals. Without clearing, a new piece at a reused address would inherit old
        // answers.
        occupants.clear();
        track_points.clear();
        wires.clear();
        auto& hooks = scene::kind_hooks::installed();
        hooks.track_occupants = [](TTrack const& Track) -> std::deque<TDynamicObject*> const*
        {
            // Looks up with find so that a track without an entry answers null, which is not the
            // same as an empty list.
            auto const found = occupants.find(&Track);
            return found != occupants.end() ? &found->second : nullptr;
        };
        hooks.radio_stop_vehicles = [](TTrack& Track)
        {
            // Indexing adds an empty list for a track that has none, so the loop then does
            // nothing.
            for (auto* vehicle : occupants[&Track])
            {
                ++vehicle->radio_stops;
            }
        };
        hooks.nearest_track_point = [](TTrack const& Track, glm::dvec3 const&)
        {
            auto const found = track_points.find(&Track);
            // A track without a set point answers NaN in all three coordinates, the value the
            // tests expect when no track point is found.
            return found != track_points.end() ? found->second : glm::vec3(std::nanf(""));
        };
        hooks.traction_end_at_point = [](TTraction& Wire, glm::dvec3 const& Point) { return end_at(Wire.ends, Point); };
        hooks.track_end_at_point = [](TTrack& Track, glm::dvec3 const& Point) { return end_at(Track.ends, Point); };
        hooks.wire = [](TTraction const& Wire)
        {
            // Indexing creates the default entry where the test set none. The view is built from
            // the start and the vector to the other end, so a wire needs at least two ends.
            auto const& data = wires[&Wire];
            return scene::wire_view{
                Wire.ends[0], Wire.ends[1] - Wire.ends[0], data.section, data.neighbours, data.fed, Wire.area.center};
        };
        hooks.vehicle_name = [](TDynamicObject const& Vehicle) -> std::string const& { return Vehicle.name; };
        hooks.vehicle_ends = [](TDynamicObject const& Vehicle) { return Vehicle.ends; };
        hooks.vehicle_has_own_driver = [](TDynamicObject const& Vehicle) { return Vehicle.own_driver; };
        hooks.pantograph = [](TDynamicObject& Vehicle, int Number) -> scene::pantograph_contact*
        {
            // The pointer leads into the vehicle's own vector, so what the search writes is
            // visible to the test. Adding a pantograph later could move the elements and leave
            // such a pointer dangling. A number out of range answers null.
            return Number >= 0 && Number < static_cast<int>(Vehicle.pantographs.size()) ? &Vehicle.pantographs[Number]
                                                                                        : nullptr;
        };
        hooks.break_pantograph = [](TDynamicObject& Vehicle)
        {
            // The bit is set with or, so a second break leaves the value at 256, while the raised
            // count drops by one per call and stops at 0.
            Vehicle.damage |= 256;
            if (Vehicle.raised_pantographs > 0)
            {
                --Vehicle.raised_pantographs;
            }
        };
        // standing with the world's axes: along z, up y, across x
        audio::sound_vehicle_hooks::installed().frame = [](TDynamicObject const& Vehicle) {
            return audio::vehicle_frame{Vehicle.position, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
        };
    }
    // Runs after failed checks too, so one test's fakes and traction setting do not reach the
    // next. The log filter is not among the saved values; a test that changes it restores it
    // itself.
    ~RegionQueries() override
    {
        scene::kind_hooks::installed() = m_scene;
        audio::sound_vehicle_hooks::installed() = m_vehicles;
        Global.enabletraction = m_traction;
    }

    // The index of the end lying within 2 cm of the point on each axis; -1 for none.
    static int end_at(std::vector<glm::dvec3> const& Ends, glm::dvec3 const& Point)
    {
        // The first match wins when several ends lie close together, and an empty list gives -1.
        // The limit holds per axis: a point 0.015 off on both x and z still matches, though it is
        // over 2 cm away in a straight line.
        for (std::size_t index = 0; index < Ends.size(); ++index)
        {
            auto const apart = glm::abs(Ends[index] - Point);
            if (std::max({apart.x, apart.y, apart.z}) <= 0.02)
            {
                return static_cast<int>(index);
            }
        }
        return -1;
    }
    // The region is given the piece's address, and the tests compare hits with that address, so a
    // placed piece must not move while the region is searched.
    static void place(region& Region, TTrack& Track) { Region.insert(&Track, Track, Track.ends); }
    static void place(region& Region, TTraction& Wire) { Region.insert(&Wire, Wire, Wire.ends); }

    // Static, so the hook lambdas can reach the maps without capturing the fixture.
    static inline std::map<TTrack const*, std::deque<TDynamicObject*>> occupants;
    static inline std::map<TTrack const*, glm::vec3> track_points;
    static inline std::map<TTraction const*, wire_data> wires;

private:
    scene::kind_hooks m_scene;
    audio::sound_vehicle_hooks m_vehicles;
    bool m_traction;
};

// The end code is printed for a miss too, so "none -1" checks both fields. A piece missing from
// the names makes at() throw, which fails the test instead of printing a misleading answer.
template <typename Piece>
std::string describe(scene::end_hit<Piece> const& Hit, std::map<Piece const*, std::string> const& Names)
{
    return Hit.piece == nullptr ? "none " + std::to_string(Hit.end)
                                : Names.at(Hit.piece) + " " + std::to_string(Hit.end);
}

// Each row turns its answer into text. That lets one table hold different kinds of result, and
// lets NaN be checked, since NaN never compares equal to itself as a number.
TEST_F(RegionQueries, QueryTable)
{
    region region;
    // two wires and two tracks ending at one point; a track and a wire at the region's edge
    TTraction w1({10, 5, 20}, 12.f, {{0, 5, 10}, {10, 5, 30}});
    // Its end 0 coincides with end 1 of w1, so only the order of placing and the skipped piece
    // decide between the two.
    TTraction w2({5, 5, 5}, 8.f, {{10, 5, 30}, {0, 5, 0}});
    TTraction edge_wire({249990, 5, 0}, 10.f, {{249980, 5, 0}, {249999.995, 5, 0}});
    TTrack t1({10, 0, 20}, 12.f, {{0, 0, 10}, {10, 0, 30}});
    TTrack t2({5, 0, 5}, 8.f, {{10, 0, 30}, {0, 0, 0}});
    for (auto* wire : {&w1, &w2, &edge_wire})
    {
        place(region, *wire);
    }
    for (auto* track : {&t1, &t2})
    {
        place(region, *track);
    }
    // two vehicles 3 m off the point on one track, a third as far on a track in the next cell
    TTrack lane({100, 0, 100}, 20.f, {});
    TTrack next_lane({300, 0, 100}, 20.f, {});
    place(region, lane);
    place(region, next_lane);
    TDynamicObject first{"first", {103, 0, 100}}, later{"later", {100, 0, 97}}, beyond{"beyond", {251, 0, 100}};
    occupants[&lane] = {&first, &later};
    occupants[&next_lane] = {&beyond};
    track_points[&lane] = {100, 0, 101};

    std::map<TTraction const*, std::string> const wire_names{{&w1, "w1"}, {&w2, "w2"}, {&edge_wire, "edge"}};
    struct query
    {
        std::string asked;
        std::function<std::string()> answer;
        std::string expected;
    };
    auto const vehicle = [&](glm::dvec3 Point, float Radius)
    {
        // The distance reported is squared: a vehicle 3 m away gives 9. When nothing is found it
        // is the largest float.
        auto const hit = region.find_vehicle(Point, Radius, false, false);
        return (hit.vehicle != nullptr ? hit.vehicle->name : "none") + " " + std::to_string(hit.distance);
    };
    auto const track_point = [&](glm::dvec3 Point)
    {
        auto const found = region.section_at(Point).nearest_track_point(Point);
        return std::to_string(found.x) + " " + std::to_string(found.y) + " " + std::to_string(found.z);
    };
    std::vector<query> const queries{
        {"a wire end just outside the region",
         [&] {
             // This point is only 0.01 m from the edge wire's end at 249999.995, within the 2 cm
             // the fake accepts. Only the region's own bounds can turn it into a miss.
             return describe(region.find_traction_end({250000.005, 5, 0}, nullptr), wire_names);
         },
         "none -1"},
        {"the wire end at the edge",
         [&] {
             return describe(region.find_traction_end({249999.995, 5, 0}, nullptr), wire_names);
         },
         "edge 1"},
        {"the first listed wire",
         [&] {
             return describe(region.find_traction_end({10.01, 5, 30}, nullptr), wire_names);
         },
         "w1 1"},
        {"the next one past the skipped",
         [&] {
             return describe(region.find_traction_end({10.01, 5, 30}, &w1), wire_names);
         },
         "w2 0"},
        {"the first listed track",
         [&] {
             return std::to_string(region.find_path_end({10, 0, 30}, nullptr).piece == &t1);
         },
         "1"},
        {"a vehicle outside the region",
         [&] {
             return vehicle({260000, 0, 100}, 10.f);
         },
         "none " + std::to_string(std::numeric_limits<float>::max())},
        {"the later of equal vehicles in one cell",
         [&] {
             // Both vehicles of the lane stand exactly 3 m from the point, at x 103 and at z 97,
             // so the tie goes to the one listed last.
             return vehicle({100, 0, 100}, 5.f);
         },
         "later 9.000000"},
        {"none beyond the radius",
         [&] {
             // The radius squared is 8.41, below the 9 of both vehicles.
             return vehicle({100, 0, 100}, 2.9f);
         },
         "none " + std::to_string(std::numeric_limits<float>::max())},
        {"the track point where there is a track",
         [&] {
             return track_point({100, 0, 100});
         },
         "100.000000 0.000000 101.000000"},
        {"no track point in a section without tracks",
         [&] {
             return track_point({5000, 0, 5000});
         },
         "nan nan nan"},
        {"no track point in cells without tracks",
         [&] {
             return track_point({900, 0, 900});
         },
         "nan nan nan"},
    };
    for (auto const& query : queries)
    {
        EXPECT_EQ(query.answer(), query.expected) << query.asked;
    }
}

// By position the wagon is nearer, 4 m against 10 m. Asking for a driver of its own rules the
// wagon out, and measuring to the ends favours the driven vehicle, whose first end is the point
// itself.
TEST_F(RegionQueries, VehiclesByDriverAndEnds)
{
    region region;
    TTrack lane({100, 0, 100}, 20.f, {});
    TTrack other({400, 0, 100}, 20.f, {});
    place(region, lane);
    place(region, other);
    TDynamicObject driven{"driven", {110, 0, 100}, {{{100, 0, 100}, {120, 0, 100}}}, true};
    TDynamicObject wagon{"wagon", {104, 0, 100}, {{{96, 0, 100}, {112, 0, 100}}}, false};
    occupants[&lane] = {&driven, &wagon};
    EXPECT_EQ(region.find_vehicle({100, 0, 100}, 50.f, false, false).vehicle, &wagon);
    EXPECT_EQ(region.find_vehicle({100, 0, 100}, 50.f, true, false).vehicle, &driven);
    // measured to the ends the driven vehicle touches the point
    auto const to_ends = region.find_vehicle({100, 0, 100}, 50.f, false, true);
    EXPECT_EQ(to_ends.vehicle, &driven);
    EXPECT_EQ(to_ends.distance, 0.f);

    // equal distances in two cells: the cell searched first keeps its vehicle
    TDynamicObject west{"west", {104, 0, 100}}, east{"east", {396, 0, 100}};
    // Both stand 146 m from x 250. Across cells the first found stays, unlike within one cell,
    // where the later of equals wins.
    occupants[&lane] = {&west};
    occupants[&other] = {&east};
    EXPECT_EQ(region.find_vehicle({250, 0, 100}, 200.f, false, false).vehicle, &west);
}

// The near track is about 707 m from the call and the far one about 3536 m, so the test does not
// pin down behaviour close to the limit.
TEST_F(RegionQueries, RadioStopReachesTheTracksWithin2000Metres)
{
    region region;
    TTrack near_track({500, 0, 500}, 20.f, {});
    TTrack far_track({3500, 0, 500}, 20.f, {});
    place(region, near_track);
    place(region, far_track);
    TDynamicObject near_vehicle, far_vehicle;
    occupants[&near_track] = {&near_vehicle};
    occupants[&far_track] = {&far_vehicle};
    region.radio_stop({0, 0, 0});
    EXPECT_EQ(near_vehicle.radio_stops, 1);
    EXPECT_EQ(far_vehicle.radio_stops, 0);
}

TEST_F(RegionQueries, NearestTrackPointAmongTheNeighbouringCells)
{
    region region;
    TTrack here({125, 0, 125}, 10.f, {});
    TTrack next({375, 0, 125}, 10.f, {});
    TTrack two_away({625, 0, 125}, 10.f, {});
    for (auto* track : {&here, &next, &two_away})
    {
        place(region, *track);
    }
    // These points are simply what the hook answers and need not lie on the track, so a track's
    // cell and its nearest point can be set independently.
    track_points[&here] = {200, 0, 125};
    track_points[&next] = {260, 0, 125};
    // a point that would be nearest, but of a track two cells away
    track_points[&two_away] = {110, 0, 125};
    // From x 240 the point at 260 is 20 m away and the one at 200 is 40 m away, although 200
    // belongs to the cell being asked about. From x 100 the point at 110 would be only 10 m away,
    // yet 200 is returned.
    auto& section = region.section_at({240, 0, 125});
    // the neighbouring cell's track is nearer
    EXPECT_EQ(section.nearest_track_point({240, 0, 125}), glm::vec3(260, 0, 125));
    // a cell two away is not searched
    EXPECT_EQ(section.nearest_track_point({100, 0, 125}), glm::vec3(200, 0, 125));
}

// The searched point is (20, 5, 45). The eligible far ends at z 90 lie 45 m away on the reversed
// wire and about 46.1 m on the nearest one. The wire of the other section (about 36.4 m) and the
// unfed one (about 38.1 m) are closer, so they would win if section or feeding were ignored.
TEST_F(RegionQueries, FeedingWireEnds)
{
    region region;
    TTractionPowerSource section_a, section_b;
    TTraction given({0, 5, 50}, 30.f, {{0, 5, 0}, {0, 5, 100}});
    TTraction neighbour({0, 5, 150}, 30.f, {{0, 5, 100}, {0, 5, 200}});
    TTraction other_section({10, 5, 40}, 30.f, {{10, 5, 0}, {10, 5, 80}});
    TTraction unfed({5, 5, 40}, 30.f, {{5, 5, 0}, {5, 5, 80}});
    TTraction reversed({20, 5, 45}, 30.f, {{20, 5, 90}, {20, 5, 0}});
    TTraction nearest({30, 5, 45}, 30.f, {{30, 5, 0}, {30, 5, 90}});
    for (auto* wire : {&given, &neighbour, &other_section, &unfed, &reversed, &nearest})
    {
        place(region, *wire);
        wires[wire].section = &section_a;
    }
    // These exceptions must follow the loop above, which gives every wire the same section.
    wires[&given].neighbours = {nullptr, &neighbour};
    wires[&other_section].section = &section_b;
    wires[&unfed].fed = {false, false};
    wires[&reversed].fed = {true, false};
    wires[&nearest].fed = {false, true};
    // along the given wire, flip 0: end 1 of a wire running the same way, end 0 of one running against it
    auto const hit = region.nearest_traction_end({20, 5, 45}, given, 0);
    EXPECT_EQ(hit.piece, &reversed);
    EXPECT_EQ(hit.end, 0);
    // With its end 0 no longer fed, the reversed wire drops out for flip 0 and the slightly
    // farther wire takes over with its end 1.
    wires[&reversed].fed = {false, true};
    auto const same_way = region.nearest_traction_end({20, 5, 45}, given, 0);
    EXPECT_EQ(same_way.piece, &nearest);
    EXPECT_EQ(same_way.end, 1);
    // flipped, the ends change places
    auto const flipped = region.nearest_traction_end({20, 5, 45}, given, 1);
    EXPECT_EQ(flipped.piece, &reversed);
    EXPECT_EQ(flipped.end, 1);
}

// A pantograph 2 m up on a vehicle at (1, 0, 3) running along z, its head 1 m wide with a side reach of 0.3 m, and the
// wires along z that cross it Height above and Beside it.
class pantograph_rig
{
public:
    // The contact's offset is relative to the vehicle, which puts the head at (1, 2, 3). The 0.5
    // is half the head's width, and one pantograph counts as raised so that a break can be seen to
    // lower it.
    pantograph_rig() : vehicle{"v1", {1, 0, 3}}
    {
        vehicle.pantographs.push_back({{0, 2, 0}, 0.5, 0.3, 0.0, 0.0, nullptr});
        vehicle.raised_pantographs = 1;
    }
    // The wire runs from z 1 to z 21 and so passes the head at z 3. Height 1.2 and Beside 0.6, for
    // example, give a wire at x 1.6 and y 3.2.
    TTraction& wire(double Height, double Beside)
    {
        double const x = 1 + Beside;
        double const y = 2 + Height;
        auto& made = m_wires.emplace_back(glm::dvec3{x, y, 11}, 10.f, std::vector<glm::dvec3>{{x, y, 1}, {x, y, 21}});
        m_region.insert(&made, made, made.ends);
        return made;
    }
    scene::pantograph_contact& contact() { return vehicle.pantographs[0]; }
    void search() { m_region.find_traction_for_pantograph(vehicle, 0); }

    TDynamicObject vehicle;

private:
    region m_region;
    // A deque keeps earlier elements in place when one is added at the back. The region and the
    // references returned by wire() depend on that; a vector could move them.
    std::deque<TTraction> m_wires;
};

// The order of the bases matters: the fakes are installed before the rig is built and removed only
// after it is destroyed.
class Pantograph : public RegionQueries, public pantograph_rig
{
};

// A wire within 0.5 m of the centre counts at its real height. Further out, up to the 0.3 m reach,
// it counts higher: at 0.6 m beside, 1.2 becomes 1.25. At 0.81 m it is 0.31 m past the head and is
// ignored. With a working height of 1.0, a wire above the head must be no more than 0.15 m lower,
// so 0.86 is still taken.
TEST_F(Pantograph, ContactByHeightAndSideReach)
{
    struct case_
    {
        std::string what;
        double height;
        double beside;
        double working_height;
        bool taken;
        double wire_height;
    };
    Global.enabletraction = true;
    std::vector<case_> const cases{
        {"level with the head", 0.0, 0.0, 0.0, true, 0.0},
        {"within the head", 1.2, 0.5, 1.0, true, 1.2},
        {"beside the head within the reach counts higher", 1.2, 0.6, 1.0, true, 1.25},
        {"beside the head past the reach", 1.2, 0.81, 1.0, false, std::numeric_limits<double>::max()},
        {"below the pantograph", -0.01, 0.0, 0.0, false, std::numeric_limits<double>::max()},
        {"low but within 0.15 m of the working height", 0.86, 0.0, 1.0, true, 0.86},
        {"low beside the head: neither taken nor broken", 0.5, 0.6, 1.0, false, std::numeric_limits<double>::max()},
    };
    for (auto const& test : cases)
    {
        // A new rig for each case, so that wires and contact results of earlier cases cannot
        // affect it.
        pantograph_rig fresh;
        fresh.contact().working_height = test.working_height;
        auto& placed = fresh.wire(test.height, test.beside);
        fresh.search();
        EXPECT_EQ(fresh.contact().wire, test.taken ? &placed : nullptr) << test.what;
        // With no wire taken, the search leaves the largest double here rather than the initial 0.
        // The tolerance absorbs the rounding from adding the height to 2.
        EXPECT_NEAR(fresh.contact().wire_height, test.wire_height, 1e-9) << test.what;
        EXPECT_EQ(fresh.vehicle.damage, 0) << test.what;
    }
}

TEST_F(Pantograph, TheLowestQualifyingWireWins)
{
    contact().working_height = 1.0;
    // beside the head at 1.2 counts as 1.25; one right above at 1.24 is lower, one at 1.3 is not
    auto& beside = wire(1.2, 0.6);
    wire(1.3, 0.0);
    search();
    EXPECT_EQ(contact().wire, &beside);
    // Added after the first search, which also shows that a repeated search replaces the earlier
    // contact.
    auto& above = wire(1.24, 0.0);
    search();
    EXPECT_EQ(contact().wire, &above);
    EXPECT_NEAR(contact().wire_height, 1.24, 1e-9);
}

// The wire is 2 m below the working height, far more than the 0.15 m allowed. The search calls the
// break hook, sets the working height to -1 and takes no wire. The logged place is the head's
// position in the world, not the vehicle's.
TEST_F(Pantograph, ALowWireBreaksItWithTractionOn)
{
    Global.enabletraction = true;
    contact().working_height = 3.0;
    wire(1.0, 0.0);
    log_lines log;
    search();
    EXPECT_EQ(vehicle.damage, 256);
    EXPECT_EQ(contact().working_height, -1.0);
    EXPECT_EQ(contact().wire, nullptr);
    EXPECT_EQ(vehicle.raised_pantographs, 0);
    EXPECT_EQ(log.take(), std::vector<std::string>{"Bad traction: v1 broke pantograph at 1.00, 2.00, 3.00"});

    // the line is of the traction type: filtered out with it
    auto const filter = Global.logs_filter.load();
    // Setting a bit in the filter suppresses that type of line. The break itself must still
    // happen, which is why the damage is checked again.
    Global.logs_filter = filter | 512u;
    pantograph_rig again;
    again.contact().working_height = 3.0;
    again.wire(1.0, 0.0);
    log_lines quiet;
    again.search();
    EXPECT_EQ(again.vehicle.damage, 256);
    EXPECT_TRUE(quiet.take().empty());
    // The checks above use EXPECT, which lets the test go on after a failure, so this line is
    // still reached. An ASSERT before it could return early and leave the filter changed for later
    // tests.
    Global.logs_filter = filter;
}

// The same low wire that breaks the pantograph with traction on is taken here as an ordinary
// contact at 1.0, and the working height stays as it was.
TEST_F(Pantograph, NeverBreaksWithTractionOff)
{
    Global.enabletraction = false;
    contact().working_height = 3.0;
    auto& low = wire(1.0, 0.0);
    search();
    EXPECT_EQ(vehicle.damage, 0);
    EXPECT_EQ(contact().working_height, 3.0);
    EXPECT_EQ(contact().wire, &low);
    EXPECT_NEAR(contact().wire_height, 1.0, 1e-9);
}

} // namespace
