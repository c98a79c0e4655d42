// The scenery export: the loaded objects written back out as scenery text, beside the scenario, in three files.

#include <sstream>
#include <string>
#include <utility>

#include "core/globals.h"
#include "core/log.h"
#include "core/replace_file.h"
#include "core/utilities.h"
#include "events/event_scheduler.h"
#include "events/memcell.h"
#include "model/anim_model.h"
#include "scene/grouping_registry.h"
#include "scene/region.h"
#include "simulation/simulation_state.h"
#include "simulation/state_serializer.h"
#include "track/track.h"
#include "track/traction.h"

namespace simulation
{

namespace
{

// The scenery made up on the spot, which has no files to be written beside.
constexpr char const* unsaved_scenario = "$.scn";

// Every node of the table with the wanted run-time mark that belongs to no node group, in table order.
template <typename Table>
void export_ungrouped(std::ostream& Output, Table const& Nodes, bool Dirty)
{
    for (auto const& node : Nodes)
    {
        if (node != nullptr && node->dirty() == Dirty && node->group() == 0)
        {
            node->export_as_text(Output);
        }
    }
}

} // namespace

void state_serializer::export_nodes(std::ostream& Output, bool Dirty) const
{
    Output << "// groups\n";
    scene::Groups.export_as_text(Output, Dirty);
    Output << "// paths\n";
    export_ungrouped(Output, path_table, Dirty);
    Output << "// traction\n";
    export_ungrouped(Output, Traction, Dirty);
    Output << "// traction power sources\n";
    export_ungrouped(Output, Powergrid, Dirty);
    Output << "// instanced models\n";
    export_ungrouped(Output, Instances, Dirty);
}

void state_serializer::export_as_text(std::string const& Scenario) const
{
    if (Scenario == unsaved_scenario)
    {
        write_error_log("Bad file: scenery export not supported for file \"" + Scenario + "\"");
        return;
    }
    std::string base = Scenario.substr(std::min(Scenario.find_first_not_of('$'), Scenario.size()));
    erase_extension(base);
    std::string const stem = Global.scenery_path + base + "_export";
    // nor beside the scenery in a folder that a link leads out of the tree (a link at a file itself is replaced by
    // the file, not written through)
    if (!inside_data_tree(stem) || leads_out_of_tree(directory_of(stem)))
    {
        write_error_log("Bad file: the scenery export \"" + stem + "\" would lie outside the data tree");
        return;
    }
    write_log("Scenery data export in progress...");

    std::ostringstream modified;
    export_nodes(modified, true);

    std::ostringstream read;
    export_nodes(read, false);
    read << "// sounds\n";
    if (Region)
    {
        Region->export_sounds(read);
    }
    read << "// modified objects\ninclude " << base << "_export_dirty.scm\n";

    std::ostringstream cells;
    cells << "// memory cells\n";
    for (auto const& cell : Memory)
    {
        if (cell != nullptr && cell->exportable() && cell->group() == 0)
        {
            cell->export_as_text(cells);
        }
    }
    Events.export_as_text(cells);

    bool written = true;
    for (auto const& [file, text] : {std::pair{stem + "_dirty.scm", modified.str()},
                                     std::pair{stem + ".scm", read.str()}, std::pair{stem + ".ctr", cells.str()}})
    {
        if (!replace_file(resolve_path(file), text))
        {
            write_error_log("Bad file: cannot write the scenery export \"" + file + "\"");
            written = false;
        }
    }
    if (written)
    {
        write_log("Scenery data export done.");
    }
}

void export_scenery(std::string const& Scenery)
{
    Serializer.export_as_text(Scenery);
}

} // namespace simulation
