/*
 * Draws the chunks of a geometry bank by handle in one of three ways: a vertex array over shared
 * buffers, legacy client arrays over shared buffers, or one display list a chunk. The chunk hooks
 * only mark or drop GL data; draw_chunk makes what is missing, so GL work waits for the next draw.
 * In both buffer banks, setup lays the chunks out back to back and allocates room, and a chunk's
 * data is sent when it is first drawn. The legacy buffer banks share one process-wide record of
 * what is bound. A cache of the current colour closes the code.
 */
#include "renderer/opengl/geometry_banks.h"

#include <limits>
#include <new>

#include <epoxy/gl.h>

#include "core/globals.h"
#include "core/log.h"

namespace gfx
{

namespace
{

constexpr std::size_t vertex_size = sizeof(basic_vertex);
constexpr std::size_t userdata_size = sizeof(vertex_userdata);
constexpr std::size_t index_size = sizeof(std::uint32_t);

// The base-vertex draw calls, by preference.
enum base_vertex_call : int
{
    no_base_vertex = 0,
    range_base_vertex = 1, // glDrawRangeElementsBaseVertex
    oes_base_vertex = 2,   // glDrawElementsBaseVertexOES
};

// Needs a current GL context. Epoxy reports version 3.2 as 32; from there on the call is core in
// both desktop GL and GL ES, and below it an extension has to offer it.
int offered_base_vertex_call()
{
    if (epoxy_is_desktop_gl())
    {
        return epoxy_gl_version() >= 32 || epoxy_has_gl_extension("GL_ARB_draw_elements_base_vertex")
                   ? range_base_vertex
                   : no_base_vertex;
    }
    if (epoxy_gl_version() >= 32)
    {
        return range_base_vertex;
    }
    return epoxy_has_gl_extension("GL_OES_draw_elements_base_vertex") ? oes_base_vertex : no_base_vertex;
}

// With a buffer bound, GL reads its pointer arguments as byte offsets into that buffer. This makes
// such a pointer, which must not be dereferenced.
void const* byte_offset(std::size_t offset)
{
    return reinterpret_cast<void const*>(static_cast<std::uintptr_t>(offset));
}

// the running totals of a bank's chunks laid out back to back
template <class Record_>
std::pair<std::size_t, std::size_t> lay_out(std::vector<geometry_chunk> const& chunks, std::vector<Record_>& records)
{
    // Offsets count elements, not bytes. Chunks of 4 and 10 vertices get the vertex offsets 0 and
    // 4, and the returned total is 14.
    std::size_t vertices = 0;
    std::size_t indices = 0;
    for (std::size_t i = 0; i < chunks.size() && i < records.size(); ++i)
    {
        auto& record = records[i];
        // Starting from a fresh record drops the state of the former layout, because the data has
        // to be sent again to its new place.
        record = Record_{};
        record.vertex_offset = vertices;
        record.vertex_count = chunks[i].vertices.size();
        record.index_offset = indices;
        record.index_count = chunks[i].indices.size();
        vertices += record.vertex_count;
        indices += record.index_count;
    }
    return {vertices, indices};
}

bool out_of_memory(char const* what)
{
    // Reading the error also clears it in GL. It has to be asked straight after the allocation it
    // is meant to judge.
    if (glGetError() != GL_OUT_OF_MEMORY)
    {
        return false;
    }
    write_error_log(std::string("openGL error: out of memory; failed to create a geometry ") + what,
                    log_type::generic);
    return true;
}

} // namespace

// Seven vertices as a triangle list give 2 triangles, and five as a strip give 3. The guard keeps
// a strip of fewer than two from wrapping around below zero. Other primitive types count as 0,
// though they are still drawn.
std::size_t triangle_count(int type, std::size_t count)
{
    switch (type)
    {
    case GL_TRIANGLES:
        return count / 3;
    case GL_TRIANGLE_STRIP:
        return count >= 2 ? count - 2 : 0;
    default:
        return 0;
    }
}

// --- OpenGL 3.3 bank ---

opengl33_vaogeometrybank::~opengl33_vaogeometrybank()
{
    release_buffers();
}

void opengl33_vaogeometrybank::on_chunk_created(geometry_handle)
{
    // Records run parallel to the chunks, so every new chunk needs one. The buffers were allocated
    // for the former total and have no room for it, so they are dropped and the next draw lays out
    // the whole bank again.
    m_chunkrecords.emplace_back();
    release_buffers();
}

void opengl33_vaogeometrybank::on_chunk_replaced(geometry_handle chunk)
{
    // Chunk numbers in handles start at 1, so a handle of 0 must not get here.
    auto& record = m_chunkrecords[chunk.chunk - 1];
    record.is_good = false;
    // Another vertex count moves the offsets of all chunks behind this one, so the layout has to
    // be made anew.
    if (record.vertex_count != this->chunk(chunk).vertices.size())
    {
        release_buffers();
    }
}

void opengl33_vaogeometrybank::release_buffers()
{
    m_vao.reset();
    m_vertexbuffer.reset();
    m_indexbuffer.reset();
}

void opengl33_vaogeometrybank::setup()
{
    // Runs at the start of every draw and leaves at once while the buffers stand.
    if (m_vertexbuffer || m_chunks.empty() || m_chunkrecords.empty())
    {
        return;
    }
    auto const [vertices, indices] = lay_out(m_chunks, m_chunkrecords);
    m_has_userdata = false;
    for (std::size_t i = 0; i < m_chunkrecords.size(); ++i)
    {
        // One chunk with user data is enough to reserve user data for every vertex of the bank,
        // since all chunks share one set of attributes.
        m_chunkrecords[i].has_userdata = !m_chunks[i].userdata.empty();
        m_has_userdata = m_has_userdata || m_chunkrecords[i].has_userdata;
    }
    if (vertices == 0)
    {
        return;
    }
    if (!m_vao)
    {
        m_vao.emplace();
    }
    // Bound before the index buffer is touched, because the element array binding belongs to the
    // bound vertex array.
    m_vao->bind();
    if (indices > 0)
    {
        m_indexbuffer.reset();
        m_indexbuffer.emplace();
        m_indexbuffer->allocate(gl::buffer_target::element_array, static_cast<std::ptrdiff_t>(indices * index_size),
                                GL_STATIC_DRAW);
        if (out_of_memory("index buffer"))
        {
            throw std::bad_alloc();
        }
        m_vao->setup_ebo(*m_indexbuffer);
    }
    else
    {
        gl::buffer::unbind(gl::buffer_target::element_array);
    }
    m_vertexbuffer.reset();
    m_vertexbuffer.emplace();
    // Only room is allocated here; draw_chunk sends the contents chunk by chunk. User data does
    // not alternate with the vertices but follows them as a second block.
    m_vertexbuffer->allocate(gl::buffer_target::array,
                             static_cast<std::ptrdiff_t>(vertices * (m_has_userdata ? vertex_size + userdata_size
                                                                                     : vertex_size)),
                             GL_STATIC_DRAW);
    if (out_of_memory("buffer"))
    {
        throw std::bad_alloc();
    }
    // Has to be set before bind_streams, which uses it to find where the user data block begins.
    m_vertexcount = vertices;
    m_basevertexcall = offered_base_vertex_call();
    bind_streams(0);
}

// Points the attributes at the given vertex, so that index 0 of a draw means that vertex. The
// basic attributes are interleaved at offsets 0, 12, 24 and 32. User data starts behind all the
// vertices: with 100 in the bank and a first vertex of 40, it is read from 100 * vertex_size + 40
// * userdata_size.
void opengl33_vaogeometrybank::bind_streams(std::size_t first_vertex)
{
    auto const base = static_cast<int>(first_vertex * vertex_size);
    m_vao->setup_attrib(*m_vertexbuffer, 0, 3, GL_FLOAT, vertex_size, base + 0);
    m_vao->setup_attrib(*m_vertexbuffer, 1, 3, GL_FLOAT, vertex_size, base + 12);
    m_vao->setup_attrib(*m_vertexbuffer, 2, 2, GL_FLOAT, vertex_size, base + 24);
    m_vao->setup_attrib(*m_vertexbuffer, 3, 4, GL_FLOAT, vertex_size, base + 32);
    if (m_has_userdata)
    {
        m_vao->setup_attrib(*m_vertexbuffer, 4, 4, GL_FLOAT, userdata_size,
                            static_cast<int>(m_vertexcount * vertex_size + first_vertex * userdata_size));
    }
    // Remembered so that draws wanting the same base can skip the attribute setup.
    m_streamsbase = first_vertex;
}

std::size_t opengl33_vaogeometrybank::draw_chunk(geometry_handle handle, texture_units const&, unsigned int)
{
    setup();
    auto& record = m_chunkrecords[handle.chunk - 1];
    if (record.vertex_count == 0 || !m_vertexbuffer)
    {
        return 0;
    }
    auto const& chunk = this->chunk(handle);
    // Sends this chunk alone into its slice of the shared buffers, on its first draw after a new
    // layout or a replacement.
    if (!record.is_good)
    {
        m_vao->bind();
        if (record.index_count > 0)
        {
            m_indexbuffer->upload(gl::buffer_target::element_array, chunk.indices.data(),
                                  static_cast<std::ptrdiff_t>(record.index_offset * index_size),
                                  static_cast<std::ptrdiff_t>(record.index_count * index_size));
        }
        m_vertexbuffer->upload(gl::buffer_target::array, chunk.vertices.data(),
                               static_cast<std::ptrdiff_t>(record.vertex_offset * vertex_size),
                               static_cast<std::ptrdiff_t>(record.vertex_count * vertex_size));
        // The size comes from the vertex count, so the chunk's user data must hold one entry for
        // every vertex.
        if (record.has_userdata)
        {
            m_vertexbuffer->upload(
                gl::buffer_target::array, chunk.userdata.data(),
                static_cast<std::ptrdiff_t>(m_vertexcount * vertex_size + record.vertex_offset * userdata_size),
                static_cast<std::ptrdiff_t>(record.vertex_count * userdata_size));
        }
        record.is_good = true;
    }
    auto const type = static_cast<GLenum>(chunk.type);
    // Looked up at each draw, so the switch can change while the buffers stand; the base checks
    // below then move the streams if needed.
    auto const basecall = base_vertex_draws_allowed ? m_basevertexcall : no_base_vertex;
    if (record.index_count == 0)
    {
        // The draw call gets the vertex offset as its first vertex, so the streams have to stand
        // at 0 or the offset would count twice.
        if (m_streamsbase != 0)
        {
            bind_streams(0);
        }
        m_vao->bind();
        glDrawArrays(type, static_cast<GLint>(record.vertex_offset), static_cast<GLsizei>(record.vertex_count));
    }
    else
    {
        auto const indices = byte_offset(record.index_offset * index_size);
        auto const count = static_cast<GLsizei>(record.index_count);
        // Indices are relative to their chunk, and the draw call adds the vertex offset itself.
        // With streams left at vertex 40 and an offset of 40, index 0 would read vertex 80.
        if (basecall != no_base_vertex && m_streamsbase != 0)
        {
            bind_streams(0);
        }
        if (basecall == range_base_vertex)
        {
            m_vao->bind();
            glDrawRangeElementsBaseVertex(type, 0, static_cast<GLuint>(record.vertex_count), count, GL_UNSIGNED_INT,
                                          indices, static_cast<GLint>(record.vertex_offset));
        }
        else if (basecall == oes_base_vertex)
        {
            m_vao->bind();
            glDrawElementsBaseVertexOES(type, count, GL_UNSIGNED_INT, indices,
                                        static_cast<GLint>(record.vertex_offset));
        }
        else
        {
            // Without a base-vertex call, the attribute pointers move to the chunk's first vertex
            // instead. Consecutive draws of the same chunk keep them.
            if (m_streamsbase != record.vertex_offset)
            {
                bind_streams(record.vertex_offset);
            }
            m_vao->bind();
            glDrawRangeElements(type, 0, static_cast<GLuint>(record.vertex_count), count, GL_UNSIGNED_INT, indices);
        }
    }
    return triangle_count(chunk.type, record.index_count > 0 ? record.index_count : record.vertex_count);
}

// --- legacy vertex buffer bank ---

namespace
{

// What the client arrays of the process are set up for.
struct bound_streams
{
    // No real vertex offset reaches this value, so comparing against it always leads to a new
    // stream setup.
    static constexpr std::size_t unknown_base = std::numeric_limits<std::size_t>::max();

