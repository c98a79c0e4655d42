/*
 * Turns key events into posted commands through a table of command to key, filled from built-in
 * defaults and, in the driving mode, from the binding file over them. Editing and saving work on
 * that table, while events and hints use a reversed lookup from key value to command, so the
 * lookup has to be rebuilt after the table changes. Events for movement keys only record their
 * state, and the frame poll reads that state and posts the camera movement. Key states and
 * modifiers are held once for the whole program, while bindings and the last posted movement
 * belong to each object.
 */
#include "application/keyboard_input.h"

#include "application/command_queue.h"
#include "core/globals.h"
#include "core/log.h"
#include "core/parser.h"
#include "core/replace_file.h"
#include "core/utilities.h"

#include <algorithm>
#include <fstream>
#include <string_view>

namespace
{

// One row serves both directions: name to code when bindings are read, code to name when they are
// saved or shown. The names view string literals, so they stay valid for the whole run.
struct named_key
{
    int code;
    std::string_view name;
};

// clang-format off
constexpr named_key named_keys[] = {
    {48, "0"}, {49, "1"}, {50, "2"}, {51, "3"}, {52, "4"}, {53, "5"}, {54, "6"}, {55, "7"}, {56, "8"}, {57, "9"},
    {65, "a"}, {66, "b"}, {67, "c"}, {68, "d"}, {69, "e"}, {70, "f"}, {71, "g"}, {72, "h"}, {73, "i"}, {74, "j"},
    {75, "k"}, {76, "l"}, {77, "m"}, {78, "n"}, {79, "o"}, {80, "p"}, {81, "q"}, {82, "r"}, {83, "s"}, {84, "t"},
    {85, "u"}, {86, "v"}, {87, "w"}, {88, "x"}, {89, "y"}, {90, "z"},
    {45, "-"}, {61, "="}, {91, "["}, {93, "]"}, {92, "\\"}, {59, ";"}, {39, "'"}, {44, ","}, {46, "."}, {47, "/"},
    {32, "space"},
    {256, "esc"}, {257, "enter"}, {258, "tab"}, {259, "backspace"}, {260, "insert"}, {261, "delete"},
    {262, "right"}, {263, "left"}, {264, "down"}, {265, "up"}, {266, "page_up"}, {267, "page_down"},
    {268, "home"}, {269, "end"}, {284, "pause"},
    {290, "f1"}, {291, "f2"}, {292, "f3"}, {293, "f4"}, {294, "f5"}, {295, "f6"}, {296, "f7"}, {297, "f8"},
    {298, "f9"}, {299, "f10"}, {300, "f11"}, {301, "f12"},
    {320, "num_0"}, {321, "num_1"}, {322, "num_2"}, {323, "num_3"}, {324, "num_4"}, {325, "num_5"},
    {326, "num_6"}, {327, "num_7"}, {328, "num_8"}, {329, "num_9"},
    {330, "num_."}, {331, "num_/"}, {332, "num_*"}, {333, "num_-"}, {334, "num_+"}, {335, "num_enter"},
};
// clang-format on

// The code of a named key, resolved while compiling; a name without a key does not compile.
consteval binding_value key(std::string_view name)
{
    // The table is searched from the top, so "q" gives 81 and binding_shift | key("q") becomes
    // 65536 + 81 = 65617.
    for (auto const& entry : named_keys)
    {
        if (entry.name == name)
        {
            return entry.code;
        }
    }
    // Reaching a throw ends constant evaluation, which is what turns a mistyped name in the
    // default tables into a compile error.
    throw "no such key";
}

// The name-to-code side of the table, built on the first call and kept afterwards. Being a local
// static, it is ready even when a caller runs during static initialisation.
std::unordered_map<std::string, int> const& key_codes()
{
    static const std::unordered_map<std::string, int> codes = []
    {
        std::unordered_map<std::string, int> result;
        for (auto const& [code, name] : named_keys)
        {
            result.emplace(name, code);
        }
        return result;
    }();
    return codes;
}

// Shared by every keyboard input: the last action of each key, and the modifier keys held.
std::array<int, key_code::last + 1> key_states{};
bool shift_held = false;
bool ctrl_held = false;
bool alt_held = false;

// The order has to match the movement enum below: rebuild_lookup fills movement_keys_ by position
// in this array and poll reads it back by enumerator. Swapping two entries in one place alone
// would swap two camera directions.
constexpr std::array<command_id, 6> movement_commands{
    command_named("moveforward"), command_named("moveback"), command_named("moveleft"),
    command_named("moveright"),   command_named("moveup"),   command_named("movedown"),
};
// Indices into movement_commands and movement_keys_, counted from 0 in the same order.
enum movement
{
    forward,
    back,
    left,
    right,
    up,
    down
};

// Besides setting the held flag, key() uses this test to keep modifier bits out of a modifier's
// own event.
bool is_shift(int code)
{
    return code == key_code::left_shift || code == key_code::right_shift;
}
bool is_ctrl(int code)
{
    return code == key_code::left_control || code == key_code::right_control;
}

// A row of the built-in tables. The description defaults to an empty literal, not null, because
// add() makes a std::string of it.
struct default_binding
{
    command_id command;
    binding_value value;
    char const* description = "";
};

// clang-format off
const default_binding driver_defaults[] = {
        {command_named("aidriverenable"), binding_shift | key("q")},
        {command_named("aidriverdisable"), key("q")},
        {command_named("mastercontrollerincrease"), key("num_+")},
        {command_named("mastercontrollerincreasefast"), binding_shift | key("num_+")},
        {command_named("mastercontrollerdecrease"), key("num_-")},
        {command_named("mastercontrollerdecreasefast"), binding_shift | key("num_-")},
        {command_named("secondcontrollerincrease"), key("num_/")},
        {command_named("secondcontrollerincreasefast"), binding_shift | key("num_/")},
        {command_named("secondcontrollerdecrease"), key("num_*")},
        {command_named("secondcontrollerdecreasefast"), binding_shift | key("num_*")},
        {command_named("mucurrentindicatorothersourceactivate"), binding_shift | key("z")},
        {command_named("independentbrakeincrease"), key("num_1")},
        {command_named("independentbrakeincreasefast"), binding_shift | key("num_1")},
        {command_named("independentbrakedecrease"), key("num_7")},
        {command_named("independentbrakedecreasefast"), binding_shift | key("num_7")},
        {command_named("independentbrakebailoff"), key("num_4")},
        {command_named("trainbrakeincrease"), key("num_3")},
        {command_named("trainbrakedecrease"), key("num_9")},
        {command_named("trainbrakecharging"), key("num_.")},
        {command_named("trainbrakerelease"), key("num_6")},
        {command_named("trainbrakefirstservice"), key("num_8")},
        {command_named("trainbrakeservice"), key("num_5")},
        {command_named("trainbrakefullservice"), key("num_2")},
        {command_named("trainbrakehandleoff"), binding_ctrl | key("num_5")},
        {command_named("trainbrakeemergency"), key("num_0")},
        {command_named("trainbrakebasepressureincrease"), binding_ctrl | key("num_3")},
        {command_named("trainbrakebasepressuredecrease"), binding_ctrl | key("num_9")},
        {command_named("trainbrakebasepressurereset"), binding_ctrl | key("num_6")},
        {command_named("trainbrakeoperationtoggle"), binding_ctrl | key("num_4")},
        {command_named("manualbrakeincrease"), binding_ctrl | key("num_1")},
        {command_named("manualbrakedecrease"), binding_ctrl | key("num_7")},
        {command_named("alarmchaintoggle"), binding_ctrl | binding_shift | key("b")},
        {command_named("wheelspinbrakeactivate"), key("num_enter")},
        {command_named("sandboxactivate"), binding_shift | key("s")},
        {command_named("reverserincrease"), key("d")},
        {command_named("reverserdecrease"), key("r")},
        {command_named("waterpumpbreakertoggle"), binding_ctrl | key("w")},
        {command_named("waterpumptoggle"), key("w")},
        {command_named("waterheaterbreakertoggle"), binding_ctrl | binding_shift | key("w")},
        {command_named("waterheatertoggle"), binding_shift | key("w")},
        {command_named("watercircuitslinktoggle"), binding_shift | key("h")},
        {command_named("fuelpumptoggle"), key("f")},
        {command_named("oilpumptoggle"), binding_shift | key("f")},
        {command_named("linebreakertoggle"), key("m")},
        {command_named("convertertoggle"), key("x")},
        {command_named("convertertogglelocal"), binding_shift | key("x")},
        {command_named("converteroverloadrelayreset"), binding_ctrl | key("n")},
        {command_named("compressortoggle"), key("c")},
        {command_named("compressortogglelocal"), binding_shift | key("c")},
        {command_named("motoroverloadrelaythresholdtoggle"), binding_ctrl | key("f")},
        {command_named("motoroverloadrelayreset"), key("n")},
        {command_named("notchingrelaytoggle"), key("g")},
        {command_named("epbrakecontroltoggle"), binding_ctrl | key("z")},
        {command_named("trainbrakeoperationmodeincrease"), binding_ctrl | key("num_2")},
        {command_named("trainbrakeoperationmodedecrease"), binding_ctrl | key("num_8")},
        {command_named("brakeactingspeedincrease"), binding_shift | key("b")},
        {command_named("brakeactingspeeddecrease"), key("b")},
        {command_named("brakeloadcompensationincrease"), binding_ctrl | binding_shift | key("h")},
        {command_named("brakeloadcompensationdecrease"), binding_ctrl | key("h")},
        {command_named("mubrakingindicatortoggle"), binding_shift | key("l")},
        {command_named("alerteracknowledge"), key("space")},
        {command_named("hornlowactivate"), key("a")},
        {command_named("hornhighactivate"), key("s")},
        {command_named("whistleactivate"), key("z")},
        {command_named("radiotoggle"), binding_ctrl | key("r")},
        {command_named("radiochannelincrease"), key("=")},
        {command_named("radiochanneldecrease"), key("-")},
        {command_named("radiostopsend"), binding_ctrl | binding_shift | key("pause")},
        {command_named("radiostoptest"), binding_ctrl | binding_shift | key("r")},
        {command_named("radiocall3send"), key("backspace")},
        {command_named("cabchangeforward"), key("home")},
        {command_named("cabchangebackward"), key("end")},
        {command_named("nearestcarcouplingincrease"), key("insert")},
        {command_named("nearestcarcouplingdisconnect"), key("delete")},
        {command_named("nearestcarcoupleradapterattach"), binding_ctrl | key("insert")},
        {command_named("nearestcarcoupleradapterremove"), binding_ctrl | key("delete")},
        {command_named("occupiedcarcouplingdisconnect"), binding_shift | key("delete")},
        {command_named("doortoggleleft"), key(",")},
        {command_named("doortoggleright"), key(".")},
        {command_named("doorpermitleft"), binding_shift | key(",")},
        {command_named("doorpermitright"), binding_shift | key(".")},
        {command_named("doorpermitpresetactivatenext"), binding_ctrl | binding_shift | key(".")},
        {command_named("doorpermitpresetactivateprevious"), binding_ctrl | binding_shift | key(",")},
        {command_named("dooropenall"), binding_shift | key("/")},
        {command_named("doorcloseall"), binding_ctrl | key("/")},
        {command_named("doormodetoggle"), binding_ctrl | binding_shift | key("/")},
        {command_named("departureannounce"), key("/")},
        {command_named("doorlocktoggle"), binding_ctrl | key("s")},
        {command_named("pantographcompressorvalvetoggle"), binding_ctrl | key("v")},
        {command_named("pantographcompressoractivate"), binding_shift | key("v")},
        {command_named("pantographtogglefront"), key("p")},
        {command_named("pantographtogglerear"), key("o")},
        {command_named("pantographlowerall"), binding_ctrl | key("p")},
        {command_named("pantographselectnext"), binding_shift | key("p")},
        {command_named("pantographselectprevious"), binding_shift | key("o")},
        {command_named("pantographtoggleselected"), binding_ctrl | binding_shift | key("o")},
        {command_named("heatingtoggle"), key("h")},
        {command_named("lightspresetactivatenext"), binding_shift | key("t")},
        {command_named("lightspresetactivateprevious"), key("t")},
        {command_named("headlighttoggleleft"), key("y")},
        {command_named("headlighttoggleright"), key("i")},
        {command_named("headlighttoggleupper"), key("u")},
        {command_named("redmarkertoggleleft"), binding_shift | key("y")},
        {command_named("redmarkertoggleright"), binding_shift | key("i")},
        {command_named("headlighttogglerearleft"), binding_ctrl | key("y")},
        {command_named("headlighttogglerearright"), binding_ctrl | key("i")},
        {command_named("headlighttogglerearupper"), binding_ctrl | key("u")},
        {command_named("redmarkertogglerearleft"), binding_ctrl | binding_shift | key("y")},
        {command_named("redmarkertogglerearright"), binding_ctrl | binding_shift | key("i")},
        {command_named("redmarkerstoggle"), binding_shift | key("e")},
        {command_named("endsignalstoggle"), key("e")},
        {command_named("headlightsdimtoggle"), binding_ctrl | key("l")},
        {command_named("motorconnectorsopen"), key("l")},
        {command_named("motordisconnect"), binding_ctrl | key("e")},
        {command_named("interiorlighttoggle"), key("'")},
        {command_named("interiorlightdimtoggle"), binding_ctrl | key("'")},
        {command_named("instrumentlighttoggle"), key(";")},
        {command_named("dashboardlighttoggle"), binding_shift | key(";")},
        {command_named("timetablelighttoggle"), binding_shift | key("'")},
        {command_named("generictoggle0"), key("0")},
        {command_named("generictoggle1"), key("1")},
        {command_named("generictoggle2"), key("2")},
        {command_named("generictoggle3"), key("3")},
        {command_named("generictoggle4"), key("4")},
        {command_named("generictoggle5"), key("5")},
        {command_named("generictoggle6"), key("6")},
        {command_named("generictoggle7"), key("7")},
        {command_named("generictoggle8"), key("8")},
        {command_named("generictoggle9"), key("9")},
        {command_named("batterytoggle"), key("j")},
        {command_named("motorblowerstogglefront"), binding_shift | key("n")},
        {command_named("motorblowerstogglerear"), binding_shift | key("m")},
        {command_named("motorblowersdisableall"), binding_ctrl | key("m")},
        {command_named("timejumplarge"), binding_ctrl | key("f1"), "Big time jump (Debug Mode only)"},
        {command_named("timejumpsmall"), binding_shift | key("f1"), "Small time jump (Debug Mode only)"},
        {command_named("vehiclemoveforwards"), binding_ctrl | key("["), "Move the train forwards (Debug Mode only)"},
        {command_named("vehiclemovebackwards"), binding_ctrl | key("]"), "Move the train backwards (Debug Mode only)"},
        {command_named("vehicleboost"), binding_ctrl | key("tab"), "Boost the train (Debug Mode only)"},
        {command_named("debugtoggle"), binding_ctrl | binding_shift | key("f12"), "Toggle Debug Mode"},
        {command_named("pausetoggle"), key("esc"), "Pause the game"},
};

// the six camera-movement keys, the same in the driving mode and the editor
const default_binding camera_defaults[] = {
    {command_named("moveleft"), key("left"), "Move left"},
    {command_named("moveright"), key("right"), "Move right"},
    {command_named("moveforward"), key("up"), "Move forwards"},
    {command_named("moveback"), key("down"), "Move backwards"},
    {command_named("moveup"), key("page_up"), "Move up"},
    {command_named("movedown"), key("page_down"), "Move down"},
};
// clang-format on

template <std::size_t N>
void add(keyboard_input::key_binding_table& table, default_binding const (&defaults)[N])
{
    // emplace leaves an existing entry alone, so for a command listed twice the first row would
    // count. The tables are added to a cleared map, which is what makes the defaults replace
    // earlier bindings.
    for (auto const& row : defaults)
    {
        table.emplace(row.command, keyboard_input::binding_record{row.description, row.value});
    }
}

} // namespace

