/*
 * Tests how a vehicle turns its state into what its models show. Most tests build a small tree of
 * sub-models whose names match the switch names, bind it to a vehicle, write the physics fields
 * directly, call PrepareForRender with a squared camera distance and read the sub-models back.
 * ResetVisualState then undoes the turned switches, so a preparation and a reset frame one
 * drawing, and the test of Render checks that pairing. Further tests need no main model: they
 * check the light bits chosen for one vehicle or a coupled consist, and the sections of an
 * interior. The fixture puts back the globals and cab hooks that tests change, since these are
 * shared by the whole process.
 */
#include <array>
#include <cmath>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/coupling_flags.h"
#include "core/globals.h"
#include "core/random.h"
#include "model/model3d.h"
#include "tests/support/model_tree.h"
#include "tests/vehicle/vehicle_fixture.h"
#include "vehicle/dynamic_object.h"
#include "vehicle/vehicle_table.h"

namespace
{

// Camera distances are passed squared, so a limit in a test has to be compared with these values
// and not with metres: 10 m is 100, 400 m is 160000.
constexpr double near_sq = 100.0;      // 10 m
constexpr double mid_sq = 10000.0;     // 100 m
constexpr double far_sq = 160000.0;    // 400 m
// About 0.941, the grey in a section's diffuse colour whenever the cab light colour is not applied
// to it.
constexpr float unlit = 240.f / 255.f; // an unlit or daylit section

// A vehicle that counts the runs of its animation records.
struct probe_vehicle : TDynamicObject
{
    int runs{0};
    // Has the signature of an animation updater, so it can stand in a record. It leaves the record
    // alone and only counts the call.
    void Count(TAnim&) { ++runs; }
};

// A main model with the named sub-models under its root.
struct vehicle_model
{
    // Must stay declared before root, because members are initialised in declaration order and
    // root's initialiser already adds a node to this model.
    TModel3d model;
    TSubModel& root = add_model_node(model, nullptr, "body");

    // Hangs the node directly under root and returns its address, for the tests that hand a
    // sub-model to the vehicle themselves or read more than its visibility.
    TSubModel* add(std::string const& Name) { return &add_model_node(model, &root, Name); }
    // Base + each suffix.
    void add_switch(std::string const& Base, std::initializer_list<char const*> Suffixes)
    {
        for (auto const* suffix : Suffixes)
        {
            add(Base + suffix);
        }
    }
    // A missing name gives -1, which equals neither 0 nor 1, so a misspelt or unbuilt sub-model
    // fails an expectation instead of passing as hidden.
    int visible(std::string const& Name) const
    {
        auto const* node = model.FindSubModel(Name);
        return node != nullptr ? node->visible : -1;
    }
};

// Binds the vehicle's switches in the model, as the loading does, and the lamps found to its light mask.
void bind_switches(TDynamicObject& Vehicle, TModel3d& Model)
{
    // The vehicle keeps the address of the caller's model, so the model has to stay alive through
    // the preparations and resets that follow.
    Vehicle.MainModel = &Model;
    for (int end = 0; end < 2; ++end)
    {
        Vehicle.Coupler[end].FindSubModels(&Model, std::string(coupler_switch_names[end]));
        Vehicle.BrakeHose[end].FindSubModels(&Model, std::string(brake_hose_switch_names[end]));
        Vehicle.BrakeHoseR[end].FindSubModels(&Model, std::string(brake_hose_r_switch_names[end]));
        Vehicle.MainHose[end].FindSubModels(&Model, std::string(main_hose_switch_names[end]));
        Vehicle.MainHoseR[end].FindSubModels(&Model, std::string(main_hose_r_switch_names[end]));
        Vehicle.ControlCable[end].FindSubModels(std::string(control_cable_switch_names[end]), &Model, false);
        Vehicle.Gangway[end].FindSubModels(std::string(gangway_switch_names[end]), &Model, false);
        Vehicle.Shutters[end].FindSubModels(std::string(shutters_switch_names[end]), &Model, false);
        Vehicle.DriverFigure[end].FindSubModels(std::string(driver_figure_switch_names[end]), &Model, false);
    }
    for (std::size_t i = 0; i < Vehicle.EndSignal.size(); ++i)
    {
        auto const& entry = end_signal_switch_names[i];
        // The mask gets a lamp's bit only if its switch was found. SetEndLights later drops
        // requested lights that the mask lacks, so a lamp without a sub-model can't be lit that
        // way.
        if (Vehicle.EndSignal[i].FindSubModels(std::string(entry.name), &Model, false))
        {
            Vehicle.LightMask[entry.end] |= entry.light;
        }
    }
    for (std::size_t i = 0; i < Vehicle.HeadLamp.size(); ++i)
    {
        auto const& entry = head_lamp_switch_names[i];
        Vehicle.HeadLamp[i].FindSubModels(&Model, std::string(entry.name));
        // Either lit look is enough for the lamp to count. One with nothing but an "_off" adds no
        // bit to the mask.
        if (Vehicle.HeadLamp[i].On != nullptr || Vehicle.HeadLamp[i].XOn != nullptr)
        {
            Vehicle.LightMask[entry.end] |= entry.light;
        }
    }
    Vehicle.ExternalOnly.FindSubModels(std::string(external_only_switch_name), &Model, false);
    // Brings the switches to their resting look before the first preparation, so that a test which
    // prepares from too far away reads 0 for an "_on" it never turned.
    Vehicle.ResetVisualState();
}

// Joins end EndA of A with end EndB of B by the links, A making the coupling, with the neighbour records.
void join(TDynamicObject& A, int EndA, TDynamicObject& B, int EndB, int Flags)
{
    A.Physics->CoupleWith(EndA, EndB, B.Physics.get(), Flags, true, false);
    A.Physics->Neighbours[EndA] = {&B, EndB, 0.f};
    B.Physics->Neighbours[EndB] = {&A, EndA, 0.f};
}

// The 110 V supply is forced off in both cases, so On alone decides whether the vehicle has low
// voltage.
void supply(TDynamicObject& Vehicle, bool On = true)
{
    Vehicle.Physics->Power24vIsAvailable = On;
    Vehicle.Physics->Power110vIsAvailable = false;
}

// Saves the globals before each test body and restores them after it, also when an expectation
// failed, so the tests don't depend on their order.
class VisualState : public ::testing::Test
{
protected:
    VisualState() : m_newair(Global.newaircouplers), m_light(Global.daylight_level), m_zoom(Global.zoom_factor) {}
    ~VisualState() override
    {
        Global.newaircouplers = m_newair;
        Global.daylight_level = m_light;
        Global.zoom_factor = m_zoom;
        // The driven-cab test installs functions that read a pointer to its own local vehicle.
        // They are cleared here so that no later test calls them.
        vehicle_cab_hooks::installed().driven_vehicle = nullptr;
        vehicle_cab_hooks::installed().driven_cab = nullptr;
    }

