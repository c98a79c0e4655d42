// The visual state of a vehicle before it is drawn: the switched sub-models of couplers, hoses, cables, lamps and
// signals, the bogies and buffers, the driver figure, the light and load of the sections; the lamps lit at the ends
// of the vehicle and of its consist; the lights of the compartments and cabs.

#include <algorithm>
#include <cmath>
#include <string_view>

#include <glm/vec4.hpp>

#include "core/coupling_flags.h"
#include "core/globals.h"
#include "core/random.h"
#include "model/model3d.h"
#include "vehicle/dynamic_object.h"
#include "vehicle/vehicle_table.h"

namespace
{

// Nearer than this (squared metres) the vehicle animates and shows its lamps.
constexpr double animation_range_sq = 160000.0;
// Nearer than this it shows its couplers, hoses, cables, signals and the rest.
constexpr double detail_range_sq = 2500.0;
// The size test of the renderers: squared radius over squared distance, scaled by the zoom.
constexpr double visible_size = 0.000009;
// 180 divided by pi; the bogie angles are kept in radians, while AnimRotateXYZ is given degrees.
constexpr double degrees_per_radian = 57.29577951308232;
// The colour of an unlit or daylit section.
constexpr float unlit_section = 240.f / 255.f;
// Walks along the consist give up after this many vehicles: only a ring of vehicles gets there.
constexpr int consist_walk_limit = 300;

// Compared in two ways below: PrepareForRender wants both bits for the joint signal, SetEndLights
// is content with either bit in the mask.
constexpr std::int32_t red_lamps = light_redmarker_2 | light_redmarker_3;

// The place of the switch of that name in the vehicle's EndSignal; a name not there does not compile.
consteval std::size_t end_signal(std::string_view Name)
{
    for (std::size_t i = 0; i < end_signal_switch_names.size(); ++i)
    {
        if (end_signal_switch_names[i].name == Name)
        {
            return i;
        }
    }
    // Reaching a throw during constant evaluation is an error, so a misspelt name stops the build
    // instead of giving a wrong index.
    throw "no such end signal";
}

// The end signals of each end: both red lamps at once, the lamp of place 3 and the lamp of place 2, the end tab.
struct end_signal_places
{
    std::size_t both;
    std::size_t place_3;
    std::size_t place_2;
    std::size_t tab;
};
// Indexed by vehicle end, 0 then 1; the entries are indices into EndSignal, worked out at compile
// time.
constexpr std::array<end_signal_places, 2> end_signals{{
    {end_signal("endsignals1"), end_signal("endsignal13"), end_signal("endsignal12"), end_signal("endtab1")},
    {end_signal("endsignals2"), end_signal("endsignal23"), end_signal("endsignal22"), end_signal("endtab2")},
}};

bool is_high_beam(std::int32_t Light)
{
    // Compares whole values, not bits: it is meant for a table entry with a single lamp, and a
    // value with both high beam bits set would not match.
    return Light == light_highbeam_2 || Light == light_highbeam_3;
}

std::string const& section_name(SectionLight const& Section)
{
    // Static, because the function returns a reference that must outlive the call when the section
    // has no compartment.
    static std::string const none;
    return Section.compartment != nullptr ? Section.compartment->name : none;
}

// A cab section of the leading run: its name is "cab" and a digit at least.
bool is_cab_section(SectionLight const& Section)
{
    auto const& name = section_name(Section);
    // The minimum of four characters also guarantees that index 3 exists, which SetCabSectionLight
    // reads without a check of its own.
    return name.size() >= 4 && name.starts_with("cab");
}

// The hose to show from this end's hoses (u) and the neighbour's facing end's (w), in the numbering of the hose
// switches: 1 the plain hose "_on", 2 the plain hose "_xon", 3 the "r" hose "_xon", 4 the "r" hose "_on".
std::uint8_t choose_hose(int Own, int Theirs, bool Initiator)
{
    // Own and Theirs are the codes of variant_of: 0 no hose, 1 plain, 2 "r", 3 both. Each end runs
    // this for itself, so the two answers have to fit together. With both kinds at both ends, the
    // initiator takes 1 and the other side 4. With 3 against 1, this end takes 4 and the
    // neighbour, seeing 1 against 3, takes 1.
    if (Own == Theirs)
    {
        switch (Own)
        {
        case 1:
            return 2;
        case 2:
            return 3;
        case 3:
            return Initiator ? 1 : 4;
        default:
            return 0;
        }
    }
    switch (Own)
    {
    case 1:
        return 1;
    case 3:
        return Theirs == 1 ? 4 : 1;
    case 2:
        return 4;
    default:
        return 0;
    }
}

// The hose switches of the end for one pipe, and its place in HoseVariant.
struct hose_pair
{
    // References into the vehicle, so a state set through this struct changes the vehicle's own
    // switches.
    TSubModelSwitch& plain;
    TSubModelSwitch& r;
    std::size_t slot;
};

hose_pair hoses_of(TDynamicObject& Vehicle, int End, bool BrakeHose)
{
    // Two slots per end, brake hose first: end 0 has 0 and 1, end 1 has 2 and 3.
    // UpdateHoseVariants uses the same formula, so the two must change together.
    std::size_t const slot = static_cast<std::size_t>(End) * 2 + (BrakeHose ? 0 : 1);
    if (BrakeHose)
    {
        return {Vehicle.BrakeHose[End], Vehicle.BrakeHoseR[End], slot};
    }
    return {Vehicle.MainHose[End], Vehicle.MainHoseR[End], slot};
}

int variant_of(TSubModelSwitch const& Plain, TSubModelSwitch const& R)
{
    // Packs the hoses the model has into one code, the input of choose_hose: 0 none, 1 plain only,
    // 2 "r" only, 3 both.
    int const plain = Plain.VariantCount();
    int const r = R.VariantCount();
    if (plain < 1)
    {
        return r > 0 ? 2 : 0;
    }
    return r > 0 ? 3 : 1;
}

// The variant chosen for the end's hose of the pipe from its own and its neighbour's hoses.
std::uint8_t hose_variant(TDynamicObject const& Vehicle, int End, bool BrakeHose)
{
    int const own = Vehicle.HoseVariantOf(End == 0, BrakeHose);
    auto const& neighbour = Vehicle.Physics->Neighbours[End];
    // Stays 0, as if the neighbour had no hose, when nothing is there or its facing end is neither
    // 0 nor 1. An end with both kinds then gets variant 1.
    int theirs = 0;
    if (neighbour.vehicle != nullptr && (neighbour.vehicle_end == 0 || neighbour.vehicle_end == 1))
    {
        theirs = neighbour.vehicle->HoseVariantOf(neighbour.vehicle_end == 0, BrakeHose);
    }
    return choose_hose(own, theirs, Vehicle.Physics->Couplers[End].Initiator);
}

// Whether a vehicle is coupled at the end.
bool coupled_at(TDynamicObject const& Vehicle, int End)
{
    // Needs both the coupler flag and a known neighbour; a neighbour that is merely near does not
    // count. Physics must not be null.
    return (Vehicle.Physics->Couplers[End].CouplingFlags & coupling_coupler) != 0 &&
           Vehicle.Physics->Neighbours[End].vehicle != nullptr;
}

} // namespace

