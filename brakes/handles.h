// The kinds of driver's brake handle. Train-brake handles: TFV4aM, TMHZ_EN57,
// TMHZ_K5P, TMHZ_6P, TM394, TH14K1, TSt113, Ttest, TFVel6, TFVE408; independent
// (local) brake handles: TFD1, TH1405, which get the cylinder pressure instead
// of the pipe pressure and return the change of their control chamber.
//
// Sound flows hold per-second flows of the last step.
#pragma once

#include "brakes/driver_handle.h"

// The handles whose control chamber (CP) sets the pipe pressure and whose
// target takes the vehicle's pressure offset.
class TControlChamberHandle : public TDriverHandle
{
public:
    // the control chamber at the pressure
    void Init(double pressure) override;
    double ControlPressure() const override;
    void SetPressureOffset(double offset) override;

    double CP{0.0};
    double PressureOffset{0.0};
};

// The FV4a/M valve: an equalising reservoir (CP) sets the pipe pressure through
// a relay; a reducing chamber (ReducedPressure) lags the pipe and drives the
// release wave that pushes a release through a long train. Positions -2 to 6:
// -2 neutral, -1 filling, 0 running, 1 to 5 service, 6 emergency.
class TFV4aM : public TControlChamberHandle
{
public:
    // the position rows -2 to 6: opening in hundredths, pressure
    static constexpr std::array<double, 9> RowOpenings{0.0, 7.0, 2.0, 4.5, 4.5, 4.5, 4.5, 4.5, 8.0};
    static constexpr std::array<double, 9> RowPressures{5.0, 5.0, 5.0, 4.6, 4.2, 3.8, 3.4, 2.8, 2.8};
    static constexpr int FirstRow = -2;

    double HandleFlow(double position, double pipe_pressure, double main_pressure, double dt,
                      double mean_pipe_pressure) override;
    // the equalising reservoir (CP) and the reducing chamber at the pressure
    void Init(double pressure) override;
    // the overcharge memory
    double ControlPressure() const override;
    double TargetPressure() const override;
    double SoundFlow(int index) const override;
    double PositionOf(int index) const override;

    // seconds of overcharge built up in the filling position; 0.08 bar each
    double OverchargeTime{0.0};
    double ReducedPressure{0.0};
    double ReleaseLevel{0.0};
    bool ReleaseWave{false};
};

// What the MHZ valves share: a control chamber with an overcharge memory that
// decays away, and the keys of the vehicle definition for extra filling and
// overcharge.
class TMHZ : public TControlChamberHandle
{
public:
    double SoundFlow(int index) const override;
    void Configure(bool auto_overcharge, bool manual_overcharge, double extra_fill, double fill_gain,
                   double overcharge_max, double overcharge_decay) override;

    double OverchargeTime{0.0};
    bool ExtraFillEnabled{false};
    double ExtraFill{0.0};
    double OverchargeMax{1.0};
    double OverchargeDecay;

protected:
    explicit TMHZ(double overcharge_decay) : OverchargeDecay(overcharge_decay) {}

    // Flag follows the extra-filling button; returns the extra filling
    // pressure: the configured one, unless the handle fills manually and the
    // button is not held.
    double ExtraFillPressure();
    // in the filling position by itself, or below 0.5 while the overcharge
    // button is held
    bool OverchargeBuilds(bool filling, double a) const;
};

// The MHZ valve of the EN57 units (also the MHZ_K8P): graded braking from 0 to
// 10 with an electro-pneumatic command, emergency above 9.5.
class TMHZ_EN57 : public TMHZ
{
public:
    TMHZ_EN57() : TMHZ(0.045) {}

    double HandleFlow(double position, double pipe_pressure, double main_pressure, double dt,
                      double mean_pipe_pressure) override;
    // the electro-pneumatic value of the last step
    double ControlPressure() const override;
    double EPCommand(double position) const override;
    double TargetPressure() const override;
    double PositionOf(int index) const override;

    double EPValue{0.0};
};

// The MHZ_K5P valve: running 0, a lap notch 1 that holds the control pressure,
// service 2 (toward 3.4 bar) and emergency 3. TMHZ_6P adds one notch. Their
// overcharge is in bar above the control pressure.
class TMHZ_K5P : public TMHZ
{
public:
    TMHZ_K5P();

    double HandleFlow(double position, double pipe_pressure, double main_pressure, double dt,
                      double mean_pipe_pressure) override;
    void Init(double pressure) override;
    double TargetPressure() const override;
    double PositionOf(int index) const override;
    void Configure(bool auto_overcharge, bool manual_overcharge, double extra_fill, double fill_gain,
                   double overcharge_max, double overcharge_decay) override;

    double FillFactor{1.0};

protected:
    // the kinds differ in the notch that holds and in their notch table
    TMHZ_K5P(int lap_notch, handle_notch_table const& notches);

private:
    int LapNotch;
    handle_notch_table Notches;
};

// The MHZ_6P valve: running 0, first service 1 (toward 5 bar), lap 2, service
// 3 and emergency 4.
class TMHZ_6P : public TMHZ_K5P
{
public:
    TMHZ_6P();
};

