/*
 * Turns mouse events into simulator commands for the cab, the view and the wheel. A press outside
 * free flight asks the renderer which control lies under the cursor, and the answer, arriving in
 * on_control_pick, looks up the control's name and then either fills a held slot, starts a lever
 * drag or begins turning the view. The held slots are repeated by poll and closed by the matching
 * release in button, while a drag is fed by move and ended by releasing the left button. Because
 * the release can come before the answer, pick_pending_ carries that fact from button to
 * on_control_pick. The fixed tables at the top decide which commands are levers, which repeat by
 * distance and which have a shift variant.
 */
#include "application/mouse_input.h"

#include "application/application.h"
#include "application/command_queue.h"
#include "application/player_cab.h"
#include "core/globals.h"
#include "core/installs.h"
#include "core/log.h"
#include "core/parser.h"
#include "core/timer.h"
#include "gfx/renderer.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace
{

// Has to stay equal to the -1 that the header gives the held slots and the drag command as their
// empty value, since the code compares those fields with this constant.
constexpr command_id none = -1;

// One row of the built-in table, copied by default_bindings into the handler's map. A none on
// either side means that button has no command on the control.
struct control_binding
{
    // The lookup compares the whole text, so the trailing colon is part of the key: "horn_bt"
    // without it would find nothing.
    char const* control;
    command_id left;
    // Used for every button except the left one, because the middle and extra buttons share the
    // right button's slot.
    command_id right;
};

// The cab controls a click operates, by the names cab definitions give them.
// clang-format off
constexpr control_binding default_control_bindings[] = {
    {"universal0:", command_named("generictoggle0"), none},
    {"universal1:", command_named("generictoggle1"), none},
    {"universal2:", command_named("generictoggle2"), none},
    {"universal3:", command_named("generictoggle3"), none},
    {"universal4:", command_named("generictoggle4"), none},
    {"universal5:", command_named("generictoggle5"), none},
    {"universal6:", command_named("generictoggle6"), none},
    {"universal7:", command_named("generictoggle7"), none},
    {"universal8:", command_named("generictoggle8"), none},
    {"universal9:", command_named("generictoggle9"), none},
    {"speedbutton0:", command_named("speedcontrolbutton0"), none},
    {"speedbutton1:", command_named("speedcontrolbutton1"), none},
    {"speedbutton2:", command_named("speedcontrolbutton2"), none},
    {"speedbutton3:", command_named("speedcontrolbutton3"), none},
    {"speedbutton4:", command_named("speedcontrolbutton4"), none},
    {"speedbutton5:", command_named("speedcontrolbutton5"), none},
    {"speedbutton6:", command_named("speedcontrolbutton6"), none},
    {"speedbutton7:", command_named("speedcontrolbutton7"), none},
    {"speedbutton8:", command_named("speedcontrolbutton8"), none},
    {"speedbutton9:", command_named("speedcontrolbutton9"), none},
    {"inverterenable1_bt:", command_named("inverterenable1"), none},
    {"inverterenable2_bt:", command_named("inverterenable2"), none},
    {"inverterenable3_bt:", command_named("inverterenable3"), none},
    {"inverterenable4_bt:", command_named("inverterenable4"), none},
    {"inverterenable5_bt:", command_named("inverterenable5"), none},
    {"inverterenable6_bt:", command_named("inverterenable6"), none},
    {"inverterenable7_bt:", command_named("inverterenable7"), none},
    {"inverterenable8_bt:", command_named("inverterenable8"), none},
    {"inverterenable9_bt:", command_named("inverterenable9"), none},
    {"inverterenable10_bt:", command_named("inverterenable10"), none},
    {"inverterenable11_bt:", command_named("inverterenable11"), none},
    {"inverterenable12_bt:", command_named("inverterenable12"), none},
    {"inverterdisable1_bt:", command_named("inverterdisable1"), none},
    {"inverterdisable2_bt:", command_named("inverterdisable2"), none},
    {"inverterdisable3_bt:", command_named("inverterdisable3"), none},
    {"inverterdisable4_bt:", command_named("inverterdisable4"), none},
    {"inverterdisable5_bt:", command_named("inverterdisable5"), none},
    {"inverterdisable6_bt:", command_named("inverterdisable6"), none},
    {"inverterdisable7_bt:", command_named("inverterdisable7"), none},
    {"inverterdisable8_bt:", command_named("inverterdisable8"), none},
    {"inverterdisable9_bt:", command_named("inverterdisable9"), none},
    {"inverterdisable10_bt:", command_named("inverterdisable10"), none},
    {"inverterdisable11_bt:", command_named("inverterdisable11"), none},
    {"inverterdisable12_bt:", command_named("inverterdisable12"), none},
    {"invertertoggle1_bt:", command_named("invertertoggle1"), none},
    {"invertertoggle2_bt:", command_named("invertertoggle2"), none},
    {"invertertoggle3_bt:", command_named("invertertoggle3"), none},
    {"invertertoggle4_bt:", command_named("invertertoggle4"), none},
    {"invertertoggle5_bt:", command_named("invertertoggle5"), none},
    {"invertertoggle6_bt:", command_named("invertertoggle6"), none},
    {"invertertoggle7_bt:", command_named("invertertoggle7"), none},
    {"invertertoggle8_bt:", command_named("invertertoggle8"), none},
    {"invertertoggle9_bt:", command_named("invertertoggle9"), none},
    {"invertertoggle10_bt:", command_named("invertertoggle10"), none},
    {"invertertoggle11_bt:", command_named("invertertoggle11"), none},
    {"invertertoggle12_bt:", command_named("invertertoggle12"), none},
    {"relayreset1_bt:", command_named("universalrelayreset1"), none},
    {"relayreset2_bt:", command_named("universalrelayreset2"), none},
    {"relayreset3_bt:", command_named("universalrelayreset3"), none},
    {"universalbrake1_bt:", command_named("universalbrakebutton1"), none},
    {"universalbrake2_bt:", command_named("universalbrakebutton2"), none},
    {"universalbrake3_bt:", command_named("universalbrakebutton3"), none},
    {"shuntmodepower:", command_named("secondcontrollerincrease"), command_named("secondcontrollerdecrease")},
    {"dirkey:", command_named("reverserincrease"), command_named("reverserdecrease")},
    {"manualbrake:", command_named("manualbrakeincrease"), command_named("manualbrakedecrease")},
    {"brakeprofile_sw:", command_named("brakeactingspeedincrease"), command_named("brakeactingspeeddecrease")},
    {"brakeprofileg_sw:", command_named("brakeactingspeedsetcargo"), command_named("brakeactingspeedsetpassenger")},
    {"brakeprofiler_sw:", command_named("brakeactingspeedsetrapid"), command_named("brakeactingspeedsetpassenger")},
    {"brakeopmode_sw:", command_named("trainbrakeoperationmodeincrease"), command_named("trainbrakeoperationmodedecrease")},
    {"horn_bt:", command_named("hornhighactivate"), command_named("hornlowactivate")},
    {"doorpermitpreset_sw:", command_named("doorpermitpresetactivatenext"), command_named("doorpermitpresetactivateprevious")},
    {"moderndimmer_sw:", command_named("modernlightdimmerincrease"), command_named("modernlightdimmerdecrease")},
    {"lights_sw:", command_named("lightspresetactivatenext"), command_named("lightspresetactivateprevious")},
    {"compressorlist_sw:", command_named("compressorpresetactivatenext"), command_named("compressorpresetactivateprevious")},
    {"radiochannel_sw:", command_named("radiochannelincrease"), command_named("radiochanneldecrease")},
    {"radiovolume_sw:", command_named("radiovolumeincrease"), command_named("radiovolumedecrease")},
    {"pantselect_sw:", command_named("pantographselectnext"), command_named("pantographselectprevious")},
    {"pantvalves_sw:", command_named("pantographvalvesupdate"), command_named("pantographvalvesoff")},
    {"wipers_sw:", command_named("wiperswitchincrease"), command_named("wiperswitchdecrease")},
    {"jointctrl:", command_named("jointcontrollerset"), none},
    {"mainctrl:", command_named("mastercontrollerset"), none},
    {"scndctrl:", command_named("secondcontrollerset"), none},
    {"tempomat_sw:", command_named("tempomattoggle"), none},
    {"tempomatoff_sw:", command_named("tempomattoggle"), none},
    {"dirforward_bt:", command_named("reverserforward"), none},
    {"dirneutral_bt:", command_named("reverserneutral"), none},
    {"dirbackward_bt:", command_named("reverserbackward"), none},
    {"brakectrl:", command_named("trainbrakeset"), none},
    {"localbrake:", command_named("independentbrakeset"), none},
    {"alarmchain:", command_named("alarmchaintoggle"), none},
    {"alarmchainon:", command_named("alarmchainenable"), none},
    {"alarmchainoff:", command_named("alarmchainenable"), none},
    {"maxcurrent_sw:", command_named("motoroverloadrelaythresholdtoggle"), none},
    {"waterpumpbreaker_sw:", command_named("waterpumpbreakertoggle"), none},
    {"waterpump_sw:", command_named("waterpumptoggle"), none},
    {"waterheaterbreaker_sw:", command_named("waterheaterbreakertoggle"), none},
    {"waterheater_sw:", command_named("waterheatertoggle"), none},
    {"fuelpump_sw:", command_named("fuelpumptoggle"), none},
    {"oilpump_sw:", command_named("oilpumptoggle"), none},
    {"motorblowersfront_sw:", command_named("motorblowerstogglefront"), none},
    {"motorblowersrear_sw:", command_named("motorblowerstogglerear"), none},
    {"motorblowersalloff_sw:", command_named("motorblowersdisableall"), none},
    {"coolingfans_sw:", command_named("coolingfanstoggle"), none},
    {"main_off_bt:", command_named("linebreakeropen"), none},
    {"main_on_bt:", command_named("linebreakerclose"), none},
    {"security_reset_bt:", command_named("alerteracknowledge"), none},
    {"shp_reset_bt:", command_named("cabsignalacknowledge"), none},
    {"releaser_bt:", command_named("independentbrakebailoff"), none},
    {"springbraketoggle_bt:", command_named("springbraketoggle"), none},
    {"springbrakeon_bt:", command_named("springbrakeenable"), none},
    {"springbrakeoff_bt:", command_named("springbrakedisable"), none},
    {"epbrake_bt:", command_named("epbrakecontroltoggle"), none},
    {"epbrakeon_bt:", command_named("epbrakecontrolenable"), none},
    {"epbrakeoff_bt:", command_named("epbrakecontroldisable"), none},
    {"sand_bt:", command_named("sandboxactivate"), none},
    {"antislip_bt:", command_named("wheelspinbrakeactivate"), none},
    {"hornlow_bt:", command_named("hornlowactivate"), none},
    {"hornhigh_bt:", command_named("hornhighactivate"), none},
    {"whistle_bt:", command_named("whistleactivate"), none},
    {"fuse_bt:", command_named("motoroverloadrelayreset"), none},
    {"converterfuse_bt:", command_named("converteroverloadrelayreset"), none},
    {"stlinoff_bt:", command_named("motorconnectorsopen"), none},
    {"doorleftpermit_sw:", command_named("doorpermitleft"), none},
    {"doorrightpermit_sw:", command_named("doorpermitright"), none},
    {"door_left_sw:", command_named("doortoggleleft"), none},
    {"door_right_sw:", command_named("doortoggleright"), none},
    {"doorlefton_sw:", command_named("dooropenleft"), none},
    {"doorrighton_sw:", command_named("dooropenright"), none},
    {"doorleftoff_sw:", command_named("doorcloseleft"), none},
    {"doorrightoff_sw:", command_named("doorcloseright"), none},
    {"doorallon_sw:", command_named("dooropenall"), none},
    {"dooralloff_sw:", command_named("doorcloseall"), none},
    {"doorstep_sw:", command_named("doorsteptoggle"), none},
    {"doormode_sw:", command_named("doormodetoggle"), none},
    {"mirrors_sw:", command_named("mirrorstoggle"), none},
    {"departure_signal_bt:", command_named("departureannounce"), none},
    {"upperlight_sw:", command_named("headlighttoggleupper"), none},
    {"leftlight_sw:", command_named("headlighttoggleleft"), none},
    {"rightlight_sw:", command_named("headlighttoggleright"), none},
    {"dimheadlights_sw:", command_named("headlightsdimtoggle"), none},
    {"leftend_sw:", command_named("redmarkertoggleleft"), none},
    {"rightend_sw:", command_named("redmarkertoggleright"), none},
    {"rearupperlight_sw:", command_named("headlighttogglerearupper"), none},
    {"rearleftlight_sw:", command_named("headlighttogglerearleft"), none},
    {"rearrightlight_sw:", command_named("headlighttogglerearright"), none},
    {"rearleftend_sw:", command_named("redmarkertogglerearleft"), none},
    {"rearrightend_sw:", command_named("redmarkertogglerearright"), none},
    {"compressor_sw:", command_named("compressortoggle"), none},
    {"compressorlocal_sw:", command_named("compressortogglelocal"), none},
    {"converter_sw:", command_named("convertertoggle"), none},
    {"converterlocal_sw:", command_named("convertertogglelocal"), none},
    {"converteroff_sw:", command_named("convertertoggle"), none},
    {"main_sw:", command_named("linebreakertoggle"), none},
    {"radio_sw:", command_named("radiotoggle"), none},
    {"radioon_sw:", command_named("radioenable"), none},
    {"radiooff_sw:", command_named("radiodisable"), none},
    {"radiochannelprev_sw:", command_named("radiochanneldecrease"), none},
    {"radiochannelnext_sw:", command_named("radiochannelincrease"), none},
    {"radiostop_sw:", command_named("radiostopsend"), none},
    {"radiostopon_sw:", command_named("radiostopenable"), none},
    {"radiostopoff_sw:", command_named("radiostopdisable"), none},
    {"radiotest_sw:", command_named("radiostoptest"), none},
    {"radiocall3_sw:", command_named("radiocall3send"), none},
    {"radiovolumeprev_sw:", command_named("radiovolumedecrease"), none},
    {"radiovolumenext_sw:", command_named("radiovolumeincrease"), none},
    {"pantfront_sw:", command_named("pantographtogglefront"), none},
    {"pantrear_sw:", command_named("pantographtogglerear"), none},
    {"pantfrontoff_sw:", command_named("pantographlowerfront"), none},
    {"pantrearoff_sw:", command_named("pantographlowerrear"), none},
    {"pantalloff_sw:", command_named("pantographlowerall"), none},
    {"pantselected_sw:", command_named("pantographtoggleselected"), none},
    {"pantselectedoff_sw:", command_named("pantographlowerselected"), none},
    {"pantvalvesupdate_bt:", command_named("pantographvalvesupdate"), none},
    {"pantvalvesoff_bt:", command_named("pantographvalvesoff"), none},
    {"pantcompressor_sw:", command_named("pantographcompressoractivate"), none},
    {"pantcompressorvalve_sw:", command_named("pantographcompressorvalvetoggle"), none},
    {"trainheating_sw:", command_named("heatingtoggle"), none},
    {"signalling_sw:", command_named("mubrakingindicatortoggle"), none},
    {"door_signalling_sw:", command_named("doorlocktoggle"), none},
    {"nextcurrent_sw:", command_named("mucurrentindicatorothersourceactivate"), none},
    {"distancecounter_sw:", command_named("distancecounteractivate"), none},
    {"instrumentlight_sw:", command_named("instrumentlighttoggle"), none},
    {"dashboardlight_sw:", command_named("dashboardlighttoggle"), none},
    {"dashboardlighton_sw:", command_named("dashboardlightenable"), none},
    {"dashboardlightoff_sw:", command_named("dashboardlightdisable"), none},
    {"timetablelight_sw:", command_named("timetablelighttoggle"), none},
    {"timetablelighton_sw:", command_named("timetablelightenable"), none},
    {"timetablelightoff_sw:", command_named("timetablelightdisable"), none},
    {"cablight_sw:", command_named("interiorlighttoggle"), none},
    {"cablightdim_sw:", command_named("interiorlightdimtoggle"), none},
    {"compartmentlights_sw:", command_named("compartmentlightstoggle"), none},
    {"compartmentlightson_sw:", command_named("compartmentlightsenable"), none},
    {"compartmentlightsoff_sw:", command_named("compartmentlightsdisable"), none},
    {"battery_sw:", command_named("batterytoggle"), none},
    {"batteryon_sw:", command_named("batteryenable"), none},
    {"batteryoff_sw:", command_named("batterydisable"), none},
    {"cabactivation_sw:", command_named("cabactivationtoggle"), none},
    {"couplingdisconnect_sw:", command_named("occupiedcarcouplingdisconnect"), none},
    {"couplingdisconnectback_sw:", command_named("occupiedcarcouplingdisconnectback"), none},
    {"speedinc_bt:", command_named("speedcontrolincrease"), none},
    {"speeddec_bt:", command_named("speedcontroldecrease"), none},
    {"speedctrlpowerinc_bt:", command_named("speedcontrolpowerincrease"), none},
    {"speedctrlpowerdec_bt:", command_named("speedcontrolpowerdecrease"), none},
};
// clang-format on
static_assert(std::size(default_control_bindings) == 203);

// Commands that set a lever: a click starts a drag instead of posting them.
constexpr command_id lever_commands[] = {
    command_named("jointcontrollerset"),  command_named("mastercontrollerset"), command_named("secondcontrollerset"),
    command_named("independentbrakeset"), command_named("trainbrakeset"),
};

// Increase and decrease commands whose repeat speeds up with the cursor's distance from where the click was.
constexpr command_id tracked_commands[] = {
    command_named("mastercontrollerincrease"), command_named("mastercontrollerdecrease"),
    command_named("secondcontrollerincrease"), command_named("secondcontrollerdecrease"),
    command_named("independentbrakeincrease"), command_named("independentbrakedecrease"),
    command_named("trainbrakeincrease"),       command_named("trainbrakedecrease"),
};

// What a click or a wheel step posts with shift held.
constexpr std::pair<command_id, command_id> fast_variants[] = {
    {command_named("mastercontrollerincrease"), command_named("mastercontrollerincreasefast")},
    {command_named("mastercontrollerdecrease"), command_named("mastercontrollerdecreasefast")},
    {command_named("secondcontrollerincrease"), command_named("secondcontrollerincreasefast")},
    {command_named("secondcontrollerdecrease"), command_named("secondcontrollerdecreasefast")},
    {command_named("independentbrakeincrease"), command_named("independentbrakeincreasefast")},
    {command_named("independentbrakedecrease"), command_named("independentbrakedecreasefast")},
};

// Posted by move with the horizontal and vertical movement as its two parameters, both in
// hidden-cursor mode and while view_turning_ is set.
constexpr command_id viewturn = command_named("viewturn");

// N is deduced from the array, so a table can grow without a size to keep in step. The search is
// linear, which suits these short lists.
template <std::size_t N>
bool listed(command_id const (&commands)[N], command_id command)
{
    return std::find(std::begin(commands), std::end(commands), command) != std::end(commands);
}

// Commands without an entry come back unchanged, so callers need no check first: with shift held,
// trainbrakeincrease stays trainbrakeincrease, and none stays none.
command_id fast_variant(command_id command)
{
    for (auto const& [slow, fast] : fast_variants)
    {
        if (slow == command)
        {
            return fast;
        }
    }
    return command;
}

// Drops none here so that callers can pass a slot without testing it. The repeat loop in poll
// relies on this, as it posts both held slots whether or not they are filled.
void post(command_id command, std::int32_t action, double param1 = 0.0, double param2 = 0.0)
{
    if (command != none)
    {
        post_command(command, param1, param2, action, 0, glm::vec3(0.f));
    }
}

// The drag track: 0.6 of the window height tall, its bottom at 0.8 of the height.
constexpr double track_bottom = 0.8;
// Measured upwards from the bottom, so the top lies at 0.2 of the height. In a window 1000 pixels
// high the track runs from y = 800 up to y = 200. Both start_drag and move use these two
// constants, and a lever would jump on the first movement if they disagreed.
constexpr double track_height = 0.6;

// Adapts the global Application to the cursor_control interface, so that mouse_handler depends on
// the interface and can be given another cursor.
class application_cursor : public cursor_control
{
public:
    void set_cursor_pos(double x, double y) override { Application.set_cursor_pos(x, y); }
    void set_cursor_mode(int mode) override { Application.set_cursor_mode(mode); }
};

} // namespace

