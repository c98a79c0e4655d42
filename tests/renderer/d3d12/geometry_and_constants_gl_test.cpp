// The advanced renderer's geometry on the device (software rasteriser, validation on): what a chunk's first draw
// uploads, when its buffers are made again or reused, and when distant chunks give them back; and the per-draw
// push constants as a compute shader receives them, read back word by word.
#include <array>
#include <cstring>
#include <vector>

#include <glm/ext/matrix_transform.hpp>
#include <gtest/gtest.h>

#include "core/globals.h"
#include "renderer/d3d12/renderer.h"
#include "tests/renderer/d3d12/vulkan_fixture.h"
#include "tests/support/log_lines.h"
#include "tests/support/saved_value.h"
#include "tests/support/scratch_folder.h"

namespace
{

// The real device, except that it makes no buffers while `refuse` is set.
class device_without_buffers final : public rhi::device
{
public:
    // Only a reference is kept, so the real device must outlive this object.
    explicit device_without_buffers(rhi::device& Real) : m_real(Real) {}
    // Starts out set, so the first upload through this device fails until the test clears it.
    bool refuse = true;

    rhi::buffer_handle create_buffer(rhi::buffer_desc const& Desc) override
    {
        // A refusal returns null without calling the real device, so it cannot cause a validation
        // message there.
        return refuse ? nullptr : m_real.create_buffer(Desc);
    }
    rhi::texture_handle create_texture(rhi::texture_desc const& Desc) override { return m_real.create_texture(Desc); }
    rhi::staging_texture_handle create_staging_texture(rhi::texture_desc const& Desc, rhi::cpu_access Access) override
    {
        return m_real.create_staging_texture(Desc, Access);
    }
    void* map_staging_texture(rhi::staging_texture_handle const& Texture, std::uint32_t Slice, std::uint32_t Mip,
                              std::size_t& RowPitch) override
    {
        return m_real.map_staging_texture(Texture, Slice, Mip, RowPitch);
    }
    void unmap_staging_texture(rhi::staging_texture_handle const& Texture) override
    {
        m_real.unmap_staging_texture(Texture);
    }
    void* map_buffer(rhi::buffer_handle const& Buffer) override { return m_real.map_buffer(Buffer); }
    void unmap_buffer(rhi::buffer_handle const& Buffer) override { m_real.unmap_buffer(Buffer); }
    rhi::sampler_handle create_sampler(rhi::sampler_desc const& Desc) override { return m_real.create_sampler(Desc); }
    rhi::shader_handle create_shader(rhi::shader_desc const& Desc, void const* Bytes, std::size_t Size) override
    {
        return m_real.create_shader(Desc, Bytes, Size);
    }
    rhi::input_layout_handle create_input_layout(std::vector<rhi::vertex_attribute_desc> const& Attributes,
                                                 rhi::shader_handle const& VertexShader) override
    {
        return m_real.create_input_layout(Attributes, VertexShader);
    }
    rhi::binding_layout_handle create_binding_layout(rhi::binding_layout_desc const& Desc) override
    {
        return m_real.create_binding_layout(Desc);
    }
    rhi::binding_set_handle create_binding_set(rhi::binding_set_desc const& Desc,
                                               rhi::binding_layout_handle const& Layout) override
    {
        return m_real.create_binding_set(Desc, Layout);
    }
    rhi::framebuffer_handle create_framebuffer(rhi::framebuffer_desc const& Desc) override
    {
        return m_real.create_framebuffer(Desc);
    }
    rhi::graphics_pipeline_handle create_graphics_pipeline(rhi::graphics_pipeline_desc const& Desc,
                                                           rhi::framebuffer_info const& Target) override
    {
        return m_real.create_graphics_pipeline(Desc, Target);
    }
    rhi::compute_pipeline_handle create_compute_pipeline(rhi::compute_pipeline_desc const& Desc) override
    {
        return m_real.create_compute_pipeline(Desc);
    }
    rhi::command_list_handle create_command_list(rhi::command_list_parameters const& Parameters) override
    {
        return m_real.create_command_list(Parameters);
    }
    rhi::event_query_handle create_event_query() override { return m_real.create_event_query(); }
    rhi::timer_query_handle create_timer_query() override { return m_real.create_timer_query(); }
    rhi::texture_handle create_handle_for_native_texture(std::uint64_t Image, rhi::texture_desc const& Desc) override
    {
        return m_real.create_handle_for_native_texture(Image, Desc);
    }
    std::uint64_t execute_command_list(rhi::command_list& List) override { return m_real.execute_command_list(List); }
    std::uint64_t execute_command_lists(std::vector<rhi::command_list*> const& Lists, rhi::queue_kind Queue) override
    {
        return m_real.execute_command_lists(Lists, Queue);
    }
    void queue_wait_for_command_list(rhi::queue_kind Waiter, rhi::queue_kind Queue, std::uint64_t Submission) override
    {
        m_real.queue_wait_for_command_list(Waiter, Queue, Submission);
    }
    void set_event_query(rhi::event_query_handle const& Query, rhi::queue_kind Queue) override
    {
        m_real.set_event_query(Query, Queue);
    }
    bool poll_event_query(rhi::event_query_handle const& Query) override { return m_real.poll_event_query(Query); }
    void wait_event_query(rhi::event_query_handle const& Query) override { m_real.wait_event_query(Query); }
    void reset_event_query(rhi::event_query_handle const& Query) override { m_real.reset_event_query(Query); }
    bool poll_timer_query(rhi::timer_query_handle const& Query) override { return m_real.poll_timer_query(Query); }
    float timer_query_seconds(rhi::timer_query_handle const& Query) override
    {
        return m_real.timer_query_seconds(Query);
    }
    void reset_timer_query(rhi::timer_query_handle const& Query) override { m_real.reset_timer_query(Query); }
    void wait_for_submission(rhi::queue_kind Queue, std::uint64_t Submission) override
    {
        m_real.wait_for_submission(Queue, Submission);
    }
    void wait_for_idle() override { m_real.wait_for_idle(); }
    void collect_garbage() override { m_real.collect_garbage(); }
    std::uint64_t native_instance() const override { return m_real.native_instance(); }
    std::uint64_t native_physical_device() const override { return m_real.native_physical_device(); }
    std::uint64_t native_device() const override { return m_real.native_device(); }
    std::uint64_t native_queue(rhi::queue_kind Queue) const override { return m_real.native_queue(Queue); }
    std::uint32_t queue_family(rhi::queue_kind Queue) const override { return m_real.queue_family(Queue); }
    rhi::adapter_info const& adapter() const override { return m_real.adapter(); }
    void add_wait_semaphore(rhi::queue_kind Queue, std::uint64_t Semaphore) override
    {
        m_real.add_wait_semaphore(Queue, Semaphore);
    }
    void add_signal_semaphore(rhi::queue_kind Queue, std::uint64_t Semaphore) override
    {
        m_real.add_signal_semaphore(Queue, Semaphore);
    }
    std::uint32_t message_count(rhi::message_severity Severity) const override
    {
        return m_real.message_count(Severity);
    }

private:
    rhi::device& m_real;
};

// Holds a complete renderer with one geometry bank. The tests insert chunks through it, stamp and
// upload them with draw(), and compare what read_buffer() fetches from the device with the
// processor's copy turned into bytes by bytes_of().
class advanced_geometry : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A failed assertion here ends SetUp with m_device still null, and the test body is then
        // not run.
        ASSERT_TRUE(m_renderer.init(nullptr));
        // Borrowed from the renderer's backend, so it must not be used once m_renderer is gone.
        m_device = m_renderer.GetBackend()->GetDevice();
        m_bank = m_renderer.create_geometry_bank();
    }
    // Makes a validation message logged during a test a failure of that test, even when its own
    // checks pass. It runs before the members are destroyed, so messages from the renderer's
    // destruction are not counted.
    void TearDown() override { EXPECT_EQ(m_lines.count_starting_with("Validation Error"), 0u); }

    // Vertex n lies at (f, 2f, -f) with f = n + Offset, so lists made with different offsets
    // differ in their bytes. Count 4 and Offset 20 give x from 20 to 23; with Offset 0 the first x
    // is 0, which a later test relies on.
    static gfx::vertex_array vertices(std::size_t Count, float Offset)
    {
        gfx::vertex_array result;
        for (std::size_t n = 0; n < Count; ++n)
        {
            auto const f = static_cast<float>(n) + Offset;
            result.emplace_back(glm::vec3(f, 2.f * f, -f), glm::vec3(0.f, 0.f, 1.f), glm::vec2(f * .5f, f * .25f));
        }
        return result;
    }

    // Type decides whether the chunk gets indices and in which pattern; the userdata is left
    // empty.
    gfx::geometry_handle insert(std::size_t Count, int Type, float Offset = 0.f)
    {
        auto list = vertices(Count, Offset);
        gfx::userdata_array none;
        return m_renderer.insert_geometry(list, none, m_bank, Type);
    }

    // One draw of the chunk as the binding of a draw does it: stamped with the pass's frame, then uploaded through
    // the pass's list, which is executed and waited for.
    void draw(gfx::geometry_handle Chunk, std::uint64_t Frame, std::uint64_t Stamp)
    {
        auto list = m_device->create_command_list();
        NvRenderer::RenderPass pass;
        pass.frame_number = Frame;
        pass.command_list = list.get();
        list->open();
        // Stamp is separate from Frame so that a test can make them disagree. It has to be written
        // before UploadChunk, which compares it with the frame of the pass.
        m_renderer.GetChunk(Chunk)->frame_number = Stamp;
        m_renderer.UploadChunk(Chunk, pass);
        list->close();
        // The list is executed here, so the buffers already hold their contents when a test reads
        // them after draw().
        vulkan_test::run(*m_device, *list);
    }

    // Copies the first Bytes bytes of a device buffer into a second buffer that the processor can
    // map, and returns them as a vector. Bytes may be less than the size of the buffer, which is
    // how the front of a reused buffer is checked, but must not be more.
    std::vector<std::uint8_t> read_buffer(rhi::buffer_handle const& Buffer, std::size_t Bytes)
    {
        rhi::buffer_desc desc;
        desc.byte_size = Bytes;
        desc.cpu = rhi::cpu_access::read;
        desc.debug_name = "read back";
        auto copy = m_device->create_buffer(desc);
        auto list = m_device->create_command_list();
        list->open();
        list->copy_buffer(copy, 0, Buffer, 0, Bytes);
        list->close();
        // The copy has to be finished before the buffer is mapped; otherwise the mapped memory
        // could still lack the contents.
        vulkan_test::run(*m_device, *list);
        auto const* data = static_cast<std::uint8_t const*>(m_device->map_buffer(copy));
        // The bytes are taken into the vector before the unmapping, because the mapped pointer
        // must not be used afterwards.
        std::vector<std::uint8_t> bytes(data, data + Bytes);
        m_device->unmap_buffer(copy);
        return bytes;
    }

    // Gives the raw memory of the records for comparison with a buffer. Record must be trivially
    // copyable, and padding inside it would be compared as well.
    template <typename Record>
    static std::vector<std::uint8_t> bytes_of(std::vector<Record> const& Records)
    {
        std::vector<std::uint8_t> bytes(Records.size() * sizeof(Record));
        std::memcpy(bytes.data(), Records.data(), bytes.size());
        return bytes;
    }

    // The order of these members matters. They are constructed from top to bottom, so the driver,
    // the settings, the working folder and the log capture are in place before m_renderer is made,
    // and they are destroyed in reverse, so the renderer goes first.
    vulkan_test::software_driver m_driver;
    saved_value<bool> m_validation{Global.gfx_gldebug, true};
    saved_value<int> m_width{Global.width, 64};
    saved_value<int> m_height{Global.height, 64};
    // The distance that the two eviction tests measure against.
    saved_value<float> m_range{Global.basedrawrange, 2500.f};
    working_folder const m_content{std::string(KQ29_SOURCE_DIR) + "/content"};
    log_lines const m_lines;
    NvRenderer m_renderer{NvRenderer::device_kind::direct3d12};
    rhi::device* m_device = nullptr;
    gfx::geometry_handle m_bank;
};

