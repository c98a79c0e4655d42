/*
 * Turns the material entries of the project file into graphics pipelines, together with the lists
 * of resources each pass binds. InitMaterialTemplates first makes what the templates share
 * (constant buffers, vertex shaders, input layouts, default shadow pipelines) and then gives each
 * entry to a template's Init, which reads the bindings and builds pipelines from them. For passes
 * 0 to 2 one description list serves twice: it makes the pipeline's layout, and UpdateBindingSet
 * later resolves it into a material's binding set. The shadow pass has a list but no pipeline of
 * its own, so GetPipeline falls back to the renderer's defaults there.
 */
#include "renderer/d3d12/material_template.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <unordered_map>

#include <yaml-cpp/yaml.h>

#include "core/globals.h"
#include "core/log.h"
#include "core/utilities.h"

namespace
{

// registry kinds of the descriptions
constexpr std::uint8_t kind_texture = 1;
constexpr std::uint8_t kind_structured_buffer = 5;
// InitMaterialTemplates registers both draw constant buffers under this same kind, so the
// registration and the descriptions that ask for them agree.
constexpr std::uint8_t kind_constant_buffer = 9;
constexpr std::uint8_t kind_volatile_constant_buffer = 10;
constexpr std::uint8_t kind_sampler = 11;
constexpr std::uint8_t kind_push_constants = 13;

// Shared by the pass lists below and by the draw and line binding sets of InitMaterialTemplates; a
// change here reaches both, and the shaders' push constant block has to follow it.
constexpr std::uint32_t draw_push_size = 120;
// Used by the shadow list in ReadBindings and by the shadow binding set, whose layout the default
// shadow pipelines copy.
constexpr std::uint32_t shadow_push_size = 68;

// The size keeps its default, since the resource is found by its key; push constants are the
// opposite case, with a size and no key.
VeBindingDescription describe(std::uint32_t Slot, std::string Name, std::uint8_t Kind)
{
    VeBindingDescription description;
    description.slot = Slot;
    description.key = VeResourceKey(std::move(Name));
    description.kind = Kind;
    return description;
}

// The key stays unset because there is no resource to look up. Slot 1 is the one
// InitMaterialTemplates also gives its push constants, and no constant buffer in pass_descriptions
// uses it.
VeBindingDescription push_constants(std::uint32_t Size)
{
    VeBindingDescription description;
    description.slot = 1;
    description.size = Size;
    description.kind = kind_push_constants;
    return description;
}

// What a pass binds after the template's textures and samplers.
std::vector<VeBindingDescription> pass_descriptions(std::size_t Pass)
{
    // Slots count separately for each class of resource, so 11 can be a constant buffer, a texture
    // and a sampler at once. The textures and samplers added here start at 8 because a template's
    // own take 0 to 7; a lower number would collide with them.
    switch (Pass)
    {
    case 0:
        return {push_constants(draw_push_size), describe(0, "cb_draw_constants_static", kind_constant_buffer)};
    case 1:
        return {push_constants(draw_push_size),
                describe(0, "cb_draw_constants_static", kind_constant_buffer),
                describe(2, "gbuffer_lighting_constants", kind_volatile_constant_buffer),
                describe(11, "shadow_projection_buffer", kind_constant_buffer),
                describe(8, "env_dynamic_diffuse", kind_texture),
                describe(9, "env_dynamic_specular", kind_texture),
                describe(10, "env_brdf_lut", kind_texture),
                describe(11, "shadow_depths", kind_texture),
                describe(12, "gbuffer_depth", kind_texture),
                describe(14, "sky_aerial_lut", kind_texture),
                describe(16, "forwardplus_index_grid_transparent", kind_texture),
                describe(17, "forwardplus_index_buffer_transparent", kind_structured_buffer),
                describe(18, "forwardplus_light_buffer", kind_structured_buffer),
                describe(8, "sampler_linear_wrap", kind_sampler),
                describe(11, "shadow_sampler_comp", kind_sampler),
                describe(13, "sampler_linear_clamp_v_repeat_h", kind_sampler)};
    case 2:
        return {push_constants(draw_push_size),
                describe(0, "cb_draw_constants_static_cubemap", kind_constant_buffer)};
    default:
        return {};
    }
}

// The registry translates the descriptions into layout items, and the layout is visible to every
// shader stage, so a description needs no stage of its own.
rhi::binding_layout_handle make_layout(rhi::device& Device, std::vector<VeBindingDescription> const& Descriptions,
                                       VeResourceRegistry const& Registry)
{
    rhi::binding_layout_desc desc;
    desc.visibility = rhi::shader_stages::all;
    Registry.MakeLayoutItems(Descriptions, desc);
    return Device.create_binding_layout(desc);
}

// Depth is reversed, with 1 at the near plane, so Greater lets the nearer surface win against a
// target cleared to 0. The template pipelines and the line pipeline start from this state; the
// shadow pipelines set their own.
rhi::render_state opaque_state()
{
    rhi::render_state state;
    state.depth_test = true;
    state.depth_write = true;
    state.depth_func = rhi::compare_op::greater;
    state.cull = rhi::cull_mode::front;
    state.depth_clip = true;
    return state;
}

// What a pipeline drawing into the G-buffer's framebuffer needs to know of it; nothing without one.
rhi::framebuffer_info target_of(NvGbuffer const* Gbuffer)
{
    // Tests both the G-buffer and its framebuffer, so a pipeline can still be described before
    // either exists, though against an empty target description.
    if (Gbuffer == nullptr || !Gbuffer->GetFramebuffer())
    {
        return {};
    }
    return Gbuffer->GetFramebuffer()->info();
}

} // namespace

