/*
 * Builds the shape of one piece of track from four points, then measures it, finds points on it
 * and sweeps profiles along it. Init must run first: it fixes the points, then the arc length, the
 * polynomial, the length and the step table, each stage using earlier ones. The queries are const
 * and read what it stored. Distances become curve parameters through ParameterAtDistance, while
 * RenderLoft takes its parameters from the finished table.
 */
#include "track/segment.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/globals.h"
#include "core/log.h"
#include "core/parser.h"
#include "core/utilities.h"

namespace
{

constexpr double degrees_to_radians = 0.017453292519943295;
// how far a non-zero roll lifts its end of the segment: the rail half-gauge, roughly
constexpr double roll_lift_arm = 0.75;
// the Newton search for a parameter stops once the arc length is this close, in metres
constexpr double distance_tolerance = 0.001;
constexpr int max_corrections = 10;

// A count of steps or chords from a double that may be out of the range of int.
int to_count(double value)
{
    // Written as a negation so that NaN gives 0 too; casting NaN or too large a value to int is
    // undefined.
    if (!(value >= 0.0))
    {
        return 0;
    }
    return static_cast<int>(std::min(value, static_cast<double>(std::numeric_limits<int>::max())));
}

// The unit vector, or zero for a zero vector.
glm::vec3 normalise_or_zero(glm::vec3 const& vector)
{
    auto const length = glm::length(vector);
    return length > 0.f ? vector / length : glm::vec3(0.f);
}

float read_float(cParser& input)
{
    float value = 0.f;
    input.fetchTokens(1, true, "\n\r\t ;");
    input.takeFloat(value);
    return value;
}

} // namespace

// The origin moves both ends but not the control vectors, which are relative to them, so the shape
// stays the same. The reads follow the order of the text and cannot be swapped.
void read_segment_data(segment_data& record, cParser& input, glm::dvec3 const& origin)
{
    record.start = parser_read_dvec3(input) + origin;
    record.roll_1 = read_float(input);
    record.control_vector_1 = parser_read_dvec3(input);
    record.control_vector_2 = parser_read_dvec3(input);
    record.end = parser_read_dvec3(input) + origin;
    record.roll_2 = read_float(input);
    record.radius = read_float(input);
}

TSegment::TSegment(segment_owner* owner) : m_owner(owner) {}

// Reads m_start_point, so Init has to store the point before it builds a message.
std::string TSegment::owner_text() const
{
    static std::string const none;
    return "\"" + (m_owner != nullptr ? m_owner->owner_name() : none) +
           "\" (location: " + location_to_string(m_start_point) + ")";
}

