#pragma once

// The shape of one piece of track: a cubic Bezier curve (or a straight line)
// between a start and an end point, with a roll (cant) at each end.
//
// Distances along a segment are measured along the curve. When the segment is
// set up it is divided into `step_count` steps of equal arc length, and the
// curve parameter of every step boundary is kept in a table, so that sweeping
// profiles along the segment never searches for parameters.

#include <cstdint>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "gfx/vertex.h"

class cParser;

// What a segment asks of the track piece that holds it.
class segment_owner
{
public:
    virtual ~segment_owner() = default;

    // The name shown in the segment's error messages.
    virtual std::string const& owner_name() const = 0;
    // A switch divides its segments into a fixed number of steps, whatever their length.
    virtual bool is_switch() const = 0;
    // Raises the bed and the height offset of the piece by the amount (the "rollfix" lift of a start point).
    virtual void RaiseBed(float amount) = 0;
};

// One point set of a track as its text gives it; the track export writes it back unchanged.
struct segment_data
{
    glm::dvec3 start{0.0};            // absolute
    glm::dvec3 control_vector_1{0.0}; // relative to the start
    glm::dvec3 control_vector_2{0.0}; // relative to the end
    glm::dvec3 end{0.0};              // absolute
    float roll_1 = 0.f;               // degrees, at the start
    float roll_2 = 0.f;               // degrees, at the end
    float radius = 0.f;
};

// Reads one point set (start, start roll, two control vectors, end, end roll,
// radius); the origin is added to the start and the end.
void read_segment_data(segment_data& record, cParser& input, glm::dvec3 const& origin);

// Where a sweep writes the points it collects: the next free slot and the end of
// the storage. Nothing is written once the storage is full.
struct segment_point_cursor
{
    glm::vec3* next = nullptr;
    glm::vec3* end = nullptr;
};

class TSegment
{
public:
    // The owner may be null; it is not owned.
    explicit TSegment(segment_owner* owner);

    // Sets the segment up: the four points, the step length for the tessellation
    // (ignored by switches) and the rolls in degrees. Always true.
    bool Init(glm::dvec3 const& start, glm::dvec3 const& control_out, glm::dvec3 const& control_in,
              glm::dvec3 const& end, double step, float roll_start, float roll_end, bool curve);
    // A straight segment: a curve with its control points at a third and two
    // thirds of the way.
    bool InitStraight(glm::dvec3 const& start, glm::dvec3 const& end, double step, float roll_start, float roll_end);

    // The point at curve parameter t, 0 at the start and 1 at the end.
    glm::dvec3 PointAt(double t) const;
    // The derivative of the cubic through the four points at t.
    glm::dvec3 Derivative(double t) const;
    // The direction at t from the points dt before and after it (not normalised);
    // at the ends the direction of the control vectors.
    glm::dvec3 Direction(double t, double dt) const;
    // The sum of chords of about 5 cm along the curve.
    double PolylineLength() const;
    // The arc length between two parameters, integrated.
    double ArcLength(double t1, double t2) const;
    // The parameter at a distance along the curve from the start.
    double ParameterAtDistance(double distance) const;
    // Position and angles (roll, pitch, heading) at a distance from the start.
    void PositionAtDistance(double distance, glm::dvec3& position, glm::dvec3& angles) const;

    // Sweeps the cross-section profile along the steps first .. last (0 for the
    // last step of the segment) and appends one triangle strip of 2 vertices per
    // profile point and step to the output, positions relative to the origin. In
    // transition mode the profile holds two cross-sections, the first half at the
    // start of the range and the second at its end, blended along it; the two
    // offsets shift the profile sideways at the start and at the end of the range,
    // and the cursor, when given, collects the positions of profile point 0.
    // Vertices are appended only when render is set. False while the segment is
    // not set up.
    bool RenderLoft(gfx::vertex_array& output, glm::dvec3 const& origin, gfx::vertex_array const& profile,
                    bool transition, float texture_length, float texture_scale = 1.f, int first_step = 0,
                    int last_step = 0, float offset_start = 0.f, float offset_end = 0.f,
                    segment_point_cursor* points = nullptr, bool render = true) const;
    // The point of the segment's chords nearest to the location; density chords per step.
    glm::vec3 NearestPoint(glm::dvec3 const& location, float density) const;
    // Appends the chords of the curve as pairs of line vertices in world coordinates.
    void MapPolyline(gfx::vertex_array& output, float density) const;

    double length() const { return m_length; }
    double step() const { return m_step; }
    int step_count() const { return m_step_count; }
    std::vector<double> const& parameters() const { return m_parameters; }
    glm::dvec3 const& start_point() const { return m_start_point; }
    glm::dvec3 const& control_out() const { return m_control_out; }
    glm::dvec3 const& control_in() const { return m_control_in; }
    glm::dvec3 const& end_point() const { return m_end_point; }
    float roll_start() const { return m_roll_start; }
    float roll_end() const { return m_roll_end; }
    double heading() const { return m_heading; }
    double pitch() const { return m_pitch; }
    segment_owner* owner() const { return m_owner; }
    bool is_curve() const { return m_is_curve; }

private:
    std::string owner_text() const;
    // Position and side vector of the sweep at step boundary i.
    void loft_frame(int i, glm::dvec3 const& origin, float dt, glm::vec3& position, glm::vec3& side) const;

    glm::dvec3 m_start_point{0.0};
    glm::dvec3 m_control_out{0.0};
    glm::dvec3 m_control_in{0.0};
    glm::dvec3 m_end_point{0.0};
    float m_roll_start = 0.f;         // radians
    float m_roll_end = 0.f;           // radians
    double m_length = -1.0;           // -1 until set up
    double m_arc_length = 0.0;        // ArcLength(0, 1), kept when set up
    std::vector<double> m_parameters; // step_count + 1 entries, 0 .. 1
    double m_step = 0.0;
    std::int32_t m_step_count = 0;
    double m_heading = 0.0;
    double m_pitch = 0.0;
    glm::dvec3 m_coeff_a{0.0};
    glm::dvec3 m_coeff_b{0.0};
    glm::dvec3 m_coeff_c{0.0};
    segment_owner* m_owner = nullptr;
    bool m_is_curve = false;
};
