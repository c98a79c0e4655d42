/*
 * Sets fields of a vehicle and its physics, calls the vehicle and reads back what changed, for the
 * cab shake, the damage bits and the radio-stop call. The shake tests repeat the spring's
 * arithmetic by hand, so a changed constant in the vehicle has to be followed here. One fault test
 * sends its request as bytes through external_messaging, which reaches the vehicles through the
 * small simulation view defined here. The slow motion level, free camera, multiplayer setting,
 * transcripts and messaging hooks are global state shared between tests, so the code writes back
 * old values or counts from what it finds.
 */
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "application/external_messaging.h"
#include "application/simulation_view.h"
#include "audio/sound_transcripts.h"
#include "core/coupling_flags.h"
#include "core/globals.h"
#include "tests/vehicle/vehicle_fixture.h"
#include "vehicle/dynamic_object.h"

namespace
{

// Saves the two globals that the shake tests change and writes them back in the destructor, which
// GoogleTest runs even after a failed assertion. A test may therefore set them freely.
class CabShake : public ::testing::Test
{
protected:
    CabShake() : m_slowmotion(Global.slowmotion_level), m_freefly(freefly) {}
    ~CabShake() override
    {
        Global.slowmotion_level = m_slowmotion;
        freefly = m_freefly;
    }

