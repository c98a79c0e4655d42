#pragma once

// The scenery editor's changes to scenery nodes in the running scene: turning, moving across the ground, raising and
// placing. Angles are degrees, positions world positions in metres.
//
// What moves depends on the kind: scenery models move, rise and turn; memory cells move and rise; every other kind
// stays where it is (a move only marks it changed). A node of a node group (handle above 1; handle 1 is the group
// the reader opens around the whole scenery) takes its whole group along in every move, raise and turn.
//
// A placed node is filed under the region cell of its new position; one placed outside the region keeps its
// position but belongs to no cell, so it is no longer drawn or found by position. A target that is not a finite
// position leaves the node where it is.

#include <glm/vec3.hpp>

namespace scene
{

class basic_node;

class node_manipulator
{
public:
    // Turns the node, or its group about the node, by the change; with a snap step above 0 a model's new y angle
    // becomes a whole multiple of it.
    static void rotate(basic_node& Node, glm::vec3 const& Change, float Snap);
    // Turns one scenery model: each angle wrapped into [0, 360).
    static void rotate_single(basic_node& Node, glm::vec3 const& Change);
    // Moves the node, or its group, so that the node reaches the target; the height only with `Take_height`.
    static void translate(basic_node& Node, glm::dvec3 const& Target, bool Take_height);
    // Raises the node, or its group, by the change scaled by the distance from the camera beyond 100 m.
    static void translate_vertical(basic_node& Node, float Change);
    // Sets a model's or memory cell's position and files it under the region cell that holds it.
    static void place(basic_node& Node, glm::dvec3 const& Position);
    // Changes one model's or memory cell's height; the cell it belongs to stays.
    static void raise_single(basic_node& Node, float Change);
};

// True when the node belongs to a node group of its own making.
bool grouped(basic_node const& Node);

} // namespace scene
