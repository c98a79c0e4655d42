/*
 * Checks TSegment against geometry worked out separately: a quarter circle in Bernstein form,
 * straight chords and point sets collapsed onto one spot. A test sets a segment up through Init or
 * InitStraight, then asks for values by curve parameter or by distance, or has vertices appended
 * to an array it passes in. A fake owner answers whether the piece is a switch and records the
 * raises the segment asks of it; where no owner matters, the segment gets nullptr. Global.rollfix
 * and Global.splinefidelity affect the results, so tests that change them hold a guard object that
 * puts them back.
 */
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/globals.h"
#include "core/parser.h"
#include "tests/support/log_lines.h"
#include "track/segment.h"

namespace
{

// A track piece as far as its segments see it.
class fake_owner : public segment_owner
{
public:
    // The defaults describe a plain piece, so a test passes only what it varies. With is_switch
    // true the segment takes its step count from the fidelity setting instead of its length.
    explicit fake_owner(std::string name = "piece", bool is_switch = false)
        : m_name(std::move(name)), m_switch(is_switch)
    {
    }
    std::string const& owner_name() const override { return m_name; }
    bool is_switch() const override { return m_switch; }
    // Each call is kept as its own entry instead of being summed, so a test can tell a single
    // raise from two that add up to the same height.
    void RaiseBed(float amount) override { raises.push_back(amount); }

    std::vector<float> raises;

private:
    std::string m_name;
    bool m_switch;
};

// Keeps the settings the segment reads and puts them back afterwards.
class segment_settings
{
public:
    // The copies are taken at construction, so the guard has to be declared before the first write
    // to Global; declared later it would restore the changed value.
    segment_settings() : m_rollfix(Global.rollfix), m_fidelity(Global.splinefidelity) {}
    // Runs on every way out of the test body, including the early return of a failed ASSERT, so a
    // changed setting does not reach the next test.
    ~segment_settings()
    {
        Global.rollfix = m_rollfix;
        Global.splinefidelity = m_fidelity;
    }

private:
    bool m_rollfix;
    float m_fidelity;
};

// A quarter circle of radius 100 m from the origin heading +z to (100, 0, 100)
// heading +x, with the usual control distance of 0.5523 radii.
struct quarter_circle
{
    // Each control point lies on the tangent of its own end, 55.23 m away. At t = 0.5 the cubic
    // passes (29.29, 0, 70.71), which is 100 m from the centre (100, 0, 0), so the curve stays
    // close to a true circle.
    glm::dvec3 start{0.0, 0.0, 0.0};
    glm::dvec3 control_out{0.0, 0.0, 55.23};
    glm::dvec3 control_in{100.0 - 55.23, 0.0, 100.0};
    glm::dvec3 end{100.0, 0.0, 100.0};