bool TSegment::Init(glm::dvec3 const& start, glm::dvec3 const& control_out, glm::dvec3 const& control_in,
                    glm::dvec3 const& end, double step, float roll_start, float roll_end, bool curve)
{
    m_start_point = start;
    m_control_out = control_out;
    m_control_in = control_in;
    m_end_point = end;
    m_roll_start = static_cast<float>(roll_start * degrees_to_radians);
    m_roll_end = static_cast<float>(roll_end * degrees_to_radians);
    m_is_curve = curve;

    if (Global.rollfix)
    {
        // a canted end lifts the outer rail; the point is raised so that the inner one stays at its height
        if (m_roll_start != 0.f)
        {
            // Roll to either side lifts, hence the absolute value: 6 degrees give 0.1045 * 0.75,
            // about 0.078 m. The control point next to the end rises by the same amount, which
            // keeps the direction of the curve there.
            auto const lift = std::abs(std::sin(m_roll_start) * roll_lift_arm);
            m_start_point.y += lift;
            if (m_is_curve)
            {
                m_control_out.y += lift;
            }
            if (m_owner != nullptr)
            {
                m_owner->RaiseBed(static_cast<float>(lift));
            }
        }
        if (m_roll_end != 0.f)
        {
            // Each end rises by its own amount, so a segment rolled at one end only gains a slope.
            // The owner is told of the lift at the start alone.
            auto const lift = std::abs(std::sin(m_roll_end) * roll_lift_arm);
            m_end_point.y += lift;
            if (m_is_curve)
            {
                m_control_in.y += lift;
            }
        }
    }

    auto const chord = m_end_point - m_start_point;
    m_heading = -std::atan2(chord.x, chord.z);
    // the points are final: the whole curve's length, which every search for a parameter starts from
    m_arc_length = ArcLength(0.0, 1.0);

    if (m_is_curve)
    {
        // Each coefficient uses the ones above it. Four points at 0, 1, 2 and 3 give c = 3, b = 0
        // and a = 0, an even motion from 0 to 3. PolylineLength evaluates this polynomial, so it
        // has to come last.
        m_coeff_c = 3.0 * (m_control_out - m_start_point);
        m_coeff_b = 3.0 * (m_control_in - m_control_out) - m_coeff_c;
        m_coeff_a = m_end_point - m_start_point - m_coeff_c - m_coeff_b;
        m_length = PolylineLength();
    }
    else
    {
        m_length = glm::length(chord);
    }
    // The length is a divisor below and in other methods, so it must end up positive; the negation
    // also catches NaN.
    if (!(m_length > 0.0))
    {
        write_error_log("Bad track: zero length spline " + owner_text(), log_type::generic);
        m_length = 0.01;
    }
    m_pitch = std::atan2(chord.y, m_length);

    if (m_owner != nullptr && m_owner->is_switch())
    {
        m_step_count = to_count(6.0 * Global.splinefidelity);
    }
    else
    {
        // Rounded up, so that no step is longer than asked: 25 m at a step of 10 m gives 3 steps
        // of 8.33 m.
        m_step_count = step > 0.0 ? to_count(std::ceil(m_length / step)) : 1;
    }
    // one step at least
    m_step_count = std::max(m_step_count, 1);
    m_step = m_length / m_step_count;

    m_parameters.assign(static_cast<std::size_t>(m_step_count) + 1, 0.0);
    for (int i = 1; i < m_step_count; ++i)
    {
        m_parameters[i] = ParameterAtDistance(i * m_step);
    }
    // Set rather than searched: a curve's m_length is a sum of chords while the search uses the
    // integrated length, so a searched value could miss the end slightly.
    m_parameters.back() = 1.0;
    return true;
}

bool TSegment::InitStraight(glm::dvec3 const& start, glm::dvec3 const& end, double step, float roll_start,
                            float roll_end)
{
    // Control points at the thirds make the cubic linear in t, so distance grows evenly and the
    // first guess in ParameterAtDistance fits. A roll lift in Init moves an end together with its
    // control point and can bend the height a little.
    auto const third = (end - start) / 3.0;
    return Init(start, start + third, end - third, end, step, roll_start, roll_end, true);
}

glm::dvec3 TSegment::PointAt(double t) const
{
    // Init computes the coefficients for curves only, so a straight line is interpolated between
    // its ends instead.
    if (m_is_curve)
    {
        return ((m_coeff_a * t + m_coeff_b) * t + m_coeff_c) * t + m_start_point;
    }
    return (1.0 - t) * m_start_point + t * m_end_point;
}

// Works from the four points, not the coefficients, which lets Init integrate the length before
// the coefficients exist. It ignores the curve flag, so the control points count for a straight
// line as well.
glm::dvec3 TSegment::Derivative(double t) const
{
    auto const s = 1.0 - t;
    return 3.0 * (s * s * (m_control_out - m_start_point) + 2.0 * t * s * (m_control_in - m_control_out) +
                  t * t * (m_end_point - m_control_in));
}

glm::dvec3 TSegment::Direction(double t, double dt) const
{
    // Near an end one of the two sample points would fall outside the segment, so the control
    // vector gives the tangent. It is zero when the control point coincides with the end;
    // loft_frame has a fallback for that.
    if (t - dt <= 0.0)
    {
        return m_control_out - m_start_point;
    }
    if (t + dt >= 1.0)
    {
        return m_end_point - m_control_in;
    }
    return PointAt(t + dt) - PointAt(t - dt);
}

