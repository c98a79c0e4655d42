// The geometry banks drawing on real contexts: the OpenGL 3.3 bank on an OpenGL 3.3 core and an OpenGL ES 3.0
// context, the two legacy banks on an OpenGL 2.1 one. Chunks are flat rectangles in clip space, coloured through
// their normals, so that a pixel shows which chunk covers it.
#include <array>
#include <map>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "core/globals.h"
#include "gfx/geometry_bank.h"
#include "gfx/gl/shader.h"
#include "renderer/opengl/geometry_banks.h"
#include "renderer/opengl/shader_programs.h"
#include "tests/renderer/opengl/drawing_fixture.h"
#include "tests/support/scratch_folder.h"

namespace
{

// The colour travels in the vertex's normal, so a shader or the colour stream can show it without
// any texture. The z of 0 puts every chunk in one plane, and the texture coordinates stay zero
// because no test reads them.
gfx::basic_vertex corner(float x, float y, glm::vec3 const& colour)
{
    return gfx::basic_vertex(glm::vec3(x, y, 0.f), colour, glm::vec2(0.f));
}

// two triangles over the rectangle, six vertices
gfx::vertex_array rectangle(float x0, float y0, float x1, float y1, glm::vec3 const& colour)
{
    // For x0 < x1 and y0 < y1 both triangles run counterclockwise, as do those of
    // indexed_rectangle. The diagonal's two corners are repeated because a plain chunk has no
    // indices to share them with.
    return {corner(x0, y0, colour), corner(x1, y0, colour), corner(x1, y1, colour),
            corner(x0, y0, colour), corner(x1, y1, colour), corner(x0, y1, colour)};
}

// the same with four vertices and six indices
std::pair<gfx::index_array, gfx::vertex_array> indexed_rectangle(float x0, float y0, float x1, float y1,
                                                                 glm::vec3 const& colour)
{
    // Corners 0 and 2 are the ends of the diagonal, which both triangles share: six indices over
    // four vertices still make two triangles. The indices count from the chunk's own first vertex,
    // wherever the bank places it.
    return {{0, 1, 2, 0, 2, 3},
            {corner(x0, y0, colour), corner(x1, y0, colour), corner(x1, y1, colour), corner(x0, y1, colour)}};
}

// Each component is 0 or 1, so it reaches the frame as exactly 0 or 255 and pixels can be compared
// for equality. Yellow is not of unit length: it arrives as 255, 255, 0 only while the shaders
// pass the normal on without normalizing it.
glm::vec3 const red{1.f, 0.f, 0.f};
glm::vec3 const green{0.f, 1.f, 0.f};
glm::vec3 const blue{0.f, 0.f, 1.f};
glm::vec3 const yellow{1.f, 1.f, 0.f};
// What the tests expect where no chunk covers the cleared target.
rgba const black_pixel{0, 0, 0, 255};
rgba const red_pixel{255, 0, 0, 255};
rgba const green_pixel{0, 255, 0, 255};
rgba const blue_pixel{0, 0, 255, 255};
rgba const yellow_pixel{255, 255, 0, 255};

// Takes the manager as a parameter so that the fixture and the free function
// expect_triangle_counts can share it. The vertices come by value, so create_chunk works on this
// function's own copy and the caller's array stays as it was.
gfx::geometry_handle make_plain(gfx::geometrybank_manager& banks, gfx::geometry_handle bank,
                                gfx::vertex_array vertices, int type)
{
    gfx::userdata_array none;
    return banks.create_chunk(vertices, none, bank, type);
}

constexpr unsigned int all_streams = gfx::stream::position | gfx::stream::normal | gfx::stream::texture;

// Holds the manager that a test fills with banks and chunks. Both suite names below are aliases of
// this one class; they stay separate suites because TEST_P and the instantiations at the end go by
// the name as written, which lets each suite run on its own contexts.
class bank_test : public drawing_test
{
protected:
    void TearDown() override
    {
        // the banks' buffers go while their context is current
        banks.reset();
        drawing_test::TearDown();
    }
    gfx::geometry_handle plain(gfx::geometry_handle bank, gfx::vertex_array vertices, int type = GL_TRIANGLES)
    {
        return make_plain(*banks, bank, std::move(vertices), type);
    }
    gfx::geometry_handle indexed(gfx::geometry_handle bank, std::pair<gfx::index_array, gfx::vertex_array> data,
                                 int type = GL_TRIANGLES)
    {
        gfx::userdata_array none;
        return banks->create_indexed_chunk(data.first, data.second, none, bank, type);
    }
    // ASSERT_TRUE needs a function returning void and leaves only this helper when it fails; the
    // test itself goes on, drawing the chunk as it was.
    void replace(gfx::geometry_handle chunk, gfx::vertex_array vertices)
    {
        gfx::userdata_array none;
        ASSERT_TRUE(banks->replace(vertices, none, chunk, 0));
    }
    // Asks about whichever buffer is bound at the moment, so it has to follow a draw of the bank
    // in question directly. With no buffer bound the query is a GL error and the result stays 0.
    static GLint bound_array_buffer_size()
    {
        GLint size = 0;
        glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &size);
        return size;
    }