// The parent registry goes to the base class, which makes the template a link in the lookup chain;
// the renderer is a plain pointer that the template does not own and that may be null.
NvRenderer::MaterialTemplate::MaterialTemplate(NvRenderer* Renderer, VeResourceRegistry* Parent, std::string Name)
    : VeResourceRegistry(Parent), name(std::move(Name)), renderer(Renderer)
{
}

NvRenderer::MaterialTemplate::~MaterialTemplate() = default;

// Joins prefix, pass and suffix: pass 1, variant 1 with tangent gives
// "instanced_forward_tangent_vertex", and pass 0, variant 0 without it "default_vertex". Passes
// other than 1 and 2 get "default", so the shadow pass must not ask here. InitMaterialTemplates
// loads shaders under these same names.
std::string NvRenderer::MaterialTemplate::VertexShaderName(std::size_t Pass, std::size_t Variant, bool Tangent)
{
    std::string const pass = Pass == 2 ? "cubemap" : Pass == 1 ? "forward" : "default";
    std::string const kind = Variant == 1 ? "instanced_" : "";
    return kind + pass + (Tangent ? "_tangent" : "") + "_vertex";
}

int NvRenderer::MaterialTemplate::FormatHint(std::string const& Hint)
{
    static std::unordered_map<std::string, int> const hints{{"color", 35906}, {"linear", 6408}, {"normalmap", 33319}};
    auto const found = hints.find(Hint);
    // An unknown hint stops the reading of the template instead of falling back to some format.
    if (found == hints.end())
    {
        throw std::out_of_range("invalid unordered_map<K, T> key");
    }
    return found->second;
}

// The order matters: build_pipelines works from the descriptions, hints and binding count that
// ReadBindings has just collected.
void NvRenderer::MaterialTemplate::Init(YAML::Node const& Node)
{
    ReadBindings(Node);
    build_pipelines();
}

