/*
 * Runs particle sources through frames of chosen length and checks how many particles they hold,
 * how these fade and where they are. Definitions are written as text files into a scratch data
 * tree, and a manager reads them when a source is inserted. Each frame sets the time step first
 * and then updates the manager, so the counts follow from rate times seconds. The particles also
 * depend on global settings, which the fixture saves before it changes them and puts back at the
 * end.
 */
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/globals.h"
#include "model/anim_model.h"
#include "model/particles.h"
#include "tests/support/files.h"
#include "tests/support/instance_kind.h"
#include "tests/support/log_lines.h"
#include "tests/support/scenery_models.h"
#include "tests/support/scenery_text.h"
#include "tests/support/scratch_folder.h"

namespace
{

// Smoke definitions in a scratch data tree, with the settings the particles read brought back afterwards.
class Smoke : public ::testing::Test
{
protected:
    // Two definitions shared by several tests: "fading" loses half a unit of opacity a second,
    // "lasting" doesn't fade. No wind, no overcast and a camera at the origin give every test the
    // same start.
    Smoke()
    {
        models.smoke("fading", "spawn_rate: 10\nopacity_change: { step: -0.5 }\n");
        models.smoke("lasting", "spawn_rate: 10\n");
        Global.overcast = 0.f;
        Global.wind = glm::vec3(0.f);
        Global.camera.position = glm::dvec3(0.0);
    }
    ~Smoke() override
    {
        Global.gfx_smoke = m_smoke;
        Global.gfx_smoke_fidelity = m_fidelity;
        Global.camera.position = m_camera;
        Global.overcast = m_overcast;
        Global.wind = m_wind;
        Global.local_random = m_random;
        smoke_vehicle_hooks::installed() = m_hooks;
    }

    // Frames of the seconds each for every source of the manager.
    void frames(double Seconds, int Count = 1)
    {
        for (int frame = 0; frame < Count; ++frame)
        {
            // The step must be set before the update that uses it.
            scenery_models::frame(Seconds);
            manager.update();
        }
    }
    // at() throws for a source that was not made, which fails the test instead of reading past the
    // end.
    smoke_source& source(std::size_t Index = 0) { return manager.sources().at(Index); }

