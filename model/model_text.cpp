// The text model format ".t3d": a flat list of sub-model descriptions, each naming its parent, read through the
// tokenizer. Triangle lists given without indices are checked, get their normals from their smoothing masks and
// become indexed geometry with tangents.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <locale>
#include <sstream>
#include <unordered_map>

#include <glm/gtc/constants.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "core/globals.h"
#include "core/log.h"
#include "core/parser.h"
#include "core/utilities.h"
#include "gfx/renderer.h"
#include "model/model3d.h"
#include "model/model_formats.h"

namespace
{

constexpr char const* delimiters = "\n\r\t ;";

// "convertmodels" bit: dynamic text models get one animated root
constexpr int convert_animated_root = 0x4;

// The tokens of one model text; notes when the data has ended.
class model_tokens
{
public:
    // Wraps a parser without owning it. Several wrappers may follow one another on the same
    // parser, each with its own note of the end, since the reading position lives in the parser.
    explicit model_tokens(cParser& parser) : m_parser(parser) {}

    bool ended() const { return m_ended; }

    std::string word(bool lower = true)
    {
        // The readers give an empty or zero value once the data has ended, so callers can read a
        // whole record and check `ended()` afterwards.
        std::string token;
        if (fetch(lower))
        {
            m_parser.takeString(token);
        }
        return token;
    }
    float number()
    {
        float value = 0.f;
        if (fetch(true))
        {
            m_parser.takeFloat(value);
        }
        return value;
    }
    int integer()
    {
        int value = 0;
        if (fetch(true))
        {
            m_parser.takeInt(value);
        }
        return value;
    }
    std::uint32_t unsigned_integer()
    {
        std::uint32_t value = 0;
        if (fetch(true))
        {
            m_parser.takeUnsigned(value);
        }
        return value;
    }
    bool flag()
    {
        bool value = false;
        if (fetch(true))
        {
            m_parser.takeBool(value);
        }
        return value;
    }
    // a key that is only counted, then its value
    float number_after_key()
    {
        // Fields are found by their place in the text, not by their key, so a misspelt key does no
        // harm but a missing one shifts everything after it.
        word();
        return number();
    }
    int integer_after_key()
    {
        word();
        return integer();
    }
    bool flag_after_key()
    {
        word();
        return flag();
    }
    glm::vec3 vec3()
    {
        float const x = number();
        float const y = number();
        return {x, y, number()};
    }
    glm::vec2 vec2()
    {
        float const u = number();
        return {u, number()};
    }

private:
    bool fetch(bool lower)
    {
        // The end is noted only when a fetch fails, not when the last token is taken, so data that
        // stops exactly after a complete sub-model does not count as cut short. Once set, the note
        // stays and the parser is not asked again.
        if (!m_ended && !m_parser.fetchTokens(1, lower, delimiters))
        {
            m_ended = true;
        }
        return !m_ended;
    }

