#pragma once

// 3D models: one loaded model file as a tree of sub-models with their geometry, transforms, materials and light,
// animation and visibility settings. Models are shared by every object that shows them (see model_cache.h); the
// per-object state (light levels, animation angles) is written into the shared sub-models just before each object
// is drawn.

#include <array>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <glm/glm.hpp>

#include "gfx/geometry_bank.h"
#include "gfx/material.h"
#include "gfx/vertex.h"

namespace gl
{
class query;
}
class cParser;
class TModel3d;
struct binary_model_lists;

// A fault in the data of a model file that stops its reading; the text is the line that reports it.
class model_file_error : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// What reading a text model met: the problems it went on after (each with its line in the error log), and whether
// the data ended inside a description.
struct text_model_report
{
    int problems{0};
    bool ended_early{false};
};

// Kinds of sub-model (`TSubModel::type`). Values below 256 are the GL primitive of the node's geometry.
namespace submodel_type
{
inline constexpr int points = 0;
inline constexpr int mesh = 4;
inline constexpr int transform = 256;      // no geometry of its own
inline constexpr int free_spotlight = 257; // a light; one vertex at its origin
inline constexpr int stars = 258;          // points whose normal holds their colour
inline constexpr int text = 259;           // draws, for each character of the owner's text, the child named after it
} // namespace submodel_type

// Animation kinds (`TSubModel::animation`, `TSubModel::activeAnimation`).
namespace submodel_animation
{
inline constexpr int none = 0;
inline constexpr int rotate = 1;     // about an axis, set from outside
inline constexpr int rotate_xyz = 2; // translation, then rotations about x, y and z, set from outside
inline constexpr int translate = 3;  // set from outside
inline constexpr int seconds_jump = 4;
inline constexpr int minutes_jump = 5;
inline constexpr int hours_jump = 6;
inline constexpr int hours24_jump = 7;
inline constexpr int seconds = 8;
inline constexpr int minutes = 9;
inline constexpr int hours = 10;
inline constexpr int hours24 = 11;
inline constexpr int billboard = 12;
inline constexpr int wind = 13;
inline constexpr int sky = 14;
inline constexpr int digital = 15;
inline constexpr int digiclk = 16;
inline constexpr int other = 17;
} // namespace submodel_animation

// Bits of the sub-model flag word (`TSubModel::flags`).
namespace submodel_flag
{
inline constexpr std::uint32_t skins = 0x0F;       // uses replaceable skin 1..4 and is translucent
inline constexpr std::uint32_t opaque = 0x10;      // drawn in the opaque pass
inline constexpr std::uint32_t translucent = 0x20; // drawn in the translucent pass
inline constexpr std::uint32_t material_change = 0x80;
inline constexpr std::uint32_t allocated_alone = 0x200;    // made one by one (text models) with a matrix of its own
inline constexpr std::uint32_t animated = 0x4000;          // the transform is applied when drawn, never folded
inline constexpr std::uint32_t transformed = 0x8000;       // has a transform other than identity
inline constexpr std::uint32_t children_bits = 0x00FF0000; // the low bytes of all descendants
inline constexpr std::uint32_t siblings_bits = 0xFF000000; // the low bytes of the following siblings and theirs
} // namespace submodel_flag

// One node of a model: a plain record, linked to its siblings (`next`), its first child (`child`) and its parent.
// The model that holds a node owns it; the links never own.
class TSubModel
{
public:
    TSubModel() = default;
    TSubModel(TSubModel const&) = delete;
    TSubModel& operator=(TSubModel const&) = delete;

    // the object (model instance) about to be drawn; the rotations and translations set from outside act only
    // while their owner is the current instance
    static inline void const* currentInstance = nullptr;
    // the text that the text nodes of the current instance show; null for none
    static inline std::string const* currentText = nullptr;

