// The texts of the debug panel's vehicle, engine, AI and scan-table sections, built from vehicles read from the
// physics tests' definitions, without drawing.

#include "ai/driver.h"
#include "cab/driver_cab.h"
#include "cab/train_table.h"
#include "core/globals.h"
#include "physics/vehicle_parameters.h"
#include "tests/support/saved_value.h"
#include "tests/ui/debug_vehicles.h"
#include "track/traction.h"
#include "ui/driving_cameras.h"
#include "ui/debug_panel.h"
#include "vehicle/dynamic_object.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

using debug_test::make_vehicle;

bool has(std::string const& Text, std::string const& Piece)
{
    return Text.find(Piece) != std::string::npos;
}

// Holds one vehicle and a panel that is never drawn. Tests set fields of the vehicle, its physics
// or its driver and then ask for the texts of one section. Each request builds them anew, so a
// test can change a value and compare again. The texts are addressed by their position in the
// list, so a change in the order of a section's texts shows up in many tests here.
class debug_sections : public testing::Test
{
protected:
    // the vehicle's texts of one section, the panel inspecting it as a vehicle of nobody's train
    std::vector<text_line> section(void (ui::debug_panel::*Builder)(std::vector<text_line>&),
                                   TDriverCab* Train = nullptr)
    {
        // The builders describe whatever the panel inspected last, so this must come first. It
        // also picks up a vehicle the test has replaced in the meantime.
        panel.inspect(vehicle.get(), Train);
        std::vector<text_line> lines;
        (panel.*Builder)(lines);
        return lines;
    }
    std::vector<text_line> vehicle_texts() { return section(&ui::debug_panel::update_section_vehicle); }
    std::vector<text_line> engine_texts(TDriverCab* Train = nullptr)
    {
        return section(&ui::debug_panel::update_section_engine, Train);
    }
    std::vector<text_line> ai_texts() { return section(&ui::debug_panel::update_section_ai); }
    std::vector<text_line> scan_texts() { return section(&ui::debug_panel::update_section_scantable); }

    // The driver belongs to the vehicle, so the reference holds only until that driver is reset or
    // the vehicle is replaced. The occupied and the controlled physics are both set to this same
    // vehicle.
    TAIDriver& add_driver()
    {
        vehicle->OwnDriver.reset(new TAIDriver(false, vehicle.get(), true));
        vehicle->OwnDriver->OccupiedPhysics = vehicle->Physics.get();
        vehicle->OwnDriver->ControlledPhysics = vehicle->Physics.get();
        return *vehicle->OwnDriver;
    }

    saved_value<bool> traction{debug_traction, false};
    ui::debug_panel panel{"Debug Data", true};
    std::unique_ptr<TDynamicObject> vehicle = make_vehicle("emu");
};

// --- the vehicle section ---

TEST_F(debug_sections, every_kind_of_drive_gives_its_texts_and_only_a_current_collector_its_power_use)
{
    struct row
    {
        char const* type;
        std::size_t texts;
        bool diesel;
    };
    // The two types that collect current have a sixth text with the power use and a pantograph
    // value among the brakes. The two diesel types stop at five, and show an engine temperature
    // and an oil pressure instead.
    for (row const r : {row{"emu", 6, false}, row{"series", 6, false}, row{"diesel", 5, true}, row{"de", 5, true}})
    {
        vehicle = make_vehicle(r.type);
        // The returned energy is negative here but shown without its sign, and the balance is
        // 12.34 - 2.5 = 9.84, shown as 9.8.
        vehicle->Physics->EnergyDrawn = 12.34;
        vehicle->Physics->EnergyReturned = -2.5;
        auto const texts = vehicle_texts();
        ASSERT_EQ(texts.size(), r.texts) << r.type;
        EXPECT_TRUE(texts[0].data.starts_with("Name: v1\nLoad: 0 \nStatus: ")) << texts[0].data;
        EXPECT_TRUE(texts[1].data.starts_with("Devices: ")) << texts[1].data;
        EXPECT_TRUE(texts[2].data.starts_with("Controllers:\n master: 0(0), secondary: ")) << texts[2].data;
        EXPECT_TRUE(texts[3].data.starts_with("Brakes:\n train: ")) << texts[3].data;
        EXPECT_TRUE(texts[4].data.starts_with("Forces:\n tractive: ")) << texts[4].data;
        EXPECT_EQ(has(texts[2].data, "\nTemperatures:\n engine: "), r.diesel) << r.type;
        EXPECT_EQ(has(texts[1].data, " oil pressure: "), r.diesel) << r.type;
        EXPECT_EQ(has(texts[3].data, " pantograph: "), r.texts == 6) << r.type;
        if (r.texts == 6)
        {
            EXPECT_EQ(texts[5].data, "Power use:\n drawn:    12.3 kWh\n returned: 2.5 kWh\n balance:  9.8 kWh");
        }
        for (auto const& text : texts)
        {
            EXPECT_EQ(text.color, Global.uitextcolor);
        }
    }
}

