/*
 * Loads 3D models from disk and offers searches and changes on their sub-model trees. Load picks
 * the binary or the text file and fetches a reader from a table that can be overridden by
 * extension; the reader then fills the model. The model owns its nodes, while root, child, next
 * and parent are plain pointers between them, so Clear ends the life of whatever they point at. A
 * tree is a chain of siblings, each with its own chain of children, which is why many setters and
 * searches take arguments for how far they reach.
 */
#include "model/model3d.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <new>
#include <stdexcept>

#include "core/installs.h"
#include "core/log.h"
#include "core/utilities.h"
#include "gfx/renderer.h"
#include "model/model_formats.h"
#include "model/model_hooks.h"
#include "model/submodel_walk.h"

namespace
{

char lower_ascii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Whether the text, in lower case, equals the already lower-cased name.
bool equals_in_lower_case(std::string const& text, std::string const& lower_name)
{
    // The sizes are compared first so that std::equal does not run past the end of a shorter name.
    return text.size() == lower_name.size() &&
           std::equal(text.begin(), text.end(), lower_name.begin(), [](char a, char b) { return lower_ascii(a) == b; });
}

std::map<std::string, model_hooks::file_reader, std::less<>>& file_readers()
{
    static std::map<std::string, model_hooks::file_reader, std::less<>> readers;
    return readers;
}

model_hooks::file_reader built_in_reader(std::string_view extension)
{
    if (extension == ".e3d")
    {
        return [](TModel3d& model, std::string const& file, bool dynamic) { model.ReadBinaryModel(file, dynamic); };
    }
    if (extension == ".t3d")
    {
        return [](TModel3d& model, std::string const& file, bool dynamic) { model.ReadTextModel(file, dynamic); };
    }
    return {};
}

} // namespace

// --- hooks ---

model_hooks& model_hooks::installed()
{
    static model_hooks hooks;
    static installs::fillers const filled_by{"events", "vehicle"};
    filled_by.check();
    return hooks;
}

void model_hooks::set_file_reader(std::string_view extension, file_reader reader)
{
    // An empty reader brings the built-in one back, or for other extensions leaves an empty entry
    // that Load reports as an error.
    file_readers().insert_or_assign(std::string(extension), reader ? std::move(reader) : built_in_reader(extension));
}

model_hooks::file_reader const& model_hooks::reader_for(std::string_view extension)
{
    auto& readers = file_readers();
    auto found = readers.find(extension);
    if (found == readers.end())
    {
        // Remembers the choice on first use. The returned reference stays valid as more readers
        // are added, since map entries do not move, but set_file_reader replaces the function
        // behind it.
        found = readers.emplace(std::string(extension), built_in_reader(extension)).first;
    }
    return found->second;
}

glm::mat4& model_hooks::stand_in_matrix()
{
    static glm::mat4 matrix{1.f};
    return matrix;
}

glm::mat4 model_hooks::stand_in_modelview_top()
{
    return stand_in_matrix();
}

void model_hooks::stand_in_set_current_top(glm::mat4 const& matrix)
{
    stand_in_matrix() = matrix;
}

// --- axes ---

void swap_model_axes(glm::mat4& matrix)
{
    for (int column = 0; column < 4; ++column)
    {
        matrix[column] = swap_model_axes(matrix[column]);
    }
}

// --- sub-model ---

glm::mat4& TSubModel::SetTransform(glm::mat4 const& value)
{
    // The copy is made before the old matrix is released, so value may be the node's present
    // transform. References returned by an earlier call end here.
    m_ownTransform = std::make_unique<glm::mat4>(value);
    transform = m_ownTransform.get();
    return *transform;
}

void TSubModel::SetSelfIllum(float value, bool subtree, bool siblings)
{
    submodel_walk::for_each_in_scope(this, subtree, siblings, [&](TSubModel* node) { node->selfIllumination = value; });
}

void TSubModel::SetLightLevel(float value, bool subtree, bool siblings)
{
    submodel_walk::for_each_in_scope(this, subtree, siblings, [&](TSubModel* node) { node->lightLevel = value; });
}

void TSubModel::SetLightColour(glm::vec3 const& colour, bool subtree, bool siblings)
{
    submodel_walk::for_each_in_scope(this, subtree, siblings,
                                     [&](TSubModel* node)
                                     {
                                         if (node->type == submodel_type::free_spotlight)
                                         {
                                             node->lightColour = colour;
                                         }
                                     });
}

