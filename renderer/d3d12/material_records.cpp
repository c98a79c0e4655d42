// The advanced renderer's material records: made once per key on the first request, with the textures of their
// template's bindings and the template's pipelines; their binding sets are built on first use and dropped after a
// hundred frames without one.
#include <exception>
#include <stdexcept>

#include "core/log.h"
#include "core/utilities.h"
#include "renderer/d3d12/material_adapter.h"
#include "renderer/d3d12/material_template.h"

float NvRenderer::MaterialCache::opacity() const
{
    if (m_opacity)
    {
        return *m_opacity;
    }
    return masked ? 0.f : 0.5f;
}

texture_handle NvRenderer::MaterialCache::texture(int Binding) const
{
    return Binding >= 0 && static_cast<std::size_t>(Binding) < slot_count ? textures[static_cast<std::size_t>(Binding)]
                                                                         : null_texture_handle;
}

rhi::binding_set* NvRenderer::MaterialCache::PrepareDraw(std::size_t Slot, std::uint64_t Frame,
                                                        glm::dvec3 const& Position)
{
    if (Pipeline(Slot) == nullptr)
    {
        return nullptr;
    }
    if (binding_set_generations[Slot] < static_cast<std::uint64_t>(NewestTextureGeneration()) &&
        material_template != nullptr)
    {
        bool built = false;
        try
        {
            built = material_template->UpdateBindingSet(Slot, *this);
        }
        catch (std::runtime_error const&)
        {
            // the registry has written which name it misses; the material stays out of the pass
        }
        if (!built)
        {
            // not tried again until a texture of the material is made again or the sets are dropped
            auto const* textures = GetTextureManager();
            binding_set_generations[Slot] = textures != nullptr ? textures->CurrentGeneration() : 1;
        }
    }
    auto* const set = binding_sets[Slot].get();
    if (set == nullptr)
    {
        return nullptr;
    }
    last_used_frame = Frame;
    last_position = Position;
    SetTexturesPosition(Position);
    return set;
}

void NvRenderer::MaterialCache::DropBindingSets()
{
    for (auto& set : binding_sets)
    {
        set.reset();
    }
    binding_set_generations.fill(0);
}

void NvRenderer::DropUnusedBindingSets(std::uint64_t Frame)
{
    for (auto& record : m_materials)
    {
        if (Frame > record.last_used_frame + MaterialCache::unused_frames)
        {
            record.DropBindingSets();
        }
    }
}

material_handle NvRenderer::fetch_material(std::string const& Name, bool)
{
    // 1, 2: the key
    auto key = Name;
    if (auto const bar = key.find('|'); bar != std::string::npos)
    {
        key.erase(bar);
    }
    if (!key.starts_with("make:") && !key.starts_with("internal_src:"))
    {
        erase_extension(key);
        replace_slashes(key);
        erase_leading_slashes(key);
    }
    // 3: a key is made once
    auto [entry, inserted] = m_material_names.try_emplace(key, -1);
    if (!inserted)
    {
        return entry->second;
    }
    // 4, 5: what the material is made of, and its template
    std::shared_ptr<MaterialAdapterInternal> adapter;
    try
    {
        adapter = MakeMaterialAdapter(key);
    }
    catch (std::exception const& error)
    {
        // a material file that does not read: the key stands for a single texture, and loading goes on
        write_error_log("bad material: " + key + ": " + error.what(), log_type::material);
        adapter = std::make_shared<MaterialAdapterSingleTexture>(key);
    }
    auto* material_template = FindMaterialTemplate(adapter->GetTemplateName());
    if (material_template == nullptr && !m_material_templates.empty())
    {
        write_log("material \"" + key + "\" names the template \"" + std::string(adapter->GetTemplateName()) +
                      "\", which does not exist; \"legacy\" draws it",
                  log_type::material);
        material_template = FindMaterialTemplate("legacy");
    }
    // 6 .. 8
    m_materials.emplace_back(material_template != nullptr ? static_cast<VeResourceRegistry*>(material_template)
                                                          : static_cast<VeResourceRegistry*>(this));
    auto const handle = static_cast<material_handle>(m_materials.size());
    entry->second = handle;
    auto& record = m_materials.back();
    record.CreateTextureManager();
    record.material_template = material_template;
    // 9
    record.m_name = key;
    record.m_opacity = adapter->GetOpacity();
    record.m_shadow_rank = adapter->GetShadowRank();
    record.m_size = adapter->GetSize();
    record.masked = false;
    if (material_template == nullptr)
    {
        return handle;
    }
    // 10: one texture a binding. A binding the material names no texture for shows the neutral texture of its kind
    // (an untextured material its own colour alone); one whose texture is not found keeps handle 0 and draws the
    // template's noise texture.
    auto* const textures = record.GetTextureManager();
    for (std::size_t index = 0; index < material_template->texture_binding_count; ++index)
    {
        auto const& binding = material_template->texture_bindings[index];
        auto const bias = adapter->GetMaxResolutionBias(binding.key);
        auto const source = std::string(adapter->GetTexture(binding.key));
        std::uint64_t texture = 0;
        if (source.empty())
        {
            // the material keeps no texture of its own (handle 0); its registry answers the neutral one
            record.RegisterTexture(binding.key, neutral_texture(binding.hint));
        }
        else
        {
            if (textures != nullptr)
            {
                texture = textures->FetchTexture(source, binding.hint, bias, true);
            }
            record.textures[index] = static_cast<texture_handle>(texture);
            record.RegisterTexture(binding.key, texture);
        }
        if (textures != nullptr)
        {
            if (auto sampler = textures->GetSampler(0, 0))
            {
                record.RegisterResource(false, binding.sampler_name, std::move(sampler), 11);
            }
        }
        if (binding.key == material_template->masked_shadow_key && texture != 0 && textures != nullptr)
        {
            if (auto const* made = textures->GetTexture(texture); made != nullptr)
            {
                record.masked = made->has_alpha();
            }
        }
    }
    // 11: the pipelines of the passes, the shadow pass's by the masked flag
    for (std::size_t variant = 0; variant < MaterialTemplate::variant_count; ++variant)
    {
        for (std::size_t pass = 0; pass < MaterialTemplate::pass_count; ++pass)
        {
            record.pipelines[variant * MaterialTemplate::pass_count + pass] =
                material_template->GetPipeline(pass, variant, record.masked);
        }
    }
    return handle;
}

NvRenderer::MaterialCache* NvRenderer::GetMaterial(material_handle Material)
{
    if (m_materials.empty())
    {
        return nullptr;
    }
    if (Material <= 0 || static_cast<std::size_t>(Material) > m_materials.size())
    {
        return &m_materials.front();
    }
    return &m_materials[static_cast<std::size_t>(Material) - 1];
}

IMaterial const& NvRenderer::material(material_handle Material) const
{
    // before any material exists: an empty record
    static MaterialCache const none;
    auto* const record = const_cast<NvRenderer*>(this)->GetMaterial(Material);
    return record != nullptr ? *record : none;
}