TEST_F(debug_sections, a_coupler_names_its_neighbour_or_none)
{
    auto other = make_vehicle("series", "other");
    auto& p = *vehicle->Physics;
    struct row
    {
        std::string control;
        int automatic;
        bool coupled;
        std::string expected;
    };
    // In brackets comes the control type, or a star when it is empty, then the neighbour's name or
    // none, then [A] for an automatic coupler. The coupling flags are 3 in every row, yet they and
    // the distance appear only when there is a neighbour.
    for (row const& r :
         {row{"", 0, false, "[*] none "}, row{"", 1, false, "[*] none [A]"}, row{"mu", 0, false, "[mu] none "},
          row{"mu", 1, true, "[mu] other [A][3] (12.3 m)"}, row{"", 0, true, "[*] other [3] (12.3 m)"}})
    {
        p.Couplers[1].ControlType = r.control;
        p.Couplers[1].AutomaticFlag = r.automatic;
        p.Couplers[1].CouplingFlags = 3;
        p.Neighbours[1].vehicle = r.coupled ? other.get() : nullptr;
        p.Neighbours[1].distance = 12.34f;
        // The coupler text is asked for directly, without the helper, so the panel has to be given
        // the vehicle here.
        panel.inspect(vehicle.get(), nullptr);
        EXPECT_EQ(panel.coupler_text(1), r.expected);
        // Coupler 1 is the one listed as rear, and its line closes the first text.
        EXPECT_TRUE(vehicle_texts()[0].data.ends_with("\n rear:  " + r.expected));
    }
}

TEST(debug_panel, the_brake_delay_letters_follow_the_bits_in_order)
{
    struct row
    {
        int bits;
        char const* text;
    };
    // Bit 1 gives G, bit 2 gives P, bit 4 gives R and bit 8 gives +Mg. So 6 = 2 + 4 reads PR and 9
    // = 1 + 8 reads G+Mg.
    for (row const r : {row{15, "GPR+Mg"}, row{6, "PR"}, row{0, ""}, row{9, "G+Mg"}, row{4, "R"}})
    {
        EXPECT_EQ(ui::debug_panel::brake_delay_text(r.bits), r.text) << r.bits;
    }
}

TEST_F(debug_sections, the_brake_text_shows_the_delay_of_the_vehicle)
{
    // With no bit set the label stays and only its value is empty, so the comma follows directly.
    vehicle->Physics->BrakeDelayFlag = 0;
    EXPECT_TRUE(has(vehicle_texts()[3].data, "delay: , load flag: ")) << "nothing after the delay label";
    vehicle->Physics->BrakeDelayFlag = 6;
    EXPECT_TRUE(has(vehicle_texts()[3].data, "delay: PR, load flag: "));
}

