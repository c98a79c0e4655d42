/*
 * Reads the configured joystick once per poll and writes the head's offset and rotation to Global,
 * falling back to a resting head and a new search by name whenever the device cannot be read.
 */
#include "application/headtrack.h"

#include "core/globals.h"

#include <glm/gtc/type_ptr.hpp>

#include <cmath>

void headtrack_joystick::find_joystick()
{
    joystick_ = -1;
    for (int candidate = 0; candidate <= last_joystick; ++candidate)
    {
        // a device without an axis array is as good as gone
        auto const name = devices_->name(candidate);
        if (name && *name == Global.headtrack.joystick && devices_->axes(candidate))
        {
            joystick_ = candidate;
            return;
        }
    }
}

void headtrack_joystick::poll()
{
    // The name and axes are asked for anew at each poll, so a device unplugged in between ends up
    // in the branch below.
    auto const axes = joystick_ >= 0 && devices_->name(joystick_) ? devices_->axes(joystick_) : std::nullopt;
    if (!axes)
    {
        Global.head_offset = glm::vec3(0.f);
        Global.head_rotation = glm::mat3(1.f);
        find_joystick();
        return;
    }

    auto const& config = Global.headtrack;
    auto const value = [&](int index, float scale)
    { return index >= 0 && static_cast<std::size_t>(index) < axes->size() ? (*axes)[index] * scale : 0.f; };

    Global.head_offset =
        glm::vec3(value(config.move_axes[0], config.move_mul[0]), value(config.move_axes[1], config.move_mul[1]),
                  value(config.move_axes[2], config.move_mul[2]));

    float const a1 = value(config.rot_axes[0], config.rot_mul[0]);
    float const a2 = value(config.rot_axes[1], config.rot_mul[1]);
    float const a3 = value(config.rot_axes[2], config.rot_mul[2]);
    // The angles are in radians. The matrix turns by a2 about z, then a1 about x, then a3 about y.
    float const t = std::cos(a1), l = std::sin(a1);
    float const m = std::cos(a2), o = std::sin(a2);
    float const g = std::cos(a3), h = std::sin(a3);

    // the nine values in the matrix's storage order
    float const rotation[9] = {
        m * g + l * h * o,
        o * t,
        l * g * o - m * h, //
        l * h * m - o * g,
        m * t,
        o * h + l * g * m, //
        t * h,
        -l,
        t * g,
    };
    // make_mat3 reads column by column, so each row of three above is one column; zero angles give
    // the identity.
    Global.head_rotation = glm::make_mat3(rotation);
}
