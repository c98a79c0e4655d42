// Helpers of the tests of the cab's step and screens: cars of the physics tests' electric unit in the scratch folder
// of the test, with a cab definition of the usual controls; feedback mode 4 with a board whose inputs the test sets;
// the scenario clock put back afterwards.
#pragma once

#include <array>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "application/pokeys.h"
#include "core/coupling_flags.h"
#include "core/scenario_clock.h"
#include "tests/cab/train_fixture.h"
#include "tests/support/couple_vehicles.h"
#include "tests/support/files.h"


// A board that takes every request and answers none: the service finds it, and the test sets its inputs.
class silent_board : public hid_link
{
public:
    bool write(hid_report const&) override { return true; }
    int read(hid_report&) override { return 0; }
};

// Feedback mode 4 with a board, and the inputs' calibration; everything comes back afterwards.
class panel_scope
{
public:
    panel_scope() : m_mode(Global.feedbackmode), m_calibration(Global.calibratein)
    {
        PoKeys::SetDevices(
            {.keyboard = {}, .parallel_port = {}, .pokeys55 = [] { return std::unique_ptr<hid_link>(new silent_board); }});
        PoKeys::ModeSet(4, 0);
        PoKeys::Init();
        PoKeys::Open();
        Global.feedbackmode = 4;
    }
    ~panel_scope()
    {
        PoKeys::Shutdown();
        PoKeys::ModeSet(0, 0);
        PoKeys::SetDevices({});
        Global.feedbackmode = m_mode;
        Global.calibratein = m_calibration;
    }
    panel_scope(panel_scope const&) = delete;
    panel_scope& operator=(panel_scope const&) = delete;

private:
    int m_mode;
    std::array<std::array<double, 6>, 6> m_calibration;
};

// The scenario clock comes back after the test.
class clock_scope
{
public:
    clock_scope() : m_saved(scenario_clock_instance()) {}
    ~clock_scope() { scenario_clock_instance() = m_saved; }
    clock_scope(clock_scope const&) = delete;
    clock_scope& operator=(clock_scope const&) = delete;

private:
    scenario_clock m_saved;
};

class unit_test : public train_test
{
protected:
    unit_test()
    {
        write_file("emu.fiz", read_file(std::filesystem::path(KQ29_SOURCE_DIR) / "tests/physics/data/emu.fiz"));
        write_file("emu.mmd", "cab1definition: 0 0 0 1 1 1\ncab1model: none\n"
                              "mainctrl: mainctrl rot 1 0 0\n"
                              "dirkey: dirkey rot 1 0 0\n"
                              "brakectrl: brakectrl rot 1 0 0\n"
                              "main_on_bt: main_on rot 1 0 0\n"
                              "main_off_bt: main_off rot 1 0 0\n"
                              "antislip_bt: antislip rot 1 0 0\n"
                              "i-mainbreaker: mainbreaker\n");
    }

    // A car of the test's EMU at the offset, its front cab occupied when it has a driver.
    TDynamicObject& car(std::string const& Name, double Offset, bool Driver = false)
    {
        auto& vehicle = add_vehicle(Name, Offset, Driver);
        auto& physics = *vehicle.Physics;
        physics.TypeName = "emu";
        EXPECT_TRUE(physics.ReadFizDefinition(""));
        physics.ValidateAfterLoad(true);
        vehicle.TypeName = "emu";
        physics.CabOccupied = Driver ? 1 : 0;
        return vehicle;
    }

    // Neighbours joined with the links, end 1 of A to end 0 of B.
    static void join(TDynamicObject& A, TDynamicObject& B, int Flags)
    {
        A.Physics->Neighbours[1] = {&B, 0, 0.f};
        B.Physics->Neighbours[0] = {&A, 1, 0.f};
        couple_vehicles(*A.Physics, 1, *B.Physics, 0, Flags);
    }

    // A train of Count cars joined with the links; the first one carries the cab's driver.
    std::vector<TDynamicObject*> train(int Count, int Flags, std::string const& Prefix = "c")
    {
        std::vector<TDynamicObject*> cars;
        for (int i = 0; i < Count; ++i)
        {
            cars.push_back(&car(Prefix + std::to_string(i), 100.0 + 30.0 * Count - 30.0 * i, i == 0));
            if (i > 0)
            {
                join(*cars[static_cast<std::size_t>(i - 1)], *cars.back(), Flags);
            }
        }
        return cars;
    }

    TCabGauge& gauge(std::string_view Key, TDriverCab& Cab)
    {
        return Cab.Gauges[cab::key_index(cab::gauge_keys, Key)];
    }
    static TCabSwitch& lamp(std::string_view Key, TDriverCab& Cab)
    {
        return Cab.Lamps[cab::key_index(cab::lamp_keys, Key)];
    }

    clock_scope clock;
};