TEST_F(debug_sections, wheel_flats_path_radius_and_tractive_force_at_their_limits)
{
    auto& p = *vehicle->Physics;
    struct row
    {
        double flat;
        double radius;
        double force;
        std::string status;
        std::string radius_text;
        std::string tractive;
    };
    // The limits are tested on the exact values, not on the rounded ones: a flat of 0.01 is not
    // mentioned, while 0.02 is, although it prints as 0.0 mm. A radius of up to 15000 is shown and
    // anything beyond it, to either side, reads ~0. The force is divided by 1000, so 52300 becomes
    // 52.3.
    for (row const& r :
         {row{0.01, 15000.0, 0.0, "Status: OK\n", "(path radius: 15000)", "tractive: 0.0,"},
          row{0.02, 15000.001, 0.0, "Status: OK Flat: 0.0 mm\n", "(path radius: ~0)", "tractive: 0.0,"},
          row{1.26, -15000.5, 52300.0, "Status: OK Flat: 1.3 mm\n", "(path radius: ~0)", "tractive: 52.3,"},
          row{0.0, -250.4, -1000.0, "Status: OK\n", "(path radius: -250)", "tractive: -1.0,"}})
    {
        p.WheelFlat = r.flat;
        p.TrackShape.Radius = r.radius;
        p.TractionForce = r.force;
        p.ActiveDir = 1;
        auto const texts = vehicle_texts();
        EXPECT_TRUE(has(texts[0].data, r.status)) << texts[0].data;
        EXPECT_TRUE(has(texts[4].data, r.radius_text)) << texts[4].data;
        EXPECT_TRUE(has(texts[4].data, r.tractive)) << texts[4].data;
    }
}

TEST_F(debug_sections, the_tractive_force_takes_the_direction_of_the_train_that_owns_the_vehicle)
{
    auto engine = make_vehicle("series", "engine");
    engine->OwnDriver.reset(new TAIDriver(false, engine.get(), true));
    auto& p = *vehicle->Physics;
    p.TractionForce = 10000.0;
    // The vehicle's own direction is 0 throughout, which shows that it is not the factor used:
    // without a controlling driver the force keeps its sign and size.
    p.ActiveDir = 0;
    EXPECT_TRUE(has(vehicle_texts()[4].data, "tractive: 10.0,")) << "no driver: forward";
    vehicle->ControllingDriver = engine->OwnDriver.get();
    // Now the direction of the driver's vehicle multiplies the force: -1 turns 10.0 into -10.0,
    // and 0 makes it 0.0.
    engine->Physics->ActiveDir = -1;
    auto const texts = vehicle_texts();
    EXPECT_TRUE(has(texts[4].data, "tractive: -10.0,")) << texts[4].data;
    EXPECT_TRUE(texts[0].data.starts_with("Name: v1, owned by: " + engine->OwnDriver->OwnerVehicleName() + "\n"))
        << texts[0].data;
    engine->Physics->ActiveDir = 0;
    EXPECT_TRUE(has(vehicle_texts()[4].data, "tractive: 0.0,")) << "the owner's neutral reverser";
    // The local engine owns this driver and is destroyed before the fixture's vehicle, so the
    // pointer is taken out while it is still valid.
    vehicle->ControllingDriver = nullptr;
}

TEST_F(debug_sections, a_diesel_electric_engine_in_shunting_mode_shows_its_shunting_power)
{
    vehicle = make_vehicle("de");
    auto& p = *vehicle->Physics;
    // In shunting mode the power value takes the place of the secondary controller's position.
    // With the mode off the text goes back to the position with the field step in parentheses,
    // here 2(1).
    p.ShuntModeActive = true;
    p.ShuntMode = 0.65;
    EXPECT_TRUE(has(vehicle_texts()[2].data, "secondary: 0.65 (shunt mode)\n"));
    p.ShuntModeActive = false;
    p.ScndCtrlPos = 2;
    p.FieldStepIndex = 1;
    EXPECT_TRUE(has(vehicle_texts()[2].data, "secondary: 2(1)\n"));

    vehicle = make_vehicle("diesel");
    // The reference p belonged to the vehicle just replaced, so the new one is reached through the
    // fixture's pointer.
    vehicle->Physics->ShuntModeActive = true;
    EXPECT_FALSE(has(vehicle_texts()[2].data, "shunt mode")) << "only a diesel-electric engine shunts";
}

