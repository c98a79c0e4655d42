#pragma once

// The OpenGL geometry banks: where the chunks of a bank live on the graphics card and how one chunk is drawn.
//
// - opengl33_vaogeometrybank (OpenGL 3.3 / ES 3.0): one vertex array over one vertex buffer and one index buffer
//   that hold every chunk of the bank. The vertex buffer holds the 48-byte vertices of all chunks back to back and,
//   when any chunk has userdata, the 16-byte userdata records after them (from total vertices x 48 on, numbered as
//   the vertices). Indices stay relative to their chunk's first vertex.
// - opengl_vbogeometrybank (OpenGL 2.1, "usevbo" on): the same buffers without userdata, drawn through the
//   fixed-function client arrays.
// - opengl_dlgeometrybank (OpenGL 2.1, "usevbo" off): one display list per chunk.
//
// All three build their storage lazily, at the draw: adding a chunk throws the bank's storage away and the next draw
// rebuilds it for every chunk; replacing a chunk's data marks that chunk for upload, or rebuilds the bank when its
// vertex count changed. A draw returns the triangles it drew: indices (or vertices) / 3 for triangles, - 2 for a
// strip, 0 for any other primitive.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include <glm/glm.hpp>

#include "gfx/geometry_bank.h"
#include "gfx/gl/buffer.h"
#include "gfx/gl/vao.h"

namespace gfx
{

// The streams a legacy draw feeds; the OpenGL 3.3 bank always feeds all of them.
namespace stream
{
inline constexpr unsigned int none = 0x0;
inline constexpr unsigned int position = 0x1;
inline constexpr unsigned int normal = 0x2;
inline constexpr unsigned int color = 0x4; // the vertex normal read as an RGB colour
inline constexpr unsigned int texture = 0x8;
} // namespace stream

// Triangles drawn by a chunk of the primitive type with that many indices (or vertices, without indices).
std::size_t triangle_count(int type, std::size_t count);

// Whether the banks may use the base-vertex draw calls where the context offers them. Off, every indexed draw
// re-points the streams at its chunk's first vertex instead; tests turn it off to draw through that path.
inline bool base_vertex_draws_allowed = true;

class opengl33_vaogeometrybank : public geometry_bank
{
public:
    struct chunk_record
    {
        std::size_t vertex_offset{0};
        std::size_t vertex_count{0};
        std::size_t index_offset{0};
        std::size_t index_count{0};
        bool has_userdata{false};
        bool is_good{false}; // uploaded
    };

    ~opengl33_vaogeometrybank() override;

private:
    void on_chunk_created(geometry_handle chunk) override;
    void on_chunk_replaced(geometry_handle chunk) override;
    std::size_t draw_chunk(geometry_handle chunk, texture_units const& units, unsigned int streams) override;
    void release_buffers() override;

    // builds the buffers for every chunk when they do not exist
    void setup();
    // points the vertex attributes (userdata included) at the vertex
    void bind_streams(std::size_t first_vertex);

    std::optional<gl::buffer> m_vertexbuffer;
    std::optional<gl::buffer> m_indexbuffer;
    std::optional<gl::vao> m_vao;
    std::vector<chunk_record> m_chunkrecords;
    std::size_t m_vertexcount{0};
    bool m_has_userdata{false};
    // the base-vertex call the context offers, found when the buffers are built
    int m_basevertexcall{0};
    // the vertex the attribute pointers stand at
    std::size_t m_streamsbase{0};
};

class opengl_vbogeometrybank : public geometry_bank
{
public:
    struct chunk_record
    {
        std::size_t vertex_offset{0};
        std::size_t vertex_count{0};
        std::size_t index_offset{0};
        std::size_t index_count{0};
        bool is_good{false}; // uploaded
    };

    ~opengl_vbogeometrybank() override;

    // What the client arrays of the process were last set up for; the legacy renderer forgets the buffer and the
    // streams after every frame, when its drawing state is changed behind the banks' back.
    static void reset();

private:
    void on_chunk_created(geometry_handle chunk) override;
    void on_chunk_replaced(geometry_handle chunk) override;
    std::size_t draw_chunk(geometry_handle chunk, texture_units const& units, unsigned int streams) override;
    void release_buffers() override { release(); }

    void setup();
    // sets the client arrays of the streams at the vertex and records them
    void bind_streams(texture_units const& units, unsigned int streams, std::size_t first_vertex);
    void release();

    std::uint32_t m_vertexbuffer{0};
    std::uint32_t m_indexbuffer{0};
    std::vector<chunk_record> m_chunkrecords;
    int m_basevertexcall{0};
};

class opengl_dlgeometrybank : public geometry_bank
{
public:
    struct chunk_record
    {
        std::uint32_t list{0};
        unsigned int streams{0};
        std::size_t triangles{0};
    };

    ~opengl_dlgeometrybank() override;

private:
    void on_chunk_created(geometry_handle chunk) override;
    void on_chunk_replaced(geometry_handle chunk) override;
    std::size_t draw_chunk(geometry_handle chunk, texture_units const& units, unsigned int streams) override;
    void release_buffers() override;

    void delete_list(chunk_record& record);

    std::vector<chunk_record> m_chunkrecords;
};

} // namespace gfx

// The colour last given to glColor4fv, so that drawing the same colour again issues nothing. The skip holds only
// while "usevbo" is on: display lists compiled meanwhile must hold every colour they use.
class opengl_color_cache
{
public:
    static void set(glm::vec4 const& color);
    static void set_rgb(glm::vec3 const& color) { set(glm::vec4(color, 1.f)); }
    // for code that set the colour past the cache
    static void reset() { s_color.reset(); }

private:
    static inline std::optional<glm::vec4> s_color;
};
