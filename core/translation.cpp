/*
 * Reads gettext entries into m_strings and answers text lookups from it, falling back on the
 * caller's English text when there is no entry. load runs parse_po until the stream ends;
 * lookup_cstr and lookup then search by text, or by address through m_remembered, and
 * lookup_format adds a check that the printf conversions agree. Names of cab controls and
 * couplings first go through fixed tables to an English text and then through the same lookup.
 * Remembered answers, misses included, are not renewed, so the table has to be filled before the
 * first remembered lookup.
 */
#include "core/translation.h"

#include <algorithm>
#include <fstream>
#include <initializer_list>
#include <istream>
#include <utility>

#include "core/coupling_flags.h"
#include "core/globals.h"
#include "core/log.h"
#include "core/utilities.h"

namespace
{

// Joins the context and the message of an entry that has a context.
constexpr char context_separator = '\x1D';

// Appends the text between the double quotes of a .po line, with its escapes
// resolved; what stands outside the quotes (keyword, blanks, a carriage
// return) is dropped.
void append_quoted(std::string const& Line, std::string& Text)
{
    // Text is only appended to, so the continuation lines of an entry, which begin with a quote,
    // extend the part that its keyword line started.
    bool inside = false;
    for (std::size_t i = 0; i < Line.size(); ++i)
    {
        char const c = Line[i];
        if (c == '"')
        {
            inside = !inside;
            continue;
        }
        if (!inside)
        {
            continue;
        }
        if (c != '\\')
        {
            Text.push_back(c);
            continue;
        }
        // Stepping past the backslash here keeps an escaped quote away from the test above, so it
        // does not end the quoted text. A lone backslash at the end of the line adds nothing.
        if (++i == Line.size())
        {
            break;
        }
        switch (Line[i])
        {
        case '"':
        case '\'':
        case '?':
        case '\\':
            Text.push_back(Line[i]);
            break;
        case 'n':
            Text.push_back('\n');
            break;
        case 'r':
            Text.push_back('\r');
            break;
        case 't':
            Text.push_back('\t');
            break;
        case 'x':
        {
            // exactly the next two characters, as hex digits; an escape cut
            // short by the end of the line, or with other characters, gives nothing
            int const high = (i + 1 < Line.size()) ? hex_digit_value(Line[i + 1]) : -1;
            int const low = (i + 2 < Line.size()) ? hex_digit_value(Line[i + 2]) : -1;
            if (high >= 0 && low >= 0)
            {
                // For the digits 1 and D this is 1 * 16 + 13 = 29, a single byte.
                Text.push_back(static_cast<char>(high * 16 + low));
            }
            // Leaves i on the second digit, or on the last character of a short line, so that the
            // loop's own increment goes on just behind the escape.
            i = std::min(i + 2, Line.size() - 1);
            break;
        }
        default:
            // an unknown escape gives nothing
            break;
        }
    }
}

// One English label and the controls that share it. cab_control_label_table turns these rows round
// into a map from control name to label, so a new control only needs its name added to a row here.
struct control_label
{
    char const* label;
    std::initializer_list<char const*> controls;
};

// The English labels of the clickable cab controls, each with the names of the
// controls that carry it.
control_label const control_labels[] = {
    {"master controller", {"mainctrl:", "jointctrl:"}},
    {"second controller", {"scndctrl:"}},
    {"shunt mode power", {"shuntmodepower:"}},
    {"cruise control", {"tempomat_sw:", "tempomatoff_sw:"}},
    {"cruise control (speed)",
     {"speedinc_bt:", "speeddec_bt:", "speedbutton0:", "speedbutton1:", "speedbutton2:", "speedbutton3:",
      "speedbutton4:", "speedbutton5:", "speedbutton6:", "speedbutton7:", "speedbutton8:", "speedbutton9:"}},
    {"cruise control (power)", {"speedctrlpowerinc_bt:", "speedctrlpowerdec_bt:"}},
    {"distance counter", {"distancecounter_sw:"}},
    {"reverser", {"dirkey:", "dirbackward_bt:", "dirforward_bt:", "dirneutral_bt:"}},
    {"train brake", {"brakectrl:", "universalbrake1_bt:", "universalbrake2_bt:", "universalbrake3_bt:"}},
    {"independent brake", {"localbrake:"}},
    {"manual brake", {"manualbrake:"}},
    {"emergency brake", {"alarmchain:"}},
    {"brake acting speed", {"brakeprofile_sw:"}},
    {"brake acting speed: cargo", {"brakeprofileg_sw:"}},
    {"brake acting speed: rapid", {"brakeprofiler_sw:"}},
    {"brake operation mode", {"brakeopmode_sw:"}},
    {"motor overload relay threshold", {"maxcurrent_sw:"}},
    {"water pump", {"waterpump_sw:"}},
    {"water pump breaker", {"waterpumpbreaker_sw:"}},
    {"water heater", {"waterheater_sw:"}},
    {"water heater breaker", {"waterheaterbreaker_sw:"}},
    {"water circuits link", {"watercircuitslink_sw:"}},
    {"fuel pump", {"fuelpump_sw:"}},
    {"oil pump", {"oilpump_sw:"}},
    {"motor blowers A", {"motorblowersfront_sw:"}},
    {"motor blowers B", {"motorblowersrear_sw:"}},
    {"all motor blowers", {"motorblowersalloff_sw:"}},
    {"cooling fans", {"coolingfans_sw:"}},
    {"line breaker", {"main_off_bt:", "main_on_bt:", "main_sw:"}},
    {"alerter", {"security_reset_bt:"}},
    {"shp", {"shp_reset_bt:"}},
    {"independent brake releaser", {"releaser_bt:"}},
    {"sandbox", {"sand_bt:"}},
    {"wheelspin brake", {"antislip_bt:"}},
    {"horn", {"horn_bt:"}},
    {"low tone horn", {"hornlow_bt:"}},
    {"high tone horn", {"hornhigh_bt:"}},
    {"whistle", {"whistle_bt:"}},
    {"motor overload relay reset", {"fuse_bt:"}},
    {"converter overload relay reset", {"converterfuse_bt:"}},
    {"motor connectors", {"stlinoff_bt:"}},
    {"left door (permit)", {"doorleftpermit_sw:"}},
    {"right door (permit)", {"doorrightpermit_sw:"}},
    {"door (permit)", {"doorpermitpreset_sw:"}},
    {"left door", {"door_left_sw:"}},
    {"right door", {"door_right_sw:"}},
    {"left door (open)", {"doorlefton_sw:"}},
    {"right door (open)", {"doorrighton_sw:"}},
    {"left door (close)", {"doorleftoff_sw:"}},
    {"right door (close)", {"doorrightoff_sw:"}},
    {"all doors (open)", {"doorallon_sw:"}},
    {"all doors (close)", {"dooralloff_sw:"}},
    {"doorstep", {"doorstep_sw:"}},
    {"door control mode", {"doormode_sw:"}},
    {"departure signal", {"departure_signal_bt:"}},
    {"upper headlight", {"upperlight_sw:"}},
    {"left headlight", {"leftlight_sw:"}},
    {"right headlight", {"rightlight_sw:"}},
    {"headlights dimmer", {"dimheadlights_sw:", "moderndimmer_sw:"}},
    {"left marker light", {"leftend_sw:"}},
    {"right marker light", {"rightend_sw:"}},
    {"light pattern", {"lights_sw:"}},
    {"rear upper headlight", {"rearupperlight_sw:"}},
    {"rear left headlight", {"rearleftlight_sw:"}},
    {"rear right headlight", {"rearrightlight_sw:"}},
    {"rear left marker light", {"rearleftend_sw:"}},
    {"rear right marker light", {"rearrightend_sw:"}},
    {"compressor", {"compressor_sw:"}},
    {"local compressor", {"compressorlocal_sw:"}},
    {"converter", {"converter_sw:", "converteroff_sw:"}},
    {"local converter", {"converterlocal_sw:"}},
    {"radio", {"radio_sw:"}},
    {"radio channel", {"radiochannel_sw:", "radiochannelprev_sw:", "radiochannelnext_sw:"}},
    {"radiostop test", {"radiotest_sw:"}},
    {"radiostop", {"radiostop_sw:"}},
    {"radio call 3", {"radiocall3_sw:"}},
    {"radio volume", {"radiovolume_sw:", "radiovolumenext_sw:", "radiovolumeprev_sw:"}},
    {"pantograph A", {"pantfront_sw:", "pantfrontoff_sw:"}},
    {"pantograph B", {"pantrear_sw:", "pantrearoff_sw:"}},
    {"all pantographs", {"pantalloff_sw:"}},
    {"selected pantograph", {"pantselected_sw:", "pantselectedoff_sw:", "pantselect_sw:", "pantvalves_sw:"}},
    {"all pantographs down", {"pantvalvesoff_bt:"}},
    {"selected pantographs up", {"pantvalvesupdate_bt:"}},
    {"pantograph compressor", {"pantcompressor_sw:"}},
    {"pantograph 3 way valve", {"pantcompressorvalve_sw:"}},
    {"heating", {"trainheating_sw:"}},
    {"braking indicator", {"signalling_sw:"}},
    {"door locking", {"door_signalling_sw:"}},
    {"current indicator source", {"nextcurrent_sw:"}},
    {"instrument light", {"instrumentlight_sw:"}},
    {"dashboard light", {"dashboardlight_sw:"}},
    {"timetable light", {"timetablelight_sw:"}},
    {"interior light", {"cablight_sw:"}},
    {"interior light dimmer", {"cablightdim_sw:"}},
    {"compartment lights", {"compartmentlights_sw:", "compartmentlightsoff_sw:", "compartmentlightson_sw:"}},
    {"coupling", {"couplingdisconnect_sw:"}},
    {"battery", {"battery_sw:", "batteryon_sw:", "batteryoff_sw:"}},
    {"ep brake", {"epbrake_bt:"}},
    {"relay reset", {"relayreset1_bt:", "relayreset2_bt:", "relayreset3_bt:"}},
    {"spring brake", {"springbrakeoff_bt:", "springbrakeon_bt:", "springbraketoggle_bt:"}},
    {"interactive part",
     {"universal0:", "universal1:", "universal2:", "universal3:", "universal4:", "universal5:", "universal6:",
      "universal7:", "universal8:", "universal9:"}},
    {"wipers mode selector", {"wipers_sw:"}},
};

} // namespace

