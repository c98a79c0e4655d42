#pragma once

// TAIDriver, the driver of one rail or road vehicle: it sits in its vehicle's cab, drives the consist by its orders,
// timetable and speed table, advises a human who drives, and writes the physics log while the "physicslog" setting
// is on ("physicslog/<vehicle name>.dat", one row each 0.05 s of a driver in charge).
//
// A vehicle owns at most one driver (TDynamicObject::OwnDriver), made by the vehicle's driver assignment and deleted
// with the vehicle, or replaced when another driver moves into the vehicle. Speeds are km/h unless said otherwise,
// accelerations m/s², distances m.

#include <array>
#include <cstdint>
#include <fstream>
#include <functional>
#include <list>
#include <optional>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "ai/timetable.h"
#include "audio/sound_source.h"

class TDynamicObject;
class TVehicleParameters;
class TTrack;
class basic_event;

// Why the driver stands, with the label each reason shows.
enum TStopReason : std::int32_t
{
    stop_none = 0,
    stop_off = 1,
    stop_semaphore = 2,
    stop_time = 3,
    stop_end_of_track = 4,
    stop_change_direction = 5,
    stop_joining = 6,
    stop_block = 7,
    stop_command = 8,
    stop_out_of_station = 9,
    stop_radiostop = 10,
    stop_external = 11,
    stop_error = 12,
};

// The labels of the stop reasons, by reason.
extern std::array<char const*, 13> const stop_reason_labels;

// What at least one vehicle of the consist has, gathered by TAIDriver::GatherConsistFeatures.
enum consist_feature : std::size_t
{
    feature_line_breaker_open,
    feature_converter_overload,
    feature_motor_overload,
    feature_ground_relay_tripped,
    feature_compressor_fitted,
    feature_compressor_working,          // switched on or starting by itself, and allowed
    feature_compressor_switched_working, // switched on and allowed
    feature_converter_fitted,
    feature_converter_working,          // switched on or starting by itself, and running
    feature_converter_switched_working, // switched on and running
    consist_feature_count,
};

// One point of the speed table: a track, a switch, the end of the tracks or an event with a driving command.
//
// Distances are metres along the route from the head of the train (negative behind it); velocities km/h, -1 none. The
// flag bits are those of speed_point_flag; the top four bits hold the signed route code taken through a crossing.
struct TSpeedPoint
{
    double distance{0.0}; // from the head of the train along the route
    double velocity{-1.0};
    double sectionLength{0.0};
    std::uint32_t flags{0};
    bool adjusted{false};
    double adjustment{0.0};
    glm::dvec3 location{0.0};
    TTrack* track{nullptr};
    basic_event* event{nullptr};

    // Back to a new point: no bit 0x1, removed by the next garbage collection.
    void Clear() { *this = TSpeedPoint{}; }
    // A point of the track entered at the distance: its limit (0 closed; with 0x40, the end of the tracks, 0 on rail
    // and 20 on roads and rivers), its switch state and the end point it is entered by.
    void SetTrack(TTrack* Track, double Distance, std::uint32_t ExtraFlags);
    // A point of the event at the distance; whether it is a stop for the order that ends the trace. An event already
    // behind the whole train (other than a passenger stop) stays disabled.
    bool SetEvent(basic_event* Event, double Distance, double TrainLength, std::int32_t Order);
    // The command bits and velocity from the event's input as it stands.
    void UpdateFromEvent();
    // Refreshes an enabled point before a scan; true when a switch traced ahead has been thrown since.
    bool Update();
    // The line of the points-of-interest panel; "Empty" for a disabled point.
    std::string Text() const;
    // The track's name, or the event's name with its two values.
    std::string Description() const;
    // The route code kept in the top four bits, -8..7.
    std::int32_t RouteCode() const { return static_cast<std::int32_t>(flags) >> 28; }
};