    std::uint32_t buffer{0};
    unsigned int streams{0};
    // the vertex the array pointers stand at; unknown once another buffer is bound
    std::size_t base{unknown_base};
    // The units whose texture coordinate arrays were enabled last, kept so that they can be
    // disabled later without the caller naming them.
    texture_units units;
};

// One record serves all banks of this kind, because client array state belongs to the GL context
// and not to a bank.
bound_streams& bound()
{
    static bound_streams record;
    return record;
}

} // namespace

// Makes no GL calls: it only forgets, so that the next draw binds its buffers and sets its
// pointers again. This is needed after other code has changed those bindings. The unit list stays,
// because those arrays may still be enabled.
void opengl_vbogeometrybank::reset()
{
    bound().buffer = 0;
    bound().streams = 0;
    bound().base = bound_streams::unknown_base;
}

opengl_vbogeometrybank::~opengl_vbogeometrybank()
{
    release();
}

void opengl_vbogeometrybank::on_chunk_created(geometry_handle)
{
    m_chunkrecords.emplace_back();
    release();
}

void opengl_vbogeometrybank::on_chunk_replaced(geometry_handle chunk)
{
    auto& record = m_chunkrecords[chunk.chunk - 1];
    record.is_good = false;
    if (record.vertex_count != this->chunk(chunk).vertices.size())
    {
        release();
    }
}

void opengl_vbogeometrybank::setup()
{
    if (m_vertexbuffer != 0 || m_chunks.empty() || m_chunkrecords.empty())
    {
        return;
    }
    auto const [vertices, indices] = lay_out(m_chunks, m_chunkrecords);
    if (vertices == 0)
    {
        return;
    }
    // An index buffer name may be left from an attempt that got no vertex buffer name; it is then
    // used again.
    if (indices > 0 && m_indexbuffer == 0)
    {
        glGenBuffers(1, &m_indexbuffer);
        if (m_indexbuffer == 0)
        {
            return;
        }
    }
    glGenBuffers(1, &m_vertexbuffer);
    if (m_vertexbuffer == 0)
    {
        return;
    }
    // Binds 0 when the bank has no indices, which clears the index buffer of another bank.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_indexbuffer);
    glBindBuffer(GL_ARRAY_BUFFER, m_vertexbuffer);
    // The bindings just changed, so the shared record has to follow, or the next draw of another
    // bank would trust a buffer that is no longer bound.
    bound().buffer = m_vertexbuffer;
    bound().streams = 0;
    bound().base = bound_streams::unknown_base;
    if (indices > 0)
    {
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices * index_size), nullptr, GL_STATIC_DRAW);
        if (out_of_memory("index buffer"))
        {
            // Going back to no buffers makes draw_chunk return 0 this time and lets the next draw
            // try the setup again.
            release();
            return;
        }
    }
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices * vertex_size), nullptr, GL_STATIC_DRAW);
    if (out_of_memory("buffer"))
    {
        release();
        return;
    }
    // This bank has no branch for the OES call, so that case falls back to moving the pointers.
    m_basevertexcall = offered_base_vertex_call() == range_base_vertex ? range_base_vertex : no_base_vertex;
}

