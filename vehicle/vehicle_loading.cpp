// Loading a vehicle of the scenery: its definition, the entry's options, its own driver, its appearance and its
// place on the track.

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>

#include "brakes/driver_handle.h"
#include "core/globals.h"
#include "core/log.h"
#include "core/random.h"
#include "core/utilities.h"
#include "model/model3d.h"
#include "physics/fiz_reader.h"
#include "track/track.h"
#include "vehicle/dynamic_object.h"

namespace
{

// The definition file in messages: the folder and the type as the scenery names them.
std::string definition_name(std::string const& Folder, std::string const& Type)
{
    return Folder + "/" + Type + ".fiz";
}

// The number after the letter at the position (the standard integer conversion: none reads 0), and the position
// past its digits.
int number_after(std::string_view Text, std::size_t& Position)
{
    // Steps past the code letter first, so the digits begin at start. For "F12P50" with Position
    // on the F, start is 1, the loop stops at 3, 12 is returned and the caller goes on at the P.
    std::size_t const start = ++Position;
    while (Position < Text.size() && std::isdigit(static_cast<unsigned char>(Text[Position])) != 0)
    {
        ++Position;
    }
    return std::atoi(std::string(Text.substr(start, Position - start)).c_str());
}

// The wheel piece of the options without its "W": flat size F, probability P and random part R, and hunting H.
void apply_wheel_options(TVehicleParameters& Physics, std::string_view Codes)
{
    // Without a P code the limit stays at 100, the top of the draw below, so the flat is applied.
    int flat = 0;
    int probability = 100;
    int random_part = 0;
    // The loop head does not advance i: a case has to move it itself, through number_after or the
    // default's step, or the loop would hang on that character.
    for (std::size_t i = 0; i < Codes.size();)
    {
        switch (Codes[i])
        {
        case 'F':
            flat = number_after(Codes, i);
            break;
        case 'P':
            probability = number_after(Codes, i);
            break;
        case 'R':
            random_part = number_after(Codes, i);
            break;
        case 'H':
        {
            // Drawn as soon as it is read and apart from P, which governs the flat alone. An H
            // without digits has chance 0.
            int const chance = number_after(Codes, i);
            if (random_between(0.0, 100.0) < chance)
            {
                Physics.HuntingOscillation = true;
            }
            break;
        }
        default:
            ++i;
            break;
        }
    }
    // Decided after the whole piece is read, so the order of F, P and R does not matter.
    if (random_between(0.0, 100.0) <= probability)
    {
        // Added rather than assigned, so several W pieces accumulate. "F20R10" adds 20 plus a draw
        // between 0 and 10.
        Physics.WheelFlat += flat + random_between(0.0, random_part);
    }
}

// Splits the options at their dots and acts on the first letter of a piece, in upper case:
// "wf20.l30" gives "WF20", which adds a flat, then "L30", which sets MaxLoad to 30. Pieces with
// other first letters are passed over.
void apply_options(TVehicleParameters& Physics, std::string const& Options)
{
    // The added dot closes the last piece, so the loop needs no extra step for the text behind the
    // final separator.
    std::string const text = Options + ".";
    std::size_t start = 0;
    for (auto dot = text.find('.'); dot != std::string::npos; start = dot + 1, dot = text.find('.', start))
    {
        auto const piece = to_upper_copy(std::string_view(text).substr(start, dot - start));
        // Empty options and doubled dots give empty pieces, on which front() below would be
        // undefined.
        if (piece.empty())
        {
            continue;
        }
        switch (piece.front())
        {
        case 'B':
            Physics.ApplyBrakeAirOptions(piece);
            break;
        case 'W':
            if (piece.size() > 2)
            {
                apply_wheel_options(Physics, std::string_view(piece).substr(1));
            }
            break;
        case 'T':
            // The A may stand anywhere behind the T, not just next to it.
            if (piece.size() > 1 && piece.find('A', 1) != std::string::npos)
            {
                Physics.SetTemperatures(Global.scenario_weather_temperature);
            }
            break;
        case 'L':
            // A digit has to follow the L. Otherwise atoi would read 0 and wipe out the MaxLoad of
            // the definition.
            if (piece.size() > 1 && std::isdigit(static_cast<unsigned char>(piece[1])) != 0)
            {
                Physics.MaxLoad = static_cast<float>(std::atoi(piece.c_str() + 1));
            }
            break;
        default:
            break;
        }
    }
}

} // namespace

