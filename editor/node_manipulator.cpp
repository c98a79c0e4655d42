/*
 * Turns, moves and raises scenery nodes, alone or with their whole group. Each operation works out
 * one change from the picked node and applies it to every node concerned, so a group keeps its
 * shape. The helpers for single nodes decide by type: models and memcells can be moved or raised,
 * and only models are turned. Horizontal moves end in place, which also takes the node out of the
 * region and puts it back.
 */
#include "editor/node_manipulator.h"

#include "core/globals.h"
#include "events/memcell.h"
#include "model/anim_model.h"
#include "scene/grouping_registry.h"
#include "scene/region.h"

#include <cmath>

#include <glm/geometric.hpp>

namespace scene
{
namespace
{

instance_flags flags_of(TAnimModel& Model)
{
    return instance_flags{Model.RenderFlags(), static_cast<std::uint32_t>(Model.skinSet.SkinFlags)};
}

// Brings an angle into the range from 0 up to 360: 725 loses two full turns and gives 5, while -30
// loses none and gives 330.
float wrapped_angle(float Angle)
{
    Angle -= 360.f * std::trunc(Angle / 360.f);
    return Angle < 0.f ? Angle + 360.f : Angle;
}

bool finite(glm::dvec3 const& Point)
{
    return std::isfinite(Point.x) && std::isfinite(Point.y) && std::isfinite(Point.z);
}

// The node's group members, the node itself first when it is in none.
template <typename Visit>
void for_each_moved(basic_node& Node, Visit&& Visit_node)
{
    if (!grouped(Node))
    {
        Visit_node(Node);
        return;
    }
    auto const* members = Groups.nodes(Node.group());
    // A handle without a member list is treated as no group, so the picked node still moves.
    if (members == nullptr)
    {
        Visit_node(Node);
        return;
    }
    // a member's move may not change the list, but a copy keeps the walk safe should it do so
    auto const copy = *members;
    for (auto* member : copy)
    {
        Visit_node(*member);
    }
}

} // namespace

bool grouped(basic_node const& Node)
{
    // Handles 0 and 1 both count as ungrouped, so such a node moves alone.
    return Node.group() > 1;
}

void node_manipulator::rotate(basic_node& Node, glm::vec3 const& Change, float Snap)
{
    auto change = Change;
    if (auto const* model = dynamic_cast<TAnimModel const*>(&Node); model != nullptr && Snap > 0.f)
    {
        // Snaps the resulting angle, not the change: with a snap of 15, a model at 37 turned by 10
        // aims for 47, rounds to 45, and the change becomes 8. Members of its group then turn by
        // that same 8.
        change.y = Snap * std::round((model->angles.y + change.y) / Snap) - model->angles.y;
    }
    if (!grouped(Node))
    {
        rotate_single(Node, change);
        return;
    }
    auto const centre = Node.area.center;
    double const turn = static_cast<double>(change.y) * 0.017453292519943295;
    double const cosine = std::cos(turn);
    double const sine = std::sin(turn);
    for_each_moved(Node,
                   [&](basic_node& Member)
                   {
                       rotate_single(Member, change);
                       if (&Member == &Node)
                       {
                           return;
                       }
                       auto const& at = Member.area.center;
                       double const dx = at.x - centre.x;
                       double const dz = at.z - centre.z;
                       // Members circle the picked node about the vertical axis and keep their
                       // height; at 90 degrees a member 1 m along +x ends 1 m along -z. The x and
                       // z parts of the change only tilt each model in place.
                       place(Member, {centre.x + dx * cosine + dz * sine, at.y, centre.z + dz * cosine - dx * sine});
                   });
}

void node_manipulator::rotate_single(basic_node& Node, glm::vec3 const& Change)
{
    auto* model = dynamic_cast<TAnimModel*>(&Node);
    if (model == nullptr)
    {
        return;
    }
    model->angles = {wrapped_angle(model->angles.x + Change.x), wrapped_angle(model->angles.y + Change.y),
                     wrapped_angle(model->angles.z + Change.z)};
}

void node_manipulator::translate(basic_node& Node, glm::dvec3 const& Target, bool Take_height)
{
    if (!finite(Target))
    {
        return;
    }
    auto& at = Node.area.center;
    for (int axis = 0; axis < 3; ++axis)
    {
        // A coordinate that is not a number is taken from the target first; otherwise the offset
        // would be one too, and place would refuse the move.
        if (std::isnan(at[axis]))
        {
            at[axis] = Target[axis];
        }
    }
    Node.dirty(true);
    // Computed once before the walk, because "at" refers to the picked node's own centre, which
    // changes when its turn comes.
    glm::dvec3 const offset{Target.x - at.x, Take_height ? Target.y - at.y : 0.0, Target.z - at.z};
    for_each_moved(Node, [&](basic_node& Member) { place(Member, Member.area.center + offset); });
}

void node_manipulator::translate_vertical(basic_node& Node, float Change)
{
    double const distance = glm::distance(Node.area.center, Global.camera.position);
    // The step grows with the camera's distance, at least 1 per unit of change: 500 m away it is
    // 5, and below 100 m it stays 1.
    auto const step = static_cast<float>(std::max(distance * 0.01, 1.0) * Change);
    for_each_moved(Node, [&](basic_node& Member) { raise_single(Member, step); });
}

void node_manipulator::place(basic_node& Node, glm::dvec3 const& Position)
{
    if (!finite(Position))
    {
        return;
    }
    if (auto* model = dynamic_cast<TAnimModel*>(&Node))
    {
        // The flags are read once so that erase and insert get the same ones. Erase must run while
        // the centre still holds the old position, and insert after the new one is set. A position
        // outside the region is stored without an insert.
        auto const flags = flags_of(*model);
        if (simulation::Region && region::contains(Node.area.center))
        {
            simulation::Region->erase(model, Node, flags);
        }
        Node.area.center = Position;
        if (simulation::Region && region::contains(Position))
        {
            simulation::Region->insert(model, Node, flags);
        }
        return;
    }
    if (auto* memcell = dynamic_cast<TMemCell*>(&Node))
    {
        if (simulation::Region && region::contains(Node.area.center))
        {
            simulation::Region->erase(memcell, Node);
        }
        Node.area.center = Position;
        if (simulation::Region && region::contains(Position))
        {
            simulation::Region->insert(memcell, Node);
        }
    }
}

void node_manipulator::raise_single(basic_node& Node, float Change)
{
    if (dynamic_cast<TAnimModel*>(&Node) != nullptr || dynamic_cast<TMemCell*>(&Node) != nullptr)
    {
        // Only the height changes, so the node is not taken out of the region and put back as in
        // place.
        Node.area.center.y += Change;
    }
}

} // namespace scene
