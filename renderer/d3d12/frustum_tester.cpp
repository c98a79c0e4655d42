/*
 * Culls spheres and boxes against the six planes of a view volume. Build takes the planes out of a
 * matrix and stores them with their normals pointing inwards; the visibility tests only read them,
 * so Build has to run first and again whenever the matrix changes. Both box tests reduce to eight
 * corners and share corners_visible. The tests are conservative: a shape is rejected only for
 * lying outside a single plane, so one just past an edge of the volume can still count as visible.
 */
#include <cmath>

#include "renderer/d3d12/render_pass.h"

namespace
{

double distance(NvFrustumTester::plane const& Plane, glm::dvec3 const& Point)
{
    return Plane[0] * Point.x + Plane[1] * Point.y + Plane[2] * Point.z + Plane[3];
}

std::array<glm::dvec3, 8> corners(glm::dvec3 const& Centre, glm::dvec3 const& HalfExtents)
{
    std::array<glm::dvec3, 8> result;
    // The three low bits of k pick the signs: k = 5 gives +x, -y, +z.
    for (int k = 0; k < 8; ++k)
    {
        result[k] =
            Centre + glm::dvec3((k & 1) ? HalfExtents.x : -HalfExtents.x, (k & 2) ? HalfExtents.y : -HalfExtents.y,
                                (k & 4) ? HalfExtents.z : -HalfExtents.z);
    }
    return result;
}

} // namespace

void NvFrustumTester::Build(glm::dmat4 const& M)
{
    auto row = [&M](int i) { return plane{M[0][i], M[1][i], M[2][i], M[3][i]}; };
    auto combine = [](plane const& a, plane const& b, double sign) {
        return plane{a[0] + sign * b[0], a[1] + sign * b[1], a[2] + sign * b[2], a[3] + sign * b[3]};
    };
    auto const r0 = row(0);
    auto const r1 = row(1);
    auto const r2 = row(2);
    auto const r3 = row(3);
    // Clip space keeps -w <= x <= w and -w <= y <= w but 0 <= z <= w, so one depth plane is row 2
    // alone. Reversed depth merely swaps which of the two depth planes is the near one.
    m_planes = {combine(r3, r0, 1.0), combine(r3, r0, -1.0), combine(r3, r1, 1.0), combine(r3, r1, -1.0), r2,
                combine(r3, r2, -1.0)};
    for (auto& p : m_planes)
    {
        // Unit normals make distance a true length, which SphereVisible needs to compare it with
        // Radius. A plane with a zero normal stays as it is instead of being divided by zero.
        double const length = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
        if (length > 0.0)
        {
            for (auto& component : p)
            {
                component /= length;
            }
        }
    }
}

bool NvFrustumTester::SphereVisible(glm::dvec3 const& Centre, double Radius) const
{
    for (auto const& p : m_planes)
    {
        // With radius 3 a centre 2 units behind the plane still passes, with radius 1 it does not.
        if (distance(p, Centre) < -Radius)
        {
            return false;
        }
    }
    return true;
}

bool NvFrustumTester::corners_visible(std::array<glm::dvec3, 8> const& Corners) const
{
    for (auto const& p : m_planes)
    {
        bool inside = false;
        // One corner in front of the plane is enough to keep the box for that plane. Asking for a
        // corner inside all six at once would drop a box that encloses the whole volume.
        for (auto const& corner : Corners)
        {
            if (distance(p, corner) > 0.0)
            {
                inside = true;
                break;
            }
        }
        if (!inside)
        {
            return false;
        }
    }
    return true;
}

bool NvFrustumTester::BoxVisible(glm::dmat4x3 const& Transform, glm::dvec3 const& Centre,
                                 glm::dvec3 const& HalfExtents) const
{
    auto box = corners(Centre, HalfExtents);
    for (auto& corner : box)
    {
        // Columns 0 to 2 turn and scale the corner, column 3 moves it. The box keeps its
        // orientation, which culls more tightly than an axis-aligned box around it.
        corner = Transform[0] * corner.x + Transform[1] * corner.y + Transform[2] * corner.z + Transform[3];
    }
    return corners_visible(box);
}

bool NvFrustumTester::AabbVisible(glm::dvec3 const& Centre, glm::dvec3 const& HalfExtents) const
{
    return corners_visible(corners(Centre, HalfExtents));
}