// Built on the first call, so the table exists for whichever caller comes first.
translation_table& translation_table_instance()
{
    static translation_table table;
    return table;
}

void translation_table::load()
{
    auto const& language = Global.lang;
    auto const path = "lang/" + language + ".po";
    std::ifstream file;
    // the language names a file in "lang/", not a path of its own
    if (!contains_char(language, '/') && !contains_char(language, '\\') && !contains(language, ".."))
    {
        // Binary mode leaves carriage returns in the lines; parse_po and append_quoted both allow
        // for them.
        file.open(resolve_path(path), std::ios::binary);
    }
    // A refused language name ends here as well, because the stream was never opened. Lookups then
    // find no entries and give the English texts.
    if (!file.is_open())
    {
        // the texts are English already: that language needs no file
        if (language != "en")
        {
            write_log("translation: cannot open lang file: " + path, log_type::generic);
        }
        return;
    }
    // Each call takes one entry. Extra blank lines merely cost a call that stores nothing, and the
    // call that returns false has already stored the last entry.
    while (parse_po(file))
    {
    }
    write_log("translation: " + std::to_string(m_strings.size()) + " strings loaded", log_type::generic);
}

// Works as a small state machine: part points at the string that receives quoted text, a keyword
// line switches it, and other lines go on filling it. The three strings are local, so nothing
// carries over from one entry to the next.
bool translation_table::parse_po(std::istream& Input)
{
    std::string msgid;
    std::string msgstr;
    std::string msgctxt;
    std::string* part = nullptr;

    auto const store = [&]()
    {
        // An empty msgid marks the header of a .po file and an empty msgstr a text not yet
        // translated. Neither is stored, which makes the lookups fall back on English.
        if (msgid.empty() || msgstr.empty())
        {
            return;
        }
        // Context "door" with msgid "open" is stored as "door", the separator byte, "open". A
        // lookup of plain "open" does not find it; the caller has to pass the joined text.
        auto key = msgctxt.empty() ? msgid : msgctxt + context_separator + msgid;
        // The first entry for a key wins and later duplicates are dropped. A stored translation is
        // thus never replaced, and since unordered_map keeps its elements in place when it grows,
        // pointers held in m_remembered stay valid.
        m_strings.try_emplace(std::move(key), std::move(msgstr));
    };

    std::string line;
    while (std::getline(Input, line))
    {
        // Comment lines are passed over before the end-of-entry test, so one in the middle of an
        // entry does not end it, and obsolete entries written as "#~" lines are ignored.
        if (!line.empty() && line.front() == '#')
        {
            continue;
        }
        if (line.starts_with("msgid"))
        {
            part = &msgid;
        }
        else if (line.starts_with("msgstr"))
        {
            part = &msgstr;
        }
        else if (line.starts_with("msgctxt"))
        {
            part = &msgctxt;
        }
        // Fewer than two characters means a blank line, or the lone carriage return left of one in
        // a file with CRLF line ends. A longer line before any keyword also ends the call, but
        // then msgid is still empty and nothing is stored.
        if (line.size() < 2 || part == nullptr)
        {
            store();
            return true;
        }
        append_quoted(line, *part);
    }
    // the last entry of a file counts also without a blank line after it
    store();
    return false;
}

