// The appearance file (".mmd") of a vehicle type: its grammar and its model section.
//
// The file is a sequence of top-level sections: "models:" ... "endmodels", "sounds:" ... "endsounds",
// "locations:" ... "endlocations" and "internaldata:", which runs to the end of the file. Anything else at the top
// level is skipped, and so is a key a section does not know, without its value (which, matching nothing, is then
// skipped too).

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <utility>

#include <glm/glm.hpp>

#include "core/globals.h"
#include "core/log.h"
#include "core/parser.h"
#include "core/utilities.h"
#include "model/model3d.h"
#include "model/model_cache.h"
#include "vehicle/appearance_sections.h"
#include "vehicle/dynamic_object.h"
#include "vehicle/vehicle_models.h"

namespace
{

using appearance::delimiters;
constexpr char const* textures_folder = "textures/";

// Records of one kind a file may ask for; more would only be data gone wrong, and the records are made before
// anything binds them.
constexpr int max_animation_count = 256;

// The vehicle's folder as the settings' texture path while it lives, "textures/" again afterwards.
class vehicle_texture_path
{
public:
    explicit vehicle_texture_path(std::string const& Folder) { Global.texture_path = Folder; }
    ~vehicle_texture_path() { Global.texture_path = textures_folder; }
    vehicle_texture_path(vehicle_texture_path const&) = delete;
    vehicle_texture_path& operator=(vehicle_texture_path const&) = delete;
};

// A model file name of the file: backslashes as slashes, no leading slashes.
std::string model_name(std::string Name)
{
    replace_slashes(Name);
    erase_leading_slashes(Name);
    return Name;
}

// The way the physics object opens its doors and its steps: 1 shift, 2 rotate, 3 fold, 4 plug. Until the
// definition reader gives them, every door and step rotates.
template <typename Physics>
int door_open_method(Physics const& Parameters)
{
    if constexpr (requires { Parameters.DoorOpenMethod; })
    {
        return Parameters.DoorOpenMethod;
    }
    else
    {
        return 2;
    }
}
template <typename Physics>
int platform_open_method(Physics const& Parameters)
{
    if constexpr (requires { Parameters.PlatformOpenMethod; })
    {
        return Parameters.PlatformOpenMethod;
    }
    else
    {
        return 2;
    }
}

void mark_animated(TSubModel* Node)
{
    if (Node != nullptr)
    {
        Node->flags |= submodel_flag::animated;
    }
}

// The reading of one appearance file into its vehicle.
class mmd_reader
{
public:
    mmd_reader(TDynamicObject& Vehicle, cParser& Parser, std::string File)
        : m_vehicle(Vehicle), m_parser(Parser), m_file(std::move(File))
    {
    }

    void read()
    {
        for (std::string token = next(); !token.empty(); token = next())
        {
            if (token == "models:")
            {
                read_models();
            }
            else if (token == "sounds:")
            {
                appearance::read_sounds(m_vehicle, m_parser);
            }
            else if (token == "locations:")
            {
                appearance::read_locations(m_vehicle, m_parser);
            }
            else if (token == "internaldata:")
            {
                // the last section: everything up to the end of the file is its
                appearance::read_internal_data(m_vehicle, m_parser);
                return;
            }
        }
    }

private:
    std::string next(bool ToLower = true) { return m_parser.readString(ToLower, delimiters); }

    // The next token as a number (case kept); the fallback at the end of the file.
    template <typename Number>
    Number number(Number Fallback)
    {
        Number value = Fallback;
        if (m_parser.fetchTokens(1, false, delimiters))
        {
            if constexpr (std::is_same_v<Number, int>)
            {
                m_parser.takeInt(value);
            }
            else
            {
                m_parser.takeDouble(value);
            }
        }
        return value;
    }

    TSubModel* find(std::string const& Name) const
    {
        return TDynamicObject::FindSubModelByName(m_vehicle.MainModel, Name);
    }

    // The model of the file in the vehicle's folder from the model cache, the folder being the texture path.
    TModel3d* acquire(std::string const& File) const
    {
        vehicle_texture_path const textures(m_vehicle.AssetFolder);
        return acquire_vehicle_model(m_vehicle.AssetFolder, File, true);
    }

