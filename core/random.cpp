/*
 * Scales raw engine draws into ranges and chance tests, and holds small stateless helpers for
 * clock times, bit flags, a spring force and frustum culling. Each ranged draw advances its engine
 * by one step, so the number and order of calls shape every later value. A frustum has to be built
 * before spheres are tested against it.
 */
#include "core/random.h"

#include "core/globals.h"

#include <bit>
#include <cmath>
#include <random>

#include <glm/geometric.hpp>

namespace
{

double draw_between(std::mt19937& engine, double a, double b)
{
    // Dividing by the largest 32-bit draw lets t reach exactly 1, so b itself can come out.
    const double t = static_cast<double>(engine()) / 4294967295.0;
    return (1.0 - t) * a + t * b;
}

} // namespace

double random_between(double a, double b)
{
    return draw_between(Global.simulation_random, a, b);
}

double random_between_local(double a, double b)
{
    return draw_between(Global.local_random, a, b);
}

bool random_fault_test(double a, double b, double c)
{
    // Written as a negation so that a NaN in a or b also ends here, before the engine is advanced.
    if (!(a > b) || debugmode)
    {
        return false;
    }
    return b * c / a > random_between(0.0, 1.0);
}

double max_double(double a, double b)
{
    return a > b ? a : b;
}

double min_double(double a, double b)
{
    return a < b ? a : b;
}

double minutes_difference(double hour1, double minute1, double hour2, double minute2)
{
    if (hour2 < 0.0)
    {
        return 0.0;
    }
    double difference = (hour2 - hour1) * 60.0 + minute2 - minute1;
    // One correction suffices for times within a day: 23:50 to 0:10 gives -1420, then 20.
    if (difference < -720.0)
    {
        difference += 1440.0;
    }
    else if (difference > 720.0)
    {
        difference -= 1440.0;
    }
    return difference;
}

int lowest_bit_index(int value)
{
    return std::countr_zero(static_cast<unsigned int>(value));
}

bool clear_flags(unsigned int& flags, unsigned int mask)
{
    // A mask of 0 passes this test, so it returns true with nothing changed.
    if ((flags & mask) != mask)
    {
        return false;
    }
    flags &= ~mask;
    return true;
}

bool apply_flag_change(unsigned int& flags, int change)
{
    if (change > 0)
    {
        const auto bits = static_cast<unsigned int>(change);
        if ((flags & bits) == bits)
        {
            return false;
        }
        flags |= bits;
        return true;
    }
    if (change < 0)
    {
        // Negating in unsigned arithmetic keeps the lowest int from overflowing; -6 gives bits 6.
        const auto bits = 0u - static_cast<unsigned int>(change);
        return clear_flags(flags, bits);
    }
    return false;
}

void spring_damper::init(double new_stiffness, double new_damping)
{
    stiffness = new_stiffness;
    damping = new_damping;
    stiffness_f = static_cast<float>(new_stiffness);
    damping_f = static_cast<float>(new_damping);
}

glm::dvec3 spring_damper::force(const glm::dvec3& p, const glm::dvec3& q) const
{
    const glm::dvec3 offset = p - q;
    const double distance = glm::length(offset);
    // coinciding points give no direction to pull in
    if (distance <= rest_length || distance == 0.0)
    {
        return glm::dvec3(0.0);
    }
    const glm::dvec3 direction = offset / distance;
    return -(stiffness * (distance - rest_length) + damping * distance) * direction;
}

void view_frustum::build(const glm::mat4& projection, const glm::mat4& modelview)
{
    const glm::mat4 clip = projection * modelview;
    auto row = [&](int i) { return glm::vec4(clip[0][i], clip[1][i], clip[2][i], clip[3][i]); };
    const glm::vec4 r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);

    // A clip-space point is inside when -w <= x <= w, and likewise for y and z, so r3 - r0 is w -
    // x >= 0, the right plane.
    const glm::vec4 built[6] = {r3 - r0, r3 + r0, r3 + r1, r3 - r1, r3 - r2, r3 + r2};
    for (int i = 0; i < 6; ++i)
    {
        planes[i] = built[i];
        normalize_plane(i);
    }
}

void view_frustum::normalize_plane(int index)
{
    auto& plane = planes[index];
    plane /= glm::length(glm::vec3(plane));
}

float view_frustum::sphere_distance(float x, float y, float z, float radius) const
{
    float distance = 0.f;
    for (const auto& plane : planes)
    {
        distance = plane.x * x + plane.y * y + plane.z * z + plane.w;
        if (distance <= -radius)
        {
            return 0.f;
        }
    }
    // The loop leaves the distance from the last plane, so the near plane must stay last in the
    // array.
    return distance + radius;
}
