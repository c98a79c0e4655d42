// The fixture of the tests of the OpenGL wrappers and shaders: each test runs on a fresh context of the kind it is
// instantiated with (an OpenGL 3.3 core one and an OpenGL ES 3.0 one), with the settings and the thread's caches
// made to fit that context, and ends without a GL error.
#pragma once

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "core/globals.h"
#include "gfx/gl/binding_cache.h"
#include "gfx/opengl_texture.h"
#include "tests/support/gl_context.h"

class gl_context_test : public ::testing::TestWithParam<gl_context_kind>
{
public:
    static std::string context_name(::testing::TestParamInfo<gl_context_kind> const& info)
    {
        return gl_context_name(info.param);
    }

protected:
    void SetUp() override
    {
        m_context = std::make_unique<test_gl_context>(GetParam());
        Global.gfx_usegles = gles();
        // nothing of an earlier context is taken for bound in this one
        gl_binding_cache::reset();
        opengl_texture::query_context();
        opengl_texture::reset_unit_cache();
    }
    void TearDown() override
    {
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        Global.gfx_usegles = m_gles;
        m_context.reset();
    }

    bool gles() const { return GetParam() == gl_context_kind::es_30; }

private:
    std::unique_ptr<test_gl_context> m_context;
    bool m_gles{Global.gfx_usegles};
};

#define KQ29_ON_GL_CONTEXTS(suite)                                                                                     \
    INSTANTIATE_TEST_SUITE_P(contexts, suite, ::testing::Values(gl_context_kind::core_33, gl_context_kind::es_30),     \
                             gl_context_test::context_name)