    // --- "models:" ---

    void read_models()
    {
        read_main_model();
        for (std::string key = next(); !key.empty() && key != "endmodels"; key = next())
        {
            read_model_key(key);
        }
        if (m_vehicle.Physics != nullptr && !m_vehicle.Physics->LoadAccepted.empty())
        {
            vehicle_texture_path const textures(m_vehicle.AssetFolder);
            m_vehicle.LoadModel = m_vehicle.FindLoadModel(m_vehicle.Physics->LoadType);
        }
    }

    void read_main_model()
    {
        auto& vehicle = m_vehicle;
        vehicle.Skins.SkinCount = 0;
        std::string name = next();
        replace_slashes(name);
        if (!name.empty() && name.back() == '#')
        {
            name.pop_back();
            vehicle.Skins.SkinCount = 1;
        }
        name = model_name(std::move(name));
        vehicle.ModelFileName = vehicle.AssetFolder + name;
        {
            vehicle_texture_path const textures(vehicle.AssetFolder);
            vehicle.MainModel = acquire_vehicle_model(vehicle.AssetFolder, name, true);
            if (vehicle.SkinName != "none")
            {
                parse_skin_set(vehicle.Skins, vehicle.SkinName);
            }
        }
    }

    void read_model_key(std::string const& Key)
    {
        auto& vehicle = m_vehicle;
        if (Key == "animations:")
        {
            read_animation_counts();
        }
        else if (Key == "lowpolyinterior:")
        {
            vehicle.InteriorModel = acquire(model_name(next()));
        }
        else if (Key == "coupleradapter:")
        {
            vehicle.coupleradapter.model = model_name(next());
            vehicle.coupleradapter.position = static_cast<float>(number(0.0));
            vehicle.coupleradapter.shift = static_cast<float>(number(0.0));
        }
        else if (Key == "attachments:")
        {
            read_attachments();
        }
        else if (Key == "loads:")
        {
            read_loads();
        }
        else if (Key == "brakemode:")
        {
            vehicle.brakemode = find(next());
            mark_animated(vehicle.brakemode);
        }
        else if (Key == "loadmode:")
        {
            vehicle.loadmode = find(next());
            mark_animated(vehicle.loadmode);
        }
        else if (Key == "animwheelprefix:")
        {
            bind_wheels(next(false));
        }
        else if (Key == "animpantprefix:")
        {
            // recognised, and takes no value
        }
        else if (Key == "animpantrd1prefix:")
        {
            bind_lower_arms(next());
        }
        else if (Key == "animpantrd2prefix:")
        {
            bind_second_lower_arms(next());
        }
        else if (Key == "animpantrg1prefix:")
        {
            bind_pantograph_parts(next(), 2);
        }
        else if (Key == "animpantrg2prefix:")
        {
            bind_pantograph_parts(next(), 3);
        }
        else if (Key == "animpantslprefix:")
        {
            bind_pantograph_heads(next());
        }
        else if (Key == "pantfactors:")
        {
            read_pantograph_factors();
        }
        else if (Key == "animpistonprefix:" || Key == "animreturnprefix:" || Key == "animexplinkprefix:")
        {
            next(false);
        }
        else if (Key == "animconrodprefix:")
        {
            next();
        }
        else if (Key == "pistonfactors:")
        {
            if (vehicle.Physics != nullptr)
            {
                vehicle.Physics->EnginePowerSource.PowerType = powerkind_steam;
            }
        }
        else if (Key == "animpendulumprefix:")
        {
            read_pendulum();
        }
        else if (Key == "animdoorprefix:")
        {
            bind_doors(next(false));
        }
        else if (Key == "animstepprefix:")
        {
            bind_steps(next(false));
        }
        else if (Key == "animmirrorprefix:")
        {
            bind_mirrors(next(false));
        }
        else if (Key == "animwiperprefix:")
        {
            bind_wipers(next(false));
        }
    }

    void read_attachments()
    {
        for (std::string token = read_token_or_random_choice(m_parser, delimiters); !token.empty() && token != "}";
             token = read_token_or_random_choice(m_parser, delimiters))
        {
            if (token == "{")
            {
                continue;
            }
            replace_slashes(token);
            if (auto* model = acquire(token))
            {
                m_vehicle.attachments.push_back(model);
            }
        }
    }

