#pragma once

// The edit popup of one vehicle of a trainset: its name, skin, occupancy, load, parameters and coupling. Every
// change goes into the vehicle's record at once, so the next launch writes it. The texts are edited in buffers of
// 127 characters; a longer text is cut in the record itself when the popup opens. Name, load type and parameters
// take no blank, tab, ';' or line break, which would split them in the scenery text.
//
// Main thread only. The popup points into its trainset's list, which no drag can change while it is open: the
// first click outside closes it.

#include "launcher/scenery_scanner.h"
#include "ui/window_popup.h"

namespace ui
{

class dynamic_edit_popup : public window_popup
{
public:
    dynamic_edit_popup(ui_panel& owner, dynamic_desc& vehicle);

    void render_content() override;

    static constexpr std::size_t text_size = 128;

private:
    dynamic_desc& m_vehicle;
    char m_name[text_size]{};
    char m_load_type[text_size]{};
    char m_parameters[text_size]{};
};

} // namespace ui
