// TVehicleParameters, the physical model of one vehicle.
//
// The vehicle creates one when it is loaded and keeps it for its whole life.
// Its fields come in groups, one plain struct of its own per group in a header
// of its own; the class derives from all of them (no virtual anything), so
// every field is reached by its plain name (mvp.MaxBP). Two groups must not
// name the same field: the first use of such a name would not compile. The
// operations of each group are declared below under the group's heading and
// defined in a source file of the group's own. The fields the vehicle table
// reads of every vehicle at every sub-step are taken out of their groups into
// one block of their own, step_fields, first in the object.
//
// A copy duplicates every value, text and container and shares the brake
// objects with its source: both work one brake system. Neighbours are linked,
// never owned; a copy points to its source's neighbours.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include <glm/vec3.hpp>

#include "physics/brake_assembly_fields.h"
#include "physics/brake_operation_fields.h"
#include "physics/brake_sections_fields.h"
#include "physics/control_section_fields.h"
#include "physics/coupler_fields.h"
#include "physics/definition_file_fields.h"
#include "physics/device_step_fields.h"
#include "physics/diesel_engine_fields.h"
#include "physics/door_fields.h"
#include "physics/driver_control_fields.h"
#include "physics/engine_sections_fields.h"
#include "physics/equipment_sections_fields.h"
#include "physics/general_sections_fields.h"
#include "physics/induction_traction_fields.h"
#include "physics/load_mass_fields.h"
#include "physics/motor_relay_fields.h"
#include "physics/movement_fields.h"
#include "physics/physics_object_fields.h"
#include "physics/plc_fields.h"
#include "physics/pneumatics_fields.h"
#include "physics/series_traction_fields.h"
#include "physics/speed_control_fields.h"
#include "physics/step_fields.h"
#include "physics/switch_fields.h"
#include "physics/vehicle_command_fields.h"
#include "physics/vigilance_fields.h"

class fiz_reader;