TEST_F(advanced_geometry, the_first_draw_uploads_the_vertices_and_indices_as_they_are)
{
    // A strip of 5 vertices makes 5 - 2 = 3 triangles and so 9 indices. Every second triangle is
    // turned round to keep the winding: 0 1 2, then 3 2 1, then 2 3 4.
    auto const chunk = insert(5, gfx::triangle_strip);
    draw(chunk, 7, 7);
    auto const* stored = m_renderer.GetChunk(chunk);
    ASSERT_TRUE(stored->uploaded);
    EXPECT_TRUE(stored->indexed);
    ASSERT_NE(stored->vertex_buffer, nullptr);
    ASSERT_NE(stored->index_buffer, nullptr);
    // A vertex takes 48 bytes and an index 4, so the buffers are exactly 240 and 36 bytes, with no
    // spare room on the first upload.
    EXPECT_EQ(stored->vertex_buffer->desc().byte_size, 48u * 5u);
    EXPECT_EQ(stored->index_buffer->desc().byte_size, 4u * 9u);
    EXPECT_TRUE(stored->vertex_buffer->desc().keep_initial_state);
    EXPECT_EQ(stored->vertex_buffer->desc().initial_state, rhi::resource_states::vertex_buffer);
    EXPECT_EQ(stored->index_buffer->desc().initial_state, rhi::resource_states::index_buffer);
    // Compares the bytes on the device with the chunk's own vertex list, so a wrong stride, offset
    // or length would show up.
    EXPECT_EQ(read_buffer(stored->vertex_buffer, 48 * 5), bytes_of(stored->vertices));
    EXPECT_EQ(read_buffer(stored->index_buffer, 4 * 9), bytes_of(gfx::index_array{0, 1, 2, 3, 2, 1, 2, 3, 4}));
    // the tangents went up with the vertices
    EXPECT_NE(stored->vertices.front().tangent.w, 0.f);

    // a list without indices gets a vertex buffer only
    auto const lines = insert(4, gfx::lines);
    draw(lines, 7, 7);
    EXPECT_TRUE(m_renderer.GetChunk(lines)->uploaded);
    EXPECT_FALSE(m_renderer.GetChunk(lines)->indexed);
    EXPECT_EQ(m_renderer.GetChunk(lines)->index_buffer, nullptr);
}

