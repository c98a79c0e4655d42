/*
 * Pins down how renderers are made by name and replaced, and what the null renderer answers. The
 * factory is one object for the whole process, so a name registered in one test is still there for
 * the tests that run after it. The null renderer tests build their own object and walk it through
 * handles whose numbers depend on the order of the calls. The one test that fills the global
 * current_renderer empties it again before it ends.
 */
#include <algorithm>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/globals.h"
#include "core/log.h"
#include "gfx/null_renderer.h"
#include "gfx/renderer.h"
#include "tests/support/files.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/saved_value.h"

namespace
{

// Carries a number so that a test can tell which registered function made the object it got back.
struct counted_renderer : null_renderer
{
    explicit counted_renderer(int kind) : kind(kind) {}
    int kind;
};

TEST(renderer_factory, null_is_registered_by_the_library_itself)
{
    // (tests/gfx/static_link holds a program that names no renderer at all)
    auto renderer = gfx_renderer_factory::get_instance().create("null");
    ASSERT_NE(renderer, nullptr);
    EXPECT_NE(dynamic_cast<null_renderer*>(renderer.get()), nullptr);
}

TEST(renderer_factory, unknown_names_give_nothing)
{
    auto& factory = gfx_renderer_factory::get_instance();
    // The names differ from the registered "null" by letter case or a trailing space, or are empty
    // or unknown, so the lookup has to match the whole name exactly.
    for (auto const* name : {"", "Null", "null ", "modern"})
    {
        SCOPED_TRACE(name);
        EXPECT_EQ(factory.create(name), nullptr);
        // the failed lookup registered nothing
        EXPECT_EQ(factory.create(name), nullptr);
    }
}

TEST(renderer_factory, an_unknown_name_writes_one_error_line)
{
    // the log service writes into the working folder
    scratch_folder folder{"kq29-gfx-log-"};
    saved_value<std::atomic<int>> const debuglog{Global.debuglog, 1};
    log_service_start();

    EXPECT_EQ(gfx_renderer_factory::get_instance().create("advanced"), nullptr);

    // Stands between the lookup and the read, because the count below needs the error line to be
    // in errors.txt by then.
    log_service_drain();
    std::istringstream errors(read_file("errors.txt"));
    std::vector<std::string> lines;
    for (std::string line; std::getline(errors, line);)
    {
        lines.push_back(line);
    }
    // Whole lines are compared, so a time stamp in front would give 0. Other lines do no harm, but
    // a second copy of this one fails.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "renderer \"advanced\" not found!"), 1);
}

TEST(renderer_factory, a_second_registration_replaces_the_first)
{
    auto& factory = gfx_renderer_factory::get_instance();
    EXPECT_TRUE(factory.register_renderer("test.replaced", [] { return std::make_unique<counted_renderer>(1); }));
    EXPECT_TRUE(factory.register_renderer("test.replaced", [] { return std::make_unique<counted_renderer>(2); }));
    auto renderer = factory.create("test.replaced");
    ASSERT_NE(renderer, nullptr);
    // The cast to a reference throws std::bad_cast on another type; kind 2 then shows that the
    // later function was called.
    EXPECT_EQ(dynamic_cast<counted_renderer&>(*renderer).kind, 2);
}

TEST(current_renderer, storing_a_new_renderer_destroys_the_old_one)
{
    struct watched : null_renderer
    {
        // Keeps only a reference, so the flag has to outlive the object; the second assignment
        // below destroys the object while first_destroyed is in scope.
        explicit watched(bool& destroyed) : destroyed(destroyed) {}
        ~watched() override { destroyed = true; }
        bool& destroyed;
    };
    bool first_destroyed = false;
    current_renderer = std::make_unique<watched>(first_destroyed);
    current_renderer = gfx_renderer_factory::get_instance().create("null");
    EXPECT_TRUE(first_destroyed);
    current_renderer.reset();
}

TEST(null_renderer, materials_are_new_for_every_request)
{
    null_renderer renderer;
    // The same name asked for twice gives 1 and then 2: nothing is shared by name.
    EXPECT_EQ(renderer.fetch_material("rails/rail1", true), 1);
    EXPECT_EQ(renderer.fetch_material("rails/rail1", false), 2);
    auto const& first = renderer.material(1);
    auto const& second = renderer.material(2);
    EXPECT_NE(&first, &second);
    EXPECT_EQ(first.name(), "rails/rail1");
    EXPECT_EQ(second.name(), "rails/rail1");
    // With two materials the valid handles are 1 and 2; the list takes the value below, the one
    // past the end and a negative one.
    for (auto const handle : {0, 3, -1})
    {
        SCOPED_TRACE(handle);
        EXPECT_THROW(renderer.material(handle), std::out_of_range);
    }
}

TEST(null_renderer, textures_and_shaders_are_not_available)
{
    null_renderer renderer;
    // Passes only on a std::runtime_error with exactly this text. An exception of an unrelated
    // type is not caught here and fails the test.
    auto expect_not_impl = [](auto&& call)
    {
        try
        {
            call();
            ADD_FAILURE() << "no exception";
        }
        catch (std::runtime_error const& error)
        {
            EXPECT_STREQ(error.what(), "not impl");
        }
    };
    expect_not_impl([&] { renderer.fetch_texture("wall", true, texture_format_srgb_alpha); });
    expect_not_impl([&] { renderer.texture(1); });
    expect_not_impl([&] { renderer.texture_const(1); });
    expect_not_impl([&] { renderer.fetch_shader("default_1"); });
    // binding is harmless
    renderer.bind_texture(0, 1);
    renderer.bind_texture_default(0);
    renderer.bind_material(1);
}

TEST(null_renderer, answers_of_a_renderer_that_draws_nothing)
{
    null_renderer renderer;
    EXPECT_TRUE(renderer.init(nullptr));
    EXPECT_TRUE(renderer.render());
    EXPECT_FLOAT_EQ(renderer.framerate(), 10.f);
    EXPECT_EQ(renderer.last_picked_control(), nullptr);
    EXPECT_EQ(renderer.last_picked_node(), nullptr);
    EXPECT_EQ(renderer.mouse_world_position(), glm::dvec3(0.0));
    EXPECT_EQ(renderer.resolve_mouse_world_position(), glm::dvec3(0.0));
    EXPECT_FALSE(renderer.debug_window_visible(true));
    EXPECT_FALSE(renderer.debug_window_visible());
    EXPECT_TRUE(renderer.frame_timing_text().empty());
    EXPECT_TRUE(renderer.frame_stats_text().empty());
    EXPECT_EQ(renderer.ui_renderer(), nullptr);
}

TEST(null_renderer, picks_never_call_back)
{
    null_renderer renderer;
    bool called = false;
    // Counts the living callbacks: each copy of a lambda holds one more reference, so a request
    // that was kept would leave the count above 1.
    auto const token = std::make_shared<int>(0);
    renderer.request_control_pick([&called, token](TSubModel*, glm::vec2) { called = true; });
    renderer.request_node_pick([&called, token](scene::basic_node*) { called = true; });
    renderer.update(1.0);
    renderer.resolve_control_pick();
    renderer.resolve_node_pick();
    EXPECT_FALSE(called);
    // both callbacks were destroyed
    EXPECT_EQ(token.use_count(), 1);
}

TEST(null_renderer, geometry_goes_into_its_banks)
{
    null_renderer renderer;
    auto const bank = renderer.create_geometry_bank();
    EXPECT_EQ(bank, gfx::geometry_handle(1, 0));

    gfx::vertex_array none;
    gfx::userdata_array no_userdata;
    // Empty vertices give the null handle and use up no number, since the next insertion still
    // becomes chunk 1.
    EXPECT_EQ(renderer.insert_geometry(none, no_userdata, bank, gfx::triangles), gfx::null_handle);

    // A triangle in the xy plane facing +z whose texture coordinates equal x and y. The first
    // coordinate grows along +x, which gives the tangent (1, 0, 0); the cross product of normal
    // and tangent is +y, where the second one grows, so w is 1.
    gfx::vertex_array vertices{
        {{0, 0, 0}, {0, 0, 1}, {0, 0}}, {{1, 0, 0}, {0, 0, 1}, {1, 0}}, {{0, 1, 0}, {0, 0, 1}, {0, 1}}};
    auto const chunk = renderer.insert_geometry(vertices, no_userdata, bank, gfx::triangles);
    EXPECT_EQ(chunk, gfx::geometry_handle(1, 1));
    auto const& stored = renderer.geometry_vertices(chunk);
    ASSERT_EQ(stored.size(), 3u);
    // tangents were computed on the way in
    EXPECT_EQ(stored[0].tangent, glm::vec4(1, 0, 0, 1));
    EXPECT_TRUE(renderer.geometry_indices(chunk).empty());

    gfx::index_array indices{0, 1, 2};
    gfx::vertex_array indexed(3, gfx::basic_vertex({0, 0, 0}, {0, 0, 1}, {0, 0}));
    auto const indexed_chunk = renderer.insert_indexed_geometry(indices, indexed, no_userdata, bank, gfx::triangles);
    EXPECT_EQ(indexed_chunk, gfx::geometry_handle(1, 2));
    EXPECT_EQ(renderer.geometry_indices(indexed_chunk), (gfx::index_array{0, 1, 2}));
    // no tangents for indexed geometry
    EXPECT_EQ(renderer.geometry_vertices(indexed_chunk)[0].tangent.w, 0.f);

    gfx::vertex_array more{{{5, 5, 5}, {0, 0, 1}, {0, 0}}};
    EXPECT_TRUE(renderer.append_geometry(more, no_userdata, chunk, gfx::points));
    EXPECT_EQ(renderer.geometry_vertices(chunk).size(), 4u);
    gfx::vertex_array replacement{{{7, 7, 7}, {0, 0, 1}, {0, 0}}};
    // Replacing at offset 1 keeps one vertex, writes one and drops the rest: 4 vertices become 1 +
    // 1 = 2.
    EXPECT_TRUE(renderer.replace_geometry(replacement, no_userdata, chunk, gfx::points, 1));
    EXPECT_EQ(renderer.geometry_vertices(chunk).size(), 2u);
    EXPECT_FALSE(renderer.replace_geometry(replacement, no_userdata, gfx::geometry_handle(1, 3), gfx::points, 0));
}

} // namespace