// Returns whether the vehicle was drawn. Draw may be empty; the state is then still prepared and
// put back.
bool TDynamicObject::Render(double DistanceSquared, std::function<void(TDynamicObject&)> const& Draw)
{
    // With a radius of 10 m and a zoom factor of 1, 100 must exceed 0.000009 times the squared
    // distance, so the vehicle vanishes at about 3333 m. A larger zoom factor moves that limit
    // outwards.
    double const radius = BoundingRadius();
    // the radius against the distance, without dividing by a distance of 0
    Visible = radius * radius * Global.zoom_factor > visible_size * DistanceSquared;
    if (!Visible)
    {
        return false;
    }
    PrepareForRender(DistanceSquared);
    if (Draw)
    {
        Draw(*this);
    }
    // The preparation mostly switches things on and relies on finding them off, so what it lit
    // must be put back after the draw. Without this a lamp or hose would stay shown after its
    // cause had gone.
    if (VisualChanged)
    {
        ResetVisualState();
    }
    return true;
}

// Render pairs this with ResetVisualState. Any other caller has to do the same once it has drawn,
// if VisualChanged is set, because the next call clears that flag at its start.
void TDynamicObject::PrepareForRender(double DistanceSquared)
{
    VisualChanged = false;
    // A raised load is placed here at any distance and even without physics; the detail block
    // below places it whatever its height.
    if (LoadModel != nullptr && LoadModel->root != nullptr && LoadOffset.z > 0.0)
    {
        LoadModel->root->AnimTranslateD(ModelOffset + LoadOffset);
    }
    if (Physics == nullptr)
    {
        return;
    }
    auto& physics = *Physics;
    // Either of the two low voltages is enough for the lamps, end signals and sign.
    bool const supplied = physics.Power24vIsAvailable || physics.Power110vIsAvailable;

    // The limit is a squared distance: 160000 stands for 400 m.
    if (DistanceSquared < animation_range_sq)
    {
        for (auto& animation : Animations)
        {
            // DistanceLimit is compared with the squared distance, so it has to be a squared
            // length too.
            if (animation.Updater != nullptr && animation.DistanceLimit > DistanceSquared)
            {
                (this->*animation.Updater)(animation);
            }
        }

        // From here on it is 50 m (2500 squared metres) and a main model; the head lamps further
        // down need neither.
        if (MainModel != nullptr && DistanceSquared < detail_range_sq)
        {
            for (auto* model : {MainModel, CabModel, InteriorModel})
            {
                if (model != nullptr && model->root != nullptr)
                {
                    model->root->AnimTranslateD(ModelOffset);
                }
            }
            if (LoadModel != nullptr && LoadModel->root != nullptr)
            {
                LoadModel->root->AnimTranslateD(ModelOffset + LoadOffset);
            }

            if (Bogie[0] != nullptr && Bogie[1] != nullptr)
            {
                for (int i = 0; i < 2; ++i)
                {
                    // The bogie turns by the difference between the vehicle's heading and that of
                    // its axle. A difference of 0.05 rad gives about 2.86 degrees.
                    BogieRotation[i] = glm::dvec3{0.0, 0.0, (Rotation.z - Axle[i].Angles.z) * degrees_per_radian};
                    Bogie[i]->AnimRotateXYZ(BogieRotation[i].x, BogieRotation[i].y, BogieRotation[i].z);
                }
            }

            for (int end = 0; end < 2; ++end)
            {
                // The states are only ever set to true here; ResetVisualState has to have cleared
                // them after the last draw.
                auto const& coupler = physics.Couplers[end];
                auto& shown = Coupler[end];
                if ((coupler.CouplingFlags & coupling_coupler) != 0)
                {
                    // the side that made the coupling shows its coupler on the other's hook
                    if (coupler.Initiator)
                    {
                        shown.StateOn = true;
                    }
                    else if (shown.XOn != nullptr)
                    {
                        shown.StateXOn = true;
                    }
                    shown.Apply();
                    VisualChanged = true;
                }
                else if (coupler.AdapterKind != 0)
                {
                    // An adapter on an uncoupled end shows through the "xon" model, where there is
                    // one.
                    if (shown.XOn != nullptr)
                    {
                        shown.StateXOn = true;
                    }
                    shown.Apply();
                    VisualChanged = true;
                }
            }

            for (int end = 0; end < 2; ++end)
            {
                auto const& coupler = physics.Couplers[end];
                for (bool const brake : {true, false})
                {
                    auto hoses = hoses_of(*this, end, brake);
                    bool const linked = (coupler.CouplingFlags & (brake ? coupling_brakehose : coupling_mainhose)) != 0;
                    if (Global.newaircouplers)
                    {
                        auto const variant = hose_variant(*this, end, brake);
                        // Stored before the test of the link, so HoseVariant is up to date for an
                        // unconnected pipe as well.
                        HoseVariant[hoses.slot] = variant;
                        if (!linked || variant == 0)
                        {
                            continue;
                        }
                        // All four states are assigned, so exactly one is true and nothing is left
                        // from an earlier variant.
                        hoses.plain.StateOn = variant == 1;
                        hoses.plain.StateXOn = variant == 2;
                        hoses.r.StateXOn = variant == 3;
                        hoses.r.StateOn = variant == 4;
                    }
                    else
                    {
                        // The simple way looks at no neighbour: the side that made the coupling
                        // shows its plain hose, the other its "r" hose.
                        if (!linked)
                        {
                            continue;
                        }
                        (coupler.Initiator ? hoses.plain : hoses.r).StateOn = true;
                    }
                    hoses.plain.Apply();
                    hoses.r.Apply();
                    VisualChanged = true;
                }
            }

            for (int end = 0; end < 2; ++end)
            {
                auto const& coupler = physics.Couplers[end];
                // Buffers stay where they are on an end with an adapter.
                if (coupler.AdapterKind != 0)
                {
                    continue;
                }
                // Half of the deflection falls to this end, held between -DmaxB and 0. With DmaxB
                // 0.1, a deflection of -0.12 gives -0.06, one of -0.3 is cut from -0.15 to -0.1,
                // and a positive one gives 0, which moves nothing.
                double const pressed = std::min(0.0, std::max(-coupler.DmaxB, 0.5 * coupler.Deflection));
                if (pressed < 0.0)
                {
                    for (auto* buffer : {BufferLeft[end], BufferRight[end]})
                    {
                        if (buffer != nullptr)
                        {
                            buffer->AnimTranslateD(glm::dvec3{pressed, 0.0, 0.0});
                        }
                    }
                }
            }

            for (int end = 0; end < 2; ++end)
            {
                int const flags = physics.Couplers[end].CouplingFlags;
                if ((flags & coupling_control) != 0)
                {
                    ControlCable[end].Turn(true);
                    VisualChanged = true;
                }
                if ((flags & coupling_gangway) != 0)
                {
                    Gangway[end].Turn(true);
                    VisualChanged = true;
                }
            }

            // Sets VisualChanged along with the signal, so that none can be lit without being put
            // out after the draw.
            auto const turn_signal = [this](std::size_t Place)
            {
                EndSignal[Place].Turn(true);
                VisualChanged = true;
            };
            for (int end = 0; end < 2; ++end)
            {
                auto const& places = end_signals[end];
                int const lit = physics.EndLights[end];
                if (supplied)
                {
                    auto const& both = EndSignal[places.both];
                    // A model with the joint signal uses it in place of the two single ones, and
                    // only when both lamps are lit. Having either its on or its off model is
                    // enough to count.
                    if (both.SubModelOn != nullptr || both.SubModelOff != nullptr)
                    {
                        if ((lit & red_lamps) == red_lamps)
                        {
                            turn_signal(places.both);
                        }
                    }
                    else
                    {
                        if ((lit & light_redmarker_3) != 0)
                        {
                            turn_signal(places.place_3);
                        }
                        if ((lit & light_redmarker_2) != 0)
                        {
                            turn_signal(places.place_2);
                        }
                    }
                }
                // the tab needs no lamp
                if ((lit & light_endtab) != 0)
                {
                    turn_signal(places.tab);
                }
            }

            auto& sign = DestinationSign;
            if (sign.SignSubModel != nullptr)
            {
                // a lit sign shines only with supply
                sign.SignSubModel->SetSelfIllum(sign.SignLit && supplied ? 2.f : -1.f, false, false);
                // The sign borrows the fourth skin slot, index 3, so it keeps off when four or
                // more skins are counted. The sign of SkinCount is ignored.
                if (std::abs(Skins.SkinCount) < 4)
                {
                    // A lit sign goes back to its background without supply or without a
                    // controlling driver. A sign that is not lit shows its material regardless of
                    // both.
                    bool const unlit_sign = sign.SignLit && (!supplied || ControllingDriver == nullptr);
                    Skins.SkinMaterials[3] =
                        (sign.SignMaterial == 0 || unlit_sign) ? sign.BackgroundMaterial : sign.SignMaterial;
                }
            }

            if (AnimationCounts[2] != 0)
            {
                // The cosine swings the parts between plus and minus pendulumamplitude, once there
                // and back per turn of the engine angle.
                auto const angle = static_cast<float>(std::cos(physics.EngineAngle) * pendulumamplitude);
                for (auto* part : PendulumParts)
                {
                    if (part != nullptr)
                    {
                        part->AnimRotate(glm::vec3{1.f, 0.f, 0.f}, angle);
                    }
                }
            }

            if (physics.WaterShutters)
            {
                Shutters[0].Turn(true);
                VisualChanged = true;
            }
            if (physics.WaterAuxShutters)
            {
                Shutters[1].Turn(true);
                VisualChanged = true;
            }

            // Set both ways on each pass, which is why ResetVisualState can leave it out.
            ExternalOnly.Turn(!InteriorView);
            if (!InteriorView && OwnDriver != nullptr && driver::activity(*OwnDriver) != 4)
            {
                // The sign of CabOccupied picks the figure: positive the first, negative the
                // second, 0 none.
                if (physics.CabOccupied > 0)
                {
                    DriverFigure[0].Turn(true);
                }
                else if (physics.CabOccupied < 0)
                {
                    DriverFigure[1].Turn(true);
                }
                if (physics.CabOccupied != 0)
                {
                    VisualChanged = true;
                }
            }
        }

        if (supplied)
        {
            for (std::size_t i = 0; i < HeadLamp.size(); ++i)
            {
                // HeadLamp and head_lamp_switch_names run in parallel; the entry at i tells the
                // end and the lamp bit of switch i, so their order must match.
                auto const& entry = head_lamp_switch_names[i];
                auto& lamp = HeadLamp[i];
                bool const lit = (physics.EndLights[entry.end] & entry.light) != 0;
                if (is_high_beam(entry.light))
                {
                    // the high beams always show their state while there is supply
                    lamp.StateXOn = lit && lamp.XOn != nullptr;
                    // The "on" model stands in for a high beam that has no "xon" model. An unlit
                    // one gets both states false and is still applied.
                    lamp.StateOn = lit && lamp.XOn == nullptr;
                    lamp.Apply();
                }
                else if (lit)
                {
                    // Dimming shows the "xon" model. A lamp without one shows its ordinary "on"
                    // model even when dimmed.
                    bool const dimmed = HeadlightsDimmed && lamp.XOn != nullptr;
                    lamp.StateXOn = dimmed;
                    lamp.StateOn = !dimmed;
                    lamp.Apply();
                }
                if (lit)
                {
                    VisualChanged = true;
                }
            }
        }
    }

    // the cabs at the start of the sections are lit by their own light, the compartments by the vehicle's
    bool leading_cabs = true;
    for (auto& section : Sections)
    {
        // Once a section fails the test this stays false, so a cab section behind a compartment is
        // treated as a compartment. With a vehicle level of 0.5 and a section level of 0.75, a
        // compartment gets 0.375 and a leading cab 0.75.
        leading_cabs = leading_cabs && is_cab_section(section);
        float const level = (leading_cabs ? 1.f : physics.CompartmentLightsLevel) * section.level;
        if (section.compartment == nullptr)
        {
            continue;
        }
        // Above its own threshold of daylight the compartment takes the neutral colour, but the
        // level still goes out as the fourth component.
        bool const daylit = Global.daylight_level > section.compartment->selfIllumination;
        glm::vec3 const colour = (level == 0.f || daylit) ? glm::vec3{unlit_section} : cablight;
        glm::vec4 const diffuse{colour, level};
        section.compartment->SetDiffuseOverride(diffuse, true, false);
        if (section.load != nullptr)
        {
            section.load->SetDiffuseOverride(diffuse, true, false);
        }
    }

    for (auto const& section : Sections)
    {
        if (section.load == nullptr)
        {
            continue;
        }
        // Hiding the parent is enough for an empty section, so its parts are left as they were.
        section.load->visible = section.load_count > 0 ? 1 : 0;
        if (section.load_count <= 0)
        {
            continue;
        }
        int shown = 0;
        // The parts appear in the order of the child list: a load_count of 3 with five parts shows
        // the first three, and a count above five shows all five.
        for (auto* part = section.load->child; part != nullptr; part = part->next)
        {
            part->visible = shown < section.load_count ? 1 : 0;
            ++shown;
        }
    }

    bool const driven = CabModel != nullptr && InteriorView && vehicle_cab_hooks::installed().driven_vehicle != nullptr &&
                        vehicle_cab_hooks::installed().driven_vehicle() == this;
    // Stays -1 when this is not the driven vehicle or the hook is not installed, which matches no
    // cab index.
    int const driven_cab =
        (driven && vehicle_cab_hooks::installed().driven_cab != nullptr) ? vehicle_cab_hooks::installed().driven_cab() : -1;
    for (std::size_t i = 0; i < CabSections.size(); ++i)
    {
        if (CabSections[i] != nullptr)
        {
            // In the driven vehicle seen from inside, jointcabs hides all cab sections together;
            // otherwise just the one the driver is in goes. CabModel has to exist, or nothing is
            // hidden.
            bool const hidden = driven && (jointcabs || driven_cab == static_cast<int>(i));
            CabSections[i]->visible = hidden ? 0 : 1;
        }
    }
}