// The bits of TSpeedPoint::flags.
namespace speed_point_flag
{
inline constexpr std::uint32_t enabled = 0x1;
inline constexpr std::uint32_t track = 0x2;
inline constexpr std::uint32_t reversed = 0x4; // traced against the track's own direction
inline constexpr std::uint32_t switch_like = 0x8;
inline constexpr std::uint32_t switch_state = 0x10;
inline constexpr std::uint32_t passed = 0x20;
inline constexpr std::uint32_t end_of_tracks = 0x40;
inline constexpr std::uint32_t curve = 0x80;
inline constexpr std::uint32_t event = 0x100;
inline constexpr std::uint32_t shunt_velocity = 0x200;
inline constexpr std::uint32_t stop_point = 0x400;
inline constexpr std::uint32_t stop_then_proceed = 0x800;
inline constexpr std::uint32_t outside_station = 0x2000;
inline constexpr std::uint32_t set_velocity = 0x4000;
inline constexpr std::uint32_t road_velocity = 0x8000;
inline constexpr std::uint32_t section_velocity = 0x20000;
inline constexpr std::uint32_t proximity_velocity = 0x40000;
inline constexpr std::uint32_t route_code = 0xF0000000u;
} // namespace speed_point_flag

// The command kinds of the events' input, as the speed table reads them.
namespace input_kind
{
inline constexpr std::uint32_t set_velocity = 2;
inline constexpr std::uint32_t road_velocity = 3;
inline constexpr std::uint32_t section_velocity = 4;
inline constexpr std::uint32_t shunt_velocity = 5;
inline constexpr std::uint32_t proximity_velocity = 6;
inline constexpr std::uint32_t change_direction = 7;
inline constexpr std::uint32_t stop_point = 8;
inline constexpr std::uint32_t outside_station = 9;
inline constexpr std::uint32_t emergency_brake = 10;
inline constexpr std::uint32_t cab_signal = 11;
} // namespace input_kind

// A value of an event's input as a number the table can use: what is not finite counts as 0.
double finite_input_value(basic_event const& Event, int Index);
// Whether an event of a track's list takes part: bound and not ignored.
bool event_enabled(basic_event const* Event);

// A queued driving hint: done once its condition holds for its value.
struct hint_record
{
    float value{0.f};
    std::function<bool(float)> condition;
    std::int32_t code{0};
};

// An order of the driver's queue: a task (below 32) that ends by itself or a driving mode (32 and above) that
// lasts until the next order is taken. Change_direction may be combined with one other order in an entry.
enum TAIOrder : std::int32_t
{
    Wait_for_orders = 0,
    Prepare_engine = 1,
    Release_engine = 2,
    Change_direction = 4,
    Connect = 8,
    Disconnect = 16,
    Shunt = 32,
    Loose_shunt = 64,
    Obey_train = 128,
    Bank = 256,
    Jump_to_first_order = 512,
};

// The driving hints: 105 codes, each with its text; texts with "%.0f" show the hint's value.
inline constexpr std::int32_t driver_hint_count = 105;
extern std::array<char const*, driver_hint_count> const driver_hint_texts;

// A queued hint as the scenario panel lists it.
struct queued_hint
{
    std::int32_t code;
    float value;
    std::string text;
};

// The bits of DriveFlags.
namespace drive_flag
{
inline constexpr std::int32_t start_mode = 0x1; // with 0x80, set by the order setup
inline constexpr std::int32_t obey_timetable = 0x2;
inline constexpr std::int32_t engine_prepared = 0x4;
inline constexpr std::int32_t hide_direction_change = 0x10;
inline constexpr std::int32_t in_charge = 0x20;
inline constexpr std::int32_t start_mode_other = 0x80;
inline constexpr std::int32_t induction_consist = 0x800;
inline constexpr std::int32_t line_contactor = 0x1000;
inline constexpr std::int32_t coupling = 0x20000;
inline constexpr std::int32_t driven_from_both_ends = 0x40000;
} // namespace drive_flag

