#pragma once

// An overhead wire piece as the vehicles' current collectors see it: a straight contact wire from point_1 to
// point_2, joined at each end to the next piece. This is the least of the wire piece that the pantographs follow; the
// overhead network (its reading, binding, feeding and drawing) grows it into the scenery object it is.

#include <array>

#include <glm/vec3.hpp>

class TTraction
{
public:
    glm::dvec3 point_1{0.0};
    glm::dvec3 point_2{0.0};
    glm::dvec3 direction{0.0};              // point_2 - point_1
    std::array<TTraction*, 2> neighbours{}; // joined at point_1 and at point_2; not owned
    std::array<int, 2> neighbour_ends{};    // the end of each neighbour that is joined to this piece
    bool unusable{false};                   // the piece may not be touched: a pantograph loses it
    float nominal_voltage{0.f};             // V of the line

    // The voltage a pantograph on this piece sees for a vehicle at the voltage drawing the current. Until the pieces
    // are fed by power sources every piece is a constant line at its nominal voltage.
    double PantographVoltage(double VehicleVoltage, double VehicleCurrent)
    {
        static_cast<void>(VehicleVoltage);
        static_cast<void>(VehicleCurrent);
        return nominal_voltage;
    }
};