void TSubModel::SetDiffuseOverride(glm::vec4 const& colour, bool subtree, bool siblings)
{
    submodel_walk::for_each_in_scope(this, subtree, siblings,
                                     [&](TSubModel* node)
                                     {
                                         // Colour and alpha go separate ways: the node keeps its
                                         // own diffuse alpha, and the fourth component lands in
                                         // emission.w.
                                         node->diffuse = glm::vec4(glm::vec3(colour), node->diffuse.w);
                                         node->emission.w = colour.w;
                                     });
}

std::pair<glm::vec3, bool> TSubModel::FindLightColour(bool searchSiblings) const
{
    auto const is_light = [](TSubModel const* node) { return node->type == submodel_type::free_spotlight; };
    TSubModel const* light = nullptr;
    if (searchSiblings)
    {
        light = submodel_walk::find(this, is_light);
    }
    else if (is_light(this))
    {
        light = this;
    }
    else
    {
        // Starting at the child covers the subtree but leaves out the node's own siblings.
        light = submodel_walk::find(static_cast<TSubModel const*>(child), is_light);
    }
    if (light == nullptr)
    {
        return {glm::vec3(0.f), false};
    }
    // A negative red means that no light colour was set, and the diffuse colour is given instead.
    return {light->lightColour.r >= 0.f ? light->lightColour : glm::vec3(light->diffuse), true};
}

std::pair<TSubModel*, bool> TSubModel::FindSkin4SubModel()
{
    TSubModel* const found = submodel_walk::find(this, [](TSubModel* node) { return node->material == -4; });
    return {found, found != nullptr && found->selfIllumination != -1.f};
}

int TSubModel::ChildCount() const
{
    int count = 0;
    for (TSubModel const* node = child; node != nullptr; node = node->next)
    {
        ++count;
    }
    return count;
}

// Takes a node along with the siblings that follow it and puts them before the present children:
// adding C, D to A, B gives C, D, A, B. The chain must not already hang in this list, or it would
// close into a ring.
void TSubModel::AddChild(TSubModel* node)
{
    if (node == nullptr)
    {
        return;
    }
    TSubModel* last = node;
    for (;; last = last->next)
    {
        last->parent = this;
        if (last->next == nullptr)
        {
            break;
        }
    }
    last->next = child;
    child = node;
}

// Joins the node, with any siblings behind it, to the end of this chain; all of them get this
// node's parent. A null node changes nothing.
void TSubModel::AppendSibling(TSubModel* node)
{
    TSubModel* last = this;
    while (last->next != nullptr)
    {
        last = last->next;
    }
    last->next = node;
    for (; node != nullptr; node = node->next)
    {
        node->parent = parent;
    }
}

float TSubModel::MaxHeightUnder(glm::mat4 const& matrix) const
{
    if (type != submodel_type::mesh)
    {
        return 0.f;
    }
    // Starting at 0 makes a mesh that lies wholly below it give 0, not a negative height.
    float height = 0.f;
    for (auto const& vertex : Vertices())
    {
        height = std::max(height, (matrix * glm::vec4(vertex.position, 1.f)).y);
    }
    return height;
}

bool TSubModel::HasUserData() const
{
    return submodel_walk::find(this,
                               [](TSubModel const* node)
                               {
                                   // Once a node has a geometry handle its data is read from the
                                   // renderer, otherwise from the node itself; Vertices and
                                   // Indices choose likewise. current_renderer must exist by then.
                                   return node->geometry != gfx::null_handle
                                              ? !current_renderer->geometry_userdata(node->geometry).empty()
                                              : !node->userData.empty();
                               }) != nullptr;
}

bool TSubModel::IsSmokeSource() const
{
    return type == submodel_type::transform && to_lower_copy(name).starts_with("smokesource_");
}

gfx::vertex_array const& TSubModel::Vertices() const
{
    return geometry != gfx::null_handle ? current_renderer->geometry_vertices(geometry) : vertices;
}

gfx::index_array const& TSubModel::Indices() const
{
    return geometry != gfx::null_handle ? current_renderer->geometry_indices(geometry) : indices;
}

// --- model ---

TSubModel* TModel3d::NewSubModel()
{
    // Allocated one by one, so the pointers between nodes stay valid while the list grows.
    m_nodes.push_back(std::make_unique<TSubModel>());
    return m_nodes.back().get();
}

void TModel3d::Clear()
{
    root = nullptr;
    flags = 0;
    indexCount = 0;
    vertexCount = 0;
    subModelCount = 0;
    textures.clear();
    names.clear();
    transforms.clear();
    m_nodes.clear();
    m_nodeArray.reset();
}