// Filled during static initialisation from a constexpr table, so it needs nothing from other files
// to be ready first. Initialisers elsewhere cannot count on it being filled before they run.
const std::unordered_map<int, std::string> key_names = []
{
    std::unordered_map<int, std::string> names;
    for (auto const& [code, name] : named_keys)
    {
        names.emplace(code, std::string(name));
    }
    return names;
}();

// Lines are laid over whatever the table holds, so commands the file does not mention keep their
// bindings. Callers have to rebuild the lookup before events follow the new keys.
bool keyboard_input::load_bindings()
{
    cParser file(keyboard_bindings_file, cParser::buffer_FILE);
    // Comments have to come through the parser, because load_line takes the text after // as the
    // binding's description.
    file.setSkipComments(false);
    if (file.fail())
    {
        return false;
    }
    // An empty string from the parser ends the reading.
    for (std::string line = file.readString(true, "\n\r"); !line.empty(); line = file.readString(true, "\n\r"))
    {
        load_line(line, file);
    }
    return true;
}

// Reads a command name, then keys and modifiers in any order, then an optional description after
// //. "sandboxactivate shift s // Sand" stores 65536 + 83 = 65619 with the description "Sand".
void keyboard_input::load_line(std::string const& line, cParser& file)
{
    cParser tokens(line, cParser::buffer_TEXT);
    tokens.joinReading(file);
    tokens.setSkipComments(false);
    char const* const separators = "\n\r\t ";

    auto const name = tokens.readString(false, separators);
    auto const command = binding_command(name);
    // An unknown command costs only its own line; load_bindings goes on with the next.
    if (command == -1)
    {
        write_log("Keyboard binding defined for unknown command, \"" + name + "\"");
        return;
    }
    // Starts empty and is not merged with the present binding: a line that gives a key but no
    // description also drops the default description, and a line with no recognised key unbinds
    // the command.
    binding_record binding;
    bool comment = false;
    bool any_token = false;
    for (auto token = tokens.readString(false, separators); !token.empty();
         token = tokens.readString(false, separators))
    {
        any_token = true;
        // Tested before the key names, so that words such as "shift" or "none" inside a
        // description stay text.
        if (comment)
        {
            // Tokens are joined by single spaces, so runs of spaces or tabs in the file's
            // description come out as one space.
            if (!binding.description.empty())
            {
                binding.description += ' ';
            }
            binding.description += token;
        }
        else if (token == "//")
        {
            comment = true;
        }
        else if (token == "shift")
        {
            binding.value |= binding_shift;
        }
        else if (token == "ctrl")
        {
            binding.value |= binding_ctrl;
        }
        else if (token == "none")
        {
            // Clears modifiers read so far as well as the key. Tokens after it still count.
            binding.value = 0;
        }
        else if (auto const code = key_codes().find(token); code != key_codes().end())
        {
            // A later key replaces an earlier one while the modifiers stay: "ctrl a b" gives
            // 131072 + 66 = 131138, which is ctrl with b.
            binding.value = (binding.value & ~binding_key_mask) | code->second;
        }
        else
        {
            // The token is skipped and the rest of the line still takes effect.
            write_log("Keyboard binding included unrecognized key, \"" + token + "\"");
        }
    }
    // a line holding the command name alone leaves its binding as it was
    if (any_token)
    {
        bindings_[command] = std::move(binding);
    }
}

