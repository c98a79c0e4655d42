/*
 * Checks how key bindings are read, saved and turned into commands. A table starts from built-in
 * defaults, a binding file in the current directory may override it line by line, and saving
 * writes the whole table back. Key events go through key(), which posts the bound command to the
 * mailbox for the player's train, while the editor's movement keys only change key state there and
 * reach the camera's queue through poll(). The tests read both queues by draining them, so a check
 * sees just what was posted since the previous read.
 */
#include "main_loop_test_support.h"

#include "application/command_queue.h"
#include "application/keyboard_input.h"
#include "core/globals.h"
#include "core/log.h"
#include "core/utilities.h"
#include "tests/support/files.h"
#include "tests/support/runaway_includes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

// Readable failure output for binding records.
void PrintTo(keyboard_input::binding_record const& binding, std::ostream* out)
{
    *out << "{\"" << binding.description << "\", 0x" << std::hex << binding.value << std::dec << "}";
}

namespace
{

// Resolved by name at compile time, so the tests hold no numeric command ids.
constexpr command_id hornlow = command_named("hornlowactivate");
constexpr command_id hornhigh = command_named("hornhighactivate");
using loop_test::player;

// Fixture for the tests that need a working directory for the binding file, or the command queues.
// Its two readers look at different places: the mailbox for key events, the camera's queue for
// polled movement.
class keyboard : public loop_test::environment
{
protected:
    // Puts the prepared binding file where init() looks for it, so it has to run before init().
    // copy_file throws if the target already exists, so call it before anything is saved in the
    // same test.
    static void use_fixture()
    {
        fs::copy_file(fs::path(KQ29_TEST_DATA_DIR) / "keyboard" / keyboard_bindings_file, keyboard_bindings_file);
    }

    // The pending records of the player's train, oldest first.
    static std::vector<queued_command> pending_for_player()
    {
        // Takes the whole batch out of the mailbox and copies the player's part; records for other
        // recipients are dropped with the batch. With nothing pending the result is an empty
        // vector.
        auto batch = command_mailbox_instance().take_pending();
        auto const& queue = batch[player];
        return {queue.begin(), queue.end()};
    }

    // Polled movement lands here and not in the mailbox, so pending_for_player() does not see it.
    // Reading empties the queue, which lets a test check one poll at a time.
    static std::vector<queued_command> camera_records() { return loop_test::pop_all(loop_test::camera); }
};

// The table maps a GLFW key code to the word used in binding files. Names have to be unique, or a
// word in a file could mean two keys; the set drops duplicates, so equal sizes prove there are
// none.
TEST(key_names, ninety_unique_names_with_glfw_codes)
{
    EXPECT_EQ(key_names.size(), 90u);
    std::set<std::string> names;
    for (auto const& [code, name] : key_names)
    {
        names.insert(name);
        EXPECT_LE(code, key_code::last);
    }
    EXPECT_EQ(names.size(), key_names.size());

    struct sample
    {
        int code;
        char const* name;
    };
    // Letters have the code of their upper-case character but a lower-case name: 90 is 'Z' and
    // reads "z".
    for (auto const& [code, name] :
         {sample{48, "0"}, sample{90, "z"}, sample{92, "\\"}, sample{39, "'"}, sample{32, "space"}, sample{256, "esc"},
          sample{284, "pause"}, sample{301, "f12"}, sample{320, "num_0"}, sample{330, "num_."},
          sample{335, "num_enter"}, sample{267, "page_down"}})
    {
        ASSERT_TRUE(key_names.contains(code)) << name;
        EXPECT_EQ(key_names.at(code), name);
    }
    // Modifiers (340 to 342), F13, the menu key, Caps Lock and GLFW's unknown key, -1, have no
    // word, so a binding file cannot name them.
    for (int unnamed : {340, 341, 342, 302, 348, 280, -1})
    {
        EXPECT_FALSE(key_names.contains(unnamed)) << unnamed;
    }
}

TEST_F(keyboard, fixture_file_overrides_the_defaults_line_by_line)
{
    use_fixture();
    driverkeyboard_input input;
    std::vector<std::string> lines;
    lines = logged_by([&] { EXPECT_TRUE(input.init()); });
    auto const& table = input.bindings();

    using record = keyboard_input::binding_record;
    // 0x41 is 'A' and 0x30000 is the shift and ctrl bits together, so the value means
    // ctrl+shift+a.
    EXPECT_EQ(table.at(hornlow), (record{"two words", 0x30041}));
    EXPECT_EQ(table.at(hornhigh), (record{"", 'S'})) << "a line with only the name changes nothing";
    // A line whose key word is not recognised still replaces the default: the command ends up
    // unbound (0) instead of keeping its old key.
    EXPECT_EQ(table.at(command_named("whistleactivate")).value, 0) << "its only key word was unknown";
    EXPECT_EQ(table.at(command_named("radiotoggle")).value, binding_shift | 'A') << "modifier after the key";
    EXPECT_EQ(table.at(command_named("radiochannelincrease")).value, binding_shift | 'C') << "the later key binds";
    EXPECT_EQ(table.at(command_named("reverserincrease")).value, 0) << "none clears the modifiers too";
    EXPECT_EQ(table.at(command_named("radiocall3send")), (record{"calls three", 294}));

    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Keyboard binding defined for unknown command, \"nosuchcommand\""),
              1);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Keyboard binding included unrecognized key, \"banana\""), 1);
    // Two complaints in total, the ones counted above, so the other odd lines of the fixture, such
    // as a name without a key, pass without a message.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](auto const& line) { return line.starts_with("Keyboard binding"); }),
              2);
}