TSubModel* TModel3d::NewSubModelArray(std::size_t count)
{
    // All nodes lie in one block, the first being the root; a count of 0 leaves no root. A second
    // call frees the previous block and its nodes.
    m_nodeArray = std::make_unique<TSubModel[]>(count);
    root = count > 0 ? &m_nodeArray[0] : nullptr;
    return m_nodeArray.get();
}

bool TModel3d::Load(std::string const& path, bool dynamic)
{
    fileName = path;
    conversionTarget = path + ".e3d";
    bool failed = false;
    try
    {
        auto const read = [&](std::string const& extension)
        {
            auto const& reader = model_hooks::reader_for(extension);
            if (!reader)
            {
                throw std::runtime_error("no reader of \"" + extension + "\" files");
            }
            reader(*this, path + extension, dynamic);
        };
        // The binary file wins when both exist, and a fault in it does not fall back to the text
        // file. With neither file nothing is thrown; on a new model the missing root makes the
        // load fail below.
        if (file_exists(path + ".e3d"))
        {
            read(".e3d");
            // Already binary, so there is nothing to convert; after a text file the target path
            // stays set.
            conversionTarget.clear();
            Init();
        }
        else if (file_exists(path + ".t3d"))
        {
            read(".t3d");
            // the vehicle reader adjusts its models before it initialises them itself
            if (!dynamic)
            {
                Init();
            }
        }
    }
    catch (std::bad_alloc const&)
    {
        // Passed on, as running out of memory is no fault of the file; the std::exception handler
        // below would otherwise swallow it.
        throw;
    }
    catch (model_file_error const& fault)
    {
        // the reader's own line ("e3d: ...", "Bad model: ...")
        write_error_log(fault.what(), log_type::model);
        failed = true;
    }
    catch (std::exception const& failure)
    {
        write_error_log(std::string("Bad model: ") + failure.what(), log_type::model);
        failed = true;
    }
    if (failed || root == nullptr || subModelCount <= 0)
    {
        write_error_log("Bad model: failed to load 3d model \"" + path + "\"", log_type::generic);
        return false;
    }
    return true;
}

TSubModel* TModel3d::FindSubModel(std::string const& name) const
{
    if (name.empty())
    {
        return root;
    }
    std::string const lower_name = to_lower_copy(name);
    return submodel_walk::find(root, [&](TSubModel* node)
                               { return !node->name.empty() && equals_in_lower_case(node->name, lower_name); });
}

int TModel3d::TopSubModelCount() const
{
    int count = 0;
    for (TSubModel const* node = root; node != nullptr; node = node->next)
    {
        ++count;
    }
    return count;
}

TSubModel* TModel3d::TopSubModelAt(int n) const
{
    TSubModel* node = n >= 0 ? root : nullptr;
    for (; node != nullptr && n > 0; --n)
    {
        node = node->next;
    }
    if (node != nullptr)
    {
        // This changes the shared node although the method is const, and the bits stay cleared for
        // later users.
        node->flags &= ~submodel_flag::siblings_bits;
    }
    return node;
}

// --- file formats ---

float check_transform_scale(TSubModel& node, glm::mat4 const& matrix)
{
    // The lengths of the first three columns are the scale factors along x, y and z; a pure
    // rotation gives 1 for each.
    glm::vec3 const factors{glm::length(glm::vec3(matrix[0])), glm::length(glm::vec3(matrix[1])),
                            glm::length(glm::vec3(matrix[2]))};
    auto const off = [](float a, float b) { return std::abs(a - b) > 0.01f; };
    if (off(factors.x, 1.f) || off(factors.y, 1.f) || off(factors.z, 1.f))
    {
        write_error_log("Bad model: transformation matrix for sub-model \"" + node.name +
                            "\" imposes geometry scaling (factors: " + to_string_fixed(factors.x, 2) + ", " +
                            to_string_fixed(factors.y, 2) + ", " + to_string_fixed(factors.z, 2) + ")",
                        log_type::model);
        // Factors of 2, 2, 2 give mode 1 and a result of 2; 1, 1, 2 give mode 2 and about 1.33. A
        // matrix without scaling leaves normalsMode alone.
        bool const uniform = !off(factors.x, factors.y) && !off(factors.y, factors.z) && !off(factors.x, factors.z);
        node.normalsMode = uniform ? 1 : 2;
    }
    return (factors.x + factors.y + factors.z) / 3.f;
}