TEST_F(advanced_geometry, a_chunk_stamped_with_another_frame_or_already_uploaded_is_left_alone)
{
    auto const chunk = insert(3, gfx::triangles);
    // The pass is frame 7 and the stamp is 8, so the upload has to be skipped and the chunk keeps
    // neither flag nor buffer.
    draw(chunk, 7, 8);
    EXPECT_FALSE(m_renderer.GetChunk(chunk)->uploaded);
    EXPECT_EQ(m_renderer.GetChunk(chunk)->vertex_buffer, nullptr);
    // never stamped: all bits set
    auto list = m_device->create_command_list();
    // The pass is put together by hand because draw() would write a new stamp through GetChunk
    // first, and these calls must reach UploadChunk without one.
    NvRenderer::RenderPass pass;
    pass.frame_number = 7;
    pass.command_list = list.get();
    list->open();
    m_renderer.UploadChunk(chunk, pass);
    // The test has made no geometry under this handle. The call must return without recording
    // anything or failing, since a draw may name geometry that is not there.
    m_renderer.UploadChunk(gfx::geometry_handle(9, 1), pass);
    list->close();
    vulkan_test::run(*m_device, *list);
    EXPECT_FALSE(m_renderer.GetChunk(chunk)->uploaded);

    // With stamp and frame equal the same chunk uploads, which shows that the skipped attempts
    // left nothing behind that blocks it.
    draw(chunk, 7, 7);
    auto const buffer = m_renderer.GetChunk(chunk)->vertex_buffer;
    ASSERT_NE(buffer, nullptr);
    // changed on the processor behind the renderer's back: an uploaded chunk is not written again
    m_renderer.GetChunk(chunk)->vertices[0].position.x = 99.f;
    // The stamp matches again, so it cannot be what stops the write; only the chunk's being
    // uploaded already can.
    draw(chunk, 7, 7);
    EXPECT_EQ(m_renderer.GetChunk(chunk)->vertex_buffer, buffer);
    float first = 0.f;
    // The first four bytes of the buffer are the x of vertex 0, which was 0 at the upload. A
    // second write would have put 99 there. The temporary vector lives until the end of this
    // statement, so the pointer is valid for the copy.
    std::memcpy(&first, read_buffer(buffer, 48).data(), 4);
    EXPECT_EQ(first, 0.f);
}