    // Made with the fixture object, before any SetUp runs. Tests that loop over settings assign a
    // new manager in each pass, which destroys the previous one and its banks while the context is
    // still there.
    std::unique_ptr<gfx::geometrybank_manager> banks{std::make_unique<gfx::geometrybank_manager>()};
};

using vao_bank_test = bank_test;
using legacy_bank_test = bank_test;

TEST_P(vao_bank_test, chunks_draw_where_they_belong_with_and_without_base_vertex_draws)
{
    working_folder shaders(KQ29_TEST_DATA_DIR);
    auto const program = renderer_opengl::make_program("bank_normal.vert", "bank_color.frag");
    program->bind();
    // One whole frame for each way of drawing, compared after the loop: the setting may change how
    // a chunk is reached, never what it looks like.
    std::map<bool, std::vector<std::uint8_t>> frames;
    for (bool const base_vertex : {true, false})
    {
        SCOPED_TRACE(base_vertex ? "base-vertex draws" : "streams re-pointed");
        // The guard needs a name: it holds the setting until the end of the pass, while an unnamed
        // one would give the old value back at once.
        value_guard allowed(gfx::base_vertex_draws_allowed, base_vertex);
        banks = std::make_unique<gfx::geometrybank_manager>();
        auto const bank = banks->register_bank(std::make_unique<gfx::opengl33_vaogeometrybank>());
        auto const left = plain(bank, rectangle(-1.f, -1.f, 0.f, 1.f, red));
        auto const right = indexed(bank, indexed_rectangle(0.f, -1.f, 1.f, 1.f, green));

        // the indexed chunk stands after the plain one: its draw needs a base vertex, the plain one's none after it
        clear();
        // The plain chunk put six vertices in front, so this chunk's index 0 means the bank's
        // vertex 6. Were the offset lost, the green half would be drawn from the red chunk's
        // vertices.
        EXPECT_EQ(banks->draw(right, all_streams), 2u);
        EXPECT_EQ(banks->draw(left, all_streams), 2u);
        expect_pixel(16, 32, red_pixel);
        expect_pixel(48, 32, green_pixel);

        // a chunk added after a draw sends every chunk again
        auto const top = indexed(bank, indexed_rectangle(-0.5f, 0.5f, 0.5f, 1.f, blue));
        clear();
        banks->draw(right, all_streams);
        // Drawn after the right half, which it overlaps at the same depth, so the later draw has
        // to win there. On a target 64 pixels wide the centre of pixel 32 lies at x = 32.5 / 32 -
        // 1 = 0.016, just right of the left chunk, which therefore cannot cover the blue probe.
        banks->draw(top, all_streams);
        banks->draw(left, all_streams);
        expect_pixel(16, 16, red_pixel);
        expect_pixel(48, 16, green_pixel);
        expect_pixel(32, 60, blue_pixel);

        // as many vertices again: only that chunk changes
        replace(left, rectangle(-1.f, -1.f, 0.f, 1.f, yellow));
        clear();
        banks->draw(right, all_streams);
        banks->draw(top, all_streams);
        banks->draw(left, all_streams);
        expect_pixel(16, 16, yellow_pixel);
        expect_pixel(48, 16, green_pixel);
        expect_pixel(32, 60, blue_pixel);

        // another count rebuilds the bank: the left half is now one triangle in its lower left corner
        replace(left, {corner(-1.f, -1.f, yellow), corner(0.f, -1.f, yellow), corner(-1.f, 0.f, yellow)});
        clear();
        banks->draw(right, all_streams);
        banks->draw(top, all_streams);
        EXPECT_EQ(banks->draw(left, all_streams), 1u);
        expect_pixel(4, 4, yellow_pixel);
        // On a 64 pixel target this centre is at about (-0.11, -0.11), beyond the triangle's
        // slanted edge x + y = -1. Yellow here would mean that the old rectangle is still being
        // drawn.
        expect_pixel(28, 28, black_pixel);
        expect_pixel(48, 16, green_pixel);
        expect_pixel(32, 60, blue_pixel);
        frames[base_vertex] = frame();
    }
    EXPECT_EQ(frames[true], frames[false]);
}

