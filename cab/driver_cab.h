#pragma once

// TDriverCab, the driver's cab of one train: bound to the vehicle the driver sits in (the cab vehicle) and to the
// physics objects its controls act on, it holds every gauge, control and lamp a cab definition can declare, the
// cab's sounds, its three cab positions (engine room, front cab, rear cab) with their head boxes and extra gauges
// and lamps, and the state the screens and the outside cab hardware read.
//
// The simulation makes one for the player's train (and in network mode one per participant's train), binds it with
// InitForVehicle and keeps it in the train table under its vehicle's name (cab/train_table.h); a move into another
// vehicle of the train moves the same object (SwitchCab) or hands over to the cab that vehicle has.
//
// Gauges and lamps are kept in key order (cab/cab_keys.h): Gauges[cab::gauge("mainctrl:")] is the master
// controller, Lamps[cab::lamp("i-mainbreaker:")] the line breaker lamp.
//
// Positions are in the cab vehicle's axes, metres. Main thread only.

#include <array>
#include <cstdint>
#include <deque>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "application/dictionary_source.h"
#include "audio/sound_source.h"
#include "cab/cab_gauge.h"
#include "cab/cab_keys.h"
#include "cab/command_handlers.h"
#include "vehicle/cab_switch.h"

class cParser;
class TDynamicObject;
class TSubModel;
class TVehicleParameters;
struct cab_feedback_state;
class python_rt;
struct ITexture;

// A display of the cab whose picture a screen script draws: bound to the texture of a sub-model of the cab model
// (or to none, shown only in a window of its own), refreshed every update time with the train's state.
struct cab_screen
{
    std::string renderer;       // the script renderer's name, with the vehicle's folder
    std::string target{"none"}; // the sub-model that shows the picture, or "none"
    double update_time{0.0};    // s between refreshes; negative: once
    double timer{0.0};          // s since the last refresh; -1 stopped
    std::shared_ptr<python_rt> render_target;
    std::shared_ptr<void> window; // the screen's own window, when the settings ask for one
    // the points picked on the screen since its last refresh, shared with its sub-model
    std::shared_ptr<std::vector<glm::vec2>> touches;
    dictionary_source parameters; // the entry's "parameters:"
};

// One of the three places the driver can sit in a vehicle: the head box (lower bounds of x, y, z, then upper
// bounds), the flags the cab definition gives, the cab light, and the gauges and lamps this position alone has.
struct cab_position
{
    std::array<double, 6> box{0.0, 1.0, 1.0, 0.0, 1.0, -1.0};
    std::array<std::uint8_t, 2> flags{0, 1};
    bool light{false};
    bool light_dimmed{false};
    float light_level{0.f}; // last applied
    std::deque<TCabGauge> gauges;
    std::list<TCabSwitch> lamps;
};

// The cab sound slots, in the order of the sound keys (cab_sound_keys).
namespace cab_sound
{
inline constexpr std::size_t ctrl = 0;
inline constexpr std::size_t ctrlscnd = 1;
inline constexpr std::size_t reverserkey = 2;
inline constexpr std::size_t buzzer = 3;
inline constexpr std::size_t buzzershp = 4;
inline constexpr std::size_t radiostop = 5;
inline constexpr std::size_t slipalarm = 6;
inline constexpr std::size_t distancecounter = 7;
inline constexpr std::size_t tachoclock = 8;
inline constexpr std::size_t switch_click = 9;
inline constexpr std::size_t pneumatic_switch = 10;
inline constexpr std::size_t airsound = 11;
inline constexpr std::size_t airsound2 = 12;
inline constexpr std::size_t airsound3 = 13;
inline constexpr std::size_t localbrakesound = 16;
inline constexpr std::size_t localbrakesound2 = 17;
inline constexpr std::size_t brakesound = 18;
inline constexpr std::size_t fadesound = 19;
inline constexpr std::size_t runningnoise = 20;
inline constexpr std::size_t resonancenoise = 21;
inline constexpr std::size_t windsound = 22;
inline constexpr std::size_t huntingnoise = 23;
inline constexpr std::size_t rainsound = 24;
inline constexpr std::size_t count = 25;
} // namespace cab_sound