// Starts by dropping everything an earlier reading left, pipelines included, so that no old
// pipeline remains beside new descriptions. It needs no device. An exception on the way leaves the
// template cleared and only partly filled.
void NvRenderer::MaterialTemplate::ReadBindings(YAML::Node const& Node)
{
    CreateTextureManager();
    for (auto& row : pipelines)
    {
        for (auto& pipeline : row)
        {
            pipeline.reset();
        }
    }
    texture_bindings = {};
    texture_binding_count = 0;
    texture_descriptions.clear();
    sampler_descriptions.clear();
    masked_shadow_descriptions = {};
    for (auto& descriptions : binding_descriptions)
    {
        descriptions.clear();
    }

    // Read before the textures because the loop compares each key with it; an entry without this
    // value throws.
    masked_shadow_key = Node["masked_shadow_texture"].as<std::string>();
    auto* const textures = GetTextureManager();
    for (auto const& texture : Node["textures"])
    {
        auto const key = texture.first.as<std::string>();
        auto const binding = texture.second["binding"].as<int>();
        // Checked while still signed: -1 converted to unsigned would become 4294967295, and 8
        // would already lie past the end of texture_bindings.
        if (binding < 0 || binding >= static_cast<int>(max_textures))
        {
            throw std::out_of_range("texture binding " + std::to_string(binding) + " of \"" + key +
                                    "\" in template \"" + name + "\" is outside 0..7");
        }
        auto const slot = static_cast<std::uint32_t>(binding);
        // Highest slot plus one, not the number of textures: a template with a single texture at
        // binding 5 gets 6, and slots 0 to 4 keep empty keys that users of the array must skip.
        texture_binding_count = std::max<std::size_t>(texture_binding_count, slot + 1);
        auto& record = texture_bindings[slot];
        record.key = key;
        record.sampler_name = key + "_sampler";
        // a slot named twice keeps the later binding: one texture and one sampler a slot
        auto const other_slot = [slot](VeBindingDescription const& Description) { return Description.slot == slot; };
        std::erase_if(texture_descriptions, other_slot);
        std::erase_if(sampler_descriptions, other_slot);
        texture_descriptions.push_back(describe(slot, key, kind_texture));
        sampler_descriptions.push_back(describe(slot, record.sampler_name, kind_sampler));
        // a material without the texture shows the renderer's noise texture
        RegisterTexture(key, 1);
        // Without a texture manager, or without this sampler, the name is simply not registered
        // here and the reading goes on.
        if (textures != nullptr)
        {
            if (auto sampler = textures->GetSampler(0, 3))
            {
                RegisterResource(false, "masked_shadow_sampler", std::move(sampler), kind_sampler);
            }
        }
        // Comes after the slot's descriptions are stored, so a bad hint throws with the texture
        // already listed.
        record.hint = FormatHint(texture.second["hint"].as<std::string>());
        // The masked shadow reads its texture and sampler from slot 0 whatever the binding is: a
        // "diffuse" at binding 3 is t3 in the other passes and still slot 0 here, as the masked
        // shadow layout expects.
        if (key == masked_shadow_key)
        {
            masked_shadow_descriptions = {describe(0, key, kind_texture),
                                          describe(0, "masked_shadow_sampler", kind_sampler)};
        }
    }
    // the shadow pass's list, used with the default shadow pipelines; the pipelines decide which items they take
    for (std::size_t variant = 0; variant < variant_count; ++variant)
    {
        // With four passes these are slots 3 and 7. If no texture carried the masked-shadow key,
        // the last two descriptions of the list are empty ones.
        auto& list = binding_descriptions[variant * pass_count + 3];
        list = {push_constants(shadow_push_size), masked_shadow_descriptions[0], masked_shadow_descriptions[1]};
    }
}

