/*
 * Builds static geometry as plain lists of triangle corners or segment ends, read from scenery
 * text, a model's chunk or the region cache. Text geometry is turned and moved by the placement
 * context, which also gives the centre that cutting and merging work from. The lists stay on the
 * node until they are handed to a renderer relative to the node's origin, which empties them.
 * Measuring, merging, cutting and writing to the cache all read the lists, so they have to come
 * before that step.
 */
#include "scene/shape.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <span>
#include <string>
#include <utility>

#include <glm/geometric.hpp>

#include "core/log.h"
#include "core/parser.h"
#include "core/utilities.h"
#include "gfx/renderer.h"
#include "model/model3d.h"
#include "scene/cache_stream.h"
#include "scene/scratch_data.h"

namespace scene
{

namespace
{

constexpr char const* delimiters = "\n\r\t ;";

// a triangle may reach this far past the 1000 m square of its centre before it is cut
constexpr double split_slack = 200.0;
constexpr double square_size = 1000.0;

// True when the cross product of two edges is exactly zero, as with repeated corners or corners on
// one line: (0,0,0), (1,0,0), (2,0,0). The comparison has no tolerance, so a very thin triangle
// still passes.
bool degenerate(glm::dvec3 const& A, glm::dvec3 const& B, glm::dvec3 const& C)
{
    glm::dvec3 const normal = glm::cross(B - A, C - A);
    return glm::dot(normal, normal) == 0.0;
}

// The node's name for a message: Lead and the name in quotes, or nothing for an unnamed node.
std::string named(std::string const& Lead, std::string const& Name)
{
    return Name.empty() ? std::string() : Lead + "\"" + Name + "\"";
}

// Brings three numbers on a 0 to 255 scale to 0 to 1, so 51 becomes 0.2; alpha is fixed at 1.
// Nothing is clamped here.
glm::vec4 colour_from_text(cParser& Input)
{
    float red = 0.f;
    float green = 0.f;
    float blue = 0.f;
    Input.fetchTokens(3, true, delimiters);
    Input.takeFloat(red).takeFloat(green).takeFloat(blue);
    return {red / 255.f, green / 255.f, blue / 255.f, 1.f};
}

// An empty list gives 0, not the -1 that marks a radius as not computed. Distances are taken in
// double and narrowed only at the end.
float largest_distance(std::vector<world_vertex> const& Vertices, glm::dvec3 const& Center)
{
    double largest = 0.0;
    for (auto const& vertex : Vertices)
    {
        largest = std::max(largest, glm::distance(vertex.position, Center));
    }
    return static_cast<float>(largest);
}

// The centre of a node that takes the other's vertices: both centres weighted by their vertex counts.
glm::dvec3 merged_center(glm::dvec3 const& Center, std::size_t Count, glm::dvec3 const& Other_center,
                         std::size_t Other_count)
{
    // Three vertices centred at x = 0 and six at x = 30 give a share of 6/9 and a centre at x =
    // 20. The two counts must not both be zero, as the division would be 0/0.
    double const share = static_cast<double>(Other_count) / static_cast<double>(Count + Other_count);
    return Center * (1.0 - share) + Other_center * share;
}

// Triangles made from the vertices of a triangle node as they come, by the kind of the node.
class triangle_assembly
{
public:
    // Any kind other than the strip and the fan is read as a plain list.
    triangle_assembly(std::string const& Kind, std::string const& Name, std::vector<world_vertex>& Output)
        : m_kind(Kind == "triangle_strip" ? strip
                 : Kind == "triangle_fan" ? fan
                                          : list),
          m_name(Name), m_output(Output)
    {
    }