TEST_F(advanced_geometry, a_larger_replacement_makes_new_buffers_and_a_smaller_one_reuses_them)
{
    gfx::userdata_array none;
    auto const chunk = insert(5, gfx::triangle_strip);
    draw(chunk, 1, 1);
    // The pointer is used across both replacements, so the test depends on a replacement changing
    // the chunk in place under the same handle.
    auto* stored = m_renderer.GetChunk(chunk);
    // Kept to tell later whether the chunk still holds the same buffers or has new ones.
    auto const first_vertices = stored->vertex_buffer;
    auto const first_indices = stored->index_buffer;

    auto larger = vertices(8, 10.f);
    ASSERT_TRUE(m_renderer.replace_geometry(larger, none, chunk, gfx::triangle_strip, 0));
    // Replacing only changes the processor's copy and clears the flag; the device's buffers follow
    // at the next draw with a matching stamp.
    EXPECT_FALSE(stored->uploaded);
    draw(chunk, 2, 2);
    // Eight vertices need 384 bytes and the first buffer has 240, so the old one cannot be kept.
    // The same goes for the indices, 6 triangles or 18 indices against 9.
    EXPECT_NE(stored->vertex_buffer, first_vertices);
    EXPECT_NE(stored->index_buffer, first_indices);
    EXPECT_EQ(stored->vertex_buffer->desc().byte_size, 48u * 8u);
    EXPECT_EQ(stored->uploaded_vertex_count, 8u);
    EXPECT_EQ(stored->uploaded_index_count, 18u);
    EXPECT_EQ(read_buffer(stored->vertex_buffer, 48 * 8), bytes_of(stored->vertices));

    auto const grown_vertices = stored->vertex_buffer;
    auto const grown_indices = stored->index_buffer;
    auto smaller = vertices(4, 20.f);
    ASSERT_TRUE(m_renderer.replace_geometry(smaller, none, chunk, gfx::triangle_strip, 0));
    draw(chunk, 3, 3);
    // Four vertices and 6 indices fit into the room for 8 and 18, so nothing is made anew.
    EXPECT_EQ(stored->vertex_buffer, grown_vertices);
    EXPECT_EQ(stored->index_buffer, grown_indices);
    // After a reuse the buffers are larger than their contents: these counts, not byte_size, tell
    // how many vertices and indices are current. What lies behind them is left over from the
    // larger geometry.
    EXPECT_EQ(stored->uploaded_vertex_count, 4u);
    EXPECT_EQ(stored->uploaded_index_count, 6u);
    // the front of the kept buffers holds the new contents
    EXPECT_EQ(read_buffer(stored->vertex_buffer, 48 * 4), bytes_of(stored->vertices));
    EXPECT_EQ(read_buffer(stored->index_buffer, 4 * 6), bytes_of(gfx::index_array{0, 1, 2, 3, 2, 1}));
    // and the box follows the new contents: x from 20 to 23
    EXPECT_FLOAT_EQ(stored->bounds_centre.x, 21.5f);
}