// Needs the renderer's vertex shaders, input layouts and target framebuffers to exist already.
// Without a renderer, backend or device it returns early: no pipelines, empty lists for passes 0
// to 2, and the shadow lists from ReadBindings untouched.
void NvRenderer::MaterialTemplate::build_pipelines()
{
    auto* const backend = renderer != nullptr ? renderer->GetBackend() : nullptr;
    auto* const device = backend != nullptr ? backend->GetDevice() : nullptr;
    if (device == nullptr)
    {
        return;
    }
    std::array<rhi::shader_handle, pass_count> pixel_shaders;
    for (std::size_t pass = 0; pass < pass_count; ++pass)
    {
        // Loaded once per pass and shared by both vertex variants. A null result is no error: the
        // loop below skips that pass, and GetPipeline then reports none for it.
        pixel_shaders[pass] = backend->CreateMaterialShader(name, static_cast<int>(pass));
    }
    // the pixel shaders of a template with a normal map read the tangent
    bool const has_normal_map =
        std::any_of(texture_bindings.begin(), texture_bindings.begin() + static_cast<std::ptrdiff_t>(texture_binding_count),
                    [](auto const& Binding) { return !Binding.key.empty() && Binding.hint == FormatHint("normalmap"); });
    for (std::size_t pass = 0; pass < pass_count; ++pass)
    {
        for (std::size_t variant = 0; variant < variant_count; ++variant)
        {
            // The flat index used for binding_descriptions and for a material's binding sets:
            // variant 1, pass 2 gives 1 × 4 + 2 = 6. The pipelines array is indexed as
            // [variant][pass] instead.
            auto const slot = variant * pass_count + pass;
            if (!pixel_shaders[pass])
            {
                continue; // the shadow pass keeps the list of the reading, for the default pipelines
            }
            if (pass == 3)
            {
                continue; // a template's own shadow shaders are not supported
            }
            auto& list = binding_descriptions[slot];
            // Replaces the list with the template's textures, then its samplers, then the fixed
            // items of the pass, and keeps it for UpdateBindingSet.
            list = texture_descriptions;
            list.insert(list.end(), sampler_descriptions.begin(), sampler_descriptions.end());
            auto const fixed = pass_descriptions(pass);
            list.insert(list.end(), fixed.begin(), fixed.end());

            rhi::graphics_pipeline_desc desc;
            desc.primitive = rhi::primitive_type::triangle_list;
            desc.input_layout = renderer->m_input_layouts[variant];
            // The subscript would insert a null shader for an unknown name, so
            // InitMaterialTemplates has to fill the map with every name VertexShaderName can give
            // for passes 0 to 2 before any template is built.
            desc.vs = renderer->m_material_vertex_shaders[VertexShaderName(pass, variant, has_normal_map)];
            desc.ps = pixel_shaders[pass];
            desc.state = opaque_state();
            rhi::framebuffer_info target;
            if (pass == 1)
            {
                // Translucent surfaces are still tested against the scene's depth but leave it
                // unchanged, so one does not hide another drawn after it.
                desc.state.depth_write = false;
                auto& blend = desc.state.blend[0];
                blend.enabled = true;
                // The shader's colour must already be multiplied by its alpha. With additive
                // blending, a source of 0.3 at alpha 0.4 over 0.5 gives 0.3 + 0.5 × (1 - 0.4) =
                // 0.6. The target's alpha is replaced by the source's.
                blend.src = rhi::blend_factor::one;
                blend.dst = rhi::blend_factor::inv_src_alpha;
                blend.src_alpha = rhi::blend_factor::one;
                blend.dst_alpha = rhi::blend_factor::zero;
                if (renderer->m_forward_framebuffer)
                {
                    target = renderer->m_forward_framebuffer->info();
                }
            }
            else
            {
                // Only passes 0 and 2 get here: 0 draws into the main G-buffer, 2 into the cube
                // one.
                target = target_of(pass == 0 ? renderer->m_gbuffer.get() : renderer->m_gbuffer_cube.get());
            }
            // The layout comes from the very list stored for this slot, so binding sets resolved
            // from the list later fit the pipeline.
            desc.binding_layouts = {make_layout(*device, list, *this)};
            pipelines[variant][pass] = device->create_graphics_pipeline(desc, target);
        }
    }
}

// The returned pointer is not owned by the caller. Masked matters only for the shadow fallback:
// (3, 1, true) gives the instanced masked default, while for passes 0 to 2 the flag is ignored.
rhi::graphics_pipeline* NvRenderer::MaterialTemplate::GetPipeline(std::size_t Pass, std::size_t Variant,
                                                                 bool Masked) const
{
    if (Pass >= pass_count || Variant >= variant_count)
    {
        return nullptr;
    }
    if (auto const& own = pipelines[Variant][Pass])
    {
        return own.get();
    }
    if (Pass == 3 && renderer != nullptr)
    {
        return renderer->DefaultShadowPipeline(Variant, Masked);
    }
    return nullptr;
}