    cParser& m_parser;
    bool m_ended{false};
};

// Expects a lower-case word. Anything unknown, the empty word at the end of the data included,
// becomes a plain `transform` node.
int type_of(std::string const& word)
{
    if (word == "mesh")
    {
        return submodel_type::mesh;
    }
    if (word == "point")
    {
        return submodel_type::points;
    }
    if (word == "freespotlight")
    {
        return submodel_type::free_spotlight;
    }
    if (word == "text")
    {
        return submodel_type::text;
    }
    if (word == "stars")
    {
        return submodel_type::stars;
    }
    return submodel_type::transform;
}

int animation_of(std::string const& word)
{
    static std::unordered_map<std::string, int> const kinds{
        {"seconds_jump", submodel_animation::seconds_jump}, {"minutes_jump", submodel_animation::minutes_jump},
        {"hours_jump", submodel_animation::hours_jump},     {"hours24_jump", submodel_animation::hours24_jump},
        {"seconds", submodel_animation::seconds},           {"minutes", submodel_animation::minutes},
        {"hours", submodel_animation::hours},               {"hours24", submodel_animation::hours24},
        {"billboard", submodel_animation::billboard},       {"wind", submodel_animation::wind},
        {"sky", submodel_animation::sky},                   {"digital", submodel_animation::digital},
        {"digiclk", submodel_animation::digiclk}};
    auto const found = kinds.find(word);
    // An unknown word still counts as an animation, of the kind `other`.
    return found != kinds.end() ? found->second : submodel_animation::other;
}

// A colour line: its key and three components of 0..255. The fourth component is divided as well.
glm::vec4 read_colour(model_tokens& in, glm::vec4 const& previous)
{
    in.word();
    glm::vec4 colour{in.vec3(), previous.w};
    // For example "255 128 0" gives 1, about 0.5 and 0.
    return colour / 255.f;
}

// A light's cone angle: above 1 it is in degrees and becomes the cosine of its half.
float cone_cosine(float value)
{
    // For example 90 gives cos 45° = 0.707, while 0.5 is taken as a cosine already. Exactly 1 is
    // kept too, which is the cosine of a zero angle.
    return value > 1.f ? std::cos(value * 0.5f * glm::pi<float>() / 180.f) : value;
}

// The key of an exact position for finding the vertices at it; -0 and 0 share one.
struct position_key
{
    std::array<std::uint32_t, 3> bits;
    // Compares bit patterns, in step with the hash below: nearly equal positions are different
    // keys.
    bool operator==(position_key const&) const = default;
};

struct position_key_hash
{
    std::size_t operator()(position_key const& key) const
    {
        return (static_cast<std::size_t>(key.bits[0]) * 0x9E3779B97F4A7C15ull) ^
               (static_cast<std::size_t>(key.bits[1]) * 0xC2B2AE3D27D4EB4Full) ^ key.bits[2];
    }
};

position_key key_of(glm::vec3 const& position)
{
    position_key key{};
    for (int axis = 0; axis < 3; ++axis)
    {
        // The two zeros compare equal but differ in their sign bit, so without this a seam on an
        // axis plane could fall apart into two groups.
        float const plain = position[axis] == 0.f ? 0.f : position[axis];
        std::memcpy(&key.bits[static_cast<std::size_t>(axis)], &plain, sizeof(float));
    }
    return key;
}

// The normals of a triangle list from the triangles' smoothing masks (0: no smoothing; own normals are kept). A
// vertex takes the normalised sum of its face normal and those of the later triangles met at exactly its place
// whose masks share a bit with its own, skipping faces that turn against the sum so far.
void smooth_normals(gfx::vertex_array& vertices, std::vector<int> const& masks, std::vector<bool> const& given,
                    std::string const& name)
{
    std::size_t const count = vertices.size();
    std::vector<glm::vec3> faces(count / 3);
    for (std::size_t t = 0; t < faces.size(); ++t)
    {
        glm::vec3 const& p0 = vertices[3 * t].position;
        // The corners (0,0,0), (1,0,0), (0,1,0) give (0,0,1). The caller has dropped triangles
        // with a zero cross product, for which normalising would divide by zero.
        faces[t] = glm::normalize(glm::cross(p0 - vertices[3 * t + 1].position, p0 - vertices[3 * t + 2].position));
    }
    std::unordered_map<position_key, std::vector<std::uint32_t>, position_key_hash> at_position;
    for (std::size_t v = 0; v < count; ++v)
    {
        if (masks[v / 3] != 0)
        {
            // Filled in rising vertex order, which the forward-only scan below relies on.
            // Triangles with mask 0 stay out, so they neither give nor take smoothing.
            at_position[key_of(vertices[v].position)].push_back(static_cast<std::uint32_t>(v));
        }
    }
    constexpr std::size_t undecided = static_cast<std::size_t>(-1);
    // the vertex whose normal each one takes
    std::vector<std::size_t> source(count, undecided);
    for (std::size_t v = 0; v < count; ++v)
    {
        if (given[v])
        {
            source[v] = v;
        }
    }
    for (std::size_t k = 0; k < count; ++k)
    {
        if (source[k] != undecided)
        {
            // The source always lies at or before `k`: a vertex is claimed either by itself or by
            // an earlier one. Its normal is therefore already final.
            vertices[k].normal = vertices[source[k]].normal;
            continue;
        }
        glm::vec3 const& place = vertices[k].position;
        int const mask = masks[k / 3];
        // A vertex with a mask was entered in the map above, so this lookup finds its list and
        // adds nothing.
        std::vector<std::uint32_t> const* sharing = mask != 0 ? &at_position[key_of(place)] : nullptr;
        std::size_t scan = 0; // where the search for the next candidate goes on in `sharing`
        glm::vec3 sum{0.f};
        for (std::size_t candidate = k;;)
        {
            glm::vec3 const& face = faces[candidate / 3];
            // The sum starts at zero, so the vertex's own face always passes. A face exactly
            // opposite a single summed one gives -1 and is skipped. The sum is not normalised, so
            // the limit tightens as it grows: at length 2 a face turned by about 120 degrees is
            // already refused.
            if (glm::dot(sum, face) > -0.99f)
            {
                // The candidate will copy this normal when its turn comes. A skipped candidate
                // stays undecided and may start a sum of its own, which is how the two sides of a
                // thin sheet get different normals.
                source[candidate] = k;
                sum += face;
            }
            if (sharing == nullptr)
            {
                break;
            }
            std::size_t next = undecided;
            for (; scan < sharing->size(); ++scan)
            {
                std::size_t const other = (*sharing)[scan];
                // Only triangles after the current candidate's count, so none is added twice and
                // the walk ends. The mask compared is that of vertex `k`, not that of the
                // candidate before: with masks 1, 3 and 2, the first vertex takes in the second
                // but not the third.
                if (other / 3 > candidate / 3 && (masks[other / 3] & mask) != 0 && vertices[other].position == place)
                {
                    next = other;
                    break;
                }
            }
            if (next == undecided)
            {
                break;
            }
            // The walk moves on from this vertex even if its face is then refused.
            candidate = next;
        }
        float const length = glm::length(sum);
        if (length > 0.f)
        {
            vertices[k].normal = sum / length;
        }
        else
        {
            write_log("Bad model: zero length normal vector generated for sub-model \"" + name + "\"", log_type::model);
            // The summed faces cancelled out, so the plain face normal stands in and the vertex
            // still has a usable direction.
            vertices[k].normal = faces[k / 3];
        }
    }
}

} // namespace