class TAIDriver
{
public:
    // Sits in the vehicle (null for none) as its own driver; InCharge makes it the driver of the consist.
    TAIDriver(bool AIControl, TDynamicObject* Vehicle, bool InCharge);
    ~TAIDriver();
    TAIDriver(TAIDriver const&) = delete;
    TAIDriver& operator=(TAIDriver const&) = delete;

    // The physics of the occupied vehicle, of the engine its cab drives and of the unit's current collector vehicle.
    void RefreshVehiclePointers();
    // Moves into the target vehicle, which then owns the driver; an AI driver sitting there is deleted and leaves
    // this one in charge, a human one keeps the vehicle.
    void TransferToVehicle(TDynamicObject* Target);
    // ORs the features of the vehicles reached from the vehicle over couplings that hold the mask.
    void GatherConsistFeatures(TDynamicObject* From, int Mask);
    // One row of the physics log, when it is open.
    void WritePhysicsLogRow();
    // The name of the occupied vehicle's physics type; "none" without one.
    std::string OwnerVehicleName() const;
    // The occupied vehicle's speed, negative while it moves against Direction.
    double SignedSpeed() const;
    // Whether the timetable's current entry is a stop.
    bool StopsAtNextStation() const;
    // The lower of two speed limits, -1 meaning none.
    static double LowerLimit(double A, double B);

    // --- the order queue (orders.cpp) ---
    //
    // Orders[OrderPos] is the order the driver acts on; Orders[0] stays Wait_for_orders, and an entry of 0 above it
    // ends the queue. Every change is logged.

    static constexpr int order_count = 64;

    std::int32_t CurrentOrder() const { return Orders[OrderPos]; }
    void OrdersClear();
    // Replaces the current driving mode, or puts a task ahead of it.
    void OrderNext(std::int32_t Order);
    // Appends the order at OrderTop.
    void OrderPush(std::int32_t Order);
    void JumpToFirstOrder();
    // On to the next order; an entry that changes direction and then does something else first only loses its
    // change of direction unless KeepCombined.
    void JumpToNextOrder(bool KeepCombined);
    // What taking the current order sets.
    void OrderCheck();
    // The queue of the timetable; Value the train's starting speed, km/h (0: wait for orders).
    void OrdersInit(double Value);
    void LogOrders(std::string const& Title, bool ListAll) const;
    static std::string OrderName(std::int32_t Order);
    // The current order as the scenario panel shows it, translated.
    std::string OrderDescription() const;
    // The next stop with its times, for the timetable panel.
    std::string TimetableText() const;
    // A command from an event or a script with its location in the vehicle axes: offered to the command handler
    // with the scenery location, and posted to the occupied vehicle as received when the handler does not take it.
    void HandleExternalCommand(std::string const& Command, double Value1, double Value2, glm::dvec3 const& Location,
                               std::int32_t Reason);

    // --- driving hints (hints.cpp) ---

    // Asks for the hint: a driving driver performs its step; the hint is queued until it is done.
    void RequestHint(std::int32_t Code, float Value = 0.f);
    // Queues the hint unless its condition already holds; a queued one of the code only takes the value.
    void QueueHint(std::int32_t Code, std::function<bool(float)> Condition, float Value);
    void CancelHint(std::int32_t Code);
    void CancelControllerHints();
    void CancelReverserHints();
    void CancelBrakeHints();
    // Drops the hints that are done.
    void UpdateHints();
    // The queued hints in order, each text formatted with its value, as the scenario panel shows them.
    std::vector<queued_hint> HintList() const;

    // --- control primitives (primitives.cpp) ---