    // Both rolls are 0, so no cant lifts the ends and the four points stay as given.
    void init(TSegment& segment, double step = 7.0) const
    {
        segment.Init(start, control_out, control_in, end, step, 0.f, 0.f, true);
    }
    // The cubic in its Bernstein form, written out apart from the segment's own polynomial.
    glm::dvec3 bernstein(double t) const
    {
        // The four weights add up to 1 for any t; at t = 0 only start remains and at t = 1 only
        // end.
        double const s = 1.0 - t;
        return s * s * s * start + 3.0 * s * s * t * control_out + 3.0 * s * t * t * control_in + t * t * t * end;
    }
    // This is the change per unit of t, not per metre: at t = 0 it is 3 * 55.23 = 165.69 along +z.
    // Headings need only its direction, so it is not normalised.
    glm::dvec3 bernstein_derivative(double t) const
    {
        double const s = 1.0 - t;
        return 3.0 * s * s * (control_out - start) + 6.0 * s * t * (control_in - control_out) +
               3.0 * t * t * (end - control_in);
    }
};

// Compares axis by axis, so a failure names the coordinate that is off. A tolerance of 0.0 demands
// exact equality.
void expect_near(glm::dvec3 const& actual, glm::dvec3 const& expected, double tolerance, std::string const& what)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

// Callers narrow double vectors to glm::vec3 first, so a double too large for a float would turn
// infinite and fail here too.
bool finite(glm::vec3 const& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// An empty array passes, because all_of is true for an empty range; where vertices must exist,
// their number has to be checked separately. Tangents are not looked at.
bool finite(gfx::vertex_array const& vertices)
{
    return std::all_of(vertices.begin(), vertices.end(),
                       [](gfx::basic_vertex const& vertex)
                       {
                           return finite(vertex.position) && finite(vertex.normal) && std::isfinite(vertex.texture.x) &&
                                  std::isfinite(vertex.texture.y);
                       });
}

gfx::basic_vertex profile_point(float x, float y, float nx, float ny, float u)
{
    // A profile is a cross-section, so z stays 0 and only u is given. The position along the track
    // and v come from the loft.
    return gfx::basic_vertex({x, y, 0.f}, {nx, ny, 0.f}, {u, 0.f});
}

// A flat strip one metre wide: u 0 on its positive side, 1 on its negative side.
gfx::vertex_array const flat_profile{profile_point(0.5f, 0.f, 0.f, 1.f, 0.f), profile_point(-0.5f, 0.f, 0.f, 1.f, 1.f)};

} // namespace

TEST(segment, construction_leaves_the_segment_unset)
{
    fake_owner owner;
    TSegment segment(&owner);
    // A length of -1 marks a segment that has not been set up.
    EXPECT_EQ(segment.length(), -1.0);
    EXPECT_TRUE(segment.parameters().empty());
    EXPECT_FALSE(segment.is_curve());
    EXPECT_EQ(segment.owner(), &owner);
    gfx::vertex_array output;
    // RenderLoft has no steps to walk here, so it reports failure and leaves the output as it was.
    EXPECT_FALSE(segment.RenderLoft(output, {}, flat_profile, false, 4.f, 1.f, 0, 0, 0.f, 0.f, nullptr, true));
    EXPECT_TRUE(output.empty());
}

TEST(segment, quarter_circle_has_the_length_of_its_arc)
{
    quarter_circle const arc;
    TSegment segment(nullptr);
    arc.init(segment);
    // The expected value is a quarter of the circumference, 100 * pi / 2. The cubic only
    // approximates the circle, hence a tolerance of 5 cm.
    EXPECT_NEAR(segment.length(), 157.08, 0.05);
    EXPECT_EQ(segment.step_count(), 23); // ceil(157.08 / 7)
    // The requested 7 m is an upper bound: 157.08 / 7 = 22.4 is rounded up to 23 steps, and each
    // then shrinks to about 6.83 m so that they fill the length exactly.
    EXPECT_DOUBLE_EQ(segment.step(), segment.length() / 23);
    // There is one boundary more than there are steps. The check is an ASSERT because the lines
    // below read the first and last element.
    ASSERT_EQ(segment.parameters().size(), 24u);
    EXPECT_EQ(segment.parameters().front(), 0.0);
    EXPECT_EQ(segment.parameters().back(), 1.0);
    EXPECT_TRUE(std::is_sorted(segment.parameters().begin(), segment.parameters().end()));
    // each boundary lies one step further along the curve than the one before
    for (int i = 1; i < segment.step_count(); ++i)
    {
        EXPECT_NEAR(segment.ArcLength(0.0, segment.parameters()[i]), i * segment.step(), 0.001) << i;
    }
    // The overall heading belongs to the chord from start to end, with the sign turned: towards
    // (100, 0, 100) it is -pi / 4.
    EXPECT_NEAR(segment.heading(), -std::atan2(100.0, 100.0), 1e-12);
}

TEST(segment, positions_follow_the_cubic)
{
    quarter_circle const arc;
    TSegment segment(nullptr);
    arc.init(segment);

    for (int i = 0; i < 100; ++i)
    {
        // Dividing by 99 makes the 100 samples include both t = 0 and t = 1.
        double const t = i / 99.0;
        expect_near(segment.PointAt(t), arc.bernstein(t), 1e-9, "t " + std::to_string(t));
        expect_near(segment.Derivative(t), arc.bernstein_derivative(t), 1e-9, "t " + std::to_string(t));
    }

    // the distance along the cubic by fine chords, as a table of (distance, parameter)
    int const chords = 200000;
    // Entry i holds the distance covered up to t = i / chords. The entries grow with i, which
    // lower_bound below depends on.
    std::vector<double> distance(chords + 1, 0.0);
    for (int i = 1; i <= chords; ++i)
    {
        distance[i] =
            distance[i - 1] + glm::distance(arc.bernstein(double(i - 1) / chords), arc.bernstein(double(i) / chords));
    }
    auto parameter_at = [&](double s)
    {
        // Finds the first table entry that is not below s, so s lies between entries i - 1 and i.
        auto const upper = std::lower_bound(distance.begin(), distance.end(), s);
        // The lower limit of 1 keeps i - 1 valid when s is 0. The upper limit covers an s slightly
        // beyond the table, which can happen because the segment's length and the sum of chords
        // are computed differently.
        auto const i = std::clamp<long>(upper - distance.begin(), 1, chords);
        // Interpolates within the one chord: halfway between entries 4 and 5, i is 5, the fraction
        // 0.5 and the parameter 4.5 / 200000.
        double const fraction = (s - distance[i - 1]) / (distance[i] - distance[i - 1]);
        return (i - 1 + fraction) / chords;
    };

    for (int i = 0; i < 100; ++i)
    {
        double const s = i * segment.length() / 99.0;
        glm::dvec3 position, angles;
        segment.PositionAtDistance(s, position, angles);
        double const t = parameter_at(s);
        expect_near(position, arc.bernstein(t), 0.0015, "distance " + std::to_string(s));
        auto const direction = arc.bernstein_derivative(t);
        // The heading starts at 0 along +z and falls to -pi / 2 when the curve points along +x.
        EXPECT_NEAR(angles.z, -std::atan2(direction.x, direction.z), 1e-4) << s;
        EXPECT_NEAR(angles.y, 0.0, 1e-12) << s;
        EXPECT_EQ(angles.x, 0.0) << s;
    }
}

TEST(segment, straight_pieces_map_distance_evenly)
{
    segment_settings keep;
    // The rolls of 4 and -2 degrees used below would lift the ends if this were on, and the
    // expected points on the chord would no longer hold.
    Global.rollfix = false;
    // The chord is (3, 4, 50) and about 50.25 m long, just over five steps of 10 m, so rounding up
    // gives 6.
    glm::dvec3 const start(10.0, 5.0, -3.0), end(13.0, 9.0, 47.0);
    auto const chord = end - start;
    double const third = 1.0 / 3.0;

    struct
    {
        char const* name;
        bool straight_form; // InitStraight, evaluated as a curve; else Init without the curve flag
    } const cases[] = {{"InitStraight", true}, {"Init without curve", false}};
    for (auto const& c : cases)
    {
        SCOPED_TRACE(c.name);
        TSegment segment(nullptr);
        if (c.straight_form)
        {
            segment.InitStraight(start, end, 10.0, 4.f, -2.f);
        }
        else
        {
            // With the control points at the thirds of the chord the cubic runs evenly, so equal
            // shares of t are equal shares of distance, as on the straight line.
            segment.Init(start, start + third * chord, end - third * chord, end, 10.0, 4.f, -2.f, false);
        }
        // InitStraight reports a curve although its shape is straight; a caller can't use
        // is_curve() to tell whether the piece bends.
        EXPECT_EQ(segment.is_curve(), c.straight_form);
        double const length = segment.length();
        EXPECT_NEAR(length, glm::length(chord), 1e-9);
        EXPECT_EQ(segment.step_count(), 6);
        // The pitch divides the rise by the full length, not by the horizontal run: atan2(4,
        // 50.25), about 0.0794 rad.
        EXPECT_NEAR(segment.pitch(), std::atan2(chord.y, length), 1e-12);

        // The samples end at 50.0 m, since 50.5 is past the length; the end point itself is not
        // among them.
        for (double s = 0.0; s <= length; s += 0.5)
        {
            EXPECT_NEAR(segment.ParameterAtDistance(s) * length, s, 1e-3) << s;
            glm::dvec3 position, angles;
            segment.PositionAtDistance(s, position, angles);
            expect_near(position, start + s / length * chord, 1e-3, "distance " + std::to_string(s));
            EXPECT_NEAR(angles.y, std::atan2(chord.y, length), 1e-9) << s;
            EXPECT_NEAR(angles.z, -std::atan2(chord.x, chord.z), 1e-9) << s;
        }
        // at distance 0: the start point and the start roll
        glm::dvec3 position, angles;
        segment.PositionAtDistance(0.0, position, angles);
        expect_near(position, start, 1e-9, "start");
        EXPECT_FLOAT_EQ(float(angles.x), segment.roll_start());
        // Rolls go in as degrees and are kept as radians: 4 degrees become about 0.0698.
        EXPECT_FLOAT_EQ(segment.roll_start(), 4.f * 0.017453292519943295f);
        EXPECT_FLOAT_EQ(segment.roll_end(), -2.f * 0.017453292519943295f);
    }
}

TEST(segment, rollfix_raises_canted_ends)
{
    segment_settings keep;
    // The expected lift for a 10 degree roll: 0.75 * 0.1736 = 0.1302.
    double const lift = 0.75 * std::sin(10.0 * 0.017453292519943295); // 0.1302 m
    ASSERT_NEAR(lift, 0.1302, 5e-5);
    glm::dvec3 const start(0.0, 1.0, 0.0), control_out(0.0, 1.0, 10.0), control_in(0.0, 1.0, 20.0), end(0.0, 1.0, 30.0);

    struct
    {
        char const* name;
        bool rollfix;
        bool curve;
        float roll_start, roll_end;
        // Expected rise of each end. A negative roll lifts as much as a positive one, so only the
        // size of the roll counts.
        double start_lift, end_lift;
        // The owner is told of the lift at the start point only: a roll at the end alone raises
        // that end but leaves this at 0, and two rolled ends still give 1.
        std::size_t owner_raises;
    } const cases[] = {
        {"start roll", true, true, 10.f, 0.f, lift, 0.0, 1},
        {"end roll only", true, true, 0.f, 10.f, 0.0, lift, 0},
        {"both ends, negative roll", true, true, 10.f, -10.f, lift, lift, 1},
        {"straight evaluation", true, false, -10.f, 10.f, lift, lift, 1},
        {"rollfix off", false, true, 10.f, 10.f, 0.0, 0.0, 0},
    };
    for (auto const& c : cases)
    {
        SCOPED_TRACE(c.name);
        Global.rollfix = c.rollfix;
        fake_owner owner;
        TSegment segment(&owner);
        EXPECT_TRUE(segment.Init(start, control_out, control_in, end, 10.0, c.roll_start, c.roll_end, c.curve));
        EXPECT_NEAR(segment.start_point().y, 1.0 + c.start_lift, 1e-7);
        EXPECT_NEAR(segment.end_point().y, 1.0 + c.end_lift, 1e-7);
        // the control points move with their ends only when they shape the curve
        EXPECT_NEAR(segment.control_out().y, 1.0 + (c.curve ? c.start_lift : 0.0), 1e-7);
        EXPECT_NEAR(segment.control_in().y, 1.0 + (c.curve ? c.end_lift : 0.0), 1e-7);
        ASSERT_EQ(owner.raises.size(), c.owner_raises);
        if (c.owner_raises == 1)
        {
            // The amount passed on is the rise in metres, the same value as start_lift, and not an
            // absolute height.
            EXPECT_NEAR(owner.raises[0], 0.1302, 5e-5);
        }
        // The pitch follows the ends after lifting: with a start roll only, the level 30 m piece
        // slopes down by 0.1302 m, about -0.0043 rad.
        EXPECT_NEAR(segment.pitch(), std::atan2(c.end_lift - c.start_lift, segment.length()), 1e-9);
    }
}

TEST(segment, switch_steps_depend_on_fidelity_only)
{
    segment_settings keep;
    struct
    {
        float fidelity;
        bool is_switch;
        double length;
        // A switch gets 6 steps per unit of fidelity, so 2.5 gives 15 for 30 m just as 1 gives 6
        // for 300 m. A plain piece ignores the fidelity: 35 m in steps of 10 m rounds up to 4.
        int steps;
    } const cases[] = {
        {1.f, true, 30.0, 6},   {1.f, true, 300.0, 6},  {4.f, true, 30.0, 24},
        {4.f, true, 300.0, 24}, {2.5f, true, 30.0, 15}, {4.f, false, 35.0, 4},
    };
    for (auto const& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.fidelity) + (c.is_switch ? " switch " : " plain ") + std::to_string(c.length));
        Global.splinefidelity = c.fidelity;
        fake_owner owner("switch", c.is_switch);
        TSegment segment(&owner);
        segment.InitStraight({0.0, 0.0, 0.0}, {0.0, 0.0, c.length}, 10.0, 0.f, 0.f);
        EXPECT_EQ(segment.step_count(), c.steps);
        EXPECT_EQ(segment.parameters().size(), std::size_t(c.steps) + 1);
        // The fixed count means the step length of a switch follows from its length: 30 m in 6
        // steps makes 5 m, 300 m makes 50 m.
        EXPECT_DOUBLE_EQ(segment.step(), segment.length() / c.steps);
    }
}