TEST_F(debug_sections, the_device_letters_show_the_first_state_that_holds)
{
    // Bare parameters without a definition file start with every device at its default, so the
    // marks depend only on what is set below.
    vehicle->Physics = std::make_unique<TVehicleParameters>(0.0, "bare", "v1", 1);
    auto& p = *vehicle->Physics;
    // Skips the 9 characters of the label "Devices: " and takes the 18 marks after it, one for
    // each place.
    auto devices = [&] { return vehicle_texts()[1].data.substr(9, 18); };
    p.WaterPumpBreakerSwitch = true;
    p.WaterHeaterBreakerSwitch = true;
    p.ConverterAllowLocal = true;
    p.CompressorAllowLocal = true;
    p.CompressorStart = start_manual;
    // Breakers, local permissions and a manual compressor start are set, but nothing runs yet, and
    // such settings alone leave every place a dot.
    EXPECT_EQ(devices(), "..................");
    p.BatterySwitch = true;
    p.Pantographs[0].IsOpen = true;
    p.Pantographs[1].IsUp = true;
    p.Pantographs[1].IsOpen = true;
    p.Mains = true;
    p.WaterHeaterOn = true; // heating with the water pump stopped
    p.ConverterAllowLocal = false;
    p.CompressorFlag = true;
    p.MotorConnectorsOpen = true;
    p.HeatingSwitch = true;
    // The whole row is compared, so the places that must stay dots are checked along with those
    // that change.
    EXPECT_EQ(devices(), "B.Op..!..M.-.C.-h.");
}

TEST_F(debug_sections, the_pantograph_lines_show_only_with_the_traction_debug_on)
{
    scene::node_data feeder_data;
    feeder_data.name = "substation";
    TTractionPowerSource feeder(feeder_data);
    TTraction wire;
    // Only the second feeder is set, so the first one is written as none.
    wire.feeders[1] = &feeder;
    wire.point_1 = {1.0, 2.0, 3.0};
    // Two pantographs, but only the second touches a wire. The first gives no line at all, which
    // is why the line of pantograph 1 follows directly after the energy balance.
    vehicle->Pantographs.resize(2);
    vehicle->Pantographs[1].wire = &wire;

    // The fixture starts with the traction debug off, so the wire alone must not bring up the
    // line.
    EXPECT_FALSE(has(vehicle_texts()[5].data, "pantograph"));
    debug_traction = true;
    EXPECT_TRUE(vehicle_texts()[5].data.ends_with(
        " kWh\n pantograph 1: drawing from: [none, substation] through: [1.00, 2.00, 3.00]"))
        << vehicle_texts()[5].data;
}

TEST_F(debug_sections, a_text_longer_than_the_buffer_is_cut_at_1023_characters)
{
    // The label "Name: " takes 6 characters, which leaves 1017 of the 1500 for the name. The load,
    // the status and everything else after it fall away.
    vehicle->Physics->Name = std::string(1500, 'x');
    auto const texts = vehicle_texts();
    EXPECT_EQ(texts[0].data.size(), 1023u);
    EXPECT_EQ(texts[0].data, "Name: " + std::string(1017, 'x'));
}

TEST_F(debug_sections, no_vehicle_or_no_physics_builds_nothing)
{
    // Without physics the vehicle, engine and AI sections must each return before reading any
    // value.
    vehicle->Physics.reset();
    EXPECT_TRUE(vehicle_texts().empty());
    EXPECT_TRUE(engine_texts().empty());
    EXPECT_TRUE(ai_texts().empty());
    panel.inspect(nullptr, nullptr);
    std::vector<text_line> lines;
    // The builders are called directly because the helper would inspect the fixture's vehicle
    // again. All four write to one list, so a single check covers them.
    panel.update_section_vehicle(lines);
    panel.update_section_engine(lines);
    panel.update_section_ai(lines);
    panel.update_section_scantable(lines);
    EXPECT_TRUE(lines.empty());
}

// --- the engine section ---

