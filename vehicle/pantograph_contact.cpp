// The pantographs' contact with the overhead wire.

#include <cmath>

#include <glm/geometric.hpp>

#include "core/globals.h"
#include "scene/region.h"
#include "track/traction.h"
#include "vehicle/dynamic_object.h"

namespace
{

// A head follows its wire over this many pieces at most before it looks for a new one.
constexpr int wire_follow_limit = 30;

} // namespace

// Each raised pantograph first tries to stay on the wire it had, walking to neighbouring pieces as
// the vehicle moves, and asks the region for a new one only when that fails.
void TDynamicObject::UpdatePantographContact()
{
    if (Physics == nullptr)
    {
        return;
    }
    for (std::size_t i = 0; i < Pantographs.size(); ++i)
    {
        auto& pantograph = Pantographs[i];
        bool const raised = i < Physics->Pantographs.size() && Physics->Pantographs[i].IsUp;
        if (!raised)
        {
            pantograph.wire = nullptr;
            continue;
        }
        glm::dvec3 const head = Position + VectorFront * pantograph.position.x + VectorUp * pantograph.position.y +
                                VectorSide * pantograph.position.z;
        // the wire point in the plane through the head across the vehicle, piece after piece along the wire
        auto* wire = pantograph.wire;
        bool touching = false;
        // The limit also ends the walk where the pieces form a loop.
        for (int moves = 0; wire != nullptr && moves < wire_follow_limit; ++moves)
        {
            if (wire->unusable)
            {
                break;
            }
            double along = glm::dot(VectorFront, wire->direction);
            if (along == 0.0)
            {
                // A wire square to the vehicle would otherwise cause a division by zero.
                along = 0.001;
            }
            double const t = glm::dot(VectorFront, head - wire->point_1) / along;
            // t is the place on the piece, from 0 at point_1 to 1 at its far end. If the piece
            // spans 50 m along the vehicle and the head is 60 m on, t is 1.2 and the walk goes to
            // neighbours[1].
            if (t < -0.001)
            {
                wire = wire->neighbours[0];
                continue;
            }
            if (t > 1.001)
            {
                wire = wire->neighbours[1];
                continue;
            }
            auto const offset = wire->point_1 + wire->direction * t - head;
            if (std::abs(glm::dot(offset, VectorSide)) <= pantograph.half_width)
            {
                pantograph.wire = wire;
                pantograph.wire_height = glm::dot(offset, VectorUp);
                touching = true;
            }
            // The right piece has been reached, so a wire too far to the side ends the walk too.
            break;
        }
        if (!touching)
        {
            pantograph.wire = nullptr;
            if (simulation::Region != nullptr)
            {
                simulation::Region->find_traction_for_pantograph(*this, static_cast<int>(i));
            }
        }
        if (pantograph.wire == nullptr && !Global.livetraction)
        {
            // This stands in for a wire: UpdatePantographs() raises the arms towards it, past the
            // height from which it assumes voltage.
            pantograph.wire_height = 1.4;
        }
    }
}