TEST_F(keyboard, missing_file_keeps_the_defaults_and_unwritable_one_is_reported)
{
    driverkeyboard_input input;
    input.default_bindings();
    // This has to be a copy: bindings() returns a reference to the live table, and comparing that
    // with itself would prove nothing.
    auto const defaults = input.bindings();
    EXPECT_FALSE(input.load_bindings());
    EXPECT_EQ(input.bindings(), defaults);

    // a file that cannot be written is reported, not taken for saved
    fs::create_directory(keyboard_bindings_file);
    // A directory has taken the file's name, so the save cannot put a file there. The failure
    // shows only in the log, as save_bindings() gives the caller no result here.
    auto const lines = logged_by([&] { input.save_bindings(); });
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "failed to save keyboard config"), 1);
    EXPECT_TRUE(fs::is_directory(keyboard_bindings_file));
}

TEST_F(keyboard, save_that_fails_before_its_rename_keeps_the_old_file_byte_for_byte)
{
    // The old text mixes a CR LF line with a last line that has no end, so even a rewrite that
    // kept the bindings would show up as a difference in bytes.
    std::string const old_text = "hornlowactivate ctrl a // old\r\nbroken line without end";
    write_file(keyboard_bindings_file, old_text);
    driverkeyboard_input input;
    input.default_bindings();
    // the temporary file beside it cannot be made
    fs::create_directory(std::string(keyboard_bindings_file) + ".tmp");
    // The save goes to the .tmp file first and replaces the real one by a rename, so a failure at
    // this stage leaves the user's bindings untouched.
    auto const lines = logged_by([&] { input.save_bindings(); });
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "failed to save keyboard config"), 1);
    EXPECT_EQ(read_file(keyboard_bindings_file), old_text);

    // once it can, the whole table replaces the file
    fs::remove(std::string(keyboard_bindings_file) + ".tmp");
    input.save_bindings();
    // every key as saved (the reader lower-cases the descriptions)
    driverkeyboard_input reread;
    reread.init();
    ASSERT_EQ(reread.bindings().size(), input.bindings().size());
    for (auto const& [command, binding] : input.bindings())
    {
        EXPECT_EQ(reread.bindings().at(command).value, binding.value) << command_table[command].name;
    }
    EXPECT_FALSE(fs::exists(std::string(keyboard_bindings_file) + ".tmp"));
}