    std::unique_ptr<TDynamicObject> vehicle = make_vehicle("v");

private:
    int m_slowmotion;
    bool m_freefly;
};

TEST_F(CabShake, InSlowMotionTheOffsetOnlyDiesAway)
{
    Global.slowmotion_level = 1;
    auto& physics = *vehicle->Physics;
    // Speed and both accelerations are set so that a force still applied in slow motion would show
    // up in ShakeVelocity.
    physics.Speed = 100.0;
    physics.LateralAcceleration = 2.0;
    physics.Acceleration = 1.0;
    vehicle->ShakeOffset = {0.4, -0.2, 0.1};
    vehicle->ShakeVelocity = {1.0, 2.0, 3.0};
    // A step takes away the share dt of the offset: 0.25 s leaves 0.75 of it, so 0.4 becomes 0.3
    // and -0.2 becomes -0.15.
    vehicle->UpdateCabShake(0.25);
    EXPECT_NEAR(vehicle->ShakeOffset.x, 0.3, 1e-12);
    EXPECT_NEAR(vehicle->ShakeOffset.y, -0.15, 1e-12);
    EXPECT_NEAR(vehicle->ShakeOffset.z, 0.075, 1e-12);
    EXPECT_EQ(vehicle->ShakeVelocity, glm::dvec3(1.0, 2.0, 3.0));
    // The share stops at 1. Without that limit 5 s would multiply 0.3 by 1 - 5 = -4 and throw the
    // cab over to -1.2.
    vehicle->UpdateCabShake(5.0); // a long frame takes all of it
    EXPECT_EQ(vehicle->ShakeOffset, glm::dvec3(0.0));
}

TEST_F(CabShake, TheEngineShakesTheStandingCabSidewaysUnlessTheCameraFlies)
{
    auto& physics = *vehicle->Physics;
    // at rest nothing moves
    vehicle->UpdateCabShake(0.01);
    EXPECT_EQ(vehicle->ShakeOffset, glm::dvec3(0.0));
    EXPECT_EQ(vehicle->ShakeVelocity, glm::dvec3(0.0));

    // a diesel at 5 rev/s, its shaft where sin(4 angle) is 1: full strength, not yet fading
    physics.EngineType = enginekind_diesel;
    physics.EngineSpeed = 5.0;
    // This is pi / 8, and 4 * pi / 8 = pi / 2, the top of the sine.
    physics.EngineAngle = std::acos(-1.0) / 8.0;
    freefly = true;
    // This call has to leave the cab at rest, because the figures worked out below start from zero
    // offset and velocity.
    vehicle->UpdateCabShake(0.01);
    EXPECT_EQ(vehicle->ShakeVelocity, glm::dvec3(0.0));

    freefly = false;
    vehicle->UpdateCabShake(0.01);
    // input 0.02 m beyond the spring's 0.01: force -1.25 * (0.01 * 125 + 0.02 * 0.002), damped by the scales' 0.5
    double const force = -1.25 * (0.01 * 125.0 + 0.02 * 0.002);
    // The force is -1.56255, so the velocity comes out positive at about 0.00332.
    double const velocity = -0.85 * force * 0.5 / 200.0;
    EXPECT_NEAR(vehicle->ShakeVelocity.x, velocity, 1e-12);
    EXPECT_EQ(vehicle->ShakeVelocity.y, 0.0);
    // The offset moves with the velocity computed in the same call, not with the zero from before
    // it: 0.00332 * 0.01 is about 0.0000332.
    EXPECT_NEAR(vehicle->ShakeOffset.x, velocity * 0.01, 1e-14);
    auto const angles = vehicle->ShakeAngles();
    EXPECT_DOUBLE_EQ(angles.x, std::atan(velocity * 0.05));
    EXPECT_EQ(angles.y, 0.0);

    // past the fading speed it dies down: at 12 rev/s (12 - 10) * 0.5 fades it out entirely
    vehicle->ShakeVelocity = glm::dvec3(0.0);
    vehicle->ShakeOffset = glm::dvec3(0.0);
    // The engine turns backwards here, yet the fade counts 12 rev/s: 1 - (12 - 10) * 0.5 = 0.
    physics.EngineSpeed = -12.0;
    vehicle->UpdateCabShake(0.01);
    EXPECT_EQ(vehicle->ShakeVelocity, glm::dvec3(0.0));
}

TEST_F(CabShake, HuntingGrowsOverItsSpeedBandAndABandOfNoWidthGivesNone)
{
    auto& physics = *vehicle->Physics;
    physics.HuntingOscillation = true;
    physics.Speed = 0.4;                // too slow for jolts and accelerations
    vehicle->HuntingAmplitude = 1000.f; // strong enough to stretch the spring
    struct case_t
    {
        float low, high;
        float phase; // after 4 x 0.5 s x 0.4 km/h = 0.8 degrees from 359.5, past 360
        bool active;
    };
    // The rows differ in their band only. At 0.4 km/h the first gives (0.4 - 0.1) / 10 = 0.03,
    // which counts as hunting; the second gives 0.3 / 390, about 0.0008, which does not.
    for (auto const& c : {
             case_t{0.1f, 10.1f, 0.3f, true},   // 0.3 km/h into a band of 10: 0.03 of the full strength
             case_t{0.1f, 390.1f, 0.3f, false}, // 0.3 of 390: too little to notice
             case_t{0.2f, 0.2f, 0.3f, false},   // no band: no hunting
             case_t{0.f, 10.f, 359.5f, true},   // no minimum: no hunting, and nothing computed
         })
    {
        SCOPED_TRACE(std::to_string(c.low) + " " + std::to_string(c.high));
        vehicle->HuntingSpeedMin = c.low;
        vehicle->HuntingSpeedMax = c.high;
        vehicle->HuntingPhase = 359.5f;
        // Starts as true, so the second and third rows show the flag being cleared and the last
        // one shows it left alone.
        vehicle->HuntingActive = true;
        vehicle->ShakeVelocity = glm::dvec3(0.0);
        vehicle->ShakeOffset = glm::dvec3(0.0);
        vehicle->UpdateCabShake(0.5);
        // The phase runs on in the second and third rows too, although they give no hunting.
        EXPECT_NEAR(vehicle->HuntingPhase, c.phase, 1e-4);
        EXPECT_EQ(vehicle->HuntingActive, c.active);
        // Dividing 0.4 - 0.2 by the third row's width of 0 would give infinity, which this would
        // catch in the velocity.
        EXPECT_TRUE(std::isfinite(vehicle->ShakeVelocity.x));
        // The last row keeps its flag but must not shake, hence the added condition on the
        // minimum.
        EXPECT_EQ(vehicle->ShakeVelocity.x != 0.0, c.active && c.low > 0.f);
    }
}

TEST_F(CabShake, BeyondTheLimitTheVerticalVelocityTurns)
{
    vehicle->ShakeOffset = {0.0, 2.5, 0.0};
    vehicle->ShakeVelocity = {0.0, 1.0, 0.0};
    vehicle->UpdateCabShake(0.01);
    // the spring's pull leaves it moving down, and beyond 2 m that turns upwards
    double const force = 1.25 * ((2.5 - 0.01) * 125.0 + 2.5 * 0.002);
    // The force is about 389.07, which makes this 1 - 430.71 * 0.5 / 200, about -0.077.
    double const down = 1.0 - (0.85 * force + 100.0) * 0.5 / 200.0;
    // Guards the test's own premise: if the result pointed upwards there would be nothing to turn.
    EXPECT_LT(down, 0.0);
    EXPECT_NEAR(vehicle->ShakeVelocity.y, -down, 1e-12);
    // The offset takes the downward step before the velocity is turned, so in this call it still
    // shrinks, to about 2.49923.
    EXPECT_NEAR(vehicle->ShakeOffset.y, 2.5 + down * 0.01, 1e-12);
}

TEST(VehicleFaults, EachShiftHappensOnceAndClearingRestoresTheConfiguredValue)
{
    auto vehicle = make_vehicle("v");
    auto& physics = *vehicle->Physics;
    // These values stay exact in binary even when shifted by 100000001, so the checks after
    // clearing can demand equality without a tolerance.
    physics.MinCP = 6.5;
    physics.MaxCP = 8.0;
    physics.IniCDelay = 0.5;
    physics.SCDelay = 1.25;
    physics.SCDDelay = 2.0;
    physics.FaultLatch1 = true;

    // The same bits come twice: a shift repeated by the second call would put MinCP at 6.5 -
    // 200000002.
    for (int bits : {8 | 2 | 16, 8 | 2 | 16})
    {
        vehicle->ApplyDamageFlags(bits);
        EXPECT_DOUBLE_EQ(physics.MinCP, 6.5 - 100000001.0);
        EXPECT_DOUBLE_EQ(physics.MaxCP, 8.0 - 100000001.0);
        EXPECT_DOUBLE_EQ(physics.IniCDelay, 0.5 + 100000001.0);
        EXPECT_DOUBLE_EQ(physics.SCDelay, 1.25 + 100000001.0);
        EXPECT_DOUBLE_EQ(physics.SCDDelay, 2.0 + 100000001.0);
        EXPECT_FALSE(physics.FaultLatch1);
        EXPECT_EQ(physics.FaultFlags, bits);
    }
    // 0x100 & 0xff is 0, so this counts as a call without faults and takes back all five shifts.
    vehicle->ApplyDamageFlags(0x100); // no bit of the low byte
    EXPECT_EQ(physics.MinCP, 6.5);
    EXPECT_EQ(physics.MaxCP, 8.0);
    EXPECT_EQ(physics.IniCDelay, 0.5);
    EXPECT_EQ(physics.SCDelay, 1.25);
    EXPECT_EQ(physics.SCDDelay, 2.0);
    EXPECT_EQ(physics.FaultFlags, 0);

    // a vehicle without a compressor has nothing to shift
    physics.MinCP = 0.0;
    vehicle->ApplyDamageFlags(8);
    EXPECT_EQ(physics.MinCP, 0.0);

    // bit 4 latches only a fault that has a source
    vehicle->ApplyDamageFlags(4);
    EXPECT_FALSE(physics.FaultLatch2);
    physics.FaultSource = 3.0;
    // The bits are the same as in the call before, yet the latch is now set: unlike the shifts, it
    // does not depend on the bit being new.
    vehicle->ApplyDamageFlags(4);
    EXPECT_TRUE(physics.FaultLatch2);
}

TEST(VehicleFaults, BitOneOpensTheMainSwitchTripsTheOverloadRelayAndKeepsItOpen)
{
    auto vehicle = make_vehicle("v");
    auto& physics = *vehicle->Physics;
    physics.MCPN = 1; // a vehicle with a main controller has a main switch
    physics.Mains = true;
    vehicle->ApplyDamageFlags(1);
    EXPECT_FALSE(physics.Mains);
    EXPECT_TRUE(physics.MotorOverloadRelay);
    EXPECT_EQ(physics.FaultFlags, fault_mainswitch);
    // Set once ahead of both attempts to close the switch, so that what the test changes between
    // them is the fault.
    physics.ActiveTime = 1.0;
    EXPECT_FALSE(physics.SetMainSwitch(true, 0));
    EXPECT_FALSE(physics.Mains);
    // once the fault is cleared the switch closes again
    vehicle->ApplyDamageFlags(0);
    EXPECT_TRUE(physics.SetMainSwitch(true, 0));
    EXPECT_TRUE(physics.Mains);
}

// The vehicles as the outside program's link reaches them.
class vehicle_view : public simulated_vehicle
{
public:
    vehicle_view(TDynamicObject& Vehicle, std::map<TDynamicObject const*, vehicle_view*>& Views)
        : m_vehicle(Vehicle), m_views(Views)
    {
        // Registers the view under its vehicle's address, which is how the neighbours' views find
        // it. The map keeps this pointer, so the view must stay where it was built.
        m_views[&Vehicle] = this;
    }
    std::string name() const override { return m_vehicle.Name; }
    glm::dvec3 position() const override { return m_vehicle.Position; }
    vehicle_orientation orientation() const override { return {}; }
    vehicle_state state() const override
    {
        vehicle_state state;
        // Only the low byte of the fault flags fits into the state.
        state.fault_bits = static_cast<std::uint8_t>(m_vehicle.Physics->FaultFlags);
        return state;
    }
    std::vector<double> pantograph_heights() const override { return {}; }
    std::optional<ai_driver_state> driver() const override { return std::nullopt; }
    void command_driver(std::string const&, double, double) override {}
    std::string first_plain_isolated_name() const override { return {}; }
    void apply_damage_flags(std::uint8_t flags) override { m_vehicle.ApplyDamageFlags(flags); }
    simulated_vehicle* coupled_ahead() const override { return view_of(m_vehicle.CoupledAhead(-1)); }
    simulated_vehicle* coupled_behind() const override { return view_of(m_vehicle.CoupledBehind(-1)); }

private:
    vehicle_view* view_of(TDynamicObject const* Vehicle) const
    {
        // A vehicle with no neighbour at that end, or one without a view, gives null and so ends
        // the train. Using find keeps the lookup from adding empty entries.
        auto const found = m_views.find(Vehicle);
        return found != m_views.end() ? found->second : nullptr;
    }