class TDriverCab
{
public:
    // A cab sound's offset as its definition gave it, restored when a cab definition is read again.
    struct saved_offset
    {
        std::size_t slot;
        glm::vec3 offset;
    };

    TDriverCab();
    ~TDriverCab();
    TDriverCab(TDriverCab const&) = delete;
    TDriverCab& operator=(TDriverCab const&) = delete;

    // --- binding and moving (driver_cab.cpp) ---

    // Binds the cab to the vehicle: its physics is the occupied vehicle, the vehicle whose equipment its cab drives
    // the controlled one, a powered control-coupled neighbour the partner unit, the unit's current collector. Null
    // clears only the occupied and controlled vehicles.
    void SetVehicle(TDynamicObject* Vehicle);
    // Gives the vehicle a driver when it has none, binds the cab to it and loads its cab sounds and definition; false
    // when the vehicle has no driver and Force is off.
    bool InitForVehicle(TDynamicObject* Vehicle, bool Force);
    // Moves the driver to the neighbouring cab of the vehicle (-1 or +1); true when the cab was changed and its
    // definition read.
    bool ChangeCab(int Direction);
    // Moves the driver into another vehicle of the train: into its cab object when it has one (this one is then
    // handed over), else this object moves there.
    void SwitchCab(TDynamicObject* Vehicle);
    // The world point from which the driver looks out of the window of the side (0 or 1).
    glm::dvec3 SideViewPoint(int Side) const;
    // The point kept inside the head box of the current cab position; unchanged in debug mode.
    glm::dvec3 ClampToCabBox(glm::dvec3 const& Point) const;
    // Every gauge to its default and every lamp reset, the lamps of the feedback outputs with their numbers.
    void ResetControls();
    bool HasControl(std::string const& Key) const { return m_controls.count(Key) != 0; }
    // The name of the control bound to the sub-model, or empty text.
    std::string ControlNameForSubModel(TSubModel const* SubModel) const;
    // The extra gauge or lamp of the current cab position at the index, or a new one appended for a negative index.
    TCabGauge& ExtraGauge(int Index);
    TCabSwitch& ExtraLamp(int Index);
    cab_position& Position() { return Positions[static_cast<std::size_t>(Cab)]; }
    cab_position const& Position() const { return Positions[static_cast<std::size_t>(Cab)]; }

    // --- services (cab_services.cpp) ---

    // The cab's network id, its address for commands; assigned (and logged) on the first call.
    std::uint16_t NetworkId();
    // The id as it stands: 0 before the first NetworkId.
    std::uint16_t AssignedNetworkId() const { return m_id; }
    // Counts the distance the cab vehicle moved, signed by the occupied cab, while the counter runs and the
    // vehicle has battery or converter power; otherwise the counter stops (-1) until it is started again.
    float AdvanceDistanceCounter(double Distance);
    // The vehicle a command acts on: the cab vehicle, or with the free camera the nearest vehicle along the track.
    TDynamicObject* CommandTarget(bool FreeCamera, glm::vec3 const& Location) const;
    // The nearest vehicle along the track within 1500 m, looking from the cab vehicle's leading end first, then its
    // trailing end; End becomes its end facing the search. Null when there is none.
    TDynamicObject* VehicleAlongTrack(int& End) const;
    // Steps the pantograph preset selection of the facing end within the presets; a change applies at once unless
    // the cab has a valves switch ("pantvalves_sw:"), which applies it.
    void StepPantographSelection(int Step);
    // The cab's screens, refreshed with the last simulation step.
    std::vector<cab_screen> const& RefreshStateDictionary();

    // --- screens (cab_screens.cpp, train_state.cpp) ---

