// The traction sections of the definition: "Engine:", "Circuit:", the head
// lines of "DList:" and "MotorParamTable:", and the motor tables.
#pragma once

struct engine_sections_fields
{
    // "Engine:"
    double Ftmax = 0.0; // maximum tractive force, N
    double TransEff = 1.0;
    double nreg_acc = 999.0;
    double MaxVelANS = 3.0;
    double EngineAIM = 1.0; // the key "AIM" of "Engine:"; the wheels' own "AIM" is another field
    double RPMDecRate = 2.0;
    double EDS = 0.9;
    double EUS = 0.5;
    double TC_TMMax = 2.0;
    double TC_CP = 0.85;
    double TC_LT = 3000.0;
    double TC_LR = 1.0;
    double TC_ULR = 1.0;
    double TC_FRI = 1.0;
    double TC_FRD = 1.0;
    double TC_TII = 4.5;
    double TC_LS = 1.0;
    double TC_ULS = 1.0;
    double R_TII = 1.0;
    double R_MT = 1.0;
    double R_MP = 1.0;
    double R_FRI = 1.0;
    double R_FRD = 1.0;
    double R_MinVel = 1.0;
    double R_EngageVel = 1.0;
    double R_ClutchSpeed = 10.0;
    double Vhyp = 1.0;
    double Vadd = 1.0;
    double Cr = 1.0;
    double edep = 1.5;
    int InvCtrCplFlag = 4;
    float OilMaxPressure = 0.65f;
    double WaterCoolingFanSpeed = 0.075;
    double HeatKW = 0.35;
    double HeatKV = 0.6;
    // °C; -1 where the key is absent
    float HeaterMinTemperature = -1.f;
    float HeaterMaxTemperature = -1.f;
    float WaterMinTemperature = -1.f;
    float WaterMaxTemperature = -1.f;
    float WaterCoolingTemperature = -1.f;
    float WaterFlowTemperature = -1.f;
    float WaterAuxMinTemperature = -1.f;
    float WaterAuxMaxTemperature = -1.f;
    float WaterAuxCoolingTemperature = -1.f;
    float OilMinTemperature = -1.f;
    float OilMaxTemperature = -1.f;

    // "Circuit:"
    int IminLo = 0; // A, the two current thresholds of the series-motor relays
    int IminHi = 0;
    int IminActive = 0; // the threshold in force
    double TUHEX_Sum = 750.0;
    double TUHEX_Diff = 10.0;
    double TUHEX_MinIw = 60.0;
    double TUHEX_MaxIw = 400.0;
    double TUHEX_Sum1 = 750.0;
    double TUHEX_Sum2 = 750.0;
    double TUHEX_Sum3 = 750.0;

    // head line of "DList:"
    double Mmax = 1.0;
    double nMmax = 1.0;
    double Mnmax = 2.0;
    double DieselNmax = 2.0; // the key "nmax" of this line
    double NomFuelConsRate = 250.0;

    // head line of "MotorParamTable:": the clutch of a diesel engine
    double engageDia = 0.5;
    double engageMaxForce = 6000.0;
    double engagefriction = 0.5;
};