// Builds the whole text in memory before touching the file, so the replacement is a single step.
// Lines come out in the order of the command ids, as the map is sorted by them.
void keyboard_input::save_bindings() const
{
    std::string text;
    for (auto const& [command, binding] : bindings_)
    {
        std::string line(command_table[command].name);
        line += ' ';
        // The modifier bits are masked off first, since names are kept for bare codes only. A
        // binding whose key has no name is written as "none", and its modifiers are left out with
        // it.
        auto const name = key_names.find(binding.value & binding_key_mask);
        if (name == key_names.end())
        {
            line += "none";
        }
        else
        {
            // The order of the modifiers is free for the reader, which ors them together. For
            // alarmchaintoggle the default line reads "alarmchaintoggle ctrl shift b".
            if (binding.value & binding_ctrl)
            {
                line += "ctrl ";
            }
            if (binding.value & binding_shift)
            {
                line += "shift ";
            }
            line += name->second;
        }
        // The spaces around the slashes matter: load_line recognises // only as a token of its
        // own.
        if (!binding.description.empty())
        {
            line += " // " + binding.description;
        }
        line += "\r\n";
        text += line;
    }
    // a write that fails keeps the file as it was
    if (!replace_file(resolve_path(keyboard_bindings_file), text))
    {
        write_error_log("failed to save keyboard config");
    }
}

