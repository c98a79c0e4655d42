#pragma once

// Named GPU resources of the advanced renderer. Passes and materials publish their resources under names and find
// them by name when they build binding sets. Registries form a tree through their parents: the renderer's registry
// is the root, a material's parent is its template, a template's or a pass's parent is the root. A name is looked up
// in the asking registry and then in each ancestor, so a material overrides what its template or the renderer offer.
//
// Names are known by their 32-bit FNV-1a hash, each byte taken as a signed value; two names of one hash are one name.
// Resource kinds: 0 none, 1 texture (shader resource), 2 texture (unordered access), 3 to 10 the buffer kinds (typed,
// structured and raw for shader resource and unordered access in turn, constant, volatile constant), 11 sampler,
// 13 push constants.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>

#include "renderer/d3d12/rhi/rhi.h"
#include "renderer/d3d12/texture_manager.h"

// The 32-bit FNV-1a hash of the name, its bytes sign-extended.
std::uint32_t VeNameHash(std::string_view Name);

// A table keyed by 32-bit hashes: entries in insertion order, chained from a power-of-two array of heads (at least
// 8) that doubles once the entries exceed seven eighths of it. Entries are never removed; a key stored again takes
// the new value.
template <typename Value>
class VeHashTable
{
public:
    VeHashTable() : m_heads(8, none) {}

    void Set(std::uint32_t Key, Value const& Stored);
    Value const* Find(std::uint32_t Key) const;
    std::size_t Size() const { return m_entries.size(); }
    std::size_t HeadCount() const { return m_heads.size(); }

    template <typename Visit>
    void ForEach(Visit&& Function) const
    {
        for (auto const& entry : m_entries)
        {
            Function(entry.key, entry.value);
        }
    }

private:
    static constexpr std::uint32_t none = ~0u;
    struct entry
    {
        std::uint32_t key;
        Value value;
        std::uint32_t next;
    };
    std::size_t head_of(std::uint32_t Key) const;
    void grow();

    std::vector<entry> m_entries;
    std::vector<std::uint32_t> m_heads;
};

// How a caller names a resource in a binding description.
struct VeResourceKey
{
    std::string name;
    std::uint32_t hash = 0;

    VeResourceKey() = default;
    VeResourceKey(std::string Name) : name(std::move(Name)), hash(VeNameHash(name)) {}
    VeResourceKey(char const* Name) : VeResourceKey(std::string(Name)) {}
};

struct VeResourceEntry
{
    std::shared_ptr<rhi::resource> resource;
    std::uint8_t kind = 0;
};

// One binding of a material template or a pass: slot, byte size (push constants), resource and kind.
struct VeBindingDescription
{
    std::uint32_t slot = 0;
    std::uint32_t size = 0;
    VeResourceKey key;
    std::uint8_t kind = 0;
};

// The layer's binding kind of a registry kind; none for kinds it does not know.
rhi::binding_kind VeBindingKind(std::uint8_t Kind);

class VeResourceRegistry
{
public:
    static constexpr std::size_t max_bindings = 128;

    explicit VeResourceRegistry(VeResourceRegistry* Parent = nullptr) : m_parent(Parent) {}
    VeResourceRegistry(VeResourceRegistry const& Other) = default;
    VeResourceRegistry& operator=(VeResourceRegistry const&) = delete;
    virtual ~VeResourceRegistry() = default;

    // The root makes the renderer's texture manager; any other registry attaches to its nearest ancestor's.
    void CreateTextureManager();
    NvTextureManager* GetTextureManager() const;

    void RegisterResource(bool ToRoot, std::string_view Name, std::shared_ptr<rhi::resource> Resource,
                          std::uint8_t Kind);
    void RegisterTexture(std::string_view Name, std::uint64_t Texture);

    VeResourceEntry FindLocal(VeResourceKey const& Key, std::uint8_t Kind) const;
    // Throws std::runtime_error, after the same line to the error log, for a name no registry on the way holds.
    VeResourceEntry FindResource(VeResourceKey const& Key, std::uint8_t Kind) const;

    // Items for every description (at most max_bindings are taken); false when one has kind 0, whose item is left
    // out while the others are still added. With a layout, only items the layout has (kind and slot) are added.
    bool ResolveBindings(std::vector<VeBindingDescription> const& Descriptions,
                         std::vector<rhi::binding_set_item>& Items,
                         rhi::binding_layout_desc const* Layout = nullptr) const;
    void MakeLayoutItems(std::vector<VeBindingDescription> const& Descriptions,
                         rhi::binding_layout_desc& Layout) const;

    void SetTexturesPosition(glm::dvec3 const& Position) const;
    std::int64_t NewestTextureGeneration() const;

    // Lets go of every resource and texture and of the texture manager: what the registry holds of a device goes
    // before the device.
    void ReleaseAll();

    VeResourceRegistry* Parent() const { return m_parent; }
    VeHashTable<VeResourceEntry> const& Resources() const { return m_resources; }
    VeHashTable<std::uint64_t> const& Textures() const { return m_textures; }

private:
    VeResourceRegistry* m_parent = nullptr;
    std::shared_ptr<NvTextureManager> m_owned_textures; // the root's
    NvTextureManager* m_texture_manager = nullptr;
    VeHashTable<VeResourceEntry> m_resources;
    VeHashTable<std::uint64_t> m_textures;
};