TEST(segment, tiny_segments_get_a_length_and_stay_finite)
{
    segment_settings keep;
    Global.rollfix = false;
    glm::dvec3 const here(1.0, 2.0, 3.0);
    glm::dvec3 const near_by = here + glm::dvec3(0.03, 0.0, 0.025); // under 5 cm away

    struct
    {
        char const* name;
        glm::dvec3 control_out, control_in, end;
        bool curve;
        bool is_switch;
        // The substitute length of 0.01 m fits into one step of 10 m, while a switch keeps its 6
        // steps at fidelity 1.
        int steps;
    } const cases[] = {
        {"four centimetres", here + (near_by - here) / 3.0, near_by - (near_by - here) / 3.0, near_by, true, false, 1},
        {"all points alike", here, here, here, true, false, 1},
        {"all alike, straight evaluation", here, here, here, false, false, 1},
        {"all alike, switch", here, here, here, true, true, 6},
    };
    for (auto const& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The log has to be listened to before Init, as the warning is written during set-up.
        log_lines log;
        fake_owner owner("tiny", c.is_switch);
        TSegment segment(&owner);
        segment.Init(here, c.control_out, c.control_in, c.end, 10.0, 3.f, 3.f, c.curve);
        // The substitute value replaces short lengths as well as zero: the first case really
        // measures about 0.039 m and still ends up at 0.01.
        EXPECT_EQ(segment.length(), 0.01);
        EXPECT_EQ(segment.step_count(), c.steps);
        auto const lines = log.take();
        // The warning names the owner and the start point with two decimals, and it must appear
        // exactly once for each segment.
        EXPECT_EQ(std::count(lines.begin(), lines.end(),
                             "Bad track: zero length spline \"tiny\" (location: 1.00, 2.00, 3.00)"),
                  1);
        EXPECT_EQ(log.count_starting_with("Bad track: shape"), 0u);

        for (double p : segment.parameters())
        {
            EXPECT_TRUE(std::isfinite(p));
        }
        EXPECT_TRUE(std::isfinite(segment.pitch()));
        EXPECT_TRUE(std::isfinite(segment.heading()));
        // The start, the middle and the end of the substitute length. With all points alike the
        // derivative is zero everywhere, so a plain normalisation or division by it would give
        // NaN.
        for (double s : {0.0, 0.005, 0.01})
        {
            glm::dvec3 position, angles;
            segment.PositionAtDistance(s, position, angles);
            EXPECT_TRUE(finite(glm::vec3(position)) && finite(glm::vec3(angles))) << s;
            EXPECT_TRUE(std::isfinite(segment.ParameterAtDistance(s))) << s;
        }
        gfx::vertex_array strip;
        EXPECT_TRUE(segment.RenderLoft(strip, here, flat_profile, false, 4.f, 1.f, 0, 0, 0.f, 0.f, nullptr, true));
        // Each step gives four vertices: two profile points, each at the start and at the end of
        // the step.
        EXPECT_EQ(strip.size(), std::size_t(c.steps) * 4);
        EXPECT_TRUE(finite(strip));
        gfx::vertex_array lines_out;
        segment.MapPolyline(lines_out, 0.5f);
        EXPECT_TRUE(finite(lines_out));
        EXPECT_TRUE(finite(segment.NearestPoint(here + glm::dvec3(1.0), 1.f)));
    }
}

