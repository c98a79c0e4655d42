#include "renderer/d3d12/resource_registry.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "core/log.h"

std::uint32_t VeNameHash(std::string_view Name)
{
    std::uint32_t hash = 0x811c9dc5u;
    for (char const byte : Name)
    {
        // the byte as a signed value, sign-extended to the hash's width
        hash ^= static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<signed char>(byte)));
        hash *= 16777619u;
    }
    return hash;
}

namespace
{

// The 64-bit FNV-1a hash of the key's four bytes, lowest first: where its chain begins.
std::uint64_t head_hash(std::uint32_t Key)
{
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (int byte = 0; byte < 4; ++byte)
    {
        hash ^= (Key >> (byte * 8)) & 0xffu;
        hash *= 0x100000001b3ull;
    }
    return hash;
}

} // namespace

template <typename Value>
std::size_t VeHashTable<Value>::head_of(std::uint32_t Key) const
{
    return static_cast<std::size_t>(head_hash(Key) & (m_heads.size() - 1));
}

template <typename Value>
Value const* VeHashTable<Value>::Find(std::uint32_t Key) const
{
    for (auto index = m_heads[head_of(Key)]; index != none; index = m_entries[index].next)
    {
        if (m_entries[index].key == Key)
        {
            return &m_entries[index].value;
        }
    }
    return nullptr;
}

template <typename Value>
void VeHashTable<Value>::Set(std::uint32_t Key, Value const& Stored)
{
    for (auto index = m_heads[head_of(Key)]; index != none; index = m_entries[index].next)
    {
        if (m_entries[index].key == Key)
        {
            m_entries[index].value = Stored;
            return;
        }
    }
    auto& head = m_heads[head_of(Key)];
    m_entries.push_back({Key, Stored, head});
    head = static_cast<std::uint32_t>(m_entries.size() - 1);
    if (m_entries.size() * 8 > m_heads.size() * 7)
    {
        grow();
    }
}

template <typename Value>
void VeHashTable<Value>::grow()
{
    m_heads.assign(m_heads.size() * 2, none);
    for (std::uint32_t index = 0; index < m_entries.size(); ++index)
    {
        auto& head = m_heads[head_of(m_entries[index].key)];
        m_entries[index].next = head;
        head = index;
    }
}

template class VeHashTable<VeResourceEntry>;
template class VeHashTable<std::uint64_t>;

rhi::binding_kind VeBindingKind(std::uint8_t Kind)
{
    switch (Kind)
    {
    case 1:
        return rhi::binding_kind::texture_srv;
    case 2:
        return rhi::binding_kind::texture_uav;
    case 3:
    case 5:
    case 7:
        return rhi::binding_kind::buffer_srv;
    case 4:
    case 6:
    case 8:
        return rhi::binding_kind::buffer_uav;
    case 9:
        return rhi::binding_kind::constant_buffer;
    case 10:
        return rhi::binding_kind::volatile_constant_buffer;
    case 11:
        return rhi::binding_kind::sampler;
    case 13:
        return rhi::binding_kind::push_constants;
    default:
        return rhi::binding_kind::none;
    }
}

void VeResourceRegistry::CreateTextureManager()
{
    if (m_parent == nullptr)
    {
        if (!m_owned_textures)
        {
            m_owned_textures = std::make_shared<NvTextureManager>();
        }
        m_texture_manager = m_owned_textures.get();
        return;
    }
    m_texture_manager = m_parent->GetTextureManager();
}

NvTextureManager* VeResourceRegistry::GetTextureManager() const
{
    for (auto const* registry = this; registry != nullptr; registry = registry->m_parent)
    {
        if (registry->m_texture_manager != nullptr)
        {
            return registry->m_texture_manager;
        }
    }
    return nullptr;
}

void VeResourceRegistry::RegisterResource(bool ToRoot, std::string_view Name, std::shared_ptr<rhi::resource> Resource,
                                          std::uint8_t Kind)
{
    auto* target = this;
    while (ToRoot && target->m_parent != nullptr)
    {
        target = target->m_parent;
    }
    target->m_resources.Set(VeNameHash(Name), {std::move(Resource), Kind});
}