TEST_F(debug_sections, the_induction_motor_tables_with_the_cab_channels_only_in_the_players_own_vehicle)
{
    TDriverCab own;
    own.Vehicle = vehicle.get();
    // The first row's fourth channel is what appears as ch4 on the fourth table line, which is
    // lines[4] after the heading.
    own.InductionRows[0][3] = 7.5f;
    auto other_vehicle = make_vehicle("series", "other");
    TDriverCab other;
    other.Vehicle = other_vehicle.get();
    // With two decimals this value needs 10 characters, one more than its column, so it must widen
    // the line instead of being cut.
    vehicle->EdBrakeValues.Mass = 1234567.0;
    vehicle->Physics->eimv.fp = 41.234;

    // No cab, a cab in another vehicle, and the cab of the inspected vehicle. Only the last one
    // may add the channel column.
    for (TDriverCab* train : {static_cast<TDriverCab*>(nullptr), &other, &own})
    {
        auto const lines = engine_texts(train);
        // A heading, 12 rows, a second heading, 8 rows and the inverter text make 23.
        ASSERT_EQ(lines.size(), 23u);
        EXPECT_EQ(lines[0].data, "      eimc:            eimv:            press:");
        EXPECT_TRUE(lines[1].data.starts_with("dfic:      1.00 | Fkrt:     0.00")) << lines[1].data;
        for (std::size_t row = 0; row < 10; ++row)
        {
            std::string const& line = lines[row + 1].data;
            // Two columns fill 32 characters and the channel column adds 18. Only the first ten
            // rows have channels, so the rows after them stay at 32 even in the player's own
            // vehicle.
            EXPECT_EQ(line.size(), train == &own ? 50u : 32u) << row << ": " << line;
        }
        EXPECT_EQ(has(lines[4].data, " | ch4:       7.50"), train == &own) << lines[4].data;
        EXPECT_EQ(lines[11].data.size(), 32u) << "row 10 ends after the motor value";
        EXPECT_EQ(lines[12].data.size(), 32u) << "row 11 too";
        EXPECT_TRUE(lines[13].data.ends_with("        med:"));
        EXPECT_TRUE(lines[14].data.ends_with(" | masa: 1234567.00")) << "wider than 9, shown whole: " << lines[14].data;
        EXPECT_TRUE(lines[21].data.ends_with(" | nPrF:      0.00"));
        EXPECT_EQ(lines[22].data, "Inverter:\n frequency: 41.23");
    }
}

TEST_F(debug_sections, a_diesel_engine_shows_its_mean_fuel_use_only_after_half_a_kilometre)
{
    vehicle = make_vehicle("dh");
    auto& p = *vehicle->Physics;
    p.FuelUsed = 2.0;
    struct row
    {
        double travelled;
        std::string mean;
    };
    // The mean is the fuel per hundred kilometres: 100 * 2 / 4 = 50. At exactly 0.5 km it is still
    // shown as 0, and the same limit keeps a distance of 0 out of the division.
    for (row const& r :
         {row{0.5, "\nfmean:      0.00\n"}, row{0.0, "\nfmean:      0.00\n"}, row{4.0, "\nfmean:     50.00\n"}})
    {
        p.Odometer = r.travelled;
        auto const lines = engine_texts();
        // The engine and the hydraulic transmission have a text each.
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_TRUE(lines[0].data.starts_with("param       value\n  rpm: ")) << lines[0].data;
        EXPECT_TRUE(has(lines[0].data, r.mean)) << lines[0].data;
        EXPECT_TRUE(lines[1].data.starts_with("hydro      value\nhTCnI: ")) << lines[1].data;
        EXPECT_TRUE(has(lines[1].data, "\n hRtn: ")) << lines[1].data;
    }
}

TEST_F(debug_sections, other_drives_leave_the_engine_section_empty)
{
    // The list has to be empty, without even a heading.
    for (char const* type : {"de", "series", "t1"})
    {
        vehicle = make_vehicle(type);
        EXPECT_TRUE(engine_texts().empty()) << type;
    }
}

// --- the AI section ---

