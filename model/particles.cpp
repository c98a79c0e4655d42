#include "model/particles.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>

#include <glm/gtc/quaternion.hpp>

#include "core/globals.h"
#include "core/installs.h"
#include "core/log.h"
#include "core/parser.h"
#include "core/random.h"
#include "core/timer.h"
#include "core/utilities.h"
#include "model/anim_model.h"

namespace simulation
{

particle_manager Particles;

} // namespace simulation

smoke_vehicle_hooks& smoke_vehicle_hooks::installed()
{
    static smoke_vehicle_hooks hooks;
    static installs::fillers const filled_by{"vehicle"};
    filled_by.check();
    return hooks;
}

namespace
{

constexpr char const* delimiters = "\n\r\t ,;[]";

float read_number(cParser& Input)
{
    float value = 0.f;
    Input.fetchTokens(1, true, delimiters);
    Input.takeFloat(value);
    return value;
}

// Reads a block of "key: number" pairs up to "}" or the end, each known key through its reader. A block that does
// not open with "{" takes that token and is empty.
template <typename Reader>
void read_block(cParser& Input, Reader const& Read)
{
    if (Input.readString(true, delimiters) != "{")
    {
        return;
    }
    for (auto key = Input.readString(true, delimiters); !key.empty() && key != "}";
         key = Input.readString(true, delimiters))
    {
        Read(key);
    }
}

// Reads the number of the key into the field the table gives for it; an unknown key is skipped alone.
template <typename Record, std::size_t Count>
void read_keyed(cParser& Input, std::string const& Key,
                std::pair<char const*, float Record::*> const (&Fields)[Count], Record& Target)
{
    for (auto const& [key, field] : Fields)
    {
        if (Key == key)
        {
            Target.*field = read_number(Input);
            return;
        }
    }
}

float random_float(float Low, float High)
{
    return static_cast<float>(random_between_local(Low, High));
}

// The number truncated to the 32-bit range, negative ones (and non-numbers) to 0.
std::uint64_t particle_count(double Value)
{
    if (!(Value > 0.0))
    {
        return 0;
    }
    return static_cast<std::uint64_t>(std::min(std::floor(Value), double(std::numeric_limits<std::int32_t>::max())));
}

std::optional<smoke_vehicle_state> vehicle_state(smoke_source const& Source)
{
    if (Source.owner_kind != smoke_source::owner_vehicle || Source.owner == nullptr)
    {
        return std::nullopt;
    }
    auto const state = smoke_vehicle_hooks::installed().state;
    return state != nullptr ? state(*static_cast<TDynamicObject const*>(Source.owner)) : smoke_vehicle_state{};
}

} // namespace

// --- the definition file ---

void particle_initializer::deserialize(cParser& Input)
{
    static std::pair<char const*, float particle_initializer::*> const numbers[] = {
        {"min_inclination:", &particle_initializer::min_inclination},
        {"max_inclination:", &particle_initializer::max_inclination},
        {"min_velocity:", &particle_initializer::min_velocity},
        {"max_velocity:", &particle_initializer::max_velocity},
        {"min_size:", &particle_initializer::min_size},
        {"max_size:", &particle_initializer::max_size},
        {"min_opacity:", &particle_initializer::min_opacity},
        {"max_opacity:", &particle_initializer::max_opacity},
    };
    read_block(Input,
               [&](std::string const& Key)
               {
                   if (Key == "color:")
                   {
                       for (int channel = 0; channel < 3; ++channel)
                       {
                           color[channel] = std::clamp(read_number(Input) / 255.f, 0.f, 1.f);
                       }
                       return;
                   }
                   read_keyed(Input, Key, numbers, *this);
               });
}

void value_modifier::deserialize(cParser& Input)
{
    static std::pair<char const*, float value_modifier::*> const numbers[] = {
        {"step:", &value_modifier::step},
        {"min:", &value_modifier::min},
        {"max:", &value_modifier::max},
    };
    read_block(Input, [&](std::string const& Key) { read_keyed(Input, Key, numbers, *this); });
}

