// A train of physics objects on a straight line along +x, buffer to buffer, the first vehicle in front: the neighbour
// records are kept as the vehicle table keeps them (the vehicle at each end, the end of it that faces this one and
// the gap between the buffers), so that the couplers pass their forces. The records name the physics objects
// themselves in place of their vehicles; the hook that finds a vehicle's physics answers so while the line exists.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include <glm/vec3.hpp>

#include "physics/physics_hooks.h"
#include "physics/vehicle_parameters.h"

class train_line
{
public:
    explicit train_line(std::vector<std::unique_ptr<TVehicleParameters>>& Vehicles)
        : m_vehicles(Vehicles), m_hook(physics_hooks::installed().vehicle_physics)
    {
        physics_hooks::installed().vehicle_physics = &physics_itself;
        double x = 0.0;
        for (std::size_t i = 0; i < m_vehicles.size(); ++i)
        {
            if (i > 0)
            {
                x -= 0.5 * (m_vehicles[i - 1]->L + m_vehicles[i]->L);
            }
            m_position.push_back(x);
        }
        place();
    }
    ~train_line() { physics_hooks::installed().vehicle_physics = m_hook; }
    train_line(train_line const&) = delete;
    train_line& operator=(train_line const&) = delete;

    // Vehicle I moved by the distance along the line, m.
    void advance(std::size_t I, double Distance) { m_position[I] += Distance; }
    double position(std::size_t I) const { return m_position[I]; }

    // The locations and the neighbour records from the positions, as after a movement step.
    void place()
    {
        auto& vehicles = m_vehicles;
        for (std::size_t i = 0; i < vehicles.size(); ++i)
        {
            vehicles[i]->Location = {m_position[i], 0.0, 0.0};
        }
        for (std::size_t i = 1; i < vehicles.size(); ++i)
        {
            auto& ahead = *vehicles[i - 1];
            auto& behind = *vehicles[i];
            float const gap =
                static_cast<float>(TVehicleParameters::PointGap(ahead.Location, behind.Location, ahead.L, behind.L));
            ahead.Neighbours[1] = {reinterpret_cast<TDynamicObject*>(&behind), 0, gap};
            behind.Neighbours[0] = {reinterpret_cast<TDynamicObject*>(&ahead), 1, gap};
        }
    }

private:
    static TVehicleParameters* physics_itself(TDynamicObject const& Vehicle)
    {
        return const_cast<TVehicleParameters*>(reinterpret_cast<TVehicleParameters const*>(&Vehicle));
    }

    std::vector<std::unique_ptr<TVehicleParameters>>& m_vehicles;
    decltype(physics_hooks::vehicle_physics) m_hook;
    std::vector<double> m_position;
};