// Reverses the table, so a key value leads to one command. When two commands share a value, the
// one with the higher id overwrites the other, which then has no key and no hint. Commands bound
// to "none" all fall on entry 0, which stands for no key.
void keyboard_input::rebuild_lookup()
{
    key_lookup_.clear();
    for (auto const& [command, binding] : bindings_)
    {
        key_lookup_[binding.value] = command;
    }
    // Searches the finished lookup and not the table, so a movement command that lost its key to
    // another command gets -1 and the poll does not move the camera with that key.
    for (std::size_t i = 0; i < movement_commands.size(); ++i)
    {
        auto const found = std::find_if(key_lookup_.begin(), key_lookup_.end(),
                                        [&](auto const& entry) { return entry.second == movement_commands[i]; });
        // The value is kept with its modifier bits, which is why a modified movement key equals no
        // bare key code.
        movement_keys_[i] = found == key_lookup_.end() ? -1 : found->first;
    }
}

// The order of the steps counts: modifiers first, so the lookup sees the present state; then the
// range check, which guards the array; then the key state, which the poll needs; and only then the
// movement and lookup branches.
bool keyboard_input::key(int code, int action)
{
    if (is_shift(code))
    {
        // Press and repeat are both nonzero and count as held; only a release clears the flag.
        shift_held = action != 0;
    }
    else if (is_ctrl(code))
    {
        ctrl_held = action != 0;
    }
    else if (code == key_code::left_alt || code == key_code::right_alt)
    {
        alt_held = action != 0;
    }
    // GLFW gives no other codes; anything outside its range names no key.
    if (code < 0 || code > key_code::last)
    {
        return false;
    }
    // Stored before the movement test returns, because the poll learns from this entry alone that
    // a movement key is down.
    key_states[code] = action;

    // Compares the bare code, so a plain movement key works with shift or ctrl held and is never
    // looked up with them. A movement command bound to shift and left has the value 65536 + 263 =
    // 65799, does not match here and is posted through the lookup like other commands.
    if (std::find(movement_keys_.begin(), movement_keys_.end(), code) != movement_keys_.end())
    {
        return true; // the poll moves the camera while the key is held
    }
    binding_value value = code;
    // Pressing left shift has just set shift_held, so without this test its press would be looked
    // up as 65536 + 340 and its release as 340. Leaving the bits out gives both events the same
    // value.
    if (!is_shift(code) && !is_ctrl(code))
    {
        if (shift_held)
        {
            value |= binding_shift;
        }
        if (ctrl_held)
        {
            value |= binding_ctrl;
        }
    }
    // The match is exact, with no falling back to the bare key: ctrl and shift with b look up
    // 196608 + 66 = 196674, and if nothing is bound there the event is not consumed, even when b
    // alone is bound.
    auto const bound = key_lookup_.find(value);
    if (bound == key_lookup_.end())
    {
        return false;
    }
    // The action goes along unchanged, so the command is posted for the press, for each repeat and
    // for the release.
    post_command(bound->second, 0.0, 0.0, action, 0, glm::vec3(0.f));
    return true;
}