TEST(segment, loft_covers_the_whole_length)
{
    quarter_circle const arc;
    TSegment segment(nullptr);
    arc.init(segment);
    int const steps = segment.step_count();
    float const texture_length = 10.f; // longer than a step
    // Vertices come out relative to this point, so every expected position below subtracts it.
    glm::dvec3 const origin(10.0, 0.0, 20.0);

    gfx::vertex_array strip;
    // The step range 0, 0 stands for the whole segment.
    ASSERT_TRUE(
        segment.RenderLoft(strip, origin, flat_profile, false, texture_length, 1.f, 0, 0, 0.f, 0.f, nullptr, true));
    ASSERT_EQ(strip.size(), std::size_t(steps) * 4);

    // start, end, start, end: profile point 0 then point 1 of each step
    // heading +z at the start, so the profile's positive side lies towards -x
    expect_near(glm::dvec3(strip[0].position), glm::dvec3(-0.5, 0.0, 0.0) - origin, 1e-5, "first vertex");
    expect_near(glm::dvec3(strip[2].position), glm::dvec3(0.5, 0.0, 0.0) - origin, 1e-5, "second point");
    expect_near(glm::dvec3(strip[0].normal), glm::dvec3(0.0, 1.0, 0.0), 1e-6, "normal");
    EXPECT_EQ(strip[0].texture.x, 0.f);
    EXPECT_EQ(strip[2].texture.x, 1.f);
    // The loft leaves the tangents at zero.
    EXPECT_EQ(strip[0].tangent, glm::vec4(0.f));

    // v: 0 at the start of the first step, -step / span at its end, and the next step goes on from there plus 1
    float const span = texture_length;
    EXPECT_EQ(strip[0].texture.y, 0.f);
    EXPECT_FLOAT_EQ(strip[1].texture.y, float(-segment.step() / span));
    // With a step of 6.83 m and a 10 m texture, v runs from 0 to -0.683 and the next step starts
    // at 0.317. A jump by a whole 1 shows the same spot of a repeating texture, so no seam
    // appears.
    EXPECT_FLOAT_EQ(strip[4].texture.y, strip[1].texture.y + 1.f);

    // the steps add up to the segment's length and the last one ends at its end point
    double covered = 0.0;
    for (int i = 0; i < steps; ++i)
    {
        // Takes the difference within one step only, so the jumps by 1 between steps do not enter
        // the sum.
        covered += (double(strip[4 * i].texture.y) - strip[4 * i + 1].texture.y) * span;
        EXPECT_EQ(strip[4 * i].texture.y, strip[4 * i + 2].texture.y);
    }
    EXPECT_NEAR(covered, segment.length(), 1e-4);
    // Vertices 4 * steps - 3 and 4 * steps - 1 are the end vertices of the last step, 89 and 91 of
    // 92 here. They lie half a metre to either side, so their mean is on the centre line.
    auto const last_centre =
        (glm::dvec3(strip[4 * steps - 3].position) + glm::dvec3(strip[4 * steps - 1].position)) / 2.0;
    expect_near(last_centre, arc.end - origin, 1e-4, "end point");
    // at the end the curve heads +x, so the side points towards +z
    expect_near(glm::dvec3(strip[4 * steps - 3].position), arc.end - origin + glm::dvec3(0.0, 0.0, 0.5), 1e-4,
                "last vertex of point 0");
    EXPECT_TRUE(finite(strip));

    // a profile point without a normal and a texture without length give zeros, not NaN
    gfx::vertex_array const bare{profile_point(0.5f, 0.f, 0.f, 0.f, 0.f)};
    gfx::vertex_array degenerate;
    // A zero normal and a zero texture length would both lead to a division by zero unless
    // handled.
    ASSERT_TRUE(segment.RenderLoft(degenerate, origin, bare, false, 0.f, 1.f, 0, 0, 0.f, 0.f, nullptr, true));
    ASSERT_EQ(degenerate.size(), std::size_t(steps) * 2);
    EXPECT_TRUE(finite(degenerate));
    EXPECT_EQ(degenerate[1].normal, glm::vec3(0.f));
    EXPECT_EQ(degenerate.back().texture.y, 0.f);

    // the render flag off appends nothing
    gfx::vertex_array none;
    // Returns true all the same: not drawing is no failure, unlike lofting a segment that was
    // never set up.
    EXPECT_TRUE(segment.RenderLoft(none, origin, flat_profile, false, 4.f, 1.f, 0, 0, 0.f, 0.f, nullptr, false));
    EXPECT_TRUE(none.empty());
}