    // BrakeLevel by the step within -2..6; for a positive step whether it is below 6, else whether above -1.
    bool BrakeLevelAdd(double Step);
    double BrakeLevelSet(double Level);
    // The factor applied to a braking wish.
    double AccelerationCorrection() const;
    bool ControllerUpForSpeedControl();
    bool DecreaseForce(bool AlsoSecondary);
    bool IncreaseForce();
    // One step of braking more, or of releasing.
    bool IncreaseBrake();
    bool DecreaseBrake();
    // The independent brake (or the controller of a speed-control kind) from the wish, releasing or braking.
    bool SetLocalBrakeForWish(bool Releasing);
    bool LapTrainBrake();
    // The train brake handle and the controllers as the AI's decision wants them; each update while the AI drives.
    void SyncBrakeHandle();
    // The occupied vehicle's brake system kind, 1 instead of 2 when a coupling lacks the control link.
    int BrakeSystemKindOf() const;
    // The speed up to which a series-motor engine can use its controller's next main step (or, not Next, its next
    // field step): where the current that gives the force the wheels can hold meets the back-EMF.
    double MaxSpeedForControllerStep(bool Next) const;

    // --- reverser and engine preparation (reverser.cpp) ---

    void SetReverserTowards(bool Forward);
    // The reverser for the driving direction relative to the vehicle; the speed guard.
    double SetReverserFor(int DriveDirection, TVehicleParameters& Vehicle);
    void ReverserToNeutral();
    void ReduceTractionFully();
    void ApplyIndependentBrakeFromDemand();
    void SetReverserForDirection();
    // The front pattern at the first vehicle's leading end, the rear one at the last vehicle's trailing end.
    void SetEndVehicleLights(int Front, int Rear);
    // Asks for the hints that bring the engine to ready; whether it is (kept in EngineReady).
    bool PrepareEngine();

    // --- the update step (update_step.cpp) ---

    // The driver's work of the simulation step of dt seconds: the clocks, and at each decision step the decisions.
    void Update(double dt);
    // The velocity to drive at and the next one ahead, km/h (-1 none); a stop (velocity 0) keeps its reason.
    void SetVelocityLimits(double Velocity, double VelocityNextValue, std::int32_t Reason);
    // Shuts the engine down once the train stands; whether it is off.
    bool ReleaseEngine();
    void ConnectStep();
    void UncoupleStep();
    // The work of the current order, then a change of direction it holds.
    void ProcessOrder();
    void SetLightsForOrder();
    void ManagePantographs();
    // Acknowledges the vigilance system, works the radio after a radio stop; the radio counter.
    double CheckVigilance(double dt);
    // The consist's brakes, doors, lights, couplers and acceleration at the decision step.
    void SurveyConsist();
    void UpdatePassengerExchange();
    void DepartureChecks();
    // The passenger announcements of the state (1 next stop, 2 at the station, 3 departed) through the consist.
    void SetAnnouncement(std::int32_t State);
    // DriveFlags bit 0x40: the train is late.
    void UpdateLateness();
    // Steps the reverser away and back to where it stands, after the cab definition was read again.
    void ResyncReverser();

    // --- speed and brake control (speed_control.cpp) ---

    // The proximity distances of the current order.
    void SetProximityDistances();
    // The velocity and acceleration wanted now, from the orders, the look-ahead over the range and the vehicle ahead.
    void VelocityStep(double Range);
    // The decision interval, the departure wait and the highest acceleration of a rail or road vehicle.
    void SetDrivingConstants();
    // The parts of the velocity step, in their order.
    void FollowVehicleAhead();
    void ApplySpeedLimits();
    void BrakeToTarget(double Range);
    // The braking that brings the head of a rail train to the station stop ahead: none while the train can still
    // run before braking with its lightest brake step as its brakes answer, then the deceleration that ends at the
    // stop point (negative, m/s²), or AccelerationMax while no braking is wanted yet.
    double StopPointBraking(double Distance) const;
    void AdjustAcceleration();
    // The running brake test of a timetable train: coasting, braking 8 km/h off the speed, releasing.
    void BrakeTest();

    // --- driving controls (driving_controls.cpp) ---