// The range test also lets poll pass movement_keys_ entries directly: both -1 and values with
// modifier bits read as released.
int keyboard_input::key_state(int code)
{
    return code >= 0 && code <= key_code::last ? key_states[code] : 0;
}

// The states are static and outlive a keyboard object, so a key left down in one would still count
// as held in the next.
void keyboard_input::reset_key_state()
{
    key_states.fill(0);
    shift_held = ctrl_held = alt_held = false;
}

// Works from key states and not from events, so movement goes on at each call while a key is down,
// whatever the key repeat does.
void keyboard_input::poll()
{
    // A movement key bound with a modifier lies outside the key state table and never counts as held.
    auto const held = [&](movement which) { return key_state(movement_keys_[which]) != 0; };

    // Of two opposite keys held together one wins and they do not cancel: left over right, forward
    // over back, up over down.
    float sideways = held(left) ? -1.f : held(right) ? 1.f : 0.f;
    float forwards = held(forward) ? 1.f : held(back) ? -1.f : 0.f;
    float vertical = held(up) ? 1.f : held(down) ? -1.f : 0.f;
    // Without shift the movement is sent at two thirds of its full value. Both modifiers are read
    // from Global here, not from the flags that key() keeps.
    float const scale = Global.shift_state ? 1.f : 0.6666667f;
    sideways *= scale;
    forwards *= scale;
    vertical *= scale;

    // The last values keep the post going for one call after release: holding forward sends 0.67
    // at each poll, the first poll after release sends 0 once, and later polls send nothing.
    // Without them the receiver would not be told that the movement ended.
    if (sideways != 0.f || forwards != 0.f || last_sideways_ != 0.f || last_forward_ != 0.f)
    {
        // Both horizontal axes travel in one command, so a diagonal needs a single post, and ctrl
        // selects the fast variant.
        post_command(Global.ctrl_state ? command_named("movehorizontalfast") : command_named("movehorizontal"),
                     sideways, forwards, command_press, 0, glm::vec3(0.f));
        last_sideways_ = sideways;
        last_forward_ = forwards;
    }
    // Vertical movement has its own command and its own last value, so it starts and stops
    // independently of the horizontal one.
    if (vertical != 0.f || last_vertical_ != 0.f)
    {
        post_command(Global.ctrl_state ? command_named("moveverticalfast") : command_named("movevertical"), vertical,
                     0.0, command_press, 0, glm::vec3(0.f));
        last_vertical_ = vertical;
    }
}