void smoke_source::deserialize(cParser& Input)
{
    for (auto key = Input.readString(true, delimiters); !key.empty() && key != "}";
         key = Input.readString(true, delimiters))
    {
        if (key == "spawn_rate:")
        {
            spawn_rate = read_number(Input);
        }
        else if (key == "initializer:")
        {
            initializer.deserialize(Input);
        }
        else if (key == "size_change:")
        {
            size_change.deserialize(Input);
        }
        else if (key == "opacity_change:")
        {
            opacity_change.deserialize(Input);
        }
    }
}

// --- one source ---

glm::dvec3 smoke_source::location() const
{
    if (owner != nullptr && owner_kind == owner_vehicle)
    {
        auto const vehicle = vehicle_state(*this);
        return vehicle->position + offset.x * vehicle->side + offset.y * vehicle->up + offset.z * vehicle->forward;
    }
    if (owner != nullptr && owner_kind == owner_model)
    {
        auto const& model = *static_cast<TAnimModel const*>(owner);
        glm::vec3 const radians = glm::radians(model.angles);
        glm::quat const turn = glm::angleAxis(radians.y, glm::vec3(0.f, 1.f, 0.f)) *
                               glm::angleAxis(radians.x, glm::vec3(1.f, 0.f, 0.f)) *
                               glm::angleAxis(radians.z, glm::vec3(0.f, 0.f, 1.f));
        return model.area.center + glm::dvec3(turn * glm::vec3(offset));
    }
    return offset;
}

bool smoke_source::update_particle(smoke_particle& Particle, double Dt, smoke_vehicle_state const* Vehicle)
{
    float const dt = static_cast<float>(Dt);
    Particle.opacity =
        std::min(std::max(Particle.opacity + opacity_change.scaled_step() * dt, opacity_change.min), opacity_change.max);
    if (Particle.opacity <= 0.f)
    {
        return false;
    }
    Particle.size = std::min(std::max(Particle.size + size_change.scaled_step() * dt, size_change.min), size_change.max);
    float const temperature = Global.scenario_weather_temperature;
    float const overcast = Global.overcast;
    float& rise = Particle.velocity.y;
    if (Vehicle != nullptr)
    {
        rise += std::min(temperature - 90.f, 0.f) * rise * 0.025f * dt;
        rise -= overcast * (std::pow(static_cast<float>(std::fabs(Vehicle->speed)), 0.4f) * 0.05f * rise) * dt;
    }
    else
    {
        rise += std::min(temperature - 10.f, 0.f) * rise * 0.005f * dt;
        rise -= overcast * rise * 0.05f * dt;
        rise = std::max(rise, (2.f - overcast) * 0.25f);
    }
    Particle.position += glm::dvec3(Particle.velocity * dt + Global.wind * (Particle.age * 0.1f) * dt);
    Particle.age += dt;
    return true;
}

void smoke_source::init_particle(smoke_particle& Particle, smoke_vehicle_state const* Vehicle)
{
    float const fidelity = Global.gfx_smoke_fidelity;
    float const inclination = glm::radians(random_float(initializer.min_inclination, initializer.max_inclination));
    float const azimuth = glm::radians(random_float(-180.f, 180.f));
    float const speed = random_float(initializer.min_velocity, initializer.max_velocity);
    Particle.velocity = glm::vec3(-std::sin(azimuth) * std::sin(inclination) * speed, std::cos(inclination) * speed,
                                  std::cos(azimuth) * std::sin(inclination) * speed);
    Particle.rotation = glm::radians(random_float(0.f, 360.f));
    Particle.size = random_float(initializer.min_size, initializer.max_size);
    Particle.opacity = random_float(initializer.min_opacity, initializer.max_opacity) / fidelity;
    Particle.age = 0.f;
    Particle.position = location();
    if (Vehicle != nullptr)
    {
        Particle.opacity *= static_cast<float>(Vehicle->fuel_fill);
        if (Vehicle->diesel_electric)
        {
            double const n = Vehicle->revolutions;
            Particle.velocity *= static_cast<float>(Vehicle->starting ? n * 0.5 * 0.5 * 0.38
                                                                      : Vehicle->power * 0.03 * (n / 60.0 * 0.6));
        }
    }
}