TEST_P(vao_bank_test, userdata_makes_the_buffer_64_bytes_a_vertex_and_reaches_attribute_4)
{
    working_folder shaders(KQ29_TEST_DATA_DIR);
    auto const normals = renderer_opengl::make_program("bank_normal.vert", "bank_color.frag");
    auto const userdata = renderer_opengl::make_program("bank_userdata.vert", "bank_color.frag");
    auto const bank = banks->register_bank(std::make_unique<gfx::opengl33_vaogeometrybank>());
    auto const left = plain(bank, rectangle(-1.f, -1.f, 0.f, 1.f, red));
    normals->bind();
    banks->draw(left, all_streams);
    // Six vertices of 48 bytes, 288 in all, as long as no chunk of the bank has userdata.
    EXPECT_EQ(bound_array_buffer_size(), 6 * 48);

    gfx::vertex_array vertices = rectangle(0.f, -1.f, 1.f, 1.f, red);
    // Blue stands only in the userdata, while the normals of the same chunk are red, so a blue
    // pixel proves that the shader was fed from the userdata.
    gfx::userdata_array extra(vertices.size(), gfx::vertex_userdata{glm::vec4(blue, 1.f)});
    auto const right = banks->create_chunk(vertices, extra, bank, GL_TRIANGLES);
    clear();
    banks->draw(left, all_streams);
    // The wider layout applies to the whole bank, including the chunk made without userdata: 12 *
    // 64 = 768 bytes, not 6 * 48 + 6 * 64 = 672. The red probe further down shows that the left
    // chunk is still read correctly with the new spacing.
    EXPECT_EQ(bound_array_buffer_size(), 12 * 64);
    userdata->bind();
    banks->draw(right, all_streams);
    expect_pixel(16, 32, red_pixel);
    expect_pixel(48, 32, blue_pixel);
}

// Triangles counted by every bank: triangles by three, a strip two fewer than its indices, lines and points none.
void expect_triangle_counts(gfx::geometrybank_manager& banks, gfx::geometry_handle bank)
{
    auto const triangles = make_plain(banks, bank, rectangle(-1.f, -1.f, 0.f, 1.f, red), GL_TRIANGLES);
    gfx::userdata_array none;
    auto strip_data = indexed_rectangle(0.f, -1.f, 1.f, 1.f, green);
    // A strip needs its corners in zigzag order: 0, 1, 3, 2 gives the triangles 0-1-3 and 1-3-2,
    // which fill the rectangle. In ring order the two would overlap and leave a gap.
    strip_data.first = {0, 1, 3, 2};
    auto const strip = banks.create_indexed_chunk(strip_data.first, strip_data.second, none, bank, GL_TRIANGLE_STRIP);
    auto const lines = make_plain(banks, bank, rectangle(-1.f, -1.f, 1.f, 1.f, blue), GL_LINES);
    auto const points = make_plain(banks, bank, rectangle(-1.f, -1.f, 1.f, 1.f, blue), GL_POINTS);
    unsigned int const streams = gfx::stream::position | gfx::stream::normal;
    EXPECT_EQ(banks.draw(triangles, streams), 2u);
    EXPECT_EQ(banks.draw(strip, streams), 2u);
    EXPECT_EQ(banks.draw(lines, streams), 0u);
    EXPECT_EQ(banks.draw(points, streams), 0u);
    // The total adds up over draws, here 2 + 2 + 0 + 0, so the caller must pass a manager that has
    // drawn nothing yet.
    EXPECT_EQ(banks.primitives_count(), 4);
}

