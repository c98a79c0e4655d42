// The one-time preparation of a loaded model for drawing.

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/globals.h"
#include "core/log.h"
#include "gfx/renderer.h"
#include "model/model3d.h"
#include "model/submodel_walk.h"

namespace
{

// "convertmodels" bits
constexpr int convert_save_binary = 0x1;
constexpr int convert_fold_transforms = 0x2;

// A node with either bit has a matrix of its own, which can take the axis swap in place of its
// vertices.
constexpr std::uint32_t transform_bits = submodel_flag::animated | submodel_flag::transformed;

// the own bytes of a node and of everything its flag word gathered: bits 0-7, 16-23 and 24-31
std::uint32_t own_bytes(std::uint32_t flags)
{
    // For example 0x01020004 gives 0x04 | 0x02 | 0x01 = 0x07.
    return (flags & 0xFF) | ((flags >> 16) & 0xFF) | ((flags >> 24) & 0xFF);
}

// Moves the vertices through the node's static transform, which becomes the identity.
void fold_transform(TSubModel& node)
{
    // Called only for a node without children and without animation: children would lose the
    // matrix they are placed by, and an animation needs it at run time.
    if (node.transform != nullptr)
    {
        glm::mat4 const matrix = *node.transform;
        glm::mat3 const rotation{matrix};
        for (auto& vertex : node.vertices)
        {
            vertex.position = glm::vec3(matrix * glm::vec4(vertex.position, 1.f));
            if (node.type != submodel_type::stars)
            {
                // star normals hold colours
                vertex.normal = rotation * vertex.normal;
                vertex.tangent = glm::vec4(rotation * glm::vec3(vertex.tangent), vertex.tangent.w);
            }
        }
        *node.transform = glm::mat4(1.f);
    }
    // Cleared even when there was no matrix, so the flags gathered later no longer announce a
    // transform here.
    node.flags &= ~submodel_flag::transformed;
}

void swap_vertex_axes(TSubModel& node)
{
    for (auto& vertex : node.vertices)
    {
        vertex.position = swap_model_axes(vertex.position);
        if (node.type != submodel_type::stars)
        {
            vertex.normal = swap_model_axes(vertex.normal);
            vertex.tangent = glm::vec4(swap_model_axes(glm::vec3(vertex.tangent)), vertex.tangent.w);
        }
    }
}

} // namespace

void TSubModel::ConvertAxes(bool top)
{
    // chains still to convert, each with whether it lies at the top, still in the model file's axes
    std::vector<std::pair<TSubModel*, bool>> chains{{this, top}};
    // A work list replaces recursion, so deep models do not use up the call stack. The order in
    // which chains are taken does not matter, as each carries its own `top` state.
    while (!chains.empty())
    {
        auto const [chain, chain_top] = chains.back();
        chains.pop_back();
        for (TSubModel* node = chain; node != nullptr; node = node->next)
        {
            if ((node->flags & transform_bits) != 0)
            {
                if (chain_top)
                {
                    // the first transform met on the way down takes the swap for everything below it
                    if (node->transform == nullptr)
                    {
                        // An animated node may have no matrix yet; it gets an identity to hold the
                        // swap.
                        node->SetTransform(glm::mat4(1.f));
                    }
                    node->flags |= submodel_flag::transformed;
                    swap_model_axes(*node->transform);
                    // When the file's matrix was exactly the inverse of the swap, nothing is left
                    // to apply and the node counts as untransformed.
                    if (*node->transform == glm::mat4(1.f))
                    {
                        node->flags &= ~submodel_flag::transformed;
                    }
                }
                if (node->child != nullptr)
                {
                    // The swap now sits in this node's matrix, so everything below stays in the
                    // file's axes; swapping again would turn it twice.
                    chains.emplace_back(node->child, false);
                }
                else if ((Global.convertmodels & convert_fold_transforms) != 0 &&
                         (node->flags & transform_bits) == submodel_flag::transformed && !node->IsSmokeSource())
                {
                    fold_transform(*node);
                }
            }
            else if (chain_top)
            {
                // With no matrix to carry the swap, the vertices take it themselves and the
                // children are still at the top.
                swap_vertex_axes(*node);
                if (node->child != nullptr)
                {
                    chains.emplace_back(node->child, true);
                }
            }
        }
    }
}

