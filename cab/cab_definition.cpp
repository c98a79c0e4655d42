// The cab definition of the vehicle's ".mmd" file. The block of a cab opens with "cab<N>definition:" (N 1 front,
// 2 rear, 0 engine room) and runs to "cab0definition:" or the end of the file:
//
//     cab1definition:
//     [cablight: nine values] x1 y1 z1 x2 y2 z2           the head box
//     [driver1angle: a b] [driver1pos: x y z] [driver1sitpos: x y z]
//     cab1model: cab.t3d                                    or "none"
//     mainctrl: { mainctrl rot 0.1 0 0 type: push }         any control, gauge or lamp key with its entry
//     ...
//
// Reading: reset the maps and the sound offsets, find the header, the box and the driver lines, then the keys one at
// a time; at the end the radio position, the placement of the cab sounds, the model's set-up and the starting
// positions of the switches.

#include <cmath>
#include <numbers>
#include <string>
#include <string_view>

#include "cab/driver_cab.h"
#include "core/globals.h"
#include "core/log.h"
#include "core/parser.h"
#include "core/utilities.h"
#include "model/model3d.h"
#include "model/model_cache.h"
#include "physics/vehicle_parameters.h"
#include "vehicle/dynamic_object.h"

namespace
{

constexpr char const* breaks = "\n\r\t ;";

double read_double(cParser& Parser)
{
    double value = 0.0;
    if (Parser.fetchTokens(1, false, breaks))
    {
        Parser.takeDouble(value);
    }
    return value;
}

int read_int(cParser& Parser)
{
    int value = 0;
    if (Parser.fetchTokens(1, false, breaks))
    {
        Parser.takeInt(value);
    }
    return value;
}

glm::dvec3 read_point(cParser& Parser)
{
    double const x = read_double(Parser);
    double const y = read_double(Parser);
    return {x, y, read_double(Parser)};
}

// A whole number that the text is, or nothing.
bool parse_double(std::string const& Text, double& Value)
{
    char* end = nullptr;
    Value = std::strtod(Text.c_str(), &end);
    return !Text.empty() && end == Text.c_str() + Text.size() && std::isfinite(Value);
}

glm::vec3 box_centre(cab_position const& Position)
{
    auto const& box = Position.box;
    return {static_cast<float>(0.5 * (box[0] + box[3])), static_cast<float>(0.5 * (box[1] + box[4]) + 1.0),
            static_cast<float>(0.5 * (box[2] + box[5]))};
}

// Where a cab sound sits: at a control, a lamp, the box centre or the radio.
enum class place_kind
{
    gauge,
    lamp,
    centre,
    radio,
};
struct sound_place
{
    std::size_t slot;
    place_kind kind;
    std::size_t index; // of the gauge or lamp
};

constexpr std::array<sound_place, 27> sound_places{{
    {2, place_kind::gauge, cab::gauge("dirkey:")},
    {0, place_kind::gauge, cab::gauge("jointctrl:")},
    {0, place_kind::gauge, cab::gauge("mainctrl:")},
    {1, place_kind::gauge, cab::gauge("scndctrl:")},
    {9, place_kind::centre, 0},
    {10, place_kind::centre, 0},
    {11, place_kind::gauge, cab::gauge("brakectrl:")},
    {12, place_kind::gauge, cab::gauge("brakectrl:")},
    {13, place_kind::gauge, cab::gauge("brakectrl:")},
    {14, place_kind::gauge, cab::gauge("brakectrl:")},
    {15, place_kind::gauge, cab::gauge("brakectrl:")},
    {16, place_kind::gauge, cab::gauge("localbrake:")},
    {16, place_kind::gauge, cab::gauge("brakectrl:")},
    {17, place_kind::gauge, cab::gauge("localbrake:")},
    {17, place_kind::gauge, cab::gauge("brakectrl:")},
    {19, place_kind::centre, 0},
    {20, place_kind::centre, 0},
    {21, place_kind::centre, 0},
    {22, place_kind::centre, 0},
    {23, place_kind::centre, 0},
    {8, place_kind::centre, 0},
    {3, place_kind::lamp, cab::lamp("i-security_aware:")},
    {4, place_kind::lamp, cab::lamp("i-security_aware:")},
    {6, place_kind::centre, 0},
    {7, place_kind::lamp, cab::lamp("i-security_aware:")},
    {24, place_kind::centre, 0},
    {5, place_kind::radio, 0},
}};

} // namespace

bool TDriverCab::LoadCabPosition(cab_position& Position, cParser& Parser)
{
    Position.gauges.clear();
    Position.lamps.clear();
    std::string token = Parser.readString(true, breaks);
    if (token == "cablight:")
    {
        for (int i = 0; i < 9; ++i)
        {
            Parser.readString(true, breaks);
        }
        token = Parser.readString(true, breaks);
    }
    double first = 0.0;
    if (!parse_double(token, first))
    {
        write_error_log("Bad cab definition: head box coordinate \"" + token + "\" in file \"" +
                        Parser.currentFileName() + "\"");
        return false;
    }
    Position.box[0] = first;
    for (std::size_t i = 1; i < Position.box.size(); ++i)
    {
        Position.box[i] = read_double(Parser);
    }
    Position.flags = {1, 1};
    return true;
}