    fake_driver_hooks drivers;

private:
    bool m_newair;
    double m_light;
    float m_zoom;
};

// Checks the distance limits in steps: 400 m, 100 m and 10 m. The load is placed even at the
// farthest, while animation records, lamps and couplers each start at a nearer range.
TEST_F(VisualState, FarAwayNothingAnimatesOrTurnsButTheLoadIsPlaced)
{
    probe_vehicle vehicle;
    vehicle.Physics = std::make_unique<TVehicleParameters>(0.0, "type", "v", 0);
    vehicle_model main;
    main.add_switch("coupler1", {"_on", "_off"});
    main.add_switch("headlamp11", {"_on", "_off"});
    bind_switches(vehicle, main.model);
    TModel3d load;
    auto& load_root = add_model_node(load, nullptr, "load");
    vehicle.LoadModel = &load;
    vehicle.LoadOffset = {0.0, 0.0, 1.2};
    vehicle.ModelOffset = {0.5, 0.0, 0.0};
    vehicle.Animations.resize(2);
    for (auto& animation : vehicle.Animations)
    {
        // A pointer to a member of the derived type is cast to the base's updater type. Calling it
        // is valid only because the records belong to a probe_vehicle.
        animation.Updater = static_cast<anim_updater>(&probe_vehicle::Count);
    }
    // The limits are compared with the squared distance. 1.0e9 covers all three cameras, while
    // 5000 covers 100 (10 m) but not 10000 (100 m).
    vehicle.Animations[0].DistanceLimit = 1.0e9f;
    vehicle.Animations[1].DistanceLimit = 5000.f;
    TVehicleParameters other{0.0, "type", "o", 0};
    vehicle.Physics->CoupleWith(0, 1, &other, coupling_coupler, true, false);
    vehicle.Physics->EndLights[0] = light_headlamp_1;
    supply(vehicle);

    vehicle.PrepareForRender(far_sq);
    // Even the record with the limit of 1.0e9 stays still at 160000, so a general cut-off comes
    // before the records' own limits.
    EXPECT_EQ(vehicle.runs, 0);
    EXPECT_FALSE(vehicle.VisualChanged);
    EXPECT_EQ(main.visible("coupler1_on"), 0);
    EXPECT_EQ(main.visible("headlamp11_on"), 0);
    // The load root gets the sum of both offsets: 0.5 + 0.0 in x and 0.0 + 1.2 in z.
    EXPECT_EQ(load_root.translation, glm::vec3(0.5f, 0.f, 1.2f));
    EXPECT_EQ(load_root.activeAnimation, submodel_animation::translate);

    // nearer only the records whose range reaches the camera run, and the lamps light; the coupler waits for 50 m
    vehicle.PrepareForRender(mid_sq);
    EXPECT_EQ(vehicle.runs, 1);
    EXPECT_EQ(main.visible("headlamp11_on"), 1);
    EXPECT_EQ(main.visible("coupler1_on"), 0);
    // Takes the lamp back as the end of a drawing would, so that the next preparation starts from
    // the resting look.
    vehicle.ResetVisualState();
    vehicle.PrepareForRender(near_sq);
    // One run from the 100 m preparation plus two from this one, as 100 lies below both limits.
    EXPECT_EQ(vehicle.runs, 3);
    EXPECT_EQ(main.visible("coupler1_on"), 1);
    EXPECT_EQ(main.visible("coupler1_off"), 0);
}

// The side that made the coupling shows "_on". The other side, and an end with an adapter, show
// "_xon" if the model has one and fall back to "_off" if not.
TEST_F(VisualState, ACouplerShowsWhichSideMadeTheCouplingAndAnAdapter)
{
    struct case_row
    {
        char const* name;
        bool xon;       // the switch has an "_xon"
        int flags;      // links in force
        bool initiator; // this side made the coupling
        int adapter;
        char const* shown;
    };
    for (auto const& row : std::vector<case_row>{
             {"initiator", true, coupling_coupler, true, 0, "_on"},
             {"other side with _xon", true, coupling_coupler, false, 0, "_xon"},
             {"other side without _xon", false, coupling_coupler, false, 0, "_off"},
             {"adapter", true, 0, false, 5, "_xon"},
             {"adapter without _xon", false, 0, false, 5, "_off"},
             {"free", true, 0, false, 0, "_off"},
         })
    {
        SCOPED_TRACE(row.name);
        auto vehicle = make_vehicle("v");
        vehicle_model main;
        main.add_switch("coupler1", {"_on", "_off"});
        if (row.xon)
        {
            main.add("coupler1_xon");
        }
        bind_switches(*vehicle, main.model);
        // The coupler's state is written directly, without a second vehicle, so each row can
        // combine links, initiator and adapter freely.
        auto& coupler = vehicle->Physics->Couplers[0];
        coupler.CouplingFlags = row.flags;
        coupler.Initiator = row.initiator;
        coupler.AdapterKind = row.adapter;
        vehicle->PrepareForRender(near_sq);
        for (auto const* suffix : {"_on", "_off", "_xon"})
        {
            // The "_xon" node exists only in rows that ask for it, and visible would give -1 for
            // it elsewhere, so absent looks are skipped.
            if (main.model.FindSubModel(std::string("coupler1") + suffix) != nullptr)
            {
                EXPECT_EQ(main.visible(std::string("coupler1") + suffix), std::string(suffix) == row.shown ? 1 : 0)
                    << suffix;
            }
        }
        // A linked coupler or an adapter counts as a change even when the look that results is
        // "_off", as in the row of the other side without "_xon".
        EXPECT_EQ(vehicle->VisualChanged, row.flags != 0 || row.adapter != 0);
    }
}

// With both kinds of hose at both ends, the side that made the coupling takes the plain one and
// the other side takes "r", so one plain hose meets one "r" hose. The setting of newaircouplers
// must not alter that.
TEST_F(VisualState, LinkedHosesShowTheVariantBothEndsAgreeOn)
{
    // two wagons coupled a's end 1 to b's end 0, a making the coupling, both ends with plain and "r" hoses
    auto a = make_vehicle("a");
    auto b = make_vehicle("b");
    vehicle_model model_a;
    vehicle_model model_b;
    model_a.add_switch("cpneumatic2", {"_on", "_off"});
    model_a.add_switch("cpneumatic2r", {"_on", "_off"});
    model_b.add_switch("cpneumatic1", {"_on", "_off"});
    model_b.add_switch("cpneumatic1r", {"_on", "_off"});
    bind_switches(*a, model_a.model);
    bind_switches(*b, model_b.model);
    join(*a, 1, *b, 0, coupling_coupler | coupling_brakehose);

    for (bool const newair : {true, false})
    {
        SCOPED_TRACE(newair ? "newaircouplers" : "old couplers");
        Global.newaircouplers = newair;
        a->PrepareForRender(near_sq);
        b->PrepareForRender(near_sq);
        EXPECT_EQ(model_a.visible("cpneumatic2_on"), 1);
        EXPECT_EQ(model_a.visible("cpneumatic2r_on"), 0);
        EXPECT_EQ(model_a.visible("cpneumatic2r_off"), 1);
        EXPECT_EQ(model_b.visible("cpneumatic1_on"), 0);
        EXPECT_EQ(model_b.visible("cpneumatic1_off"), 1);
        EXPECT_EQ(model_b.visible("cpneumatic1r_on"), 1);
        EXPECT_TRUE(a->VisualChanged && b->VisualChanged);
        // Without the reset, the second pass would find the hoses of the first still showing and
        // would pass without turning anything.
        a->ResetVisualState();
        b->ResetVisualState();
        EXPECT_EQ(model_a.visible("cpneumatic2_on"), 0);
        EXPECT_EQ(model_b.visible("cpneumatic1r_on"), 0);
    }
    // the main hose is not linked: nothing of it shows
    Global.newaircouplers = true;
    a->PrepareForRender(near_sq);
    // The variants are stored as two per end: index 2 is the "cpneumatic" hose of end 1 and index
    // 3 the "pneumatic" hose of the same end. Variant 1 is the plain hose's "_on", and 0 shows
    // nothing.
    EXPECT_EQ(a->HoseVariant[2], 1);
    EXPECT_EQ(a->HoseVariant[3], 0);
}

// Each side works out its own variant from its hoses, the neighbour's hoses and, where both have
// the same set, who made the coupling. The two results must fit together without the sides
// exchanging them.
TEST_F(VisualState, TheHoseVariantComesFromBothEndsHoses)
{
    // the hoses of an end: 0 none, 1 plain, 2 "r", 3 both; the plain one counts with an "_xon" alone as well
    struct case_row
    {
        int own;
        int theirs;
        bool initiator;
        int variant;
    };
    // Rows can be read in pairs from the two sides. With plain against both, the plain side gets 1
    // ({1, 3}) and the other gets 4 ({3, 1}), so plain meets "r" without asking who coupled. With
    // both against both, the initiator decides: 1 for it, 4 for the other. An end without hoses
    // gets 0.
    std::vector<case_row> const rows{
        {1, 1, false, 2}, {2, 2, false, 3}, {3, 3, true, 1}, {3, 3, false, 4}, {0, 0, true, 0}, {1, 3, false, 1},
        {3, 1, false, 4}, {3, 2, false, 1}, {3, 0, false, 1}, {2, 1, false, 4}, {0, 3, false, 0}, {1, 0, true, 1},
    };
    // Hoses is read as two bits, so 3 adds both kinds. For base "pneumatic1" that gives
    // "pneumatic1_xon" and "pneumatic1r_on".
    auto const give = [](vehicle_model& Model, std::string const& Base, int Hoses)
    {
        if ((Hoses & 1) != 0)
        {
            Model.add_switch(Base, {"_xon"});
        }
        if ((Hoses & 2) != 0)
        {
            Model.add_switch(Base + "r", {"_on"});
        }
    };
    for (auto const& row : rows)
    {
        SCOPED_TRACE(std::to_string(row.own) + " against " + std::to_string(row.theirs));
        auto a = make_vehicle("a");
        auto b = make_vehicle("b");
        vehicle_model model_a;
        vehicle_model model_b;
        give(model_a, "pneumatic1", row.own);
        give(model_b, "pneumatic2", row.theirs);
        bind_switches(*a, model_a.model);
        bind_switches(*b, model_b.model);
        // The link carries no hose flag, as the variants are asked for directly here and depend on
        // the neighbour and not on the hoses being connected.
        join(*a, 0, *b, 1, coupling_coupler);
        // Has to follow join, which makes a the side that coupled. Half of the point of the table
        // is the case where it did not.
        a->Physics->Couplers[0].Initiator = row.initiator;
        // Gives the set of hoses the end has, in the table's 0 to 3, not the variant to show. The
        // first argument picks the "pneumatic" hoses over the "cpneumatic" ones and the second
        // picks the end.
        EXPECT_EQ(a->HoseVariantOf(true, false), row.own);
        EXPECT_EQ(a->HoseVariantOf(false, false), 0);
        a->UpdateHoseVariants(true, false);
        // End 0 with the "pneumatic" hoses is index 1. Index 0, its "cpneumatic" place, must stay
        // untouched.
        EXPECT_EQ(a->HoseVariant[1], row.variant);
        EXPECT_EQ(a->HoseVariant[0], 0);
    }
    // without a neighbour the other side has no hoses
    auto lone = make_vehicle("lone");
    vehicle_model model;
    give(model, "cpneumatic2", 1);
    bind_switches(*lone, model.model);
    lone->UpdateHoseVariants(false, true);
    // Own plain hose against nothing gives 1, the same as the {1, 0} row, here reached with no
    // neighbour record at all.
    EXPECT_EQ(lone->HoseVariant[2], 1);
}

// The shift is half the deflection, limited to DmaxB. -0.1 gives -0.05, while -0.5 would give
// -0.25 and is held at -0.1. A positive deflection, or an adapter on the coupler, leaves the
// buffers alone.
TEST_F(VisualState, BuffersPressInByHalfTheDeflectionAtMostTheirTravel)
{
    struct case_row
    {
        double deflection;
        int adapter;
        float shift; // 0: not moved
    };
    for (auto const& row : std::vector<case_row>{{-0.1, 0, -0.05f}, {-0.5, 0, -0.1f}, {0.2, 0, 0.f}, {-0.1, 5, 0.f}})
    {
        SCOPED_TRACE(row.deflection);
        auto vehicle = make_vehicle("v");
        vehicle_model main;
        auto* left = main.add("buffer_left02");
        auto* right = main.add("buffer_right02");
        bind_switches(*vehicle, main.model);
        // bind_switches looks for no buffers, so they are set by hand, and the names of these
        // sub-models don't matter.
        vehicle->BufferLeft[1] = left;
        vehicle->BufferRight[1] = right;
        auto& coupler = vehicle->Physics->Couplers[1];
        coupler.DmaxB = 0.1;
        coupler.Deflection = row.deflection;
        coupler.AdapterKind = row.adapter;
        vehicle->PrepareForRender(near_sq);
        for (auto* buffer : {left, right})
        {
            if (row.shift == 0.f)
            {
                // The animation kind is checked and not the translation, because a buffer that was
                // not moved must not be marked as animated either.
                EXPECT_EQ(buffer->activeAnimation, submodel_animation::none);
            }
            else
            {
                EXPECT_EQ(buffer->activeAnimation, submodel_animation::translate);
                EXPECT_FLOAT_EQ(buffer->translation.x, row.shift);
            }
        }
    }
}

// Goes through the same end with and without supply. Cables, gangways and tabs show without it,
// while the red lamps need it.
TEST_F(VisualState, CablesGangwaysEndSignalsAndTabs)
{
    auto vehicle = make_vehicle("v");
    vehicle_model main;
    // End 1 gets the single red lamps and also the pair switch "endsignals2", which end 0 lacks.
    // The difference between the two ends is tested further down.
    for (auto const* name : {"cctrl1", "cpass1", "endsignal12", "endsignal13", "endsignals2", "endtab1", "endtab2",
                             "endsignal22", "endsignal23"})
    {
        main.add_switch(name, {"_on", "_off"});
    }
    bind_switches(*vehicle, main.model);
    auto& physics = *vehicle->Physics;
    physics.Couplers[0].CouplingFlags = coupling_coupler | coupling_control | coupling_gangway;
    // End 1 starts with one red lamp only, so the condition of its pair switch is not met until
    // the other bit is added.
    physics.EndLights = {light_redmarker_2 | light_redmarker_3 | light_endtab, light_redmarker_3 | light_endtab};

    // without supply only the tabs show; they are reset after drawing like the rest
    physics.Couplers[0].CouplingFlags = 0;
    vehicle->PrepareForRender(near_sq);
    EXPECT_TRUE(vehicle->VisualChanged);
    EXPECT_EQ(main.visible("endtab1_on"), 1);
    vehicle->ResetVisualState();
    physics.Couplers[0].CouplingFlags = coupling_coupler | coupling_control | coupling_gangway;
    vehicle->PrepareForRender(near_sq);
    EXPECT_EQ(main.visible("cctrl1_on"), 1);
    EXPECT_EQ(main.visible("cpass1_on"), 1);
    EXPECT_EQ(main.visible("endsignal12_on"), 0);
    EXPECT_EQ(main.visible("endsignal13_on"), 0);
    EXPECT_EQ(main.visible("endtab1_on"), 1);
    EXPECT_EQ(main.visible("endtab2_on"), 1);
    vehicle->ResetVisualState();
    EXPECT_EQ(main.visible("cctrl1_on"), 0);
    EXPECT_EQ(main.visible("endtab1_off"), 1);

    // with supply end 0 lights its two lamps; end 1 has the pair switch, which needs both red lamps
    supply(*vehicle);
    vehicle->PrepareForRender(near_sq);
    EXPECT_EQ(main.visible("endsignal12_on"), 1);
    EXPECT_EQ(main.visible("endsignal13_on"), 1);
    EXPECT_EQ(main.visible("endsignals2_on"), 0);
    // Red lamp 3 is requested at this end and supplied, yet its own switch stays off: once an end
    // has the pair switch, the single ones are left out.
    EXPECT_EQ(main.visible("endsignal23_on"), 0);
    vehicle->ResetVisualState();
    physics.EndLights[1] |= light_redmarker_2;
    vehicle->PrepareForRender(near_sq);
    EXPECT_EQ(main.visible("endsignals2_on"), 1);
    // With both bits set the pair lights, and the single lamps still don't, so the same lamp is
    // not shown twice.
    EXPECT_EQ(main.visible("endsignal22_on"), 0);
}

// Prepares from 100 m, where lamps already react but couplers don't. Dimming picks "_xon" if the
// lamp has it and otherwise keeps "_on".
TEST_F(VisualState, HeadLampsDimAndHighBeamsAlwaysShowWithSupply)
{
    auto vehicle = make_vehicle("v");
    vehicle_model main;
    main.add_switch("headlamp11", {"_on", "_off", "_xon"});
    main.add_switch("headlamp12", {"_on", "_off"});
    main.add_switch("headsignal22", {"_on", "_off"});
    main.add_switch("highbeam13", {"_on", "_off", "_xon"});
    main.add_switch("highbeam12", {"_on", "_off"});
    bind_switches(*vehicle, main.model);
    auto& physics = *vehicle->Physics;
    physics.EndLights = {light_headlamp_1 | light_headlamp_2 | light_highbeam_3, light_headsignal_2};

    // without supply no lamp is touched
    vehicle->PrepareForRender(mid_sq);
    EXPECT_EQ(main.visible("headlamp11_off"), 1);
    EXPECT_EQ(main.visible("highbeam13_off"), 1);
    // Lights are requested at both ends, but without supply they must not even raise the flag that
    // makes the renderer reset the vehicle.
    EXPECT_FALSE(vehicle->VisualChanged);

    supply(*vehicle);
    vehicle->HeadlightsDimmed = true;
    // a high beam left showing is turned back by the next preparation
    vehicle->HeadLamp[3].StateOn = true;
    vehicle->HeadLamp[3].Apply();
    vehicle->PrepareForRender(mid_sq);
    EXPECT_TRUE(vehicle->VisualChanged);
    EXPECT_EQ(main.visible("headlamp11_xon"), 1) << "dimmed";
    EXPECT_EQ(main.visible("headlamp11_on"), 0);
    EXPECT_EQ(main.visible("headlamp12_on"), 1) << "no dimmed look";
    EXPECT_EQ(main.visible("headsignal22_on"), 1);
    // The requested high beam shows "_xon". The one at lamp 2 was not requested and so stays at
    // "_off", although the headlamp 2 of the same end is lit.
    EXPECT_EQ(main.visible("highbeam13_xon"), 1);
    EXPECT_EQ(main.visible("highbeam12_on"), 0);
    EXPECT_EQ(main.visible("highbeam12_off"), 1);
}

// Checks the parts that follow angles as well as the switches, first from outside, then after a
// reset, then with the two conditions that hide the driver figure.
TEST_F(VisualState, BogiesPendulumShuttersAndTheDriverFigure)
{
    auto vehicle = make_vehicle("v");
    vehicle_model main;
    auto* bogie_0 = main.add("bogie1");
    auto* bogie_1 = main.add("bogie2");
    auto* pendulum = main.add("pendulum");
    main.add_switch("shutters1", {"_on", "_off"});
    main.add_switch("shutters2", {"_on", "_off"});
    main.add_switch("external_only", {"_on", "_off"});
    main.add_switch("mechanik1", {"_on", "_off"});
    main.add_switch("mechanik2", {"_on", "_off"});
    bind_switches(*vehicle, main.model);
    vehicle->Bogie = {bogie_0, bogie_1};
    // A bogie turns by the body's angle minus the axle's, in degrees: 0.3 - 0.25 = 0.05 rad is
    // about 2.865 degrees, and 0.3 - 0.35 gives the same amount the other way.
    vehicle->Rotation.z = 0.3;
    vehicle->Axle[0].Angles.z = 0.25;
    vehicle->Axle[1].Angles.z = 0.35;
    vehicle->PendulumParts[1] = pendulum;
    vehicle->pendulumamplitude = 8.f;
    vehicle->AnimationCounts[2] = 1;
    auto& physics = *vehicle->Physics;
    // The angle is chosen for a cosine of 0.5, so the pendulum swings to 8 * 0.5 = 4 degrees.
    physics.EngineAngle = std::acos(0.5);
    physics.WaterShutters = true;
    // The sign picks the end: -1 puts the figure at end 1, which is "mechanik2".
    physics.CabOccupied = -1;
    auto* driver = new TAIDriver;
    // The vehicle takes ownership, so the driver must not be deleted by the test.
    vehicle->OwnDriver.reset(driver);

    vehicle->PrepareForRender(near_sq);
    EXPECT_NEAR(vehicle->BogieRotation[0].z, 0.05 * 57.29577951308232, 1e-9);
    EXPECT_NEAR(bogie_1->rotationAngles.z, -0.05 * 57.29577951308232, 1e-4);
    EXPECT_FLOAT_EQ(pendulum->rotationAngle, 4.f);
    EXPECT_EQ(pendulum->rotationAxis, glm::vec3(1.f, 0.f, 0.f));
    EXPECT_EQ(main.visible("shutters1_on"), 1);
    EXPECT_EQ(main.visible("shutters2_on"), 0);
    EXPECT_EQ(main.visible("external_only_on"), 1);
    EXPECT_EQ(main.visible("mechanik1_on"), 0);
    EXPECT_EQ(main.visible("mechanik2_on"), 1);
    vehicle->ResetVisualState();
    EXPECT_EQ(main.visible("mechanik2_on"), 0);
    EXPECT_EQ(main.visible("shutters1_on"), 0);
    EXPECT_EQ(main.visible("external_only_on"), 1) << "not reset";

    // from the cab, or with the driver in activity 4, no figure shows
    vehicle_driver_hooks::installed().activity = [](TAIDriver const&) { return 4; };
    vehicle->PrepareForRender(near_sq);
    EXPECT_EQ(main.visible("mechanik2_on"), 0);
    // Cleared before the next check, so that the interior view alone is what hides the figure
    // there.
    vehicle_driver_hooks::installed().activity = nullptr;
    vehicle->InteriorView = true;
    vehicle->PrepareForRender(near_sq);
    EXPECT_EQ(main.visible("mechanik2_on"), 0);
    EXPECT_EQ(main.visible("external_only_on"), 0);
}

// Follows the whole drawing: size test, preparation, the draw callback, then a reset only if the
// preparation changed something.
TEST_F(VisualState, TheRendererPreparesOnlyVisibleVehiclesAndResetsOnlyWhatWasTurned)
{
    // 20 x 4 x 3 m: the radius is half of sqrt(425)
    auto vehicle = make_vehicle("v");
    vehicle_model main;
    main.add_switch("coupler1", {"_on", "_off"});
    main.add_switch("coupler2", {"_on", "_off"});
    bind_switches(*vehicle, main.model);
    Global.zoom_factor = 2.f;
    // The squared radius is 425 / 4 = 106.25, and the zoom doubles it to 212.5. Divided by
    // 0.000009 that is about 23.6 million, or roughly 4.86 km. The factors 1.001 and 0.999 below
    // step just past and just inside this edge.
    double const limit = 425.0 / 4.0 * 2.0 / 0.000009; // the squared distance of the size test's edge

    struct drawing
    {
        int coupler_on;
        bool changed;
    };
    std::vector<drawing> drawn;
    // Runs inside Render, so it records the look between preparation and reset, which can't be
    // seen after Render returns.
    auto const draw = [&](TDynamicObject& Vehicle)
    { drawn.push_back({main.visible("coupler1_on"), Vehicle.VisualChanged}); };

    EXPECT_FALSE(vehicle->Render(limit * 1.001, draw));
    EXPECT_FALSE(vehicle->Visible);
    // The callback must not be called for a vehicle that is too small to see.
    EXPECT_TRUE(drawn.empty());
    EXPECT_TRUE(vehicle->Render(limit * 0.999, draw));
    EXPECT_TRUE(vehicle->Visible);
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_FALSE(drawn[0].changed);

    // a coupler left showing from outside is not reset when the preparation turned nothing
    vehicle->Coupler[1].StateOn = true;
    vehicle->Coupler[1].Apply();
    // Near enough for couplers, but none is linked, so the changed flag stays down and the reset
    // is skipped.
    EXPECT_TRUE(vehicle->Render(near_sq, draw));
    EXPECT_EQ(main.visible("coupler2_on"), 1);

    // a linked coupler shows while drawn and is reset afterwards, with the one left showing
    vehicle->Physics->Couplers[0].CouplingFlags = coupling_coupler;
    vehicle->Physics->Couplers[0].Initiator = true;
    EXPECT_TRUE(vehicle->Render(0.0, draw));
    // The rejected call drew nothing, so this is the third drawing, at index 2.
    ASSERT_EQ(drawn.size(), 3u);
    EXPECT_EQ(drawn[2].coupler_on, 1);
    EXPECT_TRUE(drawn[2].changed);
    EXPECT_FALSE(vehicle->VisualChanged);
    EXPECT_EQ(main.visible("coupler1_on"), 0);
    // Once the flag is up the reset covers all switches of the vehicle, not just the ones this
    // preparation turned, so the leftover at end 1 goes too.
    EXPECT_EQ(main.visible("coupler2_on"), 0);
}

// An engine in neutral prefers its tab, but in gear it takes the red lamps. A wagon takes red
// lamps if its mask has them and the tab if not.
TEST_F(VisualState, TheEndTabOrTheRedLampsAreTheDefaultTailSignal)
{
    struct case_row
    {
        char const* name;
        double power;
        int reverser;
        int trailing_mask;
        int tail;
    };
    for (auto const& row : std::vector<case_row>{
             {"engine in neutral", 1500.0, 0, light_redmarker_2 | light_endtab, light_endtab},
             {"engine in gear with red lamps", 1500.0, 1, light_redmarker_2 | light_endtab, light_redmarker_2},
             {"wagon with red lamps", 0.0, 0, light_redmarker_3 | light_redmarker_2, light_redmarker_3 | light_redmarker_2},
             {"wagon with a tab only", 0.0, 0, light_endtab, light_endtab},
         })
    {
        SCOPED_TRACE(row.name);
        auto vehicle = make_vehicle("v");
        vehicle->Physics->PWR = row.power;
        vehicle->Physics->ActiveDir = row.reverser;
        // The mask is written directly in place of binding a model, as SetEndLights needs only the
        // bits.
        vehicle->LightMask = {light_headlamp_1, row.trailing_mask};
        vehicle->Physics->EndLights[0] = light_headlamp_1;
        // -1 keeps the lights of that end as they are, which the value set just before makes
        // visible.
        vehicle->SetEndLights(-1, 98);
        EXPECT_EQ(vehicle->Physics->EndLights[0], light_headlamp_1) << "kept";
        EXPECT_EQ(vehicle->Physics->EndLights[1], row.tail);
    }
    // standing reversed the leading end is end 1
    auto vehicle = make_vehicle("v");
    vehicle->DirectionFlag = 0;
    vehicle->LightMask = {light_endtab, light_headlamp_1 | light_headlamp_3};
    // The first argument goes to the leading end and the second to the trailing one, each cut by
    // its end's mask. Headlamps 1 and 2 are asked for, the mask allows 1 and 3, so only 1 is lit.
    vehicle->SetEndLights(light_headlamp_1 | light_headlamp_2, light_endtab | light_redmarker_2);
    EXPECT_EQ(vehicle->Physics->EndLights[1], light_headlamp_1);
    EXPECT_EQ(vehicle->Physics->EndLights[0], light_endtab);
    // no physics, nothing
    TDynamicObject empty;
    // Passes if the call returns without touching the absent physics.
    empty.SetEndLights(1, 98);
}

// The dimmer state changes only the lights set for the leading end, and only while a person
// drives. With the AI the request goes through unchanged and undimmed.
TEST_F(VisualState, TheDriversDimmerDimsOrTurnsTheLeadingLampsToHighBeams)
{
    // A full mask for both ends, so that any light missing from the result was removed by the
    // dimmer and not by the mask.
    int const all = 0x7FF;
    int const lit = light_headlamp_3 | light_headlamp_2 | light_redmarker_3;
    struct case_row
    {
        int dimmer;
        bool ai;
        int lit;
        bool dimmed;
        bool high;
    };
    // In states 3 and 4 the requested headlamps 2 and 3 become high beams 2 and 3 while the red
    // lamp stays. State 3 also dims, 4 does not. State 1 dims without changing lamps, 2 passes
    // them on and 0 puts them out.
    for (auto const& row : std::vector<case_row>{
             {3, false, light_redmarker_3 | light_highbeam_3 | light_highbeam_2, true, true},
             {4, false, light_redmarker_3 | light_highbeam_3 | light_highbeam_2, false, true},
             {1, false, lit, true, false},
             {2, false, lit, false, false},
             {0, false, 0, false, false},
             {3, true, lit, false, false},
         })
    {
        SCOPED_TRACE(std::to_string(row.dimmer) + (row.ai ? " AI" : ""));
        auto vehicle = make_vehicle("v");
        vehicle->LightMask = {all, all};
        vehicle->AIControlled = row.ai;
        vehicle->Physics->ModernDimmerState = row.dimmer;
        vehicle->Physics->EndLights[1] = light_endtab;
        vehicle->SetEndLights(lit, -1);
        EXPECT_EQ(vehicle->Physics->EndLights[0], row.lit);
        EXPECT_EQ(vehicle->Physics->EndLights[1], light_endtab);
        EXPECT_EQ(vehicle->HeadlightsDimmed, row.dimmed);
        EXPECT_EQ(vehicle->HighBeams, row.high);
    }
    // at 0 only the end tab stays; a head signal becomes a high beam
    auto vehicle = make_vehicle("v");
    vehicle->LightMask = {all, all};
    vehicle->AIControlled = false;
    vehicle->SetEndLights(light_endtab | light_headlamp_1, -1);
    EXPECT_EQ(vehicle->Physics->EndLights[0], light_endtab);
    vehicle->Physics->ModernDimmerState = 4;
    vehicle->SetEndLights(light_headsignal_2 | light_headlamp_1, -1);
    // The high beam comes from head signal 2. Headlamp 1 was requested as well and stays a
    // headlamp, so the change does not touch it.
    EXPECT_EQ(vehicle->Physics->EndLights[0], light_headlamp_1 | light_highbeam_2);
}

// Three cars, each forward, coupled end 1 to the next one's end 0 with the coupler and the control cable.
struct three_cars
{
    std::array<std::unique_ptr<TDynamicObject>, 3> cars{make_vehicle("c1"), make_vehicle("c2"), make_vehicle("c3")};