cursor_control& main_window_cursor()
{
    // A function-local static is built on first use and lives until the program ends, so the
    // pointer a mouse_handler keeps to it does not dangle.
    static application_cursor cursor;
    return cursor;
}

// Subsystems install an operation by assigning to a member of the returned reference, so this must
// go on returning the same object. The check runs on each call, while the two statics are set up
// on the first one.
mouse_hooks& mouse_hooks::installed()
{
    static mouse_hooks hooks;
    static installs::fillers const filled_by{"events"};
    filled_by.check();
    return hooks;
}

void mouse_hooks::touch_screen(TSubModel* submodel, glm::vec2 position)
{
    // Calling an empty std::function throws std::bad_function_call, so the test is what makes an
    // operation that is not installed do nothing.
    if (auto const& touch = installed().screen_touch)
    {
        touch(submodel, position);
    }
}

void mouse_hooks::click_scenery(scene::basic_node* node)
{
    // The node is passed on even when it is null, so an installed operation has to cope with a
    // click that hit nothing.
    if (auto const& click = installed().scenery_click)
    {
        click(node);
    }
}

int keyboard_speed_from_rate(double repeats_per_second)
{
    // the speeds run evenly from about 2.5 repeats a second at 0 to about 30 at 31
    double const speed = std::round((repeats_per_second - 2.5) * 31.0 / 27.5);
    // Written as a negated comparison so that a NaN rate also ends up here as 0, since every
    // ordered comparison with NaN is false.
    if (!(speed > 0.0))
    {
        return 0;
    }
    return speed < 31.0 ? static_cast<int>(speed) : 31;
}

