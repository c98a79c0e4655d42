// The lines a wire piece is drawn with: contact wires, the sagging carrier, the auxiliary carrier and the droppers,
// and their colour.

#include <cmath>
#include <vector>

#include "core/globals.h"
#include "gfx/renderer.h"
#include "track/traction.h"

namespace
{

// the OpenGL numbering of the primitive types
constexpr int line_list = 1;
// how far the auxiliary carrier and the droppers hang below the carrier's points
constexpr double auxiliary_drop = 0.05;

glm::vec3 colour_255(float Red, float Green, float Blue)
{
    return glm::vec3(Red, Green, Blue) / 255.f;
}

// Collects the lines as pairs of vertices, which is what the line list primitive expects: n
// segments give 2n vertices.
class line_list_builder
{
public:
    explicit line_list_builder(glm::dvec3 const& Origin) : m_origin(Origin) {}

    void segment(glm::dvec3 const& From, glm::dvec3 const& To)
    {
        point(From);
        point(To);
    }
    // A polyline through the points in order.
    void polyline(std::vector<glm::dvec3> const& Points)
    {
        // Each inner point enters twice, as the end of one segment and the start of the next. A
        // list of one point adds nothing.
        for (std::size_t i = 1; i < Points.size(); ++i)
        {
            segment(Points[i - 1], Points[i]);
        }
    }
    gfx::vertex_array& vertices() { return m_vertices; }

private:
    void point(glm::dvec3 const& Point)
    {
        gfx::basic_vertex vertex;
        // The origin is subtracted in double precision before the narrowing to float, so that
        // points far from the world's centre keep their fine detail.
        vertex.position = glm::vec3(Point - m_origin);
        m_vertices.push_back(vertex);
    }

    glm::dvec3 m_origin;
    gfx::vertex_array m_vertices;
};

} // namespace

