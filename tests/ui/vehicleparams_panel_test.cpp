// The texts and the picture marks of the vehicle parameters window, without drawing.

#include "physics/vehicle_parameters.h"
#include "tests/support/couple_vehicles.h"
#include "tests/ui/debug_vehicles.h"
#include "ui/vehicleparams_panel.h"
#include "vehicle/dynamic_object.h"
#include "vehicle/vehicle_table.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

using ui::vehicleparams_panel;

bool has(std::string const& Text, std::string const& Piece)
{
    return Text.find(Piece) != std::string::npos;
}

class vehicle_parameters : public testing::Test
{
protected:
    // The vehicle table is shared by the whole process, so vehicles left in it would be found by
    // later tests under the same names.
    ~vehicle_parameters() override { simulation::Vehicles.clear(); }

    TDynamicObject& add(std::string const& Type, std::string const& Name)
    {
        auto made = debug_test::make_vehicle(Type, Name);
        // The reference is taken before ownership moves to the table. The object itself does not
        // move, so the reference holds until the table is cleared.
        auto& kept = *made;
        simulation::Vehicles.insert(std::move(made));
        return kept;
    }
};

TEST_F(vehicle_parameters, the_window_is_named_after_its_vehicle)
{
    // No vehicle of that name exists here: a panel can be built from the name alone and starts
    // open.
    vehicleparams_panel panel("loco");
    EXPECT_EQ(panel.name, "Vehicle parameters: loco");
    EXPECT_EQ(panel.vehicle_name(), "loco");
    EXPECT_TRUE(panel.is_open);
}

TEST_F(vehicle_parameters, the_texts_of_a_unit_drawing_from_the_wire_and_of_a_diesel)
{
    auto& unit = add("emu", "unit");
    auto const texts = vehicleparams_panel::texts(unit);
    // Texts that do not apply are left out, not left empty, so the count changes with the vehicle:
    // four, five or six in these tests.
    ASSERT_EQ(texts.size(), 5u) << "no energy used yet: no electricity text";
    EXPECT_TRUE(texts[0].starts_with("Devices: ")) << texts[0];
    EXPECT_TRUE(texts[0].ends_with("\nPower transfers: 0@0-:<<:-0@0")) << texts[0];
    EXPECT_TRUE(texts[1].starts_with("Controllers:\n master: ")) << texts[1];
    EXPECT_TRUE(texts[2].starts_with("Brakes:\n train: ")) << texts[2];
    EXPECT_TRUE(has(texts[2], ", delay: P, load flag: ")) << texts[2];
    EXPECT_EQ(texts[3], " pantograph: 0.00|MT");
    EXPECT_TRUE(texts[4].starts_with("Forces:\n tractive: 0.0, brake: 0.0, friction: ")) << texts[4];

    auto& diesel = add("diesel", "shunter");
    diesel.Physics->Couplers[0].PowerHV.Voltage = 12.0;
    diesel.Physics->Couplers[0].PowerHV.Current = 3.0;
    diesel.Physics->Couplers[0].PowerHV.Local = true;
    auto const diesel_texts = vehicleparams_panel::texts(diesel);
    ASSERT_EQ(diesel_texts.size(), 4u);
    EXPECT_TRUE(has(diesel_texts[0], " oil pressure: ")) << diesel_texts[0];
    // Each end of the vehicle reads as voltage@current, here 12@3 for coupler 0. Setting Local
    // removes the dash next to that end, while the other end, left alone, keeps its own.
    EXPECT_TRUE(diesel_texts[0].ends_with("\nPower transfers: 12@3:<<:-0@0")) << diesel_texts[0];
    EXPECT_TRUE(has(diesel_texts[1], "\nTemperatures:\n engine: ")) << diesel_texts[1];
}

TEST_F(vehicle_parameters, the_fourteen_device_letters_in_their_order)
{
    auto& vehicle = add("emu", "unit");
    // Fresh parameters replace those the type brought, so every letter below comes from a field
    // set here. The reference p has to be taken after the swap, since the old object is destroyed
    // by it.
    vehicle.Physics = std::make_unique<TVehicleParameters>(0.0, "bare", "unit", 1);
    auto& p = *vehicle.Physics;
    p.WaterPumpBreakerSwitch = true;
    p.WaterHeaterBreakerSwitch = true;
    p.BatterySwitch = true;
    p.Mains = true;
    p.Pantographs[1].IsUp = true;
    p.ConverterSwitch = true;
    p.CompressorFlag = true;
    // Seven fields are set but only five letters appear, because the two closed breakers add none.
    // Pantograph 1 takes the fourth place, and the converter, with just its switch on, shows a
    // small x.
    EXPECT_TRUE(vehicleparams_panel::texts(vehicle)[0].starts_with("Devices: BM.O......x.C.\n"))
        << vehicleparams_panel::texts(vehicle)[0];
}

