/*
 * Draws the parameter window of one vehicle, which it knows by name and looks up again each frame,
 * so no pointer to a vehicle outlives a frame. render_contents drives the drawing in a fixed
 * order: cab screens, the lines from texts, the picture with the points from marks, then the
 * buttons. texts and marks only read the vehicle and return plain data, while the render methods
 * do the ImGui work. The buttons do not change the vehicle themselves; they post commands that
 * carry its name or position. The state kept between frames is the name, the picture handle and
 * the releaser's hover.
 */
#include "ui/vehicleparams_panel.h"

#include "application/command.h"
#include "application/command_queue.h"
#include "application/script_screens.h"
#include "brakes/brake.h"
#include "brakes/driver_handle.h"
#include "cab/driver_cab.h"
#include "cab/train_table.h"
#include "core/globals.h"
#include "core/translation.h"
#include "core/utilities.h"
#include "gfx/renderer.h"
#include "physics/vehicle_parameters.h"
#include "track/track.h"
#include "ui/debug_panel.h"
#include "ui/driver_panels.h"
#include "ui/imgui_backend.h"
#include "ui/panel_text.h"
#include "vehicle/dynamic_object.h"
#include "vehicle/vehicle_table.h"

#include <imgui.h>

#include <cmath>
#include <cstdint>