TEST_F(keyboard, includes_without_end_stop_and_the_lines_after_them_bind)
{
    // Each case puts an include that would not end by itself ahead of an ordinary binding line.
    // Loading must still return true, and report the include once.
    for (auto const& runaway : write_runaway_includes(fs::current_path()))
    {
        SCOPED_TRACE(runaway.name);
        write_file(keyboard_bindings_file, runaway.text + "hornlowactivate a\n");
        driverkeyboard_input input;
        input.default_bindings();
        std::vector<std::string> lines;
        lines = logged_by([&] { EXPECT_TRUE(input.load_bindings()); });
        EXPECT_EQ(input.bindings().at(hornlow).value, 'A');
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                [&](auto const& line) { return line.starts_with(runaway.reported); }),
                  1);
    }
}

TEST_F(keyboard, save_writes_ctrl_before_shift_with_cr_lf_and_unnamed_keys_as_none)
{
    use_fixture();
    driverkeyboard_input input;
    input.init();
    // Neither value can be written as a word, since 302 and left shift are missing from key_names.
    // The save has to write none and leave out the shift bit as well, not write a lone "shift".
    input.bindings()[command_named("aidriverenable")].value = binding_shift | 302; // F13 has no name
    input.bindings()[command_named("aidriverdisable")].value = key_code::left_shift;
    input.save_bindings();

    auto const text = read_file(keyboard_bindings_file);
    EXPECT_NE(text.find("\r\nhornlowactivate ctrl shift a // two words\r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\nwhistleactivate none\r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\nradiocall3send f5 // calls three\r\n"), std::string::npos);
    // Position 0 means these two lines open the file, as their commands have the lowest ids in the
    // table.
    EXPECT_EQ(text.find("aidriverenable none\r\naidriverdisable none\r\n"), 0u);

    // one CR LF line per binding, in ascending command id
    std::vector<std::string> lines;
    std::size_t start = 0;
    // Cuts the text at each CR LF and moves start just past it. Afterwards start equals the text's
    // size only if the last line ends in CR LF too and nothing follows it.
    for (auto end = text.find("\r\n"); end != std::string::npos; end = text.find("\r\n", start))
    {
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    EXPECT_EQ(start, text.size());
    ASSERT_EQ(lines.size(), input.bindings().size());
    auto entry = input.bindings().begin();
    for (auto const& line : lines)
    {
        EXPECT_EQ(line.find('\n'), std::string::npos);
        // The space after the name matters: without it "mastercontrollerincreasefast" would also
        // pass as the line of "mastercontrollerincrease". The iterator moves on one binding per
        // line, which ties line order to table order.
        EXPECT_TRUE(line.starts_with(std::string(command_table[(entry++)->first].name) + " ")) << line;
    }

    // reading the saved file back gives the same table, except that unnamed keys are unbound now and every
    // description is lower case
    driverkeyboard_input reread;
    reread.init();
    auto expected = input.bindings();
    for (auto& [command, binding] : expected)
    {
        binding.description = to_lower_copy(binding.description);
    }
    // Written as none, these come back as 0, so the shift bit and the key code are both gone after
    // one save and load.
    expected[command_named("aidriverenable")].value = 0;
    expected[command_named("aidriverdisable")].value = 0;
    EXPECT_EQ(reread.bindings(), expected);
}

// Compares the shipped file byte for byte with what saving the defaults gives. Changing a default
// binding, its description or the order of commands therefore means saving that file anew, and
// adding or removing a binding also changes the count of 146.
TEST_F(keyboard, shipped_binding_file_is_the_saved_defaults)
{
    driverkeyboard_input input;
    input.default_bindings();
    EXPECT_EQ(input.bindings().size(), 146u);
    input.save_bindings();
    EXPECT_EQ(read_file(keyboard_bindings_file),
              read_file(fs::path(KQ29_SOURCE_DIR) / "content" / keyboard_bindings_file));
}

TEST_F(keyboard, key_events_post_the_bound_command_with_their_action)
{
    driverkeyboard_input input;
    input.init();

    // The result tells whether the key was bound. Press, repeat and release each post a record of
    // the same command, and only the action tells them apart.
    EXPECT_TRUE(input.key(334, command_press)); // num_+
    EXPECT_TRUE(input.key(334, command_repeat));
    EXPECT_TRUE(input.key(334, command_release));
    auto records = pending_for_player();
    ASSERT_EQ(records.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(records[i].command, command_named("mastercontrollerincrease"));
        EXPECT_EQ(records[i].param1, 0.0);
    }
    EXPECT_EQ(records[0].action, command_press);
    EXPECT_EQ(records[1].action, command_repeat);
    EXPECT_EQ(records[2].action, command_release);

    // shift held: the same key posts its shifted binding
    EXPECT_FALSE(input.key(key_code::right_shift, command_press)); // left shift alone is bound to nothing
    input.key(334, command_press);
    input.key(key_code::right_shift, command_release);
    // alt takes no part: alt+w is plain w
    input.key(key_code::left_alt, command_press);
    input.key('W', command_press);
    input.key(key_code::left_alt, command_release);
    records = pending_for_player();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].command, command_named("mastercontrollerincreasefast"));
    EXPECT_EQ(records[1].command, command_named("waterpumptoggle"));

    EXPECT_FALSE(input.key('K', command_press)) << "k is free in the defaults";
    // Key state is recorded even when no command is bound. It is read here without an object, so
    // it is shared by the keyboard inputs and not kept in each one.
    EXPECT_EQ(keyboard_input::key_state('K'), command_press);
}

