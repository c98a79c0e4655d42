// The fixture of the tests that draw whole frames of the OpenGL 3.3 renderer: the renderer's scratch folder, a
// loaded scenario's flag, a free camera published as the driving mode publishes it (looking down -z), a small
// shadow map, and the window's back buffer read after the frame.
#pragma once

#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

#include "core/globals.h"
#include "renderer/opengl/opengl33_renderer.h"
#include "tests/renderer/opengl/renderer_fixture.h"
#include "ui/driving_cameras.h"

class frame_test : public renderer_test
{
protected:
    void SetUp() override
    {
        renderer_test::SetUp();
        Global.shadowtune_size = 256;
        place_camera(glm::dvec3(0.0));
    }
    void TearDown() override
    {
        ui::publish_cameras(m_published.main, m_published.debug);
        renderer_test::TearDown();
    }

    // a free camera at the position, looking down -z, published as the driving mode publishes its cameras
    static void place_camera(glm::dvec3 const& position)
    {
        TViewCamera camera;
        camera.Init(position, glm::dvec3(0.0), nullptr);
        ui::publish_cameras(camera, camera);
    }

    // the renderer started with its own drawing state, face culling on as the program has it
    bool init()
    {
        bool const started = renderer_test::init();
        glEnable(GL_CULL_FACE);
        return started;
    }
    // a renderer made anew for settings that its start reads
    bool restart()
    {
        renderer = new opengl33_renderer;
        current_renderer.reset(renderer);
        return init();
    }
    // the window's back buffer after the frame
    rgba window_pixel(int x, int y)
    {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        gl_binding_cache::reset();
        auto const found = pixel(x, y);
        bind_target();
        return found;
    }
    bool frame()
    {
        bool const drawn = renderer->render();
        return drawn;
    }
    static float linear(int value)
    {
        auto const c = static_cast<float>(value) / 255.f;
        return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
    }
    static int encoded(float c)
    {
        c = std::clamp(c, 0.f, 1.f);
        auto const e = c <= 0.0031308f ? c * 12.92f : 1.055f * std::pow(c, 1.f / 2.4f) - 0.055f;
        return static_cast<int>(std::lround(e * 255.f));
    }

    value_guard<bool> m_ready{simulation::is_ready};
    ui::driving_cameras const m_published{ui::published_cameras()};
    value_guard<camera_record> m_camera{Global.camera};
    value_guard<camera_record> m_debugcamera{Global.debug_camera};
    value_guard<bool> m_skiprendering{Global.gfx_skiprendering};
    value_guard<std::uint32_t> m_shadowsize{Global.shadowtune_size};
    value_guard<float> m_fog{Global.fog_end};
    value_guard<float> m_overcast{Global.overcast};
    value_guard<float> m_zoom{Global.zoom_factor};
    value_guard<double> m_reflections{Global.gfx_reflections_framerate};
};