    // Traction and brakes towards the wish.
    void DrivingControls();
    // The controllers' fine adjustments after the driving controls.
    void ControllerAdjustments();
    // The train brake's hold position: released, or the independent brake near the handle's holding position.
    void BrakeHoldHint();
    void TractionControl();
    // Notching of an engine without its own kind, gear changes of a diesel; only under AI control.
    void ControllerStep();
    // The diesel's gear for the speed: up above three quarters of the gear's top speed, down below its lowest.
    void GearStep();
    void BrakeControl();
    // Pipe filling of loco-hauled trains.
    void BrakePipeControl();
    // The speed-control unit set to the velocity, km/h.
    void SpeedControlStep(double Velocity);

    // --- the look-ahead, as the update step uses it (speed_table.cpp, speed_table_scan.cpp, route_helpers.cpp) ---

    void TableClear();
    // Keeps the table of points ahead current up to the range.
    void TableCheck(double Range);
    // The scan: the velocity now, the distance and velocity of the next limiting point and the acceleration it asks
    // for; the action code (0 none).
    std::int32_t TableUpdate(double& Velocity, double& ProximityDistance, double& NextVelocity, double& Acceleration);
    // What a signal behind a stopped shunting train ahead says (0 nothing), over at most the distance.
    std::int32_t CheckShuntSignalAhead(double MaxDistance);

    // --- provided by the command handler and the consist check ---

    // A command from an event, a script, the simulation or the vehicle; whether the driver took it.
    bool HandleCommand(std::string const& Command, double Value1, double Value2, glm::dvec3 const* Location,
                       std::int32_t Reason);
    // The driver moves to the far cab and takes DirectionOrder.
    void ChangeDirection();
    // Opens (on the sides, bits 1 and 2) or closes the doors of the consist.
    void OperateConsistDoors(bool Open, std::int32_t Sides);

    // The vehicles of the consist over couplings that hold the mask: the vehicle, then those ahead of it, then those
    // behind; each once, so a ring of coupled vehicles ends.
    static std::vector<TDynamicObject*> ConsistVehicles(TDynamicObject* From, int Mask);

    // --- the speed table (speed_table.cpp) ---
    //
    // The points ahead along the route, traced from the rear of the train in the driving direction up to the scan
    // range (or the first stop signal for the order) and kept current as the train moves. Its lines are logged under
    // bit 8 of the "debuglog" setting. TableClear, TableCheck (the per-step upkeep: shift by TableMoved, switch
    // changes, points the train has left, the extension up to the range, the garbage collection), TableUpdate (the
    // scan: action code 0 none, 1 a station stop done, 2 a SetVelocity signal, 5 a ShuntVelocity signal, 12 a stop
    // that can hand over a command) and CheckShuntSignalAhead are declared with the update step above.

    // Appends a new point; true.
    bool TableAddNew();
    // Whether the event met at the distance wants a new point: none holds it yet, or the one that does lies more than
    // 100 m before it (a ring met again).
    bool TableNotFound(basic_event const* Event, double Distance) const;
    // Extends the table up to the range, or traces it afresh from the vehicle's rear axle when the direction changed.
    void TableTraceRoute(double Range, TDynamicObject* Reference);
    // One ordering pass; the end marker stays last.
    void TableSort();
    // Removes the emptied points, keeping SemNextIndex and SemNextStopIndex on theirs.
    void TableGarbageCollect();
    // The text of a point for the points-of-interest panel; empty past the end.
    std::string SpeedTableEntryText(std::size_t Index) const;
    // The route the table has chosen through the crossing (the top four bits of its enabled track point); 0 when the
    // crossing is not in the table.
    std::int32_t SpeedTableEventState(TTrack const& Crossing) const;

    // --- the scan of the table (speed_table_scan.cpp) ---

    // An event point in the scan; true when the scan skips it. V is the velocity it stands for, changed here.
    bool TableUpdateEvent(double& V, std::int32_t& Code, TSpeedPoint& Point, double& SignalRange, std::size_t Index);
    // A passenger stop in the scan; true when the scan skips it.
    bool TableUpdateStopPoint(std::int32_t& Code, TSpeedPoint& Point, double SignalRange);

