#pragma once

// A head tracker that presents itself as a joystick: three of its axes shift the viewer's eye and three turn it. The
// "headtrack" setting names the device and maps its axes; each poll leaves the head's offset and rotation in
// `Global.head_offset` and `Global.head_rotation`, where the renderers, the audio listener and the debug panel read
// them. While the device is missing the head rests (no offset, no rotation) and the device is searched for at every
// poll.
//
// Main thread only.

#include "application/joystick.h"

class headtrack_joystick
{
public:
    explicit headtrack_joystick(joystick_devices& devices = glfw_joysticks()) : devices_(&devices) {}

    // Forgets the device in use.
    void reset() { joystick_ = -1; }
    // The first connected joystick (0 to 15) whose name is exactly the configured one, or -1. A device that gives
    // no axis array counts as not connected.
    void find_joystick();
    // Once a frame while head tracking is active. Without a device, or when the device in use is gone: the head
    // rests and the device is searched for, to be read from the next poll on. Otherwise the configured axes, times
    // their scales, give the offset and the three angles of the rotation; an axis index the device does not have
    // gives 0.
    void poll();

    // The joystick index in use; -1 for none.
    int joystick() const { return joystick_; }

private:
    joystick_devices* devices_;
    int joystick_ = -1;
};
