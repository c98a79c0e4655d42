// The vigilance system: alerter, hold check, cab signalling and radio-stop.
#pragma once

#include <string>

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

    // The keys of a "Security:" line; AwareMinSpeed is a tenth of Vmax
    // (km/h) unless the line gives it.
    void ReadDefinition(std::string const& Line, double Vmax);
    // One simulation step of dt seconds at the speed Vel (km/h), with or
    // without a 24 V or 110 V supply, with the vehicle's active cab. While
    // disarmed, unpowered or in debug mode the timers stand at 0.
    void Update(double dt, double Vel, bool Supply, int Cab);

    // The driver's alerter button.
    void AcknowledgePress();
    void AcknowledgeRelease();
    // The separate button of the cab-signal alarm; a magnet holds the alarm.
    void CabSignalAcknowledge();
    void SetMagnetSignal(bool State) { MagnetSignal = State; }

    bool SeparateAcknowledgeFitted() const { return SeparateAcknowledge; }
    bool AlarmSoundOn() const;
    bool CabSignalSoundOn() const;
    bool WarningActive() const;
    // The system asks for emergency braking; an armed system without supply at once.
    bool EmergencyBrakeDue() const;
    bool CabSignalLampOn() const;
    bool AlerterLampOn() const;
    bool RadioStopEnabled() const { return RadioStop; }
};

struct vigilance_fields
{
    // Read at every step, so kept in the step's own block (step_fields.h): SecuritySystem.
};