char const* translation_table::lookup_cstr(char const* Text, bool Remember)
{
    if (Text == nullptr)
    {
        return Text;
    }
    if (Remember)
    {
        // The address is the key, so a known text is answered without hashing its characters.
        // Misses are remembered too, which saves the search for untranslated texts.
        if (auto const known = m_remembered.find(Text); known != m_remembered.end())
        {
            return known->second != nullptr ? known->second->c_str() : Text;
        }
    }
    // The string_view goes through the transparent hash and comparison of m_strings, so no
    // std::string is built for the search.
    auto const found = m_strings.find(std::string_view(Text));
    std::string const* answer = (found != m_strings.end()) ? &found->second : nullptr;
    if (Remember)
    {
        // A buffer remembered here and later refilled with another text would still get the answer
        // for its first text.
        m_remembered.emplace(Text, answer);
    }
    return answer != nullptr ? answer->c_str() : Text;
}

// The result refers to a stored translation or to Text itself. Without a translation it therefore
// lives only as long as the caller's string, so a reference obtained for a temporary must not be
// kept.
std::string const& translation_table::lookup(std::string const& Text, bool Remember)
{
    if (Remember)
    {
        // The key is the address of the string object, not of its characters, so entries made by
        // lookup_cstr for the same text are not shared.
        if (auto const known = m_remembered.find(&Text); known != m_remembered.end())
        {
            return known->second != nullptr ? *known->second : Text;
        }
    }
    auto const found = m_strings.find(Text);
    std::string const* answer = (found != m_strings.end()) ? &found->second : nullptr;
    if (Remember)
    {
        m_remembered.emplace(&Text, answer);
    }
    return answer != nullptr ? *answer : Text;
}