// The pointers refer to the buffer bound to GL_ARRAY_BUFFER at this moment, so the bank's own
// buffer must be bound first. Streams that were not asked for are disabled, because an array left
// enabled by an earlier draw would still be read.
void opengl_vbogeometrybank::bind_streams(texture_units const& units, unsigned int streams, std::size_t first_vertex)
{
    auto const base = first_vertex * vertex_size;
    if ((streams & stream::position) != 0)
    {
        glVertexPointer(3, GL_FLOAT, vertex_size, byte_offset(base));
        glEnableClientState(GL_VERTEX_ARRAY);
    }
    else
    {
        glDisableClientState(GL_VERTEX_ARRAY);
    }
    if ((streams & stream::normal) != 0)
    {
        glNormalPointer(GL_FLOAT, vertex_size, byte_offset(base + 12));
        glEnableClientState(GL_NORMAL_ARRAY);
    }
    else
    {
        glDisableClientState(GL_NORMAL_ARRAY);
    }
    if ((streams & stream::color) != 0)
    {
        // Colour shares its three floats with the normal, hence the same offset of 12. What they
        // mean depends on the streams the caller asks for.
        glColorPointer(3, GL_FLOAT, vertex_size, byte_offset(base + 12));
        glEnableClientState(GL_COLOR_ARRAY);
    }
    else
    {
        glDisableClientState(GL_COLOR_ARRAY);
    }
    if ((streams & stream::texture) != 0)
    {
        for (auto const unit : units)
        {
            glClientActiveTexture(GL_TEXTURE0 + unit);
            glTexCoordPointer(2, GL_FLOAT, vertex_size, byte_offset(base + 24));
            glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        }
        bound().units = units;
    }
    else
    {
        // Goes through the recorded units instead of the given ones, because those are the ones
        // that were enabled.
        for (auto const unit : bound().units)
        {
            glClientActiveTexture(GL_TEXTURE0 + unit);
            glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        }
        bound().units.clear();
    }
    bound().streams = streams;
    bound().base = first_vertex;
}

