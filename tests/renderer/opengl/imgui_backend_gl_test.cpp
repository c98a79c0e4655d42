// The OpenGL 3.3 renderer's user-interface back-end on OpenGL 3.3 core and ES 3.0: rectangles drawn through it with
// a Dear ImGui context of the test's own, read back from an sRGB target (or a plain one where the shader encodes).
#include <imgui.h>

#include <gtest/gtest.h>

#include "core/globals.h"
#include "renderer/opengl/imgui_opengl3.h"
#include "renderer/opengl/opengl33_renderer.h"
#include "tests/renderer/opengl/drawing_fixture.h"

namespace
{

class ui_backend_test : public drawing_test
{
protected:
    void SetUp() override
    {
        drawing_test::SetUp();
        m_context = ImGui::CreateContext();
        ImGui::SetCurrentContext(m_context);
        ImGuiIO& io = ImGui::GetIO();
        io.DisplaySize = ImVec2(static_cast<float>(size), static_cast<float>(size));
        io.IniFilename = nullptr;
    }
    void TearDown() override
    {
        ImGui::DestroyContext(m_context);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteRenderbuffers(1, &m_colour);
        glDeleteFramebuffers(1, &m_framebuffer);
        drawing_test::TearDown();
    }

    // a target of its own: sRGB where the framebuffer encodes, plain where the shader does
    void bind_colour_target(bool srgb)
    {
        glGenFramebuffers(1, &m_framebuffer);
        glGenRenderbuffers(1, &m_colour);
        glBindRenderbuffer(GL_RENDERBUFFER, m_colour);
        glRenderbufferStorage(GL_RENDERBUFFER, srgb ? GL_SRGB8_ALPHA8 : GL_RGBA8, size, size);
        glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_colour);
        ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
        glViewport(0, 0, size, size);
        glClearColor(0.2f, 0.2f, 0.2f, 1.f);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    // three stripes: white, black, mid-grey, left to right
    void draw_stripes(opengl33_renderer::opengl33_imgui_renderer& backend)
    {
        backend.begin_frame();
        ImGui::NewFrame();
        auto* list = ImGui::GetForegroundDrawList();
        list->AddRectFilled(ImVec2(0.f, 0.f), ImVec2(20.f, 64.f), IM_COL32(255, 255, 255, 255));
        list->AddRectFilled(ImVec2(20.f, 0.f), ImVec2(40.f, 64.f), IM_COL32(0, 0, 0, 255));
        list->AddRectFilled(ImVec2(40.f, 0.f), ImVec2(64.f, 64.f), IM_COL32(128, 128, 128, 255));
        ImGui::Render();
        backend.render();
    }

    ImGuiContext* m_context{nullptr};
    GLuint m_framebuffer{0};
    GLuint m_colour{0};
};

TEST_P(ui_backend_test, white_black_and_grey_read_back_as_themselves)
{
    struct mode
    {
        bool shadergamma;
        bool srgb_before;
    };
    // on GLES the sRGB target always encodes and the framebuffer switch does not exist
    std::vector<mode> const modes =
        gles() ? std::vector<mode>{{false, false}, {true, false}}
               : std::vector<mode>{{false, false}, {false, true}, {true, false}, {true, true}};
    for (auto const& [shadergamma, srgb_before] : modes)
    {
        SCOPED_TRACE(std::string("shadergamma ") + (shadergamma ? "on" : "off") + ", sRGB conversion before " +
                     (srgb_before ? "on" : "off"));
        value_guard<bool> gamma(Global.gfx_shadergamma, shadergamma);
        // the shader encodes with "gfx.shadergamma"; else the sRGB target does
        bind_colour_target(!shadergamma);
        if (!gles())
        {
            srgb_before ? glEnable(GL_FRAMEBUFFER_SRGB) : glDisable(GL_FRAMEBUFFER_SRGB);
        }
        opengl33_renderer::opengl33_imgui_renderer backend;
        ASSERT_TRUE(backend.init());
        draw_stripes(backend);
        expect_pixel(10, 32, {255, 255, 255, 255});
        expect_pixel(30, 32, {0, 0, 0, 255});
        expect_pixel(52, 32, {128, 128, 128, 255});
        if (!gles())
        {
            EXPECT_EQ(glIsEnabled(GL_FRAMEBUFFER_SRGB), srgb_before ? GL_TRUE : GL_FALSE);
            glDisable(GL_FRAMEBUFFER_SRGB);
        }
        backend.shutdown();
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteRenderbuffers(1, &m_colour);
        glDeleteFramebuffers(1, &m_framebuffer);
        m_colour = 0;
        m_framebuffer = 0;
    }
}

TEST_P(ui_backend_test, chooses_the_version_line_and_the_shader_pair)
{
    opengl33_renderer::opengl33_imgui_renderer backend;
    ASSERT_TRUE(backend.init());
    backend.begin_frame();
    if (gles())
    {
        EXPECT_STREQ(renderer_opengl::imgui_gl3::glsl_version_text(), "#version 300 es\nprecision highp float;\n");
        EXPECT_EQ(renderer_opengl::imgui_gl3::glsl_version_number(), 300);
    }
    else
    {
        EXPECT_STREQ(renderer_opengl::imgui_gl3::glsl_version_text(), "#version 330 core\n");
        EXPECT_EQ(renderer_opengl::imgui_gl3::glsl_version_number(), 330);
    }
    // no vertex offsets announced: the library splits large meshes
    EXPECT_EQ(ImGui::GetIO().BackendFlags & ImGuiBackendFlags_RendererHasVtxOffset, 0);
    EXPECT_STREQ(ImGui::GetIO().BackendRendererName, "imgui_impl_opengl3");
    ImGui::NewFrame();
    ImGui::Render();
    // the array-buffer target is unbound before drawing, and the drawing leaves the vertex array as it found it
    backend.render();
    GLint array = -1;
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &array);
    EXPECT_EQ(array, 0);
    backend.shutdown();
    EXPECT_EQ(ImGui::GetIO().BackendRendererUserData, nullptr);
}

INSTANTIATE_TEST_SUITE_P(contexts, ui_backend_test, ::testing::Values(gl_context_kind::core_33, gl_context_kind::es_30),
                         drawing_test::context_name);

} // namespace