    TDynamicObject& m_vehicle;
    std::map<TDynamicObject const*, vehicle_view*>& m_views;
};

class vehicles_world : public empty_simulation_view
{
public:
    simulated_vehicle* find_vehicle(std::string const& name) override
    {
        for (auto const& [vehicle, view] : views)
        {
            if (vehicle->Name == name)
            {
                return view;
            }
        }
        return nullptr;
    }
    // Filled by the vehicle_view constructor and not emptied by a destructor, so it may be
    // searched only while the views live.
    std::map<TDynamicObject const*, vehicle_view*> views;
};

class taking_transport : public external_messaging::transport
{
public:
    bool deliver(std::span<std::uint8_t const> record) override
    {
        // The span only refers to the sender's bytes, so they are copied to be read after the
        // call.
        records.emplace_back(record.begin(), record.end());
        return true;
    }
    std::vector<std::vector<std::uint8_t>> records;
};

// Each end 1 to the next one's end 0, all of them forward.
void couple_in_line(TDynamicObject& A, TDynamicObject& B)
{
    // The coupling is written on both vehicles, so that a train can be followed in either
    // direction, as a request to its middle vehicle needs.
    A.Physics->Couplers[1].CouplingFlags = coupling_coupler;
    A.Physics->Neighbours[1] = {&B, 0, 0.f};
    B.Physics->Couplers[0].CouplingFlags = coupling_coupler;
    B.Physics->Neighbours[0] = {&A, 1, 0.f};
}

// The outside program's fault request for the named vehicle.
std::vector<std::uint8_t> fault_request(std::uint8_t Bits, std::string const& Name)
{
    // The bits sit at index 8 and the name's length at 9, in one byte, so a name may have at most
    // 255 characters. For "middle" the length is 6 and the record has 10 + 6 + 1 = 17 bytes.
    std::vector<std::uint8_t> record{'K', 'Q', '2', '9', 13, 0, 0, 0, Bits, static_cast<std::uint8_t>(Name.size())};
    record.insert(record.end(), Name.begin(), Name.end());
    record.push_back(0);
    return record;
}

TEST(VehicleFaults, TheOutsideProgramsRequestReachesTheWholeTrainOnlyWhileItsLinkIsOn)
{
    std::vector<std::unique_ptr<TDynamicObject>> vehicles;
    vehicles_world world;
    std::vector<std::unique_ptr<vehicle_view>> views;
    for (auto const* name : {"front", "middle", "rear", "apart"})
    {
        vehicles.push_back(make_vehicle(name));
        // Must not be zero, or bit 8 would have nothing to shift.
        vehicles.back()->Physics->MinCP = 6.0;
        // Held by pointer, so that the addresses in the map stay valid while the vector grows.
        views.push_back(std::make_unique<vehicle_view>(*vehicles.back(), world.views));
    }
    couple_in_line(*vehicles[0], *vehicles[1]);
    couple_in_line(*vehicles[1], *vehicles[2]);
    taking_transport sent;
    external_messaging::set_transport(&sent);
    set_simulation_view(&world);
    int const multiplayer = Global.multiplayer;

    Global.multiplayer = 0; // as kq29.ini leaves it
    external_messaging::receive(fault_request(8, "middle"));
    for (auto const& vehicle : vehicles)
    {
        EXPECT_EQ(vehicle->Physics->MinCP, 6.0) << vehicle->Name;
    }
    EXPECT_TRUE(sent.records.empty());

    Global.multiplayer = 1;
    // Names the middle vehicle, so the bits have to travel both ways to reach front and rear;
    // "apart" is coupled to nothing and keeps 0.
    external_messaging::receive(fault_request(8, "middle"));
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(vehicles[i]->Physics->FaultFlags, 8) << vehicles[i]->Name;
        EXPECT_EQ(vehicles[i]->Physics->MinCP, 6.0 - 100000001.0) << vehicles[i]->Name;
    }
    EXPECT_EQ(vehicles[3]->Physics->FaultFlags, 0);
    ASSERT_EQ(sent.records.size(), 1u);
    EXPECT_EQ(sent.records[0][8], 8); // the answer carries the bits the vehicle keeps

