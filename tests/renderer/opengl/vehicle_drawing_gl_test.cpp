// Vehicles as the OpenGL 3.3 renderer draws them, on OpenGL 3.3 core and ES 3.0: a vehicle standing on a track of
// the scenery-text harness with models made in code, its coupler adapters beyond its ends, and the vehicle the
// camera rides in hidden with "rendercab" off.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "core/globals.h"
#include "model/model3d.h"
#include "physics/vehicle_parameters.h"
#include "tests/renderer/opengl/adapter_cases.h"
#include "tests/renderer/opengl/frame_fixture.h"
#include "tests/renderer/opengl/scenery_squares.h"
#include "tests/support/scenery_text.h"
#include "track/track.h"
#include "ui/driver_mode.h"
#include "vehicle/dynamic_object.h"

namespace
{

// A model of one square facing +z at the depth, 2 h wide, both windings, of one material.
struct square_model
{
    TModel3d model;
    TSubModel node;

    square_model(opengl33_renderer& renderer, material_handle material, float depth, float h)
    {
        gfx::vertex_array quad{{{-h, -h, depth}, {0.f, 0.f, 1.f}, {0.f, 0.f}},
                               {{-h, h, depth}, {0.f, 0.f, 1.f}, {0.f, 1.f}},
                               {{h, h, depth}, {0.f, 0.f, 1.f}, {1.f, 1.f}},
                               {{-h, -h, depth}, {0.f, 0.f, 1.f}, {0.f, 0.f}},
                               {{h, h, depth}, {0.f, 0.f, 1.f}, {1.f, 1.f}},
                               {{h, -h, depth}, {0.f, 0.f, 1.f}, {1.f, 0.f}},
                               {{-h, -h, depth}, {0.f, 0.f, 1.f}, {0.f, 0.f}},
                               {{h, h, depth}, {0.f, 0.f, 1.f}, {1.f, 1.f}},
                               {{-h, h, depth}, {0.f, 0.f, 1.f}, {0.f, 1.f}},
                               {{-h, -h, depth}, {0.f, 0.f, 1.f}, {0.f, 0.f}},
                               {{h, -h, depth}, {0.f, 0.f, 1.f}, {1.f, 0.f}},
                               {{h, h, depth}, {0.f, 0.f, 1.f}, {1.f, 1.f}}};
        gfx::userdata_array none;
        node.geometry = renderer.insert_geometry(quad, none, renderer.create_geometry_bank(), GL_TRIANGLES);
        node.type = submodel_type::mesh;
        node.material = material;
        node.flags = submodel_flag::opaque;
        model.flags = submodel_flag::opaque;
        model.root = &node;
    }
    ~square_model() { model.root = nullptr; }
    square_model(square_model const&) = delete;
    square_model& operator=(square_model const&) = delete;
};

class vehicle_drawing_test : public scenery_frame_test
{
protected:
    material_handle one_colour(std::string const& name, rgba const& colour)
    {
        renderer_fixture::write_tga("textures/" + name + ".tga", {colour, colour, colour, colour});
        renderer_fixture::write_text("textures/" + name + ".mat", "shader: probe\ntexture1: " + name + "\n");
        return renderer->fetch_material(name);
    }
    // a 4 m vehicle standing 10 m ahead on a track along the view, its front towards the camera
    TTrack* place(TDynamicObject& vehicle)
    {
        read_scenery("node -1 0 t track normal 60 1.435 0.15 -1 20 0 flat vis probe 4 probe 0.6 0.9 0.9 "
                     "0 -3 -60 0  0 0 0  0 0 0  0 -3 0 0 0 endtrack\n");
        auto* path = simulation::path_table.find("t");
        vehicle.Position = {0.0, 0.0, -10.0};
        vehicle.Skins.SkinFlags = 0x30300030;
        vehicle.Physics = std::make_unique<TVehicleParameters>(0.0, "test", "v1", 0);
        vehicle.Physics->L = 4.0;
        vehicle.Physics->W = 2.0;
        vehicle.Physics->H = 2.0;
        if (path != nullptr)
        {
            path->occupants.push_back(&vehicle);
        }
        return path;
    }
    bool red_at_centre()
    {
        auto const seen = window_pixel(32, 32);
        return seen[0] > 200 && seen[1] < 40 && seen[2] < 40;
    }

    value_guard<bool> m_rendercab{Global.rendercab, true};
    value_guard<bool> m_freefly{freefly, true};
};

TEST_P(vehicle_drawing_test, a_coupler_adapter_stands_beyond_the_end_it_is_fitted_to)
{
    ASSERT_TRUE(init());
    auto const red = one_colour("adapter_red", {255, 0, 0, 255});
    auto const blue = one_colour("body_blue", {0, 0, 255, 255});
    // the body: a blue square at the vehicle's middle; the adapter a red one at its own origin, half as wide
    square_model body(*renderer, blue, 0.f, 1.f);
    square_model adapter(*renderer, red, 0.f, 0.5f);
    TDynamicObject vehicle;
    auto* path = place(vehicle);
    ASSERT_NE(path, nullptr);
    vehicle.MainModel = &body.model;
    for (auto const& which : adapter_cases::cases)
    {
        SCOPED_TRACE(which.name);
        adapter_cases::fit(vehicle, adapter.model, which);
        ASSERT_TRUE(frame());
        EXPECT_EQ(red_at_centre(), which.seen);
        // the body around it in any case
        auto const edge = window_pixel(32, 24);
        EXPECT_GT(edge[2], 200) << edge[0] << " " << edge[1] << " " << edge[2];
    }
    path->occupants.clear();
}

TEST_P(vehicle_drawing_test, with_rendercab_off_the_vehicle_the_camera_rides_in_is_not_drawn)
{
    ASSERT_TRUE(init());
    auto const red = one_colour("body_red", {255, 0, 0, 255});
    square_model body(*renderer, red, 0.f, 1.f);
    TDynamicObject vehicle;
    auto* path = place(vehicle);
    ASSERT_NE(path, nullptr);
    vehicle.MainModel = &body.model;
    struct cab_case
    {
        char const* name;
        bool rides; // the camera rides in the vehicle
        bool rendercab;
        bool drawn;
    };
    for (auto const& [name, rides, rendercab, drawn] :
         {cab_case{"another's, rendercab off", false, false, true}, cab_case{"its own, rendercab on", true, true, true},
          cab_case{"its own, rendercab off", true, false, false}})
    {
        SCOPED_TRACE(name);
        TViewCamera camera;
        camera.Init(glm::dvec3(0.0), glm::dvec3(0.0), rides ? &vehicle : nullptr);
        // a camera tied to a vehicle looks at its point
        camera.look_at = glm::dvec3(0.0, 0.0, -10.0);
        ui::publish_cameras(camera, camera);
        Global.rendercab = rendercab;
        ASSERT_TRUE(frame());
        EXPECT_EQ(red_at_centre(), drawn);
    }
    path->occupants.clear();
}

INSTANTIATE_TEST_SUITE_P(contexts, vehicle_drawing_test,
                         ::testing::Values(gl_context_kind::core_33, gl_context_kind::es_30),
                         drawing_test::context_name);

} // namespace
