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
};
