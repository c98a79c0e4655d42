// Sub-model animations: the rotations and translations set from outside, the clock hands, billboards, wind, sky and
// digit wheels, and where a sub-model lies in its model.

#include <cmath>
#include <limits>

#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "core/globals.h"
#include "core/scenario_clock.h"
#include "gfx/renderer.h"
#include "model/model3d.h"
#include "model/model_hooks.h"

namespace
{

// Turns the animation settings of a sub-model into a change of the matrix it is drawn with. The
// setters store values on the node and stamp it with the current instance; AnimationTransform
// later reads them back, or reads the scenario clock and globals, and multiplies the result onto
// the matrix. Since nodes are shared between instances, the setters must run after currentInstance
// is set and before that instance is drawn. The last two methods use the stored transforms alone,
// without animation, to place a node in its model.
constexpr float degrees_to_radians = 0.017453292f;
constexpr glm::vec3 vertical_axis{0.f, 1.f, 0.f};

// M becomes M x rotation by the angle in degrees. A rotation about a zero axis is taken as none: it has no
// direction to turn about, and the matrix would otherwise fill with NaN.
void rotate_by_degrees(glm::mat4& matrix, float degrees, glm::vec3 const& axis)
{
    if (degrees == 0.f || axis == glm::vec3(0.f))
    {
        return;
    }
    // glm::rotate normalises the axis, so its length does not affect the angle.
    matrix = glm::rotate(matrix, degrees * degrees_to_radians, axis);
}

// the seconds of the scenario clock with their fraction
float clock_seconds(scenario_clock const& clock)
{
    return static_cast<float>(clock.second) + static_cast<float>(clock.millisecond) * 0.001f;
}

} // namespace

void TSubModel::AnimRotate(glm::vec3 const& axis, float angle)
{
    rotationAxis = axis;
    rotationAngle = angle;
    // A zero angle leaves the animation kind as it was. The angle and owner are still stored, so a
    // node already set to rotate goes back to its rest position.
    if (angle != 0.f)
    {
        animation = submodel_animation::rotate;
        activeAnimation = submodel_animation::rotate;
    }
    owner = currentInstance;
}

void TSubModel::AnimRotateXYZ(double x, double y, double z)
{
    // The translation is not touched here, yet this kind applies it too. Calling AnimTranslate
    // first and this second gives both; in the reverse order the kind ends as translate and the
    // angles are ignored.
    rotationAngles = glm::vec3(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z));
    animation = submodel_animation::rotate_xyz;
    activeAnimation = submodel_animation::rotate_xyz;
    owner = currentInstance;
}

void TSubModel::AnimTranslate(glm::vec3 const& offset)
{
    translation = offset;
    animation = submodel_animation::translate;
    activeAnimation = submodel_animation::translate;
    owner = currentInstance;
}

void TSubModel::AnimTranslateD(glm::dvec3 const& offset)
{
    AnimTranslate(glm::vec3(offset));
}

