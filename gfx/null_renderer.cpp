/*
 * Keeps geometry and materials in memory for callers that need handles but no picture. Geometry
 * calls pass through to one geometry bank manager, whose banks made here are
 * gfx::null_geometrybank objects, and a returned handle is later the key for reading the same
 * chunk back. Materials are bare records numbered in the order of the requests. Shader and texture
 * requests throw, so code that runs on this renderer has to do without them.
 */
#include "gfx/null_renderer.h"

#include <stdexcept>

gfx::geometry_handle null_renderer::create_geometry_bank()
{
    // A bank has to exist before chunks are inserted: the handle returned here is the bank
    // argument of both insert methods.
    return m_geometry.register_bank(std::make_unique<gfx::null_geometrybank>());
}

gfx::geometry_handle null_renderer::insert_geometry(gfx::vertex_array& vertices, gfx::userdata_array& userdata,
                                                    gfx::geometry_handle bank, int type)
{
    // Tangents are worked out in place, in the caller's vertices, before the chunk is made from
    // them. The empty braces stand for the index list: this geometry has none.
    gfx::calculate_tangents(vertices, {}, type);
    return m_geometry.create_chunk(vertices, userdata, bank, type);
}

gfx::geometry_handle null_renderer::insert_indexed_geometry(gfx::index_array& indices, gfx::vertex_array& vertices,
                                                            gfx::userdata_array& userdata, gfx::geometry_handle bank,
                                                            int type)
{
    // Indexed vertices go on as they come, without a tangent calculation, so tangents must already
    // be in them.
    return m_geometry.create_indexed_chunk(indices, vertices, userdata, bank, type);
}

bool null_renderer::replace_geometry(gfx::vertex_array& vertices, gfx::userdata_array& userdata,
                                     gfx::geometry_handle chunk, int type, std::size_t offset)
{
    // The type serves the tangent calculation alone; the replace call works on the chunk without
    // it.
    gfx::calculate_tangents(vertices, {}, type);
    return m_geometry.replace(vertices, userdata, chunk, offset);
}

bool null_renderer::append_geometry(gfx::vertex_array& vertices, gfx::userdata_array& userdata,
                                    gfx::geometry_handle chunk, int type)
{
    gfx::calculate_tangents(vertices, {}, type);
    return m_geometry.append(vertices, userdata, chunk);
}

gfx::index_array const& null_renderer::geometry_indices(gfx::geometry_handle chunk) const
{
    return m_geometry.indices(chunk);
}

gfx::vertex_array const& null_renderer::geometry_vertices(gfx::geometry_handle chunk) const
{
    return m_geometry.vertices(chunk);
}

gfx::userdata_array const& null_renderer::geometry_userdata(gfx::geometry_handle chunk) const
{
    return m_geometry.userdata(chunk);
}

material_handle null_renderer::fetch_material(std::string const& name, bool)
{
    // No file is read and finalize is not called, so the material stays not ready and load_now has
    // no effect. The handle is the count after the insertion: the first material gets 1, which
    // leaves 0 free for the null handle.
    auto material = std::make_shared<opengl_material>();
    material->set_name(name);
    m_materials.push_back(std::move(material));
    return static_cast<material_handle>(m_materials.size());
}

IMaterial const& null_renderer::material(material_handle material) const
{
    // handle n is element n - 1; at() throws std::out_of_range for 0 and anything beyond the count
    return *m_materials.at(static_cast<std::size_t>(material) - 1);
}

std::shared_ptr<gl::program> null_renderer::fetch_shader(std::string const&)
{
    throw std::runtime_error("not impl");
}

texture_handle null_renderer::fetch_texture(std::string const&, bool, int)
{
    throw std::runtime_error("not impl");
}

ITexture& null_renderer::texture(texture_handle)
{
    throw std::runtime_error("not impl");
}

ITexture const& null_renderer::texture_const(texture_handle) const
{
    throw std::runtime_error("not impl");
}

void null_renderer::request_control_pick(control_pick_callback callback)
{
    // the pick never resolves: the callback goes without being called
    callback = nullptr;
}

void null_renderer::request_node_pick(node_pick_callback callback)
{
    callback = nullptr;
}