    std::int32_t nextIndex{0};  // binary reading: record of the next sibling
    std::int32_t childIndex{0}; // binary reading: record of the first child
    std::int32_t type{submodel_type::transform};
    std::int32_t nameIndex{-1}; // binary reading: entry of the model's names
    std::int32_t animation{submodel_animation::none};
    std::uint32_t flags{submodel_flag::allocated_alone};
    // relative to the parent; null means identity. Points to the node's own matrix (text models) or into the
    // model's transforms (binary models)
    glm::mat4* transform{nullptr};
    float geometryScale{1.f};     // scale accumulated from the root (text models), the vertex merging tolerance
    std::int32_t textureIndex{0}; // binary reading: entry of the model's textures, -1..-4 a replaceable skin
    float selfIllumination{-1.f}; // drawn self-lit while the scene's light is below it; -1 never, 2 always
    glm::vec4 ambient{1.f, 1.f, 1.f, 1.f};
    glm::vec4 diffuse{1.f, 1.f, 1.f, 1.f};
    glm::vec4 specular{0.f, 0.f, 0.f, 1.f};
    glm::vec4 emission{1.f, 1.f, 1.f, 1.f};  // w: strength of the self-illumination
    glm::vec3 lightColour{-1.f, -1.f, -1.f}; // spot lights; a negative red component leaves the colour to diffuse
    std::int32_t normalsMode{0};             // 0 unit normals, 1 uniform scale to undo, 2 normals to renormalise
    float wireSize{0.f};
    float maxDistanceSq{1.0e8f};
    float minDistanceSq{0.f};
    float nearAttenuationStart{40.f};
    float nearAttenuationEnd{80.f};
    bool useNearAttenuation{false};
    std::int32_t farAttenuationDecay{0};
    float farDecayRadius{100.f};
    float cosFalloff{0.5f};
    float cosHotspot{0.3f};
    float cosView{0.f}; // written by the renderers each frame
    // set once the flags are gathered (or by the binary reader); until then the model-file axis swap still applies
    // at the top level
    bool initialised{false};
    TSubModel* next{nullptr};
    TSubModel* child{nullptr};
    material_handle material{0}; // above 0 a material; -1..-4 replaceable skin 1..4; 0 none
    bool wire{false};
    float opacity{1.f};
    float rotationAngle{0.f}; // degrees
    glm::vec3 rotationAxis{0.f};
    glm::vec3 rotationAngles{0.f}; // degrees about x, y and z
    glm::vec3 translation{0.f};
    gfx::geometry_handle geometry{};
    std::int32_t firstVertex{0};
    std::int32_t vertexCount{0};
    std::int32_t firstIndex{0};
    std::int32_t indexCount{0};
    // geometry until it is handed to the renderer
    gfx::vertex_array vertices;
    gfx::userdata_array userData;
    gfx::index_array indices;
    float radius{0.f};
    void const* owner{nullptr}; // the instance that last set the rotation or translation
    std::int32_t activeAnimation{submodel_animation::none};
    std::shared_ptr<glm::mat4> pendingTransform; // applied once at the next animation step
    // text nodes: for each character the child named after it, built by the renderers on first drawing
    std::unique_ptr<std::array<TSubModel*, 256>> glyphs;
    TSubModel* parent{nullptr};
    std::int32_t visible{1};
    float lightLevel{1.f};
    std::string textureName;
    std::string name;
    // the touch list of a cab screen, shared with the screen; non-null marks the node as a pickable cab control
    std::shared_ptr<std::vector<glm::vec2>> control;
    std::shared_ptr<gl::query> occlusionQuery; // renderer-owned
    glm::mat4 extraTransform{1.f};             // set by vehicle animations

    // Gives the node a matrix of its own holding the value and points `transform` at it.
    glm::mat4& SetTransform(glm::mat4 const& value);

