#pragma once

// The walk of a model's sub-model tree that the OpenGL renderers draw by: each node within its distance range is
// drawn (its transform and animation pushed on the model-view stack first), then its children when their bits pass
// the mask, then its next sibling when the siblings' bits do. The walk keeps its own stack, so that a deep tree
// cannot exhaust the thread's. Text nodes of the translucent walk draw their characters instead of their children.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/model3d.h"
#include "renderer/opengl/matrix_stacks.h"

namespace renderer_opengl
{

inline constexpr std::uint32_t submodel_children_opaque = 0x1F0000;
inline constexpr std::uint32_t submodel_siblings_opaque = 0x1F000000;
inline constexpr std::uint32_t submodel_children_translucent = 0x2F0000;
inline constexpr std::uint32_t submodel_siblings_translucent = 0x2F000000;

// What a walk keeps of its renderer's own state around the nodes that push a matrix: nothing; and what it does once
// a node's animation has moved the stack's top (`animated` (node, the top before it)): nothing either.
struct nothing_kept
{
    struct state
    {
    };
    state save() const { return {}; }
    void restore(state) const {}
    void animated(TSubModel&, glm::mat4 const&) const {}
};

// Walks from `first` (with its siblings, or the first alone); `draw` (TSubModel&) for each node in range, `text`
// (TSubModel&) for a text node with children in the translucent walk. `keep` saves (`save()`) what the renderer
// keeps per node as the node is met, and gets it back (`restore(state)`) when a node that pushed a matrix is left.
template <class Draw_, class Text_, class Keep_ = nothing_kept>
void walk_submodel_tree(TSubModel* first, std::uint32_t mask, double distance, bool translucent, bool with_siblings,
                        Draw_&& draw, Text_&& text, Keep_ const& keep = {})
{
    struct frame
    {
        TSubModel* node;
        bool pushed;
        typename Keep_::state kept;
    };
    std::vector<frame> frames;
    auto const children_bits = translucent ? submodel_children_translucent : submodel_children_opaque;
    auto const siblings_bits = translucent ? submodel_siblings_translucent : submodel_siblings_opaque;
    TSubModel* current = first;
    while (true)
    {
        if (current != nullptr)
        {
            frame entry{current, false, keep.save()};
            bool const drawn =
                current->visible != 0 && distance >= current->minDistanceSq && distance < current->maxDistanceSq;
            if (drawn)
            {
                if ((current->flags & (submodel_flag::animated | submodel_flag::transformed)) != 0)
                {
                    entry.pushed = true;
                    OpenGLMatrices.push_matrix();
                    if (current->transform != nullptr)
                    {
                        OpenGLMatrices.multiply(*current->transform);
                    }
                    if (current->animation != submodel_animation::none)
                    {
                        auto const before = OpenGLMatrices.data(opengl_matrix_stacks::modelview);
                        current->AnimateMatrixStack(current->animation);
                        keep.animated(*current, before);
                    }
                }
                draw(*current);
                if (translucent && current->type == submodel_type::text && current->child != nullptr)
                {
                    text(*current);
                }
            }
            frames.push_back(entry);
            bool const text_node = translucent && current->type == submodel_type::text;
            if (drawn && !text_node && current->child != nullptr && (current->flags & mask & children_bits) != 0)
            {
                current = current->child;
                continue;
            }
            current = nullptr;
        }
        if (frames.empty())
        {
            break;
        }
        auto const done = frames.back();
        frames.pop_back();
        if (done.pushed)
        {
            OpenGLMatrices.pop_matrix();
            keep.restore(done.kept);
        }
        bool const last_of_walk = frames.empty() && !with_siblings;
        if (!last_of_walk && done.node->next != nullptr && (done.node->flags & mask & siblings_bits) != 0)
        {
            current = done.node->next;
        }
    }
}

// A text node's characters: `walk` (TSubModel& glyph) for the child named after each character of the text, one
// after another, each placed after the one before by that child's matrix. A character without its child is skipped
// and takes no room. The table from character to child is built on first use.
template <class Walk_>
void walk_text_glyphs(TSubModel& node, std::string const& text, Walk_&& walk)
{
    if (!node.glyphs)
    {
        node.glyphs = std::make_unique<std::array<TSubModel*, 256>>();
        node.glyphs->fill(nullptr);
        for (auto* child = node.child; child != nullptr; child = child->next)
        {
            if (!child->name.empty())
            {
                (*node.glyphs)[static_cast<unsigned char>(child->name.front())] = child;
            }
        }
    }
    OpenGLMatrices.push_matrix();
    for (char const character : text)
    {
        // indexed by the character's unsigned byte: one above 127 stays inside the table
        auto* glyph = (*node.glyphs)[static_cast<unsigned char>(character)];
        if (glyph == nullptr)
        {
            continue;
        }
        walk(*glyph);
        if (glyph->transform != nullptr)
        {
            OpenGLMatrices.multiply(*glyph->transform);
        }
    }
    OpenGLMatrices.pop_matrix();
}

} // namespace renderer_opengl