TEST_F(advanced_geometry, chunks_drawn_beyond_the_draw_range_give_their_buffers_back_and_upload_again)
{
    // The camera stands away from the origin, so a distance taken from the origin instead of from
    // the camera would give wrong results for the rows at the limit.
    glm::dvec3 const camera(100.0, 5.0, -40.0);
    struct row
    {
        glm::dvec3 last_drawn;
        bool kept;
    };
    // The limit of 2500 is inclusive: exactly 2500 is kept and 2500.01 is not. The fourth row is
    // within the limit on each axis, but its length is sqrt(1500² + 2000.5²), about 2500.4, so it
    // is released; a test per axis would keep it.
    std::vector<row> const rows{
        {camera + glm::dvec3(2500.0, 0.0, 0.0), true},
        {camera + glm::dvec3(0.0, 0.0, -2500.0), true},
        {camera + glm::dvec3(2500.01, 0.0, 0.0), false},
        {camera + glm::dvec3(1500.0, 0.0, 2000.5), false},
        {camera, true},
    };
    std::vector<gfx::geometry_handle> chunks;
    for (auto const& entry : rows)
    {
        auto const chunk = insert(3, gfx::triangle_fan);
        // Each chunk is uploaded first, so that there are buffers to give back.
        draw(chunk, 4, 4);
        // Written after the draw, so that the row's position is the one the release sees.
        m_renderer.GetChunk(chunk)->last_drawn_position = entry.last_drawn;
        chunks.push_back(chunk);
    }
    // Has no buffers at all; the release must pass over it without trouble.
    auto const never_drawn = insert(3, gfx::triangles);
    m_renderer.ReleaseDistantGeometry(camera);
    for (std::size_t n = 0; n < rows.size(); ++n)
    {
        auto const* stored = m_renderer.GetChunk(chunks[n]);
        // The flag has to fall together with the buffers. An uploaded chunk is skipped by the
        // upload, so a flag left set would keep an evicted chunk without buffers for good.
        EXPECT_EQ(stored->uploaded, rows[n].kept) << n;
        EXPECT_EQ(stored->vertex_buffer != nullptr, rows[n].kept) << n;
        EXPECT_EQ(stored->index_buffer != nullptr, rows[n].kept) << n;
    }
    EXPECT_EQ(m_renderer.GetChunk(never_drawn)->vertex_buffer, nullptr);
    // the next draw brings an evicted chunk back with its contents
    draw(chunks[2], 5, 5);
    // The second upload is possible because eviction gives up only the device's buffers; the
    // vertices and indices stay with the chunk on the processor.
    auto const* back = m_renderer.GetChunk(chunks[2]);
    ASSERT_TRUE(back->uploaded);
    EXPECT_EQ(read_buffer(back->vertex_buffer, 48 * 3), bytes_of(back->vertices));
    EXPECT_EQ(read_buffer(back->index_buffer, 4 * 3), bytes_of(gfx::index_array{0, 1, 2}));
}

