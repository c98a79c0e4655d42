/*
 * Maps text keys to array indexes through two fixed, ordered lists, one for gauges and one for
 * lamps. One linear search serves both; it is constexpr, so it can work on text known only at run
 * time as well as inside the compiler. Two consteval wrappers use the second way: code such as
 * cab::gauge("lvoltage:") becomes a constant index, and a misspelt name stops the build. The
 * position in a list is the whole link between a name and its member, so reordering a list changes
 * what the moved keys refer to.
 */
#pragma once

// The keys of a cab definition that name the cab's own gauges, controls and lamps, in the order of the cab object's
// members: the gauge or lamp of a key is the member at the key's place. The seconds, minutes and hours hands of the
// analogue clock come first; the minutes and hours hands have no key of their own (they are set up by "clock:").

#include <array>
#include <cstddef>
#include <string_view>

namespace cab
{

// The count is part of the type and has to follow the entries: one entry too many does not
// compile, while one too few leaves an empty string_view at the end, which an empty key would then
// match. Indexes start at 0, so "clock_seconds:" is 0, "jointctrl:" is 3 and "dirkey:" is 6. A key
// inserted in the middle moves the ones after it by one, and the cab object's members have to move
// with it.
inline constexpr std::array<std::string_view, 193> gauge_keys{{
    "clock_seconds:", "clock_minutes", "clock_hours", "jointctrl:", "mainctrl:", "scndctrl:", "dirkey:",
    "brakectrl:", "localbrake:", "alarmchain:", "brakeprofile_sw:", "brakeprofileg_sw:", "brakeprofiler_sw:",
    "brakeopmode_sw:", "maxcurrent_sw:", "main_off_bt:", "main_on_bt:", "security_reset_bt:", "shp_reset_bt:",
    "releaser_bt:", "springbrakeon_bt:", "springbrakeoff_bt:", "universalbrake1_bt:", "universalbrake2_bt:",
    "universalbrake3_bt:", "epbrake_bt:", "sand_bt:", "autosandallow_sw:", "antislip_bt:", "horn_bt:",
    "hornlow_bt:", "hornhigh_bt:", "whistle_bt:", "helper_bt:", "fuse_bt:", "converterfuse_bt:", "stlinoff_bt:",
    "doorpermitpreset_sw:", "door_left_sw:", "door_right_sw:", "doorlefton_sw:", "doorrighton_sw:",
    "doorleftoff_sw:", "doorrightoff_sw:", "doorallon_sw:", "departure_signal_bt:", "upperlight_sw:",
    "leftlight_sw:", "rightlight_sw:", "dimheadlights_sw:", "leftend_sw:", "rightend_sw:", "lights_sw:",
    "moderndimmer_sw:", "rearupperlight_sw:", "rearleftlight_sw:", "rearrightlight_sw:", "rearleftend_sw:",
    "rearrightend_sw:", "compressor_sw:", "compressorlocal_sw:", "compressorlist_sw:", "converter_sw:",
    "converterlocal_sw:", "converteroff_sw:", "main_sw:", "waterpumpbreaker_sw:", "waterpump_sw:",
    "waterheaterbreaker_sw:", "waterheater_sw:", "water1tempb:", "watercircuitslink_sw:", "fuelpump_sw:",
    "oilpump_sw:", "oilpressb:", "motorblowersfront_sw:", "motorblowersrear_sw:", "motorblowersalloff_sw:",
    "radiochannel_sw:", "radiochannelprev_sw:", "radiochannelnext_sw:", "radiostop_sw:", "radiotest_sw:",
    "radiocall3_sw:", "radiovolume_sw:", "radiovolumeprev_sw:", "radiovolumenext_sw:", "pantalloff_sw:",
    "pantselected_sw:", "pantselectedoff_sw:", "pantvalves_sw:", "pantcompressor_sw:", "pantcompressorvalve_sw:",
    "trainheating_sw:", "signalling_sw:", "door_signalling_sw:", "nextcurrent_sw:", "instrumentlight_sw:",
    "dashboardlight_sw:", "timetablelight_sw:", "cablightdim_sw:", "compartmentlights_sw:",
    "compartmentlightson_sw:", "compartmentlightsoff_sw:", "battery_sw:", "batteryon_sw:", "batteryoff_sw:",
    "cabactivation_sw:", "distancecounter_sw:", "relayreset1_bt:", "relayreset2_bt:", "relayreset3_bt:",
    "universal0:", "universal1:", "universal2:", "universal3:", "universal4:", "universal5:", "universal6:",
    "universal7:", "universal8:", "universal9:", "inverterenable1_bt:", "inverterenable2_bt:",
    "inverterenable3_bt:", "inverterenable4_bt:", "inverterenable5_bt:", "inverterenable6_bt:",
    "inverterenable7_bt:", "inverterenable8_bt:", "inverterenable9_bt:", "inverterenable10_bt:",
    "inverterenable11_bt:", "inverterenable12_bt:", "inverterdisable1_bt:", "inverterdisable2_bt:",
    "inverterdisable3_bt:", "inverterdisable4_bt:", "inverterdisable5_bt:", "inverterdisable6_bt:",
    "inverterdisable7_bt:", "inverterdisable8_bt:", "inverterdisable9_bt:", "inverterdisable10_bt:",
    "inverterdisable11_bt:", "inverterdisable12_bt:", "invertertoggle1_bt:", "invertertoggle2_bt:",
    "invertertoggle3_bt:", "invertertoggle4_bt:", "invertertoggle5_bt:", "invertertoggle6_bt:",
    "invertertoggle7_bt:", "invertertoggle8_bt:", "invertertoggle9_bt:", "invertertoggle10_bt:",
    "invertertoggle11_bt:", "invertertoggle12_bt:", "pantvalvesupdate_bt:", "pantvalvesoff_bt:", "wipers_sw:",
    "tempomat_sw:", "tempomatoff_sw:", "speedinc_bt:", "speeddec_bt:", "speedctrlpowerinc_bt:",
    "speedctrlpowerdec_bt:", "speedbutton0:", "speedbutton1:", "speedbutton2:", "speedbutton3:", "speedbutton4:",
    "speedbutton5:", "speedbutton6:", "speedbutton7:", "speedbutton8:", "speedbutton9:", "doorleftpermit_sw:",
    "doorrightpermit_sw:", "dooralloff_sw:", "doorstep_sw:", "dirforward_bt:", "dirneutral_bt:", "dirbackward_bt:",
    "mainctrlact:", "hvbcurrent1:", "hvbcurrent2:", "hvbcurrent3:", "hvbcurrent:", "evoltage:", "lvoltage:",
    "maingearstatus:", "ignitionkey:",
}};

// The same rules of order and count hold here: "i-maxft:" is 0, "i-radio:" is 2 and
// "i-manual_brake:" is 5. Lamp and gauge indexes are both plain std::size_t, so the compiler does
// not notice a lamp index used on the gauges; the prefix "i-" keeps the names apart, not the
// numbers.
inline constexpr std::array<std::string_view, 101> lamp_keys{{
    "i-maxft:", "i-maxftt:", "i-radio:", "i-radiomessage:", "i-radiostop:", "i-manual_brake:", "i-door_blocked:",
    "i-door_blockedoff:", "i-slippery:", "i-contactors:", "i-conv_ovld:", "i-converter:", "i-converteroff:",
    "i-converterb:", "i-converterboff:", "i-diff_relay:", "i-diff_relay2:", "i-motor_ovld:", "i-train_controll:",
    "i-brake_delay_r:", "i-mainbreaker:", "i-mainbreakerb:", "i-mainbreakeroff:", "i-mainbreakerboff:",
    "i-mainbreakerready:", "i-mainbreakerblinking:", "i-vent_ovld:", "i-comp_ovld:", "i-resistors:",
    "i-no_resistors:", "i-no_resistors_b:", "i-highcurrent:", "i-vent_trim:", "i-motorblowers:", "i-coolingfans:",
    "i-tempomat:", "i-distancecounter:", "i-trainheating:", "i-security_aware:", "i-security_cabsignal:",
    "i-security_aware_cabsignal:", "i-door_left:", "i-door_right:", "i-departure_signal:", "i-reserve:", "i-scnd:",
    "i-scnd1:", "i-scnd2:", "i-scnd3:", "i-scnd4:", "i-braking:", "i-brakingoff:", "i-dynamicbrake:",
    "i-brakeprofileg:", "i-brakeprofilep:", "i-brakeprofiler:", "i-springbrakeactive:", "i-springbrakeinactive:",
    "i-braking-ezt:", "i-braking-ezt2:", "i-compressor:", "i-compressorb:", "i-compressoroff:", "i-compressorboff:",
    "i-fuelpumpoff:", "i-voltbrake:", "i-resistorsb:", "i-contactorsb:", "i-conv_ovldb:", "i-hvoltageb:",
    "i-malfunction:", "i-malfunctionb:", "i-forward:", "i-backward:", "i-neutral:", "i-upperlight:", "i-leftlight:",
    "i-rightlight:", "i-leftend:", "i-rightend:", "i-rearupperlight:", "i-rearleftlight:", "i-rearrightlight:",
    "i-rearleftend:", "i-rearrightend:", "i-dashboardlight:", "i-timetablelight:", "i-universal0:", "i-universal1:",
    "i-universal2:", "i-universal3:", "i-universal4:", "i-universal5:", "i-universal6:", "i-universal7:",
    "i-universal8:", "i-universal9:", "i-cabactived:", "i-aklvents:", "i-compressorany:", "i-edenabled",
}};

// The place of a key in a key list; the list's size when the key is not in it.
template <std::size_t Size>
constexpr std::size_t key_index(std::array<std::string_view, Size> const& Keys, std::string_view Key)
{
    // The walk starts at the front and leaves at the first match, so if a key stood in a list
    // twice, its later place could not be found.
    for (std::size_t i = 0; i < Size; ++i)
    {
        // The whole text counts, letter case and closing colon included: "mainctrl:" gives 4,
        // while "mainctrl" runs through to the end of the list.
        if (Keys[i] == Key)
        {
            return i;
        }
    }
    // This is one past the last valid index (193 for the gauges, 101 for the lamps), so a caller
    // has to compare it with the size before using it as an index.
    return Size;
}

// The member index of a gauge or lamp key that the code names; a key that is not in the list does not compile.
consteval std::size_t gauge(std::string_view Key)
{
    std::size_t const index = key_index(gauge_keys, Key);
    if (index == gauge_keys.size())
    {
        // Nothing is thrown at run time: a consteval call has to be a constant expression, and
        // reaching a throw makes it none, so the compiler rejects the call.
        throw "not a gauge key";
    }
    return index;
}
// Works as gauge does, on the lamp list. The argument has to be known to the compiler; a key read
// from a text has to go through key_index instead.
consteval std::size_t lamp(std::string_view Key)
{
    std::size_t const index = key_index(lamp_keys, Key);
    if (index == lamp_keys.size())
    {
        throw "not a lamp key";
    }
    return index;
}

} // namespace cab