class TVehicleParameters : public step_fields,
                           public physics_object_fields,
                           public general_sections_fields,
                           public load_mass_fields,
                           public brake_assembly_fields,
                           public brake_sections_fields,
                           public pneumatics_fields,
                           public brake_operation_fields,
                           public movement_fields,
                           public coupler_fields,
                           public control_section_fields,
                           public driver_control_fields,
                           public vehicle_command_fields,
                           public device_step_fields,
                           public switch_fields,
                           public door_fields,
                           public speed_control_fields,
                           public vigilance_fields,
                           public definition_file_fields,
                           public series_traction_fields,
                           public induction_traction_fields,
                           public diesel_engine_fields,
                           public motor_relay_fields,
                           public plc_fields,
                           public engine_sections_fields,
                           public equipment_sections_fields
{
public:
    // --- the object (vehicle_parameters.cpp) ---

    // Initial speed in km/h, signed by the vehicle's orientation; the occupied
    // cab 1 front, -1 rear, 0 none. Reads no file.
    TVehicleParameters(double VelInitial, std::string TypeNameInit, std::string NameInit, int Cab);
    TVehicleParameters(TVehicleParameters const& Source);
    ~TVehicleParameters();
    // Kept together in an object pool, on huge pages where the system gives them.
    static void* operator new(std::size_t Size);
    static void operator delete(void* Pointer, std::size_t Size) noexcept;

    // --- the definition file (fiz_reader.cpp) ---

    // Reads Folder + TypeName + ".fiz"; true when the file was read.
    bool ReadFizDefinition(std::string Folder);
    // Reads the definition again over the current values, with the simulation
    // paused meanwhile; true when the file was read.
    bool ReloadFiz();

    // --- general parameters, load, dimensions, wheels and couplers (general_sections.cpp) ---

    // Section readers of the definition, each given the whole line.
    void ReadParamSection(std::string const& Line);
    // Appends to LoadAccepted; without "LoadAccepted" the line is not read further.
    void ReadLoadSection(std::string const& Line);
    void ReadDimensionsSection(std::string const& Line);
    // Counts the axles; computes AIM and Mred when "AIM" is not positive.
    void ReadWheelsSection(std::string const& Line);
    // Index 0 "BuffCoupl." (both ends alike), 1 "BuffCoupl1." (the front), 2 "BuffCoupl2." (the rear).
    void ReadCouplerSection(std::string const& Line, int Index);
    void ReadWiperListHead(std::string const& Line);

    // --- load, mass and damage (load_mass.cpp) ---

    // An accepted load in an amount limited to 0..MaxLoad, or with an empty
    // name no load; false when the type is not accepted or something of
    // another type is loaded. Recomputes the mass only when it loads.
    bool SetLoad(std::string const& Name, float Amount);
    // M + Mred and the load; stored in TotalMass.
    double ComputeTotalMass();
    // One step of loading (Rate > 0) or unloading (Rate < 0) the named load, in
    // units per second over CommandTimer; true once the exchange is finished.
    bool ExchangeLoad(double Rate, std::string const& Name);
    // The status text of the damage; qualifier 0 is the only one there is.
    std::string DescribeDamage(int Qualifier) const;

    // --- post-load checks and brake system assembly (brake_assembly.cpp) ---

    // Once the definition is read: builds the valve, the handles and the
    // pipes, and starts the air released and charged when Ready, else braked.
    // False when the definition is inconsistent; every step runs either way.
    bool ValidateAfterLoad(bool Ready);
    // ValidateAfterLoad for the vehicle loader, which names the type's folder
    // in the line it logs when the definition is inconsistent.
    bool CheckLoadedDefinition(bool Ready, std::string const& Folder);
    // The brake piece of a vehicle's scenery entry (upper case, beginning
    // with "B"), logged and then taken letter by letter in this order: the
    // delay modes "G", "P", "R" and "M" (R with the magnetic rail brake);
    // "<>" cuts the valve out of the brake pipe, "0" empties its reservoirs
    // and cuts it out, "E" empties them and both pipes, "Q" also the main
    // reservoir and the pantograph tank; "1" (one in ten) and "X" (one in
    // five) empty and cut out by chance, "X" also upsets the load setting's
    // lever ratios; the load setting "T" empty, "H" medium, "F" loaded.
    void ApplyBrakeAirOptions(std::string_view Piece);
    void CutOutBrake();
    // Empties the valve's reservoirs and cuts it out, as "0" does.
    void EmptyAndCutOutBrake();

    // --- brake definition sections (brake_sections.cpp) ---

    // Section readers of the definition, each given the whole line.
    // "Brake:": valve, cylinders, pipe pressures, main reservoir and compressor.
    void ReadBrakeSection(std::string const& Line);
    // BrakeValve from the valve's name.
    void TranslateBrakeValve(std::string_view Name);
    // Creates the spring brake cylinder on the first line.
    void ReadSpringBrakeSection(std::string const& Line);
    void ReadBlendingSection(std::string const& Line);
    void ReadDCEMUEDSection(std::string const& Line);
    // The head line of "UCList:".
    void ReadIntegratedBrakeKeys(std::string const& Line);
    // Rows of the brake position table and of the compressor list; false, with
    // a log line, for a row they do not take.
    bool ReadBrakePosTableRow(fiz_reader& Reader, std::string const& Line);
    bool ReadCompressorListRow(fiz_reader& Reader, std::string const& Line);

    // --- the "Cntrl." section (control_section.cpp) ---

    // The brake keys are read only for a vehicle with a train brake system.
    void ReadControlSection(std::string const& Line);

    // --- pneumatics step and brake force (pneumatics.cpp) ---

    // The steps of the brake block and of the compressor; the device step
    // runs them. A vehicle whose brake system is not assembled has no air.
    void UpdateBrakePipe(double dt);
    void UpdateMainPipe(double dt);
    void UpdateCompressor(double dt);
    void UpdateBattery(double dt);
    // N, for the present state; in every force iteration.
    double ComputeBrakeForce();
    // N the vehicle would brake with at the share Level of its greatest
    // cylinder pressure and the speed (km/h): an estimate, negative for small
    // levels when the cylinder's spring and the rigging take more than they get.
    double BrakeForce(double Level, double AtSpeed) const;

    // --- brake operations (brake_operations.cpp) ---
    //
    // What the cab, the AI driver, the loader and the commands of coupled
    // vehicles do to the brakes. The answers tell whether something changed
    // or may change further; a refused operation changes nothing. Notify 0
    // sends nothing to the coupled vehicles, 1 sends within the permanently
    // coupled unit (mask 132), any other value over control couplings (4);
    // ActiveCab goes with every word as its second value.

    // The train brake handle to a position, clamped to the handle's range;
    // the notch follows one notch at a time.
    void SetTrainBrakePosition(double Position);
    // The handle by Step from the position last asked for; whether it may
    // move further that way.
    bool MoveTrainBrake(double Step);
    // The independent brake by a tenth of Step, within 0..1.
    bool IndependentBrakeIncrease(float Step);
    bool IndependentBrakeDecrease(float Step);
    // The hand brake by Count notches, within 0..20.
    bool ManualBrakeIncrease(int Count);
    bool ManualBrakeDecrease(int Count);
    // With a cab active the word "BrakeReleaser" goes to the train and its
    // result is the answer; else true.
    bool SetBrakeReleaser(int State);
    // A delay mode the valve allows and does not have yet; "BrakeDelay" with a cab active.
    bool SetBrakeDelay(int Mode);
    // The manual load setting, a step toward loaded or empty; refused for a
    // vehicle that weighs its load and at the ends of the range.
    bool LoadCompensationIncrease();
    bool LoadCompensationDecrease();
    // The anti-slip brake, where the driver applies it.
    bool AntiSlipBrakeActivate();
    bool SetEpBrakeControl(bool State);
    // The EP brake of an St113 handle in an occupied cab; always false.
    bool SetEpBrakeLevel(double Position);
    // Needs 24 V or 110 V; then "SpringBrakeActivate" goes over the spring
    // brake's couplings. True when Activate changed.
    bool SetSpringBrake(bool State);
    // Releases the spring mechanism by hand while its cylinder is empty.
    bool ResetSpringBrake();
    // Universal brake button 0..2 pressed (State > 0) or let go; the valve
    // and both handles get the functions of the buttons held down.
    bool SetUniversalBrakeButton(int Index, int State);
    // The relays of relay-reset button 0..2.
    bool UniversalRelayReset(int Index, int Mode);
    // Only for a compressor started by hand.
    bool SetCompressorSwitch(bool State, int Notify);
    // The entry of the compressor list, within 0..its size; the entry asked
    // for is sent as it was asked for.
    bool SetCompressorPreset(int Entry, int Notify);

    // --- speed control and the induction-motor controller demand (speed_control.cpp) ---

    // "SpeedControl:", given the whole line.
    void ReadSpeedControlSection(std::string const& Line);
    // Once per vehicle update, in this order: the controller's demand
    // EimcDemand, then the speed-control unit's output SpeedCtrlOutput. The
    // vehicle update takes the smaller of the two as EimcValue.
    void UpdateEimControllerValue(double dt);
    void UpdateSpeedControl(double dt);
    // The unit's buttons; they act only for a vehicle with speed control
    // whose secondary controller is above 0.
    void SpeedControlPresetButton(int Index);
    void SpeedControlIncrease();
    void SpeedControlDecrease();
    bool SpeedControlPowerIncrease();
    bool SpeedControlPowerDecrease();

    // --- vigilance system (vigilance.cpp) ---

    // The AI driver's acknowledgement of everything at once: the alerter
    // button pressed and let go, and the cab-signal button.
    void SecurityAcknowledge();
    // The vigilance system's step, with StepTime the whole simulation step;
    // the movement step runs it after the device step.
    void UpdateSecuritySystem(double StepTime);

    // --- engine, circuit and motor tables (engine_sections.cpp, engine_tables.cpp) ---

    // Section readers, each given the whole line. The engine's line reads the
    // keys of its kind; "Circuit:" sets the thresholds in force to the low ones.
    void ReadEngineSection(std::string const& Line);
    void ReadCircuitSection(std::string const& Line);
    // The head lines of "DList:" and of "MotorParamTable:" (for a diesel engine only).
    void ReadDieselParameters(std::string const& Line);
    void ReadGearboxParameters(std::string const& Line);

    // Row readers: true when the row was taken. Bad rows are logged and leave
    // the tables as they were; the reader's row counter numbers the rows.
    bool ReadRListRow(fiz_reader& Reader, std::string const& Line);
    bool ReadDListRow(fiz_reader& Reader, std::string const& Line);
    bool ReadDMListRow(fiz_reader& Reader, std::string const& Line);
    bool ReadFfListRow(fiz_reader& Reader, std::string const& Line);
    bool ReadHTCListRow(fiz_reader& Reader, std::string const& Line);
    bool ReadPmaxListRow(fiz_reader& Reader, std::string const& Line);
    bool ReadV2NListRow(fiz_reader& Reader, std::string const& Line);
    bool ReadUCListRow(fiz_reader& Reader, std::string const& Line);
    // A row of the index it names, whatever the counter says.
    bool ReadMotorParamTable0Row(fiz_reader& Reader, std::string const& Line);
    // Counts every row; reads those of series motors, diesel and diesel-electric engines.
    bool ReadMotorParamTableRow(fiz_reader& Reader, std::string const& Line);

    // --- traction of series-motor vehicles (series_traction.cpp) ---

    // The traction force of the vehicle, N, kept in TractionForce: engine
    // speed and shaft angle, fans, what each engine kind does before the force
    // and the force itself, which is 0 with the reverser at 0. The force step
    // calls it once per force iteration, with MotorVoltage set and RelayTimer
    // advanced.
    double ComputeTractionForce(double dt);
    // A of one motor branch of a series motor at the shaft speed n (rev/s) and
    // the voltage U, kept in MotorCurrent; with the automatic ED brake's
    // request and the share of the train brake it takes over, and random motor
    // damage.
    double ComputeSeriesMotorCurrent(double n, double U);
    // The force law of a row of MotorParamTable at the current I, scaled by a;
    // 0 for a row outside the table.
    double MotorFluxForce(double a, double I, int Row) const;
    // One pass of the automatic relay of a series motor: line contactors,
    // resistor and field steps after the driver's controllers; true when a
    // step changed. The device step runs it.
    bool AutoRelayStep();
    // Whether the traction circuit may be energised; also sets
    // PressureSwitchTripped while the brake pressure switch holds it open.
    bool TractionAllowed();
    // V available to the traction circuit.
    double TractionSupplyVoltage();
    // V the neighbours offer over the couplings of the kinds in Mask: 8 or 64
    // high voltage, 512 the 110 V and 256 the 24 V network.
    double CoupledVoltage(int Mask);

    // Kind 5, diesel engines (diesel_engine.cpp): the engine step at the
    // transmission's speed, which gives the torque delivered to the gearbox;
    // the powers before the force; the force of that torque.
    double DieselEngineSpeedStep(double dt);
    void DieselEnginePower();
    void DieselEngineForce(double Delivered, double dt);
    // Kinds 5 and 7 (diesel_engine.cpp): the radiator fans follow their
    // targets while the engine runs and run down without it.
    void CoolingFansStep(double dt);

    // --- traction of induction-motor and diesel-electric vehicles (induction_traction.cpp) ---

    // Kind 4, 0 for the others: A of the motors (while braking electrically their braking current), and A drawn
    // from the line, negative while feeding back.
    double InductionMotorBrakingCurrent() const;
    double InductionMotorLineCurrent() const;
    // Kind 7: the engine gets its fuel while the fuel pump runs; the main generator is excited while the main
    // switch is closed and the engine gets its fuel.
    bool EngineFuelSupplied() const;
    bool GeneratorExcited() const;

    // Kind 4, induction motors: the supply check before the force opens the
    // main switch on a line voltage outside the collector's range; the force
    // from the smoothed demand, with the electric brake, the set-speed lever
    // of the secondary controller and the automatic sanding while slipping.
    void InductionMotorSupplyCheck();
    void InductionMotorForce(double dt);
    // Kind 7, diesel-electric: the engine speed, the line contactors before
    // the force, the force with the generator's current and voltage, the
    // overload relay and the field shunt, and the idle power after it.
    void DieselElectricEngineSpeed(double dt);
    void DieselElectricLineContactors();
    void DieselElectricForce(double dt);
    void DieselElectricIdlePower();
    // The electric brake's demand 0..1: of the EN57 handle's position from
    // position 4 on, else of the independent brake.
    double ElectricBrakeDemand() const;
    // The anti-slip control's sand request (needs automatic sanding allowed
    // and sand to switch on); Send passes the sandbox's word to the unit.
    // True when the request changed.
    bool AutoSanding(bool Request, bool Send);

    // --- diesel engines, transmissions and temperatures (diesel_engine.cpp) ---

    // The engine at the fuel demand Fill against the transmission input
    // turning at ShaftSpeedIn (rev/s): torque, fuel, starter, the torque
    // converter and its lock-up, the main clutch; the engine speed it leaves
    // and the torque it delivers to the gearbox. The main switch opens when
    // the engine stops without the starter.
    double DieselEngineStep(double Fill, double ShaftSpeedIn, double dt);
    // N·m the hydrodynamic retarder brakes with at the rotor speed n (rev/s).
    double RetarderTorque(double n, double dt);
    // The engine management of diesel and diesel-electric vehicles, once per
    // device step: pumps, heater, the start, out of fuel, the clutch actuator,
    // the gearbox, the fuel demand and its governor, the temperatures; true
    // when a gear or a waiting gear change changed.
    bool DieselDeviceStep(double dt);
    // The automatic gearbox and the clutch demand; true when a gear or a
    // waiting gear change changed.
    bool GearboxStep();
    // For diesel engines: a demand in 0..1 that differs; true when it was taken.
    bool SetClutchDemand(double Demand);
    // MPa, the oil pressure after dt.
    float UpdateOilPressure(double dt);
    // The heat of engine, oil and the cooling circuits over dt.
    void UpdateTemperatures(double dt);
    // The surroundings and the whole cooling network at Temperature, °C.
    void SetTemperatures(double Temperature);
    // rev/min; the largest double for an engine kind without them.
    double EngineIdleRpm() const;
    double EngineMaxRpm() const;
    // The engine's speed as a share of its greatest, 0..1; 1 for an engine
    // kind without one.
    double EngineRelativeSpeed() const;

    // --- motor protection relays and indicator values (motor_relays.cpp) ---
    //
    // The main circuit itself is switched by OperateMainSwitch.

    // Trips the motor overload relay, once, with an incident and the relay sound.
    void TripOverloadRelay();
    // Resets the relays of Mask (1 ground, 4 motor overload, 8 converter
    // overload) that may be reset: with the low-voltage supply and the
    // controllers at zero. Mode 0 sends nothing, 1 sends "RelayReset" within
    // the permanently coupled unit, other values to the control-coupled
    // train, whether or not anything was reset. True when a relay was reset.
    bool ResetRelays(int Mask, int Mode);
    // The ground and motor overload relays.
    bool MotorOverloadRelayReset(int Mode);
    // The driver's high-current switch, sent to the train; pressed in the
    // state it has, it sets the shunting mode of a standing diesel. True
    // when it took effect.
    bool SetMaxCurrentSwitch(bool State);
    // The high-current switch alone, sent when asked; true when it changed.
    bool SetMaxCurrentSwitchState(bool State, bool Send);
    // The low-current setting of the relays: IminActive between IminLo and
    // IminHi, sent on from an active cab; true when it changed.
    bool SetMinCurrentSwitch(bool State);
    // The overload relay works at its higher threshold.
    bool OverloadThresholdHigh() const;
    // The resistor step stands at the start of the power positions.
    bool ResistorStepAtStart() const;
    // Half the motors of a damaged unpowered series-motor car are cut out,
    // and the damage cleared; true when it acted.
    bool DisconnectDamagedMotors();
    // What the cab's lamps and meters show. A car without power shows those
    // of a powered control-coupled neighbour, the one behind winning.
    bool UnitOverloadRelayTripped() const;
    bool UnitResistorsEngaged() const;
    // Kind 0: A from the line; from 1 on: A of a motor branch, 0 for a
    // branch not in circuit.
    double CurrentIndicatorValue(int Kind) const;
    // rev/s of the engine of this car (1), of the first powered
    // control-coupled neighbour (2), or of the car beyond it (3).
    double EngineSpeedOfUnitMember(int Kind) const;
    // -1 for an et42 braking electrically at position 0.
    int SecondaryControllerDisplayPosition() const;

    // --- commands between coupled vehicles (vehicle_commands.cpp) ---

    // A command runs from vehicle to vehicle: an operation changes its own
    // vehicle and sends its word to the neighbour, which posts it, carries it
    // out and sends it on, until the train ends or a coupling lacks a bit of
    // the command's Coupling mask. Value2 >= 0 leaves through end 1 (the
    // rear), below 0 through end 0; a vehicle that received the command
    // passes it on through its other end, away from the vehicle it came from.
    //
    // Sends to the neighbour at the end Value2 chooses (negated for a
    // neighbour facing the other way). True without a neighbour there, without
    // the coupling bits, when the neighbour already holds the same command,
    // or when the neighbour carried it out; false when the neighbour failed.
    bool SendCommandToCoupled(std::string_view Command, double Value1, double Value2, int Coupling);
    // Stores the command unless the same one (word, values and mask) is
    // pending, and then restarts CommandTimer; true when it was stored. The
    // location stays as it was.
    bool PostCommandIfChanged(std::string_view Command, double Value1, double Value2, int Coupling);
    // Carries out the pending command; on success clears the slot and wakes
    // the vehicle, on failure leaves it pending to be tried again.
    bool ExecutePostedCommand();
    // The interpreter of the command words.
    bool ExecuteCommand(std::string_view Command, double Value1, double Value2, int Coupling);
    // For scenery events and the AI driver: replaces the pending command
    // (mask and CommandTimer kept) and records the word in CommandLast.
    void PostCommand(std::string_view Command, double Value1, double Value2, glm::dvec3 const& Where);
    // The door permit of side 0 or 1 alone, nothing sent; a permit given
    // sounds (bit 65536 of SoundFlags).
    void SetDoorPermitSide(int Side, bool State);
    // The emergency brake latch; false when nothing changed, and always for a
    // vehicle without a working train brake. It lets go only below 0.1 m/s.
    bool SetEmergencyBrake(bool State);
    // The horizontal distance between two positions in physics order, less
    // half of each of the two lengths.
    static double PointGap(glm::dvec3 const& A, glm::dvec3 const& B, double LengthA, double LengthB);

    // --- driver's controls: controllers, reverser, cab activation (driver_controls.cpp) ---
    //
    // What the driver's controllers, reverser and cab switches do. Each
    // operation changes this vehicle and then sends its new state to the
    // control-coupled train with ActiveCab as the second value: "MainCtrl" and
    // "ScndCtrl" (both, in this order) after a controller moves, "Direction"
    // after the reverser, "CabActivisation" as the cab is taken or left. The
    // answer tells whether something was done; a refused operation changes
    // nothing, except a run of single notches that moved before it stopped.

    // Count notches; a count of two or more runs single notches, as far as
    // the engine kind lets them go.
    bool MainControllerIncrease(int Count);
    bool MainControllerDecrease(int Count);
    // One notch, or with a count above 1 to the end.
    bool SecondaryControllerIncrease(int Count);
    bool SecondaryControllerDecrease(int Count);
    bool MainControllerAtMax() const;
    // At or below the brake positions of a combined controller.
    bool MainControllerAtNeutral() const;
    // Full, or at zero, also whenever the vehicle has speed control.
    bool SecondaryControllerFull() const;
    bool SecondaryControllerAtZero() const;
    // Brake positions of the combined controller: 3 for the first two kinds,
    // the universal controller's own count for the third, else none.
    int CombinedControllerBrakePositions() const;
    // The main controller position above those brake positions.
    int MainControllerPowerPosition() const;
    bool ReverserForward();
    bool ReverserBackward();
    // The main controller is low enough for the reverser to move.
    bool ReverserUnlocked() const;
    // Takes the occupied cab as the active one; unless forced only while no
    // cab is active.
    bool ActivateCab(bool Force);
    // As the driver enters the cab; only where cabs activate by themselves.
    bool ActivateCabAutomatic(bool Force);
    // Leaves the active cab; unless forced only the cab that took it, from
    // the cab it took.
    bool DeactivateCab(bool Force);
    bool DeactivateCabAutomatic(bool Force);
    // The driver moves by Delta (-1 or +1) between the cabs; the controllers
    // and the train brake handle go to neutral. Nothing is sent.
    bool ChangeOccupiedCab(int Delta);
    // The electrodynamic brake switch of a vehicle whose secondary controller
    // works it, set also in the control-coupled neighbours.
    bool SetDynamicBrakeSwitch(bool State);
    // Count pushes (negative backward) of a pedal-driven vehicle.
    bool PedalStroke(int Count);
    // The relay timer restarts after a controller moved: on the first notch
    // once the first notch's delay has run while that delay is pending, else
    // once it exceeds Limit. With MainController false the pending delay does
    // not count.
    void RestartRelayTimer(bool MainController, double Limit);

    // --- switches of electrical and auxiliary equipment (switches.cpp) ---

    // The set operations answer whether their switch changed. Notify 0 sends
    // nothing; 1 sends the switch's word within the permanently coupled unit,
    // other values to the whole control-coupled train, with ActiveCab as the
    // second value. The word goes out even when the start mode kept the
    // switch as it was, except where an operation refuses.
    //
    // Changes only with a manual battery start; sent both ways.
    bool SetBatterySwitch(bool State, int Notify);
    // Refused unless the automatic relay is optional and the state differs;
    // sent to the control-coupled train.
    bool SetAutoRelaySwitch(bool State);
    // Changes only with a manual converter start.
    bool SetConverterSwitch(bool State, int Notify);
    bool SetHeatingSwitch(bool State, int Notify);
    // Refused for automatic compartment lights.
    bool SetCompartmentLightsSwitch(bool State, int Notify);
    bool SetCompartmentLightsSwitchOff(bool State, int Notify);
    // Refused for an automatic fuel or oil pump, and for a water pump run from the battery.
    bool SetFuelPumpSwitch(bool State, int Notify);
    bool SetFuelPumpSwitchOff(bool State, int Notify);
    bool SetOilPumpSwitch(bool State, int Notify);
    bool SetOilPumpSwitchOff(bool State, int Notify);
    bool SetWaterPumpSwitch(bool State, int Notify);
    bool SetWaterPumpSwitchOff(bool State, int Notify);
    bool SetWaterPumpBreakerSwitch(bool State, int Notify);
    bool SetWaterHeaterBreakerSwitch(bool State, int Notify);
    bool SetWaterHeaterSwitch(bool State, int Notify);
    // Refused without an auxiliary water circuit.
    bool SetWaterCircuitsLinkSwitch(bool State, int Notify);
    // Group 0 front, 1 rear; refused unless the group starts manually or mixed.
    bool SetMotorBlowersSwitch(bool State, int Group, int Notify);
    bool SetMotorBlowersSwitchOff(bool State, int Group, int Notify);
    bool SetPantographsAllDown(bool State, int Notify);
    // The engine's power comes from current collectors, and there are some.
    bool HasCurrentCollectors() const;
    // Operations on a pantograph valve: 0 neither raise nor lower, 1 raise, 2
    // lower, 3 set raise, 4 clear raise, 5 set lower, 6 clear lower. Only a
    // vehicle with current collectors has the valves; the word is sent in any
    // case. True, except for a pantograph index other than 0 and 1.
    bool OperatePantographValve(int Index, int Operation, int Notify);
    // The common valve of the vehicle's pantographs.
    bool OperateSelectedPantographsValve(int Operation, int Notify);
    // A pantograph broke under a low wire: the damage is marked and the vehicle has one current collector less
    // while it has any. True when the damage was not marked before.
    bool BreakPantograph();
    // Switching sand off always works, on needs sand and a direction; the
    // word is sent whenever asked.
    bool SetSandbox(bool State, int Notify);
    bool SetAutoSandbox(bool State);
    // The driver's sanding, which sands together with the automatic request;
    // true when the driver's switch changed.
    bool SetManualSanding(bool State, int Notify);
    // Refused when the state is unchanged.
    bool SetDepartureSignal(bool State, int Notify);
    bool SetAlarmChain(bool State);
    // The main switch of this vehicle and, when asked, of the train; true when
    // the switch or the engine's start request changed.
    bool SetMainSwitch(bool State, int Notify);
    // Opens the main switch, or closes it when it may close; a diesel engine
    // is asked to start instead and its start closes the switch.
    void OperateMainSwitch(bool State);
    bool MainSwitchCanClose();

    // --- per-step device update (device_step.cpp) ---

    // Once per movement step: the pending command, relays or engine,
    // pantographs, main switch, blowers, converter, compressors, heating,
    // lights, brake block, doors, and last the power exchanged with the
    // neighbours. The supply flags it leaves are read by the next step.
    void UpdateDevices(double dt);
    // The valves of the pantographs and which pantographs are up.
    void UpdatePantographs(double dt);
    void UpdateMotorBlowers(double dt);
    // The pantograph tank and its compressor; bar in the tank, 4.2 for a
    // vehicle without current collectors.
    double UpdatePantCompressor(double dt);
    // What this vehicle offers and carries through its two ends on one
    // network: 8 high voltage, 512 the 110 V and 256 the 24 V network. The
    // neighbours read it in their own step, so power spreads one vehicle a step.
    void ExchangePower(double dt, int Network);
    // V of the high-voltage line offered over the couplings, over the heating
    // line too while the heating is switched on.
    double CoupledHighVoltage();

    // --- doors (doors.cpp) ---

    // Section reader of the definition, given the whole line.
    void ReadDoorsSection(std::string const& Line);
    // The leaves and steps of both sides; the device step runs it.
    void UpdateDoors(double dt);
    // A door button of side 0 or 1: Notify 0 is the door's own button, which
    // always takes the request; otherwise a request from the cab, refused
    // without a low-voltage supply and sent on to the coupled vehicles.
    bool OperateDoors(int Side, bool Open, int Notify);
    // True when the permit changed; sent on with Notify other than 0.
    bool SetDoorPermit(int Side, bool State, int Notify);
    // Steps through the permit presets by Delta and gives both sides the
    // permits of the preset; true when the preset changed.
    bool SelectDoorPermitPreset(int Delta, int Notify);
    bool SetDoorLock(bool State, int Notify);
    bool SetDoorStep(bool State, int Notify);
    // In door mode the doors open by themselves; switching it on opens both
    // sides at once.
    bool SetDoorMode(bool State, int Notify);

    // --- power, switches, lights, climate and AI sections (equipment_sections.cpp) ---

    // Section readers, each given the whole line.
    void ReadPowerSection(std::string const& Line);
    void ReadClimaSection(std::string const& Line);
    void ReadLightSection(std::string const& Line);
    void ReadHeadlightsSection(std::string const& Line);
    void ReadSwitchesSection(std::string const& Line);
    void ReadAISection(std::string const& Line);
    // The keys of one power source, each key preceded by the prefix; its kind
    // is set before.
    void ReadPowerParameters(TPowerParameters& Record, std::string_view Prefix, std::string const& Line);
    // Head lines of tables.
    void ReadRListHead(std::string const& Line);
    void ReadFfListHead(std::string const& Line);
    void ReadCompressorListHead(std::string const& Line);
    void ReadLightsListHead(std::string const& Line);
    // Row readers, true when the row was taken.
    bool ReadLightsListRow(fiz_reader& Reader, std::string const& Line);
    // The diesel-electric position, and from seven values its shunting too.
    bool ReadWWListRow(fiz_reader& Reader, std::string const& Line);
    bool ReadWiperListRow(fiz_reader& Reader, std::string const& Line);

    // --- movement step (movement_step.cpp) ---

    // Weight and the running-resistance coefficients; once per simulation step.
    void UpdateResistanceCoefficients();
    // N, of the current velocity.
    double RunningResistance() const;
    // Of the wheels on rails of the given friction, with their slip and sanding.
    double AdhesionCoefficient(double Friction) const;
    // The forces on the vehicle, before each integration step; an inactive
    // vehicle stops after deciding it is inactive.
    void ComputeForces(double dt);
    // The reduced step of the inner passes; the distance moved, m. The track
    // arguments are not used.
    double StepMovementFast(double dt, TTrackShape const& Shape, TTrackData const& Track, glm::dvec3 const& NewLocation,
                            glm::dvec3 const& NewRotation);
    // The full step, with the track under the vehicle, the derailment tests and
    // the vigilance system (which counts StepTime, the whole simulation step);
    // the distance moved, m.
    double StepMovement(double dt, double StepTime, TTrackShape const& Shape, TTrackData const& Track,
                        glm::dvec3 const& NewLocation, glm::dvec3 const& NewRotation);

    // --- couplers (couplers.cpp) ---
    //
    // A link between two ends exists while their CouplingFlags are not 0;
    // each operation keeps the records of both ends alike.

    // Joins OwnEnd with the neighbour's OtherEnd (2: the end this one is
    // recorded as joined to) with Flags. Unless forced the two must touch
    // (within 0.01 m, adapters counted) with equal kinds, not none. With
    // sound the links made or removed raise their sound bits. False, with
    // nothing changed, when refused.
    bool CoupleWith(int OwnEnd, int OtherEnd, TVehicleParameters* Other, int Flags, bool Forced, bool WithSound);
    // Releases the links of the end; a tight screw coupling keeps its
    // mechanical link, and then the answer is false.
    bool ReleaseCoupler(int End);
    // What ReleaseCoupler would do: 0 no neighbour, minus the flags for a full
    // release, plus the flags when the mechanical link stays.
    int ReleaseCouplerOutcome(int End) const;
    // N, the spring-damper force of the coupler or the buffers at an end with
    // a neighbour, positive forward (towards end 0); couples automatic couplers that
    // meet and breaks an overloaded coupler. In every force pass.
    double CouplerForce(int End, double dt);
    // For an end whose coupler went over its limits: the two vehicles collide,
    // which may break the coupler and derail them. True when the neighbour is
    // derailed.
    bool CollisionCheck(int End, double dt);
    // The exchange of velocities of two bodies, A in front of B, with Beta the
    // share of energy lost; the impulse passed, per unit of time. Nothing for
    // bodies moving apart when OnlyApproaching.
    static double Collide(double& VelocityA, double& VelocityB, double MassA, double MassB, double Beta,
                          bool OnlyApproaching);
    // Breaks the coupler of the end (an articulated joint never breaks): the
    // links go on both sides, the neighbour stays recorded.
    void BreakCoupler(int End);
    // Derails the vehicle for the cause (5 a collision); once.
    void Derail(int Cause);
    // The physics object of the neighbour at the end and the end of it that
    // faces this one; null without one.
    TVehicleParameters* NeighbourPhysics(int End, int* FacingEnd = nullptr) const;
    // m between the two vehicles: their centres' distance in the horizontal
    // plane (the first two components of Location) less half of each length.
    double GapTo(TVehicleParameters const& Other) const;

    // --- PLC program (plc_program.cpp) ---
    //
    // Plc is stepped by UpdateDevices; read_plc_program makes a program of a text.
};
