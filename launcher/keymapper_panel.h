#pragma once

// The "Keymapper": every keyboard binding of the driving mode, one row per command with its description and a
// button showing its key. Clicking a command's button makes it wait for a key; the next key that has a name becomes
// its binding, with shift and ctrl as they were held (F10 unbinds it). "Load" reads the bindings file again over the
// built-in defaults, "Save" writes it. The panel works on a keyboard input of its own: changes reach driving only
// through the file, which the driving mode reads when it is made.
//
// Main thread only.

#include "application/keyboard_input.h"
#include "application/ui_layer.h"

#include <string>

namespace ui
{

// "CTRL + ", "SHIFT + " as held, then the key's name, upper-cased; an unbound key or one without a name shows
// nothing of the key.
std::string binding_text(binding_value value);

class keymapper_panel : public ui_panel
{
public:
    // reads the bindings as the driving mode does
    keymapper_panel();

    void render() override;

    // A key event reaching the launcher; true when a waiting command took it.
    bool key(int code);

    driverkeyboard_input& keyboard() { return m_keyboard; }

    // the command that waits for a key; -1 when none
    command_id waiting = -1;

private:
    driverkeyboard_input m_keyboard;
};

} // namespace ui