    // --- tree operations: the node, with `siblings` each following sibling, with `subtree` the nodes below ---
    void SetSelfIllum(float value, bool subtree, bool siblings);
    void SetLightLevel(float value, bool subtree, bool siblings);
    // only on free spot lights
    void SetLightColour(glm::vec3 const& colour, bool subtree, bool siblings);
    // rgb replace the diffuse rgb, the fourth component goes to the emission's fourth
    void SetDiffuseOverride(glm::vec4 const& colour, bool subtree, bool siblings);
    // the colour of the first free spot light met (the node, with `searchSiblings` its following siblings with
    // their subtrees, then its subtree), and whether one was found
    std::pair<glm::vec3, bool> FindLightColour(bool searchSiblings) const;
    // the first node using replaceable skin 4 (the node, its following siblings with their subtrees, its subtree),
    // and whether that node is self-illuminated
    std::pair<TSubModel*, bool> FindSkin4SubModel();
    int ChildCount() const;
    // puts the node, with its own sibling chain, in front of the existing children
    void AddChild(TSubModel* node);
    // links the node after the last of this node's sibling chain
    void AppendSibling(TSubModel* node);
    // meshes: the largest height (y) of the vertices under the transform, at least 0; 0 for other kinds
    float MaxHeightUnder(glm::mat4 const& transform) const;
    // whether this node, its following siblings or anything below them has per-vertex user data
    bool HasUserData() const;
    // whether this is a smoke-source mark: a transform node named "smokesource_..." in any letter case
    bool IsSmokeSource() const;

    // --- animation (model_animation.cpp) ---
    // sets a rotation about the axis by the angle in degrees, for the current instance
    void AnimRotate(glm::vec3 const& axis, float angle);
    void AnimRotateXYZ(double x, double y, double z);
    void AnimTranslate(glm::vec3 const& offset);
    void AnimTranslateD(glm::dvec3 const& offset);
    // applies the animation of the given kind to the matrix (M becomes M x animation), then a pending transform
    void AnimationTransform(glm::mat4& matrix, int kind);
    // the animation applied to the renderers' model-view top, stored as the top of their current stack
    void AnimateMatrixStack(int kind);
    // this node's transform combined with those of all its ancestors: node coordinates to model space
    glm::mat4 AccumulatedTransform() const;
    // the node's model-space position, or the centroid of its vertices when that lies closer to the origin
    glm::vec3 ModelSpacePosition(float minDistance) const;

    // --- one-time set-up (model_init.cpp), each over the node's sibling chain and their subtrees ---
    // brings text-model geometry into the system's axes; folds static leaf transforms when the settings ask
    void ConvertAxes(bool top);
    // gathers the flag bytes up the tree and marks the material changes; the node's flag word afterwards
    std::uint32_t GatherFlags();
    // hands the geometry to the renderer (text models) and computes the radii
    void UploadGeometry(int& indexCounter, int& vertexCounter, gfx::geometry_handle bank);
    // lists the smoke-source marks with their model-space positions
    void CollectSmokeSources(std::vector<std::pair<std::string, glm::vec3>>& list);

    // the node's vertices: the renderer's copy once uploaded, else its own
    gfx::vertex_array const& Vertices() const;
    // the node's indices: the renderer's copy once uploaded, else its own
    gfx::index_array const& Indices() const;

    // --- the file formats (model_text.cpp, model_binary.cpp) ---
    // Reads one description of a text model from its type on; gives the node's (index count, vertex count) and
    // counts what it met in the report.
    std::pair<int, int> ReadText(cParser& parser, bool dynamic, std::string const& file, text_model_report& report);
    // Resolves the fields a binary record left as numbers (links, transform, name, material) against the model
    // whose record array this node belongs to; the numbers were checked against their lists before.
    void BindBinary(TModel3d& model, std::int32_t transformNumber, bool dynamic);
    // The bytes per index that the geometry of this node, its following siblings and everything below them needs:
    // 1, 2 or 4.
    int IndexWidth() const;
    // The 256-byte record of the node; the lists give the entry numbers of linked nodes, names, transforms and
    // textures, and grow by those not in them yet.
    void WriteRecord(std::ostream& output, binary_model_lists& lists) const;
    // The geometry of the node's chain and everything below it, in storage order: for each node of a chain first
    // its child's subtree, then the node, then the next node.
    void WriteIndices(std::ostream& output, int width) const;
    void WriteVertices(std::ostream& output, int layout, bool userdata) const;

private:
    std::unique_ptr<glm::mat4> m_ownTransform;
};