void opengl_vbogeometrybank::release()
{
    if (m_indexbuffer != 0)
    {
        glDeleteBuffers(1, &m_indexbuffer);
        m_indexbuffer = 0;
    }
    if (m_vertexbuffer == 0)
    {
        return;
    }
    glDeleteBuffers(1, &m_vertexbuffer);
    // GL may hand out a deleted buffer name again. A record still holding it would take a new
    // buffer for the bound one and skip the binding, so it is cleared along with the arrays that
    // pointed into the buffer.
    if (bound().buffer == m_vertexbuffer)
    {
        bound().buffer = 0;
        bound().base = bound_streams::unknown_base;
        glDisableClientState(GL_VERTEX_ARRAY);
        glDisableClientState(GL_NORMAL_ARRAY);
        glDisableClientState(GL_COLOR_ARRAY);
        for (auto const unit : bound().units)
        {
            glClientActiveTexture(GL_TEXTURE0 + unit);
            glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        }
        bound().streams = 0;
        bound().units.clear();
    }
    m_vertexbuffer = 0;
}

std::size_t opengl_vbogeometrybank::draw_chunk(geometry_handle handle, texture_units const& units,
                                               unsigned int streams)
{
    setup();
    auto& record = m_chunkrecords[handle.chunk - 1];
    // a bank whose buffers could not be made draws nothing until a later setup succeeds
    if (record.vertex_count == 0 || m_vertexbuffer == 0)
    {
        return 0;
    }
    // Only the vertex buffer is tracked, so both buffers are always bound as a pair. Pointers set
    // for another buffer are useless here, which is why the base becomes unknown.
    if (bound().buffer != m_vertexbuffer)
    {
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_indexbuffer);
        glBindBuffer(GL_ARRAY_BUFFER, m_vertexbuffer);
        bound().buffer = m_vertexbuffer;
        bound().streams = 0;
        bound().base = bound_streams::unknown_base;
    }
    auto const& chunk = this->chunk(handle);
    if (!record.is_good)
    {
        if (record.index_count > 0)
        {
            glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLintptr>(record.index_offset * index_size),
                            static_cast<GLsizeiptr>(record.index_count * index_size), chunk.indices.data());
        }
        glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(record.vertex_offset * vertex_size),
                        static_cast<GLsizeiptr>(record.vertex_count * vertex_size), chunk.vertices.data());
        record.is_good = true;
    }
    auto const type = static_cast<GLenum>(chunk.type);
    auto const basecall = base_vertex_draws_allowed ? m_basevertexcall : no_base_vertex;
    // the vertex the streams must stand at for this draw
    std::size_t const base = record.index_count > 0 && basecall == no_base_vertex ? record.vertex_offset : 0;
    // An indexed chunk at vertex 100 needs base 100 without a base-vertex call and base 0 with
    // one. Unindexed chunks use base 0 and pass 100 as the first vertex.
    if (streams != bound().streams || base != bound().base)
    {
        bind_streams(units, streams, base);
    }
    if (record.index_count == 0)
    {
        glDrawArrays(type, static_cast<GLint>(record.vertex_offset), static_cast<GLsizei>(record.vertex_count));
    }
    else if (basecall == range_base_vertex)
    {
        glDrawRangeElementsBaseVertex(type, 0, static_cast<GLuint>(record.vertex_count),
                                      static_cast<GLsizei>(record.index_count), GL_UNSIGNED_INT,
                                      byte_offset(record.index_offset * index_size),
                                      static_cast<GLint>(record.vertex_offset));
    }
    else
    {
        glDrawRangeElements(type, 0, static_cast<GLuint>(record.vertex_count),
                            static_cast<GLsizei>(record.index_count), GL_UNSIGNED_INT,
                            byte_offset(record.index_offset * index_size));
    }
    return triangle_count(chunk.type, record.index_count > 0 ? record.index_count : record.vertex_count);
}

