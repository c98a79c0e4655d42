#pragma once

// Vertex arrays: a GL vertex array object, or, where such objects cannot serve (they are not shared between the
// contexts of several windows), a recorded list of attributes that each bind replays.

#include <cstdint>
#include <vector>

namespace gl
{

class buffer;

class vao
{
public:
    // One attribute as setup_attrib describes it. The buffer is owned elsewhere and outlives the array.
    struct attribute
    {
        buffer const* source;
        std::uint32_t index;
        int components;
        std::uint32_t type;
        int stride;
        int offset;
    };

    // Whether arrays are made as vertex array objects; true at start. The settings reader turns it off when a window
    // besides the main one is configured. Arrays keep the way they were made in.
    static bool use_vertex_array_objects;

    // glGenVertexArrays, or in emulation nothing but an empty list
    vao();
    // with an object: unbind, then glDeleteVertexArrays; in emulation the thread's current entry is cleared when it
    // is this array
    ~vao();
    vao(vao const&) = delete;
    vao& operator=(vao const&) = delete;

    // cached: glBindVertexArray, or in emulation the recorded attributes and element buffer set up again
    void bind();
    // describes attribute `index` as read from the buffer; in emulation index 0 starts a new description, and the
    // indices are expected in the order 0, 1, 2, ...
    void setup_attrib(buffer const& source, std::uint32_t index, int components, std::uint32_t type, int stride,
                      int offset);
    // the element buffer of the array
    void setup_ebo(buffer const& elements);

    // Clears the thread's current entry; glBindVertexArray (0), or in emulation the attributes 0 to 3 disabled.
    static void unbind();

    std::uint32_t id() const { return m_id; }
    std::vector<attribute> const& attributes() const { return m_attributes; }

private:
    // true for an array made as a vertex array object
    bool is_object() const { return m_id != 0; }

    std::uint32_t m_id{0};
    buffer const* m_ebo{nullptr};
    std::vector<attribute> m_attributes;
};

// Turns vertex array objects off for arrays made from now on; true when they were on until now. The settings
// reader calls it through its hook.
bool disable_vertex_array_objects();

} // namespace gl
