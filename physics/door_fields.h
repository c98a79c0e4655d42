// The doors, their steps and the mirrors.
#pragma once

struct door_fields
{
    float DoorStayOpen = -1.f;       // s an opened door stays open; 0 or less: none
    float DoorAutoCloseVel = -1.f;   // km/h above which open doors close; -1: none
    float DoorOpenWithPermit = -1.f; // read by the cab's door controls
};