// Puts back what PrepareForRender switched on. A new switch that is only ever turned on there has
// to be added here too.
void TDynamicObject::ResetVisualState()
{
    VisualChanged = false;
    auto const reset = [](TSubModelSwitch& Switch)
    {
        Switch.StateOn = false;
        Switch.StateXOn = false;
        Switch.Apply();
    };
    for (auto* group : {&Coupler, &BrakeHose, &BrakeHoseR, &MainHose, &MainHoseR})
    {
        std::ranges::for_each(*group, reset);
    }
    std::ranges::for_each(HeadLamp, reset);
    auto const off = [](TCabSwitch& Switch) { Switch.Turn(false); };
    std::ranges::for_each(ControlCable, off);
    std::ranges::for_each(Gangway, off);
    std::ranges::for_each(EndSignal, off);
    std::ranges::for_each(DriverFigure, off);
    std::ranges::for_each(Shutters, off);
}

// Lead and Trail are lamp bits for the leading and trailing end. A negative value leaves that end
// as it is, whereas 0 puts its lamps out.
void TDynamicObject::SetEndLights(int Lead, int Trail)
{
    if (Physics == nullptr)
    {
        return;
    }
    auto& physics = *Physics;
    // The leading end follows the direction flag: end 0 when it is 1, end 1 otherwise.
    int const leading = DirectionFlag == 1 ? 0 : 1;
    int const trailing = 1 - leading;
    // 98 is no set of lamps but a request to choose the end signal here, so it must be replaced
    // before the mask is applied.
    if (Trail == 98)
    {
        if (physics.PWR > 1.0 && physics.ActiveDir == 0)
        {
            Trail = light_endtab;
        }
        else
        {
            // One red lamp in the mask is enough to ask for both; the mask at the bottom then
            // leaves the one that is there.
            Trail = (LightMask[trailing] & red_lamps) != 0 ? red_lamps : light_endtab;
        }
    }
    if (Lead >= 0)
    {
        // A reference, so the dimmer steps below edit the stored lamps directly.
        auto& lit = physics.EndLights[leading];
        lit = Lead & LightMask[leading];
        if (!AIControlled)
        {
            // States 1 and 3 dim, 3 and 4 use the high beams, and 0 leaves nothing but the end
            // tab. Any other state keeps the lamps as masked. A vehicle under AI control skips all
            // this and keeps its two flags.
            int const dimmer = physics.ModernDimmerState;
            HeadlightsDimmed = dimmer == 1 || dimmer == 3;
            HighBeams = dimmer == 3 || dimmer == 4;
            if (dimmer == 0)
            {
                lit &= light_endtab;
            }
            else if (dimmer == 3 || dimmer == 4)
            {
                // The old bits are kept because the next line drops the lamps that decide on the
                // high beams. Headlamps 1 and 3 together become headlamp 1 and high beam 3. The
                // high beam bits are added after LightMask and are not filtered by it.
                int const before = lit;
                lit &= red_lamps | light_headlamp_1 | light_endtab;
                if ((before & (light_headlamp_3 | light_headsignal_3)) != 0)
                {
                    lit |= light_highbeam_3;
                }
                if ((before & (light_headlamp_2 | light_headsignal_2)) != 0)
                {
                    lit |= light_highbeam_2;
                }
            }
        }
    }
    if (Trail >= 0)
    {
        physics.EndLights[trailing] = Trail & LightMask[trailing];
    }
}