TEST_P(vao_bank_test, counts_triangles)
{
    working_folder shaders(KQ29_TEST_DATA_DIR);
    auto const program = renderer_opengl::make_program("bank_normal.vert", "bank_color.frag");
    program->bind();
    expect_triangle_counts(*banks, banks->register_bank(std::make_unique<gfx::opengl33_vaogeometrybank>()));
}

TEST_P(legacy_bank_test, both_banks_count_triangles)
{
    for (bool const usevbo : {true, false})
    {
        SCOPED_TRACE(usevbo ? "vertex buffers" : "display lists");
        // A new manager starts the total from zero; with the first pass's manager the second bank
        // would end at 8.
        banks = std::make_unique<gfx::geometrybank_manager>();
        auto const bank = usevbo ? banks->register_bank(std::make_unique<gfx::opengl_vbogeometrybank>())
                                 : banks->register_bank(std::make_unique<gfx::opengl_dlgeometrybank>());
        expect_triangle_counts(*banks, bank);
    }
    // Called on the class, not on a bank, once the last pass is over, so that the next test does
    // not start from this one's state.
    gfx::opengl_vbogeometrybank::reset();
}

TEST_P(legacy_bank_test, vertex_buffers_and_display_lists_draw_the_same_pixels)
{
    value_guard usevbo(Global.usevbo);
    opengl_color_cache::reset();
    std::map<std::pair<bool, bool>, std::vector<std::uint8_t>> frames;
    for (bool const lists : {false, true})
    {
        for (bool const base_vertex : {true, false})
        {
            SCOPED_TRACE(std::string(lists ? "display lists" : "vertex buffers") +
                         (base_vertex ? "" : ", streams re-pointed"));
            // The colour cache behaves according to this setting, so it has to agree with the kind
            // of bank being drawn.
            Global.usevbo = !lists;
            value_guard allowed(gfx::base_vertex_draws_allowed, base_vertex);
            banks = std::make_unique<gfx::geometrybank_manager>();
            auto const bank = lists ? banks->register_bank(std::make_unique<gfx::opengl_dlgeometrybank>())
                                    : banks->register_bank(std::make_unique<gfx::opengl_vbogeometrybank>());
            // Each component times 255 is a whole number, 204, 51 and 102, so the expected pixel
            // does not hang on rounding.
            glm::vec3 const shade{0.8f, 0.2f, 0.4f};
            auto const left = plain(bank, rectangle(-1.f, -1.f, 0.f, 1.f, shade));
            auto const triangle =
                indexed(bank, {{0, 1, 2}, {corner(0.f, -1.f, shade), corner(1.f, -1.f, shade), corner(0.f, 1.f, shade)}});
            clear();
            glColor4f(1.f, 1.f, 1.f, 1.f);
            // The call above set the colour without telling the cache; forgetting the remembered
            // colour keeps the two from disagreeing.
            opengl_color_cache::reset();
            // without the colour stream in the current colour, with it in the normal's
            EXPECT_EQ(banks->draw(triangle, gfx::stream::position), 1u);
            // Comes after the white triangle on purpose: drawing with a colour stream does not
            // leave the current colour dependable for a draw that relies on it.
            EXPECT_EQ(banks->draw(left, gfx::stream::position | gfx::stream::color), 2u);
            expect_pixel(36, 8, {255, 255, 255, 255});
            expect_pixel(60, 60, black_pixel);
            expect_pixel(16, 32, {204, 51, 102, 255});
            frames[{lists, base_vertex}] = frame();
        }
    }
    auto const& reference = frames[std::pair{false, true}];
    // The extra parentheses keep the macro from splitting its argument at the comma inside the
    // braces.
    EXPECT_EQ(reference, (frames[std::pair{true, true}]));
    EXPECT_EQ(reference, (frames[std::pair{false, false}]));
    gfx::opengl_vbogeometrybank::reset();
    opengl_color_cache::reset();
}