    // --- looking along the route (route_helpers.cpp) ---

    // Whether a vehicle of another driver is on the track: anywhere for 0, else nearer than |Distance| to the end the
    // sign points to (above 0 the end point).
    bool TrackOccupiedAhead(TTrack const* Track, double Distance) const;
    // The first enabled getvalues event of the track's list for the sense that lies ahead of the vehicle's end (behind
    // its other end with OtherEnd); null when none.
    basic_event* FindEventOnTrack(double Direction, TTrack const* Track, TDynamicObject const* From, int Side,
                                  bool OtherEnd) const;
    // Walks from the vehicle along the tracks (Direction along its track) up to MaxDistance for such an event; the
    // track it is on, null when none is met. MaxDistance becomes the distance walked, Direction the sense on the
    // track where the walk stopped. A closed or (with CheckOccupied) occupied track ends the walk.
    TTrack* ScanForEvent(double& MaxDistance, double& Direction, TDynamicObject const* From, basic_event*& Event,
                         int Side, bool OtherEnd, bool CheckOccupied) const;
    // Whether a vehicle other than this driver's stands within the distance from the rear axle of LastVehicle along
    // the driving direction.
    bool VehicleAlongRoute(double Distance) const;

    // --- commands (ai_commands.cpp) ---
    //
    // HandleCommand (declared with the update step) carries out a named command with its two values, the scenery
    // location it was given at (null for none) and the stop reason; true when taken ("SetSignal" acts and still
    // answers false, so that it reaches the vehicle too).

    // Between AI and human control; Force acts even when nothing changes.
    void SetAIControl(bool Enable, bool Force);
    // The train's number, the first field of its timetable.
    std::string const& TrainName() const;
    TTimetable const& TimetableOf() const;
    std::string RelationText() const;
    int TimetableStationCount() const;
    int TimetableStationIndex() const;
    // m to the nearest obstacle ahead; 10000 when none.
    double ObstacleDistanceValue() const;
    // Prepare_engine first when the engine is not ready.
    void PrepareIfNeeded();
    // DirectionOrder from a location: ahead of the vehicle (times the sign of Value) is +1.
    void DirectionFromLocation(glm::dvec3 const& Location, double Value);
    // "Timetable:" with the train number: the new timetable, its message sound, the signs and the orders.
    void LoadTimetableCommand(std::string Number, double Value1, double Value2, glm::dvec3 const* Location);
    // "Shunt" and "Loose_shunt": uncoupling, coupling and the driving mode.
    void ShuntCommand(bool Loose, double Value1, double Value2);

    // --- the consist (consist_check.cpp) ---
    //
    // ChangeDirection (declared with the update step) moves the driver to the far cab and takes DirectionOrder.

    // Re-examines the consist (reason 0 general, 4 the cab's direction changed, 8 coupled, 16 uncoupled): its ends,
    // length, mass and limit, the driver in charge, each vehicle's orientation, controlling driver, pantograph unit
    // and sign, and for driving orders the brakes. True.
    bool CheckConsist(std::int32_t Reason);
    // The brake delays of the vehicles and the braking tables the AI plans with.
    void ConfigureConsistBrakes();
    // Direction from the occupied vehicle's active (else occupied) cab.
    void SyncDirection();
    // Takes over the consist and the direction it already moves in.
    void InitDirectionFromMotion();

    // --- shared by the scan and the update step ---

    // How much longer than planned a stop needs at the velocity: 3 at 5 km/h down to 1 from 65 km/h, over the
    // weather's friction.
    double BrakingDistanceFactor(double Velocity) const;