void TDynamicObject::UpdateConsistEndLights()
{
    if (Physics == nullptr)
    {
        return;
    }
    auto const& physics = *Physics;
    // Negative when the occupied cab and the direction flag point opposite ways: cab -1 with flag
    // 1 gives -1 and swaps the pattern, cab -1 with another flag gives 1 and keeps it.
    int const side = physics.CabOccupied * (DirectionFlag == 1 ? 1 : -1);
    int front = red_lamps;
    int rear = red_lamps;
    // Without an active cab, and with the bit of value 8 set in InactiveCabFlag, the pattern is
    // passed over and both ends keep the red lamps.
    if (physics.ActiveCab != 0 || (physics.InactiveCabFlag & 8) == 0)
    {
        // Presets count from 1: preset 1 reads entry 0. Preset 0 or one beyond the list keeps the
        // red lamps, though they still go through the swap.
        int const preset = physics.LightsPreset - 1;
        if (preset >= 0 && preset < static_cast<int>(physics.LightsList.size()))
        {
            auto const& pattern = physics.LightsList[static_cast<std::size_t>(preset)];
            front = pattern.LightsListFront;
            rear = pattern.LightsListRear;
        }
        if (side < 0)
        {
            std::swap(front, rear);
        }
    }
    // The walk begins at the far end of the control-coupled vehicles, on the side of the occupied
    // cab, so that one pass in one direction reaches them all.
    int end = physics.CabOccupied < 0 ? 1 : 0;
    TDynamicObject* vehicle = ConsistEndTracked(end, coupling_control);
    if (vehicle == nullptr)
    {
        // a ring of control-coupled vehicles: no end is free, the walk goes round once from here
        vehicle = this;
        end = physics.CabOccupied < 0 ? 1 : 0;
    }
    TDynamicObject const* const start = vehicle;
    // The count also ends a walk caught in a ring that does not lead back to start.
    for (int count = 0; vehicle != nullptr && count < consist_walk_limit; ++count)
    {
        int const leading = vehicle->DirectionFlag == 1 ? 0 : 1;
        // Coupled ends get 0, which clears lamps left from before the coupling; a negative value
        // would keep them. This looks at the mechanical coupler, so the last control-coupled
        // vehicle shows nothing towards a wagon hooked on behind it. Which end leads is asked of
        // each vehicle, as they may face different ways.
        vehicle->SetEndLights(coupled_at(*vehicle, leading) ? 0 : front, coupled_at(*vehicle, 1 - leading) ? 0 : rear);
        int away = 1 - end;
        if (vehicle->Physics == nullptr || (vehicle->Physics->Couplers[away].CouplingFlags & coupling_control) == 0)
        {
            break;
        }
        vehicle = vehicle->NextInConsist(away);
        // Makes the next round leave through the end that away holds after the call.
        end = 1 - away;
        if (vehicle == start)
        {
            break;
        }
    }
}