double TSegment::PolylineLength() const
{
    // chords of about 5 cm, along the polynomial whatever the curve flag
    auto const count = to_count(20.0 * glm::distance(m_start_point, m_end_point));
    auto polynomial = [this](double t) { return ((m_coeff_a * t + m_coeff_b) * t + m_coeff_c) * t + m_start_point; };
    double length = 0.0;
    auto previous = m_start_point;
    // The chord count follows the straight distance between the ends, so 10 m gives 200 chords.
    // The last fraction is exactly 1. Ends less than 5 cm apart give no chords and a length of 0.
    for (int i = 1; i <= count; ++i)
    {
        auto const point = polynomial(static_cast<double>(i) / count);
        length += glm::distance(previous, point);
        previous = point;
    }
    return length;
}

double TSegment::ArcLength(double t1, double t2) const
{
    // Romberg integration of the speed along the curve, four refinements (17 evaluations)
    constexpr int rounds = 4;
    auto speed = [this](double t) { return glm::length(Derivative(t)); };
    double table[rounds + 1][rounds + 1] = {};
    double width = t2 - t1;
    table[0][0] = width / 2.0 * (speed(t1) + speed(t2));
    int intervals = 1;
    for (int k = 1; k <= rounds; ++k)
    {
        // Column 0 holds trapezoid sums over 1, 2, 4, 8 and 16 intervals. A row adds only the new
        // midpoints to the sum above it, so no speed is computed twice: 2 + 1 + 2 + 4 + 8
        // evaluations.
        double midpoints = 0.0;
        for (int j = 1; j <= intervals; ++j)
        {
            midpoints += speed(t1 + (j - 0.5) * width);
        }
        table[k][0] = (table[k - 1][0] + width * midpoints) / 2.0;
        width /= 2.0;
        intervals *= 2;
        double power = 1.0;
        for (int m = 1; m <= k; ++m)
        {
            power *= 4.0;
            // Combines two neighbouring estimates to cancel the next error term, with power at 4,
            // 16, 64 and 256. A constant speed of 3 over 0 to 1 stays 3 throughout: (4 * 3 - 3) /
            // 3 = 3.
            table[k][m] = (power * table[k][m - 1] - table[k - 1][m - 1]) / (power - 1.0);
        }
    }
    return table[rounds][rounds];
}

double TSegment::ParameterAtDistance(double distance) const
{
    auto const total = m_arc_length;
    if (!(total > 0.0))
    {
        // all four points coincide: every parameter gives the same point
        return m_length > 0.0 ? std::clamp(distance / m_length, 0.0, 1.0) : 0.0;
    }
    // The first guess assumes even speed. Arc length grows with t at the rate of the speed, so
    // error / speed is the Newton step: for 5 m of 20 m, t starts at 0.25; if the arc there
    // measures 5.4 m at a speed of 20, t becomes 0.23.
    double t = distance / total;
    for (int corrections = 0;; ++corrections)
    {
        auto const error = ArcLength(0.0, t) - distance;
        if (std::abs(error) < distance_tolerance)
        {
            return t;
        }
        auto const speed = glm::length(Derivative(t));
        // Comes after the length check, so the tenth correction is still checked. A speed of 0
        // cannot be divided by; in both cases the last t is returned after logging an error.
        if (corrections == max_corrections || !(speed > 0.0))
        {
            break;
        }
        t -= error / speed;
    }
    write_error_log("Bad track: shape estimation failed for spline " + owner_text(), log_type::generic);
    return t;
}

void TSegment::PositionAtDistance(double distance, glm::dvec3& position, glm::dvec3& angles) const
{
    if (m_is_curve)
    {
        auto const t = ParameterAtDistance(distance);
        position = PointAt(t);
        auto const derivative = Derivative(t);
        // Roll is interpolated over the curve parameter, not over the distance, so on an unevenly
        // paced curve half the distance need not mean half the roll.
        angles.x = (1.0 - t) * m_roll_start + t * m_roll_end;
        angles.y = std::atan2(derivative.y, glm::length(derivative));
        angles.z = -std::atan2(derivative.x, derivative.z);
        return;
    }
    auto const t = distance / m_length;
    position = PointAt(t);
    angles.x = (1.0 - t) * m_roll_start + t * m_roll_end;
    angles.y = m_pitch;
    angles.z = m_heading;
}

