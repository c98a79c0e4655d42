#pragma once

// The sky dome: a tessellated hemisphere whose vertex colours follow the sun, the sky's turbidity and the overcast.
//
// The colours come from the analytic daylight model of Preetham, Shirley and Smits (the Perez distribution of
// luminance and chromaticity around the zenith values, CIE xyY to linear RGB), blended towards an overcast sky, then
// exposed, saturated and tinted blue towards the zenith in HSV. They are recomputed only when the sun's direction
// changes; the turbidity and overcast given meanwhile show at the next change. The renderers draw the lists and
// clear `dirty` once they have sent them; the world environment reads the average colour (ambient light) and the
// average horizon colour (fog).
//
// Directions are unit vectors with y up; the dome's apex is at (0, 0.9, 0) and its lowest ring 0.1 below the
// horizon.

#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

// The HSV stage of the dome's colours: hue in degrees, a grey (spread below 1e-5) has saturation 0 and hue 0.
namespace sky_colour
{
struct hsv
{
    float hue{0.f};
    float saturation{0.f};
    float value{0.f};
};
hsv to_hsv(glm::vec3 const& rgb);
// the six hue sectors; a hue of 360 counts as 0, saturation 0 gives the grey of the value
glm::vec3 to_rgb(hsv const& colour);
// CIE xyY to linear RGB; a chromaticity y of 0 has no colour and gives black
glm::vec3 xyY_to_rgb(float x, float y, float luminance);
} // namespace sky_colour

class sky_dome
{
public:
    // segments around the dome; rings = tessellation / 4
    explicit sky_dome(int tessellation);

    // overcast 0..1 (above clamped), weighting the overcast sky by 0.75 of it
    void set_overcast(float overcast);
    void set_turbidity(float turbidity);
    // takes the turbidity setting first; recomputes the colours when the direction differs from the last one
    void set_sun_direction(glm::vec3 const& direction);

    std::vector<glm::vec3> const& vertices() const { return m_vertices; }
    std::vector<std::uint16_t> const& indices() const { return m_indices; }
    std::vector<glm::vec3> const& colours() const { return m_colours; }
    glm::vec3 average_colour() const { return m_averagecolour; }
    glm::vec3 average_horizon_colour() const { return m_averagehorizoncolour; }
    float turbidity() const { return m_turbidity; }
    float overcast_factor() const { return m_overcastfactor; }
    glm::vec3 sun_direction() const { return m_sundirection; }
    // the exponent of the height fade used by the last colour pass: 1 at night, 0.45 by day
    float gamma_exponent() const { return m_gammaexponent; }
    // how many times the colours were computed
    int colour_passes() const { return m_colourpasses; }

    // set whenever the geometry or the colours change; the renderer clears it
    bool dirty = true;

private:
    void build_geometry();
    void compute_colours();

    glm::vec3 m_sundirection{0.f};
    float m_sunzenith{0.f};  // radians
    float m_sunazimuth{0.f}; // radians
    float m_turbidity;
    bool m_linearexposure{true};
    float m_exposure{0.1f};
    float m_overcastfactor{0.0375f};
    glm::vec3 m_averagecolour{0.f};
    glm::vec3 m_averagehorizoncolour{0.f};
    int m_tessellation;
    std::vector<glm::vec3> m_vertices;
    std::vector<std::uint16_t> m_indices;
    std::vector<glm::vec3> m_colours;
    float m_gammaexponent{0.45f};
    int m_colourpasses{0};
};
