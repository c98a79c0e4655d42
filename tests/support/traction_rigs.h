// Pieces the traction tests share: a train brake the test drives, and the
// constants of an induction-motor powered car.
#pragma once

#include "physics/vehicle_parameters.h"

// A train brake whose demand the test sets, and which keeps the share of it
// the electric brake takes over.
class brake_probe : public TBrake
{
public:
    brake_probe() : TBrake(3.8, 0.2, 0.1, 100.0, 1, brake_delay::passenger, 0, 4, 2) {}
    double IndirectBrakePressure() const override { return demand; }
    void SetTrainBrakeSuppression(double Share) override { suppression = Share; }

    double demand = 0.0;
    double suppression = -1.0;
};

// The motors of an EMU's powered car: four induction motors on two
// inverters, fed with 3000 V, the main switch closed and the reverser
// forward. The constants give a break-down force of about 166 kN below the
// field weakening, 120 kN of starting force, 1000 kW of traction and 1200 kW
// of electric braking, which fades out between Vh1 and Vh0.
inline void make_induction_motor_car(TVehicleParameters& Car, double Vh0, double Vh1)
{
    Car.EngineType = enginekind_induction_motor;
    Car.TrainType = trainkind_ezt;
    Car.MCPN = 4;
    Car.NPoweredAxles = 4;
    Car.D = 0.85;
    Car.TransRatio = 6.0;
    Car.TransEff = 0.97;
    Car.dfic = 10.0;
    Car.dfmax = 3.0;
    Car.p = 2.0;
    Car.cfu = 2.0;
    Car.cim = 0.5;
    Car.icif = 1.0;
    Car.Uzmax = 1700.0;
    Car.Uzh = 1800.0;
    Car.DU = 100.0;
    Car.I0 = 20.0;
    Car.fcfu = 28.0;
    Car.fcfuH = 28.0;
    Car.F0 = 120.0;
    Car.a1 = 0.1;
    Car.Pmax = 1000.0;
    Car.Fh = 100.0;
    Car.Ph = 1200.0;
    Car.Vh0 = Vh0;
    Car.Vh1 = Vh1;
    Car.Imax = 600.0;
    Car.abed = 1.0;
    Car.InvNo = 2;
    Car.Inverters.resize(2);
    Car.EnginePowerSource.SourceType = powersupply_current_collector;
    Car.EnginePowerSource.CollectorParameters.MinV = 2000.0;
    Car.EnginePowerSource.CollectorParameters.MaxV = 4000.0;
    Car.PantographVoltage = 3000.0;
    Car.MotorVoltage = 3000.0;
    Car.Mains = true;
    Car.ActiveDir = 1;
    Car.CabDir = 1;
}
