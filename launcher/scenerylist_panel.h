#pragma once

// The "Scenario list": the launcher's main panel. Above, in three columns, the scenarios of the catalogue grouped
// under headers by the prefix of their file names (up to the first '-' or '_'), the chosen scenario's name,
// description and link buttons, and its picture. Below, the scenario's trainsets, one row of vehicle thumbnails
// each, and beside them the chosen trainset's description and "Launch".
//
// Trainsets are edited by dragging: a skin from the vehicle picker ("vehicle_pure") dropped between two vehicles
// adds a vehicle there, a vehicle dragged within its trainset ("vehicle_set") moves, one dragged to another
// trainset is copied under a new name. A right click on a vehicle opens its edit popup; hovering shows a summary.
//
// A launch hands the choice to the scenario loader through the settings: the scenario, the driven vehicle (the
// first occupied one) and the text of every trainset of the scenario's own file, keyed by its line; then the
// launcher gives way to the loader.
//
// Links open with the desktop's default program (xdg-open, started directly): web addresses, and files or folders
// of the data tree that are neither programs nor desktop entries.
//
// Main thread only. The selections point into the catalogue, whose lists keep their places while the launcher
// lives.

#include "application/ui_layer.h"
#include "launcher/scenery_scanner.h"

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace ui
{

// What a vehicle dragged from a trainset row carries.
struct vehicle_set_payload
{
    trainset_desc* trainset;
    dynamic_desc* vehicle;
    std::int32_t index; // of the vehicle in its trainset, from 0
};

// The group a scenario is listed under: the stem of its file name up to the first '-' or '_', or the whole stem
// when that leaves nothing.
std::string scenario_group(std::filesystem::path const& path);
// The folder and model of a vehicle type: its path without an extension.
std::string vehicle_type_name(vehicle_desc const& type);
// The scenery text of the trainset, "trainset" to "endtrainset"; a vehicle without a skin, or one whose texts would
// not stay single words, is left out and logged.
std::string trainset_text(trainset_desc const& trainset);
// A new vehicle's name: the skin's name, '_' and a random number.
std::string new_vehicle_name(std::string const& skin);

class scenerylist_panel : public ui_panel
{
public:
    explicit scenerylist_panel(scenery_scanner& scenarios);
    ~scenerylist_panel() override;

    void render_contents() override;

    void draw_scenery_list();
    void draw_trainset(trainset_desc& trainset);
    void draw_drop_slot(trainset_desc& trainset, std::size_t index);
    void draw_vehicle_summary(dynamic_desc const& vehicle);

    // A new vehicle of the skin at the index of the trainset; false for a skin whose vehicle type is gone.
    bool insert_skin(trainset_desc& trainset, std::size_t index, skin_set const& skin);
    // The dragged vehicle dropped at the index: moved within its own trainset, copied into another one. False for
    // a payload that no longer names a vehicle of its trainset.
    bool drop_vehicle(trainset_desc& trainset, std::size_t index, vehicle_set_payload const& source);

    // Launches the chosen trainset of the chosen scenario; false, with nothing changed, when no vehicle in it is
    // occupied.
    bool launch();
    // Adds the trainset's text to the settings' overrides under its first line, unless that line has one already
    // or the trainset belongs to an included file.
    void write_trainset(trainset_desc const& trainset);
    // Opens the link's target with the desktop's default program, not waiting for it.
    void open_link(scenery_link const& link);

    scenery_desc* selected_scenery = nullptr;
    trainset_desc* selected_trainset = nullptr;
    thumbnail placeholder{"textures/mini/other", null_texture_handle};
    // leaves the launcher for the scenario loader
    std::function<void()> hand_over;
    // the program that opens links, found on the search path
    std::string link_opener = "xdg-open";

private:
    // the picture of the chosen scenario, fitted to the column's width
    void draw_scenario_picture(scenery_desc& scenario);
    void draw_chosen_trainset();
    // collects link openers that have finished, without waiting
    void reap_openers();

    scenery_scanner& m_scenarios;
    std::vector<pid_t> m_openers;
};

} // namespace ui
