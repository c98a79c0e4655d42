#include "gfx/gl/vao.h"

#include <utility>

#include <epoxy/gl.h>

#include "gfx/gl/binding_cache.h"
#include "gfx/gl/buffer.h"

namespace gl
{

bool vao::use_vertex_array_objects = true;

namespace
{

// Emulated arrays set their attributes on the thread's one default array object, made and bound on first use.
void ensure_default_vertex_array(gl_binding_cache& cache)
{
    if (cache.default_vertex_array != 0)
    {
        return;
    }
    glGenVertexArrays(1, &cache.default_vertex_array);
    glBindVertexArray(cache.default_vertex_array);
    // a new array object holds no element buffer
    cache.buffers[static_cast<std::size_t>(buffer_target::element_array)] = 0;
}

// The highest attribute index an emulated bind disables when fewer attributes are recorded, and that of the unbind.
constexpr std::uint32_t last_disabled_by_bind = 4;
constexpr std::uint32_t last_disabled_by_unbind = 3;

// Points the attribute at its buffer and enables it.
void describe(vao::attribute const& item)
{
    item.source->bind(buffer_target::array);
    glVertexAttribPointer(item.index, item.components, item.type, GL_FALSE, item.stride,
                          reinterpret_cast<void const*>(static_cast<std::intptr_t>(item.offset)));
    glEnableVertexAttribArray(item.index);
}

} // namespace

vao::vao()
{
    if (use_vertex_array_objects)
    {
        glGenVertexArrays(1, &m_id);
    }
}

vao::~vao()
{
    if (is_object())
    {
        unbind();
        glDeleteVertexArrays(1, &m_id);
        return;
    }
    gl_binding_cache::forget(gl_binding_cache::current().vertex_array, this);
}

void vao::bind()
{
    auto& cache = gl_binding_cache::current();
    if (!gl_binding_cache::take(cache.vertex_array, this))
    {
        return;
    }
    if (is_object())
    {
        glBindVertexArray(m_id);
        // the element-array binding belongs to the array object: the cache knows it only for an array whose element
        // buffer was set through it
        cache.buffers[static_cast<std::size_t>(buffer_target::element_array)] =
            m_ebo != nullptr ? m_ebo->id() : gl_binding_cache::unknown_buffer;
        return;
    }
    ensure_default_vertex_array(cache);
    for (auto const& item : m_attributes)
    {
        describe(item);
    }
    for (auto index = static_cast<std::uint32_t>(m_attributes.size()); index <= last_disabled_by_bind; ++index)
    {
        glDisableVertexAttribArray(index);
    }
    if (m_ebo != nullptr)
    {
        m_ebo->bind(buffer_target::element_array);
    }
    else
    {
        buffer::unbind(buffer_target::element_array);
    }
}

void vao::setup_attrib(buffer const& source, std::uint32_t index, int components, std::uint32_t type, int stride,
                       int offset)
{
    attribute const item{&source, index, components, type, stride, offset};
    if (is_object())
    {
        bind();
        describe(item);
        return;
    }
    if (index == 0)
    {
        m_attributes.clear();
    }
    m_attributes.push_back(item);
    auto& cache = gl_binding_cache::current();
    cache.vertex_array = nullptr;
}

void vao::setup_ebo(buffer const& elements)
{
    if (is_object())
    {
        // bound with the element buffer it holds until now, so that the cache knows what the object holds
        bind();
        m_ebo = &elements;
        elements.bind(buffer_target::element_array);
        return;
    }
    m_ebo = &elements;
    gl_binding_cache::current().vertex_array = nullptr;
}

void vao::unbind()
{
    auto& cache = gl_binding_cache::current();
    cache.vertex_array = nullptr;
    if (use_vertex_array_objects)
    {
        glBindVertexArray(0);
        cache.buffers[static_cast<std::size_t>(buffer_target::element_array)] = gl_binding_cache::unknown_buffer;
        return;
    }
    ensure_default_vertex_array(cache);
    for (std::uint32_t index = 0; index <= last_disabled_by_unbind; ++index)
    {
        glDisableVertexAttribArray(index);
    }
}

bool disable_vertex_array_objects()
{
    return std::exchange(vao::use_vertex_array_objects, false);
}

} // namespace gl
