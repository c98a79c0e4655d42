#pragma once

// Smoke and exhaust: particle sources placed at the "smokesource_..." marks of scenery models and vehicles. Each
// source follows its owner, emits particles at a rate scaled by the smoke settings (and, for vehicles, by the
// engine's state), moves and fades them every frame and keeps a bounding sphere for culling.
//
// A source's behaviour comes from "data/<mark name>.txt", read once per name:
//
//     spawn_rate: 10
//     initializer: { min_inclination: 0 max_inclination: 10 min_velocity: 1 max_velocity: 2
//                    min_size: 1 max_size: 2 min_opacity: 0.5 max_opacity: 1 color: 16 16 16 }
//     size_change: { step: 0.5 min: 0 max: 10 }
//     opacity_change: { step: -0.5 }

#include <cfloat>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/vec3.hpp>

class cParser;
class TAnimModel;
class TDynamicObject;

struct particle_initializer
{
    float min_inclination{0.f}; // degrees from the vertical
    float max_inclination{0.f};
    float min_velocity{1.f}; // m/s
    float max_velocity{1.f};
    float min_size{1.f}; // m
    float max_size{1.f};
    float min_opacity{1.f};
    float max_opacity{1.f};
    glm::vec3 color{16.f / 255.f};

    void deserialize(cParser& Input);
};

// A change per second within limits; with a scale the step is divided by the scale's value.
struct value_modifier
{
    float step{0.f};
    float min{-FLT_MAX};
    float max{FLT_MAX};
    float const* scale{nullptr};

    void deserialize(cParser& Input);
    float scaled_step() const { return scale != nullptr && *scale != 0.f ? step / *scale : step; }
};

struct smoke_particle
{
    glm::dvec3 position{0.0}; // world
    float rotation{0.f};      // radians
    glm::vec3 velocity{0.f};  // m/s
    float size{0.f};
    float opacity{0.f};
    float age{0.f}; // s
};

// What a vehicle-owned source reads of its vehicle.
struct smoke_vehicle_state
{
    glm::dvec3 position{0.0};
    glm::dvec3 side{1.0, 0.0, 0.0};
    glm::dvec3 up{0.0, 1.0, 0.0};
    glm::dvec3 forward{0.0, 0.0, 1.0};
    bool starting{false};           // the engine is being started
    double revolutions{0.0};        // n
    double position_speed{0.0};     // engine speed of the current power position, rpm
    double power{0.0};              // traction power, kW
    double current{0.0};            // motor current, A
    bool direction_selected{false}; // the reverser is not in neutral
    double fuel_fill{1.0};          // 0..1
    double speed{0.0};              // km/h
    bool diesel_electric{false};
};

// Installed by the vehicles; until then a vehicle-owned source stays at its offset from the world origin with an
// engine at rest.
struct smoke_vehicle_hooks
{
    smoke_vehicle_state (*state)(TDynamicObject const& Vehicle) = nullptr;

    // The one set of installed operations.
    static smoke_vehicle_hooks& installed();
};

class smoke_source
{
public:
    enum owner_type : std::int32_t
    {
        owner_none = 0, // the offset is a world position
        owner_vehicle = 1,
        owner_model = 2,
    };

    // Reads the keys of a definition file.
    void deserialize(cParser& Input);
    // One frame: spawns (unless far or smoke is off), moves, fades and recycles the particles, then the bounds.
    void update(double Dt, bool Far);
    // The source's world position.
    glm::dvec3 location() const;

    std::int32_t owner_kind{owner_none};
    void const* owner{nullptr}; // the TDynamicObject or TAnimModel; not owned
    glm::dvec3 offset{0.0};     // in the owner's model space: x to the side, y up, z forward
    float spawn_rate{0.f};      // particles per second
    particle_initializer initializer;
    value_modifier size_change;
    value_modifier opacity_change;
    float spawn_credit{0.f};
    std::vector<smoke_particle> particles;
    std::uint64_t max_particles{0};
    glm::dvec3 bounds_centre{0.0};
    float bounds_radius{-1.f};

private:
    bool update_particle(smoke_particle& Particle, double Dt, smoke_vehicle_state const* Vehicle);
    void init_particle(smoke_particle& Particle, smoke_vehicle_state const* Vehicle);
    // a new particle advanced by dt; false when it did not survive that
    bool spawn(smoke_particle& Particle, double Dt, smoke_vehicle_state const* Vehicle);

    // the box of the particles of this update
    glm::dvec3 m_box_min{0.0};
    glm::dvec3 m_box_max{0.0};
};

class particle_manager
{
public:
    particle_manager();

    // A new source of the definition with the name at the offset, owned by the model or the vehicle (none for a
    // null owner). False when the definition cannot be found or its name is not a plain file name.
    bool insert(std::string const& Name, glm::dvec3 const& Offset);
    bool insert_for_model(std::string const& Name, TAnimModel* Model, glm::dvec3 const& Offset);
    bool insert_for_vehicle(std::string const& Name, TDynamicObject* Vehicle, glm::dvec3 const& Offset);
    // The owner is going away: its sources stay where they are, emit nothing more and let their particles fade.
    void detach(void const* Owner);
    // One frame of every source.
    void update();

    std::vector<smoke_source> const& sources() const { return m_sources; }
    std::vector<smoke_source>& sources() { return m_sources; }
    // Back to the state at start: no definitions, no sources.
    void clear();

private:
    smoke_source const* find_definition(std::string const& Name);
    bool insert_owned(std::string const& Name, void const* Owner, std::int32_t Kind, glm::dvec3 const& Offset);

    std::unordered_map<std::string, smoke_source> m_definitions;
    std::vector<smoke_source> m_sources;
};

namespace simulation
{

extern particle_manager Particles;

} // namespace simulation