void TDynamicObject::ToggleSectionLights()
{
    if (SectionLightsOn)
    {
        // Switching off spares the sections whose name starts with "cab"; their level belongs to
        // SetCabSectionLight.
        for (auto& section : Sections)
        {
            auto const& name = section_name(section);
            if (name.size() < 3 || !name.starts_with("cab"))
            {
                section.level = 0.f;
            }
        }
        SectionLightsOn = false;
        return;
    }
    // Sections with none of these names, cabs among them, keep the level they have.
    for (auto& section : Sections)
    {
        auto const& name = section_name(section);
        if (name.starts_with("corridor") || name.starts_with("korytarz"))
        {
            section.level = 0.75f;
        }
        else if (name.starts_with("compartment") || name.starts_with("przedzial"))
        {
            // About three compartments in four are fully lit and the rest glow at 0.1. The draw is
            // made anew each time the lights go on, so the pattern changes.
            section.level = random_between(0.0, 1.0) < 0.75 ? 0.75f : 0.1f;
        }
    }
    SectionLightsOn = true;
}

void TDynamicObject::SetCabSectionLight(char Digit, float Level)
{
    for (auto& section : Sections)
    {
        if (!is_cab_section(section))
        {
            // Stops at the first section that is no cab, the same leading run that
            // PrepareForRender lights independently of the vehicle's level.
            break;
        }
        // Compares characters, so the caller passes '1' and not 1. Several sections with the same
        // digit are all set.
        if (section_name(section)[3] == Digit)
        {
            section.level = Level;
        }
    }
}

// Also called on the neighbour by hose_variant, with the neighbour's own end.
int TDynamicObject::HoseVariantOf(bool End0, bool BrakeHose) const
{
    int const end = End0 ? 0 : 1;
    // The parameter BrakeHose hides the member of that name, so the member needs this-> in front.
    return BrakeHose ? variant_of(this->BrakeHose[end], BrakeHoseR[end]) : variant_of(MainHose[end], MainHoseR[end]);
}

// Only stores the choice for one pipe of one end; the sub-models change when PrepareForRender next
// runs. It asks neither whether the pipe is connected nor whether newaircouplers is set.
void TDynamicObject::UpdateHoseVariants(bool End0, bool BrakeHose)
{
    if (Physics == nullptr)
    {
        return;
    }
    int const end = End0 ? 0 : 1;
    HoseVariant[static_cast<std::size_t>(end) * 2 + (BrakeHose ? 0 : 1)] = hose_variant(*this, end, BrakeHose);
}