TEST_F(debug_sections, the_ai_texts_of_a_driver_at_rest)
{
    add_driver();
    auto const texts = ai_texts();
    // The order is fixed: current order, distances, velocity, acceleration, brakes, flags. The
    // tests below pick their text by this index.
    ASSERT_EQ(texts.size(), 6u);
    EXPECT_TRUE(texts[0].data.starts_with("Current order: [0] "));
    EXPECT_TRUE(texts[1].data.starts_with("Distances:\n proximity: ")) << texts[1].data;
    EXPECT_TRUE(has(texts[2].data, "Velocity:\n desired: 0, next: ")) << texts[2].data;
    EXPECT_TRUE(has(texts[2].data, "\n current: 0.00")) << texts[2].data;
    EXPECT_TRUE(texts[3].data.starts_with("Acceleration:\n desired: 0.00, corrected: ")) << texts[3].data;
    EXPECT_TRUE(texts[4].data.starts_with("Brakes:\n highest pressure: ")) << texts[4].data;
    EXPECT_TRUE(texts[5].data.starts_with("Driving flags:"));
}

TEST_F(debug_sections, the_stop_time_and_the_distances_at_their_limits)
{
    auto& driver = add_driver();
    auto other = make_vehicle("series", "blocker");
    struct row
    {
        double wait;
        double limit;
        float obstacle;
        std::string stop_time;
        std::string distances_end;
    };
    for (row const& r : {row{-12.34, 10000.0, 5000.f, "\n stop time: 12.3", ", last limit: ???"},
                         row{0.0, 9999.6, 4999.4f, "", ", last limit: 10000\n obstacle: 4999 (blocker)"},
                         row{3.0, 0.0, 10000.f, "", ", braking: 0"}})
    {
        driver.WaitTimer = r.wait;
        driver.LimitEndDistance = r.limit;
        driver.ObstacleDistance = r.obstacle;
        driver.ObstacleVehicle = other.get();
        auto const texts = ai_texts();
        // Every text ends with an empty string, so the check on the ending proves nothing for rows
        // without a stop time. This one looks for the label itself.
        EXPECT_EQ(has(texts[0].data, "stop time"), !r.stop_time.empty()) << texts[0].data;
        EXPECT_TRUE(texts[0].data.ends_with(r.stop_time)) << texts[0].data;
        EXPECT_TRUE(texts[1].data.ends_with(r.distances_end)) << texts[1].data;
    }
    // With no limit and no obstacle to show, the distance to the switches follows the braking
    // distance, rounded to a whole number.
    driver.SwitchEndDistance = 123.4;
    driver.LimitEndDistance = 0.0;
    driver.ObstacleDistance = 10000.f;
    EXPECT_TRUE(ai_texts()[1].data.ends_with(", braking: 0, switches: 123")) << ai_texts()[1].data;
}

TEST_F(debug_sections, only_restrictions_of_zero_or_more_are_listed)
{
    auto& driver = add_driver();
    // All five sources have to be negative for the heading to disappear too, since one of them at
    // 0 or more would bring it back.
    driver.VelSignalLast = -1.0;
    driver.VelocityLimitValue = -1.0;
    driver.VelRoadLimit = -1.0;
    driver.VelSectionLimit = -1.0;
    vehicle->Physics->TrackData.SpeedLimit = -1.0;
    EXPECT_FALSE(has(ai_texts()[2].data, "restrictions")) << ai_texts()[2].data;
    // Zero is a real restriction and must be listed. The entries are separated by commas and each
    // names its source.
    driver.VelSignalLast = 0.0;
    vehicle->Physics->TrackData.SpeedLimit = 80.0;
    EXPECT_TRUE(ai_texts()[2].data.ends_with("\n restrictions: 0 (signal), 80 (track)")) << ai_texts()[2].data;
}

TEST(debug_panel, the_slope_mark_leans_with_the_slope_beyond_a_hundredth)
{
    struct row
    {
        double slope;
        char const* mark;
    };
    // The limit itself still counts as level in both directions: 0.01 gives a dash and 0.0101 a
    // backslash, while -0.0101 gives a slash.
    for (row const r : {row{0.01, "-"}, row{-0.01, "-"}, row{0.0, "-"}, row{0.0101, "\\"}, row{-0.0101, "/"}})
    {
        EXPECT_STREQ(ui::debug_panel::slope_mark(r.slope), r.mark) << r.slope;
    }
}