void TSegment::loft_frame(int i, glm::dvec3 const& origin, float dt, glm::vec3& position, glm::vec3& side) const
{
    // The table entry is rounded to float first; 0 and 1 survive that exactly, so both ends stay
    // in place.
    auto const t = static_cast<double>(static_cast<float>(m_parameters[i]));
    position = glm::vec3(PointAt(t) - origin);
    auto const direction = Direction(t, dt);
    // The horizontal perpendicular of the direction: heading along +z, it points to -x. Height is
    // left out, so a slope does not tilt the profile sideways.
    glm::dvec3 across(-direction.z, 0.0, direction.x);
    if (across.x == 0.0 && across.z == 0.0)
    {
        across = m_end_point - m_start_point;
        if (across == glm::dvec3(0.0))
        {
            // a segment without extent: the side of its heading
            across = glm::dvec3(-std::cos(m_heading), 0.0, -std::sin(m_heading));
        }
    }
    side = glm::vec3(glm::normalize(across));
}

bool TSegment::RenderLoft(gfx::vertex_array& output, glm::dvec3 const& origin, gfx::vertex_array const& profile,
                          bool transition, float texture_length, float texture_scale, int first_step, int last_step,
                          float offset_start, float offset_end, segment_point_cursor* points, bool render) const
{
    if (m_parameters.empty())
    {
        return false;
    }
    auto const count = transition ? profile.size() / 2 : profile.size();
    auto const texture_span = static_cast<float>(texture_length * texture_scale);
    // About 10 cm along the curve to each side, in parameter units: 0.005 for 20 m.
    auto const dt = static_cast<float>(0.1 / m_length);

    int const last = std::min(last_step != 0 ? last_step : m_step_count, m_step_count);
    int const first = std::max(first_step, 0);
    int const steps = last - first;
    auto const end_distance = last * m_length / m_step_count;
    float blend_start = 0.f;
    double v = 1.0;

    // the vertex of profile point j at a step boundary, blended by the fraction
    auto place = [&](std::size_t j, glm::vec3 const& position, glm::vec3 const& side, float fraction, float texture_v)
    {
        auto const& a = profile[j];
        // Without a transition b is a, and the blend changes just the sideways offset: with
        // offsets 0 and 0.2, a point at x = 0.05 lies at -0.05 halfway along.
        auto const& b = transition ? profile[j + count] : a;
        auto const keep = 1.f - fraction;
        auto const x = keep * (a.position.x - offset_start) + fraction * (b.position.x - offset_end);
        auto const y = keep * a.position.y + fraction * b.position.y;
        auto const nx = keep * a.normal.x + fraction * b.normal.x;
        auto const ny = keep * a.normal.y + fraction * b.normal.y;
        auto const u = (keep * a.texture.x + fraction * b.texture.x) / texture_scale;
        gfx::basic_vertex vertex;
        vertex.position = position + x * side + glm::vec3(0.f, y, 0.f);
        // Opposite normals can cancel out within a blend, so the sum may be a zero vector.
        vertex.normal = normalise_or_zero(nx * side + glm::vec3(0.f, ny, 0.f));
        vertex.texture = {u, texture_v};
        return vertex;
    };
    auto collect = [&](gfx::basic_vertex const& vertex)
    {
        if (points != nullptr && points->next != nullptr && points->next != points->end)
        {
            *points->next++ = vertex.position;
        }
    };

    glm::vec3 start_position, start_side;
    if (steps > 0)
    {
        loft_frame(first, origin, dt, start_position, start_side);
    }
    for (int i = first; i < last; ++i)
    {
        bool const final_step = (i + 1 == last);
        auto const step_length = final_step ? end_distance - i * m_step : m_step;
        // The blend counts from the first step of the range: steps 2 to 6 end at 0.25, 0.5, 0.75
        // and exactly 1.
        auto const blend_end = final_step ? 1.f : static_cast<float>(i + 1 - first) / steps;
        // Keeps v small by dropping whole repeats at each step. With 5 m steps and a 4 m texture,
        // v runs from 0 to -1.25, then from 0.75 to -0.5. Neighbouring steps may thus differ in v
        // at their common boundary, which is why they do not share vertices.
        auto v_start = v - std::trunc(v);
        if (v_start < 0.0)
        {
            v_start += 1.0;
        }
        // a texture without length repeats nowhere: v stays put
        auto const v_end = texture_span != 0.f ? v_start - step_length / texture_span : v_start;
        v = v_end;

        glm::vec3 end_position, end_side;
        loft_frame(i + 1, origin, dt, end_position, end_side);

        if (transition && count > 0)
        {
            collect(place(0, start_position, start_side, blend_start, static_cast<float>(v_start)));
            // The end point is added only at the end of the whole segment, so ranges that meet do
            // not collect their common point twice: 0 to 3 and 3 to 6 of six steps give 3 + 4
            // points.
            if (i + 1 == m_step_count)
            {
                collect(place(0, end_position, end_side, blend_end, static_cast<float>(v_end)));
            }
        }
        if (render)
        {
            for (std::size_t j = 0; j < count; ++j)
            {
                output.push_back(place(j, start_position, start_side, blend_start, static_cast<float>(v_start)));
                output.push_back(place(j, end_position, end_side, blend_end, static_cast<float>(v_end)));
            }
        }
        start_position = end_position;
        start_side = end_side;
        blend_start = blend_end;
    }
    return true;
}

