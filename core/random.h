// Random numbers from the two engines of the settings object, and a few small
// pieces of mathematics shared across the program.
//
// The simulation engine (`Global.simulation_random`) must give the same draws
// on every machine of a networked run: draw from it only for the simulation's
// own random values. Everything else (sounds, camera shake, user interface,
// renderers) draws from the local engine (`Global.local_random`). Neither
// engine has a lock.
#pragma once

#include <array>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

// --- random numbers --------------------------------------------------------

// One draw v of the simulation engine mapped onto [a, b] (both ends included):
// with t = v / 4294967295 the result is (1 - t) * a + t * b; a may exceed b.
double random_between(double a, double b);
// The same with the local engine.
double random_between_local(double a, double b);
// A wear or damage event with the chance b * c / a per call. False without a
// draw when a is not greater than b, or while debug mode is on.
bool random_fault_test(double a, double b, double c);

// --- small numeric helpers -------------------------------------------------

// a when a > b, else b (so b when either is NaN).
double max_double(double a, double b);
// a when a < b, else b (so b when either is NaN).
double min_double(double a, double b);
// The signed way in minutes from the first clock time to the second, across
// midnight, in -720 to 720; 0 when hour2 is negative (no time given).
double minutes_difference(double hour1, double minute1, double hour2, double minute2);
// Index of the lowest set bit; the value must not be 0.
int lowest_bit_index(int value);
// When every bit of the mask is set, clears them and returns true; otherwise
// changes nothing and returns false.
bool clear_flags(unsigned int& flags, unsigned int mask);
// A positive change sets its bits, true when at least one was clear; a
// negative change clears the bits of its magnitude, true when all were set.
// When false (and for a change of 0) the flags are left as they were.
bool apply_flag_change(unsigned int& flags, int change);

// --- geometry --------------------------------------------------------------

// A spring between two points that pulls only beyond its rest length.
struct spring_damper
{
    double rest_length{0.0};
    double stiffness{0.0};
    double damping{0.0};
    // single-precision copies, kept equal by init()
    float stiffness_f{0.f};
    float damping_f{0.f};

    // Sets stiffness and damping (and their copies); the rest length stays.
    void init(double stiffness, double damping);
    // The force on p: zero while |p - q| is not beyond the rest length,
    // otherwise -(stiffness * (|p - q| - rest) + damping * |p - q|) along p - q.
    glm::dvec3 force(const glm::dvec3& p, const glm::dvec3& q) const;
};

// The six clip planes of a view, normals of unit length pointing inwards.
struct view_frustum
{
    enum side
    {
        side_right,
        side_left,
        side_bottom,
        side_top,
        side_far,
        side_near,
    };

    // (a, b, c, d) of each plane, in the order of `side`
    std::array<glm::vec4, 6> planes{};

    // Planes of projection * modelview (column-major matrices).
    void build(const glm::mat4& projection, const glm::mat4& modelview);
    // Divides a, b, c and d of the plane by the length of (a, b, c).
    void normalize_plane(int index);
    // 0 when the sphere lies wholly behind any plane, otherwise its centre's
    // distance from the near plane plus the radius (positive: visible).
    float sphere_distance(float x, float y, float z, float radius) const;
};

// The corners of the clip-space cube (w = 1): the near face counter-clockwise
// from (-1, -1, -1), then the far face in the same order.
inline constexpr std::array<glm::vec4, 8> ndc_cube_corners{{
    {-1.f, -1.f, -1.f, 1.f},
    {1.f, -1.f, -1.f, 1.f},
    {1.f, 1.f, -1.f, 1.f},
    {-1.f, 1.f, -1.f, 1.f},
    {-1.f, -1.f, 1.f, 1.f},
    {1.f, -1.f, 1.f, 1.f},
    {1.f, 1.f, 1.f, 1.f},
    {-1.f, 1.f, 1.f, 1.f},
}};

// Shared attenuation levels, the square roots of the power ratios 0.65, 0.2
// and 0.01 rounded to float; vehicles build their soundproofing tables from
// them and 1. Constants, so that static initialisers elsewhere may use them.
inline constexpr float soundproofing_level_a = 0.806225777f;
inline constexpr float soundproofing_level_b = 0.44721359f;
inline constexpr float soundproofing_level_c = 0.100000001f;
