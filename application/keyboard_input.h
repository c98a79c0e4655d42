#pragma once

// Keyboard bindings: one key (with optional shift and ctrl) per user command. A key event is looked up under the
// value built from its code and the held modifiers, and the bound command is posted with the event's action. The six
// camera-movement keys are not posted per event but polled once a frame and turned into movement commands.

#include "application/command.h"

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>

class cParser;

// A GLFW key code, or'ed with the modifier bits below. 0 is no key ("none" in the binding file). Alt never takes
// part in a binding.
using binding_value = std::int32_t;
inline constexpr binding_value binding_key_mask = 0xffff;
inline constexpr binding_value binding_shift = 0x10000;
inline constexpr binding_value binding_ctrl = 0x20000;

// GLFW key codes the keyboard handling looks at itself.
namespace key_code
{
inline constexpr int unknown = -1;
inline constexpr int left_shift = 340;
inline constexpr int left_control = 341;
inline constexpr int left_alt = 342;
inline constexpr int right_shift = 344;
inline constexpr int right_control = 345;
inline constexpr int right_alt = 346;
inline constexpr int last = 348; // GLFW's highest key code
} // namespace key_code

// Key code to the key's name in the binding file (lower case). Keys without a name can be bound only by built-in
// defaults and are saved as "none".
extern const std::unordered_map<int, std::string> key_names;

// The binding file, in the working directory: read by the driving mode, written by the key mapper.
inline constexpr char const* keyboard_bindings_file = "kq29_input-keyboard.ini";

class keyboard_input
{
public:
    struct binding_record
    {
        std::string description; // shown by the key mapper; the line comment of the file
        binding_value value{0};
        bool operator==(binding_record const&) const = default;
    };
    using key_binding_table = std::map<command_id, binding_record>;

    keyboard_input() = default;
    virtual ~keyboard_input() = default;

    // Prepares the bindings for use; the base has nothing to prepare.
    virtual bool init() { return true; }
    // Replaces the binding table with the owner's built-in bindings.
    virtual void default_bindings() = 0;

    // Reads the binding file over the table; false when it cannot be opened (the table is then unchanged). The key
    // lookup is not rebuilt.
    bool load_bindings();
    // Writes the whole table to the binding file, replacing it whole: a write that fails leaves the old file and is
    // logged.
    void save_bindings() const;
    // Derives the key lookup and the movement keys from the table; needed after every change of the table.
    void rebuild_lookup();

    // One key event; true when it was consumed (a movement key, or a bound key whose command was posted).
    bool key(int code, int action);
    // Once a frame: posts camera movement for the held movement keys.
    void poll();
    // Names the key bound to the command ("SHIFT CTRL num_7"), or empty text.
    std::string binding_hint(command_id command) const;

    // The last action reported for a key (0 release, 1 press, 2 repeat); 0 for codes outside GLFW's range.
    static int key_state(int code);

    key_binding_table& bindings() { return bindings_; }
    key_binding_table const& bindings() const { return bindings_; }

    // The key state and the held modifiers are shared by every keyboard input of the program. For tests and for a
    // fresh session: everything released.
    static void reset_key_state();

protected:
    // One line of the file; its includes count against the file's reading.
    void load_line(std::string const& line, cParser& file);

    key_binding_table bindings_;
    std::unordered_map<binding_value, command_id> key_lookup_;
    // Values under which the lookup holds moveforward, moveback, moveleft, moveright, moveup, movedown; -1 when not.
    std::array<binding_value, 6> movement_keys_{-1, -1, -1, -1, -1, -1};
    float last_sideways_{0.f};
    float last_forward_{0.f};
    float last_vertical_{0.f};
};

// The keyboard of the driving mode: its built-in bindings, then the user's binding file over them.
class driverkeyboard_input : public keyboard_input
{
public:
    bool init() override;
    void default_bindings() override;
};

// The keyboard of the scenery editor: the camera-movement keys only; it never reads the binding file.
class editorkeyboard_input : public keyboard_input
{
public:
    bool init() override;
    void default_bindings() override;
};