// Interpolates linearly between the two end intervals. Speed 10 gives a fraction of 0.323 and so
// about 0.35 s. The clamp keeps speeds outside 0 to 31 from giving an interval of zero or less,
// with which the loop in poll would not end.
double mouse_repeat_interval(int speed)
{
    double const fraction = std::clamp(speed, 0, 31) / 31.0;
    return (1.0 - fraction) * 0.5 + fraction * 0.04;
}

// Can be called again: the control map is rebuilt from the table, but the wheel commands keep
// their last values unless the file names new ones.
bool mouse_handler::init()
{
    repeat_interval_ = mouse_repeat_interval(system_keyboard_speed());
    default_bindings();
    load_bindings();
    return true;
}

void mouse_handler::default_bindings()
{
    control_bindings_.clear();
    for (auto const& [control, left, right] : default_control_bindings)
    {
        // The map's keys are std::string copies of the table's names. Should a name appear twice
        // in the table, the later row would win.
        control_bindings_.insert_or_assign(control, command_pair{left, right});
    }
}

// Reads the file line by line and picks out the ones that start with "wheel". Every fault is
// handled by keeping the command already set, so a bad file cannot leave the wheel without one.
void mouse_handler::load_bindings()
{
    cParser file(mouse_bindings_file, cParser::buffer_FILE);
    if (file.fail())
    {
        return; // the tokenizer has said so in the error log; the wheel keeps its commands
    }
    // An empty string from the reader ends the loop, so it serves as the end-of-file mark.
    for (std::string line = file.readString(true, "\n\r"); !line.empty(); line = file.readString(true, "\n\r"))
    {
        cParser tokens(line, cParser::buffer_TEXT);
        tokens.joinReading(file);
        std::string const control = tokens.readString(false, "\n\r\t ");
        // Lines for other controls are skipped without a message. Their commands come from the
        // built-in table alone.
        if (control != "wheel")
        {
            continue;
        }
        // The order of the targets is the order of the names on the line: the first name is for
        // wheel up, the second for wheel down.
        for (command_id* target : {&wheel_up_, &wheel_down_})
        {
            std::string const name = tokens.readString(false, "\n\r\t ;");
            // With one name on the line the up command is replaced and the down command stays.
            // Nothing can follow a missing name, hence break.
            if (name.empty())
            {
                write_log("Mouse binding for " + control + " didn't specify associated command(s)");
                break;
            }
            command_id const command = binding_command(name);
            // An unknown name spoils its own direction and no other: the loop goes on, so a valid
            // second name still reaches wheel_down_.
            if (command == none)
            {
                write_log("Mouse binding for " + control + " specified unknown command, \"" + name + "\"");
                continue;
            }
            *target = command;
        }
    }
}