// The 394 valve: filling -1 straight from the main pipe, running 0, neutral 1
// (the control pressure follows the pipe), lap 2, service 3 and 4, emergency 5.
class TM394 : public TControlChamberHandle
{
public:
    TM394();

    double HandleFlow(double position, double pipe_pressure, double main_pressure, double dt,
                      double mean_pipe_pressure) override;
    void Init(double pressure) override;
    double TargetPressure() const override;
    double PositionOf(int index) const override;
};

// The H14K1 valve: filling -1 from the main pipe, running 0 up to 5 bar,
// neutral 1, lap 2, service 3 (the control chamber follows half the pipe
// pressure) and emergency 4.
class TH14K1 : public TControlChamberHandle
{
public:
    TH14K1();

    double HandleFlow(double position, double pipe_pressure, double main_pressure, double dt,
                      double mean_pipe_pressure) override;
    void Init(double pressure) override;
    double TargetPressure() const override;
    double PositionOf(int index) const override;

protected:
    // The flow of the row of the whole position i (-1 to 4) with the control
    // chamber `control`, which moves toward the row's target first.
    double RowFlow(int i, double pipe_pressure, double main_pressure, double dt, double& control) const;
};

// The St113 valve: the H14K1 rows shifted by one notch, with electro-pneumatic
// release at 0 and braking at 1. Its control chamber is a copy of the pipe.
class TSt113 : public TH14K1
{
public:
    double HandleFlow(double position, double pipe_pressure, double main_pressure, double dt,
                      double mean_pipe_pressure) override;
    void Init(double pressure) override;
    double ControlPressure() const override;
    double SecondaryPressure() const override;
    double PositionOf(int index) const override;

    double EPValue{0.0};
    double PipeCopy{0.0};
};

// A plain test valve on the FV4a/M rows: the control chamber follows the row
// pressure (7 bar at -1) and the pipe follows the control chamber.
class Ttest : public TDriverHandle
{
public:
    double HandleFlow(double position, double pipe_pressure, double main_pressure, double dt,
                      double mean_pipe_pressure) override;
    void Init(double pressure) override;

    double CP{0.0};
};

// Local brake valve FD1: the control chamber moves toward position *
// MaxPressure.
class TFD1 : public TDriverHandle
{
public:
    double HandleFlow(double position, double cylinder_pressure, double main_pressure, double dt,
                      double mean_pipe_pressure) override;
    // the maximum pressure; the flow factor back to 1
    void Init(double pressure) override;
    double ControlPressure() const override;
    // a faster (or slower) control chamber
    void SetFlowFactor(double factor);

    double MaxPressure{0.0};
    double CP{0.0};
    double FlowFactor{0.0};
};

// Local brake valve H1405: above position 0.5 the chamber fills, below it
// vents, the faster the farther the handle is from 0.5.
class TH1405 : public TDriverHandle
{
public:
    double HandleFlow(double position, double cylinder_pressure, double main_pressure, double dt,
                      double mean_pipe_pressure) override;
    void Init(double pressure) override;
    double ControlPressure() const override;

    double MaxPressure{0.0};
    double CP{0.0};
};

// What the electro-pneumatic valves FVel6 and FVE408 share: the pipe is fed
// from a 5 bar source or vented through an opening that depends on the position
// alone, and the position gives the electro-pneumatic value.
class TElectroPneumaticHandle : public TDriverHandle
{
public:
    // both control flags; the FVE408 braking is stepwise only
    void Init(double pressure) override;
    // the pipe pressure of the last step
    double ControlPressure() const override;
    double SecondaryPressure() const override;
    double TargetPressure() const override;
    double SoundFlow(int index) const override;

    double EPValue{0.0};
    double PipeCopy{0.0};

protected:
    // The step's flow from the source (or into the atmosphere, source 0)
    // through the opening in hundredths; below `filling` the sounds hear it as
    // filling, below `venting` as venting, below `emergency` as emergency.
    double SourceFlow(double a, double pipe_pressure, double source, double opening, double filling, double venting,
                      double emergency, double dt);
};

// The FVel6 valve: the pipe is held at 5 bar below position 3.5 while 1 to 4.7
// brake electrically; 3.5 to 4.3 laps, above 4.3 the pipe vents, emergency at 5.
class TFVel6 : public TElectroPneumaticHandle
{
public:
    double HandleFlow(double position, double pipe_pressure, double main_pressure, double dt,
                      double mean_pipe_pressure) override;
    double PositionOf(int index) const override;
};

// The FVE408 valve: electro-pneumatic stages 1 to 5 with the pipe held at 5
// bar, lap 7, pneumatic service 8, emergency 9, neutral 10.
class TFVE408 : public TElectroPneumaticHandle
{
public:
    double HandleFlow(double position, double pipe_pressure, double main_pressure, double dt,
                      double mean_pipe_pressure) override;
    void Init(double pressure) override;
    double PositionOf(int index) const override;
};