    Global.multiplayer = multiplayer;
    // The view and the transport are locals of this test, so the global pointers to them are
    // dropped before they go out of scope.
    set_simulation_view(nullptr);
    external_messaging::set_transport(nullptr);
}

// A vehicle with radio-stop fitted, its radio on and an own driver.
class RadioStop : public ::testing::Test
{
protected:
    RadioStop()
    {
        auto& physics = *vehicle->Physics;
        physics.SecuritySystem.RadioStop = true;
        physics.Radio = true;
        vehicle->Position = {10.0, 2.0, -300.0};
        vehicle->OwnDriver.reset(new TAIDriver{});
    }

    // Counts over the whole shared list, which may hold lines from other tests; callers compare
    // with a count taken beforehand.
    std::size_t transcripts() const
    {
        auto const& lines = audio::Transcripts.lines();
        return static_cast<std::size_t>(std::count_if(
            lines.begin(), lines.end(), [](transcript_line const& Line) { return Line.text == "!! RADIO-STOP !!"; }));
    }

    // Declared ahead of the vehicle, so the hooks exist before it and outlast it and the driver it
    // owns.
    fake_driver_hooks drivers;
    std::unique_ptr<TDynamicObject> vehicle = make_vehicle("v");
};

TEST_F(RadioStop, TheOwnDriverBrakesAndAUserWhoDrivesIsShownTheCall)
{
    std::size_t const before = transcripts();
    vehicle->ReceiveRadioStop(); // an AI driver: no line
    auto const expected = driver_command{"Emergency_brake", 1.0, 1.0, vehicle->Position, 10};
    // Comparing the whole list also shows that the call gave one command and no more.
    EXPECT_EQ(vehicle->OwnDriver->commands, std::vector<driver_command>{expected});
    EXPECT_EQ(transcripts(), before);

    vehicle->AIControlled = false;
    vehicle->ReceiveRadioStop();
    EXPECT_EQ(vehicle->OwnDriver->commands.size(), 2u);
    // Stops the test here if no line was added, since back() below would then read a wrong line or
    // an empty list.
    ASSERT_EQ(transcripts(), before + 1);
    auto const& line = audio::Transcripts.lines().back();
    // At 240 s to the unit a day of 86400 s counts 360, so 10 s come to about 0.0417.
    EXPECT_NEAR(line.end - line.start, 10.0 / 240.0, 1e-5); // 10 s on the day clock
}