// A click that hit no control arrives here with an empty name and takes the same path as a control
// without a binding.
mouse_handler::command_pair mouse_handler::bindings(std::string const& control) const
{
    auto const found = control_bindings_.find(control);
    return found != control_bindings_.end() ? found->second : command_pair{none, none};
}

int mouse_handler::button_state(int button) const
{
    // The sign is tested before the cast, because a negative index turned into size_t becomes a
    // huge number.
    return button >= 0 && static_cast<std::size_t>(button) < button_states_.size()
               ? button_states_[static_cast<std::size_t>(button)]
               : 0;
}

// A press outside free flight posts nothing itself, it just asks for the pick. A release has two
// outcomes: if the pick has filled the button's slot, that command is closed; otherwise a pending
// pick is marked as let go, and a drag or a view turn is ended.
void mouse_handler::button(int button, int action)
{
    if (button >= 0 && static_cast<std::size_t>(button) < button_states_.size())
    {
        // Recorded ahead of the mode checks, so button_state stays right in hidden-cursor mode and
        // free flight too.
        button_states_[static_cast<std::size_t>(button)] = action;
    }
    if (!Global.cab_control_mouse_mode)
    {
        return;
    }
    if (freefly)
    {
        // the camera is away from the cab: a left click is meant for the scenery, the right button turns the view
        if (button == 0 && action == command_press && current_renderer)
        {
            // The lambda captures nothing, so a late answer does not depend on this handler still
            // existing, unlike the control pick further down.
            current_renderer->request_node_pick([](scene::basic_node* node) { mouse_hooks::click_scenery(node); });
        }
        if (button == 1)
        {
            // Assigning the comparison covers both directions: a press starts the turn and the
            // release stops it. The turning itself is done by move.
            view_turning_ = action == command_press;
        }
        return;
    }

    // A reference, so that clearing it below clears the member. Button 0 has the left slot and all
    // other buttons share the right one.
    command_id& slot = held_slot(button);
    if (action != command_release)
    {
        // Must be set before the request: an answer that finds it false is treated as a click
        // already over, which is pressed and released at once instead of held.
        pick_pending_ = true;
        if (current_renderer)
        {
            // The lambda keeps this until the renderer answers, so the handler has to outlive its
            // outstanding picks. Button and action are copied, because by then other events may
            // have arrived.
            current_renderer->request_control_pick([this, button, action](TSubModel* control, glm::vec2 position)
                                                   { on_control_pick(control, position, button, action); });
        }
        return;
    }

    if (slot != none)
    {
        // The slot holds the command that was really posted, shift variant included, so the
        // release matches its press even if shift has been let go since.
        post(slot, command_release);
        slot = none;
        tracking_ = false;
        return;
    }
    // Reached when the slot is empty, for instance because the button was let go before the
    // answer. Clearing the flag tells on_control_pick not to leave the command held.
    pick_pending_ = false;
    // Levers do not occupy the held slot, which is why a drag's release gets past the early return
    // above.
    if (button == 0 && drag_.command != none)
    {
        // a lever that could not be set was left alone, and so was the cursor
        if (drag_.range > 0.0)
        {
            post(drag_.command, command_release);
            cursor_->set_cursor_pos(drag_.saved_x, drag_.saved_y);
            cursor_->set_cursor_mode(GLFW_CURSOR_NORMAL);
        }
        // Cleared for an inert drag as well, so nothing of it remains for the next release.
        drag_.command = none;
    }
    if (button == 1)
    {
        view_turning_ = false;
    }
    tracking_ = false;
}