    void read_loads()
    {
        for (std::string token = next(); !token.empty() && token != "}"; token = next())
        {
            if (token.back() != ':')
            {
                continue;
            }
            token.pop_back();
            std::string file = read_token_or_random_choice(m_parser, delimiters);
            replace_slashes(file);
            m_vehicle.loads.emplace(std::move(token), std::move(file));
        }
    }

    void read_pendulum()
    {
        std::string const prefix = next();
        for (std::size_t i = 0; i < m_vehicle.PendulumParts.size(); ++i)
        {
            m_vehicle.PendulumParts[i] = find(prefix + std::to_string(i + 1));
            mark_animated(m_vehicle.PendulumParts[i]);
        }
        if (next() == "pendulumamplitude:")
        {
            m_vehicle.pendulumamplitude = static_cast<float>(number(0.0));
        }
    }

    // --- the animation records ---

    void read_animation_counts()
    {
        auto& vehicle = m_vehicle;
        if (!vehicle.Animations.empty())
        {
            return;
        }
        auto& counts = vehicle.AnimationCounts;
        counts.fill(0);
        for (auto& count : counts)
        {
            // a token that is no number ends the list as the end of the file does
            std::string const token = next(false);
            char* end = nullptr;
            long const value = std::strtol(token.c_str(), &end, 10);
            if (end == token.c_str() || value < 0)
            {
                break;
            }
            count = static_cast<int>(std::min<long>(value, std::numeric_limits<int>::max()));
            if (count > max_animation_count)
            {
                write_error_log("Bad model: " + m_file + " - animation count " + std::to_string(count) +
                                    " reduced to " + std::to_string(max_animation_count),
                                log_type::model);
                count = max_animation_count;
            }
        }
        build_animations();
    }

    void build_animations()
    {
        auto& vehicle = m_vehicle;
        vehicle.AnimationTotal = 0;
        for (int const count : vehicle.AnimationCounts)
        {
            vehicle.AnimationTotal += count;
        }
        vehicle.Animations.clear();
        vehicle.Animations.resize(static_cast<std::size_t>(vehicle.AnimationTotal));
        auto const& physics = *vehicle.Physics;
        int slot = 0;
        std::size_t record = 0;
        for (int kind = 0; kind < anim_kind::count; ++kind)
        {
            for (int i = 0; i < vehicle.AnimationCounts[kind]; ++i, ++record)
            {
                auto& animation = vehicle.Animations[record];
                if (kind == anim_kind::pantograph && vehicle.PantographAnims == nullptr)
                {
                    vehicle.PantographAnims = &animation;
                }
                if (kind == anim_kind::wiper && vehicle.WiperAnims == nullptr)
                {
                    vehicle.WiperAnims = &animation;
                }
                animation.FirstSlot = slot;
                slot += animation.TypeSet(kind, physics, 0);
            }
        }
        vehicle.AnimationSlots.assign(static_cast<std::size_t>(slot), nullptr);
    }

    // The records of a kind, in order.
    std::pair<TAnim*, int> records(int Kind)
    {
        auto& vehicle = m_vehicle;
        if (vehicle.Animations.empty())
        {
            return {nullptr, 0};
        }
        int first = 0;
        for (int kind = 0; kind < Kind; ++kind)
        {
            first += vehicle.AnimationCounts[kind];
        }
        return {vehicle.Animations.data() + first, vehicle.AnimationCounts[Kind]};
    }

    TSubModel*& slot(TAnim const& Animation, int Slot)
    {
        return m_vehicle.AnimationSlots[static_cast<std::size_t>(Animation.FirstSlot + Slot)];
    }

    // Binds each record n of the kind to the sub-model prefix + n when the model has it: marked animated, with the
    // updater and the distance limit. The index is given in any case.
    template <typename Index>
    void bind_simple(int Kind, std::string const& Prefix, anim_updater Updater, float Limit, Index IndexOf)
    {
        auto [first, count] = records(Kind);
        for (int i = 0; i < count; ++i)
        {
            auto& animation = first[i];
            auto* node = find(Prefix + std::to_string(i + 1));
            animation.Index = IndexOf(i + 1, node);
            if (node == nullptr)
            {
                continue;
            }
            mark_animated(node);
            animation.Target = node;
            animation.Updater = Updater;
            animation.DistanceLimit = Updater != nullptr ? Limit : -1.f;
        }
    }