    // Takes one vertex at a time and writes only whole triangles. One or two vertices left over at
    // the end stay in the members, so the output is always a multiple of three, as the cache
    // reader requires.
    void feed(world_vertex const& Vertex)
    {
        ++m_count;
        if (m_kind == list)
        {
            // every three vertices a triangle
            switch (m_count % 3)
            {
            case 1:
                m_a = Vertex;
                break;
            case 2:
                m_b = Vertex;
                break;
            default:
                append(m_a, m_b, Vertex);
                break;
            }
            return;
        }
        if (m_count == 1)
        {
            m_a = Vertex;
            return;
        }
        if (m_count == 2)
        {
            m_b = Vertex;
            return;
        }
        if (m_kind == strip)
        {
            // every other triangle of a strip is turned the other way, so that all face the same side; a dropped
            // triangle still counts its place in the alternation
            bool const kept = (m_count % 2 == 1) ? append(m_a, m_b, Vertex) : append(m_b, m_a, Vertex);
            // The pair moves on only after a kept triangle; after a dropped one the next vertex is
            // tried against the same pair. Vertices 1 2 3 4 give (1, 2, 3) and then (3, 2, 4).
            if (kept)
            {
                m_a = m_b;
                m_b = Vertex;
            }
            return;
        }
        // The first vertex stays the hub and only the rim corner moves on, so vertices 1 2 3 4
        // give (1, 2, 3) and (1, 3, 4). A dropped vertex leaves the rim corner where it was.
        if (append(m_a, m_b, Vertex))
        {
            m_b = Vertex;
        }
    }

private:
    enum kind
    {
        list,
        strip,
        fan
    };

    // The return value tells strips and fans whether to move on. The message names the corners m_a
    // and m_b in the order they are held, even where a strip passed them swapped.
    bool append(world_vertex const& A, world_vertex const& B, world_vertex const& C)
    {
        if (degenerate(A.position, B.position, C.position))
        {
            write_error_log("Bad geometry: degenerate triangle encountered" + named(" in node ", m_name) +
                            " (vertices: " + location_to_string(m_a.position) + " + " +
                            location_to_string(m_b.position) + " + " + location_to_string(C.position) + ")");
            return false;
        }
        m_output.push_back(A);
        m_output.push_back(B);
        m_output.push_back(C);
        return true;
    }

