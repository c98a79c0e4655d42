#pragma once

// A driven train for tests: a fixed network id, the names of its controls by sub-model, the state of its controlled
// and occupied vehicles, the vehicle it sits in and its lamps and gauges as the test sets them, and the last
// controller demand set.

#include "application/player_cab.h"

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>

class fake_cab : public player_cab
{
public:
    explicit fake_cab(std::uint16_t id) : id(id) {}

    std::uint16_t network_id() override { return id; }
    std::string control_name(TSubModel const* submodel) const override
    {
        auto const found = controls.find(submodel);
        return found != controls.end() ? found->second : std::string();
    }
    std::optional<vehicle_controls> controlled_vehicle() const override { return controlled; }
    std::optional<vehicle_controls> occupied_vehicle() const override { return occupied; }
    simulated_vehicle* vehicle() const override { return driven; }
    void export_feedback_state(cab_feedback_state& state) const override { state = feedback; }
    void set_master_controller_demand(double demand) override { controller_demand = demand; }

    std::uint16_t id;
    std::unordered_map<TSubModel const*, std::string> controls;
    std::optional<vehicle_controls> controlled;
    std::optional<vehicle_controls> occupied;
    simulated_vehicle* driven = nullptr;
    cab_feedback_state feedback;
    std::optional<double> controller_demand;
};