TEST_F(advanced_geometry, a_drawn_frame_evicts_the_geometry_far_from_the_camera)
{
    saved_value<bool> const ready(simulation::is_ready, true);
    saved_value<bool> const skip(Global.gfx_skiprendering, false);
    auto const near = insert(3, gfx::triangles);
    auto const far = insert(3, gfx::triangles);
    draw(near, 1, 1);
    draw(far, 1, 1);
    // Read before rendering, so the distances below hold only as long as the camera stays where it
    // is during the two frames.
    auto const camera = m_renderer.frame_values().position;
    // Exactly at the limit and so kept, while the other chunk lies one unit beyond it. This is the
    // same inclusive limit as in the direct call of ReleaseDistantGeometry.
    m_renderer.GetChunk(near)->last_drawn_position = camera + glm::dvec3(0.0, 2500.0, 0.0);
    m_renderer.GetChunk(far)->last_drawn_position = camera + glm::dvec3(0.0, 2501.0, 0.0);
    // the first ready frame prepares the scene and draws nothing; the second draws
    for (int frame = 0; frame < 2; ++frame)
    {
        ASSERT_TRUE(m_renderer.render());
        m_renderer.swap_buffers();
        // Two truth values that must differ. In frame 0 the right one is true, so the buffer must
        // still be there; in frame 1 it is false, so the buffer must be gone.
        EXPECT_NE(m_renderer.GetChunk(far)->vertex_buffer == nullptr, frame == 0) << frame;
    }
    // The near chunk went through the same two frames and keeps its upload, so the release is
    // selective.
    EXPECT_TRUE(m_renderer.GetChunk(near)->uploaded);
    EXPECT_FALSE(m_renderer.GetChunk(far)->uploaded);
    // the drawn frame built the camera's frustum from its projection and view rotation
    auto const values = m_renderer.frame_values();
    // Built from the same matrices in the same order as the renderer's own, so the planes can be
    // compared exactly, without a tolerance.
    NvRenderer::FrustumTester expected;
    expected.Build(values.projection * values.view);
    EXPECT_EQ(m_renderer.CameraFrustum().Planes(), expected.Planes());
    // The camera looks along -Z in view space. The transpose of a rotation is its inverse, so this
    // turns a point 10 units ahead back into world axes, still relative to the camera.
    auto const ahead = glm::transpose(glm::dmat3(values.view)) * glm::dvec3(0.0, 0.0, -10.0);
    // With a radius of 0 the sphere is a point: the one ahead must be inside the frustum and its
    // mirror image behind the camera outside.
    EXPECT_TRUE(m_renderer.CameraFrustum().SphereVisible(ahead, 0.0));
    EXPECT_FALSE(m_renderer.CameraFrustum().SphereVisible(-ahead, 0.0));
}

TEST_F(advanced_geometry, a_buffer_the_device_cannot_make_leaves_the_chunk_for_the_next_draw)
{
    auto const chunk = insert(4, gfx::triangle_fan);
    auto* stored = m_renderer.GetChunk(chunk);
    // Stamped by hand because this test calls Upload directly instead of going through draw(). The
    // stamp stays the same for both attempts.
    stored->frame_number = 3;
    // Wraps the renderer's own device, so that only the making of buffers can be made to fail.
    device_without_buffers device(*m_device);
    auto upload = [&]
    {
        // The list comes from the real device; only Upload is given the wrapper. The list is
        // executed even after a refusal, which shows that the failed upload leaves a list that can
        // still be closed and run.
        auto list = m_device->create_command_list();
        list->open();
        m_renderer.GetGeometry().Upload(chunk, 3, device, *list);
        list->close();
        vulkan_test::run(*m_device, *list);
    };
    upload();
    // A refused buffer must leave no half-done state: with the flag or the count set, a later draw
    // would take the chunk for uploaded and skip it.
    EXPECT_FALSE(stored->uploaded);
    EXPECT_EQ(stored->vertex_buffer, nullptr);
    EXPECT_EQ(stored->uploaded_vertex_count, 0u);
    // The same chunk with the same stamp now succeeds, so a failure costs one draw and needs no
    // new geometry.
    device.refuse = false;
    upload();
    ASSERT_TRUE(stored->uploaded);
    EXPECT_EQ(read_buffer(stored->vertex_buffer, 48 * 4), bytes_of(stored->vertices));
    // A fan of 4 vertices makes two triangles that share vertex 0: 0 1 2 and 0 2 3.
    EXPECT_EQ(read_buffer(stored->index_buffer, 4 * 6), bytes_of(gfx::index_array{0, 1, 2, 0, 2, 3}));
}

// ---- the per-draw constants

class advanced_constants : public advanced_geometry
{
protected:
    // Adds to the geometry fixture a compute pipeline whose shader hands its push constants back
    // through a buffer, so the tests see what arrives on the device rather than what was meant to
    // be sent.
    void SetUp() override
    {
        advanced_geometry::SetUp();
        // A fatal failure in the base only returns from the base's SetUp. Without this check the
        // code below would go on with a null m_device.
        if (HasFatalFailure())
        {
            return;
        }
        rhi::binding_layout_desc layout_desc;
        layout_desc.visibility = rhi::shader_stages::compute;
        // 120 bytes are 30 words of 4 bytes, the full length of the draw constants. The layout,
        // the binding set and the buffer must agree on this size.
        layout_desc.items = {{rhi::binding_kind::buffer_uav, 0}, {rhi::binding_kind::push_constants, 0, 120}};
        auto layout = m_device->create_binding_layout(layout_desc);
        rhi::buffer_desc desc;
        desc.byte_size = 120;
        // One element per 32-bit word, so the words come back singly and without any conversion.
        desc.struct_stride = 4;
        desc.can_have_uavs = true;
        desc.debug_name = "received words";
        m_words = m_device->create_buffer(desc);
        m_set = m_device->create_binding_set(
            {{rhi::binding_set_item::buffer_uav(0, m_words), rhi::binding_set_item::push_constants(0, 120)}}, layout);
        ASSERT_NE(m_set, nullptr);
        rhi::compute_pipeline_desc pipeline_desc;
        pipeline_desc.cs = vulkan_test::load_shader(*m_device, "words_cs", rhi::shader_type::compute);
        pipeline_desc.binding_layouts = {layout};
        m_pipeline = m_device->create_compute_pipeline(pipeline_desc);
        ASSERT_NE(m_pipeline, nullptr);
        // the emission's factor comes from the renderer's own configuration
        const_cast<VeConfig*>(m_renderer.GetConfig())->selfillum_factor = .5f;
    }

