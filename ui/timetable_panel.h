#pragma once

// The "Timetable" panel: the simulation clock in its title, the train's relation and name, and either the next stop
// (collapsed) or, expanded, the consist's weight and length and the remaining timetable as a table drawn with
// box-drawing characters in the monospaced font.

#include "application/ui_layer.h"

#include <string>
#include <vector>

class TTimetable;
class TAIDriver;

namespace ui
{

class timetable_panel : public ui_expandable_panel
{
public:
    using ui_expandable_panel::ui_expandable_panel;
    void update() override;
    void render() override;

    std::vector<text_line> table_lines;

private:
    // the table of the timetable from its current station on
    void build_table(TAIDriver const& Driver, TTimetable const& Timetable, double Speed);

    char m_buffer[256]{};
};

} // namespace ui