    void bind_wheels(std::string const& Prefix)
    {
        auto& physics = *m_vehicle.Physics;
        double const range = Global.heightbase * physics.D * 200.0;
        bind_simple(anim_kind::wheel, Prefix, &TDynamicObject::UpdateWheel, static_cast<float>(range * range),
                    [](int, TSubModel*) { return 0; });
        assign_wheel_sets();
    }

    // Every wheel driven; with wheels of different sizes the axle arrangement decides, from its second character
    // on: a letter gives that many driven wheels (and every carrying wheel after it trails), a digit that many
    // carrying ones.
    void assign_wheel_sets()
    {
        auto& physics = *m_vehicle.Physics;
        auto [first, count] = records(anim_kind::wheel);
        for (int i = 0; i < count; ++i)
        {
            first[i].WheelSet = 1;
        }
        if (physics.D == physics.Dl && physics.D == physics.Dt)
        {
            return;
        }
        std::string const& axles = physics.Axle;
        std::size_t cursor = 1;
        char pending = 0;
        int idle = 0;
        for (int i = 0; i < count;)
        {
            if (pending >= 'A' && pending <= 'J')
            {
                first[i++].WheelSet = 1;
                --pending;
                idle = 2;
            }
            else if (pending >= '1' && pending <= '9')
            {
                first[i++].WheelSet = idle;
                --pending;
            }
            else
            {
                if (cursor >= axles.size())
                {
                    return;
                }
                pending = axles[cursor++];
            }
        }
    }

    void bind_doors(std::string const& Prefix)
    {
        // by the way the doors open: 1 shift, 2 rotate, 3 fold, 4 plug
        static constexpr std::array<anim_updater, 5> updaters{
            nullptr, &TDynamicObject::UpdateDoorShift, &TDynamicObject::UpdateDoorRotate,
            &TDynamicObject::UpdateDoorFold, &TDynamicObject::UpdateDoorPlug};
        bind_simple(anim_kind::door, Prefix, by_method(updaters, door_open_method(*m_vehicle.Physics)), 90000.f,
                    [](int N, TSubModel*) { return N; });
    }

    void bind_steps(std::string const& Prefix)
    {
        // 1 shift, 2 rotate
        static constexpr std::array<anim_updater, 3> updaters{nullptr, &TDynamicObject::UpdatePlatformShift,
                                                              &TDynamicObject::UpdatePlatformRotate};
        bind_simple(anim_kind::step, Prefix, by_method(updaters, platform_open_method(*m_vehicle.Physics)), 22500.f,
                    [](int N, TSubModel*) { return N; });
    }

    // The updater of the method; none for a method without one.
    template <std::size_t Count>
    static anim_updater by_method(std::array<anim_updater, Count> const& Updaters, int Method)
    {
        return (Method >= 0 && Method < static_cast<int>(Count)) ? Updaters[static_cast<std::size_t>(Method)] : nullptr;
    }

    void bind_mirrors(std::string const& Prefix)
    {
        // mirrors on the far side of the model (third coordinate 0 or less) count from 16
        bind_simple(anim_kind::mirror, Prefix, &TDynamicObject::UpdateMirror, 22500.f,
                    [](int N, TSubModel* Node)
                    { return (Node != nullptr && Node->ModelSpacePosition(0.f).z > 0.f) ? N - 1 : N - 1 + 16; });
    }

    void bind_wipers(std::string const& Prefix)
    {
        if (m_vehicle.WiperAnims == nullptr)
        {
            return;
        }
        auto [first, count] = records(anim_kind::wiper);
        for (int i = 0; i < count; ++i)
        {
            auto& animation = first[i];
            for (int part = 0; part < 3; ++part)
            {
                auto* node = find(Prefix + std::to_string(i + 1) + "_p" + std::to_string(part + 1));
                mark_animated(node);
                slot(animation, part) = node;
            }
            m_vehicle.WiperStates.push_back(0.0);
            animation.Updater = &TDynamicObject::UpdateWiper;
            animation.DistanceLimit = 22500.f;
            animation.Index = i;
        }
    }

