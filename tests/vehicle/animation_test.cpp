// The animation records: their set-up by kind with the pantograph defaults of each type, and the updaters moving the
// sub-models of a tree built in code.

#include <array>
#include <cmath>
#include <memory>
#include <numbers>
#include <string>

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include "model/model3d.h"
#include "tests/support/model_tree.h"
#include "tests/vehicle/vehicle_fixture.h"
#include "vehicle/dynamic_object.h"

namespace
{

TEST(AnimationRecord, EachKindGetsItsFlagsAndSlotsAndStartsWithoutLimitOrUpdater)
{
    TVehicleParameters physics{0.0, "type", "v1", 0};
    struct case_row
    {
        int kind, count, flags, slots;
    };
    for (auto const& row : {
             case_row{0, 0, 0x00, 0},
             case_row{1, 0, 0x10, 0},
             case_row{2, 0, 0x20, 0},
             case_row{2, 3, 0x320, 0},
             case_row{3, 0, 0x30, 0},
             case_row{4, 0, 0x40, 0},
             case_row{5, 0, 0x55, 5},
             case_row{6, 0, 0x68, 8},
             case_row{7, 0, 0x70, 0},
             case_row{8, 0, 0x80, 0},
             case_row{9, 0, 0x23, 3},
             case_row{10, 0, 0, 0},
             case_row{-1, 0, 0, 0},
         })
    {
        TAnim record;
        record.DistanceLimit = 100.f;
        record.Updater = &TDynamicObject::UpdateMirror;
        EXPECT_EQ(record.TypeSet(row.kind, physics, row.count), row.slots) << row.kind;
        EXPECT_EQ(record.Flags, row.flags) << row.kind;
        EXPECT_EQ(record.DistanceLimit, -1.f) << row.kind;
        EXPECT_EQ(record.Updater, nullptr) << row.kind;
        EXPECT_EQ(record.Values.size(), row.kind == 2 ? static_cast<std::size_t>(row.count) : 0u) << row.kind;
        EXPECT_EQ(record.Pantograph != nullptr, row.kind == 5) << row.kind;
    }
    // the wipers' flags read as kind 2
    TAnim wiper;
    wiper.TypeSet(9, physics);
    EXPECT_EQ((wiper.Flags >> 4) & 0xF, 2);
}

TEST(AnimationRecord, PantographsStartFromTheDefaultsOfTheirType)
{
    struct case_row
    {
        int type;
        double rest_height;
        std::array<float, 5> factors;
    };
    for (auto const& row : {
             case_row{0, 0.2036, {1.f, 1.f, 1.f, 1.f, 1.f}},
             case_row{1, 0.4748, {1.f, 1.025f, 0.875f, 1.f, 1.f}},
             case_row{2, 0.4748, {1.f, 0.85f, 1.f, 1.f, 1.f}},
             case_row{3, 0.4748, {1.f, 1.2f, 0.875f, 1.f, 1.f}},
         })
    {
        TVehicleParameters physics{0.0, "type", "v1", 0};
        physics.EnginePowerSource.CollectorParameters.PantType = row.type;
        TAnim record;
        record.TypeSet(5, physics);
        auto const& pant = *record.Pantograph;
        EXPECT_NEAR(pant.RestHeight, row.rest_height, 5e-5) << row.type;
        EXPECT_EQ(pant.WorkingHeight, pant.RestHeight) << row.type;
        EXPECT_EQ(pant.LowerAngle, pant.LowerRestAngle) << row.type;
        EXPECT_EQ(pant.UpperAngle, pant.UpperRestAngle) << row.type;
        // the upper arm closes the frame from the lower arm's end over the offset
        EXPECT_NEAR(std::cos(pant.UpperRestAngle) * pant.UpperArm,
                    std::cos(pant.LowerRestAngle) * pant.LowerArm + pant.HorizontalOffset, 1e-12)
            << row.type;
        EXPECT_EQ(pant.ArmFactor, row.factors) << row.type;
        EXPECT_EQ(pant.StepZero, 0.0) << row.type;
        EXPECT_EQ(pant.StepFactors, (std::array<float, 2>{0.381f, 0.f})) << row.type;
        EXPECT_EQ(pant.StepThresholds, (std::array<float, 4>{-0.01f, -0.03f, -0.07f, -0.15f})) << row.type;
        EXPECT_EQ(pant.BaseAlong + pant.BaseHeight + pant.BaseAcross, 0.0) << row.type;
    }

    // a type of no known kind leaves a zero record, its factors 1, for the model's measurements to fill
    TVehicleParameters physics{0.0, "type", "v1", 0};
    physics.EnginePowerSource.CollectorParameters.PantType = 7;
    TAnim record;
    record.TypeSet(5, physics);
    auto const& pant = *record.Pantograph;
    for (double const value : {pant.LowerArm, pant.UpperArm, pant.HorizontalOffset, pant.HeadHeight, pant.HalfWidth,
                               pant.LowerRestAngle, pant.UpperRestAngle, pant.RestHeight, pant.WorkingHeight})
    {
        EXPECT_EQ(value, 0.0);
    }
    EXPECT_EQ(pant.ArmFactor, (std::array<float, 5>{1.f, 1.f, 1.f, 1.f, 1.f}));
    EXPECT_EQ(pant.StepFactors, (std::array<float, 2>{}));
}

TEST(AnimationRecord, AnUpperArmThatCannotCloseTheFrameStaysANumber)
{
    TAnimPant pant;
    pant.LowerArm = 1.0;
    pant.UpperArm = 0.5;
    pant.HorizontalOffset = 0.6;
    EXPECT_EQ(pant.UpperAngleFor(0.1), 0.0); // the arm would have to be longer: stretched out
    pant.HorizontalOffset = -3.0;
    EXPECT_EQ(pant.UpperAngleFor(0.1), std::numbers::pi); // folded flat
    pant.UpperArm = 0.0;
    pant.LowerArm = 0.0;
    pant.HorizontalOffset = 0.0;
    EXPECT_EQ(pant.UpperAngleFor(std::numbers::pi / 2.0), std::numbers::pi);
    EXPECT_TRUE(std::isfinite(pant.HeadHeightFor(0.1, pant.UpperAngleFor(0.1))));
}

// A vehicle whose records of one kind reach the nodes of a model built in code.
class AnimationUpdaters : public ::testing::Test
{
protected:
    // Records of the kind, set up as the loader sets them up, with the slots they take.
    void records(int Kind, int Count)
    {
        vehicle->AnimationCounts[static_cast<std::size_t>(Kind)] = Count;
        vehicle->Animations.resize(static_cast<std::size_t>(Count));
        int slot = 0;
        for (auto& record : vehicle->Animations)
        {
            record.FirstSlot = slot;
            slot += record.TypeSet(Kind, *vehicle->Physics);
        }
        vehicle->AnimationSlots.assign(static_cast<std::size_t>(slot), nullptr);
    }
    TSubModel& node(std::string const& Name) { return add_model_node(model, nullptr, Name); }
    TAnim& record(int I) { return vehicle->Animations[static_cast<std::size_t>(I)]; }
    void slot(int Record, int Slot, TSubModel* Node)
    {
        vehicle->AnimationSlots[static_cast<std::size_t>(record(Record).FirstSlot + Slot)] = Node;
    }

