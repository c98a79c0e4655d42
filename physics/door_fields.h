// The doors, their steps and the mirrors.
#pragma once

#include <array>
#include <vector>

// Who works a door: the words of "OpenCtrl" and "CloseCtrl".
enum TDoorControl : int
{
    doorcontrol_passenger = 0,
    doorcontrol_driver = 1,
    doorcontrol_automatic = 2,
    doorcontrol_conductor = 3,
    doorcontrol_mixed = 4,
};

// The doors of one side of the vehicle.
struct TDoor
{
    bool Permit = false;    // opening permitted
    bool LocalOpen = false; // requests of the door's own button
    bool LocalClose = false;
    bool RemoteOpen = false; // requests of the cab or another vehicle
    bool RemoteClose = false;
    float AutoCloseTimer = -1.f; // s, counts down while open; -1: the door does not close by itself
    float CloseDelayTimer = 0.f; // s since a close movement was demanded
    float OpenDelayTimer = 0.f;  // s since an open movement was demanded
    float Position = 0.f;        // leaf, 0 closed .. DoorMaxShift open
    float StepPosition = 0.f;    // step, 0 folded .. 1 out
    bool IsClosed = true;        // leaf and step are home
    bool LeafClosed = true;
    bool IsOpening = false;
    bool IsClosing = false;
    bool IsOpen = false;
    bool StepUnfolding = false;
    bool StepFolding = false;
};

struct door_fields
{
    // Read at every step, so kept in the step's own block (step_fields.h): DoorMaxShift, MirrorVelClose.
    // "Doors:"
    int OpenCtrl = doorcontrol_passenger; // who opens
    int CloseCtrl = doorcontrol_passenger;
    float DoorStayOpen = -1.f;     // s an opened door stays open; 0 or less: none
    float DoorAutoCloseVel = -1.f; // km/h above which open doors close; -1: none
    bool DoorAutoCloseRemote = false;
    bool DoorNeedPermit = false;
    std::vector<int> DoorPermitList; // permit presets: bit 0 the active cab's side, bit 1 the other side
    int DoorPermitListDefault = -1;  // the preset index selected at start
    float OpenSpeed = 1.f;           // leaf travel per second
    float DoorOpenDelay = 0.f;       // s
    float CloseSpeed = 1.f;
    float DoorCloseDelay = 0.f;
    float DoorMaxShiftPlug = 0.f;
    int DoorOpenMethod = 2; // 1 shift, 2 rotate, 3 fold, 4 plug
    bool DoorClosureWarning = false;
    bool DoorClosureWarningAuto = false;
    bool DoorBlocked = false;     // doors are locked while moving, with DoorLock
    double DoorLockSpeed = 10.0;  // km/h from which the lock acts
    float DoorVoltage = 0.f;      // V the door drives need: 0 none, 24 the 24 V or 110 V supply, 110 the 110 V one
    float PlatformSpeed = 0.5f;   // step travel per second
    float PlatformMaxShift = 0.f; // 0: no step
    int PlatformOpenMethod = 2;
    double MirrorMaxShift = 90.0;
    bool MirrorsClosed = false;      // the cab's mirror switch keeps the mirrors folded
    float DoorOpenWithPermit = -1.f; // read by the cab's door controls
    int DoorsPermitLightBlinking = 0;

    // the switches
    bool DoorLock = true;
    bool DoorStep = true;
    bool DoorMode = false; // the doors open by themselves and the local buttons do nothing
    int DoorPermitPreset = 0;

    bool DoorLockActive = false; // the doors are locked by speed this step
    std::array<TDoor, 2> Doors;  // side 0 and side 1
};