    scenery_models models;
    particle_manager manager;

private:
    // These initialisers run before the constructor's body, so they hold the values from before
    // the fixture's own changes. The destructor's body copies them back while they still exist.
    bool m_smoke{Global.gfx_smoke};
    float m_fidelity{Global.gfx_smoke_fidelity};
    glm::dvec3 m_camera{Global.camera.position};
    float m_overcast{Global.overcast};
    glm::vec3 m_wind{Global.wind};
    std::mt19937 m_random{Global.local_random};
    // A copy of the whole set of hooks, so a test may replace a single one and still leave the
    // others as they were.
    smoke_vehicle_hooks m_hooks{smoke_vehicle_hooks::installed()};
};

TEST_F(Smoke, TheParticleLimitFollowsTheRateTheFadeAndTheFidelity)
{
    struct limit
    {
        char const* name;
        float fidelity;
        std::uint64_t particles;
    };
    // "fading" takes 2 s to lose an opacity of 1, and 10 a second for 2 s makes 20. "lasting" has
    // no such lifetime and gets 500. Fidelity 2 doubles both.
    for (auto const& [name, fidelity, particles] : {limit{"fading", 1.f, 20}, limit{"fading", 2.f, 40},
                                                    limit{"lasting", 1.f, 500}, limit{"lasting", 2.f, 1000}})
    {
        SCOPED_TRACE(testing::Message() << name << " at " << fidelity);
        Global.gfx_smoke_fidelity = fidelity;
        // A new manager for each row, filled after the fidelity is set, because the limit is
        // looked at straight after the insertion.
        particle_manager fresh;
        ASSERT_TRUE(fresh.insert(name, glm::dvec3(0.0)));
        EXPECT_EQ(fresh.sources().back().max_particles, particles);
    }
}

TEST_F(Smoke, AHigherFidelityMakesMoreFainterParticlesThatFadeSlower)
{
    models.smoke("even", "spawn_rate: 10\ninitializer: { min_opacity: 1 max_opacity: 1 }\n"
                         "opacity_change: { step: -0.5 }\n");
    // Set before the insertion, so the source is made with it.
    Global.gfx_smoke_fidelity = 2.f;
    ASSERT_TRUE(manager.insert("even", glm::dvec3(0.0)));
    frames(0.5);
    // 10 a second, twice over, for half a second; each born at half the opacity and faded by a quarter step
    ASSERT_EQ(source().particles.size(), 10u);
    // Born at 1 / 2 = 0.5, then half a second at -0.5 / 2 a second: 0.5 - 0.125 = 0.375.
    EXPECT_NEAR(source().particles[0].opacity, 0.5f - 0.25f * 0.5f, 1e-5);
    EXPECT_EQ(source().opacity_change.scaled_step(), -0.25f);
}

TEST_F(Smoke, AFullSourceRecyclesItsFaintestParticles)
{
    // 20 at the most, each living 8 s
    models.smoke("thick", "spawn_rate: 10\ninitializer: { min_opacity: 4 max_opacity: 4 }\n"
                          "opacity_change: { step: -0.5 }\n");
    Global.gfx_smoke_fidelity = 1.f;
    ASSERT_TRUE(manager.insert("thick", glm::dvec3(0.0)));
    // Four seconds at 10 a second would make 40 particles, twice what the source may hold.
    frames(0.5, 8);
    EXPECT_EQ(source().particles.size(), 20u);
    // the oldest made way for the new ones
    for (auto const& particle : source().particles)
    {
        EXPECT_GT(particle.opacity, 0.f);
        // The 20 kept are those of the last 2 s. One of that age has an opacity of about 4 - 2 *
        // 0.5 = 3, so none of them went by fading out.
        EXPECT_LE(particle.age, 2.f);
    }
    // Less than one particle is owed. Credit that piled up while the source was full would later
    // come out as a burst.
    EXPECT_LT(source().spawn_credit, 1.f);
    EXPECT_GT(source().bounds_radius, 0.f);
    // the particles rise above the source, and the bounds hold them
    EXPECT_GT(source().bounds_centre.y, 0.0);
}

TEST_F(Smoke, WithSmokeOffOrFarAwayNothingNewIsMadeAndTheOldFades)
{
    ASSERT_TRUE(manager.insert("fading", glm::dvec3(0.0)));
    frames(1.0);
    auto const made = source().particles.size();
    ASSERT_EQ(made, 10u);
    Global.gfx_smoke = false;
    frames(0.5);
    // Switching smoke off keeps the particles already made; they go only as their opacity runs out
    // in the frames below.
    EXPECT_EQ(source().particles.size(), made);
    frames(0.5, 4);
    EXPECT_TRUE(source().particles.empty());
    // Without particles the bounds shrink to nothing and don't keep their last size.
    EXPECT_EQ(source().bounds_radius, 0.f);

    Global.gfx_smoke = true;
    Global.camera.position = glm::dvec3(10000.0, 0.0, 0.0);
    // Smoke is on again here, so the distance of 10000 alone keeps the source empty.
    frames(1.0, 3);
    EXPECT_TRUE(source().particles.empty());
    // a pause moves nothing
    Global.camera.position = glm::dvec3(0.0);
    // The camera is back and smoke is on, so a step of zero length is the one thing left that
    // prevents new particles.
    frames(0.0);
    EXPECT_TRUE(source().particles.empty());
}

TEST_F(Smoke, DefinitionsAreReadOncePerNameAndOnlyFromTheDataFolder)
{
    models.smoke("once", "spawn_rate: 3\n");
    ASSERT_TRUE(manager.insert("Once", glm::dvec3(1.0, 2.0, 3.0)));
    // With the file gone, the second insertion can only succeed from the definition kept at the
    // first. The names differ in case, so they must lead to the same entry.
    std::filesystem::remove(models.folder() / "data" / "once.txt");
    ASSERT_TRUE(manager.insert("once", glm::dvec3(0.0)));
    EXPECT_EQ(source(1).spawn_rate, 3.f);
    EXPECT_EQ(source(0).offset, glm::dvec3(1.0, 2.0, 3.0));
    // Without an owner the location is the offset itself.
    EXPECT_EQ(source(0).location(), glm::dvec3(1.0, 2.0, 3.0));

    log_lines log;
    EXPECT_FALSE(manager.insert("missing", glm::dvec3(0.0)));
    EXPECT_EQ(log.count_starting_with(
                  "Bad file: failed to locate particle source configuration file \"data/missing.txt\""),
              1u);
    // nothing is kept of a miss: the next request reads the file
    models.smoke("missing", "spawn_rate: 4\n");
    EXPECT_TRUE(manager.insert("missing", glm::dvec3(0.0)));
    // a name from a model file names a file of the data folder and nothing outside it
    models.smoke("inner", "spawn_rate: 4\n");
    // Folders with either kind of slash, the parent folder and an empty name. A file "inner" does
    // exist in the data folder, so the refusals come from the form of the name.
    for (char const* name : {"../data/inner", "sub/inner", "sub\\inner", "..", ""})
    {
        SCOPED_TRACE(name);
        EXPECT_FALSE(manager.insert(name, glm::dvec3(0.0)));
    }
    // "once" twice and "missing" once; a refused insertion leaves no source behind.
    EXPECT_EQ(manager.sources().size(), 3u);
}

TEST_F(Smoke, ADefinitionThatALinkLeadsOutOfTheDataTreeIsRefusedOneLinkedInsideIsRead)
{
    temp_folder outside{"kq29-smoke-outside-"};
    write_file(outside.path() / "secret.txt", "spawn_rate: 5\n");
    std::filesystem::create_directories(models.folder() / "parts");
    write_file(models.folder() / "parts" / "real.txt", "spawn_rate: 5\n");
    // The target exists and holds a valid definition, so the refusal is due to where it lies.
    std::filesystem::create_symlink(outside.path() / "secret.txt", models.folder() / "data" / "out.txt");
    // A relative target is resolved from the folder of the link: data/../parts/real.txt stays
    // inside the scratch tree.
    std::filesystem::create_symlink("../parts/real.txt", models.folder() / "data" / "in.txt");
    struct link_case
    {
        char const* name;
        bool read;
    };
    for (auto const& c : {link_case{"out", false}, link_case{"in", true}})
    {
        SCOPED_TRACE(c.name);
        log_lines log;
        EXPECT_EQ(manager.insert(c.name, glm::dvec3(0.0)), c.read);
        EXPECT_EQ(log.count_starting_with("Bad file: particle source configuration name \"" + std::string(c.name) +
                                          "\" is not a plain file name"),
                  c.read ? 0u : 1u);
    }
    ASSERT_EQ(manager.sources().size(), 1u);
    EXPECT_EQ(source(0).spawn_rate, 5.f);
}

TEST_F(Smoke, TheDefinitionFileFillsTheTemplate)
{
    models.smoke("full", "// a comment\nspawn_rate: 7.5 unknown: 1\n"
                         "initializer: { min_inclination: 1 max_inclination: 2 min_velocity: 3 max_velocity: 4\n"
                         "  min_size: 5 max_size: 6 min_opacity: 0.7 max_opacity: 0.8 color: [ 255, 510, -3 ]\n"
                         "  unknown: 9 }\n"
                         "size_change: { step: 0.25 min: 0.5 max: 9 }\n"
                         "opacity_change: none spawn_rate: 8\n"
                         "} spawn_rate: 100\n");
    ASSERT_TRUE(manager.insert("full", glm::dvec3(0.0)));
    auto const& full = source();
    // The later spawn_rate replaces 7.5. The closing brace without an opening one ends the
    // reading, so the 100 after it isn't taken.
    EXPECT_EQ(full.spawn_rate, 8.f);
    auto const& start = full.initializer;
    EXPECT_EQ(start.min_inclination, 1.f);
    EXPECT_EQ(start.max_velocity, 4.f);
    EXPECT_EQ(start.min_size, 5.f);
    // The colour checked below is divided by 255 and limited to 0 to 1: 255 gives 1, 510 gives 2
    // and is cut to 1, -3 is cut to 0.
    EXPECT_EQ(start.max_opacity, 0.8f);
    // "unknown:" is skipped without its value: the 9 is skipped as an unknown key of its own
    EXPECT_EQ(start.color, glm::vec3(1.f, 1.f, 0.f));
    EXPECT_EQ(full.size_change.step, 0.25f);
    EXPECT_EQ(full.size_change.min, 0.5f);
    EXPECT_EQ(full.size_change.max, 9.f);
    // a block that does not open takes its token and is empty
    EXPECT_EQ(full.opacity_change.step, 0.f);
    // Compares addresses: the modifier refers to the global fidelity and holds no copy of its
    // value.
    EXPECT_EQ(full.opacity_change.scale, &Global.gfx_smoke_fidelity);
}

TEST_F(Smoke, TheSameSeedGivesTheSameParticles)
{
    models.smoke("spread", "spawn_rate: 20\ninitializer: { max_inclination: 30 min_velocity: 1 max_velocity: 3 "
                           "min_size: 0.5 max_size: 2 min_opacity: 0.2 }\n");
    // Seeds the generator and starts with an empty manager on each call, so both runs draw the
    // same numbers in the same order. The particles are returned by value because their manager
    // ends with the call.
    auto const particles = [&]()
    {
        Global.local_random.seed(77);
        particle_manager fresh;
        fresh.insert("spread", glm::dvec3(0.0));
        scenery_models::frame(0.5);
        fresh.update();
        return fresh.sources().back().particles;
    };
    auto const first = particles();
    auto const second = particles();
    ASSERT_EQ(first.size(), 10u);
    ASSERT_EQ(second.size(), first.size());
    for (std::size_t index = 0; index < first.size(); ++index)
    {
        // Exact equality is meant: the same draws through the same arithmetic give the same bits.
        EXPECT_EQ(first[index].position, second[index].position);
        EXPECT_EQ(first[index].velocity, second[index].velocity);
        EXPECT_EQ(first[index].size, second[index].size);
        EXPECT_EQ(first[index].rotation, second[index].rotation);
    }
    // Shows that the values really are drawn. Particles that were all alike would pass the loop
    // above as well.
    EXPECT_NE(first[0].velocity, first[1].velocity);
}

TEST_F(Smoke, AVehicleCurrentThatRunsBackwardsMakesNoSmokeOfItsOwn)
{
    // Stands in for the simulation: it ignores the vehicle asked about and reports the same state
    // each time, with a current of -4.
    smoke_vehicle_hooks::installed().state = [](TDynamicObject const&)
    {
        smoke_vehicle_state state;
        state.position = glm::dvec3(5.0, 0.0, 0.0);
        state.direction_selected = true;
        state.current = -4.0;
        state.position_speed = 600.0;
        state.power = 100.0;
        return state;
    };
    int owner = 0;
    // The address of an int serves as the vehicle's identity. The hook above doesn't look behind
    // the pointer, and detach below is given the same one.
    auto* const vehicle = reinterpret_cast<TDynamicObject*>(&owner);
    ASSERT_TRUE(manager.insert_for_vehicle("lasting", vehicle, glm::dvec3(1.0, 2.0, 0.0)));
    EXPECT_EQ(source().owner_kind, smoke_source::owner_vehicle);
    // Vehicle position plus offset: (5, 0, 0) + (1, 2, 0).
    EXPECT_EQ(source().location(), glm::dvec3(6.0, 2.0, 0.0));
    frames(1.0);
    // Just the 10 a second of the definition; the negative current neither adds to them nor takes
    // any away.
    EXPECT_EQ(source().particles.size(), 10u);
    EXPECT_TRUE(std::isfinite(source().spawn_credit));
    frames(1.0);
    EXPECT_EQ(source().particles.size(), 20u);

    // the vehicle goes: the source stays where it was and makes nothing more
    manager.detach(vehicle);
    EXPECT_EQ(source().owner, nullptr);
    EXPECT_EQ(source().owner_kind, smoke_source::owner_none);
    EXPECT_EQ(source().location(), glm::dvec3(6.0, 2.0, 0.0));
    frames(1.0);
    // "lasting" doesn't fade, so an unchanged 20 means that nothing was made in this second.
    EXPECT_EQ(source().particles.size(), 20u);
}

TEST_F(Smoke, ScenerySmokeFollowsItsModelUntilTheModelGoes)
{
    // a mark names its definition file
    models.model("chimney", "body\nSmokeSource_Chimney body\n");
    models.smoke("smokesource_chimney", "spawn_rate: 10\n");
    scenery_text::read("node -1 0 house model 10 0 20 90 chimney none endmodel\n");
    auto* house = simulation::Instances.find("house");
    ASSERT_NE(house, nullptr);
    ASSERT_EQ(simulation::Particles.sources().size(), 1u);
    // Refers into the manager's own sources and is used further after the models are cleared, so
    // the source has to outlive its model.
    auto& smoke = simulation::Particles.sources().front();
    EXPECT_EQ(smoke.owner, house);
    EXPECT_EQ(smoke.owner_kind, smoke_source::owner_model);
    // the offset turns with the model: a quarter turn about the vertical takes x to -z
    smoke.offset = glm::dvec3(1.0, 0.0, 0.0);
    // The model stands at (10, 0, 20) and is turned by 90 degrees: the offset (1, 0, 0) becomes
    // (0, 0, -1), which gives (10, 0, 19).
    glm::dvec3 const turned = smoke.location();
    EXPECT_NEAR(turned.x, 10.0, 1e-6);
    EXPECT_NEAR(turned.z, 19.0, 1e-6);

    simulation::Instances.clear();
    EXPECT_EQ(smoke.owner, nullptr);
    // The last location is kept when the owner goes; the bare offset would give a z of 0.
    EXPECT_NEAR(smoke.location().z, 19.0, 1e-6);
    scenery_models::frame(1.0);
    simulation::Particles.update();
    EXPECT_TRUE(smoke.particles.empty());
}

} // namespace