std::string keyboard_input::binding_hint(command_id command) const
{
    // The value binding_command gives for an unknown name, so its result can be passed on
    // unchecked.
    if (command == -1)
    {
        return {};
    }
    // Looks through the lookup and not the table, so the hint names only a key that really leads
    // to this command; before rebuild_lookup has run there is nothing to find.
    auto const bound = std::find_if(key_lookup_.begin(), key_lookup_.end(),
                                    [&](auto const& entry) { return entry.second == command; });
    if (bound == key_lookup_.end())
    {
        return {};
    }
    auto const name = key_names.find(bound->first & binding_key_mask);
    // Reached by a command bound to "none", whose code 0 has no name, and by keys outside the name
    // table.
    if (name == key_names.end())
    {
        return {};
    }
    std::string hint;
    // Shift comes before ctrl here, the reverse of the saved file: redmarkertogglerearleft gives
    // "SHIFT CTRL y" by default.
    if (bound->first & binding_shift)
    {
        hint += "SHIFT ";
    }
    if (bound->first & binding_ctrl)
    {
        hint += "CTRL ";
    }
    return hint + name->second;
}

// Defaults go in first because the file's lines replace single entries, and the lookup comes last
// because it is derived from the result. A file that cannot be opened leaves the defaults in
// force, and init still succeeds.
bool driverkeyboard_input::init()
{
    default_bindings();
    load_bindings();
    rebuild_lookup();
    return true;
}

// Changes the table only: until rebuild_lookup runs, events and hints still follow the old
// bindings. The two default lists share no command, so neither hides a row of the other.
void driverkeyboard_input::default_bindings()
{
    bindings_.clear();
    add(bindings_, driver_defaults);
    add(bindings_, camera_defaults);
}

// The lookup is rebuilt here too, since without it movement_keys_ would stay at -1 and the poll
// would find no key held.
bool editorkeyboard_input::init()
{
    default_bindings();
    rebuild_lookup();
    return true;
}

// With only these six commands in the table, other keys find nothing in the lookup and key()
// reports them as not consumed.
void editorkeyboard_input::default_bindings()
{
    bindings_.clear();
    add(bindings_, camera_defaults);
}