TEST_F(debug_sections, the_driving_flags_are_listed_by_name_in_bit_order)
{
    auto& driver = add_driver();
    driver.DriveFlags = 0;
    EXPECT_EQ(ai_texts()[5].data, "Driving flags:");
    // Four bits are set, written out of order, but only three names come out: the list follows the
    // bits, and a bit without a name adds no line.
    driver.DriveFlags = (1 << 20) | (1 << 0) | (1 << 5) | (1 << 21);
    EXPECT_EQ(ai_texts()[5].data, "Driving flags:\n StopCloser\n Primary\n StopPointFound");
}

// --- the scan table ---

TEST_F(debug_sections, the_scan_table_shows_at_most_thirty_points_and_never_the_last)
{
    auto& driver = add_driver();
    struct row
    {
        std::size_t entries;
        std::size_t lines;
    };
    // The line count is the heading plus the points without the last one, with at most 30 of them:
    // 2 entries give 1 + 1, 31 give 1 + 30, and 40 are held at 31. With 0 or 1 entries no point is
    // left to show, and a note stands in place of the heading.
    for (row const r : {row{0, 1}, row{1, 1}, row{2, 2}, row{31, 31}, row{40, 31}})
    {
        driver.SpeedTable.assign(r.entries, TSpeedPoint{});
        auto const lines = scan_texts();
        ASSERT_EQ(lines.size(), r.lines) << r.entries;
        EXPECT_EQ(lines[0].data, r.lines == 1 ? "(no points of interest)" : "Flags:       Dist:    Vel:  Name:");
        if (r.lines > 1)
        {
            EXPECT_EQ(lines[1].data, "Empty");
        }
    }
    // Without a driver the section is empty and even the note is gone.
    vehicle->OwnDriver.reset();
    EXPECT_TRUE(scan_texts().empty());
}

// --- the panel ---

TEST_F(debug_sections, an_update_takes_the_players_vehicle_and_far_in_the_free_view_none)
{
    saved_value<bool> fly{freefly, false};
    saved_value<std::string> version{Global.version_text, std::string("1.2.3")};
    add_driver();
    auto cab = std::make_unique<TDriverCab>();
    cab->Vehicle = vehicle.get();
    // The cab is made the player's train by plain pointer while the test keeps owning it.
    saved_value<TDriverCab*> train{simulation::PlayerTrain, cab.get()};

    // One update picks the vehicle and fills every list, with the same counts the single sections
    // give above. The speed table has no entries, so the scan table holds just its note.
    panel.update();
    ASSERT_EQ(panel.text_lines.size(), 1u);
    EXPECT_EQ(panel.text_lines[0].data, "Version 1.2.3");
    EXPECT_EQ(panel.vehicle(), vehicle.get());
    EXPECT_EQ(panel.vehicle_lines.size(), 6u);
    EXPECT_EQ(panel.engine_lines.size(), 23u);
    EXPECT_EQ(panel.ai_lines.size(), 6u);
    EXPECT_EQ(panel.scantable_lines.size(), 1u);

    freefly = true; // the free camera holds no vehicle and no region is loaded
    // Gives the panel default cameras to work with in the free view.
    ui::publish_cameras(TViewCamera{}, TViewCamera{});
    panel.update();
    EXPECT_EQ(panel.vehicle(), nullptr);
    EXPECT_TRUE(panel.vehicle_lines.empty());
    EXPECT_TRUE(panel.engine_lines.empty());
    EXPECT_TRUE(panel.ai_lines.empty());
    EXPECT_TRUE(panel.scantable_lines.empty());
    // The version line is replaced at each update, not added again, and it does not depend on a
    // vehicle.
    EXPECT_EQ(panel.text_lines.size(), 1u);

    freefly = false;
    panel.is_open = false;
    panel.update();
    // The player's vehicle is available again, so an update of an open panel would have brought
    // back six texts. The list stays as the free view left it.
    EXPECT_TRUE(panel.vehicle_lines.empty()) << "a closed panel keeps its lists";
}

} // namespace