TEST_F(keyboard, modifier_keys_are_looked_up_bare_and_odd_codes_are_ignored)
{
    driverkeyboard_input input;
    input.default_bindings();
    input.bindings()[command_named("aidriverdisable")].value = key_code::left_shift;
    // Needed after editing the table by hand, before keys are pressed: key() finds commands
    // through the lookup. Saving works from the table itself, which is why the save test above
    // does without this call.
    input.rebuild_lookup();

    input.key(key_code::left_control, command_press);
    EXPECT_TRUE(input.key(key_code::left_shift, command_press)); // under 340, without the ctrl bit
    input.key(key_code::left_control, command_release);
    auto records = pending_for_player();
    // One record in all: pressing and releasing ctrl, which is unbound, added nothing.
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].command, command_named("aidriverdisable"));

    // codes GLFW never gives touch neither the key state nor the mailbox
    EXPECT_FALSE(input.key(-1, command_press));
    EXPECT_FALSE(input.key(key_code::last + 1, command_press));
    // This is 'A' with a modifier bit, a form that belongs to binding values. As a key code it
    // lies far above key_code::last, so it must be refused before it is used to reach the key
    // state.
    EXPECT_FALSE(input.key(0x10041, command_press));
    EXPECT_EQ(keyboard_input::key_state(-1), 0);
    EXPECT_EQ(keyboard_input::key_state(key_code::last + 1), 0);
    EXPECT_EQ(keyboard_input::key_state(0x10041), 0);
    EXPECT_TRUE(pending_for_player().empty());
}

TEST_F(keyboard, shared_value_goes_to_the_higher_command_and_hints_name_the_key)
{
    driverkeyboard_input input;
    input.default_bindings();
    // Two commands now claim the same value, and a lookup can give only one. The command with the
    // higher id gets the key.
    input.bindings()[hornhigh].value = 'A'; // hornlowactivate is on a as well
    input.bindings()[command_named("independentbrakedecrease")].value = binding_shift | binding_ctrl | 327;
    input.rebuild_lookup();

    input.key('A', command_press);
    auto const records = pending_for_player();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].command, hornhigh);

    EXPECT_EQ(input.binding_hint(hornhigh), "a");
    // The command that lost the key shows no hint, though its table entry still says 'A'; a hint
    // names a key that really triggers the command.
    EXPECT_EQ(input.binding_hint(hornlow), "");
    // num_0 is 320, so 327 is num_7. Hints put SHIFT before CTRL, while the saved file writes ctrl
    // first.
    EXPECT_EQ(input.binding_hint(command_named("independentbrakedecrease")), "SHIFT CTRL num_7");
    EXPECT_EQ(input.binding_hint(command_named("mastercontrollerincreasefast")), "SHIFT num_+");
    EXPECT_EQ(input.binding_hint(command_named("debugtoggle")), "SHIFT CTRL f12");
    EXPECT_EQ(input.binding_hint(-1), "");
    EXPECT_EQ(input.binding_hint(command_named("quitsimulation")), "") << "unbound";
}