// Order matters here: the shift variant is chosen first, then levers are split off, then tracking
// is decided, and the command is posted last. Each step works on the slot the previous one left.
void mouse_handler::on_control_pick(TSubModel* control, glm::vec2 position, int button, int action)
{
    // false when the button was let go before the answer came
    bool const held = std::exchange(pick_pending_, false);

    // Comes before the binding lookup, so a control that has no command bound, such as a screen,
    // still receives the touch.
    if (button == 0 && control != nullptr)
    {
        mouse_hooks::touch_screen(control, position);
    }
    // May be null when there is no player vehicle. The name then stays empty and the click is
    // treated as one on an unbound place.
    player_cab* const cab = player_train();
    std::string const name = control != nullptr && cab != nullptr ? cab->control_name(control) : std::string();
    auto const [left, right] = bindings(name);

    command_id& slot = held_slot(button);
    // Overwrites the slot even with none, so a pick over an unbound place leaves nothing to
    // repeat.
    slot = button == 0 ? left : right;
    if (slot == none)
    {
        // the right button over a place without a right-button command turns the view while it is held
        if (button == 1 && held)
        {
            // A right click already over must not get here, as its release has passed and nothing
            // would stop the turn.
            view_turning_ = true;
        }
        return;
    }
    if (Global.shift_state)
    {
        // The fast variants are not in tracked_commands. A shift click on "shuntmodepower:"
        // therefore posts secondcontrollerincreasefast and repeats at the plain interval, whereas
        // without shift the cursor's distance sets the pace.
        slot = fast_variant(slot);
    }
    if (listed(lever_commands, slot))
    {
        // a lever follows the cursor while the button is held; a click already over sets nothing
        command_id const lever = std::exchange(slot, none);
        if (held)
        {
            start_drag(lever);
        }
        return;
    }
    if (listed(tracked_commands, slot) && held)
    {
        // The last known cursor position serves as the origin from which poll measures the
        // distance.
        tracking_x_ = last_x_;
        tracking_y_ = last_y_;
        tracking_ = true;
    }
    post(slot, action);
    if (!held)
    {
        // A quick click still has to produce a full press and release. The release event has
        // already gone by, so both are posted here, and the slot is emptied to keep poll from
        // repeating the command.
        post(slot, command_release);
        slot = none;
    }
    // the first repeat comes 0.25 s plus one repeat interval after the answer
    repeat_accumulator_ = -0.25;
}