    // --- pantographs ---

    void missed(std::string const& Name)
    {
        write_error_log("Bad model: " + m_file + " - missed submodel " + Name, log_type::model);
    }

    // Runs the step for each pantograph record with its number from 1 and its measurements.
    template <typename Step>
    void for_each_pantograph(Step&& Run)
    {
        if (m_vehicle.PantographAnims == nullptr)
        {
            return;
        }
        auto [first, count] = records(anim_kind::pantograph);
        for (int i = 0; i < count; ++i)
        {
            Run(first[i], *first[i].Pantograph, i + 1);
        }
    }

    // The first lower arms give the base, the arm lengths and rest angles from the joints' offsets, and the head's
    // height above the upper arm's end.
    void bind_lower_arms(std::string const& Prefix)
    {
        for_each_pantograph(
            [&](TAnim& Animation, TAnimPant& Pant, int N)
            {
                std::string const name = Prefix + std::to_string(N);
                auto* arm = find(name);
                slot(Animation, 0) = arm;
                if (arm == nullptr)
                {
                    Pant.HeadHeight = 0.0;
                    missed(name);
                    return;
                }
                mark_animated(arm);
                glm::mat4 matrix = arm->AccumulatedTransform();
                Pant.BaseAcross = matrix[3].x;
                Pant.BaseHeight = matrix[3].y;
                auto* joint = arm->child;
                if (joint == nullptr)
                {
                    return;
                }
                auto const lower = own_translation(*joint);
                Pant.HorizontalOffset = -std::abs(lower.y);
                Pant.LowerArm = std::hypot(lower.y, lower.z);
                Pant.LowerRestAngle = Pant.LowerAngle = std::atan2(std::abs(lower.z), std::abs(lower.y));
                auto* head = joint->child;
                if (head == nullptr)
                {
                    return;
                }
                auto const upper = own_translation(*head);
                Pant.HorizontalOffset += std::abs(upper.y);
                Pant.UpperArm = std::hypot(upper.y, upper.z);
                Pant.UpperRestAngle = Pant.UpperAngle = std::atan2(std::abs(upper.z), std::abs(upper.y));
                matrix = head->AccumulatedTransform();
                double const determinant = glm::determinant(matrix);
                if (std::abs(determinant - 1.0) < 0.001)
                {
                    Pant.HeadHeight = head->MaxHeightUnder(matrix) - matrix[3].y;
                    Pant.BaseAlong = matrix[3].z;
                }
                else
                {
                    Pant.HeadHeight = 0.0;
                    write_error_log("Bad model: " + m_vehicle.ModelFileName + ", scale of " + head->name + " is " +
                                        to_string_fixed(determinant * 100.0, 6) + "%",
                                    log_type::model);
                }
            });
    }

    static glm::dvec3 own_translation(TSubModel const& Node)
    {
        return Node.transform != nullptr ? glm::dvec3((*Node.transform)[3]) : glm::dvec3(0.0);
    }

    // The second lower arms give the base when the first did not: their joint lifted by 0.054 m, through every
    // ancestor's transform.
    void bind_second_lower_arms(std::string const& Prefix)
    {
        for_each_pantograph(
            [&](TAnim& Animation, TAnimPant& Pant, int N)
            {
                std::string const name = Prefix + std::to_string(N);
                auto* arm = find(name);
                slot(Animation, 1) = arm;
                if (arm == nullptr)
                {
                    missed(name);
                    return;
                }
                mark_animated(arm);
                if (Pant.BaseHeight != 0.0)
                {
                    return;
                }
                glm::mat4 matrix = arm->transform != nullptr ? *arm->transform : glm::mat4(1.f);
                matrix[3].y += 0.054f;
                for (TSubModel const* node = arm->parent; node != nullptr; node = node->parent)
                {
                    if (node->transform != nullptr)
                    {
                        matrix = *node->transform * matrix;
                    }
                }
                Pant.BaseAcross = matrix[3].x;
                Pant.BaseHeight = matrix[3].y;
            });
    }