// The new set is stored only at the very end, so each earlier return leaves the material's old set
// and its generation as they were. Slot is the flat index, variant × 4 + pass, and must be in
// range, as it indexes the arrays directly.
bool NvRenderer::MaterialTemplate::UpdateBindingSet(std::size_t Slot, MaterialCache& Material)
{
    auto* const pipeline = Material.Pipeline(Slot);
    if (pipeline == nullptr || pipeline->desc().binding_layouts.empty() || renderer == nullptr)
    {
        return false;
    }
    // The pipelines made here have exactly one layout, so the front one is the whole interface.
    auto const& layout = pipeline->desc().binding_layouts.front();
    rhi::binding_set_desc desc;
    // The layout goes along because the list can hold more than the pipeline takes: the shadow
    // list names a texture and a sampler, which the unmasked default shadow pipeline has no place
    // for.
    if (!Material.ResolveBindings(binding_descriptions[Slot], desc.items, &layout->desc()))
    {
        return false;
    }
    auto set = renderer->GetBackend()->GetDevice()->create_binding_set(desc, layout);
    if (!set)
    {
        return false;
    }
    Material.binding_sets[Slot] = std::move(set);
    auto const* textures = Material.GetTextureManager();
    // Records which texture generation the set was built from, so that its age can be told later;
    // a material without a texture manager gets 1.
    Material.binding_set_generations[Slot] = textures != nullptr ? textures->CurrentGeneration() : 1;
    return true;
}

// ---- what every material pipeline shares

rhi::graphics_pipeline* NvRenderer::DefaultShadowPipeline(std::size_t Variant, bool Masked) const
{
    // Indexed [variant][masked], so (1, true) is the instanced pipeline with the alpha test's
    // pixel shader. The pointer stays owned by the renderer.
    return Variant < 2 ? m_default_shadow_pipelines[Variant][Masked ? 1 : 0].get() : nullptr;
}

// The caller gets no share in the template: the pointer holds only while the map's entry does, and
// a later entry of the same name replaces that.
NvRenderer::MaterialTemplate* NvRenderer::FindMaterialTemplate(std::string_view Name) const
{
    auto const found = m_material_templates.find(Name);
    return found != m_material_templates.end() ? found->second.get() : nullptr;
}