    explicit three_cars(bool Ring = false)
    {
        for (auto& car : cars)
        {
            car->LightMask = {0x7FF, 0x7FF};
            // Each end starts with everything lit, so a 0 in a result proves that the walk along
            // the consist cleared that end, including the inner ones.
            car->Physics->EndLights = {0x7FF, 0x7FF};
            car->Physics->LightsList[1] = {light_headlamp_1 | light_headlamp_3, light_redmarker_2 | light_redmarker_3};
            // Presets count from 1 and the list from 0, so preset 2 selects LightsList[1]. Its
            // first value is for the leading end and its second for the trailing end.
            car->Physics->LightsPreset = 2;
        }
        // An open train makes two joins. A ring makes a third, where the modulo wraps the next car
        // round, so end 1 of the last car meets end 0 of the first.
        for (std::size_t i = 0; i + 1 < cars.size() + (Ring ? 1 : 0); ++i)
        {
            join(*cars[i], 1, *cars[(i + 1) % cars.size()], 0, coupling_coupler | coupling_control);
        }
    }
    // Flattens the train from front to rear, two values per car. The first and the last value are
    // the free ends of an open train.
    std::vector<int> lights() const
    {
        std::vector<int> all;
        for (auto const& car : cars)
        {
            all.push_back(car->Physics->EndLights[0]);
            all.push_back(car->Physics->EndLights[1]);
        }
        return all;
    }
};

TEST_F(VisualState, TheConsistLightsOnlyItsOuterEndsFromEitherCab)
{
    int const heads = light_headlamp_1 | light_headlamp_3;
    int const reds = light_redmarker_2 | light_redmarker_3;
    {
        three_cars train;
        train.cars[0]->Physics->CabOccupied = 1;
        train.cars[0]->Physics->ActiveCab = 1;
        train.cars[0]->UpdateConsistEndLights();
        // The lights reach the far end through the coupled cars: the heads stay on the driven car
        // and the reds land on the third one.
        EXPECT_EQ(train.lights(), (std::vector<int>{heads, 0, 0, 0, 0, reds}));
    }
    {
        // from the rear cab of the last car the heads are at the rear
        three_cars train;
        train.cars[2]->Physics->CabOccupied = -1;
        train.cars[2]->Physics->ActiveCab = -1;
        train.cars[2]->UpdateConsistEndLights();
        EXPECT_EQ(train.lights(), (std::vector<int>{reds, 0, 0, 0, 0, heads}));
    }
    {
        // the middle car's front cab, facing forward
        three_cars train;
        train.cars[1]->Physics->CabOccupied = 1;
        train.cars[1]->Physics->ActiveCab = 1;
        // Starting in the middle, the update has to go both ways to reach the two free ends.
        train.cars[1]->UpdateConsistEndLights();
        EXPECT_EQ(train.lights(), (std::vector<int>{heads, 0, 0, 0, 0, reds}));
    }
    {
        // an inactive cab that asks for it shows the red lamps at both ends
        three_cars train;
        // No cab is made active here. The flag alone leads to the preset's red lamps at both free
        // ends.
        train.cars[0]->Physics->InactiveCabFlag = 8;
        train.cars[0]->UpdateConsistEndLights();
        EXPECT_EQ(train.lights(), (std::vector<int>{reds, 0, 0, 0, 0, reds}));
    }
    {
        // a ring has no free end, and the walk ends
        three_cars ring(true);
        ring.cars[0]->Physics->ActiveCab = 1;
        ring.cars[0]->UpdateConsistEndLights();
        // Six zeros, as every end is coupled. The walk has to notice that it came round, or it
        // would never finish.
        EXPECT_EQ(ring.lights(), (std::vector<int>(6, 0)));
    }
}

// An interior model with the named sections and the sections found in it, as the loading finds them.
struct interior
{
    TModel3d model;
    // Uses the model above, so the order of these two members matters.
    TSubModel& root = add_model_node(model, nullptr, "interior");