TEST_F(RadioStop, NothingHappensWithoutTheOwnDriverRadioStopOrTheRadio)
{
    // With an AI driver no line would appear anyway, and the unchanged count at the end would
    // prove nothing.
    vehicle->AIControlled = false;
    std::size_t const before = transcripts();
    auto& physics = *vehicle->Physics;
    // A plain pointer, because ownership moves to another vehicle below while the same object is
    // still checked.
    auto* driver = vehicle->OwnDriver.get();

    physics.Radio = false;
    vehicle->ReceiveRadioStop();
    physics.Radio = true;
    physics.SecuritySystem.RadioStop = false;
    vehicle->ReceiveRadioStop();
    physics.SecuritySystem.RadioStop = true;
    EXPECT_TRUE(driver->commands.empty());

    // a train driven from another vehicle: the driver's object sits there
    auto other = make_vehicle("cab");
    other->OwnDriver = std::move(vehicle->OwnDriver);
    // Radio and radio-stop are both on again, so the missing own driver is what holds the call
    // back, even with a controlling driver set.
    vehicle->ControllingDriver = driver;
    vehicle->ReceiveRadioStop();
    EXPECT_TRUE(driver->commands.empty());
    EXPECT_EQ(transcripts(), before);
}

TEST(VehicleDebugLabels, TheBrakingValuesFollowTheInductionMotorParameters)
{
    EXPECT_EQ(DebugValueLabels[0], EimParameterLabels[0]);
    EXPECT_EQ(DebugValueLabels[20], EimParameterLabels[20]);
    // Taking everything from index 21 to the end also fixes the number of labels: 21 + 8 = 29.
    EXPECT_EQ((std::vector<std::string_view>(DebugValueLabels.begin() + 21, DebugValueLabels.end())),
              (std::vector<std::string_view>{
                  "masa: ", "amax: ", "Fzad: ", "FmPN: ", "FmED: ", "FrED: ", "FzPN: ", "nPrF: "}));
}

} // namespace
