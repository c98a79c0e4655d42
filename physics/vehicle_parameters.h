// TVehicleParameters, the physical model of one vehicle.
//
// The vehicle creates one when it is loaded and keeps it for its whole life.
// Its fields come in groups, one plain struct of its own per group in a header
// of its own; the class derives from all of them (no virtual anything), so
// every field is reached by its plain name (mvp.MaxBP). Two groups must not
// name the same field: the first use of such a name would not compile. The
// operations of each group are declared below under the group's heading and
// defined in a source file of the group's own.
//
// A copy duplicates every value, text and container and shares the brake
// objects with its source: both work one brake system. Neighbours are linked,
// never owned; a copy points to its source's neighbours.
#pragma once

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
#include "physics/switch_fields.h"
#include "physics/vehicle_command_fields.h"
#include "physics/vigilance_fields.h"

class fiz_reader;

class TVehicleParameters : public physics_object_fields,
                           public definition_file_fields,
                           public general_sections_fields,
                           public load_mass_fields,
                           public brake_assembly_fields,
                           public brake_sections_fields,
                           public control_section_fields,
                           public pneumatics_fields,
                           public brake_operation_fields,
                           public speed_control_fields,
                           public vigilance_fields,
                           public engine_sections_fields,
                           public series_traction_fields,
                           public induction_traction_fields,
                           public diesel_engine_fields,
                           public motor_relay_fields,
                           public vehicle_command_fields,
                           public driver_control_fields,
                           public switch_fields,
                           public device_step_fields,
                           public door_fields,
                           public equipment_sections_fields,
                           public movement_fields,
                           public coupler_fields,
                           public plc_fields
{
public:
    // --- the object (vehicle_parameters.cpp) ---

    // Initial speed in km/h, signed by the vehicle's orientation; the occupied
    // cab 1 front, -1 rear, 0 none. Reads no file.
    TVehicleParameters(double VelInitial, std::string TypeNameInit, std::string NameInit, int Cab);
    TVehicleParameters(TVehicleParameters const& Source);
    ~TVehicleParameters();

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
    // The air options of the brake piece of a vehicle's scenery entry (upper
    // case), in this order: "<>" cuts the valve out of the brake pipe, "0"
    // empties its reservoirs and cuts it out, "E" empties them and both pipes,
    // "Q" also the main reservoir and the pantograph tank. The piece's other
    // letters are the loader's.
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

    // --- brake operations ---

    // --- speed control and the induction-motor controller demand ---

    // --- vigilance system ---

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

    // --- traction of series-motor vehicles ---

    // --- traction of induction-motor and diesel-electric vehicles ---

    // --- diesel engines, transmissions and temperatures ---

    // --- motor protection relays and indicator values ---

    // --- commands between coupled vehicles ---

    // --- driver's controls: controllers, reverser, cab activation ---

    // --- switches of electrical and auxiliary equipment ---

    // --- per-step device update (device_step.cpp) ---

    // Once per movement step.
    void UpdateDevices(double dt);

    // --- doors ---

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

    // The pieces of the step other groups supply; until they do, the least
    // forms of movement_pending.cpp stand for them.
    double ComputeTractionForce(double dt);  // N
    double CouplerForce(int End, double dt); // N, for an end with a neighbour
    // For an end whose coupler went over its limits; true when the neighbour is derailed.
    bool CollisionCheck(int End, double dt);
    void UpdateSecuritySystem(double StepTime);
    double TractionSupplyVoltage();  // V
    double CoupledVoltage(int Mask); // V offered by the neighbours over those couplings
    // Notify 0: this vehicle alone; true when the switch changed.
    bool SetMainSwitch(bool State, int Notify);
    // The pieces the brake system needs likewise: the engine's speed as a
    // share of its greatest (1 for an engine without one) and the manual load
    // setting, which refuses.
    double EngineRelativeSpeed() const;
    bool LoadCompensationIncrease();
    bool LoadCompensationDecrease();

    // --- couplers ---

    // --- PLC program ---
};