TEST_P(legacy_bank_test, a_display_list_compiled_anew_counts_its_triangles_once)
{
    value_guard usevbo(Global.usevbo, false);
    auto owned = std::make_unique<gfx::opengl_dlgeometrybank>();
    // The manager owns the bank after the move; this reference stays valid as long as the manager
    // keeps it and lets the test release the lists directly.
    auto& lists = *owned;
    auto const bank = banks->register_bank(std::move(owned));
    auto const chunk = indexed(bank, indexed_rectangle(-1.f, -1.f, 1.f, 1.f, red));
    EXPECT_EQ(banks->draw(chunk, gfx::stream::position), 2u);
    // another mask compiles the list again
    EXPECT_EQ(banks->draw(chunk, gfx::stream::position | gfx::stream::color), 2u);
    expect_pixel(32, 32, red_pixel);
    EXPECT_EQ(banks->draw(chunk, gfx::stream::position | gfx::stream::color), 2u);
    // a release and a replace leave the mask zero: a draw with mask 0 compiles anew and still counts once
    lists.release();
    EXPECT_EQ(banks->draw(chunk, gfx::stream::none), 2u);
    // Only the four vertices are passed on; the chunk keeps its six indices and so still counts
    // two triangles.
    replace(chunk, indexed_rectangle(-1.f, -1.f, 1.f, 1.f, blue).second);
    EXPECT_EQ(banks->draw(chunk, gfx::stream::none), 2u);
    EXPECT_EQ(banks->draw(chunk, gfx::stream::none), 2u);
    // Six draws of two triangles each. Counting at each of the four compilations as well would
    // give 20.
    EXPECT_EQ(banks->primitives_count(), 12);
    opengl_color_cache::reset();
}

TEST_P(legacy_bank_test, the_colour_cache_skips_an_equal_colour_only_with_vertex_buffers)
{
    value_guard usevbo(Global.usevbo);
    glm::vec4 const colour{0.2f, 0.4f, 0.6f, 1.f};
    for (bool const vbo : {true, false})
    {
        Global.usevbo = vbo;
        opengl_color_cache::reset();
        opengl_color_cache::set(colour);
        // the colour changed past the cache
        glColor4f(1.f, 1.f, 1.f, 1.f);
        // With vertex buffers the cache still remembers this colour and skips the call, so GL
        // stays at white and red reads 1. With display lists, whose replay can change the current
        // colour unseen by the cache, the call must go through and red reads 0.2.
        opengl_color_cache::set(colour);
        std::array<float, 4> current{};
        glGetFloatv(GL_CURRENT_COLOR, current.data());
        EXPECT_FLOAT_EQ(current[0], vbo ? 1.f : 0.2f) << (vbo ? "vertex buffers" : "display lists");
    }
    opengl_color_cache::reset();
}

INSTANTIATE_TEST_SUITE_P(contexts, vao_bank_test, ::testing::Values(gl_context_kind::core_33, gl_context_kind::es_30),
                         drawing_test::context_name);
// Display lists, glColor4f and GL_CURRENT_COLOR exist in neither a 3.3 core nor an ES 3.0 context,
// so these tests run on the 2.1 one alone.
INSTANTIATE_TEST_SUITE_P(contexts, legacy_bank_test, ::testing::Values(gl_context_kind::compat_21),
                         drawing_test::context_name);

} // namespace
