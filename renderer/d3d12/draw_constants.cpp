/*
 * Packs per-draw values into the push constant blocks of the shaders and records them on the
 * pass's command list. The functions in draw_constants are plain calculations without renderer
 * state; the NvRenderer methods choose the block by pass kind and supply the configuration factor,
 * the pass's matrix and the global cutoff. The block pushed has to be the one that the pass's
 * pipeline declares, since the two layouts differ in size.
 */
#include "renderer/d3d12/draw_constants.h"

#include "core/globals.h"
#include "renderer/d3d12/renderer.h"

namespace draw_constants
{

void Rows(glm::dmat4 const& Matrix, glm::vec4 (&Rows)[3])
{
    // GLM indexes a matrix by column first, so one row is gathered across four columns and the
    // translation lands in w: a move by (5, 6, 7) gives a first row of (1, 0, 0, 5). The fourth
    // row is dropped, so the matrix has to be affine.
    for (int row = 0; row < 3; ++row)
    {
        Rows[row] = glm::vec4(glm::dvec4(Matrix[0][row], Matrix[1][row], Matrix[2][row], Matrix[3][row]));
    }
}

NvDrawConstants Draw(NvPassKind Kind, glm::dmat4 const& Current, glm::dmat4 const& Previous, float AlphaThreshold,
                     float Opacity, float Emission, glm::vec3 const& Diffuse, float SelfIllumFactor)
{
    NvDrawConstants constants;
    Rows(Current, constants.transform);
    if (Kind != NvPassKind::cubemap)
    {
        Rows(Previous, constants.previous_transform);
    }
    constants.diffuse = Diffuse;
    constants.alpha_threshold = AlphaThreshold;
    constants.opacity = Opacity;
    // The factor is applied here, so the shader receives the product: emission 2 with a factor of
    // 1.5 is sent as 3.
    constants.emission = Emission * SelfIllumFactor;
    return constants;
}

NvLineConstants Line(glm::dmat4 const& Current, glm::dmat4 const& Previous, NvLineStyle const& Style)
{
    NvLineConstants constants;
    Rows(Current, constants.transform);
    Rows(Previous, constants.previous_transform);
    constants.colour = Style.colour;
    constants.width = Style.width;
    constants.wire = Style.wire;
    constants.surface_factor = Style.surface_factor;
    return constants;
}

NvShadowConstants Shadow(glm::dmat4 const& Cascade, glm::dmat4 const& Current, float AlphaThreshold)
{
    // The model-view matrix acts first and the cascade second; the product is formed in double
    // precision, so large offsets can cancel before the narrowing.
    return {glm::mat4(Cascade * Current), AlphaThreshold};
}

// The cutoff is inclusive: with a cutoff of 1, rank 1 still casts, while rank 2 is left out of
// cube faces and shadow cascades but drawn elsewhere.
bool CastsInPass(int ShadowRank, NvPassKind Kind, int Cutoff)
{
    if (Kind == NvPassKind::cubemap || Kind == NvPassKind::shadow)
    {
        return ShadowRank <= Cutoff;
    }
    return true;
}

} // namespace draw_constants

void NvRenderer::PushDrawConstants(RenderPass const& Pass, glm::dmat4 const& Current, glm::dmat4 const& Previous,
                                   float AlphaThreshold, float Opacity, float Emission, glm::vec3 const& Diffuse)
{
    if (Pass.command_list == nullptr)
    {
        return;
    }
    switch (Pass.kind)
    {
    case NvPassKind::gbuffer:
    case NvPassKind::forward:
    case NvPassKind::cubemap:
    {
        // Without a configuration the emission passes through unchanged.
        float const factor = m_config ? m_config->selfillum_factor : 1.f;
        auto const constants =
            draw_constants::Draw(Pass.kind, Current, Previous, AlphaThreshold, Opacity, Emission, Diffuse, factor);
        Pass.command_list->set_push_constants(&constants, sizeof(constants));
        break;
    }
    case NvPassKind::shadow:
    {
        // In a shadow pass the projection field carries the cascade matrix; the previous
        // transform, opacity, emission and diffuse colour are not sent.
        auto const constants = draw_constants::Shadow(Pass.projection, Current, AlphaThreshold);
        Pass.command_list->set_push_constants(&constants, sizeof(constants));
        break;
    }
    default:
        break;
    }
}

// Lines have constants for G-buffer and forward passes only; for another kind, or without a
// command list, nothing is recorded.
void NvRenderer::PushLineConstants(RenderPass const& Pass, glm::dmat4 const& Current, glm::dmat4 const& Previous,
                                   NvLineStyle const& Style)
{
    if (Pass.command_list == nullptr || (Pass.kind != NvPassKind::gbuffer && Pass.kind != NvPassKind::forward))
    {
        return;
    }
    auto const constants = draw_constants::Line(Current, Previous, Style);
    Pass.command_list->set_push_constants(&constants, sizeof(constants));
}

bool NvRenderer::MaterialCache::CastsInPass(RenderPass const& Pass) const
{
    // The cutoff is read from the global at each call, so a changed setting applies from the next
    // query.
    return draw_constants::CastsInPass(shadow_rank(), Pass.kind, Global.gfx_shadow_rank_cutoff);
}