namespace ui
{

namespace
{

char const* translated(char const* Text)
{
    return translation_table_instance().lookup_cstr(Text, true);
}

// Keeps a screen window's height at its width times the aspect of its entry.
void keep_aspect(ImGuiSizeCallbackData* Data)
{
    // UserData points to the aspect local of render_screens, which lives until after the Begin
    // that runs this callback. An entry 1024 wide and 512 high has aspect 0.5, so a window 600
    // wide becomes 300 high. The height is set after the size limits are applied, so the aspect
    // wins over them.
    float const aspect = *static_cast<float const*>(Data->UserData);
    Data->DesiredSize.y = Data->DesiredSize.x * aspect;
}

constexpr glm::vec4 yellow{1.f, 1.f, 0.f, 1.f};
constexpr glm::vec4 red{1.f, 0.f, 0.f, 1.f};
constexpr glm::vec4 white{1.f, 1.f, 1.f, 1.f};

} // namespace

// The picture is fetched once, here. Without a renderer at this point the handle stays null and
// render_picture draws nothing for the life of the window.
vehicleparams_panel::vehicleparams_panel(std::string const& Vehicle)
    : ui_panel(vehicle_parameters_name(Vehicle), true), m_vehicle_name(Vehicle)
{
    if (current_renderer)
    {
        m_picture = current_renderer->fetch_texture("vehicle_mini", true, texture_format_srgb_alpha);
    }
}

// The limit itself still counts as a curve: 10000 gives "10000", while 12000 and -12000 both give
// "~0". The sign of a tighter curve is kept.
std::string vehicleparams_panel::radius_text(double Radius)
{
    return std::abs(Radius) > 10000.0 ? std::string("~0") : to_string_fixed(Radius, 0);
}

// A vehicle without physics gives an empty list, so the window then shows no text lines. The
// position of a line in the list depends on the vehicle, because the pantograph and electricity
// entries are left out when they do not apply.
std::vector<std::string> vehicleparams_panel::texts(TDynamicObject const& Vehicle)
{
    std::vector<std::string> result;
    if (!Vehicle.Physics)
    {
        return result;
    }
    auto const& p = *Vehicle.Physics;
    // The code reads indexes up to 14, in an order of its own rather than that of the array. A
    // change to device_letters has to be carried over both here and in marks.
    auto const letters = device_letters(p);
    std::string const oil = diesel_engine(p) ? std::string(translated(" oil pressure: ")) +
                                                   to_string_fixed(static_cast<double>(p.OilPressure), 2)
                                             : std::string{};
    // Coupler 0 is the front and 1 the rear. The minus stands on the side whose transfer is not
    // local: a local front at 3000 and 120 with a rear at 3000 and 0 that is not local reads
    // "3000@120:<<:-3000@0".
    auto const& front = p.Couplers[0].PowerHV;
    auto const& rear = p.Couplers[1].PowerHV;
    // battery, main switch, motor overload, the pantographs and their pressure switch, water pump and heater, fuel
    // and oil pumps, converter with its relay, compressor with its relay
    result.push_back(format_text("Devices: %c%c%c%c%c%c%c%c%c%c%c%c%c%c%s%s\nPower transfers: %.0f@%.0f%s%s%s%.0f@%.0f",
                                 letters[0], letters[9], letters[10], letters[2], letters[3], letters[4], letters[5],
                                 letters[6], letters[7], letters[8], letters[11], letters[12], letters[13], letters[14],
                                 "", oil.c_str(), front.Voltage, front.Current, front.Local ? "" : "-",
                                 ":<<:", rear.Local ? "" : "-", rear.Voltage, rear.Current));
    result.push_back(controllers_text(p));
    std::string const delay = debug_panel::brake_delay_text(p.BrakeDelayFlag);
    // The arguments must match the format one for one, in order and type. A vehicle may lack a
    // brake or a handle, and each value read through them then shows as 0. The status has at least
    // two hex digits, so 5 reads 0x05.
    result.push_back(format_text(
        "Brakes:\n train: %.2f, independent: %.2f, mode: %d, delay: %s, load flag: %d\nBrake cylinder pressures:\n "
        "train: %.2f, independent: %.2f, status: 0x%.2x\nPipe pressures:\n brake: %.2f (hat: %.2f), main: %.2f, "
        "control: %.2f\nTank pressures:\n auxiliary: %.2f, main: %.2f, control: %.2f",
        p.BrakeCtrlPosR, p.LocalBrakePosA, p.BrakeOpModeFlag, delay.c_str(), p.LoadFlag, p.BrakePress,
        p.LocalBrakePress, p.Brake != nullptr ? p.Brake->StatusFlags() : 0, p.PipePress,
        p.Handle != nullptr ? p.Handle->ControlPressure() : 0.0, p.ScndPipePress,
        p.Handle != nullptr ? p.Handle->SecondaryPressure() : 0.0,
        p.Brake != nullptr ? p.Brake->AuxiliaryReservoirPressure() : 0.0, p.MainResPress,
        p.Brake != nullptr ? p.Brake->ControlReservoirPressure() : 0.0));
    if (collects_current(p))
    {
        result.push_back(pantograph_pressure_text(p));
    }
    std::string const radius = radius_text(p.TrackShape.Radius);
    // The added 0.001 is too small to matter at the printed precision, but it lifts a negative
    // zero or a tiny negative value above zero, so a vehicle at rest reads 0.0 and not -0.0. The
    // tractive force gets its sign from tractive_direction before that.
    result.push_back(format_text(
        "Forces:\n tractive: %.1f, brake: %.1f, friction: %.2f%s\nAcceleration:\n tangential: %.2f, normal: %.2f "
        "(path radius: %s)\nVelocity: %.2f, distance traveled: %.2f\nPosition: [%.2f, %.2f, %.2f]",
        p.TractionForce * 0.001 * tractive_direction(Vehicle) + 0.001, p.BrakingForce * 0.001,
        p.AdhesionCoefficient(p.TrackData.Friction), p.WheelSlip ? " (!)" : "", p.Acceleration,
        p.LateralAcceleration + 0.001, radius.c_str(), p.Speed, p.Odometer, Vehicle.Position.x, Vehicle.Position.y,
        Vehicle.Position.z));

    // the energy of the whole consist, from its front to its rear, over couplings of any kind; a ring of coupled
    // vehicles is walked once, and a walk that turns back on vehicles facing each other ends after as many steps as
    // there are vehicles
    constexpr int any_coupling = ~0;
    // One more than the number of vehicles, so a plain consist never reaches it. The walk ahead
    // and the walk behind share the step counter; the second runs up to twice the limit and so has
    // at least a full limit of steps left.
    int const limit = static_cast<int>(simulation::Vehicles.size()) + 1;
    TDynamicObject const* first = &Vehicle;
    int steps = 0;
    // Stops at the front end, where first is the leading vehicle, or on coming back to the start
    // of a ring, where first is the vehicle just behind the start.
    for (auto* ahead = first->CoupledAhead(any_coupling); ahead != nullptr && ahead != &Vehicle && steps < limit;
         ahead = ahead->CoupledAhead(any_coupling), ++steps)
    {
        first = ahead;
    }
    double drawn = 0.0;
    double returned = 0.0;
    TDynamicObject const* vehicle = first;
    // The body runs before the test because first is never null: a vehicle coupled to nothing
    // still counts its own energy. In a ring the walk ends on reaching first again, so that
    // vehicle is not added twice.
    do
    {
        if (vehicle->Physics)
        {
            drawn += vehicle->Physics->EnergyDrawn;
            returned += vehicle->Physics->EnergyReturned;
        }
        vehicle = vehicle->CoupledBehind(any_coupling);
    } while (vehicle != nullptr && vehicle != first && ++steps < 2 * limit);
    if (drawn != 0.0 || returned != 0.0)
    {
        // Returned energy is summed as a negative number, so the balance is a plain sum: 120 drawn
        // and -20 returned show as 120.0, 20.0 and 100.0. Subtracting from 0.0 instead of negating
        // keeps a returned sum of zero from printing as -0.0.
        result.push_back(format_text("Electricity usage:\n drawn: %.1f kWh\n returned: %.1f kWh\n balance: %.1f kWh",
                                     drawn, 0.0 - returned, drawn + returned));
    }
    return result;
}

// The order of the list matters: a mark at -1 is drawn beside the one before it, so the switch
// marks have to stay together. A mark holds only a pointer to its text, which must stay valid
// until the mark is drawn.
std::vector<vehicleparams_panel::mark> vehicleparams_panel::marks(TDynamicObject const& Vehicle)
{
    std::vector<mark> result;
    if (!Vehicle.Physics)
    {
        return result;
    }
    auto const& p = *Vehicle.Physics;
    auto const letters = device_letters(p);
    // A dot in the device letters means there is nothing to mark. Reading the same letters as
    // texts keeps the picture in step with the devices line.
    if (letters[2] != '.')
    {
        result.push_back({"╨╨╨", 126.f, 10.f, yellow});
    }
    if (letters[3] != '.')
    {
        result.push_back({"╨╨╨", 290.f, 10.f, yellow});
    }
    // the switches on one line from the first that is on
    bool first_switch = true;
    // The first switch that is on takes the fixed point and the later ones follow it, so no gap is
    // left for a switch that is off. With only the converter and the compressor on, "conv." stands
    // at (120, 55) and "comp." right after it.
    for (auto const& [on, text] : {std::pair<bool, char const*>{p.BatterySwitch, "bat."},
                                   {p.Mains, "main."},
                                   {p.ConverterFlag, "conv."},
                                   {p.CompressorFlag, "comp."}})
    {
        if (on)
        {
            result.push_back({translated(text), first_switch ? 120.f : -1.f, first_switch ? 55.f : -1.f, yellow});
            first_switch = false;
        }
    }
    if (p.WarningSignal != 0)
    {
        result.push_back({translated("horn"), 361.f, 11.f, yellow});
    }
    // Two bits share each lower lamp position and the red one is tested first: with both 0x1 and
    // 0x2 set, only the red "o" appears. The upper lamp has a single bit and does not depend on
    // the others.
    int const lights = p.EndLights[0];
    if ((lights & 0x2) != 0)
    {
        result.push_back({"o", 490.f, 71.f, red});
    }
    else if ((lights & 0x1) != 0)
    {
        result.push_back({"O", 490.f, 71.f, white});
    }
    if ((lights & 0x20) != 0)
    {
        result.push_back({"o", 443.f, 71.f, red});
    }
    else if ((lights & 0x10) != 0)
    {
        result.push_back({"O", 443.f, 71.f, white});
    }
    if ((lights & 0x4) != 0)
    {
        result.push_back({"O", 467.f, 18.f, white});
    }
    return result;
}

void vehicleparams_panel::update()
{
    if (simulation::Vehicles.find(m_vehicle_name) == nullptr)
    {
        is_open = false;
    }
}

void vehicleparams_panel::render_contents()
{
    // Looked up again rather than relying on update, since the vehicle may have been removed in
    // between.
    TDynamicObject* const vehicle = simulation::Vehicles.find(m_vehicle_name);
    if (vehicle == nullptr)
    {
        // the vehicle is gone: the layer deletes the window at its next update
        is_open = false;
        return;
    }
    render_screens(*vehicle);
    for (auto const& text : texts(*vehicle))
    {
        ImGui::TextUnformatted(text.c_str());
    }
    render_picture(*vehicle);
    render_buttons(*vehicle);
}

// Only a vehicle with an entry of the same name in the train table has screens. Each screen is
// matched to the viewport entries by its surface name, and the entry supplies the shape and the
// part of the texture to show.
void vehicleparams_panel::render_screens(TDynamicObject const& Vehicle)
{
    TDriverCab const* const train = simulation::Trains.find(m_vehicle_name);
    if (train == nullptr)
    {
        return;
    }
    for (auto const& viewport : Global.python_viewport)
    {
        // an entry without area or scale has no picture to show
        if (viewport.width <= 0 || viewport.height <= 0 || viewport.scale.x == 0.f || viewport.scale.y == 0.f)
        {
            continue;
        }
        for (auto const& screen : train->Screens())
        {
            if (screen.target != viewport.surface || !screen.render_target || screen.render_target->owner == nullptr)
            {
                continue;
            }
            float aspect = static_cast<float>(viewport.height) / static_cast<float>(viewport.width);
            ImGui::SetNextWindowSizeConstraints(ImVec2(200.f, 200.f), ImVec2(2500.f, 2500.f), &keep_aspect, &aspect);
            // ImGui shows only the part before "##" but builds the window's identity from the
            // whole label, so screens with different targets get separate windows under the same
            // title.
            std::string const label = std::string(translated("Screen")) + "##" + screen.target;
            if (ImGui::Begin(label.c_str(), nullptr, ImGuiWindowFlags_NoCollapse))
            {
                glm::vec2 const o = viewport.offset;
                glm::vec2 const s = viewport.scale;
                // The vertical coordinates run from high to low, which turns the picture upright.
                // Offset 0 and scale 1 show the whole texture, from (0, 1) to (1, 0); scale 2 with
                // a horizontal offset of 1 shows its right half, from 0.5 to 1.
                ImGui::Image(image_id(*screen.render_target->owner), ImGui::GetContentRegionAvail(),
                             ImVec2(o.x / s.x, (1.f + o.y) / s.y), ImVec2((1.f + o.x) / s.x, o.y / s.y));
            }
            // ImGui needs End after every Begin, even one that returned false. The same holds for
            // EndChild in render_picture.
            ImGui::End();
        }
    }
    (void)Vehicle;
}

void vehicleparams_panel::render_picture(TDynamicObject const& Vehicle)
{
    if (m_picture == null_texture_handle || !current_renderer)
    {
        return;
    }
    ITexture& picture = current_renderer->texture(m_picture);
    // Must come before the size is read, as the tests and the aspect below depend on it.
    picture.create();
    // a picture without area has no place for its marks
    if (picture.width() <= 0 || picture.height() <= 0)
    {
        return;
    }
    float const width = ImGui::GetContentRegionAvail().x;
    if (width <= 0.f)
    {
        return;
    }
    ImVec2 const size(width, width * static_cast<float>(picture.height()) / static_cast<float>(picture.width()));
    if (ImGui::BeginChild("mini", size, false, ImGuiWindowFlags_NoScrollbar))
    {
        // The marks are placed from this corner, taken before the image moves the cursor on.
        ImVec2 const origin = ImGui::GetCursorPos();
        ImGui::Image(image_id(picture), size, ImVec2(0.f, 1.f), ImVec2(1.f, 0.f));
        int index = 0;
        for (auto const& m : marks(Vehicle))
        {
            ImVec4 const colour(m.colour.r, m.colour.g, m.colour.b, m.colour.a);
            // Black or white text by the mean of the colour: yellow gives 0.67 and black text, red
            // gives 0.33 and white text.
            bool const dark = (m.colour.r + m.colour.g + m.colour.b) / 3.f < 0.5f;
            ImGui::PushStyleColor(ImGuiCol_Button, colour);
            ImGui::PushStyleColor(ImGuiCol_ButtonHovered, colour);
            ImGui::PushStyleColor(ImGuiCol_ButtonActive, colour);
            ImGui::PushStyleColor(ImGuiCol_Text, dark ? ImVec4(1.f, 1.f, 1.f, 1.f) : ImVec4(0.f, 0.f, 0.f, 1.f));
            if (m.x < 0.f)
            {
                ImGui::SameLine();
            }
            else
            {
                // Centres the button on its point: half the text and one padding are taken off the
                // scaled position. At a width of 1024 a mark at x 126 has its centre 252 pixels
                // from the left edge.
                ImVec2 const text = ImGui::CalcTextSize(m.text);
                ImVec2 const padding = ImGui::GetStyle().FramePadding;
                ImGui::SetCursorPos(ImVec2(origin.x + m.x / 512.f * size.x - text.x * 0.5f - padding.x,
                                           origin.y + m.y / 118.f * size.y - text.y * 0.5f - padding.y));
            }
            // Marks can have the same text, such as the two pantographs, and ImGui would otherwise
            // give their buttons the same identity.
            ImGui::PushID(index++);
            ImGui::Button(m.text);
            ImGui::PopID();
            ImGui::PopStyleColor(4);
        }
    }
    ImGui::EndChild();
}

void vehicleparams_panel::render_buttons(TDynamicObject const& Vehicle)
{
    glm::vec3 const nowhere(0.f);
    // Sends a press addressed by the vehicle's name, with no position. Commands that need a
    // position or another text call post_command directly.
    auto const post = [&](command_id Command, double Value)
    { post_command(Command, Value, 0.0, command_press, 0, nowhere, Vehicle.Name); };
    if (ImGui::Button(translated("Radiostop")))
    {
        // This command carries the vehicle's position instead of its name.
        post_command(command_named("radiostopsend"), 0.0, 0.0, command_press, 0, glm::vec3(Vehicle.Position));
    }
    ImGui::SameLine();
    if (ImGui::Button(translated("Stop and repair")))
    {
        post(command_named("resetconsist"), 0.0);
    }
    ImGui::SameLine();
    if (ImGui::Button(translated("Reset position")))
    {
        // The text joins the vehicle and the track it was on before with a percent sign, as in
        // "name%track". Without a previous track nothing follows the sign.
        std::string const track = Vehicle.PreviousTrack != nullptr ? Vehicle.PreviousTrack->name() : std::string{};
        post_command(command_named("consistteleport"), 0.0, 0.0, command_press, 0, nowhere, Vehicle.Name + "%" + track);
        post(command_named("resetconsist"), 0.0);
    }
    if (ImGui::Button(translated("Refill main tank")))
    {
        post(command_named("fillcompressor"), 0.0);
    }
    ImGui::SameLine();
    if (ImGui::Button(translated("Rupture main pipe")))
    {
        post(command_named("pullalarmchain"), 0.0);
    }
    ImGui::SameLine();
    // The result of the button is not used: resting the pointer on it is enough, and the press is
    // posted again in each frame of the hover.
    ImGui::Button(translated("independent brake releaser"));
    bool const hovered = ImGui::IsItemHovered();
    if (hovered)
    {
        post(command_named("consistreleaser"), 0.0);
    }
    else if (m_releasing)
    {
        // the hover has ended: the release ends once, whether the button was pressed or not
        post_command(command_named("consistreleaser"), 0.0, 0.0, command_release, 0, nowhere, Vehicle.Name);
    }
    // Stored after the test above, which compares this frame's hover with that of the last frame.
    m_releasing = hovered;
    // The moves are offered only at a standstill, below 0.01 in either direction, and not at all
    // for a vehicle without physics.
    if (Vehicle.Physics && std::abs(Vehicle.Physics->Velocity) < 0.01)
    {
        if (ImGui::Button(translated("Move +500m")))
        {
            post(command_named("trainsetmove"), 500.0);
        }
        ImGui::SameLine();
        if (ImGui::Button(translated("Move -500m")))
        {
            post(command_named("trainsetmove"), -500.0);
        }
    }
}

} // namespace ui