    // The 30 words the shader receives after a filler of all ones and then what `Push` pushes into the pass.
    template <typename Push>
    std::array<std::uint32_t, 30> received(NvPassKind Kind, Push&& push)
    {
        auto list = m_device->create_command_list();
        list->open();
        // The state is set before anything is pushed, because push constants go to the layout of
        // the bound pipeline.
        list->set_compute_state({m_pipeline, {m_set}});
        std::array<std::uint32_t, 30> filler;
        filler.fill(~0u);
        // Marks all 30 words, so that a word which is not pushed can be told from one pushed as
        // zero. All ones read as a float is a NaN, which equals nothing, so a missing word also
        // fails the float comparisons.
        list->set_push_constants(filler.data(), 120);
        // Only the kind and the list are set here; other fields of m_pass, such as the projection,
        // stay as the test left them.
        m_pass.kind = Kind;
        // The list lives only until this function returns, so the pointer is set anew on each
        // call.
        m_pass.command_list = list.get();
        push(m_pass);
        list->dispatch(1);
        list->close();
        vulkan_test::run(*m_device, *list);
        std::array<std::uint32_t, 30> words{};
        // The buffer is shared by all calls within a test, so its words are copied out before the
        // next dispatch overwrites them.
        std::memcpy(words.data(), read_buffer(m_words, 120).data(), 120);
        return words;
    }

    // Pushes one fixed set of draw values. The arguments all differ, so two fields that changed
    // places would be noticed.
    std::array<std::uint32_t, 30> received_draw(NvPassKind Kind)
    {
        return received(Kind,
                        [this](NvRenderer::RenderPass const& Pass) {
                            m_renderer.PushDrawConstants(Pass, m_current, m_previous, .375f, .625f, 3.f,
                                                         glm::vec3(.1f, .2f, .3f));
                        });
    }

    // Reinterprets the bits of the word. A cast would convert its integer value instead.
    static float as_float(std::uint32_t Word)
    {
        float value = 0.f;
        std::memcpy(&value, &Word, 4);
        return value;
    }

    // rows 0..2 of the matrix at words First..First+11
    static void expect_rows(std::array<std::uint32_t, 30> const& Words, std::size_t First, glm::dmat4 const& Matrix)
    {
        for (int row = 0; row < 3; ++row)
        {
            for (int column = 0; column < 4; ++column)
            {
                // glm indexes the column first, while the words go row by row. The x translation
                // of m_current, Matrix[3][0] = 3, is therefore at word First + 3. The fourth row
                // is always 0 0 0 1 for these matrices and is not sent, which makes 12 words per
                // transform.
                EXPECT_EQ(as_float(Words[First + row * 4 + column]), static_cast<float>(Matrix[column][row]))
                    << "row " << row << ", column " << column;
            }
        }
    }

    // the six floats behind the two transforms, at words 24..29
    static void expect_tail(std::array<std::uint32_t, 30> const& Words, std::array<float, 6> const& Expected)
    {
        for (std::size_t n = 0; n < 6; ++n)
        {
            // Two transforms of 12 words take words 0 to 23, so the tail starts at 24 and ends
            // with the last of the 30 words.
            EXPECT_EQ(as_float(Words[24 + n]), Expected[n]) << "word " << 24 + n;
        }
    }

    // a turn with a translation relative to the origin, and the one a frame earlier
    glm::dmat4 const m_current = glm::rotate(glm::translate(glm::dmat4(1.0), glm::dvec3(3.0, -4.0, 5.5)),
                                             glm::radians(30.0), glm::dvec3(0.0, 1.0, 0.0));
    // Has no rotation and another x than m_current, so the two transforms cannot be mistaken for
    // each other.
    glm::dmat4 const m_previous = glm::translate(glm::dmat4(1.0), glm::dvec3(2.0, -4.0, 5.5));
    // Shared by received() and the tests, so a test can set the projection before it asks for the
    // words.
    NvRenderer::RenderPass m_pass;
    rhi::buffer_handle m_words;
    rhi::binding_set_handle m_set;
    rhi::compute_pipeline_handle m_pipeline;
};