    std::unique_ptr<TDynamicObject> vehicle{make_vehicle("v1")};
    TModel3d model;
};

TEST_F(AnimationUpdaters, WipersSweepEasedAndTheOddOnesTheOtherWay)
{
    records(9, 2);
    vehicle->Physics->Angle = 40.0;
    vehicle->WiperStates = {0.5, 1.0};
    std::array<std::array<TSubModel*, 3>, 2> parts{};
    for (int i = 0; i < 2; ++i)
    {
        record(i).Index = i;
        for (int part = 0; part < 3; ++part)
        {
            parts[i][part] = &node("w" + std::to_string(i) + std::to_string(part));
            slot(i, part, parts[i][part]);
        }
    }
    // the first wiper lacks its third part: the others move all the same
    slot(0, 2, nullptr);
    vehicle->UpdateWiper(record(0));
    vehicle->UpdateWiper(record(1));
    // half the state is half the sweep; the whole state the whole angle, negated for an odd wiper
    std::array<std::array<float, 3>, 2> const expected{{{20.f, 20.f, 0.f}, {-40.f, -40.f, 40.f}}};
    for (int i = 0; i < 2; ++i)
    {
        for (int part = 0; part < 3; ++part)
        {
            EXPECT_FLOAT_EQ(parts[i][part]->rotationAngle, expected[i][part]) << i << part;
            if (expected[i][part] != 0.f)
            {
                EXPECT_EQ(parts[i][part]->rotationAxis, glm::vec3(0.f, 1.f, 0.f));
            }
        }
    }
    // between the ends the sweep is eased: a quarter of the state is less than a quarter of the angle
    vehicle->WiperStates[0] = 0.25;
    vehicle->UpdateWiper(record(0));
    EXPECT_FLOAT_EQ(parts[0][0]->rotationAngle, static_cast<float>(0.0625 * 2.5 * 40.0));
    // a record of a wiper the vehicle has no state for moves nothing
    record(1).Index = 5;
    parts[1][0]->rotationAngle = 7.f;
    vehicle->UpdateWiper(record(1));
    EXPECT_EQ(parts[1][0]->rotationAngle, 7.f);
}

TEST_F(AnimationUpdaters, MirrorsMoveOnlyForTheCabOfTheirNumber)
{
    records(8, 2);
    auto& front = node("front");
    auto& rear = node("rear");
    record(0).Target = &front;
    record(0).Index = 0;
    record(1).Target = &rear;
    record(1).Index = 17;
    vehicle->Physics->MirrorMaxShift = 80.0;
    vehicle->MirrorPosition = {0.5, 0.25};
    struct case_row
    {
        int cab;
        float front, rear;
    };
    for (auto const& row : {case_row{1, 40.f, 0.f}, case_row{-1, 0.f, 20.f}, case_row{0, 0.f, 0.f}})
    {
        vehicle->Physics->CabOccupied = row.cab;
        vehicle->UpdateMirror(record(0));
        vehicle->UpdateMirror(record(1));
        EXPECT_FLOAT_EQ(front.rotationAngle, row.front) << row.cab;
        EXPECT_FLOAT_EQ(rear.rotationAngle, row.rear) << row.cab;
    }
    EXPECT_EQ(rear.rotationAxis, glm::vec3(0.f, 1.f, 0.f));
    // a number past the rear cab's belongs to no cab
    record(1).Index = 33;
    vehicle->Physics->CabOccupied = -1;
    vehicle->UpdateMirror(record(1));
    EXPECT_FLOAT_EQ(rear.rotationAngle, 0.f);
}

TEST_F(AnimationUpdaters, DoorsAndStepsFollowTheOpeningOfTheirSide)
{
    records(1, 1);
    auto& physics = *vehicle->Physics;
    auto& leaf = node("door");
    record(0).Target = &leaf;
    record(0).Index = 3; // side 1
    physics.Doors[1].Position = 0.1f;
    physics.DoorMaxShiftPlug = 0.3f;

    // a plug door first swings out of the body, then slides along it
    vehicle->UpdateDoorPlug(record(0));
    EXPECT_NEAR(leaf.translation.x, 0.2f, 1e-6f);
    EXPECT_EQ(leaf.translation.y, 0.f);
    EXPECT_EQ(leaf.translation.z, 0.f);
    physics.Doors[1].Position = 0.4f;
    vehicle->UpdateDoorPlug(record(0));
    EXPECT_NEAR(leaf.translation.x, 0.3f, 1e-6f);
    EXPECT_NEAR(leaf.translation.z, 0.25f, 1e-6f);

    vehicle->UpdateDoorShift(record(0));
    EXPECT_EQ(leaf.translation, glm::vec3(0.f, 0.f, 0.4f));
    vehicle->UpdateDoorRotate(record(0));
    EXPECT_FLOAT_EQ(leaf.rotationAngle, 0.4f);
    EXPECT_EQ(leaf.rotationAxis, glm::vec3(1.f, 0.f, 0.f));

    // a folding door's leaf, its second half and that one's child
    auto& half = add_model_node(model, &leaf, "half");
    auto& edge = add_model_node(model, &half, "edge");
    vehicle->UpdateDoorFold(record(0));
    EXPECT_FLOAT_EQ(leaf.rotationAngle, 0.4f);
    EXPECT_FLOAT_EQ(half.rotationAngle, -0.8f);
    EXPECT_FLOAT_EQ(edge.rotationAngle, 0.4f);
    EXPECT_EQ(leaf.rotationAxis, glm::vec3(0.f, 0.f, 1.f));
    EXPECT_EQ(half.rotationAxis, glm::vec3(0.f, 0.f, 1.f));
    EXPECT_EQ(edge.rotationAxis, glm::vec3(0.f, 1.f, 0.f));

    // the steps by their opening times their travel; the other side's doors move nothing here
    physics.Doors[1].StepPosition = 0.5f;
    physics.Doors[0].StepPosition = 1.f;
    physics.PlatformMaxShift = 0.6f;
    vehicle->UpdatePlatformShift(record(0));
    EXPECT_NEAR(leaf.translation.x, 0.3f, 1e-6f);
    vehicle->UpdatePlatformRotate(record(0));
    EXPECT_NEAR(leaf.rotationAngle, 0.3f, 1e-6f);
    EXPECT_EQ(leaf.rotationAxis, glm::vec3(0.f, 1.f, 0.f));

    // without its sub-model a record moves nothing
    record(0).Target = nullptr;
    vehicle->UpdateDoorFold(record(0));
    EXPECT_FLOAT_EQ(half.rotationAngle, -0.8f);
}

TEST_F(AnimationUpdaters, AWheelTurnsToItsSetsAngleAndItsMotionMatrixByTheFramesTurn)
{
    records(0, 1);
    auto& wheel = node("wheel");
    record(0).Target = &wheel;
    record(0).WheelSet = 2;
    vehicle->WheelAngle = {10.0, 20.0, 270.0};
    vehicle->WheelAngleRate = {1.0, 2.0, 18.0};
    vehicle->UpdateWheel(record(0));
    EXPECT_FLOAT_EQ(wheel.rotationAngle, 270.f);
    EXPECT_EQ(wheel.rotationAxis, glm::vec3(1.f, 0.f, 0.f));
    glm::mat4 const expected =
        glm::rotate(glm::mat4(1.f), static_cast<float>(std::numbers::pi / 10.0), {1.f, 0.f, 0.f});
    for (int column = 0; column < 4; ++column)
    {
        for (int row = 0; row < 4; ++row)
        {
            EXPECT_NEAR(wheel.extraTransform[column][row], expected[column][row], 1e-6f) << column << row;
        }
    }
}

TEST_F(AnimationUpdaters, APantographsPartsFollowItsArmAngles)
{
    vehicle->Physics->EnginePowerSource.CollectorParameters.PantType = 1;
    records(5, 1);
    auto& pant = *record(0).Pantograph;
    pant.LowerAngle = pant.LowerRestAngle + 0.1;
    pant.UpperAngle = pant.UpperRestAngle + 0.2;
    std::array<TSubModel*, 5> parts{};
    for (int part = 0; part < 5; ++part)
    {
        parts[part] = &node("p" + std::to_string(part));
        slot(0, part, parts[part]);
    }
    vehicle->UpdatePantograph(record(0));
    float const dl = static_cast<float>(0.1 * 180.0 / std::numbers::pi);
    float const du = static_cast<float>(0.2 * 180.0 / std::numbers::pi);
    glm::vec3 const x{1.f, 0.f, 0.f};
    struct expected_part
    {
        glm::vec3 axis;
        float angle;
    };
    std::array<expected_part, 5> const expected{{
        {-x, dl},
        {x, dl * 1.025f},
        {x, du + dl},
        {-x, du + dl},
        {-x, du},
    }};
    for (int part = 0; part < 5; ++part)
    {
        EXPECT_EQ(parts[part]->rotationAxis, expected[part].axis) << part;
        EXPECT_NEAR(parts[part]->rotationAngle, expected[part].angle, 1e-4f) << part;
    }
    // a missing part leaves the others moving
    slot(0, 2, nullptr);
    parts[2]->rotationAngle = 0.f;
    pant.LowerAngle = pant.LowerRestAngle;
    vehicle->UpdatePantograph(record(0));
    EXPECT_EQ(parts[2]->rotationAngle, 0.f);
    EXPECT_NEAR(parts[4]->rotationAngle, du, 1e-4f);
    EXPECT_NEAR(parts[0]->rotationAngle, 0.f, 1e-6f);
}

} // namespace
