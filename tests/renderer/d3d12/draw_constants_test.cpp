// The shadow-rank filter of the materials and the forms of the per-draw constants on the processor side (what the
// shaders receive is checked on the device in geometry_and_constants_gl_test.cpp).
#include <cstddef>
#include <vector>

#include <glm/ext/matrix_transform.hpp>
#include <gtest/gtest.h>

#include "core/globals.h"
#include "renderer/d3d12/draw_constants.h"
#include "renderer/d3d12/renderer.h"
#include "tests/support/saved_value.h"

namespace
{

TEST(shadow_rank_filter, materials_above_the_cutoff_stay_out_of_shadows_and_cube_faces_only)
{
    // set directly: the settings reader would clamp 0 to 1
    saved_value<int> const cutoff(Global.gfx_shadow_rank_cutoff, 0);
    NvRenderer::MaterialCache material;
    material.m_shadow_rank = 1;
    struct row
    {
        NvPassKind kind;
        bool casts;
    };
    std::vector<row> const rows{{NvPassKind::gbuffer, true},
                                {NvPassKind::forward, true},
                                {NvPassKind::cubemap, false},
                                {NvPassKind::shadow, false},
                                {NvPassKind::own_pipeline, true}};
    NvRenderer::RenderPass pass;
    for (auto const& entry : rows)
    {
        pass.kind = entry.kind;
        EXPECT_EQ(material.CastsInPass(pass), entry.casts) << static_cast<int>(entry.kind);
    }
    // at the cutoff a material still casts
    Global.gfx_shadow_rank_cutoff = 1;
    pass.kind = NvPassKind::shadow;
    EXPECT_TRUE(material.CastsInPass(pass));
    material.m_shadow_rank = 2;
    EXPECT_FALSE(material.CastsInPass(pass));
}

TEST(draw_constant_forms, the_fields_lie_where_the_shaders_read_them)
{
    EXPECT_EQ(offsetof(NvDrawConstants, previous_transform), 48u);
    EXPECT_EQ(offsetof(NvDrawConstants, diffuse), 96u);
    EXPECT_EQ(offsetof(NvDrawConstants, alpha_threshold), 108u);
    EXPECT_EQ(offsetof(NvDrawConstants, opacity), 112u);
    EXPECT_EQ(offsetof(NvDrawConstants, emission), 116u);
    EXPECT_EQ(offsetof(NvLineConstants, colour), 96u);
    EXPECT_EQ(offsetof(NvLineConstants, width), 108u);
    EXPECT_EQ(offsetof(NvLineConstants, wire), 112u);
    EXPECT_EQ(offsetof(NvLineConstants, surface_factor), 116u);
    EXPECT_EQ(offsetof(NvShadowConstants, alpha_threshold), 64u);
}

TEST(draw_constant_forms, rows_are_taken_across_the_columns_and_narrowed_last)
{
    // a translation far from the origin in double precision, then a small offset only double precision keeps
    glm::dmat4 const far_away = glm::translate(glm::dmat4(1.0), glm::dvec3(1.0e6, 2.0, -3.0));
    auto const constants = draw_constants::Draw(NvPassKind::gbuffer, far_away, glm::dmat4(2.0), .5f, .25f, 3.f,
                                                glm::vec3(.1f, .2f, .3f), .5f);
    EXPECT_EQ(constants.transform[0], glm::vec4(1.f, 0.f, 0.f, 1.0e6f));
    EXPECT_EQ(constants.transform[1], glm::vec4(0.f, 1.f, 0.f, 2.f));
    EXPECT_EQ(constants.transform[2], glm::vec4(0.f, 0.f, 1.f, -3.f));
    EXPECT_EQ(constants.previous_transform[2], glm::vec4(0.f, 0.f, 2.f, 0.f));
    EXPECT_EQ(constants.emission, 1.5f);
    // the shadow form multiplies in double precision: the large parts cancel before narrowing
    glm::dmat4 const back = glm::translate(glm::dmat4(1.0), glm::dvec3(-1.0e6 + 0.125, 0.0, 0.0));
    auto const shadow = draw_constants::Shadow(back, far_away, .75f);
    EXPECT_EQ(shadow.transform[3], glm::vec4(0.125f, 2.f, -3.f, 1.f));
    EXPECT_EQ(shadow.alpha_threshold, .75f);
}

TEST(draw_constant_forms, a_pass_without_a_command_list_pushes_nothing)
{
    NvRenderer renderer(NvRenderer::device_kind::direct3d12);
    NvRenderer::RenderPass pass;
    renderer.PushDrawConstants(pass, glm::dmat4(1.0), glm::dmat4(1.0), 0.f, 1.f, 0.f, glm::vec3(1.f));
    renderer.PushLineConstants(pass, glm::dmat4(1.0), glm::dmat4(1.0), NvLineStyle{});
    renderer.UploadChunk(gfx::geometry_handle(1, 1), pass);
    SUCCEED();
}

} // namespace