    void bind_pantograph_parts(std::string const& Prefix, int Slot)
    {
        for_each_pantograph(
            [&](TAnim& Animation, TAnimPant&, int N)
            {
                std::string const name = Prefix + std::to_string(N);
                auto* part = find(name);
                slot(Animation, Slot) = part;
                if (part == nullptr)
                {
                    missed(name);
                    return;
                }
                mark_animated(part);
            });
    }

    void bind_pantograph_heads(std::string const& Prefix)
    {
        for_each_pantograph(
            [&](TAnim& Animation, TAnimPant&, int N)
            {
                std::string const name = Prefix + std::to_string(N);
                auto* head = find(name);
                slot(Animation, 4) = head;
                if (head == nullptr)
                {
                    missed(name);
                    return;
                }
                mark_animated(head);
                Animation.Updater = &TDynamicObject::UpdatePantograph;
                Animation.DistanceLimit = 90000.f;
                Animation.Index = N - 1;
            });
    }

    // Places the pantographs the model did not measure (bases along the vehicle and head heights, for the even and
    // the odd ones), computes the rest heights and gives each pantograph its pair of sounds.
    void read_pantograph_factors()
    {
        double a = number(0.0);
        double b = number(0.0);
        double c = number(0.0);
        double const d = number(0.0);
        if (c > 0.5)
        {
            c = d;
        }
        if (a < 0.0 && b > 0.0)
        {
            a = -a;
            b = -b;
        }
        auto& physics = *m_vehicle.Physics;
        for_each_pantograph(
            [&](TAnim&, TAnimPant& Pant, int N)
            {
                bool const even = (N - 1) % 2 == 0;
                Pant.LowerAngle = Pant.LowerRestAngle;
                Pant.UpperAngle = Pant.UpperRestAngle;
                if (Pant.HeadHeight == 0.0)
                {
                    Pant.BaseAlong = even ? a : b;
                    Pant.HeadHeight = even ? c : d;
                }
                Pant.RestHeight = std::sin(Pant.UpperRestAngle) * Pant.UpperArm +
                                  std::sin(Pant.LowerRestAngle) * Pant.LowerArm + Pant.HeadHeight;
                if (Pant.BaseHeight == 0.0)
                {
                    Pant.BaseHeight = physics.H - Pant.HeadHeight - Pant.RestHeight;
                }
                Pant.WorkingHeight = Pant.RestHeight;
                Pant.HalfWidth = physics.EnginePowerSource.CollectorParameters.CSW * 0.5;
                m_vehicle.PantographSounds.emplace_back();
            });
    }

    TDynamicObject& m_vehicle;
    cParser& m_parser;
    std::string m_file; // the appearance file's path, for messages
};

} // namespace

void TDynamicObject::LoadMmd(std::string const& Type, std::string const& Skin)
{
    TypeName = Type;
    SkinName = Skin;
    Global.current_asset_path = AssetFolder;
    std::string const file = AssetFolder + Type + ".mmd";
    if (leads_out_of_tree(file))
    {
        // refused as a missing file is: the vehicle goes on without its appearance
        write_error_log("Bad vehicle: definition file \"" + file + "\" lies outside the data tree", log_type::generic);
    }
    // the name, the type and the skin reach the file as its parameters, never as text of its own, so that a
    // blank or a word of the parser in them cannot change what is read
    else if (cParser parser(Type + ".mmd", cParser::buffer_FILE, AssetFolder, true, {Name, Type, Skin});
             !parser.fail() && Physics != nullptr)
    {
        mmd_reader(*this, parser, file).read();
        appearance::finish(*this, file);
        return;
    }
    write_error_log("Failed to load appearance data for vehicle " + Name, log_type::generic);
    Global.current_asset_path.clear();
}

void TDynamicObject::UpdateLoadModel()
{
    if (Physics == nullptr)
    {
        return;
    }
    Physics->LoadChangeState &= 3;
    if (!Physics->LoadTypeChanged)
    {
        return;
    }
    Physics->LoadTypeChanged = false;
    vehicle_texture_path const textures(AssetFolder);
    LoadModel = FindLoadModel(Physics->LoadType);
    if (LoadModel != nullptr)
    {
        LoadModel->Init();
    }
    RebuildLoadSections();
}