class TModel3d
{
public:
    // loaded flag bits
    static constexpr std::uint32_t flag_text = 0x200;
    static constexpr std::uint32_t flag_initialised = 0x8000;

    TModel3d() = default;
    TModel3d(TModel3d const&) = delete;
    TModel3d& operator=(TModel3d const&) = delete;
    ~TModel3d() = default;

    TSubModel* root{nullptr};
    std::uint32_t flags{0};
    gfx::geometry_handle geometryBank{};
    std::int32_t indexCount{0};
    std::int32_t vertexCount{0};
    std::vector<std::string> textures; // binary models: entry 0 is the empty name
    std::vector<std::string> names;    // binary models
    std::vector<glm::mat4> transforms; // binary models
    std::int32_t subModelCount{0};
    std::string conversionTarget; // the ".e3d" to write after a text model was read; empty for none
    text_model_report textReport; // of the last text reading
    std::string fileName;         // the path without extension, as given to the load
    // the smoke-source marks found by the initialisation: name and model-space position
    std::vector<std::pair<std::string, glm::vec3>> smokeSources;

    // A new sub-model with the defaults, owned by this model and linked nowhere yet (text models and code that
    // builds trees).
    TSubModel* NewSubModel();
    // The one array of `count` sub-models in record order that a binary model keeps; record 0 becomes the root.
    // Called once, on an empty model.
    TSubModel* NewSubModelArray(std::size_t count);

    // Reads the path's ".e3d" or else ".t3d" file into this empty model and initialises it (a text model read as
    // dynamic is left to its reader to initialise). False, after a line in the error log, when no sub-model came.
    bool Load(std::string const& path, bool dynamic);
    // An empty name gives the root; otherwise the first node whose name equals it in lower case, or null.
    TSubModel* FindSubModel(std::string const& name) const;
    int TopSubModelCount() const;
    // The n-th node of the top-level chain with its siblings' byte cleared, so that it can be drawn alone; null
    // past the end.
    TSubModel* TopSubModelAt(int n) const;
    // Prepares the model for drawing once: axes, flags, upload into a geometry bank of the current renderer, radius,
    // conversion to ".e3d" when the settings ask for it, smoke sources. Does nothing the second time.
    void Init();

    // The file formats. Each reader fills an empty model from the file (full path with extension) and throws
    // (std::exception; model_file_error for faults of the data) when the data cannot be read on; a model whose
    // reading failed is left empty. The writer writes an initialised model and throws when the file cannot be
    // written, after removing what it wrote of it.
    void ReadBinaryModel(std::string const& file, bool dynamic);
    // The same from the bytes of a ".e3d" file in memory.
    void ReadBinaryData(std::span<char const> data, bool dynamic);
    void ReadTextModel(std::string const& file, bool dynamic);
    // The same from a parser opened on the text; `file` names it in messages.
    void ReadTextModel(cParser& parser, bool dynamic, std::string const& file);
    void WriteBinaryModel(std::string const& file);

private:
    // back to the empty model, after a reading that failed
    void Clear();

    std::vector<std::unique_ptr<TSubModel>> m_nodes;
    std::unique_ptr<TSubModel[]> m_nodeArray;
};

// The model-file axis swap: (x, y, z) becomes (-x, z, y); a column of a matrix keeps its w.
inline glm::vec3 swap_model_axes(glm::vec3 const& v)
{
    return {-v.x, v.z, v.y};
}
inline glm::vec4 swap_model_axes(glm::vec4 const& v)
{
    return {-v.x, v.z, v.y, v.w};
}
// Applies the swap to every column of the matrix.
void swap_model_axes(glm::mat4& matrix);