int TTraction::BuildRenderGeometry(gfx::geometry_handle Bank)
{
    // Geometry already in the bank is not built again; its count comes from the stored vertices.
    // Without a renderer the handle stays null, so each call computes the lines anew.
    if (geometry != gfx::null_handle && current_renderer != nullptr)
    {
        return static_cast<int>(current_renderer->geometry_vertices(geometry).size() / 2);
    }
    // With a single contact wire the droppers, which alternate between the two sides below, must
    // all meet the same line. The member itself is changed.
    if (wire_type == 2)
    {
        wire_offset = 0.f;
    }
    int const intervals = dropper_intervals;
    double const dx = point_2.x - point_1.x;
    double const dz = point_2.z - point_1.z;
    double const across_length = std::sqrt(dx * dx + dz * dz);
    // across the span, horizontally; none for a wire that runs straight up
    glm::dvec3 const across = across_length > 0.0 ? glm::dvec3(-dz, 0.0, dx) / across_length : glm::dvec3(0.0);
    // A span along x with dx = 10 and dz = 0 gives the unit vector (0, 0, 1), so an offset of 0.2
    // moves one contact wire by 0.2 along z and the other by -0.2.
    glm::dvec3 const offset = across * static_cast<double>(wire_offset);
    // Used only inside the loops from 1 to intervals - 1, so the division never meets an interval
    // count of 0.
    auto const fraction = [&](int Index) { return static_cast<double>(Index) / intervals; };
    auto const carrier = [&](double T)
    {
        glm::dvec3 point = point_3 + (point_4 - point_3) * T;
        // The full sag applies at mid-span and none at the masts; at T = 0.25 the drop is
        // sqrt(0.5), about 0.71 of the sag. T must stay within 0..1, or the root gets a negative
        // argument.
        point.y -= sag * std::sqrt(1.0 - 2.0 * std::abs(T - 0.5));
        return point;
    };
    auto const lowered = [](glm::dvec3 Point, double Drop)
    {
        Point.y -= Drop;
        return Point;
    };
    // the end droppers of an auxiliary carrier hang from it lower down
    auto const dropper_drop = [&](int Index)
    {
        if (wire_type != 4)
        {
            return 0.0;
        }
        return Index == 1 || Index == intervals - 1 ? 0.25 * sag : auxiliary_drop;
    };

    line_list_builder lines(geometry_origin);
    lines.segment(point_1 + offset, point_2 + offset);
    if (wire_type >= 2)
    {
        std::vector<glm::dvec3> points{point_3};
        for (int i = 1; i < intervals; ++i)
        {
            // With an auxiliary carrier the main one runs straight from the mast to the second
            // dropper. With 4 intervals only the point at i = 2 remains between the masts.
            if (wire_type == 4 && (i == 1 || i == intervals - 1))
            {
                continue;
            }
            points.push_back(carrier(fraction(i)));
        }
        points.push_back(point_4);
        lines.polyline(points);
    }
    if (wire_type >= 3)
    {
        lines.segment(point_1 - offset, point_2 - offset);
    }
    if (wire_type == 4)
    {
        // The auxiliary carrier starts and ends 0.65 of the sag below the masts. With a sag of 1
        // and 4 intervals its points lie 0.65, 0.96, 1.05, 0.96 and 0.65 below the line between
        // the carrier's ends.
        std::vector<glm::dvec3> points{lowered(point_3, 0.65 * sag)};
        for (int i = 1; i < intervals; ++i)
        {
            points.push_back(lowered(carrier(fraction(i)), dropper_drop(i)));
        }
        points.push_back(lowered(point_4, 0.65 * sag));
        lines.polyline(points);
    }
    if (wire_type >= 2)
    {
        for (int i = 1; i < intervals; ++i)
        {
            double const t = fraction(i);
            glm::dvec3 const top = carrier(t);
            // Odd droppers go to the wire at +offset, even ones to the wire at -offset.
            glm::dvec3 const contact = point_1 + (point_2 - point_1) * t + (i % 2 == 1 ? offset : -offset);
            lines.segment(lowered(top, dropper_drop(i)), contact);
            // The droppers of this type start at the auxiliary carrier, so short ties join it to
            // the main one. With 4 intervals both tests meet at i = 2 and a single tie is added.
            if (wire_type == 4 && (i == 2 || i == intervals - 2))
            {
                lines.segment(lowered(top, auxiliary_drop), top);
            }
        }
    }
    // A wire of type 2 with 4 intervals gives 8: one contact wire, four carrier pieces and three
    // droppers.
    int const count = static_cast<int>(lines.vertices().size() / 2);
    if (current_renderer != nullptr)
    {
        gfx::userdata_array none;
        geometry = current_renderer->insert_geometry(lines.vertices(), none, Bank, line_list);
    }
    return count;
}

glm::vec3 TTraction::WireColor() const
{
    if (debug_traction)
    {
        glm::vec3 colour{0.f};
        switch (power_state)
        {
        case 1:
            colour = colour_255(0, 174, 239);
            break;
        case 2:
            colour = colour_255(240, 228, 0);
            break;
        case 3:
            colour = colour_255(0, 239, 118);
            break;
        case 4:
            // State 4 also marks a piece where a walk started without a feeder of its own; the
            // reddish tone tells it from a directly fed one.
            colour = feeder != nullptr ? colour_255(239, 239, 239) : colour_255(239, 128, 128);
            break;
        default:
            break;
        }
        if (parallel != nullptr)
        {
            colour *= 0.6f;
        }
        return colour;
    }
    bool const oxidised = (wire_flags & 1) != 0;
    glm::vec3 colour{0.f};
    if (material == 1)
    {
        colour = oxidised ? glm::vec3(0.f, 0.32549f, 0.2882353f) : glm::vec3(0.35098f, 0.22549f, 0.1f);
    }
    else if (material == 2)
    {
        colour = oxidised ? glm::vec3(0.1f) : glm::vec3(0.25f);
    }
    // A piece of any other material stays black. The two factors leave 0.07 of the colour under an
    // ambient light of 1.
    return colour * 0.2f * Global.ambient_light * 0.35f;
}