    // The train's state as a screen script reads it: a copy of Base with every state value appended; empty without
    // a vehicle bound.
    std::shared_ptr<dictionary_source> BuildStateDictionary(dictionary_source const& Base) const;
    // One element of a "pyscreen:" entry; true while more elements follow.
    bool ReadScreenEntryElement(cab_screen& Screen, cParser& Parser);
    // Binds the screen just read to its sub-model's texture and keeps it; a screen that cannot be bound is logged
    // and dropped.
    void BindScreen(cab_screen Screen);
    // The screens' update times from their entries, the settings and the cab's own time.
    void SetScreenUpdateTimes();
    // Advances the screens' timers by dt and queues a render of each screen whose time has come.
    void RefreshScreens(double dt);
    std::vector<cab_screen> const& Screens() const { return m_screens; }
    // The lamps and values the outside cab hardware shows.
    cab_feedback_state& ExportFeedbackState(cab_feedback_state& State) const;

    // --- commands (command_intake.cpp and the handler families) ---

    // The map from command number to handler shared by all cabs, built on first use from the handler families
    // (cab/command_handlers.h) and never changed afterwards.
    static command_handler_map const& CommandHandlers();
    // The command intake: takes every command queued for the cab's address, oldest first, and runs the handler of
    // each; a press of a command with a handler is logged. A command without a handler is dropped silently; a
    // command a handler posts meanwhile waits for the next intake.
    void TakeCommands();
    // Steps the controlled vehicle's master controller notch by notch toward the position (truncated, at most the
    // lever's last position, which runs on through the secondary positions of a combined lever). Each run ends at
    // the first notch that fails or does not move the lever, and after as many notches as the lever has
    // positions; a position that is no finite number moves nothing.
    void SetMainControllerPosition(double Position);
    // The occupied vehicle's train brake handle to the position; an electro-pneumatic unit's valves click as the
    // handle moves through the service notches (brake_handlers.cpp).
    void SetTrainBrakeHandle(double Position);
    // A self-returning handle comes back from the charging notch to running, unless the AI or cab hardware holds it.
    void ReturnTrainBrakeHandle();
    // The brake delay flags of the vehicle; the brake-profile switches follow when it is the cab vehicle.
    void SetBrakeActingSpeed(TDynamicObject& Target, int Flags);
    // An et41's or et42's motor connectors flag given to the vehicles coupled permanently to the controlled one
    // (power_handlers.cpp).
    void SetUnitMotorConnectors(bool Open);
    // The pantographs of the facing end's selected preset raised, the others lowered (pantograph_handlers.cpp);
    // nothing without presets.
    void ApplyPantographSelection();

    // --- reading (cab_sounds.cpp, cab_definition.cpp) ---

    // Reads the cab sounds from the "internaldata:" section of the file, in the vehicle's folder. True always.
    bool LoadCabSounds(std::string const& File);
    // Reads the block of the occupied cab (1 front, -1 rear, else the engine room) from the file, in the vehicle's
    // folder; false when the file has no block for it, or when the block's head box does not read (the cab is then
    // not loaded).
    bool LoadCabDefinition(int OccupiedCab, std::string const& File);
    // The head box of the cab position (after an optional "cablight:" and its nine values); false when its first
    // coordinate is no finite number. The position's extra gauges and lamps go first.
    bool LoadCabPosition(cab_position& Position, cParser& Parser);
    // The entry of a control or gauge key, read and bound; false, reading nothing, for any other key.
    bool LoadControl(cParser& Parser, std::string const& Key, int CabIndex);
    // The entry of a lamp key, read and bound; false, reading nothing, for any other key.
    bool LoadLamp(cParser& Parser, std::string const& Key, int CabIndex);
    // Maps the gauge's sub-models to the key for picking (a sub-model keeps its first key) and declares the key.
    void RegisterControl(TCabGauge const& Control, std::string const& Key);
    // The starting positions of the switches from the state of the vehicles, for the cab index (0, 1, 2).
    void SetControlsFromVehicle(int CabIndex);
    // One simulation step of the cab; true while it runs.
    bool Update(double dt);