    // --- members, with their starting values ---
    bool AIControl{false};
    std::int32_t PantographLowerRequest{0};
    std::int32_t PantographLowerCounter{0};
    double BrakeLevel{0.0}; // -2..6
    std::int32_t BrakeLampBits{0};
    std::int32_t ControllerDemand{0};
    std::int32_t ControllerTarget{0};
    double IndependentBrakeDivisor{0.8};
    bool UpdateFlag{false};
    std::int32_t UpdateValue{0};
    TDynamicObject* Vehicle{nullptr};
    TVehicleParameters* ControlledPhysics{nullptr};
    TVehicleParameters* OccupiedPhysics{nullptr};
    TVehicleParameters* PartnerPhysics{nullptr};
    std::string VehicleName;
    std::int32_t LightsFront{-1};
    std::int32_t LightsRear{-1};
    double AccelerationMax{0.85};
    double AccDesired{0.0};
    double VelDesired{0.0};
    double AccDesiredSmoothed{0.0};
    double ReverserSpeedGuard{-1.0};
    double VelocityAllowed{0.0};
    double VelocityLimitValue{-1.0};
    double VelSignalLast{-1.0};
    double VelSignalNext{0.0};
    double VelSectionLimit{-1.0};
    double VelRoadLimit{-1.0};
    double VelocityNext{120.0};
    double VelAfterStop{-1.0};
    double SignalDistance{10000.0};
    double ActualProximityDist{1.0};
    double VelLimitBefore{0.0};
    double LimitEndDistance{0.0};
    double SwitchEndDistance{0.0};
    std::int32_t Direction{0};
    std::int32_t DirectionOrder{0};
    std::int32_t SavedDirection{0};
    bool SavedDirectionSet{false};
    std::optional<std::pair<TDynamicObject*, int>> CouplingTarget;
    std::int32_t UncoupleCount{-2};
    std::int32_t CouplingFlagsWanted{0};
    std::int32_t SlipCount{0};
    bool HintFlag{false};
    bool WarmedUp{true};
    bool WarmUpNeeded{false};
    bool DepartureNotDue{false};
    bool StopPointSeen{false};
    // The point the scan found limiting the train is a station stop (the stop control brakes for it), and the
    // control did so in this decision step.
    bool StopPointLimits{false};
    bool StopPointBrakes{false};
    double MinProximityDist{30.0};
    double OverheadParam1{3000.0};
    double OverheadParam2{-1.0};
    double VoltageMean{0.0};
    double MaxProximityDist{50.0};
    std::int32_t StopReason{stop_off};
    double VelPlus{5.0};
    double VelMinus{5.0};
    double HornTimer{0.0};
    double WaitTimer{0.0};
    double WaitTime{65.0};
    double StandingTimer{0.0};
    double ExchangeTimer{0.0};
    float PassengerExchangeTime{0.f};
    double ShuntSpeed{40.0};
    std::int32_t DriveFlags{0x182};
    double BrakingCoefficient{0.06};
    double StandingScanBase{50.0};
    double ConsistSpeedLimit{-1.0};
    double BrakingDistance{0.0};
    double BrakePlanGain{1.0};
    double BrakePlanBase{0.0};
    double BrakeDeceleration{-0.2};
    double AccelerationReference{0.0};
    double CurrentBrakeBase{0.0};
    std::array<double, 20> BrakeBaseTable{};
    double CurrentBrakeGain{0.0};
    std::array<double, 20> BrakeGainTable{};
    double BrakeStepFirst{1.0};
    double BrakeStepNext{0.25};
    double DecisionInterval{0.5};
    double BrakeChangeDelay{0.0};
    double BrakeHandleOffTime{0.0};
    std::int32_t BrakeSystemKind{0};
    bool DirectBrakeHandle{false};
    std::int32_t BrakeTestState{0};
    double BrakeTestSpeed{0.0};
    double BrakeTestTargetSpeed{0.0};
    double BrakeTestEndSpeed{0.0};
    double BrakeTestTime{0.0};
    double BrakeTestReleaseTime{0.0};
    double BrakeTestDeceleration{0.0};
    std::int32_t BrakeTestValue{0};
    double DecisionTimer{0.0};
    double ReactionTimer{-5.0};
    double DrivingValue{0.0};
    std::int32_t EngineState{0};
    std::list<hint_record> Hints;
    std::string Assignment; // the scenery's task text for the driver's trainset, in the user's language
    std::string CommandText;
    glm::dvec3 CommandLocation{0.0};
    std::array<std::int32_t, 64> Orders{};
    std::int32_t OrderPos{0};
    std::int32_t OrderTop{1};
    std::int32_t TableLast{-1};
    std::int32_t TableDirection{0};
    std::vector<TSpeedPoint> SpeedTable;
    double TraceLastSpeed{-1.0};
    TTrack* TraceLastTrack{nullptr};
    basic_event* StopPassedEvent{nullptr};
    std::int64_t SemNextIndex{-1};
    std::int64_t SemNextStopIndex{-1};
    double TableMoved{0.0};
    basic_event* NextEventPoint{nullptr};
    TDynamicObject* ObstacleVehicle{nullptr};
    std::int32_t ObstacleEnd{-1};
    float ObstacleDistance{10000.f};
    TTimetable Timetable{"none"};
    std::string NextStationName;
    std::string LastStopStationName;
    std::int32_t PlatformSides{0};
    std::int32_t PlatformOrientation{0};
    double AnnouncementOdometer{-1.0};
    std::int32_t RadioChannel{1};
    std::int32_t SoundRadioChannel{0};
    sound_source DriverSound{sound_placement::internal, 50.f};
    std::int32_t AnnouncementState{0};
    bool DeparturePending{false};
    double ConsistLength{0.0};
    double ConsistMass{0.0};
    double ConsistBrakeDeceleration{0.0};
    std::int32_t ConsistVehicleCount{0};
    std::int32_t ConsistPoweredCount{0};
    bool EngineReady{false};
    bool LocoHauled{false};
    bool HeatingSuppliedLocally{false}; // a vehicle outside the cab's control heats itself (the consist check)
    std::array<bool, 2> HeavyBraking{};
    double MaxBrakePressure{0.0};
    bool BrakesReleased{false};
    bool TrainBrakeApplied{false};
    double ConsistLightLevel{1.0};
    TDynamicObject* FirstVehicle{nullptr};
    TDynamicObject* LastVehicle{nullptr};
    std::array<bool, 2> DoorsOpen{};
    std::array<bool, 2> DoorPermits{};
    std::array<bool, 3> DepartureFlags{};
    std::array<bool, consist_feature_count> ConsistFeatures{};
    bool CouplerTension{false}; // some coupler of the consist is drawn out past its travel
    bool Stalled{false}; // the motors took no current at a power position above 1
    double ScanRange{750.0}; // m, of the last decision step
    double RadioTimer{0.0};  // s, of the radio after a radio stop
    std::ofstream PhysicsLog;
    double LogTimer{0.0};
    double LogTime{0.0};

private:
    // Whether a diesel engine must warm up first, and the hints of its water circuits.
    void WarmUpCheck();
    double HandleShare() const;
    bool IncreaseSeriesMotorForce();
    // The controller of a vehicle driven by its wheels, moved by the wish: down on a falling track when Sense is 1,
    // on a rising one when it is -1; up otherwise.
    bool PedalStep(double Wish, double Sense);
    bool DecreaseDieselForce(bool AlsoSecondary);
    // The obstacle vehicle ahead in the driving direction within the range.
    void FindObstacle(double Range);
    // Loose shunting against the vehicles ahead: their brakes are released.
    void ReleaseBrakesAhead();
    // The station work of a timetable train: the departure announcement and the driver's message.
    void StationWork();
    // The speed-control unit takes the lower of the allowed and the next velocity when it can be set to it.
    void FollowSpeedControl();
    bool PlaceGradedHandle();
    bool RunsAsTwoPartLocomotive() const;
    static bool ControlCoupledThroughout(std::vector<TDynamicObject*> const& Consist);
};