void TSubModel::AnimationTransform(glm::mat4& matrix, int kind)
{
    auto const& clock = scenario_clock_instance();
    switch (kind)
    {
    case submodel_animation::rotate:
        // Values left by another instance sharing this node are ignored, so the node is drawn at
        // rest.
        if (owner == currentInstance)
        {
            rotate_by_degrees(matrix, rotationAngle, rotationAxis);
        }
        break;
    case submodel_animation::rotate_xyz:
        if (owner == currentInstance)
        {
            // Each step multiplies on the right, so a vertex is turned about z first, then y, then
            // x, and moved last.
            matrix = glm::translate(matrix, translation);
            rotate_by_degrees(matrix, rotationAngles.x, glm::vec3(1.f, 0.f, 0.f));
            rotate_by_degrees(matrix, rotationAngles.y, glm::vec3(0.f, 1.f, 0.f));
            rotate_by_degrees(matrix, rotationAngles.z, glm::vec3(0.f, 0.f, 1.f));
        }
        break;
    case submodel_animation::translate:
        if (owner == currentInstance)
        {
            matrix = glm::translate(matrix, translation);
        }
        break;
    case submodel_animation::seconds_jump:
        rotate_by_degrees(matrix, static_cast<float>(clock.second) * 6.f, vertical_axis);
        break;
    case submodel_animation::minutes_jump:
        rotate_by_degrees(matrix, static_cast<float>(clock.minute) * 6.f, vertical_axis);
        break;
    case submodel_animation::hours_jump:
        // half of the 30 degrees an hour of a twelve-hour dial
        rotate_by_degrees(matrix, static_cast<float>(clock.hour) * 30.f * 0.5f, vertical_axis);
        break;
    case submodel_animation::hours24_jump:
        rotate_by_degrees(matrix, static_cast<float>(clock.hour) * 15.f * 0.25f, vertical_axis);
        break;
    case submodel_animation::seconds:
        rotate_by_degrees(matrix, clock_seconds(clock) * 6.f, vertical_axis);
        break;
    case submodel_animation::minutes:
        // The hand creeps between minutes: 10 minutes 30 seconds gives 60 + 3 = 63 degrees.
        rotate_by_degrees(matrix, static_cast<float>(clock.minute) * 6.f + clock_seconds(clock) * 0.1f, vertical_axis);
        break;
    case submodel_animation::hours:
        rotate_by_degrees(matrix, static_cast<float>(Global.day_angle) * 2.f, vertical_axis);
        break;
    case submodel_animation::hours24:
        rotate_by_degrees(matrix, static_cast<float>(Global.day_angle), vertical_axis);
        break;
    case submodel_animation::billboard:
    {
        // stands where the model-view puts it, turned to face the viewer
        glm::vec3 const position{model_hooks::installed().modelview_top()[3]};
        // The incoming matrix is discarded, which drops any rotation and scale it held; only the
        // position is kept. At (3, 0, -3) the angle is atan2(3, -3) = 135 degrees, which points
        // the node's +z axis horizontally away from the eye.
        matrix = glm::translate(glm::mat4(1.f), position);
        matrix = glm::rotate(matrix, std::atan2(position.x, position.z), vertical_axis);
        break;
    }
    case submodel_animation::wind:
        // Sways 1.5 degrees either way with a period of 12 seconds, peaking at second 3. Five
        // periods fit a minute, so nothing jumps when the seconds wrap to 0.
        rotate_by_degrees(matrix, 1.5f * std::sin(clock_seconds(clock) * glm::pi<float>() / 6.f), vertical_axis);
        break;
    case submodel_animation::sky:
        rotate_by_degrees(matrix, static_cast<float>(Global.latitude), vertical_axis);
        rotate_by_degrees(matrix, -static_cast<float>(std::fmod(Global.day_angle, 360.0)), vertical_axis);
        break;
    case submodel_animation::digiclk:
        // the digit wheels named "0".."5" follow the clock's digit positions
        for (TSubModel* wheel = child; wheel != nullptr; wheel = wheel->next)
        {
            // Only the first character counts, and this range check also keeps the index into the
            // digit angles within 0 to 5.
            if (wheel->name.empty() || wheel->name.front() < '0' || wheel->name.front() > '5')
            {
                continue;
            }
            wheel->rotationAxis = vertical_axis;
            // This only stores the angle on the wheel; the wheel turns when its own rotate
            // animation is applied, so this node must be processed before its children.
            wheel->rotationAngle = -Global.clock_digit_angles[wheel->name.front() - '0'];
            if (wheel->rotationAngle != 0.f)
            {
                wheel->animation = submodel_animation::rotate;
                wheel->activeAnimation = submodel_animation::rotate;
            }
            wheel->owner = currentInstance;
        }
        break;
    default:
        break;
    }
    // Runs for every kind, including none, and after the animation, so it acts in the already
    // animated frame. The reset makes it act once.
    if (pendingTransform)
    {
        matrix = matrix * *pendingTransform;
        pendingTransform.reset();
    }
}

void TSubModel::AnimateMatrixStack(int kind)
{
    glm::mat4 matrix = model_hooks::installed().modelview_top();
    AnimationTransform(matrix, kind);
    model_hooks::installed().set_current_top(matrix);
}

glm::mat4 TSubModel::AccumulatedTransform() const
{
    glm::mat4 result{1.f};
    for (TSubModel const* node = this; node != nullptr; node = node->parent)
    {
        glm::mat4 local = node->transform != nullptr ? *node->transform : glm::mat4(1.f);
        if (node->parent == nullptr && !node->initialised)
        {
            // a model not yet initialised is still in the model file's axes
            swap_model_axes(local);
        }
        // Going upwards, each ancestor multiplies on the left, giving root x ... x parent x node.
        result = local * result;
    }
    return result;
}

glm::vec3 TSubModel::ModelSpacePosition(float minDistance) const
{
    glm::mat4 const matrix = AccumulatedTransform();
    glm::vec3 const position{matrix * glm::vec4(0.f, 0.f, 0.f, 1.f)};
    // Written as a negation so that a NaN length also returns the position here.
    if (!(glm::length(position) < minDistance))
    {
        return position;
    }
    auto const& points = Vertices();
    if (points.empty())
    {
        return position;
    }
    // Summed in double to limit rounding over many vertices.
    glm::dvec3 sum{0.0};
    for (auto const& vertex : points)
    {
        sum += glm::dvec3(matrix * glm::vec4(vertex.position, 1.f));
    }
    return glm::vec3(sum / static_cast<double>(points.size()));
}