TEST_F(keyboard, editor_has_the_six_camera_keys_with_their_descriptions_and_never_reads_the_file)
{
    using record = keyboard_input::binding_record;
    // If the editor read this line, moveleft would be on 'A' (65) with a new description; the
    // table below still expects 263, the left arrow.
    write_file(keyboard_bindings_file, "moveleft a // from the file\n");
    editorkeyboard_input input;
    EXPECT_TRUE(input.init());
    keyboard_input::key_binding_table const expected{
        {command_named("moveleft"), record{"Move left", 263}},
        {command_named("moveright"), record{"Move right", 262}},
        {command_named("moveforward"), record{"Move forwards", 265}},
        {command_named("moveback"), record{"Move backwards", 264}},
        {command_named("moveup"), record{"Move up", 266}},
        {command_named("movedown"), record{"Move down", 267}},
    };
    EXPECT_EQ(input.bindings(), expected);
}

TEST_F(keyboard, movement_keys_are_polled_and_their_release_posts_one_zero)
{
    editorkeyboard_input input;
    input.init();

    input.poll();
    EXPECT_TRUE(camera_records().empty()) << "nothing held, nothing moved before";

    // A movement key counts as handled, so key() returns true, but it only marks the key as held.
    // The record is made later by poll().
    EXPECT_TRUE(input.key(265, command_press)); // up: moveforward, consumed without a post
    EXPECT_TRUE(input.key(263, command_press)); // left
    EXPECT_TRUE(pending_for_player().empty());
    // No key event comes between the two polls, so a held key has to give a fresh record in each
    // frame.
    for (int frame = 0; frame < 2; ++frame)
    {
        input.poll();
        auto const records = camera_records();
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].command, command_named("movehorizontal"));
        // Two axes held at once are scaled to 2/3 each, left being negative and forward positive.
        // One axis alone gives the full 1.0, as the next step shows.
        EXPECT_FLOAT_EQ(records[0].param1, -0.6666667f);
        EXPECT_FLOAT_EQ(records[0].param2, 0.6666667f);
        EXPECT_EQ(records[0].action, command_press);
    }

    // The fast commands are chosen from these global flags when poll() runs, not from the shift
    // and ctrl bits of a binding.
    Global.shift_state = true;
    Global.ctrl_state = true;
    input.key(263, command_release);
    // A repeat without an earlier press counts as held too.
    input.key(266, command_repeat); // page up
    input.poll();
    auto records = camera_records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].command, command_named("movehorizontalfast"));
    EXPECT_EQ(records[0].param1, 0.0);
    EXPECT_EQ(records[0].param2, 1.0);
    EXPECT_EQ(records[1].command, command_named("moveverticalfast"));
    EXPECT_EQ(records[1].param1, 1.0);

    Global.shift_state = false;
    Global.ctrl_state = false;
    input.key(265, command_release);
    input.key(266, command_release);
    input.poll();
    records = camera_records();
    // Both axes moved in the last poll, so each gets one closing record with zeros. With the flags
    // cleared it goes out under the plain command names, not the fast ones.
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].command, command_named("movehorizontal"));
    EXPECT_EQ(records[0].param1, 0.0);
    EXPECT_EQ(records[0].param2, 0.0);
    EXPECT_EQ(records[1].command, command_named("movevertical"));
    EXPECT_EQ(records[1].param1, 0.0);
    // The zeros were sent once; an idle keyboard stays silent from here on.
    input.poll();
    EXPECT_TRUE(camera_records().empty());
}

TEST_F(keyboard, movement_bound_with_a_modifier_is_never_read_past_the_key_table)
{
    editorkeyboard_input input;
    input.default_bindings();
    // With the shift bit the value is far larger than any key code, so poll() must not use it as
    // an index into the key states. The up arrow is held below, yet nothing moves, because the
    // bits are not stripped to find the bare key.
    input.bindings()[command_named("moveforward")].value = binding_shift | 265;
    input.rebuild_lookup();
    input.key(265, command_press);
    input.poll();
    EXPECT_TRUE(camera_records().empty());
}

} // namespace