bool TDriverCab::LoadCabDefinition(int OccupiedCab, std::string const& File)
{
    m_controls.clear();
    m_controlnames.clear();
    m_screens.clear();
    for (std::size_t slot = 0; slot < Sounds.size(); ++slot)
    {
        if (Sounds[slot] && slot != cab_sound::brakesound)
        {
            Sounds[slot]->offset(glm::vec3(0.f));
        }
    }
    for (auto const& saved : SoundOffsets)
    {
        if (Sounds[saved.slot] && Sounds[saved.slot]->offset() == glm::vec3(0.f))
        {
            Sounds[saved.slot]->offset(saved.offset);
        }
    }
    RadioPosition = glm::vec3(0.f);
    ViewAngles = glm::vec2(0.f);
    Loaded = true;
    if (Vehicle != nullptr)
    {
        Vehicle->CabModel = nullptr;
    }
    int const index = cab_index(OccupiedCab);
    Cab = index;
    std::string const digit = std::to_string(index);

    std::string const folder = Vehicle != nullptr ? Vehicle->AssetFolder : std::string();
    // no name: nothing to read
    cParser parser(File, File.empty() ? cParser::buffer_TEXT : cParser::buffer_FILE, folder, true);
    std::string const header = "cab" + digit + "definition:";
    std::string token;
    do
    {
        token = parser.readString(true, breaks);
    } while (!token.empty() && token != header);
    if (token.empty())
    {
        return false;
    }
    auto& position = Positions[static_cast<std::size_t>(index)];
    if (!LoadCabPosition(position, parser))
    {
        // nothing is half read yet: the box is the first thing of the block
        Loaded = false;
        return false;
    }

    token = parser.readString(true, breaks);
    if (token == "driver" + digit + "angle:")
    {
        double const a = read_double(parser);
        double const b = read_double(parser);
        constexpr double radians = std::numbers::pi / 180.0;
        ViewAngles = {static_cast<float>(b * radians), static_cast<float>(a * radians)};
        Global.cab_view_angles = {b * radians, a * radians};
        token = parser.readString(true, breaks);
    }
    if (token == "driver" + digit + "pos:")
    {
        DriverPosition = read_point(parser);
        HeadPosition = DriverPosition;
        token = parser.readString(true, breaks);
    }
    if (token == "driver" + digit + "sitpos:")
    {
        HeadPosition = read_point(parser);
        token = parser.readString(true, breaks);
    }

    std::string const model_key = "cab" + digit + "model:";
    for (; !token.empty() && token != "cab0definition:"; token = parser.readString(true, breaks))
    {
        if (token == model_key)
        {
            std::string name = parser.readString(true, breaks);
            for (auto& c : name)
            {
                c = c == '\\' ? '/' : c;
            }
            if (name != "none")
            {
                name.erase(0, name.find_first_not_of('/'));
                // a name that leaves the data tree loads nothing
                if (Vehicle != nullptr && inside_data_tree(folder + name))
                {
                    Global.texture_path = folder;
                    bool const network = !Global.network_server.empty() || Global.network_client.has_value();
                    auto* model = TModelCache::Acquire(folder + name, true, true, network ? NetworkId() : 0);
                    Global.texture_path = "textures/";
                    if (model != nullptr)
                    {
                        Vehicle->CabModel = model;
                    }
                }
            }
            else if (index == 1 && Vehicle != nullptr)
            {
                Vehicle->CabModel = Vehicle->MainModel;
            }
            ResetControls();
        }
        else if (LoadControl(parser, token, index) || LoadLamp(parser, token, index))
        {
        }
        else if (token == "pyscreenupdatetime:")
        {
            ScreenUpdateTime = read_int(parser);
        }
        else if (token == "pyscreen:")
        {
            cab_screen screen;
            while (ReadScreenEntryElement(screen, parser))
            {
            }
            BindScreen(std::move(screen));
        }
        // anything else is passed over a token at a time
    }
    SetScreenUpdateTimes();

    if (RadioPosition == glm::vec3(0.f))
    {
        RadioPosition = Lamps[cab::lamp("i-radio:")].Position();
        if (RadioPosition == glm::vec3(0.f))
        {
            RadioPosition = box_centre(position);
        }
    }
    // the cab sounds without a place of their own: at their control, else (second pass) at the box centre
    glm::vec3 const centre = box_centre(position);
    for (auto const& place : sound_places)
    {
        auto& sound = Sounds[place.slot];
        if (!sound || sound->offset() != glm::vec3(0.f))
        {
            continue;
        }
        switch (place.kind)
        {
        case place_kind::gauge:
            sound->offset(Gauges[place.index].Position());
            break;
        case place_kind::lamp:
            sound->offset(Lamps[place.index].Position());
            break;
        case place_kind::centre:
            sound->offset(centre);
            break;
        case place_kind::radio:
            sound->offset(RadioPosition);
            break;
        }
    }
    for (auto const& place : sound_places)
    {
        if (auto& sound = Sounds[place.slot]; sound && sound->offset() == glm::vec3(0.f))
        {
            sound->offset(centre);
        }
    }
    if (Vehicle != nullptr && Vehicle->CabModel != nullptr)
    {
        Vehicle->CabModel->Init();
    }
    SetControlsFromVehicle(OccupiedCab < 0 ? 2 : OccupiedCab);
    return true;
}

void TDriverCab::RegisterControl(TCabGauge const& Control, std::string const& Key)
{
    for (TSubModel const* submodel : {Control.SubModel(), Control.LitSubModel()})
    {
        if (submodel != nullptr)
        {
            m_controlnames.try_emplace(submodel, Key);
        }
    }
    m_controls.insert(Key);
}
