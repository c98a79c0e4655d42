// The OpenGL object wrappers on an OpenGL 3.3 core context and an OpenGL ES 3.0 one: the calls their binds issue
// through the thread's binding cache, the emulated vertex arrays, the read-back protocol, framebuffers and queries.
#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "core/globals.h"
#include "gfx/gl/binding_cache.h"
#include "gfx/gl/buffer.h"
#include "gfx/gl/cubemap.h"
#include "gfx/gl/framebuffer.h"
#include "gfx/gl/query.h"
#include "gfx/gl/renderbuffer.h"
#include "gfx/gl/vao.h"
#include "gfx/opengl_texture.h"
#include "tests/gfx/gl_calls.h"
#include "tests/gfx/gl_context_test.h"
#include "tests/support/log_lines.h"

namespace
{

using gl::buffer_target;

// The tests hold three views of a bind against each other: the calls a gl_call_log recorded, what
// the thread's binding cache believes, and what the driver reports. The driver has to be asked
// too, since a cache that wrongly skips a bind still agrees with itself.
class gl_objects_test : public gl_context_test
{
protected:
    void TearDown() override
    {
        // Some tests turn this static flag off, and a failed ASSERT leaves a test early, so it is
        // put back here; otherwise later tests would run on emulated arrays.
        gl::vao::use_vertex_array_objects = true;
        gl_context_test::TearDown();
    }