char const* translation_table::lookup_format(char const* Format, bool Remember)
{
    char const* translated = lookup_cstr(Format, Remember);
    // Comparing pointers is enough, as lookup_cstr hands back the very pointer it was given when
    // it has no translation. A null format leaves here too.
    if (translated == Format || Format == nullptr)
    {
        return translated;
    }
    // The conversions are compared as written and in order: "%d of %s" against "%s: %d" is
    // refused, and so is "%.1f" against "%.2f". The comparison runs on each call, also for a
    // remembered translation.
    if (format_conversions(translated) == format_conversions(Format))
    {
        return translated;
    }
    // insert reports true only for a format not yet in the set, which limits the log to one line
    // however often the text is drawn.
    if (m_refused.insert(Format).second)
    {
        write_log(std::string("translation: \"") + translated + "\" takes other values than \"" + Format +
                  "\"; the English text is shown");
    }
    return Format;
}

// Collects the conversions from left to right: "%5.1f km, %d%%" gives "%5.1f" and "%d".
std::vector<std::string> format_conversions(std::string_view Format)
{
    std::vector<std::string> conversions;
    for (std::size_t i = Format.find('%'); i != std::string_view::npos; i = Format.find('%', i))
    {
        // Both characters are skipped together, otherwise the second would be taken for the start
        // of a conversion: "%%d" holds none.
        if (i + 1 < Format.size() && Format[i + 1] == '%')
        {
            i += 2;
            continue;
        }
        // flags, width, precision and length up to the conversion letter
        std::size_t end = i + 1;
        // A "*" stays part of the conversion, so "%*d", which takes an extra argument, differs
        // from "%d". The blank is a flag as well: "100 % done" yields "% d".
        while (end < Format.size() && std::string_view("-+ #0123456789.*hlLqjzt'").find(Format[end]) != std::string_view::npos)
        {
            ++end;
        }
        // Takes in the conversion letter. The limit covers a format that breaks off early: "50%"
        // gives the conversion "%" alone.
        end = std::min(end + 1, Format.size());
        conversions.emplace_back(Format.substr(i, end - i));
        i = end;
    }
    return conversions;
}