bool smoke_source::spawn(smoke_particle& Particle, double Dt, smoke_vehicle_state const* Vehicle)
{
    init_particle(Particle, Vehicle);
    return update_particle(Particle, Dt, Vehicle);
}

void smoke_source::update(double Dt, bool Far)
{
    float const fidelity = Global.gfx_smoke_fidelity;
    bool const emitting = Global.gfx_smoke && !Far;
    auto const limit = static_cast<float>(max_particles);
    auto const vehicle = vehicle_state(*this);
    auto const* engine = vehicle ? &*vehicle : nullptr;

    spawn_credit = emitting ? std::min(limit, spawn_credit + spawn_rate * static_cast<float>(Dt) * fidelity) : 0.f;
    if (engine != nullptr)
    {
        double const n = engine->revolutions;
        double const rise = (engine->position_speed - n) / 60.0 * 0.02 * (engine->power * 0.005);
        double factor = rise;
        if (engine->starting)
        {
            factor = n * 0.25 * 0.01;
        }
        else if (engine->direction_selected && engine->current != 0.0)
        {
            // a current that runs backwards makes as much smoke as none
            factor = std::sqrt(std::max(engine->current, 0.0)) * 0.01 * rise;
        }
        spawn_credit = emitting ? std::min(limit, spawn_credit + static_cast<float>(factor) * spawn_rate *
                                                                     static_cast<float>(Dt) * fidelity)
                                : 0.f;
    }

    // advance the particles; a faded one gives its slot to a new one while there is credit, else to the last one
    for (std::size_t index = 0; index < particles.size();)
    {
        bool alive = update_particle(particles[index], Dt, engine);
        bool respawn = true;
        while (!alive)
        {
            if (respawn && spawn_credit >= 1.f)
            {
                spawn_credit -= 1.f;
                alive = spawn(particles[index], Dt, engine);
                continue;
            }
            respawn = false;
            if (index + 1 == particles.size())
            {
                particles.pop_back();
                break;
            }
            particles[index] = particles.back();
            particles.pop_back();
            alive = update_particle(particles[index], Dt, engine);
        }
        if (alive)
        {
            ++index;
        }
    }
    while (spawn_credit >= 1.f && particles.size() < max_particles)
    {
        spawn_credit -= 1.f;
        smoke_particle particle;
        if (spawn(particle, Dt, engine))
        {
            particles.push_back(particle);
        }
    }
    if (spawn_credit >= 1.f)
    {
        // full: the faintest (and among them the oldest) particles make way for new ones
        std::sort(particles.begin(), particles.end(),
                  [](smoke_particle const& Left, smoke_particle const& Right)
                  { return Left.opacity != Right.opacity ? Left.opacity < Right.opacity : Left.age > Right.age; });
        for (auto& particle : particles)
        {
            if (spawn_credit < 1.f)
            {
                break;
            }
            do
            {
                spawn_credit -= 1.f;
            } while (!spawn(particle, Dt, engine) && spawn_credit >= 1.f);
        }
        spawn_credit -= std::floor(spawn_credit);
    }

    if (particles.empty())
    {
        bounds_centre = location();
        bounds_radius = 0.f;
        return;
    }
    glm::dvec3 low{std::numeric_limits<double>::max()};
    glm::dvec3 high{std::numeric_limits<double>::lowest()};
    for (auto const& particle : particles)
    {
        low = glm::min(low, particle.position - glm::dvec3(particle.size));
        high = glm::max(high, particle.position + glm::dvec3(particle.size));
    }
    bounds_centre = (low + high) * 0.5;
    bounds_radius = static_cast<float>(glm::length(high - low) * 0.5);
}