    static gl_binding_cache& cache() { return gl_binding_cache::current(); }
    // Indexed by the enum's value; 0 means that the cache takes nothing for bound on that target.
    static std::uint32_t cached(buffer_target target) { return cache().buffers[static_cast<std::size_t>(target)]; }
    static GLint get(GLenum what)
    {
        // A query the context rejects leaves this at 0 and raises a GL error, which the base
        // TearDown reports.
        GLint value = 0;
        glGetIntegerv(what, &value);
        return value;
    }
    // The expected record in the form gl_call_log keeps: the entry point's name and the arguments
    // in call order.
    static gl_call bind_buffer(GLenum target, std::uint32_t name) { return {"glBindBuffer", {target, name}}; }

private:
    std::unique_ptr<test_gl_context> m_context;
    bool m_gles{Global.gfx_usegles};
};

// Each take() empties the log, so every expectation covers only the calls made since the take()
// before it.
TEST_P(gl_objects_test, buffer_binds_are_issued_once_per_target)
{
    gl::buffer data;
    gl_call_log log;
    // Four binds, two calls: the cache answers the second bind of each pair, and each target is
    // tracked by itself, so the same buffer still has to be bound to copy_read.
    data.bind(buffer_target::array);
    data.bind(buffer_target::array);
    data.bind(buffer_target::copy_read);
    data.bind(buffer_target::copy_read);
    EXPECT_EQ(log.take(),
              (std::vector{bind_buffer(GL_ARRAY_BUFFER, data.id()), bind_buffer(GL_COPY_READ_BUFFER, data.id())}));

    // the base binding binds the generic target too: no bind follows
    data.allocate(buffer_target::uniform, 64, GL_DYNAMIC_DRAW);
    // Drops whatever allocate issued, so that the next list starts at bind_base.
    log.take();
    data.bind_base(buffer_target::uniform, 3);
    data.bind(buffer_target::uniform);
    EXPECT_EQ(log.take(), (std::vector<gl_call>{{"glBindBufferBase", {GL_UNIFORM_BUFFER, 3, data.id()}}}));
    EXPECT_EQ(static_cast<std::uint32_t>(get(GL_UNIFORM_BUFFER_BINDING)), data.id());

    gl::buffer::unbind_all();
    // Only the three targets in use are unbound, one call each. A target already at 0 costs no
    // call, which is why the second unbind_all below records nothing.
    EXPECT_EQ(log.take(), (std::vector{bind_buffer(GL_ARRAY_BUFFER, 0), bind_buffer(GL_COPY_READ_BUFFER, 0),
                                       bind_buffer(GL_UNIFORM_BUFFER, 0)}));
    EXPECT_TRUE(std::all_of(cache().buffers.begin(), cache().buffers.end(), [](auto name) { return name == 0; }));
    gl::buffer::unbind_all();
    EXPECT_TRUE(log.take().empty());
    EXPECT_EQ(get(GL_ARRAY_BUFFER_BINDING), 0);
}

TEST_P(gl_objects_test, a_buffer_reads_back_what_was_uploaded)
{
    gl::buffer data;
    std::array<std::uint8_t, 16> const written{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    data.allocate(buffer_target::copy_write, 32, GL_STATIC_DRAW);
    data.upload(buffer_target::copy_write, written.data(), 8, 16);
    std::array<std::uint8_t, 12> read{};
    // The upload filled bytes 8 to 23 of the 32. Reading 12 bytes from offset 10 starts two bytes
    // into it, so the values 3 to 14 come back, hence written.begin() + 2.
    EXPECT_TRUE(data.download(buffer_target::copy_write, read.data(), 10, 12));
    EXPECT_TRUE(std::equal(read.begin(), read.end(), written.begin() + 2));
}

// Mesa hands out the names of deleted objects again only when asked to, by a driver setting that the environment
// overrides; the cache must not take a new object with such a name for bound.
class gl_names_reused_test : public gl_objects_test
{
protected:
    void SetUp() override
    {
        // Set before the base class makes the context, so that the driver finds it while starting
        // up.
        setenv("force_gl_names_reuse", "true", 1);
        gl_objects_test::SetUp();
    }
    void TearDown() override
    {
        // The context goes first and the variable after it, so the setting lasts for the whole
        // life of the context and does not reach later tests.
        gl_objects_test::TearDown();
        unsetenv("force_gl_names_reuse");
    }
};

// A destroyed object has to take its entries out of the cache. With a stale entry, a new object of
// the same name or address would pass for bound, its bind would be skipped, and GL would keep the
// binding 0 that the deletion left.
TEST_P(gl_names_reused_test, destroyed_objects_leave_the_cache)
{
    // a buffer name handed out again after a deletion
    auto first = std::make_optional<gl::buffer>();
    // Bound to two targets, because the destructor must clear every entry that holds the name and
    // not just one.
    first->bind(buffer_target::array);
    first->bind(buffer_target::element_array);
    std::uint32_t const name = first->id();
    first.reset();
    EXPECT_EQ(cached(buffer_target::array), 0u);
    EXPECT_EQ(cached(buffer_target::element_array), 0u);
    gl::buffer second;
    gl_call_log log;
    second.bind(buffer_target::array);
    // With a different name the checks that follow would prove nothing about reuse, so the test
    // stops here.
    ASSERT_EQ(second.id(), name);
    EXPECT_EQ(log.take(), std::vector{bind_buffer(GL_ARRAY_BUFFER, name)});
    EXPECT_EQ(static_cast<std::uint32_t>(get(GL_ARRAY_BUFFER_BINDING)), name);

    // framebuffers, renderbuffers and arrays are known by identity: a new one in the storage of a destroyed one
    std::optional<gl::framebuffer> target;
    std::optional<gl::renderbuffer> storage;
    std::optional<gl::vao> array;
    for (bool const objects : {true, false})
    {
        SCOPED_TRACE(objects ? "vertex array objects" : "emulated arrays");
        gl::vao::use_vertex_array_objects = objects;
        // Two rounds are needed: the second emplace builds each object at the address its
        // predecessor had, where a pointer left in the cache would compare equal.
        for (int round = 0; round < 2; ++round)
        {
            target.emplace();
            storage.emplace();
            array.emplace();
            // Drops whatever the constructors issued; the counts below cover just the two binds
            // and the alloc.
            log.take();
            target->bind();
            storage->alloc(GL_RGBA8, 4, 4);
            array->bind();
            auto const calls = log.take();
            auto const count = [&](char const* name)
            { return std::count_if(calls.begin(), calls.end(), [&](auto const& call) { return call.name == name; }); };
            EXPECT_EQ(count("glBindFramebuffer"), 1);
            EXPECT_EQ(count("glBindRenderbuffer"), 1);
            // An emulated array without attributes enables nothing and disables all five indices,
            // 0 to 4, hence five calls against the single bind of an array object.
            EXPECT_EQ(count(objects ? "glBindVertexArray" : "glDisableVertexAttribArray"), objects ? 1 : 5);
            target.reset();
            storage.reset();
            array.reset();
            EXPECT_EQ(cache().framebuffer, nullptr);
            EXPECT_EQ(cache().renderbuffer, nullptr);
            EXPECT_EQ(cache().vertex_array, nullptr);
        }
    }
    gl::framebuffer::bind_id(0);
}

// The indices of the attribute switches among the calls, in call order.
struct attribute_switches
{
    std::vector<std::int64_t> enabled;
    std::vector<std::int64_t> disabled;

    explicit attribute_switches(std::vector<gl_call> const& calls)
    {
        for (auto const& call : calls)
        {
            // Both entry points take the attribute index as their one argument, so arguments[0] is
            // what to collect.
            if (call.name == "glEnableVertexAttribArray")
            {
                enabled.push_back(call.arguments[0]);
            }
            if (call.name == "glDisableVertexAttribArray")
            {
                disabled.push_back(call.arguments[0]);
            }
        }
    }
};

using attribute_indices = std::vector<std::int64_t>;

// With the flag off an array has no GL object of its own: id() is 0, and bind() sends the stored
// attribute descriptions again. Indices from 0 to 4 that the array does not describe are disabled,
// so that none stays on from the array bound before.
TEST_P(gl_objects_test, emulated_arrays_replay_their_attributes_and_disable_the_rest)
{
    gl::vao::use_vertex_array_objects = false;
    gl::buffer vertices;
    gl::buffer elements;
    vertices.allocate(buffer_target::array, 256, GL_STATIC_DRAW);
    elements.allocate(buffer_target::element_array, 64, GL_STATIC_DRAW);
    gl::vao two;
    gl::vao three;
    EXPECT_EQ(two.id(), 0u);
    // After the buffer come index, component count, type, stride and byte offset. Three floats
    // take 12 bytes, so index 1 starts at offset 12.
    two.setup_attrib(vertices, 0, 3, GL_FLOAT, 32, 0);
    two.setup_attrib(vertices, 1, 2, GL_FLOAT, 32, 12);
    three.setup_attrib(vertices, 0, 3, GL_FLOAT, 20, 0);
    three.setup_attrib(vertices, 1, 1, GL_FLOAT, 20, 12);
    three.setup_attrib(vertices, 2, 1, GL_FLOAT, 20, 16);
    three.setup_ebo(elements);

    gl_call_log log;
    two.bind();
    auto const first = log.take();
    EXPECT_EQ(attribute_switches(first).enabled, (attribute_indices{0, 1}));
    EXPECT_EQ(attribute_switches(first).disabled, (attribute_indices{2, 3, 4}));
    // The log stores pointers as integers, so the offset that GL takes as a pointer is compared as
    // a plain 12.
    EXPECT_NE(
        std::find(first.begin(), first.end(), gl_call{"glVertexAttribPointer", {1, 2, GL_FLOAT, GL_FALSE, 32, 12}}),
        first.end());
    // the calls go to one array object the context keeps: a core profile takes none while array 0 is bound
    EXPECT_NE(cache().default_vertex_array, 0u);
    EXPECT_EQ(static_cast<std::uint32_t>(get(GL_VERTEX_ARRAY_BINDING)), cache().default_vertex_array);
    // The element buffer was allocated on this target earlier, but this array has none, so its
    // bind must leave 0 here.
    EXPECT_EQ(get(GL_ELEMENT_ARRAY_BUFFER_BINDING), 0);

    three.bind();
    auto const second = log.take();
    EXPECT_EQ(attribute_switches(second).enabled, (attribute_indices{0, 1, 2}));
    EXPECT_EQ(attribute_switches(second).disabled, (attribute_indices{3, 4}));
    EXPECT_EQ(static_cast<std::uint32_t>(get(GL_ELEMENT_ARRAY_BUFFER_BINDING)), elements.id());
    GLint stride = 0;
    // Index 2 is described by the second array alone, so its stride of 20 in the driver's state
    // shows that the replay arrived.
    glGetVertexAttribiv(2, GL_VERTEX_ATTRIB_ARRAY_STRIDE, &stride);
    EXPECT_EQ(stride, 20);
    three.bind();
    EXPECT_TRUE(log.take().empty());

    // attribute 0 starts a new description, replayed at the next bind
    three.setup_attrib(vertices, 0, 4, GL_FLOAT, 16, 0);
    three.bind();
    auto const renewed = log.take();
    // The old description had indices 0 to 2, the new one has index 0 alone, so 1 and 2 are now
    // switched off as well. The array was already the bound one; the changed description is what
    // makes bind() replay it.
    EXPECT_EQ(attribute_switches(renewed).enabled, (attribute_indices{0}));
    EXPECT_EQ(attribute_switches(renewed).disabled, (attribute_indices{1, 2, 3, 4}));

    gl::vao::unbind();
    EXPECT_EQ(attribute_switches(log.take()).disabled, (attribute_indices{0, 1, 2, 3}));
    EXPECT_EQ(cache().vertex_array, nullptr);
}

TEST_P(gl_objects_test, each_vertex_array_object_gets_its_element_buffer)
{
    gl::buffer vertices;
    gl::buffer indices;
    vertices.allocate(buffer_target::array, 64, GL_STATIC_DRAW);
    gl::vao first;
    gl::vao second;
    ASSERT_NE(first.id(), 0u);
    first.setup_attrib(vertices, 0, 3, GL_FLOAT, 12, 0);
    first.setup_ebo(indices);
    // the element binding belongs to the array object: the second one must get it too
    second.setup_ebo(indices);
    gl_call_log log;
    second.bind();
    EXPECT_EQ(static_cast<std::uint32_t>(get(GL_ELEMENT_ARRAY_BUFFER_BINDING)), indices.id());
    first.bind();
    EXPECT_EQ(static_cast<std::uint32_t>(get(GL_ELEMENT_ARRAY_BUFFER_BINDING)), indices.id());
    // the second array stayed bound from its set-up
    first.bind();
    // Of the three binds, only the change from the second array to the first reaches GL; the other
    // two ask for the array that is already current.
    EXPECT_EQ(log.take("glBindVertexArray").size(), 1u);
    // an upload into the element buffer goes into that buffer, whichever array holds it
    indices.allocate(buffer_target::element_array, 16, GL_STATIC_DRAW);
    GLint size = 0;
    // The first array is bound and holds this buffer, so the element target leads to it; another
    // size would mean that allocate had worked on a different buffer.
    glGetBufferParameteriv(GL_ELEMENT_ARRAY_BUFFER, GL_BUFFER_SIZE, &size);
    EXPECT_EQ(size, 16);

    gl::vao::unbind();
    EXPECT_EQ(get(GL_VERTEX_ARRAY_BINDING), 0);
    EXPECT_EQ(cache().vertex_array, nullptr);
    // The unbind cleared the cache entry, so this bind has to be issued; with the entry left in
    // place the driver would stay at array 0.
    second.bind();
    EXPECT_EQ(static_cast<std::uint32_t>(get(GL_VERTEX_ARRAY_BINDING)), second.id());
}

// A request takes the object from idle to pending, the finished transfer makes it ready, and a
// successful read_data returns it to idle. read_data answers false for an idle object or a size
// other than the requested one, so callers must check its result.
TEST_P(gl_objects_test, a_read_back_hands_out_its_pixels_once_and_only_at_their_size)
{
    gl::framebuffer target;
    gl::renderbuffer colour;
    colour.alloc(GL_RGBA8, 4, 4);
    target.attach_renderbuffer(colour, GL_COLOR_ATTACHMENT0);
    ASSERT_TRUE(target.is_complete());
    glClearColor(1.f, 0.f, 1.f, 1.f);
    target.clear(GL_COLOR_BUFFER_BIT);

    gl::pbo pixels;
    std::array<std::uint8_t, 8> read{};
    // idle
    EXPECT_FALSE(pixels.is_busy());
    EXPECT_FALSE(pixels.read_data(2, 1, read.data(), 4));

    pixels.request_read(1, 1, 2, 1, 4, GL_RGBA, GL_UNSIGNED_BYTE);
    // While a pack buffer is bound, glReadPixels takes its pointer for an offset into that buffer,
    // so a request that left one bound would break later direct reads.
    EXPECT_EQ(cached(buffer_target::pixel_pack), 0u);
    // Waits for the GPU, which makes the state of the transfer certain for the checks below.
    glFinish();
    EXPECT_FALSE(pixels.is_busy());
    // ready, but asked at another size: refused, and the data stays
    EXPECT_FALSE(pixels.read_data(1, 1, read.data(), 4));
    // Four pixels would take 16 bytes and the array holds 8, so the refusal has to come before any
    // copying.
    EXPECT_FALSE(pixels.read_data(2, 2, read.data(), 4));
    EXPECT_TRUE(pixels.read_data(2, 1, read.data(), 4));
    // Two pixels of four bytes each: the clear colour 1, 0, 1, 1 reads as 255, 0, 255, 255.
    EXPECT_EQ(read, (std::array<std::uint8_t, 8>{255, 0, 255, 255, 255, 0, 255, 255}));
    // handed out once
    EXPECT_FALSE(pixels.read_data(2, 1, read.data(), 4));

    // a request while one is pending starts over; a one-pixel request shrinks the buffer
    glClearColor(0.f, 1.f, 0.f, 1.f);
    target.clear(GL_COLOR_BUFFER_BIT);
    pixels.request_read(0, 0, 2, 1, 4, GL_RGBA, GL_UNSIGNED_BYTE);
    pixels.request_read(3, 3, 1, 1, 4, GL_RGBA, GL_UNSIGNED_BYTE);
    glFinish();
    // The later request replaced the size as well as the data, so 2 by 1 is refused now and 1 by 1
    // is served.
    EXPECT_FALSE(pixels.read_data(2, 1, read.data(), 4));
    EXPECT_TRUE(pixels.read_data(1, 1, read.data(), 4));
    // Magenta left 255 and 0 in these two bytes; the swapped values show that the array was
    // written anew.
    EXPECT_EQ(read[0], 0);
    EXPECT_EQ(read[1], 255);
    gl::framebuffer::bind_id(0);
}

TEST_P(gl_objects_test, framebuffer_checks_draw_buffers_and_blits)
{
    // Made before the first check, because is_complete also logs a failure and the line has to be
    // caught.
    log_lines lines;
    gl::framebuffer empty;
    EXPECT_FALSE(empty.is_complete());
    EXPECT_EQ(lines.count_starting_with("framebuffer status: error 0x8CD7"), 1u);

    opengl_texture texture;
    texture.alloc_rendertarget(GL_RGBA8, GL_RGBA, 4, 4, 1, 1, GL_CLAMP_TO_EDGE);
    gl::framebuffer source;
    gl::framebuffer destination;
    gl::renderbuffer colour;
    colour.alloc(GL_RGBA8, 4, 4);
    source.attach_texture(texture, GL_COLOR_ATTACHMENT0);
    destination.attach_renderbuffer(colour, GL_COLOR_ATTACHMENT0);
    ASSERT_TRUE(source.is_complete());
    ASSERT_TRUE(destination.is_complete());

    // at most eight colour attachments
    gl_call_log log;
    source.setup_drawing(12);
    auto const draw = log.take("glDrawBuffers");
    ASSERT_EQ(draw.size(), 1u);
    EXPECT_EQ(draw[0].arguments[0], 8);
    // Draw buffers count from 0, so the eighth is number 7, and each maps to the attachment of its
    // own number.
    EXPECT_EQ(get(GL_DRAW_BUFFER7), GL_COLOR_ATTACHMENT7);
    // Back to one draw buffer, matching the single colour attachment, before the clear and the
    // blit.
    source.setup_drawing(1);

    glClearColor(0.f, 0.f, 1.f, 1.f);
    // glClear leaves depth untouched while depth writes are off, so clear() has to switch them on
    // when asked for the depth bit. They are turned off here to make that visible.
    glDepthMask(GL_FALSE);
    source.clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    GLboolean depth_writes = GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depth_writes);
    EXPECT_EQ(depth_writes, GL_TRUE);

    destination.blit_from(&source, 4, 4, GL_COLOR_BUFFER_BIT, GL_COLOR_ATTACHMENT0);
    // the default framebuffer is bound after a blit, and the cache knows it
    EXPECT_EQ(get(GL_FRAMEBUFFER_BINDING), 0);
    EXPECT_EQ(cache().framebuffer, nullptr);
    destination.bind();
    std::array<std::uint8_t, 4> pixel{};
    // Blue was cleared into the source alone, so finding it here shows that the blit carried it
    // over.
    glReadPixels(2, 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
    EXPECT_EQ(pixel, (std::array<std::uint8_t, 4>{0, 0, 255, 255}));

    // a detached colour attachment leaves the framebuffer incomplete again
    destination.detach(GL_COLOR_ATTACHMENT0);
    EXPECT_FALSE(destination.is_complete());
    gl::framebuffer::blit(&source, nullptr, 0, 0, 4, 4, GL_COLOR_BUFFER_BIT, GL_COLOR_ATTACHMENT0);
    EXPECT_EQ(get(GL_FRAMEBUFFER_BINDING), 0);
}

TEST_P(gl_objects_test, a_cube_map_takes_faces_as_attachments_and_keeps_the_units_straight)
{
    gl::cubemap environment;
    environment.alloc(GL_RGBA8, 8, 8, GL_RGBA, GL_UNSIGNED_BYTE);
    GLint wrap = 0;
    glBindTexture(GL_TEXTURE_CUBE_MAP, environment.id());
    glGetTexParameteriv(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_R, &wrap);
    // The raw bind went past the wrappers, so it is undone by hand.
    glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
    // GL starts a texture with GL_REPEAT on this axis, so the clamp must have been set by alloc.
    EXPECT_EQ(wrap, GL_CLAMP_TO_EDGE);
    gl::framebuffer faces;
    for (int face = 0; face < 6; ++face)
    {
        // Each face replaces the one before on the same attachment. An attachment without storage
        // makes a framebuffer incomplete, so the loop also shows that alloc gave storage to all
        // six faces.
        faces.attach_cubemap_face(environment, face, GL_COLOR_ATTACHMENT0);
        EXPECT_TRUE(faces.is_complete()) << face;
    }
    environment.generate_mipmaps();
    gl::framebuffer::bind_id(0);

    // the texture-unit cache knows the unit the cube map made active: a 2D bind after it reaches its own unit
    std::array<std::uint8_t, 16> const black{};
    opengl_texture first;
    opengl_texture second;
    first.make_from_memory(2, 2, black.data());
    second.make_from_memory(2, 2, black.data());
    ASSERT_TRUE(first.bind(1));
    ASSERT_TRUE(second.bind(2));
    ASSERT_TRUE(first.bind(0));
    // The cube map takes the GL enum of a unit, while the 2D textures above take its plain number.
    environment.bind(GL_TEXTURE9);
    EXPECT_EQ(get(GL_ACTIVE_TEXTURE), GL_TEXTURE9);
    EXPECT_EQ(static_cast<std::uint32_t>(get(GL_TEXTURE_BINDING_CUBE_MAP)), environment.id());
    // Unit 0 holds the first texture and unit 9 is active. If the cache still took unit 0 for
    // active, it would skip glActiveTexture and the texture would land on unit 9; the two checks
    // below look at both units.
    ASSERT_TRUE(second.bind(0));
    glActiveTexture(GL_TEXTURE9);
    EXPECT_EQ(get(GL_TEXTURE_BINDING_2D), 0);
    glActiveTexture(GL_TEXTURE0);
    EXPECT_EQ(static_cast<std::uint32_t>(get(GL_TEXTURE_BINDING_2D)), second.native_handle());
    // The checks switched units with raw calls the unit cache did not see, so it is made to forget
    // what it knows.
    opengl_texture::reset_unit_cache();
}

TEST_P(gl_objects_test, a_uniform_buffer_sits_at_its_binding_index)
{
    gl::ubo block(336, 2, GL_DYNAMIC_DRAW);
    GLint bound = 0;
    // The indexed binding points are separate from the generic target, so index 2 needs the
    // indexed query.
    glGetIntegeri_v(GL_UNIFORM_BUFFER_BINDING, 2, &bound);
    EXPECT_EQ(static_cast<std::uint32_t>(bound), block.id());
    std::array<float, 4> const values{1.f, 2.f, 3.f, 4.f};
    gl_call_log log;
    // Offset 320 plus 16 bytes is 336, the size of the block: the write ends exactly at its end.
    block.update(values.data(), 320, sizeof(values));
    // the base binding left the buffer bound on the generic target
    EXPECT_TRUE(log.take("glBindBuffer").empty());
    // The buffer already sits at index 2, yet the call goes out again: a base bind is not skipped
    // as a repeated plain bind is.
    block.bind_uniform();
    EXPECT_EQ(log.take(), (std::vector<gl_call>{{"glBindBufferBase", {GL_UNIFORM_BUFFER, 2, block.id()}}}));
}

// GL allows one active query per target, so begin() first ends the one running there.
TEST_P(gl_objects_test, one_query_runs_per_target)
{
    // OpenGL ES has no GPU timer; occlusion queries serve there
    auto const target = gles() ? gl::query_target::any_samples_passed : gl::query_target::time_elapsed;
    GLenum const gl_target = gles() ? GL_ANY_SAMPLES_PASSED : GL_TIME_ELAPSED;
    gl::query first(target);
    gl::query second(target);
    gl_call_log log;
    first.begin();
    second.begin();
    EXPECT_EQ(log.take(), (std::vector<gl_call>{{"glBeginQuery", {gl_target, first.id()}},
                                                {"glEndQuery", {gl_target}},
                                                {"glBeginQuery", {gl_target, second.id()}}}));
    // This query was ended when the second began. Another glEndQuery here would stop the second
    // one instead, so end() must issue nothing.
    first.end();
    EXPECT_TRUE(log.take().empty());
    glFinish();
    // Fetching this result must leave the second query running, hence the empty log after it.
    EXPECT_TRUE(first.result().has_value());
    EXPECT_TRUE(log.take().empty());
    second.end();
    glFinish();
    auto const count = second.result();
    EXPECT_TRUE(count.has_value());
    // nothing was drawn
    if (gles() && count)
    {
        // The core context measures a time, which cannot be predicted, so only the occlusion
        // answer is compared.
        EXPECT_EQ(*count, 0u);
    }
    EXPECT_EQ(log.take(), (std::vector<gl_call>{{"glEndQuery", {gl_target}}}));
    // the destructor ends a running query
    {
        gl::query running(target);
        running.begin();
        // Drops the begin, leaving the log to what the destructor issues.
        log.take();
    }
    EXPECT_EQ(log.take("glEndQuery").size(), 1u);
    // The cache points at the query running on each target; an entry left behind would point at a
    // destroyed object.
    EXPECT_EQ(cache().queries[static_cast<std::size_t>(target)], nullptr);
}

KQ29_ON_GL_CONTEXTS(gl_objects_test);
// GoogleTest runs a parameterised suite only where it is instantiated, so the derived fixture
// needs a line of its own.
KQ29_ON_GL_CONTEXTS(gl_names_reused_test);

} // namespace
