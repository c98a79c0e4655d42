#pragma once

// The running simulation's own services, as opposed to its loader. Once a frame the driving mode calls, in this
// order: publish_clock (the scenario clock into the settings' clock angles), refresh_system_memcells (weather, time
// and date exchanged with the scenery's scripts, system_memcells.h), the world environment's update, update (the
// world advanced by the step) and process_commands (the user commands addressed to the simulation: time jumps, date
// and weather, pause, entering a vehicle, moving consists, queuing events, lights, models, AI commands, quitting).
//
// Main thread only.

#include <string>

#include <glm/vec3.hpp>

class TAnimModel;
class sound_source;
struct queued_command;

namespace simulation
{

// The simulation's debug mode: off at start, toggled by "debugtoggle"; the time jumps work only while it is on.
extern bool debug_mode;

// Pause bits of Global.pause_state that the simulation's commands keep.
inline constexpr unsigned pause_startup = 1; // the "pause" setting at start
inline constexpr unsigned pause_user = 2;
inline constexpr unsigned pause_focus = 4; // the window lost the input focus

// The clock's day angle (degrees, 360 a day) and the six digit angles of the scenery's digital clocks (units and
// tens of the seconds, the minutes and the hours, 36 degrees a digit) into the settings.
void publish_clock();
// Advances the world by Iterations steps of Dt seconds: the active scenery animations, the traction power sources
// and the vehicles. Nothing for a step of 0.
void update(double Dt, int Iterations);
// Carries out every queued command of the simulation recipient, in order.
void process_commands();
// Carries out one command of the simulation recipient.
void execute_command(queued_command const& Command);
// Hands the sound to the driven train's cab for its radio on the channel; nothing without a driven train.
void radio_message(sound_source& Sound, int Channel);
// Reads the node text as a scenery model named and placed as given, made at run time; null when it does not read.
TAnimModel* insert_model_node(std::string const& NodeText, std::string const& Name, glm::dvec3 const& Location);
// Takes the model out of the region, its node group, the events aimed at it and the instance table, and deletes it.
// The removal notice hears of the model first.
void delete_model_instance(TAnimModel* Instance);
// What hears of a model that delete_model_instance is about to delete: the renderer that keeps records of the
// scenery's models drops them. None until a renderer installs one.
struct model_removal_hooks
{
    void (*removing)(TAnimModel const& Instance) = nullptr;

    // the one table
    static model_removal_hooks& installed();
};
// Writes the loaded scenery back out as scenery text beside the scenario.
void export_scenery(std::string const& Scenery);

// One update of the driving mode until the driving mode runs the frame itself: the clock published, the system
// cells refreshed, the world environment, the world advanced by the frame's simulation time in steps of at most
// 10 ms, the simulation's commands, then the vehicles' lights.
void run_frame();

} // namespace simulation
