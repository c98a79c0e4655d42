// The brake valve of a vehicle: the base every distributor valve kind builds
// on. It owns the brake cylinder, the auxiliary reservoir and the small valve
// reservoir, exchanges air with the brake pipe once per step and gives the
// friction coefficient of the vehicle's blocks.
//
// The base itself is the valve of a vehicle without a known valve kind: it
// moves no air and reports 0. Each kind derives from it (or from another kind)
// in a file of its own and replaces the operations it needs.
//
// Per simulation step the vehicle calls ReleaseStep first, then the input
// operations it needs (SetEPInput, SetIndependentPressure, UpdateLoadRatio),
// then BrakePipeFlow and MainPipeFlow, and reads CylinderPressure last.
//
// Units: pressures in bar, capacities in litres, contents in bar * litres,
// times in seconds, speeds in km/h.
#pragma once

#include <memory>

#include "brakes/friction.h"
#include "brakes/reservoir.h"
#include "brakes/universal_brake.h"

// Bits of TBrake::StatusBits.
namespace brake_status
{
inline constexpr int braking = 1;   // the cylinder is held or filled
inline constexpr int filling = 2;   // the cylinder fills from the auxiliary reservoir
inline constexpr int releaser = 8;  // the releaser acts (set by the vehicle, cleared by the valve)
inline constexpr int antislip = 32; // the anti-slip brake acts
inline constexpr int antislip_release = 64;
inline constexpr int cut_out = 128; // cut out from the brake pipe
} // namespace brake_status

// Bits of TBrake::SoundBits.
namespace brake_sound
{
inline constexpr int quick_service = 1; // the one-shot valve sound at the start of braking
inline constexpr int not_braking = 8;   // set by some kinds in every step without braking
} // namespace brake_sound

// Delay modes (TBrake::DelayMode, TBrake::AllowedDelayModes).
namespace brake_delay
{
inline constexpr int goods = 1;     // G: slower filling and release
inline constexpr int passenger = 2; // P
inline constexpr int rapid = 4;     // R: the high-speed stage may act
inline constexpr int magnetic = 8;  // Mg
} // namespace brake_delay

class TBrake
{
public:
    // The cylinder holds stroke * PistonArea * 1000 litres, the auxiliary
    // reservoir the reservoir volume and the valve reservoir 0.25 litres; all
    // start empty. The friction material comes from the material code.
    TBrake(double max_cylinder_pressure, double cylinder_radius, double cylinder_stroke, double reservoir_volume,
           int cylinder_count, int allowed_delay_modes, int material_code, int axle_count, int pads_per_axle);
    virtual ~TBrake() = default;

    // --- operations the kinds replace ---
    // Sets the initial state from the pipe pressure, the high and low pipe
    // pressures of the control range, the cylinder pressure and the delay mode.
    virtual void Init(double pipe_pressure, double high_pipe_pressure, double low_pipe_pressure,
                      double cylinder_pressure, int delay_mode);
    // One step against the brake pipe; returns the content change of the pipe
    // (positive: the pipe gains).
    virtual double BrakePipeFlow(double pipe_pressure, double dt, double speed);
    // Returns the content change of the main pipe (not above 0: air taken).
    virtual double MainPipeFlow(double main_pressure, double dt);
    // The cylinder pressure the train brake alone asks for.
    virtual double IndirectBrakePressure() const;
    virtual double ControlReservoirPressure() const;
    virtual void SetEPInput(double command);
    // Returns the gain of the high-speed stage the ratio gives.
    virtual double SetHighSpeedRatio(double ratio);
    virtual void SetHighSpeedThreshold(double speed);
    virtual void SetLoadCurve(double empty_mass, double full_mass, double empty_pressure);
    virtual void SetIndependentPressure(double pressure);
    virtual void UpdateLoadRatio(double mass);
    virtual void EmptyReservoirs();
    // The leak of the auxiliary and valve reservoirs over t (the step time
    // already scaled by the vehicle's leak rate).
    virtual void ReleaseStep(double t);
    virtual void SetTrainBrakeSuppression(double share);
    virtual void SetBrakeStatus(int universal_bits);
    // The electro-pneumatic part of the step of the kinds that have one;
    // returns the content change on the auxiliary reservoir side.
    virtual double EPStep(double dt);

    // --- shared operations ---
    double CylinderPressure() const;
    double AuxiliaryReservoirPressure() const;
    double ValveReservoirPressure() const;
    double FrictionCoefficient(double speed, double block_force) const;
    int StatusFlags() const { return StatusBits; }
    void SetReleaserFlag(bool on);
    bool ReleaserFlag() const;
    // state 0..3: bit 1 of the state is the anti-slip brake, bit 0 its release
    void SetAntiSlipState(int state);
    void SetAntiSlipPressure(double pressure);
    // False, and nothing changes, for a mode with a bit the valve does not
    // allow or for the present mode.
    bool SelectDelayMode(int mode);
    // The pending sound bits; they are cleared.
    int TakeSoundFlags();

    std::shared_ptr<TBrakeCyl> Cylinder;
    std::shared_ptr<TReservoir> AuxiliaryReservoir;
    std::shared_ptr<TReservoir> ValveReservoir;
    int CylinderCount{0};
    double PistonArea{0.0}; // m²
    int AllowedDelayModes{0};
    int DelayMode{brake_delay::passenger};
    std::shared_ptr<TFricMat> FrictionMaterial;
    double MaxCylinderPressure{0.0};
    int AxleCount{0};
    int PadsPerAxle{0};
    double ReservoirOpening{0.0}; // scales the reservoir-side openings of the kinds
    double CylinderOpening{0.0};  // scales the cylinder-side openings of the kinds
    bool EPActive{false};
    double AntiSlipPressure{0.0};
    double HighSpeedThreshold{0.0};
    int UniversalBits{0};
    int StatusBits{0};
    int SoundBits{0};

protected:
    // Applies the pending flows of the valve reservoir, the cylinder and the
    // auxiliary reservoir, as every step ends.
    void ApplyFlows();
    // The relay of the kinds that bring the cylinder to a target pressure: it
    // vents the cylinder from the pressure read at the start of the step down
    // to the target, or fills it from the auxiliary reservoir up to it.
    void VentCylinderTo(double cylinder_pressure, double target, double opening, double dt);
    void FillCylinderTo(double auxiliary_pressure, double cylinder_pressure, double target, double opening, double dt);
    // The kinds whose auxiliary reservoir is fed from the main pipe: it takes
    // air from a main pipe above it, applied at once; returns the content
    // change of the main pipe (not above 0).
    double FeedFromMainPipe(double main_pressure, double dt);
    // The friction material is one of the discs.
    bool HasDiscBrakes() const;
    // As most kinds start: the valve and auxiliary reservoirs at the pipe
    // pressure, the cylinder at its pressure.
    void SetStartPressures(double pipe_pressure, double cylinder_pressure);
};