TEST(segment, transition_blends_offsets_and_collects_points)
{
    TSegment segment(nullptr);
    segment.InitStraight({0.0, 0.0, 0.0}, {0.0, 0.0, 40.0}, 10.0, 0.f, 0.f);
    ASSERT_EQ(segment.step_count(), 4);
    // one profile point whose start cross-section blends into its end one
    gfx::vertex_array const blend{profile_point(1.f, 0.f, 1.f, 0.f, 0.f), profile_point(2.f, 1.f, 0.f, 1.f, 1.f)};

    // The whole segment yields five points, so six slots leave one free and the cursor's position
    // shows that nothing extra was written.
    glm::vec3 storage[6];
    segment_point_cursor cursor{storage, storage + 6};
    gfx::vertex_array strip;
    // Steps 1 and 2 are lofted, up to boundary 3, so the strip runs from 10 m to 30 m and the
    // blend is spread over that range, not over the segment.
    ASSERT_TRUE(segment.RenderLoft(strip, {}, blend, true, 4.f, 1.f, 1, 3, 0.2f, 0.4f, &cursor, true));
    ASSERT_EQ(strip.size(), 4u);
    // fractions 0, 0.5 and 1 over steps 1..3; x = (1 - f)(1 - 0.2) + f (2 - 0.4); the side is -x
    expect_near(glm::dvec3(strip[0].position), {-0.8, 0.0, 10.0}, 1e-5, "step 1 start");
    // Halfway, x is 0.5 * 0.8 + 0.5 * 1.6 = 1.2 and y is 0.5 * 0 + 0.5 * 1 = 0.5.
    expect_near(glm::dvec3(strip[1].position), {-1.2, 0.5, 20.0}, 1e-5, "step 1 end");
    expect_near(glm::dvec3(strip[2].position), {-1.2, 0.5, 20.0}, 1e-5, "step 2 start");
    expect_near(glm::dvec3(strip[3].position), {-1.6, 1.0, 30.0}, 1e-5, "step 2 end");
    // The mean of (1, 0) and (0, 1) is shorter than 1, so the blended normal has to be normalised
    // again, which gives sqrt(0.5) on both axes.
    expect_near(glm::dvec3(strip[1].normal), {-std::sqrt(0.5), std::sqrt(0.5), 0.0}, 1e-6, "blended normal");
    EXPECT_FLOAT_EQ(strip[1].texture.x, 0.5f);
    EXPECT_FLOAT_EQ(strip[3].texture.x, 1.f);
    // point 0 at each step start; the range stops short of the segment's end, so no end point
    ASSERT_EQ(cursor.next, storage + 2);
    expect_near(glm::dvec3(storage[0]), {-0.8, 0.0, 10.0}, 1e-5, "collected 0");
    expect_near(glm::dvec3(storage[1]), {-1.2, 0.5, 20.0}, 1e-5, "collected 1");

    // the whole segment adds its end point as well, and the collection keeps going where it stopped
    segment_point_cursor whole{storage, storage + 6};
    ASSERT_TRUE(segment.RenderLoft(strip, {}, blend, true, 4.f, 1.f, 0, 0, 0.f, 0.f, &whole, false));
    EXPECT_EQ(strip.size(), 4u); // render off
    // Four step starts and the end point. The points are collected although nothing is drawn, so
    // the two outputs do not depend on each other.
    ASSERT_EQ(whole.next, storage + 5);
    expect_near(glm::dvec3(storage[4]), {-2.0, 1.0, 40.0}, 1e-5, "end point");

    // full storage takes no more; outside transition mode nothing is collected
    glm::vec3 small[2];
    segment_point_cursor bounded{small, small + 2};
    segment.RenderLoft(strip, {}, blend, true, 4.f, 1.f, 0, 0, 0.f, 0.f, &bounded, false);
    // Five points were on offer; the third and later ones are dropped without writing past the
    // storage.
    EXPECT_EQ(bounded.next, small + 2);
    segment_point_cursor plain{storage, storage + 6};
    segment.RenderLoft(strip, {}, blend, false, 4.f, 1.f, 0, 0, 0.f, 0.f, &plain, true);
    EXPECT_EQ(plain.next, storage);
    // Without blending both entries count as ordinary profile points: 4 steps * 2 points * 2 ends
    // = 16 vertices, added to the 4 already there.
    EXPECT_EQ(strip.size(), 4u + 4 * 2 * 2);
}