// Works in two stages. First the lever's value and range are read from the vehicle, and any return
// on the way leaves the drag inert. Then the cursor is saved, captured and put where move would
// compute the same value, so that grabbing a lever does not shift it.
void mouse_handler::start_drag(command_id command)
{
    // Resets range to 0, the state that marks a drag as inert. It becomes positive once the lever
    // has proved settable.
    drag_ = mouse_slider_drag{};
    drag_.command = command;

    player_cab* const cab = player_train();
    if (cab == nullptr)
    {
        return;
    }
    // Brake handles belong to the vehicle the player sits in, while the controllers act on the
    // controlled one, which can be a different vehicle.
    bool const brake = command == command_named("independentbrakeset") || command == command_named("trainbrakeset");
    auto const vehicle = brake ? cab->occupied_vehicle() : cab->controlled_vehicle();
    if (!vehicle)
    {
        return;
    }
    // When the flag is set, the second controller's steps extend the main one: with 10 main and 4
    // second positions the lever has 14 steps, and main 10 with second 2 counts as step 12.
    int const main_positions = vehicle->main_controller_positions +
                               (vehicle->second_positions_in_main ? vehicle->second_controller_positions : 0);
    int const main_position = vehicle->main_controller_position +
                              (vehicle->second_positions_in_main ? vehicle->second_controller_position : 0);

    // without a vehicle, for a lever without positions, and for a brake handle whose notches coincide the lever
    // cannot be set by travel: the drag stays inert (range 0), posts nothing and leaves the cursor alone
    switch (command)
    {
    case command_named("jointcontrollerset"):
    {
        auto const occupied = cab->occupied_vehicle();
        // The joint lever also needs the occupied vehicle for its brake half. The test on
        // main_positions prevents a division by zero.
        if (!occupied || main_positions <= 0)
        {
            return;
        }
        // The upper half of the travel is power and the lower half is brake, with 0.5 as neutral.
        // Step 5 of 10 without brake gives 0.25 + 0.5 = 0.75, and full brake without power gives
        // 0.
        drag_.value = 0.5 * main_position / main_positions + 0.5 - 0.5 * occupied->independent_brake_position;
        drag_.range = 1.0;
        drag_.continuous = true;
        break;
    }
    case command_named("mastercontrollerset"):
        if (main_positions <= 0)
        {
            return;
        }
        drag_.value = main_position;
        drag_.range = main_positions;
        break;
    case command_named("secondcontrollerset"):
        if (vehicle->second_controller_positions <= 0)
        {
            return;
        }
        drag_.value = vehicle->second_controller_position;
        drag_.range = vehicle->second_controller_positions;
        // Step 0 sits at the top of the track, so pulling the cursor down raises the position.
        drag_.reversed = true;
        break;
    case command_named("independentbrakeset"):
        drag_.value = vehicle->independent_brake_position;
        drag_.range = 1.0;
        drag_.continuous = true;
        drag_.reversed = true;
        break;
    case command_named("trainbrakeset"):
    {
        double const span = vehicle->train_brake_notch1 - vehicle->train_brake_notch0;
        // Zero is caught by the first test and NaN or infinity by the second. Either would spoil
        // the division below.
        if (!(span != 0.0) || !std::isfinite(span))
        {
            return;
        }
        // Maps the handle's range between the two notches to 0 to 1. With notches at -1 and 5, a
        // handle at 2 gives 3 / 6 = 0.5.
        drag_.value = (vehicle->train_brake_position - vehicle->train_brake_notch0) / span;
        drag_.range = 1.0;
        drag_.continuous = true;
        drag_.reversed = true;
        break;
    }
    default:
        return;
    }

    // Saved after the last early return and before the cursor is moved. An inert drag leaves these
    // at zero, which is why button restores the cursor just for a positive range.
    drag_.saved_x = Global.cursor_position[0];
    drag_.saved_y = Global.cursor_position[1];
    // In this mode GLFW hides the cursor and reports a virtual position not bound by the window
    // edges, so a drag can run past the track; move clamps it.
    cursor_->set_cursor_mode(GLFW_CURSOR_DISABLED);

    // the cursor goes to the lever's place on the track: a stepped lever to the middle of its step's band
    double const height = Global.height;
    double const track = track_height * height;
    double value = drag_.value;
    if (drag_.reversed)
    {
        // Mirrors the value about its range, and move applies the same formula to get back. A
        // brake at 0.25 is placed at 0.75 of the track, which is y = 350 in a window 1000 pixels
        // high.
        value = (drag_.continuous ? 1.0 : drag_.range) - value;
    }
    double y = track_bottom * height - value * track;
    if (!drag_.continuous)
    {
        double const band = track / drag_.range;
        // Half a band keeps the cursor off the step boundaries, where a tiny movement would change
        // the step. With 10 steps in 1000 pixels a band is 60, so step 3 lands on y = 590, and
        // move reads it back as floor(3.5) = 3. Step 10 lands above the track, at y = 170.
        y = track_bottom * height - value * band - 0.5 * band;
    }
    // horizontally the cursor goes to the window height in pixels
    cursor_->set_cursor_pos(height, y);
}

