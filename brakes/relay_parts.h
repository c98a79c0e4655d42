// The relay parts of the NESt3 valve: a chain of three stages between the
// valve's pilot and the brake cylinder. Each part is a chamber of its own
// (its capacity, content and pending flow) with the auxiliary reservoir as the
// source it fills from and the next part, or the cylinder, as its output.
//
// A pipe part (TRura and its kinds) has no pressure of its own: it reads as
// its output and hands on whatever flow it is given in the same step, so a
// chain of pipes connects the pilot straight to the cylinder. A relay part
// (TRapid, TPrzekCiagly, TPrzek_PZZ) keeps its own pressure and brings its
// output to a target made from it, filling from the source and venting into
// the atmosphere.
//
// The valve steps the parts in chain order and then gives each its input of
// the step through the setters; a kind ignores the setters not meant for it.
// The inputs so given act in the next step.
#pragma once

#include <memory>

#include "brakes/reservoir.h"

class TPrzekladnik : public TReservoir
{
public:
    // moves the step's air; the part's own flow ends at 0 or is left for the
    // valve to apply
    virtual void Update(double dt) = 0;
    virtual void SetSlipActive(bool active);
    virtual void SetEDPressure(double pressure);
    virtual void SetRatio(double ratio);
    virtual void SetLocalPressure(double pressure);
    // the ratio of the low-speed stage and the diameter (mm) of the nozzles
    virtual void SetRapidParameters(double ratio, double diameter);
    virtual void SetRapidActive(bool active);

    std::shared_ptr<TReservoir> Source; // the valve's auxiliary reservoir
    std::shared_ptr<TReservoir> Output; // the next part, or the cylinder
    double Input{0.0};                  // what the kind's setter gave: a flag (0 or 1), a pressure or a ratio

protected:
    // hands the part's flow on to its output
    void PassOn();
    // gives the part's flow back to the source: the chain takes nothing in
    void ReturnToSource();
    // brings the output to the target: vents it into the atmosphere through
    // the vent opening, or fills it from the source through the fill opening
    void DriveOutput(double target, double vent_opening, double fill_opening, double dt);
};

// a plain pipe
class TRura : public TPrzekladnik
{
public:
    // the output's pressure
    double Pressure() const override;
    void Update(double dt) override;
};

// the anti-slip part: while the wheels slip the cylinder vents and the air
// given to the chain goes back to the source
class TPrzeciwposlizg : public TRura
{
public:
    void Update(double dt) override;
    void SetSlipActive(bool active) override;
};

// the limit of the pneumatic brake beside the electrodynamic one: above the
// limit the output vents down to it and the air given goes back to the source
class TPrzekED : public TRura
{
public:
    void Update(double dt) override;
    void SetEDPressure(double pressure) override;
};

// the speed stage: the output gets the own pressure while the stage is active,
// the own pressure over Ratio otherwise
class TRapid : public TPrzekladnik
{
public:
    static constexpr double DefaultOpening = 0.019635;

    void Update(double dt) override;
    // the stage off; the nozzles of the diameter, or DefaultOpening for one of
    // 0.1 mm or less
    void SetRapidParameters(double ratio, double diameter) override;
    void SetRapidActive(bool active) override;

    double Ratio{1.0};
    double FillOpening{DefaultOpening};
    double VentOpening{DefaultOpening};
};

// the continuous load weighing: the output gets the own pressure times the
// ratio
class TPrzekCiagly : public TPrzekladnik
{
public:
    static constexpr double Opening = 0.0502656;

    void Update(double dt) override;
    void SetRatio(double ratio) override;
};

// the local brake's part: the output gets the own pressure or the local
// brake's, whichever is higher
class TPrzek_PZZ : public TPrzekladnik
{
public:
    void Update(double dt) override;
    void SetLocalPressure(double pressure) override;
};