glm::vec3 TSegment::NearestPoint(glm::dvec3 const& location, float density) const
{
    auto const dt = 1.f / (static_cast<float>(m_step_count) * density);
    // A segment not yet set up has no steps, which makes dt infinite for a positive density; the
    // zero vector then stands for no result.
    if (!(dt > 0.f) || dt > 1.f)
    {
        return glm::vec3(0.f);
    }
    glm::vec3 const query(location);
    glm::vec3 nearest(0.f);
    auto nearest_distance = std::numeric_limits<float>::infinity();
    float t0 = 0.f;
    glm::vec3 p0(PointAt(0.0));
    for (;;)
    {
        // The last chord is cut short to end exactly at 1: a dt of 0.3 gives boundaries at 0.3,
        // 0.6, 0.9 and 1.
        auto const t1 = std::min(t0 + dt, 1.f);
        glm::vec3 const p1(PointAt(t1));
        auto const chord = p1 - p0;
        auto const chord_squared = glm::dot(chord, chord);
        auto projection = p0;
        if (chord_squared > 0.f)
        {
            projection = p0 + std::clamp(glm::dot(query - p0, chord) / chord_squared, 0.f, 1.f) * chord;
        }
        auto const offset = query - projection;
        auto const distance_squared = glm::dot(offset, offset);
        // The strict comparison keeps the earlier chord when two are equally near.
        if (distance_squared < nearest_distance)
        {
            nearest_distance = distance_squared;
            nearest = projection;
        }
        if (t1 >= 1.f)
        {
            break;
        }
        t0 = t1;
        p0 = p1;
    }
    return nearest;
}

void TSegment::MapPolyline(gfx::vertex_array& output, float density) const
{
    auto const dt = 1.f / (static_cast<float>(m_step_count) * density);
    auto line_vertex = [](glm::vec3 const& position)
    {
        gfx::basic_vertex vertex;
        vertex.position = position;
        return vertex;
    };
    glm::vec3 previous(PointAt(0.0));
    if (dt > 0.f)
    {
        for (float t = dt; t <= 1.f; t += dt)
        {
            glm::vec3 const point(PointAt(t));
            output.push_back(line_vertex(previous));
            output.push_back(line_vertex(point));
            previous = point;
        }
    }
    // Closes the gap from the last full chord to the end, such as 0.9 to 1 for a dt of 0.3. If the
    // loop never ran, this is one chord from start to end.
    output.push_back(line_vertex(previous));
    output.push_back(line_vertex(glm::vec3(PointAt(1.0))));
}