// --- the manager ---

particle_manager::particle_manager()
{
    m_definitions.max_load_factor(1.f);
    m_definitions.rehash(8);
}

smoke_source const* particle_manager::find_definition(std::string const& Name)
{
    std::string const name = to_lower_copy(Name);
    if (auto const found = m_definitions.find(name); found != m_definitions.end())
    {
        return &found->second;
    }
    std::string const file = "data/" + name + ".txt";
    // the name comes from a sub-model of a model file: it names a file of the data folder, nothing beside or above it,
    // nor one that a link leads out of the data tree
    if (name.empty() || name.find_first_of("/\\") != std::string::npos || name.find("..") != std::string::npos ||
        leads_out_of_tree(file))
    {
        write_error_log("Bad file: particle source configuration name \"" + Name + "\" is not a plain file name",
                        log_type::file);
        return nullptr;
    }
    cParser input(file, cParser::buffer_FILE);
    if (input.fail())
    {
        write_error_log("Bad file: failed to locate particle source configuration file \"" + file + "\"",
                        log_type::file);
        return nullptr;
    }
    smoke_source definition;
    definition.deserialize(input);
    definition.opacity_change.scale = &Global.gfx_smoke_fidelity;
    return &m_definitions.emplace(name, std::move(definition)).first->second;
}

bool particle_manager::insert(std::string const& Name, glm::dvec3 const& Offset)
{
    auto const* definition = find_definition(Name);
    if (definition == nullptr)
    {
        return false;
    }
    auto& source = m_sources.emplace_back(*definition);
    source.offset = Offset;
    double const fidelity = Global.gfx_smoke_fidelity;
    std::uint64_t limit = particle_count(fidelity * 500.0);
    if (source.opacity_change.step != 0.f)
    {
        limit = std::min(limit, particle_count(source.spawn_rate / std::fabs(source.opacity_change.step / fidelity)));
    }
    source.max_particles = limit;
    return true;
}

bool particle_manager::insert_owned(std::string const& Name, void const* Owner, std::int32_t Kind,
                                    glm::dvec3 const& Offset)
{
    if (!insert(Name, Offset))
    {
        return false;
    }
    m_sources.back().owner = Owner;
    m_sources.back().owner_kind = Owner != nullptr ? Kind : smoke_source::owner_none;
    return true;
}

bool particle_manager::insert_for_model(std::string const& Name, TAnimModel* Model, glm::dvec3 const& Offset)
{
    return insert_owned(Name, Model, smoke_source::owner_model, Offset);
}

bool particle_manager::insert_for_vehicle(std::string const& Name, TDynamicObject* Vehicle, glm::dvec3 const& Offset)
{
    return insert_owned(Name, Vehicle, smoke_source::owner_vehicle, Offset);
}

void particle_manager::detach(void const* Owner)
{
    if (Owner == nullptr)
    {
        return;
    }
    for (auto& source : m_sources)
    {
        if (source.owner == Owner)
        {
            source.offset = source.location();
            source.owner = nullptr;
            source.owner_kind = smoke_source::owner_none;
            source.spawn_rate = 0.f;
            source.spawn_credit = 0.f;
        }
    }
}

void particle_manager::update()
{
    double const dt = timer_sim_delta();
    if (dt == 0.0)
    {
        return;
    }
    double const range = 2.0 * Global.basedrawrange * Global.heightbase;
    for (auto& source : m_sources)
    {
        bool const far = glm::distance(Global.camera.position, source.bounds_centre) - source.bounds_radius > range;
        source.update(dt, far);
    }
}

void particle_manager::clear()
{
    m_definitions.clear();
    m_sources.clear();
}