// Builds each node's flag word from the bottom up: bits 16-23 sum up its children, bits 24-31 the
// siblings after it. One look at a word then tells whether anything below or beside the node has a
// given flag. Returns the word of the node it was called on.
std::uint32_t TSubModel::GatherFlags()
{
    // each node's word needs the finished words of its child and of its next sibling
    for (TSubModel* node : submodel_walk::children_and_siblings_first(this))
    {
        node->initialised = true;
        std::uint32_t below = 0;
        if (node->child != nullptr)
        {
            if (node->child->material != 0 && node->child->material != node->material)
            {
                node->child->flags |= submodel_flag::material_change;
            }
            // Copied after the child may have been marked, so the mark is part of what the parent
            // gathers.
            below = node->child->flags;
            // The child's word already covers its own children and later siblings, so this one
            // step takes in the whole subtree: 0x00100020 gives 0x30, stored as 0x00300000.
            node->flags |= own_bytes(below) << 16;
            if (node->type == submodel_type::text)
            {
                // the characters of a text are drawn one by one, never as a run of siblings
                for (TSubModel* glyph = node->child; glyph != nullptr; glyph = glyph->next)
                {
                    // Clears the six low bits of what was gathered from later siblings. The
                    // parent's share was copied before this and keeps them.
                    glyph->flags &= ~0x3F000000u;
                }
            }
        }
        if (node->next == nullptr)
        {
            continue;
        }
        if ((node->material != 0 && node->material != node->next->material) ||
            (below & (submodel_flag::material_change << 16)) != 0)
        {
            node->flags |= submodel_flag::material_change;
        }
        // The next sibling's word is finished, so it brings along its own children and all
        // siblings after it.
        node->flags |= own_bytes(node->next->flags) << 24;
    }
    return flags;
}

void TSubModel::UploadGeometry(int& indexCounter, int& vertexCounter, gfx::geometry_handle bank)
{
    submodel_walk::for_each_children_first(
        this,
        [&](TSubModel* node)
        {
            if (!node->vertices.empty())
            {
                // text models: the geometry goes to the renderer, numbered in the order the binary format stores it
                node->firstIndex = indexCounter;
                indexCounter += static_cast<int>(node->indices.size());
                node->firstVertex = vertexCounter;
                vertexCounter += static_cast<int>(node->vertices.size());
                // Types below `transform` are passed on as the primitive itself; the others that
                // have vertices are drawn as points.
                int const primitive = node->type < submodel_type::transform ? node->type : submodel_type::points;
                node->geometry = current_renderer->insert_indexed_geometry(node->indices, node->vertices,
                                                                           node->userData, bank, primitive);
            }
            // A node without geometry keeps its radius. One whose vertices are empty but whose
            // geometry is already with the renderer goes on and is measured.
            if (node->geometry == gfx::null_handle)
            {
                return;
            }
            glm::vec3 const centre = node->ModelSpacePosition(std::numeric_limits<float>::max());
            // Starts from the radius the node already has, so it can grow but never shrink.
            // Comparing squares leaves a single root to take at the end.
            float radius_squared = node->radius * node->radius;
            for (auto const& vertex : current_renderer->geometry_vertices(node->geometry))
            {
                glm::vec3 const offset = centre + vertex.position;
                radius_squared = std::max(radius_squared, glm::dot(offset, offset));
            }
            node->radius = std::sqrt(radius_squared);
            // The topmost ancestor must enclose all nodes below it, so the radius is passed
            // straight up to it; the nodes between are not touched.
            TSubModel* top = node;
            while (top->parent != nullptr)
            {
                top = top->parent;
            }
            top->radius = std::max(top->radius, node->radius);
        });
}

void TSubModel::CollectSmokeSources(std::vector<std::pair<std::string, glm::vec3>>& list)
{
    submodel_walk::for_each(this,
                            [&](TSubModel* node)
                            {
                                if (node->IsSmokeSource())
                                {
                                    list.emplace_back(node->name, node->ModelSpacePosition(0.f));
                                }
                            });
}

// The order matters: axes are converted first because that sets and clears transform flags, then
// flags are gathered, then geometry is uploaded with its final vertices, and only then can a
// binary copy be written with the numbering the upload assigned.
void TModel3d::Init()
{
    // A second pass would swap the axes of a text model again. A model without a root never gets
    // the flag, so it can be prepared later once it has one.
    if ((flags & flag_initialised) != 0)
    {
        return;
    }
    if (root != nullptr)
    {
        if ((flags & flag_text) != 0)
        {
            // Only models read from text are still in the file's axes here.
            root->ConvertAxes(true);
        }
        flags |= root->GatherFlags() | flag_initialised;
        if (vertexCount != 0)
        {
            if (geometryBank == gfx::null_handle)
            {
                geometryBank = current_renderer->create_geometry_bank();
            }
            int indexCounter = 0;
            int vertexCounter = 0;
            root->UploadGeometry(indexCounter, vertexCounter, geometryBank);
        }
        // Each node of the root chain has no parent and so collected a radius for its own subtree
        // only; the first root takes the largest, to stand for the whole model.
        for (TSubModel const* node = root; node != nullptr; node = node->next)
        {
            root->radius = std::max(root->radius, node->radius);
        }
        if ((Global.convertmodels & convert_save_binary) != 0 && !conversionTarget.empty())
        {
            // the model stands as read even when its binary copy cannot be saved
            try
            {
                WriteBinaryModel(conversionTarget);
            }
            catch (std::bad_alloc const&)
            {
                // Running out of memory is not a failure of the copy alone, so it goes on to the
                // caller.
                throw;
            }
            catch (std::exception const& failure)
            {
                write_error_log(std::string("Bad model: ") + failure.what(), log_type::model);
            }
            // Cleared after a failure too, so the copy is tried once.
            conversionTarget.clear();
        }
    }
    smokeSources.clear();
    if (root != nullptr)
    {
        // Taken after the axis conversion, so the positions are in the program's axes.
        root->CollectSmokeSources(smokeSources);
    }
}