// The steps build on one another and must keep their order: sets need the buffers, input layouts
// the vertex shaders, shadow pipelines both the shadow layout and the input layouts, templates all
// of these. Failed buffers, sets, shaders or shared pipelines return false, while a missing or
// malformed project file throws.
bool NvRenderer::InitMaterialTemplates()
{
    auto* const device = m_backend->GetDevice();
    // 1: the per-frame projection constants and the cube faces' projection
    auto const constant_buffer = [&](std::uint64_t Size, char const* Name) {
        rhi::buffer_desc desc;
        desc.byte_size = Size;
        desc.debug_name = Name;
        desc.is_constant_buffer = true;
        desc.initial_state = rhi::resource_states::constant_buffer;
        desc.keep_initial_state = true;
        return device->create_buffer(desc);
    };
    m_draw_constants = constant_buffer(sizeof(frame_math::DrawConstants), "Draw Constants");
    m_draw_data = constant_buffer(sizeof(glm::mat4), "Draw Data");
    if (!m_draw_constants || !m_draw_data)
    {
        return false;
    }
    // These names are the ones pass_descriptions asks for. They go into the renderer's registry,
    // which is the parent of each template made in step 7, so templates need not register them.
    RegisterResource(true, "cb_draw_constants_static", m_draw_constants, kind_constant_buffer);
    RegisterResource(true, "cb_draw_constants_static_cubemap", m_draw_data, kind_constant_buffer);

    // 2: the faces are drawn with reversed depth like every other view, 1 at the near plane and 0 at the
    // reflections' range, so that the pipelines' Greater test against the face cleared to 0 keeps the nearest
    auto const face_projection = glm::mat4(frame_math::ReversedDepthProjection(
        M_PI / 2.0, 1.0, 1.0, static_cast<double>(Global.gfx_reflections_range_instances)));
    {
        auto list = device->create_command_list({rhi::queue_kind::graphics});
        list->open();
        // Only the cube faces' matrix is uploaded; this method leaves the contents of
        // m_draw_constants unwritten. The write has to lie between open and close, and takes
        // effect through the execution after them.
        list->write_buffer(m_draw_data, &face_projection, sizeof(face_projection));
        list->close();
        device->execute_command_list(*list);
    }

    // 3: the small binding sets
    auto const make_set = [&](rhi::binding_layout_handle& Layout, std::vector<rhi::binding_set_item> Items) {
        rhi::binding_layout_desc layout;
        layout.visibility = rhi::shader_stages::all_graphics;
        for (auto const& item : Items)
        {
            // For push constants the item's range carries the size, which the layout must know;
            // other kinds pass 0.
            layout.items.push_back(
                {item.kind, item.slot,
                 item.kind == rhi::binding_kind::push_constants ? static_cast<std::uint32_t>(item.range) : 0u});
        }
        Layout = device->create_binding_layout(layout);
        return device->create_binding_set({std::move(Items)}, Layout);
    };
    auto const draw_push = rhi::binding_set_item::push_constants(1, draw_push_size);
    m_draw_binding_set_a =
        make_set(m_draw_layout_a, {rhi::binding_set_item::constant_buffer(0, m_draw_constants), draw_push});
    // Same shape as the first set, but slot 0 holds the cube faces' matrix in place of the frame's
    // constants.
    m_draw_binding_set_b =
        make_set(m_draw_layout_b, {rhi::binding_set_item::constant_buffer(0, m_draw_data), draw_push});
    m_shadow_binding_set = make_set(m_shadow_layout, {rhi::binding_set_item::push_constants(1, shadow_push_size)});
    m_line_binding_set =
        make_set(m_line_layout, {rhi::binding_set_item::constant_buffer(0, m_draw_constants), draw_push});
    if (!m_draw_binding_set_a || !m_draw_binding_set_b || !m_shadow_binding_set || !m_line_binding_set)
    {
        return false;
    }

    // 4: the vertex shaders, the masked shadow's pixel shader and layout, the input layouts
    std::vector<std::string> vertex_shaders{"shadow_vertex", "instanced_shadow_vertex"};
    // Three passes, two variants and two tangent choices make 12 names, 14 with the two shadow
    // shaders above. The shadow pass is left out because its shaders are not named by
    // VertexShaderName.
    for (std::size_t pass = 0; pass < 3; ++pass)
    {
        for (std::size_t variant = 0; variant < MaterialTemplate::variant_count; ++variant)
        {
            for (bool const tangent : {false, true})
            {
                vertex_shaders.push_back(MaterialTemplate::VertexShaderName(pass, variant, tangent));
            }
        }
    }
    for (auto const& name : vertex_shaders)
    {
        m_material_vertex_shaders[name] = m_backend->CreateUtilityShader(name, rhi::shader_type::vertex);
        // One missing vertex shader ends the whole initialisation, unlike a template's missing
        // pixel shader, which only costs that template the pass.
        if (!m_material_vertex_shaders[name])
        {
            write_error_log(std::string("Bad shader: the vertex shader \"") + name + "\" is missing");
            return false;
        }
    }
    m_shadow_masked_shader = m_backend->CreateUtilityShader("shadow_masked", rhi::shader_type::pixel);
    if (!m_shadow_masked_shader)
    {
        write_error_log("Bad shader: the pixel shader \"shadow_masked\" is missing");
        return false;
    }
    {
        rhi::binding_layout_desc masked;
        masked.visibility = rhi::shader_stages::pixel;
        masked.items = {{rhi::binding_kind::texture_srv, 0, 0}, {rhi::binding_kind::sampler, 0, 0}};
        m_masked_shadow_layout = device->create_binding_layout(masked);
    }
    // One interleaved vertex of 48 bytes: position at 0, normal at 12, texture coordinates at 24,
    // and a four-component tangent from 32 to 48. Offsets and stride must be changed together with
    // the vertex data.
    std::vector<rhi::vertex_attribute_desc> attributes{
        {"Position", rhi::pixel_format::rgb32_float, 1, 0, 0, 48, false},
        {"Normal", rhi::pixel_format::rgb32_float, 1, 0, 12, 48, false},
        {"TexCoord", rhi::pixel_format::rg32_float, 1, 0, 24, 48, false},
        {"Tangent", rhi::pixel_format::rgba32_float, 1, 0, 32, 48, false}};
    m_input_layouts[0] = device->create_input_layout(attributes, m_material_vertex_shaders["default_vertex"]);
    // Added after the plain layout is made, so only the instanced one has it: three rows of 16
    // bytes, again 48, read from the second vertex buffer and advanced once per instance.
    attributes.push_back({"InstanceTransform", rhi::pixel_format::rgba32_float, 3, 1, 0, 48, true});
    m_input_layouts[1] = device->create_input_layout(attributes, m_material_vertex_shaders["instanced_default_vertex"]);

    // 5: the default shadow pipelines, [variant][masked]
    for (std::size_t variant = 0; variant < 2; ++variant)
    {
        for (std::size_t masked = 0; masked < 2; ++masked)
        {
            // Starts from a copy of the shadow set's layout, which keeps the push constants where
            // that set puts them, and widens the visibility to all stages.
            rhi::binding_layout_desc layout = m_shadow_layout->desc();
            layout.visibility = rhi::shader_stages::all;
            if (masked != 0)
            {
                // Slot 0 for both matches the two masked-shadow descriptions that ReadBindings
                // stores.
                layout.items.push_back({rhi::binding_kind::texture_srv, 0, 0});
                layout.items.push_back({rhi::binding_kind::sampler, 0, 0});
            }
            rhi::graphics_pipeline_desc desc;
            desc.primitive = rhi::primitive_type::triangle_list;
            desc.input_layout = m_input_layouts[variant];
            desc.vs = m_material_vertex_shaders[variant == 0 ? "shadow_vertex" : "instanced_shadow_vertex"];
            // An unmasked caster writes depth alone and needs no pixel shader; the masked one
            // needs it to discard pixels.
            desc.ps = masked != 0 ? m_shadow_masked_shader : nullptr;
            desc.state.depth_test = true;
            desc.state.depth_write = true;
            desc.state.depth_func = rhi::compare_op::greater;
            desc.state.cull = rhi::cull_mode::back;
            // With clipping off, casters beyond the near or far plane are clamped to the depth
            // range instead of being cut away, so they can still throw a shadow.
            desc.state.depth_clip = false;
            desc.state.depth_bias = 1.f;
            desc.state.slope_scaled_depth_bias = -4.f;
            desc.binding_layouts = {device->create_binding_layout(layout)};
            m_default_shadow_pipelines[variant][masked] = device->create_graphics_pipeline(desc, target_of(m_gbuffer_shadow.get()));
            if (!m_default_shadow_pipelines[variant][masked])
            {
                return false;
            }
        }
    }

    // 6: the lines and wires, widened to quads by their geometry shader
    {
        rhi::graphics_pipeline_desc desc;
        desc.primitive = rhi::primitive_type::line_list;
        desc.input_layout = m_input_layouts[0];
        desc.vs = m_backend->CreateUtilityShader("vtx_line", rhi::shader_type::vertex);
        desc.gs = m_backend->CreateUtilityShader("geo_line", rhi::shader_type::geometry);
        desc.ps = m_backend->CreateUtilityShader("pix_line", rhi::shader_type::pixel);
        desc.state = opaque_state();
        desc.binding_layouts = {m_line_layout};
        // If any of the three shaders is missing, no pipeline is created, and the test below
        // reports it with the same message as a failed creation.
        if (desc.vs && desc.gs && desc.ps)
        {
            m_line_pipeline = device->create_graphics_pipeline(desc, target_of(m_gbuffer.get()));
        }
        if (!m_line_pipeline)
        {
            write_error_log("Bad shader: the line pipeline of \"vtx_line\", \"geo_line\" and \"pix_line\" is not made");
            return false;
        }
    }

    // 7: the templates, in the file's order; a later entry of a name replaces the earlier
    std::string const path = "shaders/project.vesko";
    // Falls back to the plain path when nothing is resolved; the exception below names that plain
    // path as well.
    auto const resolved = resolve_existing_path(path);
    std::ifstream file(resolved.value_or(path), std::ios::binary);
    if (!file)
    {
        throw YAML::BadFile(path);
    }
    auto const root = YAML::Load(std::string{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()});
    for (auto const& entry : root["shaders"]["materials"])
    {
        auto made = std::make_shared<MaterialTemplate>(this, this, entry.first.as<std::string>());
        // The erase is needed because emplace would keep an existing entry and drop the new one.
        m_material_templates.erase(made->name);
        m_material_templates.emplace(made->name, made);
        // Runs with the template already in the map, so when Init throws, the exception leaves
        // this method with that entry and the earlier ones still in place.
        made->Init(entry.second);
    }
    return true;
}