bool mouse_handler::drag_usable() const
{
    // The height check protects the division in move when the window has no height, as a minimized
    // one may report.
    return drag_.command != none && drag_.range > 0.0 && Global.height > 0;
}

// A drag and a view turn are independent and can both act on one event, for instance with both
// buttons held.
void mouse_handler::move(double x, double y)
{
    if (!Global.cab_control_mouse_mode)
    {
        // the cursor is put back to (0, 0) before every event: the position is the movement
        post(viewturn, command_press, x, y);
        return;
    }
    if (drag_usable())
    {
        double const height = Global.height;
        // the travel up the track, 0 at its bottom and 1 at its top
        double const travel = std::clamp((track_bottom * height - y) / (track_height * height), 0.0, 1.0);
        // The floor gives each step a band of equal height, except the highest number, which needs
        // a travel of exactly 1. The clamp makes that reachable by moving to the top of the track
        // or beyond.
        double value = drag_.continuous ? travel : std::floor(travel * drag_.range);
        if (drag_.reversed)
        {
            value = (drag_.continuous ? 1.0 : drag_.range) - value;
        }
        // Sent for every cursor event, even if the value is unchanged. The value is absolute, so a
        // repeated one asks for the same position again.
        post(drag_.command, command_press, value, 0.0);
    }
    if (view_turning_)
    {
        // Needs the previous position, so it has to run before last_x_ and last_y_ are updated.
        post(viewturn, command_press, x - last_x_, y - last_y_);
    }
    // Kept up to date while no button is held too, because the next pick takes its tracking origin
    // from here and the next view turn its first difference.
    last_x_ = x;
    last_y_ = y;
}