    sound_source* Sound(std::size_t Slot) { return Sounds[Slot] ? &*Sounds[Slot] : nullptr; }

    // --- sound playback (cab_sound_playback.cpp) ---

    // A radio message on its channel, as the cab's loudspeaker plays it.
    struct radio_message
    {
        int channel;
        std::shared_ptr<sound_source> sound;
    };
    // Every frame: the cab's sounds follow the occupied vehicle, dt the step, s; then the radio.
    void UpdateSounds(double dt);
    // Takes a radio message (a copy of the sound) for the channel, unless it was sent out of the cab's reach; it
    // plays at once, heard only while the radio works and listens on its channel.
    void QueueRadioMessage(sound_source const& Message, int Channel);
    // Drops the messages that ended and gives the others their gains.
    void UpdateRadio();
    // The radio is switched on and has low voltage.
    bool RadioUsable() const;
    // The cab vehicle's driver listens on the channel.
    bool ListensTo(int Channel) const;

    // --- bindings ---
    bool CurrentIndicatorOtherSource{false};
    TDynamicObject* Vehicle{nullptr};             // the cab vehicle
    TVehicleParameters* Controlled{nullptr};      // drives the traction equipment
    TVehicleParameters* Occupied{nullptr};        // the cab vehicle's own physics
    TVehicleParameters* Partner{nullptr};         // the powered control-coupled neighbour, or null
    TVehicleParameters* CurrentCollector{nullptr}; // the unit's current-collector vehicle
    int MainSwitchSequence{0};

    // --- gauges, controls and lamps, in key order ---
    std::array<TCabGauge, cab::gauge_keys.size()> Gauges;
    std::array<TCabSwitch, cab::lamp_keys.size()> Lamps;
    int InstrumentLightMode{0}; // 0 to 4
    bool InstrumentLight{false};
    bool DashboardLight{false};
    bool TimetableLight{false};
    TCabSwitch InstrumentLightLamp;
    // lamps without a key, which drive feedback outputs 12 and 13 only
    std::array<TCabSwitch, 2> FeedbackLamps;

    // --- sounds ---
    std::array<std::optional<sound_source>, cab_sound::count> Sounds;
    std::vector<saved_offset> SoundOffsets;
    sound_source RadioTemplate{sound_placement::internal, 15.f};
    std::vector<radio_message> RadioMessages;
    float LocalBrakePressure{-1.f}; // the independent brake's pressure of the last frame; -1 none yet
    float LocalBrakeRate{0.f};      // its smoothed change
    std::array<float, 2> AirFlows{}; // the smoothed flows of the first two brake valve sounds

    // --- cab positions and state ---
    std::array<cab_position, 3> Positions;
    int Cab{0}; // 0 engine room or none, 1 front cab, 2 rear cab
    bool Loaded{false};
    glm::dvec3 HeadPosition{0.0};
    glm::dvec3 DriverPosition{0.0};
    glm::vec2 ViewAngles{0.f}; // radians
    glm::vec3 RadioPosition{0.f};
    int ScreenUpdateTime{0}; // ms
    double AlerterBlink{0.0};
    float ConverterRunTime{0.f};
    float MainSwitchHoldTime{0.f};
    float ButtonHoldTimer{-1.f};
    bool ButtonReleased{true};
    bool LampsPowered{false}; // the occupied vehicle's low-voltage supply, as the last step found it