void VeResourceRegistry::RegisterTexture(std::string_view Name, std::uint64_t Texture)
{
    m_textures.Set(VeNameHash(Name), Texture);
}

VeResourceEntry VeResourceRegistry::FindLocal(VeResourceKey const& Key, std::uint8_t Kind) const
{
    if (Kind == 1)
    {
        if (auto const* handle = m_textures.Find(Key.hash))
        {
            // a handle the texture manager does not know, or a texture that holds nothing to upload, counts as
            // not registered
            auto const* textures = GetTextureManager();
            if (textures != nullptr && textures->IsValid(*handle))
            {
                if (auto native = textures->GetNativeTexture(*handle))
                {
                    return {std::move(native), 1};
                }
            }
        }
    }
    if (auto const* entry = m_resources.Find(Key.hash); entry != nullptr && entry->kind == Kind)
    {
        return *entry;
    }
    return {};
}

VeResourceEntry VeResourceRegistry::FindResource(VeResourceKey const& Key, std::uint8_t Kind) const
{
    for (auto const* registry = this; registry != nullptr; registry = registry->m_parent)
    {
        auto found = registry->FindLocal(Key, Kind);
        if (found.kind != 0)
        {
            return found;
        }
    }
    char hash[16];
    std::snprintf(hash, sizeof(hash), "%#x", Key.hash);
    auto const text = "Unable to locate resource " + Key.name + " [" + hash + "]";
    write_error_log(text);
    throw std::runtime_error(text);
}

bool VeResourceRegistry::ResolveBindings(std::vector<VeBindingDescription> const& Descriptions,
                                         std::vector<rhi::binding_set_item>& Items,
                                         rhi::binding_layout_desc const* Layout) const
{
    bool complete = true;
    auto const count = std::min(Descriptions.size(), max_bindings);
    for (std::size_t index = 0; index < count; ++index)
    {
        auto const& description = Descriptions[index];
        if (description.kind == 0)
        {
            complete = false;
            continue;
        }
        rhi::binding_set_item item;
        item.kind = VeBindingKind(description.kind);
        item.slot = description.slot;
        if (description.kind == 13)
        {
            item.range = description.size;
        }
        else
        {
            // textures with all their mips and slices, buffers whole (the item's defaults)
            item.object = FindResource(description.key, description.kind).resource;
        }
        if (Layout != nullptr &&
            std::none_of(Layout->items.begin(), Layout->items.end(), [&](rhi::binding_layout_item const& entry) {
                return entry.kind == item.kind && entry.slot == item.slot;
            }))
        {
            continue;
        }
        Items.push_back(std::move(item));
    }
    return complete;
}

void VeResourceRegistry::MakeLayoutItems(std::vector<VeBindingDescription> const& Descriptions,
                                         rhi::binding_layout_desc& Layout) const
{
    for (auto const& description : Descriptions)
    {
        Layout.items.push_back(
            {VeBindingKind(description.kind), description.slot, static_cast<std::uint16_t>(description.size)});
    }
}

void VeResourceRegistry::SetTexturesPosition(glm::dvec3 const& Position) const
{
    auto* textures = GetTextureManager();
    if (textures == nullptr)
    {
        return;
    }
    m_textures.ForEach([&](std::uint32_t, std::uint64_t Handle) { textures->SetTexturePosition(Handle, Position); });
}

std::int64_t VeResourceRegistry::NewestTextureGeneration() const
{
    std::int64_t newest = 1;
    if (auto const* textures = GetTextureManager())
    {
        m_textures.ForEach([&](std::uint32_t, std::uint64_t Handle) {
            if (textures->IsValid(Handle))
            {
                newest = std::max(newest, static_cast<std::int64_t>(textures->Generation(Handle)));
            }
        });
    }
    return newest;
}

void VeResourceRegistry::ReleaseAll()
{
    m_resources = {};
    m_textures = {};
    m_texture_manager = nullptr;
    m_owned_textures.reset();
}
