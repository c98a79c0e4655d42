// The vigilance system: alerter, hold check, cab signalling and radio-stop.
#pragma once

struct TVigilanceSystem
{
    bool AwareSystemActive = false;
    bool AwareSystemCabSignal = false;
    bool RadioStop = false;
    bool CabSignalAlarm = false;
    bool AcknowledgePressed = false;
    bool Armed = false;
    bool AwareSystemSifa = false;
    bool SeparateAcknowledge = false;
    bool MagnetSignal = false;
    double AlerterTimer = 0.0;
    double AlarmTimer = 0.0;
    double HoldTimer = 0.0;
    double LastVel = 0.0; // km/h
    bool Powered = false;
    int LastCab = 0;
    double AwareDelay = 30.0; // s
    double AwareMinSpeed = 0.0;
    double SoundSignalDelay = 5.0;    // s from the alarm to the buzzer
    double EmergencyBrakeDelay = 5.0; // s from the buzzer to emergency braking
    double MaxHoldTime = 1.5;         // s
    bool CabDependent = false;
    double MagnetLocation = 0.0;

    // The system asks for emergency braking.
    bool EmergencyBrakeDue() const;
};

struct vigilance_fields
{
    TVigilanceSystem SecuritySystem;
};
