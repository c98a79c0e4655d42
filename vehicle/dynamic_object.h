#pragma once

// TDynamicObject, one rail or road vehicle of the scenario: the object the scenery places, the vehicle table steps,
// the renderers draw, the cab drives and the AI driver commands. It owns its physics object, its own driver when it
// has one, its sounds and animations, and the switched sub-models through which it shows couplers, hoses, lamps and
// signals; it refers to shared models, to the track it stands on and to its coupled neighbours.
//
// Its fields come in groups, one plain struct of its own per group in a header of its own; the class derives from
// all of them (no virtual anything), so every field is reached by its plain name (vehicle.AxleDistance). Two groups
// must not name the same field. The operations of each group are declared below under the group's heading and
// defined in a source file of the group's own.
//
// Main thread only.

#include <cstddef>
#include <functional>
#include <string>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "vehicle/animation_fields.h"
#include "vehicle/appearance_data_fields.h"
#include "vehicle/appearance_model_fields.h"
#include "vehicle/cab_shake_fields.h"
#include "vehicle/loading_fields.h"
#include "vehicle/passenger_fields.h"
#include "vehicle/skin_fields.h"
#include "vehicle/sound_fields.h"
#include "vehicle/train_fields.h"
#include "vehicle/vehicle_object_fields.h"
#include "vehicle/vehicle_table_fields.h"
#include "vehicle/vehicle_update_fields.h"
#include "vehicle/visual_state_fields.h"

class cParser;
class TModel3d;
class TSubModel;
class TTimetable;
class TTrack;
class TDynamicObject;

// What a search along the track found: the vehicle, how far ahead, and its end facing the searcher.
struct track_obstacle
{
    bool found{false};
    double distance{0.0};
    int end{-1};
    TDynamicObject* vehicle{nullptr};
};

