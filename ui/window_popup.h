#pragma once

// The base of the small windows a panel opens on demand: a non-modal popup of the user-interface library, opened
// the first time it is drawn and closed by a click outside it. The panel that holds it draws it after its own
// contents and deletes it once `render` reports it closed.
//
// Main thread only, inside the owning panel's window.

#include "application/ui_layer.h"

#include <cstdint>
#include <string>

namespace ui
{

class window_popup : public popup
{
public:
    explicit window_popup(ui_panel& owner) : owner(&owner) {}

    // On the first draw the popup takes its identifier, "popup:" and the next number of a count the program's
    // popups share, and opens; then its contents. True once it has closed.
    bool render() override;
    virtual void render_content() = 0;

    // The count the program's popups share, from 0.
    static std::uint32_t& count();

    // empty until the first draw
    std::string id;
    ui_panel* owner;
};

} // namespace ui