    kind m_kind;
    // This and the output are references, so the name and the vertex list must outlive the
    // assembly.
    std::string const& m_name;
    std::vector<world_vertex>& m_output;
    // The two corners waiting for the next vertex: the start of the current triangle in a list,
    // the last edge in a strip, the hub and the last rim corner in a fan.
    world_vertex m_a;
    world_vertex m_b;
    // Counts each vertex fed, including those whose triangle was dropped.
    int m_count{0};
};

// Rotates a vector by three angles whose cosines and sines the caller works out once for the whole
// list. With 90 degrees about y alone, (1, 0, 0) becomes (0, 0, -1), the same sense of turn as
// scratch_data::transform.
template <typename Vector, typename Scalar>
Vector turned(Vector const& V, glm::vec<3, Scalar> const& Cosines, glm::vec<3, Scalar> const& Sines)
{
    // about z, then about x, then about y
    Scalar const x1 = V.x * Cosines.z - V.y * Sines.z;
    Scalar const y1 = V.x * Sines.z + V.y * Cosines.z;
    // Each axis needs both of its inputs as the previous step left them, hence the separate names
    // instead of changing V in place.
    Scalar const y2 = y1 * Cosines.x - V.z * Sines.x;
    Scalar const z1 = y1 * Sines.x + V.z * Cosines.x;
    Scalar const x2 = x1 * Cosines.y + z1 * Sines.y;
    Scalar const z2 = z1 * Cosines.y - x1 * Sines.y;
    return {x2, y2, z2};
}

// The chunk of a node's vertices relative to its origin, handed to the renderer; the world copy goes. Without a
// renderer there is nothing to hand them to, and they stay.
gfx::geometry_handle upload(std::vector<world_vertex>& Vertices, gfx::userdata_array Userdata, glm::dvec3 const& Origin,
                            gfx::geometry_handle Bank, int Type)
{
    if (!current_renderer)
    {
        return gfx::null_handle;
    }
    gfx::vertex_array local(Vertices.size());
    for (std::size_t n = 0; n < Vertices.size(); ++n)
    {
        local[n].from_world(Vertices[n], Origin);
    }
    // Userdata goes along only with exactly one record for each vertex; otherwise the chunk is
    // inserted without it.
    if (Userdata.size() != local.size())
    {
        Userdata.clear();
    }
    gfx::geometry_handle const chunk = current_renderer->insert_geometry(local, Userdata, Bank, Type);
    // The swap with an empty vector releases the memory, which clear() alone need not do.
    std::vector<world_vertex>().swap(Vertices);
    return chunk;
}

// The fields a cache record of either kind begins with: name, area, ranges and visibility.
template <typename Node>
void put_head(Node const& Record, cache_writer& Output)
{
    // The order here must match take_head field for field, since the readers take the values in
    // sequence.
    Output.put_string(Record.name);
    Record.area.serialize(Output);
    Output.put(Record.range_squared_min);
    Output.put(Record.range_squared_max);
    Output.put_bool(Record.visible);
}

// The counterpart of put_head. What names the kind of record in the calls that read it.
template <typename Node>
void take_head(Node& Record, cache_reader& Input, char const* What)
{
    Record.name = Input.take_string(What);
    Record.area.deserialize(Input);
    Record.range_squared_min = Input.take<double>(What);
    Record.range_squared_max = Input.take<double>(What);
    Record.visible = Input.take_bool(What);
}

// The fields it ends with: the colours, the origin and the vertices, counted.
template <typename Node>
void put_tail(Node const& Record, cache_writer& Output, std::span<gfx::vertex_userdata const> Userdata)
{
    Output.put_colour(Record.lighting.diffuse);
    Output.put_colour(Record.lighting.ambient);
    Output.put_colour(Record.lighting.specular);
    Output.put_dvec3(Record.origin);
    // The count comes just before the vertices, because take_tail needs it to know how many to
    // read.
    Output.put_u32(static_cast<std::uint32_t>(Record.vertices.size()));
    Output.put_vertices(Record.vertices, Record.origin, Userdata);
}

// Primitive is the number of vertices of a triangle or a segment; a count that is no whole number of them is damage.
template <typename Node>
void take_tail(Node& Record, cache_reader& Input, char const* What, std::uint32_t Primitive, bool With_userdata,
               std::vector<gfx::vertex_userdata>& Userdata)
{
    Record.lighting.diffuse = Input.take_colour(What);
    Record.lighting.ambient = Input.take_colour(What);
    Record.lighting.specular = Input.take_colour(What);
    Record.origin = Input.take_dvec3(What);
    // The size of one vertex record depends on the userdata flag, so the caller must have read
    // that flag before the tail.
    std::uint32_t const count =
        Input.take_count(cached_vertex_size + (With_userdata ? cached_userdata_size : 0), "vertices");
    // For triangles a count of 10 leaves a remainder of 1 and is refused, while 9 passes, and so
    // does 0.
    if (count % Primitive != 0)
    {
        throw cache_damaged(std::string(What) + " of " + std::to_string(count) + " vertices");
    }
    Input.take_vertices(count, Record.origin, With_userdata, Record.vertices, Userdata);
}

} // namespace

// T runs from 0 at A to 1 at B. Positions are blended in double because they are world
// coordinates; normals and texture coordinates are single precision throughout.
world_vertex interpolate(world_vertex const& A, world_vertex const& B, double T)
{
    float const t = static_cast<float>(T);
    return {A.position * (1.0 - T) + B.position * T, A.normal * (1.f - t) + B.normal * t,
            A.texture * (1.f - t) + B.texture * t};
}

// The colours are compared exactly, with no tolerance; both merge methods depend on this to tell
// whether two nodes look alike.
bool lighting_data::operator==(lighting_data const& Other) const
{
    return diffuse == Other.diffuse && ambient == Other.ambient && specular == Other.specular;
}

// Turns the vertices about the zero point first and only then adds the innermost origin; the other
// order would swing the geometry around the world's zero. With 90 degrees about y and an origin of
// (100, 0, 0), the vertex (1, 0, 0) ends at (100, 0, -1). Unlike scratch_data::transform, all
// three angles count here.
void place_text_geometry(std::vector<world_vertex>& Vertices, bounding_area& Area, scratch_data const& Context,
                         bool Turn_normals)
{
    glm::vec3 const angles = Context.rotation;
    if (angles.x != 0.f || angles.y != 0.f || angles.z != 0.f)
    {
        glm::vec3 const radians = angles * 0.017453292f;
        glm::dvec3 const cosines{std::cos(double(radians.x)), std::cos(double(radians.y)), std::cos(double(radians.z))};
        glm::dvec3 const sines{std::sin(double(radians.x)), std::sin(double(radians.y)), std::sin(double(radians.z))};
        glm::vec3 const cosines_single{std::cos(radians.x), std::cos(radians.y), std::cos(radians.z)};
        glm::vec3 const sines_single{std::sin(radians.x), std::sin(radians.y), std::sin(radians.z)};
        for (auto& vertex : Vertices)
        {
            vertex.position = turned(vertex.position, cosines, sines);
            // Lines are placed with this off, as their text gives no normals.
            if (Turn_normals)
            {
                vertex.normal = turned(vertex.normal, cosines_single, sines_single);
            }
        }
    }
    glm::dvec3 const origin = Context.origin();
    if (origin != glm::dvec3(0.0))
    {
        for (auto& vertex : Vertices)
        {
            vertex.position += origin;
        }
    }
    // Without this an empty list would divide by zero below.
    if (Vertices.empty())
    {
        return;
    }
    // The sum starts from the centre already stored, so the result is the mean of the vertices
    // only for a node whose centre is still zero, as it is in a new one.
    glm::dvec3 sum = Area.center;
    for (auto const& vertex : Vertices)
    {
        sum += vertex.position;
    }
    Area.center = sum / static_cast<double>(Vertices.size());
}

// --- shape_node -----------------------------------------------------------------------------------------------

void shape_node::import(cParser& Input, node_data const& Nodedata)
{
    name = Nodedata.name;
    range_squared_min = Nodedata.squared_range_min();
    range_squared_max = Nodedata.squared_range_max();

    std::string word = Input.readString(true, delimiters);
    // The material block is optional. When it is there, the word after "endmaterial" is the
    // material's name; otherwise the word already read is.
    if (word == "material")
    {
        // Words other than the three colour keywords are passed over one by one, and an empty
        // word, the end of the text, also ends the block.
        for (word = Input.readString(true, delimiters); !word.empty() && word != "endmaterial";
             word = Input.readString(true, delimiters))
        {
            if (word == "ambient:")
            {
                lighting.ambient = colour_from_text(Input);
            }
            else if (word == "diffuse:")
            {
                lighting.diffuse = colour_from_text(Input);
            }
            else if (word == "specular:")
            {
                lighting.specular = colour_from_text(Input);
            }
        }
        word = Input.readString(true, delimiters);
    }
    replace_slashes(word);
    // Without a renderer the shape gets no material, but its triangles are still read.
    material = current_renderer ? current_renderer->fetch_material(word, true) : null_material_handle;

    // the first texture of the material may clamp the texture coordinates and make the shape translucent
    bool clamp_u = false;
    bool clamp_v = false;
    if (material != null_material_handle)
    {
        texture_handle const texture = current_renderer->material(material).texture(0);
        if (texture != null_texture_handle)
        {
            ITexture const& image = current_renderer->texture_const(texture);
            clamp_u = contains_char(image.traits(), 's');
            clamp_v = contains_char(image.traits(), 't');
            // Both signs are needed: an alpha channel alone, without '@' in the texture's name,
            // leaves the shape opaque.
            translucent = contains_char(image.name(), '@') && image.has_alpha();
        }
    }

    triangle_assembly triangles(Nodedata.type, name, vertices);
    // A vertex is eight numbers: position, normal and texture coordinates.
    while (Input.fetchTokens(8, false, delimiters))
    {
        world_vertex vertex;
        Input.takeDouble(vertex.position.x).takeDouble(vertex.position.y).takeDouble(vertex.position.z);
        Input.takeFloat(vertex.normal.x).takeFloat(vertex.normal.y).takeFloat(vertex.normal.z);
        Input.takeFloat(vertex.texture.x).takeFloat(vertex.texture.y);
        if (clamp_u)
        {
            // Holds the coordinate just inside the texture's edges: 1.0 and 1.2 both become 0.999,
            // and -0.5 becomes 0.001.
            vertex.texture.x = std::clamp(vertex.texture.x, 0.001f, 0.999f);
        }
        if (clamp_v)
        {
            vertex.texture.y = std::clamp(vertex.texture.y, 0.001f, 0.999f);
        }
        triangles.feed(vertex);
        // any word but the closing one separates two vertices; the end of the text ends the node too
        word = Input.readString(true, delimiters);
        if (word.empty() || word == "endtri")
        {
            break;
        }
    }
}

// Copies a sub-model's chunk out of the renderer into a triangle list, using a zero origin, so the
// model's own coordinates serve as world coordinates. Centre and radius are set here because no
// placement step has to follow.
void shape_node::import_submodel(TSubModel const& Submodel)
{
    name = Submodel.name;
    lighting.ambient = Submodel.ambient;
    lighting.diffuse = Submodel.diffuse;
    lighting.specular = Submodel.specular;
    material = Submodel.material;
    // replaceable skins (negative handles) and no material have no opacity to ask for
    translucent =
        material > null_material_handle && current_renderer && current_renderer->material(material).opacity() == 0.f;
    range_squared_max = std::numeric_limits<double>::max();
    // The shape then stays without vertices, and region::insert_shape drops such a shape.
    if (Submodel.geometry == gfx::null_handle || !current_renderer)
    {
        return;
    }

    auto const& chunk_indices = current_renderer->geometry_indices(Submodel.geometry);
    auto const& chunk_vertices = current_renderer->geometry_vertices(Submodel.geometry);
    auto const& chunk_userdata = current_renderer->geometry_userdata(Submodel.geometry);
    // Userdata is taken only when it matches the vertices one to one, so the same index can be
    // used for both lists.
    bool const with_userdata = !chunk_userdata.empty() && chunk_userdata.size() == chunk_vertices.size();
    auto const take = [&](std::size_t Index)
    {
        vertices.push_back(chunk_vertices[Index].to_world(glm::dvec3(0.0)));
        if (with_userdata)
        {
            userdata.push_back(chunk_userdata[Index]);
        }
    };
    // An indexed chunk is unrolled, with a shared vertex copied at each use: indices 0 1 2 2 1 3
    // turn four vertices into six.
    if (!chunk_indices.empty())
    {
        for (auto const index : chunk_indices)
        {
            if (index < chunk_vertices.size())
            {
                take(index);
            }
        }
    }
    else
    {
        // The bound leaves out an incomplete triangle at the end: of 8 vertices, those from 0 and
        // from 3 are taken and the last two are not.
        for (std::size_t first = 0; first + 3 <= chunk_vertices.size(); first += 3)
        {
            if (!degenerate(chunk_vertices[first].position, chunk_vertices[first + 1].position,
                            chunk_vertices[first + 2].position))
            {
                take(first);
                take(first + 1);
                take(first + 2);
            }
        }
    }
    if (vertices.empty())
    {
        return;
    }
    glm::dvec3 sum{0.0};
    for (auto const& vertex : vertices)
    {
        sum += vertex.position;
    }
    area.center = sum / static_cast<double>(vertices.size());
    // A radius of -1 always gives way here, since a distance is never below 0.
    area.radius = std::max(area.radius, largest_distance(vertices, area.center));
}

// Measures on the first call and keeps the result until it is invalidated. It must be asked while
// the vertices are still on the node, because an empty list would be stored as a radius of 0.
float shape_node::radius()
{
    if (area.radius == -1.f)
    {
        area.radius = largest_distance(vertices, area.center);
    }
    return area.radius;
}

// Appends the other node's triangles when material and colours are equal, and otherwise changes
// nothing. Ranges are not compared here: merged_nearby checks them first, while the section's own
// list goes by appearance alone. This node keeps its name, ranges and origin.
bool shape_node::merge(shape_node const& Other)
{
    if (material != Other.material || !(lighting == Other.lighting))
    {
        return false;
    }
    // the lists stay one record a vertex or empty: a side without userdata gets zero records for its vertices
    if (!userdata.empty() || !Other.userdata.empty())
    {
        // Padding to the old vertex count first makes the other's records line up with its
        // vertices. With 3 vertices without userdata and 6 with it, the list grows to 3 empty
        // records, then 9.
        userdata.resize(vertices.size());
        userdata.insert(userdata.end(), Other.userdata.begin(), Other.userdata.end());
        userdata.resize(vertices.size() + Other.vertices.size());
    }
    // This has to come before the insertion, since the weight needs the vertex count from before
    // the merge.
    area.center = merged_center(area.center, vertices.size(), Other.area.center, Other.vertices.size());
    vertices.insert(vertices.end(), Other.vertices.begin(), Other.vertices.end());
    // The radius is only marked as unknown, so a run of merges does not walk the growing list each
    // time.
    invalidate_radius();
    return true;
}

// Cuts a single triangle once, keeps one part here and adds the other to the end of Work. True
// means that a cut was made and either part may need another, so the caller repeats until false
// and then goes on to the added parts.
bool shape_node::split_at_section_border(std::deque<shape_node>& Work)
{
    if (vertices.size() != 3)
    {
        return false;
    }
    // Rounding down, not towards zero, keeps squares west and south of zero right: a centre at x =
    // -250 lies in the square from -1000 to 0.
    double const x0 = std::floor(area.center.x / square_size) * square_size;
    double const z0 = std::floor(area.center.z / square_size) * square_size;
    double const x1 = x0 + square_size;
    double const z1 = z0 + square_size;
    // For the square from 0 to 1000, corners from -200 to 1200 fit, the limits included.
    bool const fits =
        std::all_of(vertices.begin(), vertices.end(),
                    [&](world_vertex const& Vertex)
                    {
                        return Vertex.position.x >= x0 - split_slack && Vertex.position.x <= x1 + split_slack &&
                               Vertex.position.z >= z0 - split_slack && Vertex.position.z <= z1 + split_slack;
                    });
    if (fits)
    {
        return false;
    }

    // the edge that crosses a border of the square the most, judged by the product of both ends' distances from
    // the border line; a later candidate wins only with a strictly smaller (more negative) product
    struct border
    {
        int axis; // 0 x, 2 z
        double line;
    };
    border const borders[] = {{0, x0}, {0, x1}, {2, z0}, {2, z1}};
    int chosen_edge = -1;
    border chosen_border{0, 0.0};
    double chosen_product = 0.0;
    for (auto const& candidate : borders)
    {
        for (int edge = 0; edge < 3; ++edge)
        {
            // The product is negative only when the ends lie on opposite sides of the line. For a
            // border at 1000 and ends at 400 and 1900 it is -600 * 900 = -540000; an end exactly
            // on the line gives 0 and is not chosen.
            double const a = vertices[edge].position[candidate.axis] - candidate.line;
            double const b = vertices[(edge + 1) % 3].position[candidate.axis] - candidate.line;
            double const product = a * b;
            if (product < chosen_product)
            {
                chosen_product = product;
                chosen_edge = edge;
                chosen_border = candidate;
            }
        }
    }
    if (chosen_edge < 0)
    {
        return false;
    }
    world_vertex const& a = vertices[chosen_edge];
    world_vertex const& b = vertices[(chosen_edge + 1) % 3];
    // The ends lie on opposite sides, so the divisor is not zero. With the border at 1000 and ends
    // at 400 and 1900, t is 600 / 1500 = 0.4.
    double const t = (chosen_border.line - a.position[chosen_border.axis]) /
                     (b.position[chosen_border.axis] - a.position[chosen_border.axis]);
    // Written as a negation so that a t that is not a number also ends the cutting.
    if (!(t > 0.0 && t < 1.0))
    {
        // coordinates so large that the cut point falls on a corner: a cut would make no progress
        return false;
    }
    // Worked out before the switch, which overwrites one of the two corners that a and b refer to.
    world_vertex const cut = interpolate(a, b, t);

    // This node may itself be an element of Work. Adding to the end of a deque leaves references
    // to its elements valid, whereas a vector could move them and leave this pointer dangling.
    Work.push_back(*this);
    shape_node& copy = Work.back();
    // In each case the cut takes the place of one corner in each part, so the corner order, and
    // with it the side the triangle faces, stays the same.
    switch (chosen_edge)
    {
    case 0: // p0 p1: (p0, X, p2) and (X, p1, p2)
        vertices[1] = cut;
        copy.vertices[0] = cut;
        break;
    case 1: // p1 p2: (p0, p1, X) and (p0, X, p2)
        vertices[2] = cut;
        copy.vertices[1] = cut;
        break;
    default: // p2 p0: (p0, p1, X) and (X, p1, p2)
        vertices[2] = cut;
        copy.vertices[0] = cut;
        break;
    }
    // Both centres must be renewed, because the next call takes its square from the centre and the
    // region picks the section by it.
    for (shape_node* piece : {this, &copy})
    {
        piece->area.center =
            (piece->vertices[0].position + piece->vertices[1].position + piece->vertices[2].position) / 3.0;
    }
    return true;
}

// The origin must be set before this call, as the vertices are stored relative to it. Merges move
// the centre but not the origin, so the two may differ by now.
void shape_node::create_geometry(gfx::geometry_handle Bank)
{
    geometry = upload(vertices, userdata, origin, Bank, gfx::triangles);
}

// Releases only the node's own lists; the geometry handle keeps its value.
void shape_node::free_geometry()
{
    std::vector<world_vertex>().swap(vertices);
    std::vector<gfx::vertex_userdata>().swap(userdata);
}

// Writes the material by name, since deserialize fetches it anew from the renderer and gets its
// own handle. A null or negative handle, or no renderer, gives an empty name.
void shape_node::serialize(cache_writer& Output) const
{
    bool const with_userdata = !userdata.empty() && userdata.size() == vertices.size();
    put_head(*this, Output);
    Output.put_bool(translucent);
    Output.put_bool(with_userdata);
    Output.put_string(material > null_material_handle && current_renderer ? current_renderer->material(material).name()
                                                                          : std::string());
    put_tail(*this, Output,
             with_userdata ? std::span<gfx::vertex_userdata const>(userdata) : std::span<gfx::vertex_userdata const>());
}

// Must take the fields in the order serialize puts them. An empty material name leaves the
// material as it was.
void shape_node::deserialize(cache_reader& Input)
{
    take_head(*this, Input, "shape");
    translucent = Input.take_bool("shape");
    bool const with_userdata = Input.take_bool("shape");
    std::string const material_name = Input.take_string("shape material");
    take_tail(*this, Input, "shape", 3, with_userdata, userdata);
    if (!material_name.empty() && current_renderer)
    {
        material = current_renderer->fetch_material(material_name, true);
    }
}

// --- lines_node -----------------------------------------------------------------------------------------------

void lines_node::import(cParser& Input, node_data const& Nodedata)
{
    name = Nodedata.name;
    range_squared_min = Nodedata.squared_range_min();
    range_squared_max = Nodedata.squared_range_max();

    lighting.diffuse = colour_from_text(Input);
    Input.fetchTokens(1, true, delimiters);
    Input.takeFloat(line_width);
    // The negated test also catches a width that is not a number; there is no lower limit.
    if (!(line_width < max_line_width))
    {
        line_width = max_line_width;
    }

    enum
    {
        list,
        strip,
        loop
    } const kind = Nodedata.type == "lines"        ? list
                   : Nodedata.type == "line_strip" ? strip
                                                   : loop;
    world_vertex first;
    world_vertex previous;
    int count = 0;
    // The first word of a vertex may be "endline" instead, so x is read as text and converted by
    // atof, while y and z are fetched as numbers.
    for (std::string word = Input.readString(true, delimiters); !word.empty() && word != "endline";
         word = Input.readString(true, delimiters))
    {
        world_vertex vertex;
        vertex.position.x = std::atof(word.c_str());
        if (!Input.fetchTokens(2, true, delimiters))
        {
            // the text ends inside the vertex
            break;
        }
        Input.takeDouble(vertex.position.y).takeDouble(vertex.position.z);
        ++count;
        if (kind == list)
        {
            vertices.push_back(vertex);
        }
        else if (count == 1)
        {
            first = vertex;
        }
        else
        {
            // Strips and loops are stored as separate segments, so inner vertices appear twice: 4
            // vertices of a strip make 3 segments and 6 entries. A single vertex makes none.
            vertices.push_back(previous);
            vertices.push_back(vertex);
        }
        previous = vertex;
    }
    // A loop of two vertices is not closed, as that would only draw its one segment again.
    if (kind == loop && count > 2)
    {
        vertices.push_back(previous);
        vertices.push_back(first);
    }
    // Only the plain list can be odd, since the other kinds add pairs. Of 5 vertices 4 are kept,
    // which holds the list to the multiple of two that the cache reader demands.
    if (vertices.size() % 2 != 0)
    {
        vertices.pop_back();
        write_error_log("Lines node specified odd number of vertices, defined in file \"" + Input.currentFileName() +
                        "\" (line " + std::to_string(Input.currentLine() - 1) + ")");
    }
}

// Measures at once, with no check for a known radius, so it must be called again whenever the
// centre or the vertices change.
void lines_node::compute_radius()
{
    area.radius = largest_distance(vertices, area.center);
}

// Takes the other's segments when width and colours are exactly equal. The centre is weighted
// before the insertion and the radius measured after it, because each needs the list in that
// state.
bool lines_node::merge(lines_node const& Other)
{
    if (line_width != Other.line_width || !(lighting == Other.lighting))
    {
        return false;
    }
    area.center = merged_center(area.center, vertices.size(), Other.area.center, Other.vertices.size());
    vertices.insert(vertices.end(), Other.vertices.begin(), Other.vertices.end());
    compute_radius();
    return true;
}

void lines_node::create_geometry(gfx::geometry_handle Bank)
{
    // Lines carry no userdata, so upload gets an empty list and the chunk is inserted without any.
    geometry = upload(vertices, {}, origin, Bank, gfx::lines);
}

void lines_node::serialize(cache_writer& Output) const
{
    put_head(*this, Output);
    Output.put(line_width);
    put_tail(*this, Output, {});
}

// Follows the order of serialize, with the width between head and tail. Two vertices make a
// segment, so an odd count is refused.
void lines_node::deserialize(cache_reader& Input)
{
    take_head(*this, Input, "lines");
    line_width = Input.take<float>("lines");
    // take_tail needs somewhere to put userdata; with the flag false this list only fills the
    // parameter.
    std::vector<gfx::vertex_userdata> none;
    take_tail(*this, Input, "lines", 2, false, none);
}

} // namespace scene