class TDynamicObject : public vehicle_object_fields,
                       public loading_fields,
                       public visual_state_fields,
                       public sound_fields,
                       public cab_shake_fields,
                       public train_fields,
                       public vehicle_table_fields,
                       public vehicle_update_fields,
                       public appearance_model_fields,
                       public appearance_data_fields,
                       public animation_fields,
                       public skin_fields,
                       public passenger_fields
{
public:
    // --- the object (dynamic_object.cpp) ---

    // Every field at its default; nothing loaded, on no track.
    TDynamicObject();
    // Deletes the own driver (never the controlling one), then the physics object, frees the animation slots and
    // closes the ED-brake log, then the rest in reverse order of construction; the shared models stay in the cache.
    ~TDynamicObject();
    TDynamicObject(TDynamicObject const&) = delete;
    TDynamicObject& operator=(TDynamicObject const&) = delete;
    // Vehicles are kept together in an object pool, on huge pages where the system gives them.
    static void* operator new(std::size_t Size);
    static void operator delete(void* Pointer, std::size_t Size) noexcept;

    // A copy of FrameMovement, for the renderers.
    glm::dvec3 FrameMovementVector() const;
    // Half the diagonal of the physics object's box, 0.5 * sqrt(L² + H² + W²), in single precision: the renderers'
    // culling radius. 0 without a physics object.
    double BoundingRadius() const;
    // Offsets every model of the vehicle (the cab view moves them).
    void SetViewOffset(glm::dvec3 const& Offset);
    // The sub-model of the name in the model, null when there is no model or no such sub-model.
    static TSubModel* FindSubModelByName(TModel3d const* Model, std::string Name);
    // The model that shows the load of that name ("none" when empty): the one "loads" names, else
    // type + "_" + name, else name, each in the vehicle's folder, marked animated. Null when none loads; a name
    // that would reach outside the vehicle's folder is not tried.
    TModel3d* FindLoadModel(std::string const& LoadName);
    // Asks for a load exchange through the door sides; nothing when Sides is 0.
    void QueueLoadExchange(int Unload, int Load, int Sides);
    // The route the vehicle's own driver has chosen through the crossing; 0 without a driver.
    int SpeedTableEventState(TTrack const& Crossing) const;
    // Whether, among the lamps of the mask, the vehicle's end lights exactly what it has lit there.
    bool EndHasLightBits(int End, int Mask) const;

    // --- loading (vehicle_loading.cpp) ---

    // Makes the vehicle of the scenery entry: reads its definition from "dynamic/" + Folder + "/" + Type + ".fiz",
    // applies the load, the brake settings and the entry's options ("." separated pieces), makes its own driver for
    // the driver kinds that have one, reads the appearance and puts the vehicle on the track with its reference point
    // at the offset (against the track when reversed). Velocity in km/h. The vehicle's length, or 0 when the
    // definition cannot be read or does not check out (the caller then takes the vehicle off the track and drops it).
    double Init(std::string Name, std::string Folder, std::string Skin, std::string Type, TTrack* Track, double Offset,
                std::string DriverKind, double Velocity, std::string TrainName, float LoadCount, std::string LoadType,
                bool Reversed, std::string Options);
    // Makes the vehicle's own driver for the driver kind "1" or "2" (its train's driver) or "p" (a passenger); a
    // train's driver of a vehicle outside a named train takes over the consist at once.
    void AssignTimetable(std::string const& DriverKind, bool InTrain);

    // --- visual state before drawing (visual_state.cpp) ---
    //
    // The switched sub-models show the vehicle's state only from its preparation to the end of its drawing; the
    // reset after drawing returns every switch to "off". The lit lamps live in the physics object and persist.

    // What a renderer does with the vehicle in a frame, DistanceSquared the squared distance from the camera as its
    // view mode scales it: Visible becomes the size test, BoundingRadius² × the zoom factor over the squared
    // distance above 0.000009; a vehicle that passes it is prepared, drawn by Draw with its sub-models as they then
    // stand, and reset afterwards when the preparation turned a switch. Whether it was drawn.
    bool Render(double DistanceSquared, std::function<void(TDynamicObject&)> const& Draw);
    // Sets the sub-models up for drawing from the camera at the squared distance: the load model at any distance;
    // nearer than 400 m the animations and the lamps; nearer than 50 m the models at the view offset, the bogies,
    // couplers, hoses, buffers, cables, gangways, end signals, the sign, the pendulum, the shutters and the driver
    // figure; at any distance the light of the sections, the loads in them and the cab sections.
    void PrepareForRender(double DistanceSquared);
    // Every three-state switch shows "_off", every two-state switch but "external_only" is off.
    void ResetVisualState();
    // Lights the leading end (the end DirectionFlag) with Lead and the trailing end with Trail, each limited to the
    // lamps the vehicle has there; a negative pattern keeps the end as it is, a trailing 98 is the default tail
    // signal (the end tab on an engine with its reverser in neutral, else the red lamps when the end has one). A
    // driver's headlight dimmer, when the AI does not drive, dims the leading end or turns its lamps to high beams.
    void SetEndLights(int Lead, int Trail);
    // Gives the free ends of the control-coupled consist the patterns of the light preset in force (the red lamps
    // when the cab is inactive and its flag asks for them) and darkens the ends where vehicles are coupled.
    void UpdateConsistEndLights();
    // Turns the compartments' lights off, or on: the corridors at 0.75, each compartment at 0.75 or, one time in
    // four, at 0.1. The cab sections keep their light.
    void ToggleSectionLights();
    // The light level of the cab sections "cab" + Digit at the start of the sections.
    void SetCabSectionLight(char Digit, float Level);
    // Which hoses the end (end 0 when End0) has for the brake pipe or the main pipe: 0 none, 1 only the plain one,
    // 2 only the "r" one, 3 both.
    int HoseVariantOf(bool End0, bool BrakeHose) const;
    // Picks the hose that the end shows for the brake pipe or the main pipe from its hoses and those of the
    // neighbour's facing end.
    void UpdateHoseVariants(bool End0, bool BrakeHose);

    // --- sounds (vehicle_sounds.cpp) ---

    // Once a frame, while a scenario runs and the simulation is not paused: the power train first, then every other
    // sound of the vehicle follows its physics state; the one-shot sound words of the physics object, its couplers
    // and its brake valve are taken and cleared.
    void UpdateSounds();
    // The power train's sounds, dt the frame's wall-clock time; nothing for a vehicle without power.
    void UpdateEngineSounds(TVehicleParameters const& Physics, double dt);

    // --- cab shake and vehicle services (cab_shake.cpp, track_search.cpp) ---

    // Moves the shake of the cab view by the frame's dt, s: the engine's vibration, the bogies' hunting and the
    // accelerations drive it, random jolts grow with the speed, the spring pulls it back. In slow motion it only
    // dies away. The driving mode calls it once a frame for the vehicle the user sits in.
    void UpdateCabShake(double dt);
    // The view's two tilt angles, radians, that the shake's sideways and lengthways velocity give.
    glm::dvec2 ShakeAngles() const;
    // The simulated faults of the outside program: bit 1 opens the main switch and trips the overload relay, bits
    // 2, 8 and 16 move the start delay, the compressor's pressures and the shunting delays out of reach while set
    // and back when clear, bit 4 latches a pending fault; the low byte is kept in the fault flags.
    void ApplyDamageFlags(int Bits);
    // A radio-stop heard by the vehicle: with an own driver, radio-stop fitted and the radio on, the driver brakes in
    // emergency, and a user who drives is shown the call for 10 s.
    void ReceiveRadioStop();

    // The first occupant of the track near the point, in occupant order: with Mode -2 one whose centre is within
    // 10 m; otherwise one with an end within 5 m, whose end goes into Mode. Null when none is.
    static TDynamicObject* FindVehicleNearPoint(glm::dvec3 const& Point, TTrack const* Track, int& Mode);
    // The nearest other occupant of the track ahead, towards the track's end point for Direction 1 or more, else
    // towards its start point: from this vehicle's event axle on its own track, from the end the search enters by on
    // another. Distance grows by the way to it, or by the track's length when there is none; Facing tells whether it
    // points the way of the search. On roads a vehicle passing beside this one is not in the way; Side picks how
    // their lateral offsets combine (the end of this vehicle that searches).
    TDynamicObject* FindNearestOnTrack(bool& Facing, double& Distance, TTrack const* Track, int Direction,
                                       int Side) const;

    // --- moving and placing the vehicle, trains (train_movement.cpp) ---

    // Moves both axles by the signed distance (the leading one first), then the body between them. A move that
    // takes an axle off the network clears Enabled.
    void Move(double Distance);
    // Puts the vehicle on the track with its reference point at the offset along it, standing against the track
    // when reversed, and makes the track its own.
    void PlaceOnTrack(TTrack* Track, double Offset, bool Reversed);
    // The nearest vehicle ahead of the end (0 the way of the event axle, 1 against it) within the range, m, piece by
    // piece along the network.
    track_obstacle FindObstacleAhead(int End, double Range) const;
    // The nearest vehicle on the track and beyond it within the range, going towards the track's end point for
    // Direction 1 or more, else towards its start point, from this vehicle's axle on that track (axle 1 when both are
    // on it); End gets its end facing this vehicle. The cab's coupling commands search with it.
    TDynamicObject* FindVehicleAlongTrack(TTrack* Track, int Direction, double Range, int& End) const;

    // --- trains (trains.cpp) ---
    //
    // The leading end of a vehicle is its end DirectionFlag, the trailing end the other. The walks follow the
    // neighbour records; each gives up after 300 vehicles, which only a ring of coupled vehicles reaches.

    // The vehicle at which a walk from the end stops: the first end whose links lack a bit of the mask, or that has no
    // neighbour, the walk going on at each neighbour's far end. Null after 300 vehicles.
    TDynamicObject* ConsistEnd(int End, int Mask);
    // The same, leaving in End the end of the vehicle found that faces outward.
    TDynamicObject* ConsistEndTracked(int& End, int Mask);
    // The vehicle coupled at the end (null without links there); End becomes its far end.
    TDynamicObject* NextInConsist(int& End);
    // The neighbour at the leading or trailing end when the links there share a bit with the mask (-1 any).
    TDynamicObject* CoupledAhead(int Mask) const;
    TDynamicObject* CoupledBehind(int Mask) const;
    // Whether the other vehicle is this one, or is reached through trailing or through leading ends over links that
    // share a bit with the mask.
    bool IsCoupledWith(TDynamicObject const* Other, int Mask) const;
    // The vehicle of the unit (permanently, then control coupled) that draws power from the overhead wire through its
    // current collectors; null when none does.
    TDynamicObject* FindMultipleUnitPartner();
    // The vehicle whose traction equipment a cab of this one drives: this one when it has power of its own, else the
    // first with power in its unit (multiple units, railcars) or control-coupled train; this one when none has.
    TDynamicObject* FindControlledEngine();
    // The trainset loader's coupling of the leading end with the other vehicle's trailing end, forced: the side
    // without an automatic coupler facing one gets an adapter, and a vehicle that overlaps this one moves apart.
    void CoupleTo(TDynamicObject* Other, int Flags);
    // One more link with the neighbour at the end: first the coupler, then the brake hose, the main hose, the control
    // cable (for equal control systems), the gangway and the heating, as both ends allow them.
    void IncreaseCoupling(int End);
    // Releases the end when it can be released entirely and is not permanent; the links left.
    int Uncouple(int End);
    // Releases the end whatever it is; the links left (a tight screw coupling keeps its mechanical link).
    int UncoupleForced(int End);
    // Fits the adapter for an automatic coupler to the end; unless forced only with room for it (0.5 m beside it).
    bool AttachCouplerAdapter(int End, bool Forced);
    // Takes the adapter off, releasing the end first when it can be; false without one.
    bool RemoveCouplerAdapter(int End);
    // Sets the orientation in the train (above 0 forward); the neighbours' far end behind the vehicle, plus one.
    int SetDirectionInConsist(int Value);
    // Moves the vehicle and everything coupled to it by the distance, each the same way along the track.
    void MoveConsist(double Distance);

    // --- vehicle table step (vehicle_table.cpp, load_exchange.cpp) ---

    // Refreshes the record of the neighbour at each end: a coupled one keeps its vehicle, an uncoupled end looks for
    // the nearest vehicle ahead; the gap between the bodies is refined for those near enough.
    void UpdateNeighbours();
    // The same in two halves, for the table's step: the first refreshes the records and refines the gaps of the
    // uncoupled ends, and gives the ends (bit 0 the front, bit 1 the rear) whose coupled neighbour's gap the second
    // refines. Between them the vehicle and its neighbours must not move.
    int FindNeighbours();
    void RefineNeighbourGaps(int Ends);
    // Keeps each raised pantograph on its wire, following the wire from piece to piece (30 at most) under the head;
    // a pantograph that loses its wire, or has none, has the region look for one above it. Without a wire and
    // without live traction the wire stands 1.4 m above the head.
    void UpdatePantographContact();
    // One second of loading at a stop after another while the doors stand open: first what is to be unloaded, then
    // what is to be loaded; the request goes once the vehicle runs faster than 2 km/h.
    void UpdateLoadExchange(double dt);
    // Shows as many load slots as the load fills.
    void UpdateLoadVisibility();
    // The load slots from the compartments and the load model, shuffled, compartments first.
    void RebuildLoadSections();
    // Appends the model's sub-models Base + i (and for i below 10 Base + "0" + i) to the sections, made
    // self-illuminated when asked, until the first index from 1 on that has neither; the number added.
    int AddCompartments(TModel3d const* Model, std::string const& Base, bool Illuminate);

    // --- vehicle update (vehicle_update.cpp) ---

    // The vehicle's full update of the step, once per simulation step after the force passes: dt the sub-step, s,
    // StepTime the whole step. Nothing for a zero step, a vehicle off the track or out of service, or one whose
    // physics rests while no cab is bound to it. The track under it goes to the physics, the overhead supply is
    // checked, its own driver works, the physics moves it along the track, its rail-joint clatter and wheels follow
    // the way moved, the pantographs, wipers and mirrors move, and a derailment is reported.
    void UpdateStep(double dt, double StepTime);
    // The shape of the track under the vehicle from its two axles' headings, and the track's data, for the physics.
    void UpdateTrackShape();
    void UpdateTrackData();
    // The voltage the vehicle takes from the overhead wire (or its own source) this step, with the power-loss report.
    void UpdateWireVoltage(double StepTime);
    // The clatter points move by the way along the track; each passing a rail joint clatters and shakes the vehicle.
    void UpdateRailJoints(double Distance);
    // The three wheel angles turn with the velocity.
    void UpdateWheelAngles(double StepTime);
    // A derailment of the step goes to the error log once.
    void ReportDerailment();

    // (pantograph_update.cpp)
    // The pantographs after the movement: the current each one in contact carries, the voltage each sees (from its
    // wire, or, without live traction and without a wire, from a raised head), the energy drawn or returned, the arms
    // rising towards the wire as the air in the tank allows, pressed down by it or falling when lowered, with the
    // arcing and lowering sounds; a vehicle faking its supply sees the line's voltage on both.
    void UpdatePantographs(double StepTime);
    // A deactivated cab asked to hold the unit's pantographs: when any vehicle of the unit has one up, every vehicle
    // of the unit sets the raise valves of both; the request goes.
    void HoldUnitPantographs();

    // (wiper_mirror_update.cpp)
    // The wipers run through their strokes in the mode selected in the active cab, with the mode's pauses at rest and
    // at the end of the stroke; one switched off finishes its way back to rest.
    void UpdateWipers(double StepTime);
    // The mirrors fold at speed, without an active cab or when switched closed, and otherwise swing out on the side
    // whose doors are permitted.
    void UpdateMirrors(double StepTime);

    // (unit_control.cpp)
    // What a vehicle whose own driver is its train's driver does before the
    // driver's step: the mean brake-pipe pressure of the train beyond end 0;
    // for a diesel vehicle with an induction-motor controller its demand,
    // limited by the speed control and sent to the control-coupled vehicles;
    // for an induction-motor unit the blending of its electric and air brakes.
    void UpdateUnitControl(double StepTime);
    // The mean of the brake-pipe pressures of the vehicles joined by brake
    // hoses beyond end 0 (at most 300), weighted by their lengths; this
    // vehicle's own pressure when there are none.
    double MeanBrakePipePressure() const;
    // The unit's traction demand and the share of its brakes between the
    // electric brakes of its powered cars and the air brakes of every car,
    // with the log of "MEDLOGS/".
    void BlendEdBrake(double StepTime);

    // --- appearance file: models (appearance_models.cpp) ---

    // Reads the vehicle's appearance file, AssetFolder + type + ".mmd", with the vehicle's name, its type and its
    // skin (lower case) as the file's parameters 1 to 3: the models and their skins, the animation records and the
    // sub-models they move, the attachments and the load models. A file that does not open is logged and leaves
    // the vehicle without models, sounds and animations. Name, AssetFolder and the physics object are set before.
    void LoadMmd(std::string const& Type, std::string const& Skin);
    // Keeps only the settled bits of the load state and, when the physics object's load type changed since,
    // shows the model of the new load.
    void UpdateLoadModel();

    // --- appearance file: sounds, locations and internal data ---

    // --- sub-model animations (animation.cpp) ---

    // The updaters the animation records are bound to, one per kind of movement.
    void UpdateWheel(TAnim& Animation);
    void UpdateDoorShift(TAnim& Animation);
    void UpdateDoorRotate(TAnim& Animation);
    void UpdateDoorFold(TAnim& Animation);
    void UpdateDoorPlug(TAnim& Animation);
    void UpdatePlatformShift(TAnim& Animation);
    void UpdatePlatformRotate(TAnim& Animation);
    void UpdateMirror(TAnim& Animation);
    void UpdatePantograph(TAnim& Animation);
    void UpdateWiper(TAnim& Animation);
    // The sub-model in the record's slot; null for a slot it does not have or that holds none.
    TSubModel* AnimationSlot(TAnim const& Animation, int Slot) const;
    // How far the doors of the record's side stand open, and their step out times its travel.
    double DoorOpening(TAnim const& Animation) const;
    double StepOpening(TAnim const& Animation) const;

    // --- skins and destination signs (destination_sign.cpp) ---

    // Reads one item of the appearance file's "pydestinationsign:" block into the sign: "{" and the script, then
    // "instance:", "parameters:" and "background:" with their values ("update:" and its value are dropped); false
    // at "}" or the end of the file.
    static bool ReadDestinationSignBlock(destination_sign& Sign, cParser& Parser);
    // Reads the block to its end.
    static void ReadDestinationSign(destination_sign& Sign, cParser& Parser);
    // The material of a sign's texture name, looked up in the vehicle's folder first: a "make:" request as it is,
    // otherwise the name (in ASCII) for the vehicle's type (name + "@" + type), then the name itself. 0 for none.
    material_handle DestinationSignMaterial(std::string const& Name);
    // Sets the destination and, for a vehicle with a sign and a skin slot left for it, the sign's material: that of
    // the sign's name, else of the destination, else the sign's script is asked to make one for the train.
    void DestinationSignTextureName(std::string const& Destination, std::string const& SignName);

    // --- passenger exchange and announcements (passenger_exchange.cpp) ---

    // Asks every vehicle with doors from the first one ahead along its train for the passengers who leave and board
    // at the timetable's current stop, through the door sides (1, 2 or both, as the train sees them); the longest
    // exchange time asked for, s, 0 when nobody moves.
    static float ExchangePassengers(TDynamicObject* First, TTimetable const& Timetable, int Sides);
    // The seconds the pending exchange takes through the doors that stand open (through one, or both sides when
    // both were asked for, while none does); an amount the vehicle cannot move at all counts no time.
    float ExchangeTime() const;
    // How many of the door sides of the pending exchange stand open: 0, 1 or 2.
    int OpenDoorSides() const;
    // Queues the announcement of the kind (an announcement_slot from near stop to destination) with the station
    // of the driver's timetable, after the chime when asked; the next stop is followed by the destination.
    void PlayAnnouncement(int Kind, bool Chime);

private:
    // The body between the two axles: position, vectors, matrix, offsets, end positions and the light of the
    // surroundings.
    void UpdateBody();
    // Goes on from the track in the sense (+1 towards its end point) piece by piece while the range exceeds the way
    // covered, the vehicle ahead being sought on each following piece.
    track_obstacle SearchBeyond(TTrack const* Track, double Sense, double Covered, double Range, int Side) const;
    // The gap to the neighbour recorded at the end, between the bodies less both adapters.
    void neighbour_gap(int End);
};
