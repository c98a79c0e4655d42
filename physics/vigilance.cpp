// The vigilance system: the alerter with its hold check, cab signalling and
// radio-stop, their timers, the driver's acknowledgements and the lamps and
// buzzers the cab shows.
#include "core/globals.h"
#include "physics/fiz_reader.h"
#include "physics/vehicle_parameters.h"

void TVigilanceSystem::ReadDefinition(std::string const& Line, double Vmax)
{
    // The kinds are looked for as pieces of one text, so a single value can switch on several of
    // them, in whatever order they stand.
    std::string const kind = extract_key_value("AwareSystem", Line);
    AwareSystemActive = kind.find("Active") != std::string::npos;
    AwareSystemCabSignal = kind.find("CabSignal") != std::string::npos;
    AwareSystemSifa = kind.find("Sifa") != std::string::npos;
    SeparateAcknowledge = kind.find("SeparateAcknowledge") != std::string::npos;

    extract_double_value(AwareDelay, "AwareDelay", Line, "");
    // Set before the line is read, so that a value given there replaces it: a Vmax of 120 gives 12
    // km/h.
    AwareMinSpeed = 0.1 * Vmax;
    extract_double_value(AwareMinSpeed, "AwareMinSpeed", Line, "");
    extract_double_value(SoundSignalDelay, "SoundSignalDelay", Line, "");
    extract_double_value(EmergencyBrakeDelay, "EmergencyBrakeDelay", Line, "");
    extract_double_value(MaxHoldTime, "MaxHoldTime", Line, "");
    extract_bool_value(RadioStop, "RadioStop", Line, "");
    extract_double_value(MagnetLocation, "MagnetLocation", Line, "");
    extract_bool_value(CabDependent, "CabDependent", Line, "");
}

void TVigilanceSystem::Update(double dt, double Vel, bool Supply, int Cab)
{
    // Powered still follows the supply here, so an armed system that loses it makes
    // EmergencyBrakeDue() true, and the supply's return counts as switching on below.
    if (!Armed || !Supply || debugmode)
    {
        Powered = Supply;
        CabSignalAlarm = false;
        AlerterTimer = 0.0;
        AlarmTimer = 0.0;
        HoldTimer = 0.0;
        return;
    }
    // switching on, or changing cabs where that counts, raises a cab-signal
    // alarm whose buzzer sounds at once
    bool const cab_changed = CabDependent && LastCab != Cab;
    if (AwareSystemCabSignal && (!Powered || cab_changed))
    {
        // The timer starts at the buzzer's threshold and the same step adds dt below: 5.0 s
        // becomes 5.1 s after a step of 0.1 s, which already sounds.
        AlarmTimer = SoundSignalDelay;
        CabSignalAlarm = true;
    }
    LastVel = Vel;
    // Powered and LastCab change only after the test above, which needs their values from the
    // previous step.
    Powered = true;
    LastCab = Cab;

    // At or below the minimum speed the count pauses but keeps its value.
    if (AwareSystemActive && Vel > AwareMinSpeed)
    {
        AlerterTimer += dt;
    }
    // With Sifa a held button counts only above the minimum speed, otherwise at a standstill too.
    if (AcknowledgePressed && (!AwareSystemSifa || Vel > AwareMinSpeed))
    {
        HoldTimer += dt;
    }
    // One timer serves all three causes. With the default delays an unanswered alerter warns after
    // 30 s, sounds after 35 s and asks for braking after 40 s.
    if (AlerterTimer > AwareDelay || HoldTimer > MaxHoldTime || CabSignalAlarm)
    {
        AlarmTimer += dt;
    }
}

void TVigilanceSystem::AcknowledgePress()
{
    // Kept before the reset, because it decides which alarm the press answers; a cab-signal alarm
    // standing beside a run-out alerter needs another acknowledgement.
    double const alerter = AlerterTimer;
    AcknowledgePressed = true;
    AlerterTimer = 0.0;
    if (alerter > AwareDelay)
    {
        // the alerter had run out: this press answers it
        AlarmTimer = 0.0;
    }
    else if (!SeparateAcknowledge && CabSignalAlarm && !MagnetSignal)
    {
        CabSignalAlarm = false;
        AlarmTimer = 0.0;
    }
}

void TVigilanceSystem::AcknowledgeRelease()
{
    double const held = HoldTimer;
    AcknowledgePressed = false;
    HoldTimer = 0.0;
    // Only the end of an overlong hold clears the alarm; a short press leaves a running one to its
    // own acknowledgement.
    if (held > MaxHoldTime)
    {
        AlarmTimer = 0.0;
    }
}

void TVigilanceSystem::CabSignalAcknowledge()
{
    if (CabSignalAlarm && !MagnetSignal)
    {
        CabSignalAlarm = false;
        AlarmTimer = 0.0;
    }
}

bool TVigilanceSystem::AlarmSoundOn() const
{
    // With a separate button, a cab-signal alarm alone is left to CabSignalSoundOn().
    return Powered && AlarmTimer > SoundSignalDelay &&
           (!SeparateAcknowledge || HoldTimer > MaxHoldTime || AlerterTimer > AwareDelay);
}

bool TVigilanceSystem::CabSignalSoundOn() const
{
    return Powered && AlarmTimer > SoundSignalDelay && CabSignalAlarm;
}

bool TVigilanceSystem::WarningActive() const
{
    return Powered && AlarmTimer > 0.0;
}

bool TVigilanceSystem::EmergencyBrakeDue() const
{
    if (!Powered && Armed)
    {
        return true;
    }
    return AlarmTimer > EmergencyBrakeDelay + SoundSignalDelay;
}

bool TVigilanceSystem::CabSignalLampOn() const
{
    return Powered && CabSignalAlarm;
}

bool TVigilanceSystem::AlerterLampOn() const
{
    return Powered && (HoldTimer > MaxHoldTime || AlerterTimer > AwareDelay);
}

void TVehicleParameters::SecurityAcknowledge()
{
    // everything at once: the press, the release and the cab-signal button
    SecuritySystem.AcknowledgePress();
    // The release is done in place; the press leaves HoldTimer alone, so the test below still sees
    // an earlier hold.
    SecuritySystem.AcknowledgePressed = false;
    if (SecuritySystem.HoldTimer > SecuritySystem.MaxHoldTime)
    {
        SecuritySystem.AlarmTimer = 0.0;
    }
    SecuritySystem.HoldTimer = 0.0;
    SecuritySystem.CabSignalAcknowledge();
}

void TVehicleParameters::UpdateSecuritySystem(double StepTime)
{
    SecuritySystem.Update(StepTime, Speed, Power24vIsAvailable || Power110vIsAvailable, ActiveCab);
}