void TModel3d::ReadTextModel(std::string const& file, bool dynamic)
{
    write_log("Loading text format 3d model data from \"" + file + "\"...", log_type::model);
    cParser parser(file, cParser::buffer_FILE);
    ReadTextModel(parser, dynamic, file);
}

// Each turn of the loop takes one sub-model: a key, the parent's name, then the description read
// by `ReadText`. A parent has to come before its children, as it is looked up among the sub-models
// read so far.
void TModel3d::ReadTextModel(cParser& parser, bool dynamic, std::string const& file)
{
    textReport = {};
    try
    {
        flags |= flag_text;
        model_tokens in(parser);
        for (std::string key = in.word(); !key.empty(); key = in.word())
        {
            // Kept in its original case, like the sub-models' own names it is compared with.
            std::string const parent_name = in.word(false);
            if (parent_name.empty())
            {
                break;
            }
            TSubModel* const node = NewSubModel();
            TSubModel* const parent = FindSubModel(parent_name);
            // Set before the description is read, because `ReadText` takes the parent's geometry
            // scale from it.
            node->parent = parent;
            auto const [indices, vertices] = node->ReadText(parser, dynamic, file, textReport);
            indexCount += indices;
            vertexCount += vertices;
            // The node is not lost: it joins the top level like one whose parent is "none".
            if (parent == nullptr && parent_name != "none")
            {
                write_error_log("Bad model: parent for sub-model \"" + node->name +
                                    "\" doesn't exist or is located later in the model data",
                                log_type::model);
                ++textReport.problems;
            }
            if (parent != nullptr)
            {
                parent->AddChild(node);
            }
            else
            {
                // Added in front, so the top-level nodes end up in the reverse of their order in
                // the file.
                node->next = root;
                root = node;
            }
            ++subModelCount;
        }
        if (dynamic && (Global.convertmodels & convert_animated_root) != 0 && root != nullptr &&
            root->next != nullptr)
        {
            // one root that a vehicle can move with everything on it
            TSubModel* const top = NewSubModel();
            top->AddChild(root);
            top->flags |= submodel_flag::animated;
            root = top;
            ++subModelCount;
        }
    }
    catch (...)
    {
        // A half-read model is emptied before the error goes on, so the caller never sees part of
        // one.
        Clear();
        throw;
    }
}