// One accumulator serves both slots, so a new command in either restarts the initial delay for
// both. With nothing held the loop still runs the time down, which keeps it from piling up.
void mouse_handler::poll()
{
    repeat_accumulator_ += timer_real_delta();

    double interval = repeat_interval_;
    if (tracking_)
    {
        double const distance = std::hypot(last_x_ - tracking_x_, last_y_ - tracking_y_);
        double const travel = 2.0 * distance / std::max(static_cast<double>(Global.height), 1.0);
        // Half the window height away gives the plain interval, the full height halves it and a
        // quarter doubles it. The floor of 0.15 slows repeats to at most about 6.7 times the
        // interval and avoids dividing by zero when the cursor has not moved.
        interval /= std::max(travel, 0.15);
    }
    // A long frame posts several repeats and the remainder is carried over, so the rate does not
    // depend on the frame rate: 0.1 s at an interval of 0.04 gives two repeats and leaves 0.02.
    while (repeat_accumulator_ > interval)
    {
        post(left_held_, command_repeat);
        post(right_held_, command_repeat);
        repeat_accumulator_ -= interval;
    }
}

void mouse_handler::scroll(double yoffset)
{
    if (Global.ctrl_state)
    {
        // zoom by the wheel, evenly per second whatever the frame rate
        double const frame_ms = stopwatches::mainloop_total.accumulator / 20.0;
        double fieldofview = Global.fieldofview;
        // Guards the division. At 16 ms a frame, one wheel step changes the field of view by 20 /
        // 16 = 1.25, and at 32 ms by half as much.
        if (frame_ms > 0.0)
        {
            fieldofview -= 20.0 * yoffset / frame_ms;
        }
        else if (yoffset != 0.0)
        {
            // no frame time to scale by: the step goes as far as it can
            fieldofview = yoffset > 0.0 ? 15.0 : 75.0;
        }
        // The clamp is needed because a very short frame makes the step large: at 0.1 ms it would
        // be 200.
        Global.fieldofview = static_cast<float>(std::clamp(fieldofview, 15.0, 75.0));
        return;
    }
    command_id command = yoffset > 0.0 ? wheel_up_ : wheel_down_;
    if (Global.shift_state)
    {
        command = fast_variant(command);
    }
    // Posts a single press and leaves the held slots alone, so a wheel step is not repeated by
    // poll.
    post(command, command_press);
}