std::unordered_map<std::string, std::string> const& cab_control_label_table()
{
    static std::unordered_map<std::string, std::string> const labels = []()
    {
        std::unordered_map<std::string, std::string> table;
        for (auto const& entry : control_labels)
        {
            for (auto const* control : entry.controls)
            {
                // emplace keeps the first label if a control name is listed twice, so the order of
                // control_labels decides.
                table.emplace(control, entry.label);
            }
        }
        return table;
    }();
    return labels;
}

// Goes from control name to English label to translation: "speedbutton7:" gives "cruise control
// (speed)", or its translation if the table has one. The name has to match exactly, colon
// included.
std::string translation_table::cab_control_label(std::string const& Control)
{
    if (Control.empty())
    {
        return {};
    }
    auto const& labels = cab_control_label_table();
    auto const found = labels.find(Control);
    if (found == labels.end())
    {
        return {};
    }
    return lookup(found->second, false);
}

// The value is looked up as a whole and not taken apart into bits, so a mask that is not itself a
// key gives "unknown".
std::string const& coupling_type_name(std::uint32_t Bit)
{
    static std::unordered_map<std::uint32_t, std::string> const names{
        {coupling_faux, "faux"},
        {coupling_coupler, "coupler"},
        {coupling_brakehose, "brake hose"},
        {coupling_control, "control"},
        {coupling_highvoltage, "high voltage"},
        {coupling_gangway, "gangway"},
        {coupling_mainhose, "main hose"},
        {coupling_heating, "heating"},
        {coupling_permanent, "permanent"},
        {coupling_power24v, "power 24V"},
        {coupling_power110v, "power 110V"},
        {coupling_power3x400v, "power 3x400V"},
    };
    // Static like the names above, because lookup may return a reference to its own argument; a
    // local string would be gone by the time the caller reads it.
    static std::string const unknown = "unknown";
    auto const found = names.find(Bit);
    return translation_table_instance().lookup(found != names.end() ? found->second : unknown, false);
}