    // --- consist snapshot, taken by the per-step update ---
    static constexpr std::size_t snapshot_vehicles = 20;
    static constexpr std::size_t snapshot_units = 8;
    // A vehicle of the consist with a compressor as the screens list it.
    struct compressor_entry
    {
        int slot;     // 0-based vehicle slot
        bool working; // the compressor runs
        bool allowed; // switched on, or starting by itself
    };
    float Speedometer{0.f};           // km/h
    float DisplayedSpeed{0.f};        // km/h, the speedometer's reading with its jitter, renewed once a clock second
    float DisplayedSpeedSecond{-1.f}; // the clock second of the last renewal
    float MovementIndicator{0.f};     // 0..3
    float HighVoltage{0.f};
    std::array<float, 4> Currents{};
    std::array<float, 3> EngineSpeeds{};
    int VehicleCount{0};     // vehicles in the snapshot
    int PoweredUnitCount{0}; // rows of the induction-motor and diesel tables filled
    int UnitCounter{1};      // units met so far
    // per vehicle: brake cylinder, brake pipe, supply pipe and control pressure, auxiliary reservoir pressure, mass
    // in tonnes, spring brake cylinder pressure
    std::array<std::array<float, 7>, snapshot_vehicles> VehiclePressures{};
    // per vehicle: spring brake active, shut off
    std::array<std::array<bool, 2>, snapshot_vehicles> SpringBrakeFlags{};
    // per vehicle: any door open, side 1 open, side 0 open, side 1 step out, side 0 step out
    std::array<std::array<bool, 5>, snapshot_vehicles> DoorFlags{};
    std::array<int, snapshot_vehicles> UnitNumbers{}; // 1-based; 0 for an empty slot
    std::array<int, snapshot_vehicles> DoorCounts{};
    std::array<char, snapshot_vehicles> CodeLetters{}; // the last character of the type name
    std::array<bool, snapshot_vehicles> SlipFlags{};
    std::array<std::string, snapshot_vehicles> VehicleNames;
    // per powered unit row
    std::array<bool, snapshot_units> UnitMainSwitch{};
    std::array<float, snapshot_units> UnitControlVoltage{};
    // per unit number 1..8: a front and a rear pantograph up
    std::array<std::array<bool, 2>, snapshot_units> UnitPantographs{};
    // per unit number 1..8: a compressor allowed, a compressor working
    std::array<std::array<bool, 2>, snapshot_units> UnitCompressors{};
    // per powered unit row: overload relay tripped, battery switch on, converter on, heating on
    std::array<std::array<bool, snapshot_units>, 4> UnitStates{};
    std::vector<compressor_entry> Compressors;
    // the induction-motor table: row 0 the train, rows 1 to 8 the units; 10 values each
    std::array<std::array<float, 10>, 9> InductionRows{};
    // the diesel table, one row per powered unit
    std::array<std::array<float, 10>, snapshot_units> DieselRows{};
    double BrakeControlPressure{0.0};
    bool RadioMessage{false}; // a radio message is waiting
    // the screens' flags: 0 and 6 the driver's door flags, 1 and 2 the door lamps of the cab's left and right side,
    // 3 to 5 the reverser forward, neutral and backward
    std::array<bool, 7> ScreenFlags{};
    bool UncouplingButton{false};
    bool UncouplingButtonBack{false};

    // --- run-time values ---
    bool ControlMoved{false};
    float FollowTimer{0.f};
    float DistanceCounter{-1.f}; // m; -1 off
    std::array<float, 2> DoorTimers{-1.f, -1.f};
    float CountdownTimer{-1.f};
    float RadioVolume;
    bool HandedOver{false}; // handed over to another train's cab; the train table removes it

private:
    // Leaves the cab vehicle for the target (the driver goes with it).
    void LeaveVehicle(TDynamicObject& Target);
    // The sounds and the definition of the vehicle's occupied cab.
    void LoadCab(TDynamicObject& Vehicle);

    std::unordered_set<std::string> m_controls;
    std::unordered_map<TSubModel const*, std::string> m_controlnames;
    std::vector<cab_screen> m_screens;
    std::uint16_t m_id{0};
};

namespace cab
{
// The last network id given to a cab; the next one follows it.
std::uint16_t& network_id_counter();
} // namespace cab

// The occupied-cab index of a vehicle's occupied cab: 1 gives 1, -1 gives 2, anything else 0.
int cab_index(int OccupiedCab);