TEST(segment, nearest_point_and_map_lines)
{
    TSegment segment(nullptr);
    segment.InitStraight({1.0, 2.0, 3.0}, {1.0, 2.0, 43.0}, 10.0, 0.f, 0.f);
    ASSERT_EQ(segment.step_count(), 4);

    // The answer lies half a metre along the line, so it isn't tied to whole metres from the
    // start.
    auto const beside = segment.NearestPoint({6.0, 2.0, 3.5}, 1.f);
    expect_near(glm::dvec3(beside), {1.0, 2.0, 3.5}, 1e-5, "beside the first metre");
    // Beyond the end the result stops at the end point instead of following the line further.
    auto const past = segment.NearestPoint({1.0, 7.0, 60.0}, 1.f);
    expect_near(glm::dvec3(past), {1.0, 2.0, 43.0}, 1e-5, "past the end");
    EXPECT_EQ(TSegment(nullptr).NearestPoint({1.0, 2.0, 3.0}, 1.f), glm::vec3(0.f)); // not set up

    // density 0.5: chords of two steps, then the closing pair at the end point
    gfx::vertex_array lines;
    segment.MapPolyline(lines, 0.5f);
    // Vertices form pairs, one for each line: 4 steps * 0.5 = 2 chords make four, and the closing
    // pair, both at z = 43, makes six.
    ASSERT_EQ(lines.size(), 6u);
    std::vector<double> const z{3.0, 23.0, 23.0, 43.0, 43.0, 43.0};
    for (std::size_t i = 0; i < lines.size(); ++i)
    {
        expect_near(glm::dvec3(lines[i].position), {1.0, 2.0, z[i]}, 1e-4, "line vertex " + std::to_string(i));
        EXPECT_EQ(lines[i].normal, glm::vec3(0.f));
    }
}

TEST(segment, point_set_reads_with_the_origin)
{
    // Semicolons and the tab separate values just as spaces do.
    cParser input("1 2 3 5 0 0 10; 0 0 -10\t4 5 30 -5 300 endtrack", cParser::buffer_TEXT);
    segment_data record;
    // The origin is added to the two points only: start z becomes 3 + 200 = 203. The control
    // vectors are offsets from their ends, so shifting them would bend the curve.
    read_segment_data(record, input, {100.0, 0.0, 200.0});
    expect_near(record.start, {101.0, 2.0, 203.0}, 0.0, "start");
    EXPECT_EQ(record.roll_1, 5.f);
    expect_near(record.control_vector_1, {0.0, 0.0, 10.0}, 0.0, "control vector 1");
    expect_near(record.control_vector_2, {0.0, 0.0, -10.0}, 0.0, "control vector 2");
    expect_near(record.end, {104.0, 5.0, 230.0}, 0.0, "end");
    EXPECT_EQ(record.roll_2, -5.f);
    EXPECT_EQ(record.radius, 300.f);
    // Reading stops right after the radius and leaves the next word for the caller.
    EXPECT_EQ(input.readString(), "endtrack");
}