// Returns the vehicle's length, or 0.0 when its names, its definition or the check of that
// definition fail. These failures come before models, driver and track are touched, though Physics
// is already made once the names have passed. The later steps build on each other: physics,
// options, driver, models, sub-models, then the track.
double TDynamicObject::Init(std::string Name_, std::string Folder, std::string Skin, std::string Type, TTrack* Track,
                            double Offset, std::string DriverKind, double Velocity, std::string TrainName,
                            float LoadCount, std::string LoadType, bool Reversed, std::string Options)
{
    DirectionFlag = Reversed ? 0 : 1;
    AssetFolder = "dynamic/" + Folder + "/";
    Name = Name_;
    TypeName = Type;
    if (!inside_data_tree(Folder) || !inside_data_tree(Type) || leads_out_of_tree(AssetFolder + Type + ".fiz"))
    {
        // the scenery names the files of its vehicles inside the data tree only, nor may a link lead out of it
        write_error_log("Bad vehicle: definition file \"" + definition_name(Folder, Type) +
                            "\" lies outside the data tree",
                        log_type::generic);
        return 0.0;
    }

    // The words become the codes AssignTimetable compares with. Other values, such as "p", go
    // through unchanged, and an empty one means nobody is aboard.
    if (DriverKind == "headdriver")
    {
        DriverKind = "1";
    }
    else if (DriverKind == "reardriver")
    {
        DriverKind = "2";
    }
    else if (DriverKind == "passenger" || DriverKind == "nobody")
    {
        DriverKind.clear();
    }
    // The sign tells the end of the occupied cab: 1 for the head driver, -1 for the rear one, 0
    // when there is no train driver.
    int const cab = DriverKind == "1" ? 1 : (DriverKind == "2" ? -1 : 0);

    // Physics counts speed along the vehicle's own front, so a reversed vehicle given 10 starts at
    // -10.
    Physics = std::make_unique<TVehicleParameters>(Reversed ? -Velocity : Velocity, Type, Name, cab);
    if (!Physics->ReadFizDefinition(AssetFolder))
    {
        if (LoadErrorCode == 666)
        {
            write_error_log("Bad vehicle: failed to locate definition file \"" + definition_name(Folder, Type) + "\"",
                            log_type::generic);
        }
        else
        {
            write_error_log("Bad vehicle: failed to load definition from file \"" + definition_name(Folder, Type) +
                                "\" (error " + std::to_string(LoadErrorCode) + ")",
                            log_type::generic);
        }
        return 0.0;
    }

    Physics->SetLoad(LoadType, LoadCount);
    Physics->ComputeTotalMass();
    bool const running = Velocity != 0.0;
    if (!Physics->CheckLoadedDefinition(running, Folder))
    {
        return 0.0;
    }

    // the handles start released in running, or in neutral for a vehicle without anyone in its cab
    Physics->MainCtrlPos = Physics->CombinedControllerBrakePositions();
    Physics->LocalBrakePosA = 0.0;
    if (Physics->Handle != nullptr)
    {
        // Running needs both a speed and a train driver. A moving vehicle with a "p" driver has
        // cab 0 and so starts in neutral.
        int const notch = (running && cab != 0) ? handle_notch::running : handle_notch::neutral;
        double const start = std::floor(Physics->Handle->PositionOf(notch));
        // Applies to a crewed vehicle given a non-zero speed below 1: its independent brake goes
        // up by 10 steps, and back by one where EIMCtrlEmergency is set.
        if (running && !DriverKind.empty() && Physics->LocalBrake != 1 && Velocity < 1.0)
        {
            Physics->IndependentBrakeIncrease(10.f);
            if (Physics->EIMCtrlEmergency)
            {
                Physics->IndependentBrakeDecrease(1.f);
            }
        }
        Physics->SetTrainBrakePosition(start);
    }

    // The options come after the definition is read, since they change its values: MaxLoad is
    // overwritten and the flat is added to what is there.
    apply_options(*Physics, Options);

    if (Track != nullptr && (Physics->Category & 2) != 0)
    {
        // a road vehicle keeps to its side of the road
        double const road = Track->width;
        double const width = Physics->W;
        // For a moving vehicle 2.5 wide, a road of 9 leaves 2.0 beside it and gives -2.0, a road
        // of 6 leaves 0.5 and gives -1.5, and a road of 5 leaves nothing and gives -1.325.
        if (road < 3.5)
        {
            Physics->LateralOffset = 0.0;
        }
        else if (running)
        {
            if (road / 2.0 - width > 1.5)
            {
                Physics->LateralOffset = -width / 2.0 - 0.75;
            }
            else if (road / 2.0 - width > 0.1)
            {
                Physics->LateralOffset = -road / 4.0;
            }
            else
            {
                Physics->LateralOffset = -width / 2.0 - 0.075;
            }
        }
        else
        {
            Physics->LateralOffset = 0.05 - (Track->HalfWidth() - width) * 0.5;
        }
        HornSelector = 0;
        // With no track before this one a negative offset would lie off its beginning, so it is
        // mirrored: -5 becomes 5.
        if (Offset < 0.0 && Track->prev_track == nullptr)
        {
            Offset = -Offset;
        }
    }

    // Needs Physics and DirectionFlag, both set above, for the speed it hands to the driver.
    AssignTimetable(DriverKind, !TrainName.empty());

    ShakeSpring.rest_length = 0.01;
    ShakeSpring.init(125.0, 0.002);
    ShakeVelocity = glm::dvec3{0.0};
    ShakeOffset = glm::dvec3{0.0};

    erase_extension(Skin);
    SkinName = Skin;
    // Has to precede the searches below, which look through MainModel and InteriorModel.
    LoadMmd(Type, Skin);

    // the sub-models the vehicle switches itself
    for (int end = 0; end < 2; ++end)
    {
        Coupler[end].FindSubModels(MainModel, std::string(coupler_switch_names[end]));
        BrakeHose[end].FindSubModels(MainModel, std::string(brake_hose_switch_names[end]));
        BrakeHoseR[end].FindSubModels(MainModel, std::string(brake_hose_r_switch_names[end]));
        MainHose[end].FindSubModels(MainModel, std::string(main_hose_switch_names[end]));
        MainHoseR[end].FindSubModels(MainModel, std::string(main_hose_r_switch_names[end]));
        ControlCable[end].FindSubModels(std::string(control_cable_switch_names[end]), MainModel, false);
        Gangway[end].FindSubModels(std::string(gangway_switch_names[end]), MainModel, false);
    }
    for (std::size_t i = 0; i < EndSignal.size(); ++i)
    {
        auto const& entry = end_signal_switch_names[i];
        if (EndSignal[i].FindSubModels(std::string(entry.name), MainModel, false))
        {
            // The mask gathers the lamps really found in the model, so an end without a lamp keeps
            // that lamp's bit clear.
            LightMask[entry.end] |= entry.light;
        }
    }
    for (std::size_t i = 0; i < HeadLamp.size(); ++i)
    {
        auto const& entry = head_lamp_switch_names[i];
        HeadLamp[i].FindSubModels(MainModel, std::string(entry.name));
        if (HeadLamp[i].On != nullptr || HeadLamp[i].XOn != nullptr)
        {
            LightMask[entry.end] |= entry.light;
        }
    }
    ExternalOnly.FindSubModels(std::string(external_only_switch_name), MainModel, false);
    for (int end = 0; end < 2; ++end)
    {
        DriverFigure[end].FindSubModels(std::string(driver_figure_switch_names[end]), InteriorModel, false);
    }
    if (Physics->WaterShutters)
    {
        Shutters[0].FindSubModels(std::string(shutters_switch_names[0]), MainModel, false);
    }
    if (Physics->WaterAuxShutters)
    {
        Shutters[1].FindSubModels(std::string(shutters_switch_names[1]), MainModel, false);
    }
    ResetVisualState();

    // the cabs and the compartments, lit by hand or with the vehicle
    if (InteriorModel != nullptr)
    {
        for (std::size_t i = 0; i < CabSections.size(); ++i)
        {
            // CabSections keeps a null at the number of a missing cab, while Sections takes just
            // the cabs that exist.
            CabSections[i] = InteriorModel->FindSubModel("cab" + std::to_string(i));
            if (CabSections[i] != nullptr)
            {
                Sections.push_back(SectionLight{CabSections[i]});
            }
        }
        bool const by_hand = Physics->CompartmentLightsStart == 1;
        for (auto const* base : {"corridor", "korytarz", "compartment", "przedzial"})
        {
            AddCompartments(InteriorModel, base, by_hand);
        }
    }
    if (MainModel != nullptr && MainModel->root != nullptr)
    {
        auto const [sign, lit] = MainModel->root->FindSkin4SubModel();
        DestinationSign.SignSubModel = sign;
        DestinationSign.SignLit = lit;
        AddCompartments(MainModel, "external_load", false);
    }
    // Has to follow the last addition to Sections: LoadSlots points into that vector, and a later
    // growth could move its elements and leave the pointers dangling.
    RebuildLoadSections();
    UpdateLoadVisibility();

    for (int i = 0; i < 2; ++i)
    {
        BufferLeft[i] = FindSubModelByName(MainModel, "buffer_left0" + std::to_string(i + 1));
        BufferRight[i] = FindSubModelByName(MainModel, "buffer_right0" + std::to_string(i + 1));
        for (auto* buffer : {BufferLeft[i], BufferRight[i]})
        {
            if (buffer != nullptr)
            {
                buffer->flags |= submodel_flag::animated;
            }
        }
    }

    double const length = Physics->L;
    if (Track != nullptr && Track->sound_distance > 0.f)
    {
        double const spacing = Track->sound_distance;
        for (auto& point : ClatterPoints)
        {
            double const along = Reversed ? -point.offset : point.offset;
            // The point's place along the track, wrapped to the joint spacing. With length 20,
            // Offset 42, spacing 25 and a point at 5, forward gives 37 and so 12, reversed gives
            // 27 and so 2.
            point.distance = wrap_positive(along - 0.5 * length + Offset, spacing);
        }
    }

    if (Track != nullptr)
    {
        Track->AddOccupant(this);
    }
    PreviousTrack = CurrentTrack;
    AxleCount = 2;
    // The larger of Ad and Bd, at least 0.2 and at most the length less 0.2. With Bd the larger at
    // 12, an 18 m vehicle gets 12 and a 10 m one 9.8.
    AxleDistance = static_cast<float>(std::min(std::max({Physics->Ad, Physics->Bd, 0.2}), length - 0.2));
    if (Track != nullptr)
    {
        // both axles go on the track at their offsets, the vehicle to the piece its front axle ended on
        PlaceOnTrack(Track, Offset, Reversed);
    }
    // Physics has its height in the third place, the scenery in the second: a Position of (10, 2,
    // 30) becomes (-10, 30, 2). It is read after the placement above.
    Physics->Location = glm::dvec3{-Position.x, Position.z, Position.y};

    Bogie[0] = FindSubModelByName(MainModel, "bogie1");
    // The second spelling is tried for a bogie on its own, so a model may mix the two.
    if (Bogie[0] == nullptr)
    {
        Bogie[0] = FindSubModelByName(MainModel, "boogie01");
    }
    Bogie[1] = FindSubModelByName(MainModel, "bogie2");
    if (Bogie[1] == nullptr)
    {
        Bogie[1] = FindSubModelByName(MainModel, "boogie02");
    }
    for (auto* bogie : Bogie)
    {
        if (bogie != nullptr)
        {
            bogie->flags |= submodel_flag::animated;
        }
    }

    Physics->UpdateResistanceCoefficients();
    LoadOffset = glm::dvec3{0.0, 0.0, Physics->Floor};
    return length;
}

// Makes the vehicle's own driver for the codes "1", "2" and "p", and leaves OwnDriver alone for
// others. Just a train driver of a vehicle outside a named train also gets a timetable command
// here.
void TDynamicObject::AssignTimetable(std::string const& DriverKind, bool InTrain)
{
    bool const train_driver = DriverKind == "1" || DriverKind == "2";
    if (!train_driver && DriverKind != "p")
    {
        return;
    }
    OwnDriver.reset(driver::create(*this, AIControlled, train_driver));
    if (OwnDriver == nullptr || !train_driver || InTrain)
    {
        return;
    }
    // a vehicle on its own drives off at the speed it was given
    driver::init_direction_from_motion(*OwnDriver);
    // From m/s to km/h: 10 becomes 36.
    double const velocity = Physics != nullptr ? Physics->Velocity * 3.6 : 0.0;
    // The sign turns for a forward vehicle. A Velocity of 10 forward and of -10 reversed, as Init
    // hands them to the physics, both give -36.
    driver::handle_command(*OwnDriver, "Timetable:", DirectionFlag != 0 ? -velocity : velocity, 0.0, nullptr, 8);
}