// --- legacy display-list bank ---

opengl_dlgeometrybank::~opengl_dlgeometrybank()
{
    for (auto& record : m_chunkrecords)
    {
        delete_list(record);
    }
}

void opengl_dlgeometrybank::on_chunk_created(geometry_handle)
{
    m_chunkrecords.emplace_back();
}

void opengl_dlgeometrybank::on_chunk_replaced(geometry_handle chunk)
{
    auto& record = m_chunkrecords[chunk.chunk - 1];
    // The list holds a copy of the old vertices, so it has to go; the next draw compiles the new
    // ones.
    delete_list(record);
    record.streams = 0;
}

// Frees the lists but keeps the records, which must stay parallel to the chunks. Each list is
// compiled again when its chunk is next drawn.
void opengl_dlgeometrybank::release_buffers()
{
    for (auto& record : m_chunkrecords)
    {
        delete_list(record);
        record.streams = 0;
    }
}

void opengl_dlgeometrybank::delete_list(chunk_record& record)
{
    if (record.list != 0)
    {
        glDeleteLists(record.list, 1);
        record.list = 0;
    }
}

std::size_t opengl_dlgeometrybank::draw_chunk(geometry_handle handle, texture_units const& units,
                                              unsigned int streams)
{
    auto& record = m_chunkrecords[handle.chunk - 1];
    // A list has its streams baked in, so a draw with other streams needs a new one. A chunk drawn
    // in turns with two stream sets is compiled anew each time.
    if (record.streams != streams)
    {
        delete_list(record);
        record.streams = 0;
        record.triangles = 0;
    }
    if (record.list == 0)
    {
        auto const& chunk = this->chunk(handle);
        record.streams = streams;
        record.list = glGenLists(1);
        // Without a list name nothing is drawn, and the next draw tries again because the list is
        // still 0.
        if (record.list == 0)
        {
            return 0;
        }
        // GL_COMPILE only records; the drawing itself happens in glCallList below, also on this
        // first pass.
        glNewList(record.list, GL_COMPILE);
        glBegin(static_cast<GLenum>(chunk.type));
        auto const emit = [&](basic_vertex const& vertex) {
            // Normal and colour share one field, so only one of them is sent, and the normal wins
            // when both are asked for.
            if ((streams & stream::normal) != 0)
            {
                glNormal3fv(&vertex.normal.x);
            }
            else if ((streams & stream::color) != 0)
            {
                opengl_color_cache::set_rgb(vertex.normal);
            }
            if ((streams & stream::texture) != 0)
            {
                for (auto const unit : units)
                {
                    glMultiTexCoord2fv(GL_TEXTURE0 + unit, &vertex.texture.x);
                }
            }
            // The position has to come last: glVertex completes the vertex with the normal, colour
            // and texture coordinates current at that moment.
            if ((streams & stream::position) != 0)
            {
                glVertex3fv(&vertex.position.x);
            }
        };
        if (!chunk.indices.empty())
        {
            for (auto const index : chunk.indices)
            {
                // An index beyond the vertex list is skipped, as reading it would run past the end
                // of the vector.
                if (index < chunk.vertices.size())
                {
                    emit(chunk.vertices[index]);
                }
            }
        }
        else
        {
            for (auto const& vertex : chunk.vertices)
            {
                emit(vertex);
            }
        }
        glEnd();
        glEndList();
        // a list compiled anew counts its triangles once, whatever a release or a replace left in the record
        record.triangles =
            triangle_count(chunk.type, chunk.indices.empty() ? chunk.vertices.size() : chunk.indices.size());
    }
    glCallList(record.list);
    return record.triangles;
}

} // namespace gfx

void opengl_color_cache::set(glm::vec4 const& color)
{
    // Skipping is limited to usevbo. A display list replays its recorded colours without updating
    // s_color, so an equal value would not prove that GL still has that colour. An empty s_color
    // means that nothing is known yet, and the call goes through.
    if (Global.usevbo && s_color && *s_color == color)
    {
        return;
    }
    s_color = color;
    glColor4fv(&color.x);
}