// Reads one description, strictly in the order of the format, into this sub-model. Returns the
// number of indices and of vertices, in that order, which the caller adds to the model's totals.
// Problems are logged and counted in the report, and the caller links the node into the model even
// then.
std::pair<int, int> TSubModel::ReadText(cParser& parser, bool dynamic, std::string const& file,
                                        text_model_report& report)
{
    model_tokens in(parser);
    std::string token = in.word();
    if (token != "type:")
    {
        // the description is skipped up to the next one
        std::string shown;
        // Stops at the next "parent:" or at the end of the data; only the first nine tokens are
        // kept for the message.
        for (int listed = 0; !in.ended() && token != "parent:"; token = in.word())
        {
            if (listed < 9)
            {
                shown += token + " ";
                ++listed;
            }
        }
        write_error_log("Bad model: expected submodel type definition not found while loading model \"" + file +
                            "\"\ncurrent model data stream content: \"" + shown + "(...)\"",
                        log_type::generic);
        ++report.problems;
        if (token == "parent:")
        {
            // Put back so that the caller's loop finds it as the key of the next sub-model.
            parser.insertText("parent:");
        }
        return {0, 0};
    }

    type = type_of(in.word());
    in.word();
    name = in.word(false);
    if (dynamic)
    {
        auto const on = name.find("_on");
        // The name has to end in "_on": in "lamp_on" it is found at 4, and 4 + 3 is the length 7.
        if (name.size() >= 3 && on != std::string::npos && on + 3 == name.size())
        {
            visible = 0;
        }
    }
    else if (name.starts_with("Light_On"))
    {
        visible = 0;
    }

    if (in.word() == "anim:")
    {
        std::string const kind = in.word();
        // Only "false" means no animation; any other word marks the node as animated, whether its
        // kind is known or not.
        if (kind != "false")
        {
            animation = activeAnimation = animation_of(kind);
            flags |= submodel_flag::animated;
        }
    }
    // Ambient and specular lines exist only for types with a material; the other types have just
    // the diffuse line. Reading them for a wrong type would put every later field out of step.
    if (type < submodel_type::transform)
    {
        ambient = read_colour(in, ambient);
    }
    diffuse = read_colour(in, diffuse);
    if (type < submodel_type::transform)
    {
        specular = read_colour(in, specular);
    }
    if (name == "cien")
    {
        specular = glm::vec4(0.f, 0.f, 0.f, 1.f);
    }

    in.word();
    std::string const selfillum = in.word();
    if (selfillum == "true")
    {
        selfIllumination = 2.f;
    }
    else if (selfillum == "false")
    {
        selfIllumination = -1.f;
    }
    else
    {
        // The classic locale keeps the decimal point a point, whatever locale the program runs in.
        std::istringstream number(selfillum);
        number.imbue(std::locale::classic());
        float value = 0.f;
        if (number >> value)
        {
            selfIllumination = value;
        }
        else
        {
            // The value set before stays in force and reading goes on, as the token itself has
            // been consumed.
            write_error_log("Bad model: self-illumination \"" + selfillum + "\" of sub-model \"" + name +
                                "\" is not a number",
                            log_type::model);
            ++report.problems;
        }
    }

    if (type == submodel_type::free_spotlight)
    {
        if (in.word() != "nearattenstart:")
        {
            // Only reported: the values after it are still read by their place.
            write_error_log("Model light parse failure!", log_type::generic);
            ++report.problems;
        }
        nearAttenuationStart = in.number();
        nearAttenuationEnd = in.number_after_key();
        useNearAttenuation = in.flag_after_key();
        farAttenuationDecay = in.integer_after_key();
        farDecayRadius = in.number_after_key();
        cosFalloff = cone_cosine(in.number_after_key());
        cosHotspot = cone_cosine(in.number_after_key());
        // A spotlight carries both drawing flags, so it counts as translucent and as opaque.
        flags |= submodel_flag::animated | submodel_flag::translucent | submodel_flag::opaque;
    }
    else if (type < submodel_type::transform)
    {
        wire = in.flag_after_key();
        wireSize = in.number_after_key();
        opacity = in.number_after_key();
        // Values beyond 1 are percentages: 50 becomes 0.5 and 250 is held at 1. Negative ones are
        // treated alike, -50 becoming -0.5. A value from -1 to 1 is taken as it stands.
        if (opacity > 1.f)
        {
            opacity = std::min(opacity * 0.01f, 1.f);
        }
        else if (opacity < -1.f)
        {
            opacity = std::max(opacity * 0.01f, -1.f);
        }
        if (in.word() != "map:")
        {
            write_error_log("Model map parse failure!", log_type::generic);
            ++report.problems;
        }
        std::string texture = in.word();
        replace_slashes(texture);
        bool const see_through = opacity < 0.999f;
        auto const skin = [&](material_handle number, std::uint32_t translucent_flag)
        {
            // Replaceable skins are negative material numbers, to be told from materials fetched
            // from the renderer. A see-through one sets a bit of its own (0x01, 0x02, 0x04 or
            // 0x08), so that each of the four can be told apart in the flags.
            material = number;
            flags |= see_through ? translucent_flag : submodel_flag::opaque;
        };
        if (texture == "none")
        {
            textureName = "colored";
            material = current_renderer->fetch_material(textureName, true);
            // Opaque whatever the opacity says, unlike a named texture.
            flags |= submodel_flag::opaque;
        }
        else if (texture.find("replacableskin") != std::string::npos || texture == "-1")
        {
            skin(-1, 0x01);
        }
        else if (texture == "-2")
        {
            skin(-2, 0x02);
        }
        else if (texture == "-3")
        {
            skin(-3, 0x04);
        }
        else if (texture == "-4")
        {
            skin(-4, 0x08);
        }
        else
        {
            textureName = texture;
            material = current_renderer->fetch_material(textureName, true);
            flags |= see_through ? submodel_flag::translucent : submodel_flag::opaque;
        }
    }
    else
    {
        if (type == submodel_type::stars)
        {
            material = current_renderer->fetch_material("stars", true);
        }
        flags |= submodel_flag::opaque;
    }
    // Zero and the negative skin numbers have no material to ask. A value set by the material
    // replaces the one from the model text.
    if (material > 0)
    {
        if (auto const value = current_renderer->material(material).selfillum())
        {
            selfIllumination = *value;
        }
    }

    float const largest = in.number_after_key();
    // Distances are kept squared: 200 becomes 40000. Zero or a negative limit stands for 15000.
    maxDistanceSq = largest > 0.f ? largest * largest : 15000.f * 15000.f;
    float const smallest = in.number_after_key();
    minDistanceSq = smallest * smallest;
    in.word();

    glm::mat4 matrix{1.f};
    for (int element = 0; element < 16; ++element)
    {
        // glm stores matrices by column, so the first four numbers become the first column.
        glm::value_ptr(matrix)[element] = in.number();
    }
    if (parent != nullptr)
    {
        // Scales multiply down the tree: under a parent of 2, a transform of 0.5 gives 1. Without
        // a parent the node's own starting value is used.
        geometryScale = parent->geometryScale;
    }
    // A matrix cut short by the end of the data would be partly zero, so it is not applied.
    if (!in.ended())
    {
        SetTransform(matrix);
        // An identity matrix is stored but not flagged, so the node counts as untransformed.
        if (matrix != glm::mat4(1.f))
        {
            flags |= submodel_flag::transformed;
            geometryScale *= check_transform_scale(*this, matrix);
        }
    }

    if (type == submodel_type::stars)
    {
        int const count = in.integer_after_key();
        for (int star = 0; star < count && !in.ended(); ++star)
        {
            // The stars are laid out like the corners of triangles, with one extra word ahead of
            // stars 0, 3, 6 and so on.
            if (star % 3 == 0)
            {
                in.word();
            }
            gfx::basic_vertex vertex;
            vertex.position = in.vec3();
            std::uint32_t const colour = in.unsigned_integer();
            in.word();
            // A star's colour is kept in its normal, with red in the lowest byte: 255 gives (1, 0,
            // 0) and 65280 gives (0, 1, 0).
            vertex.normal = glm::vec3(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF) / 255.f;
            if (!in.ended())
            {
                vertices.push_back(vertex);
            }
        }
    }
    else if (type == submodel_type::free_spotlight)
    {
        // One default vertex stands for the light; with none, the flags set above would be cleared
        // at the end.
        vertices.assign(1, gfx::basic_vertex{});
    }
    else if (type < submodel_type::transform)
    {
        // The "userdata:" and "numindices:" parts are optional, so here the key decides what
        // follows, and each part read leaves the next key in `key`.
        std::string key = in.word();
        bool with_userdata = false;
        if (key == "userdata:")
        {
            with_userdata = in.flag();
            key = in.word();
        }
        bool indexed = false;
        if (key == "numindices:")
        {
            indexed = true;
            int const count = in.integer();
            for (int n = 0; n < count && !in.ended(); ++n)
            {
                indices.push_back(in.unsigned_integer());
            }
            key = in.word();
        }
        if (key != "numverts:" && key != "numverts")
        {
            // Without a vertex list the node only groups and places its children.
            type = submodel_type::transform;
            indices.clear();
        }
        else
        {
            // A negative count is taken as an empty list.
            int const count = std::max(in.integer(), 0);
            if (indexed)
            {
                for (int n = 0; n < count && !in.ended(); ++n)
                {
                    gfx::basic_vertex vertex;
                    vertex.position = in.vec3();
                    vertex.normal = in.vec3();
                    vertex.texture = in.vec2();
                    vertex.tangent = glm::vec4(in.vec3(), in.number());
                    vertices.push_back(vertex);
                }
                // Tested once the vertices are in, as the indices come first in the text. With 4
                // vertices, index 3 is the last one allowed.
                bool const beyond = std::any_of(indices.begin(), indices.end(),
                                                [&](std::uint32_t index) { return index >= vertices.size(); });
                if (beyond && !in.ended())
                {
                    write_error_log("Bad model: index beyond the vertices in submodel \"" + name + "\"",
                                    log_type::model);
                    ++report.problems;
                    vertices.clear();
                    indices.clear();
                }
            }
            else if (count % 3 != 0)
            {
                vertexCount = 0;
                write_error_log("Bad model: incomplete triangle encountered in submodel \"" + name + "\"",
                                log_type::generic);
                ++report.problems;
                flags &= ~0x3Fu;
                return {0, 0};
            }
            else
            {
                // `masks` has one element for each triangle kept and `given` one for each vertex,
                // so both must grow together with `vertices`.
                std::vector<int> masks;
                std::vector<bool> given;
                for (int triangle = 0; triangle < count / 3 && !in.ended(); ++triangle)
                {
                    int const mask = in.integer();
                    // The mask -1 says that each corner brings its own normal, which changes how
                    // many numbers follow.
                    bool const own_normals = mask == -1;
                    std::array<gfx::basic_vertex, 3> corners;
                    for (std::size_t corner = 0; corner < 3; ++corner)
                    {
                        corners[corner].position = in.vec3();
                        if (own_normals)
                        {
                            corners[corner].normal = in.vec3();
                            if (corners[corner].normal == glm::vec3(0.f))
                            {
                                write_log("Bad model: zero length normal vector specified in submodel \"" + name +
                                              "\", vertex " + std::to_string(vertices.size() + corner),
                                          log_type::model);
                            }
                        }
                        corners[corner].texture = in.vec2();
                    }
                    // Leaves before a triangle made up partly of zeros is judged or stored.
                    if (in.ended())
                    {
                        break;
                    }
                    glm::vec3 const& p0 = corners[0].position;
                    glm::vec3 const& p1 = corners[1].position;
                    glm::vec3 const& p2 = corners[2].position;
                    // The test is for an exact zero, so very thin triangles are kept. All the
                    // numbers of the triangle have been read by now, so skipping it leaves the
                    // next one in step.
                    if (glm::cross(p0 - p1, p0 - p2) == glm::vec3(0.f))
                    {
                        write_log("Bad model: degenerated triangle ignored in: \"" + name + "\", vertices " +
                                      std::to_string(3 * triangle + 1) + "-" + std::to_string(3 * triangle + 3),
                                  log_type::model);
                        continue;
                    }
                    if (glm::length(p0 - p1) > 1000.f || glm::length(p1 - p2) > 1000.f ||
                        glm::length(p2 - p0) > 1000.f)
                    {
                        write_log("Bad model: too large triangle ignored in: \"" + name + "\"", log_type::model);
                        continue;
                    }
                    vertices.insert(vertices.end(), corners.begin(), corners.end());
                    // Mask 0 keeps triangles with their own normals out of the smoothing of their
                    // neighbours.
                    masks.push_back(own_normals ? 0 : mask);
                    given.insert(given.end(), 3, own_normals);
                }
                if (!in.ended())
                {
                    // The order is fixed: smoothing needs the plain list with three vertices to a
                    // triangle, the indices are then made from the finished normals, and the
                    // tangents need both.
                    smooth_normals(vertices, masks, given, name);
                    gfx::calculate_indices(indices, vertices, userData, geometryScale);
                    gfx::calculate_tangents(vertices, indices, gfx::triangles);
                }
            }
            if (with_userdata && !in.ended())
            {
                userData.resize(vertices.size());
                for (auto& record : userData)
                {
                    glm::vec3 const first = in.vec3();
                    record.data = glm::vec4(first, in.number());
                }
            }
        }
    }

    // Geometry that may be incomplete is dropped as a whole, while the node stays with the values
    // read so far.
    if (in.ended())
    {
        write_error_log("Bad model: the data of sub-model \"" + name + "\" ends early", log_type::model);
        report.ended_early = true;
        vertices.clear();
        indices.clear();
        userData.clear();
    }
    vertexCount = static_cast<int>(vertices.size());
    indexCount = static_cast<int>(indices.size());
    if (vertexCount == 0)
    {
        // The six low bits include the four skin bits set above; a node with nothing to draw must
        // not announce them to its parent when the flags are gathered.
        flags &= ~0x3Fu;
    }
    return {indexCount, vertexCount};
}