    TSubModel& add(std::string const& Name) { return add_model_node(model, &root, Name); }
};

// The search goes by number and stops at the first one missing. Without a number 1 it finds
// nothing, even if 2 and 3 exist.
TEST_F(VisualState, CompartmentsNumberedFromOneAreFoundButNotFromTwo)
{
    auto vehicle = make_vehicle("v");
    interior inside;
    for (auto const* name : {"compartment01", "compartment02", "compartment03", "przedzial2", "przedzial3"})
    {
        inside.add(name);
    }
    EXPECT_EQ(vehicle->AddCompartments(&inside.model, "compartment", false), 3);
    EXPECT_EQ(vehicle->AddCompartments(&inside.model, "przedzial", false), 0);
    // Sections gathers the results of all calls, and the second, empty search leaves the three
    // found before in place.
    ASSERT_EQ(vehicle->Sections.size(), 3u);
    EXPECT_EQ(vehicle->Sections[2].compartment->name, "compartment03");
}

// For each number the plain form is tried before the one with a leading zero. Number 1 takes
// "corridor1" and skips "corridor01", while number 2 has only "corridor02", so the result is 2 and
// not 3.
TEST_F(VisualState, ACompartmentWithBothNumberFormsIsTakenOnceByItsPlainName)
{
    auto vehicle = make_vehicle("v");
    interior inside;
    for (auto const* name : {"corridor1", "corridor01", "corridor02"})
    {
        inside.add(name);
    }
    EXPECT_EQ(vehicle->AddCompartments(&inside.model, "corridor", false), 2);
    ASSERT_EQ(vehicle->Sections.size(), 2u);
    EXPECT_EQ(vehicle->Sections[0].compartment->name, "corridor1");
    EXPECT_EQ(vehicle->Sections[1].compartment->name, "corridor02");
}

// Cabs at the head of the list use their own level. From the first compartment on, a section's
// level is multiplied by the vehicle's: 0.75 * 0.5 = 0.375, and the late cab's 0.5 * 0.5 = 0.25.
TEST_F(VisualState, SectionsAreLitByTheCabsOwnLightOrTheVehiclesAndShowTheirLoad)
{
    auto vehicle = make_vehicle("v");
    interior inside;
    auto& cab = inside.add("cab1");
    auto& compartment = inside.add("compartment1");
    auto& late_cab = inside.add("cab2");
    auto& lit = inside.add("compartment2");
    auto& load = add_model_node(inside.model, &compartment, "load");
    for (int i = 0; i < 3; ++i)
    {
        add_model_node(inside.model, &load, "p" + std::to_string(i));
    }
    std::vector<TSubModel*> passengers; // in the order of the model's chain
    for (auto* child = load.child; child != nullptr; child = child->next)
    {
        passengers.push_back(child);
    }
    // Compared with the daylight level: 2 is above 0.6, so this section takes the cab light
    // colour.
    lit.selfIllumination = 2.f;
    vehicle->cablight = {1.f, 0.5f, 0.25f};
    // Each entry holds the sub-model, its load node or null, the number of load items and the
    // level.
    vehicle->Sections = {{&cab, nullptr, 0, 0.5f}, {&compartment, &load, 2, 0.75f}, {&late_cab, nullptr, 0, 0.5f},
                         {&lit, nullptr, 0, 1.f}};
    vehicle->Physics->CompartmentLightsLevel = 0.5f;
    Global.daylight_level = 0.6;

    // At 400 m the switches no longer react, but the sections are still lit and their load shown.
    vehicle->PrepareForRender(far_sq);
    EXPECT_FLOAT_EQ(cab.emission.w, 0.5f);
    EXPECT_FLOAT_EQ(compartment.emission.w, 0.375f);
    EXPECT_FLOAT_EQ(late_cab.emission.w, 0.25f) << "a cab after a compartment is lit as one";
    EXPECT_FLOAT_EQ(lit.emission.w, 0.5f);
    EXPECT_FLOAT_EQ(cab.diffuse.r, unlit) << "in daylight";
    EXPECT_EQ(glm::vec3(lit.diffuse), vehicle->cablight) << "lit above the daylight";
    EXPECT_FLOAT_EQ(load.emission.w, 0.375f);
    EXPECT_FLOAT_EQ(passengers[0]->emission.w, 0.375f);
    EXPECT_EQ(load.visible, 1);
    EXPECT_EQ(passengers[0]->visible, 1);
    EXPECT_EQ(passengers[1]->visible, 1);
    // The count of 2 shows the first two children in chain order and hides the third.
    EXPECT_EQ(passengers[2]->visible, 0);

    // at night a lamp that is off keeps the daylight colour
    Global.daylight_level = 0.0;
    // With no daylight the threshold of 1 is passed, so only the level of 0 can keep the colour
    // unlit.
    cab.selfIllumination = 1.f;
    vehicle->Sections[0].level = 0.f;
    vehicle->Sections[1].load_count = 0;
    vehicle->PrepareForRender(far_sq);
    EXPECT_FLOAT_EQ(cab.diffuse.r, unlit);
    EXPECT_FLOAT_EQ(cab.emission.w, 0.f);
    // With a count of 0 the load node itself is hidden, not only its children.
    EXPECT_EQ(load.visible, 0);
}

// Corridors get a fixed level when switched on, and compartments a random one. Cabs and the
// external load are left alone.
TEST_F(VisualState, TogglingTheCompartmentLightsAndACabsLight)
{
    auto vehicle = make_vehicle("v");
    interior inside;
    std::vector<std::string> const names{"cab0", "cab1", "corridor0", "korytarz1", "compartment1",
                                         "przedzial1", "compartment2", "external_load1", "cab2"};
    for (auto const& name : names)
    {
        vehicle->Sections.push_back({&inside.add(name), nullptr, 0, 0.3f});
    }
    // Copies the levels in the order of the sections, so whole states can be compared at once.
    auto const levels = [&]
    {
        std::vector<float> all;
        for (auto const& section : vehicle->Sections)
        {
            all.push_back(section.level);
        }
        return all;
    };

    Global.simulation_random.seed(7);
    std::vector<float> expected(names.size(), 0.3f);
    expected[2] = expected[3] = 0.75f;
    // Repeats the draws the vehicle is about to make, one per compartment in list order. An extra
    // draw, or another order, in either place would make the levels differ.
    for (std::size_t i : {4u, 5u, 6u})
    {
        expected[i] = random_between(0.0, 1.0) < 0.75 ? 0.75f : 0.1f;
    }
    // Seeding again with the same value makes the vehicle draw the very numbers used above.
    Global.simulation_random.seed(7);
    vehicle->ToggleSectionLights();
    EXPECT_TRUE(vehicle->SectionLightsOn);
    EXPECT_EQ(levels(), expected);

    vehicle->SetCabSectionLight('1', 0.9f);
    vehicle->SetCabSectionLight('2', 0.9f); // past the leading cabs
    // Only "cab1" changes. "cab2" stands last, behind the corridors and compartments, so it is not
    // reached and keeps 0.3.
    expected[1] = 0.9f;
    EXPECT_EQ(levels(), expected);

    vehicle->ToggleSectionLights();
    EXPECT_FALSE(vehicle->SectionLightsOn);
    // Switching off is wider than switching on: the external load, which was left at 0.3 before,
    // goes to 0 as well. The cabs keep their levels, including the 0.9 just set.
    EXPECT_EQ(levels(), (std::vector<float>{0.3f, 0.9f, 0.f, 0.f, 0.f, 0.f, 0.f, 0.f, 0.3f}));
}

TEST_F(VisualState, TheDrivenCabHidesItsSectionOfTheInterior)
{
    auto vehicle = make_vehicle("v");
    interior inside;
    for (int i = 0; i < 3; ++i)
    {
        vehicle->CabSections[i] = &inside.add("cab" + std::to_string(i));
        // Starts hidden, so a 1 read later proves that the preparation turned the section on.
        vehicle->CabSections[i]->visible = 0;
    }
    auto const shown = [&]
    {
        std::vector<int> all;
        for (auto* section : vehicle->CabSections)
        {
            all.push_back(section->visible);
        }
        return all;
    };
    TModel3d cab_model;
    vehicle->CabModel = &cab_model;
    vehicle->InteriorView = true;

    // without a driven train nothing is hidden
    vehicle->PrepareForRender(far_sq);
    EXPECT_EQ(shown(), (std::vector<int>{1, 1, 1}));

    // Static, so that the lambdas below can read it without a capture and the test can change the
    // driven vehicle while the hooks stay installed.
    static TDynamicObject const* driven = nullptr;
    driven = vehicle.get();
    vehicle_cab_hooks::installed().driven_vehicle = [] { return driven; };
    // The cab number is the index into CabSections, so 1 hides the middle one.
    vehicle_cab_hooks::installed().driven_cab = [] { return 1; };
    vehicle->PrepareForRender(far_sq);
    EXPECT_EQ(shown(), (std::vector<int>{1, 0, 1}));

    // looking from outside, or at another vehicle, all show
    vehicle->InteriorView = false;
    vehicle->PrepareForRender(far_sq);
    EXPECT_EQ(shown(), (std::vector<int>{1, 1, 1}));
    vehicle->InteriorView = true;
    auto other = make_vehicle("other");
    driven = other.get();
    vehicle->PrepareForRender(far_sq);
    EXPECT_EQ(shown(), (std::vector<int>{1, 1, 1}));

    // joint cabs are one model: all go
    driven = vehicle.get();
    // Without this flag the same state hid only section 1, so the flag alone accounts for the
    // other two.
    vehicle->jointcabs = true;
    vehicle->PrepareForRender(far_sq);
    EXPECT_EQ(shown(), (std::vector<int>{0, 0, 0}));
}

// The text needs a material, and on a lit sign also supply and a controlling driver. Otherwise the
// background is shown. With four skins of the vehicle's own, given as 4 or -4, the fourth is not
// replaced.
TEST_F(VisualState, TheSignShowsItsTextOrItsBackground)
{
    struct case_row
    {
        char const* name;
        bool lit;         // a self-illuminated sign
        bool supplied;    // low-voltage supply
        bool driver;      // a driver controls the train
        material_handle text;
        int skins;
        float threshold;
        material_handle shown; // skin 4
    };
    constexpr material_handle text = 7;
    constexpr material_handle background = 9;
    constexpr material_handle own = 3;
    // A lit sign gets the threshold 2 as soon as it has supply, even when the missing driver
    // leaves it on the background. In the other cases the threshold is -1.
    for (auto const& row : std::vector<case_row>{
             {"plain sign", false, false, false, text, 1, -1.f, text},
             {"no text", false, true, true, 0, 1, -1.f, background},
             {"lit sign with supply and driver", true, true, true, text, 3, 2.f, text},
             {"lit sign without supply", true, false, true, text, 1, -1.f, background},
             {"lit sign without driver", true, true, false, text, 1, 2.f, background},
             {"four skins of its own", false, true, true, text, 4, -1.f, own},
             {"four skins given the other way", false, true, true, text, -4, -1.f, own},
         })
    {
        SCOPED_TRACE(row.name);
        auto vehicle = make_vehicle("v");
        vehicle_model main;
        auto* surface = main.add("sign");
        // A value that no row expects, so each row proves that the preparation wrote the
        // threshold.
        surface->selfIllumination = 0.5f;
        bind_switches(*vehicle, main.model);
        auto& sign = vehicle->DestinationSign;
        sign.SignSubModel = surface;
        sign.SignLit = row.lit;
        sign.SignMaterial = row.text;
        sign.BackgroundMaterial = background;
        vehicle->Skins.SkinCount = row.skins;
        // Index 3 is the fourth skin. It is filled beforehand, so that a row which must keep it
        // can be told from one that replaces it.
        vehicle->Skins.SkinMaterials[3] = own;
        supply(*vehicle, row.supplied);
        TAIDriver driver;
        vehicle->ControllingDriver = row.driver ? &driver : nullptr;
        vehicle->PrepareForRender(near_sq);
        EXPECT_EQ(surface->selfIllumination, row.threshold);
        EXPECT_EQ(vehicle->Skins.SkinMaterials[3], row.shown);
    }
}

} // namespace
