#pragma once

// Where the advanced renderer learns what a material is made of: for a material key, the template to draw it with,
// the texture of each of the template's bindings, the resolution bias, the opacity, the shadow rank and the size.
// Three sources, tried in this order: a ".vesko" material file (YAML), a ".mat" material file, and the key itself
// as the path of a single texture. The adapters only describe; they load nothing.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include <glm/vec2.hpp>

class cParser;

class MaterialAdapterInternal
{
public:
    virtual ~MaterialAdapterInternal() = default;
    // The texture path of the binding key; empty when the source has none.
    virtual std::string_view GetTexture(std::string_view Key) const = 0;
    virtual int GetMaxResolutionBias(std::string_view Key) const = 0;
    virtual std::string_view GetTemplateName() const = 0;
    virtual int GetShadowRank() const = 0;
    virtual glm::dvec2 GetSize() const = 0;
    virtual std::optional<float> GetOpacity() const = 0;
    // Empty without an opacity; else whether the opacity is not 0 (a NaN is not 0).
    std::optional<bool> HasAlphaTest() const;
};

// A ".vesko" material file: "shader" (required), "textures" (binding key -> path), "alpha_threshold",
// "max_resolution_bias".
class MaterialAdapterVesko final : public MaterialAdapterInternal
{
public:
    // The file of the key, first under the asset path, then as it stands; empty when there is none. A file that
    // does not read raises the YAML reader's error.
    static std::shared_ptr<MaterialAdapterVesko> Load(std::string const& Key);
    // The same from the file's text.
    static std::shared_ptr<MaterialAdapterVesko> Read(std::string const& Text);

    std::string_view GetTexture(std::string_view Key) const override;
    int GetMaxResolutionBias(std::string_view) const override { return m_bias; }
    std::string_view GetTemplateName() const override { return m_template; }
    int GetShadowRank() const override { return 0; }
    glm::dvec2 GetSize() const override { return glm::dvec2(-1.0); }
    std::optional<float> GetOpacity() const override { return m_opacity; }

private:
    std::string m_template;
    std::unordered_map<std::string, std::string> m_textures;
    int m_bias = 0;
    std::optional<float> m_opacity;
};

// A ".mat" material file, read for what this renderer uses of it: the textures (the entries of a block of the
// current season or weather win over the ones outside it), the shader, the opacity, the shadow rank and the size.
class MaterialAdapterLegacyMatFile final : public MaterialAdapterInternal
{
public:
    // The file of the key (asset path, as it stands, "textures/"); empty when there is none. Numbers that do not
    // convert raise std::invalid_argument or std::out_of_range ("invalid stof argument", "stoi argument out of
    // range", ...).
    static std::shared_ptr<MaterialAdapterLegacyMatFile> Load(std::string const& Key);
    // Reads one entry at the nesting depth (-1: skipping); false at the end of the input or at the "}" that closes
    // the block being read.
    bool Parse(cParser& Input, int Depth);

    std::string_view GetTexture(std::string_view Key) const override;
    int GetMaxResolutionBias(std::string_view) const override { return 0; }
    std::string_view GetTemplateName() const override;
    int GetShadowRank() const override { return m_shadow_rank; }
    glm::dvec2 GetSize() const override { return m_size; }
    std::optional<float> GetOpacity() const override { return m_opacity; }

private:
    struct texture_entry
    {
        int depth = -1;
        std::string path;
    };
    // the stored entry of the texture key ("1:", "_diffuse:", ...), or none
    texture_entry const* entry(std::string const& Key) const;
    bool has_normal_texture() const;

    std::optional<float> m_opacity;
    int m_opacity_depth = -1;
    int m_shadow_rank = 0;
    std::string m_shader;
    int m_shader_depth = -1;
    glm::dvec2 m_size{-1.0};
    std::unordered_map<std::string, texture_entry> m_textures;
};

// The key as the path of one texture, bound as "diffuse", drawn with "legacy".
class MaterialAdapterSingleTexture final : public MaterialAdapterInternal
{
public:
    explicit MaterialAdapterSingleTexture(std::string Key) : m_key(std::move(Key)) {}
    std::string_view GetTexture(std::string_view Key) const override;
    int GetMaxResolutionBias(std::string_view) const override { return 0; }
    std::string_view GetTemplateName() const override { return "legacy"; }
    int GetShadowRank() const override { return 0; }
    glm::dvec2 GetSize() const override { return glm::dvec2(-1.0); }
    std::optional<float> GetOpacity() const override { return std::nullopt; }

private:
    std::string m_key;
};

// The ".vesko" file's adapter, else the ".mat" file's, else the single texture's; never empty. Errors of the files
// leave as exceptions.
std::shared_ptr<MaterialAdapterInternal> MakeMaterialAdapter(std::string const& Key);