TEST_F(advanced_constants, draw_items_receive_both_transforms_colour_threshold_opacity_and_scaled_emission)
{
    // Both kinds must receive the same 120 bytes, so the same expectations serve for both.
    for (auto const kind : {NvPassKind::gbuffer, NvPassKind::forward})
    {
        SCOPED_TRACE(static_cast<int>(kind));
        auto const words = received_draw(kind);
        expect_rows(words, 0, m_current);
        expect_rows(words, 12, m_previous);
        // The last value is the emission of 3 times the configured factor of 0.5, so 1.5. The
        // others arrive as they were passed.
        expect_tail(words, {.1f, .2f, .3f, .375f, .625f, 1.5f});
    }
}

TEST_F(advanced_constants, cube_faces_receive_zero_previous_rows)
{
    auto const words = received_draw(NvPassKind::cubemap);
    expect_rows(words, 0, m_current);
    // Zero and not the filler: the rows of the previous transform are really pushed, as zeros,
    // even though m_previous was passed in.
    for (std::size_t n = 12; n < 24; ++n)
    {
        EXPECT_EQ(words[n], 0u) << n;
    }
    // The tail keeps its place behind the zeroed rows, so the layout is the same as for the other
    // draw items.
    EXPECT_EQ(as_float(words[29]), 1.5f);
}

TEST_F(advanced_constants, shadow_cascades_receive_68_bytes_and_other_kinds_nothing)
{
    // Scales by 2 and shifts z by 0.25. This is neither an identity nor symmetric with the model
    // matrix, so a skipped or swapped multiplication changes the result.
    m_pass.projection = glm::dmat4(2.0);
    m_pass.projection[3] = glm::dvec4(0.0, 0.0, 0.25, 1.0);
    auto const words = received_draw(NvPassKind::shadow);
    // Multiplied in double and rounded to float once at the end. Rounding the factors first could
    // change the last bit, and the comparison below is exact.
    auto const expected = glm::mat4(m_pass.projection * m_current);
    for (std::size_t n = 0; n < 16; ++n)
    {
        // Unlike the rows of the other kinds, this is a full 4 by 4 matrix in column order. Word
        // 13 is column 3, row 1: 2 * -4 = -8.
        EXPECT_EQ(as_float(words[n]), expected[n / 4][n % 4]) << n;
    }
    // The threshold follows the matrix directly: 16 + 1 words make the 68 bytes.
    EXPECT_EQ(as_float(words[16]), .375f);
    // the filler stands behind the 68 bytes
    for (std::size_t n = 17; n < 30; ++n)
    {
        EXPECT_EQ(words[n], ~0u) << n;
    }
    // For these kinds the push must do nothing at all, so all 30 words are still the filler.
    for (auto const kind : {NvPassKind::own_pipeline, static_cast<NvPassKind>(4)})
    {
        auto const untouched = received_draw(kind);
        for (std::size_t n = 0; n < 30; ++n)
        {
            EXPECT_EQ(untouched[n], ~0u) << static_cast<int>(kind) << ": " << n;
        }
    }
}

TEST_F(advanced_constants, lines_receive_their_colour_width_wire_flag_and_surface_factor_in_two_kinds)
{
    // In the order in which the words arrive: colour, width, wire flag, surface factor. They take
    // the place that colour, threshold, opacity and emission have for draw items.
    NvLineStyle const wire{{.9f, .8f, .7f}, .012f, 1.f, .1f};
    // Goes to received() in place of the draw push, so lines are checked through the same filler
    // and read back.
    auto push_line = [&](NvRenderer::RenderPass const& Pass)
    { m_renderer.PushLineConstants(Pass, m_current, m_previous, wire); };
    for (auto const kind : {NvPassKind::gbuffer, NvPassKind::forward})
    {
        SCOPED_TRACE(static_cast<int>(kind));
        auto const words = received(kind, push_line);
        expect_rows(words, 0, m_current);
        expect_rows(words, 12, m_previous);
        // The surface factor arrives unchanged as 0.1; the emission factor of 0.5 that scales the
        // last word of a draw item is not applied to lines.
        expect_tail(words, {.9f, .8f, .7f, .012f, 1.f, .1f});
    }
    // Lines push nothing in these kinds, including the cube faces and shadow cascades, which do
    // receive constants for draw items. The first and last word stand for the whole range.
    for (auto const kind : {NvPassKind::cubemap, NvPassKind::shadow, NvPassKind::own_pipeline})
    {
        auto const words = received(kind, push_line);
        EXPECT_EQ(words[0], ~0u) << static_cast<int>(kind);
        EXPECT_EQ(words[29], ~0u) << static_cast<int>(kind);
    }
}

} // namespace
