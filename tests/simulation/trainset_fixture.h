// The scenery reader with two vehicle types and two tracks, for the tests of trainsets and of what the simulation
// does with them.
#pragma once

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "core/globals.h"
#include "gfx/null_renderer.h"
#include "gfx/renderer.h"
#include "tests/simulation/scenery_fixture.h"
#include "vehicle/dynamic_object.h"
#include "vehicle/vehicle_table.h"

// The scenery reader with a locomotive "test/loco" (the electric unit of the physics tests, 25 m, a head lamp at its
// front end) and a wagon "test/wagon" (20 m, red markers and end tabs at both ends), a straight track "t" of 500 m
// and one "e" with an event0 event.
class TrainsetScenery : public SceneryReader
{
protected:
    TrainsetScenery() : m_renderer(std::move(current_renderer)), m_lang(Global.lang)
    {
        current_renderer = std::make_unique<null_renderer>();
        namespace fs = std::filesystem;
        // the simulation tests' data, also for the tests of the folders above that drive these trainsets
        fs::path const data = fs::path(KQ29_SOURCE_DIR) / "tests/simulation/data";
        fs::copy(data / "dynamic", "dynamic", fs::copy_options::recursive);
        write_file("dynamic/test/loco.fiz", read_file(fs::path(KQ29_SOURCE_DIR) / "tests/physics/data/emu.fiz") +
                                                "Dimensions: L=25 H=4 W=3\nWheels: D=1 Axle=4 Ad=16 Bd=2.5\n");
        // every vehicle type of a test gets a name of its own: the models are kept by name for the run, with the
        // geometry of the renderer of their test
        static int tests = 0;
        suffix = std::to_string(++tests);
        for (auto const* kind : {"loco", "wagon"})
        {
            auto const from = fs::path("dynamic/test") / kind;
            auto const to = fs::path("dynamic/test") / (kind + suffix);
            fs::rename(from.string() + ".fiz", to.string() + ".fiz");
            fs::rename(from.string() + ".t3d", to.string() + ".t3d");
            write_file(to.string() + ".mmd", "models: " + std::string(kind) + suffix + " endmodels\n");
            fs::remove(from.string() + ".mmd");
        }
    }
    ~TrainsetScenery() override
    {
        simulation::release_scenario();
        Global.lang = m_lang;
        current_renderer = std::move(m_renderer);
    }

    std::string loco() const { return "test none loco" + suffix + " "; }
    std::string wagon() const { return "test none wagon" + suffix + " "; }
    // the two tracks, then the text
    int load_with_tracks(std::string const& Text)
    {
        return load_text(track_text("t", "") + track_text("e", "event0 go") + "event go multiple 0 none endevent\n" +
                         Text);
    }
    static std::string track_text(std::string const& Name, std::string const& Properties)
    {
        return "node -1 0 " + Name +
               " track normal 60 1.435 0.15 -1 20 0 flat vis rail.dds 4 none 0.2 0.5 1.1 0 0 0 0 0 0 0 0 0 0 0 0 "
               "500 0 0 " +
               Properties + " endtrack\n";
    }
    static TDynamicObject& vehicle(std::string const& Name)
    {
        auto* found = simulation::Vehicles.find(Name);
        if (found == nullptr)
        {
            throw std::runtime_error("no vehicle " + Name);
        }
        return *found;
    }
    // The distance of the vehicle's middle from the track's start.
    static double along(TDynamicObject const& Vehicle) { return Vehicle.Position.z; }
    static int coupling(TDynamicObject const& A, TDynamicObject const& B)
    {
        for (auto const& coupler : A.Physics->Couplers)
        {
            if (coupler.Connected == B.Physics.get())
            {
                return coupler.CouplingFlags;
            }
        }
        return -1;
    }

    std::string suffix;

private:
    std::unique_ptr<gfx_renderer> m_renderer;
    std::string m_lang;
};