// This suite has its own name because GoogleTest does not let TEST and TEST_F share one. The
// function needs no vehicle.
TEST(vehicle_parameters_rules, the_path_radius_is_shown_up_to_ten_kilometres)
{
    struct row
    {
        double radius;
        char const* text;
    };
    // The limit itself is still shown, on either side of zero, and anything beyond it becomes
    // "~0". The sign is kept and fractions are rounded, so 350.4 gives "350".
    for (row const r : {row{10000.0, "10000"}, row{10000.5, "~0"}, row{-10000.0, "-10000"}, row{-10001.0, "~0"},
                        row{0.0, "0"}, row{350.4, "350"}})
    {
        EXPECT_EQ(vehicleparams_panel::radius_text(r.radius), r.text) << r.radius;
    }
}

TEST_F(vehicle_parameters, the_electricity_of_the_whole_consist)
{
    auto& front = add("emu", "front");
    auto& middle = add("emu", "middle");
    auto& rear = add("emu", "rear");
    couple_vehicles(*front.Physics, 1, *middle.Physics, 0, 3);
    couple_vehicles(*middle.Physics, 1, *rear.Physics, 0, 3);
    // The links are set in both directions, so the whole consist can be reached from whichever
    // vehicle is asked.
    front.Physics->Neighbours[1].vehicle = &middle;
    middle.Physics->Neighbours[0].vehicle = &front;
    middle.Physics->Neighbours[1].vehicle = &rear;
    rear.Physics->Neighbours[0].vehicle = &middle;
    for (auto* vehicle : {&front, &middle, &rear})
    {
        vehicle->DirectionFlag = 0; // each leads with its front end
    }
    front.Physics->EnergyDrawn = 10.0;
    rear.Physics->EnergyDrawn = 2.5;
    // Returned energy is stored as a negative number and shown as a positive one.
    middle.Physics->EnergyReturned = -1.25;
    for (auto* vehicle : {&front, &middle, &rear})
    {
        auto const texts = vehicleparams_panel::texts(*vehicle);
        ASSERT_EQ(texts.size(), 6u) << vehicle->Name;
        // Each vehicle reports the same sums: 10 + 2.5 = 12.5 drawn, and a balance of 12.5 - 1.25
        // = 11.25. With one decimal, the exact halves 1.25 and 11.25 go to the even digit, giving
        // 1.2 and 11.2.
        EXPECT_EQ(texts[5], "Electricity usage:\n drawn: 12.5 kWh\n returned: 1.2 kWh\n balance: 11.2 kWh")
            << vehicle->Name;
    }
}

TEST_F(vehicle_parameters, the_marks_on_the_picture)
{
    auto& vehicle = add("emu", "unit");
    vehicle.Physics = std::make_unique<TVehicleParameters>(0.0, "bare", "unit", 1);
    auto& p = *vehicle.Physics;
    // Asks for the marks anew on each call, so it follows later changes to p. Coordinates are cut
    // to whole numbers for the comparison.
    auto texts_of = [&]
    {
        std::vector<std::string> texts;
        for (auto const& m : vehicleparams_panel::marks(vehicle))
        {
            texts.push_back(std::string(m.text) + "@" + std::to_string(static_cast<int>(m.x)) + "," +
                            std::to_string(static_cast<int>(m.y)));
        }
        return texts;
    };
    EXPECT_TRUE(texts_of().empty());

    p.Pantographs[0].IsOpen = true;
    p.Mains = true;
    p.CompressorFlag = true;
    p.WarningSignal = 1;
    // Four bits are set but only three lights are expected, so bits and marks do not pair off one
    // to one.
    p.EndLights[0] = 0x2 | 0x1 | 0x10 | 0x4;
    EXPECT_EQ(texts_of(), (std::vector<std::string>{"╨╨╨@290,10", "main.@120,55", "comp.@-1,-1", "horn@361,11",
                                                    "o@490,71", "O@443,71", "O@467,18"}));
    auto const marks = vehicleparams_panel::marks(vehicle);
    // The lights follow the pantograph, main, compressor and horn marks, so the first of them is
    // at index 4.
    EXPECT_EQ(marks[4].colour, glm::vec4(1.f, 0.f, 0.f, 1.f)) << "the red tail light";
    EXPECT_EQ(marks[5].colour, glm::vec4(1.f)) << "the white head light";
}

} // namespace
