// The named-resource registry: the name hash, the tables, lookups through the parents and binding resolution.
#include <stdexcept>

#include <gtest/gtest.h>

#include "renderer/d3d12/resource_registry.h"
#include "tests/support/log_lines.h"

namespace
{

// A resource that is only itself.
class plain_resource final : public rhi::resource
{
};

// Callers compare the returned pointers, so each call makes a distinct object and its identity is
// what a lookup has to return.
std::shared_ptr<rhi::resource> make_resource()
{
    return std::make_shared<plain_resource>();
}

// A texture that the store can hand out.
class plain_texture final : public rhi::texture
{
public:
    rhi::texture_desc const& desc() const override { return m_desc; }

private:
    rhi::texture_desc m_desc;
};

TEST(resource_names, hash_is_the_32_bit_fnv_1a_of_sign_extended_bytes)
{
    struct row
    {
        std::string name;
        std::uint32_t hash;
    };
    // With no byte to mix in, the empty name gives FNV-1a's starting value. The signed -23 is
    // widened to 0xffffffe9 before the exclusive or, so it also flips the upper 24 bits, which an
    // unsigned 0xe9 would leave alone.
    for (auto const& entry : {row{"", 0x811c9dc5u}, row{"a", 0xe40c292cu}, row{"foobar", 0xbf9cf968u},
                              // the byte 0xE9 as the signed value -23: not the unsigned hash 0x6c0b6c44
                              row{"\xE9", 0xebf38b44u}})
    {
        EXPECT_EQ(VeNameHash(entry.name), entry.hash) << entry.name;
    }
    EXPECT_EQ(VeResourceKey("foobar").hash, 0xbf9cf968u);
}

TEST(resource_tables, keep_insertion_order_replace_values_and_grow_their_heads)
{
    VeHashTable<std::uint64_t> table;
    EXPECT_EQ(table.HeadCount(), 8u);
    for (std::uint64_t key = 0; key < 7; ++key)
    {
        table.Set(static_cast<std::uint32_t>(key * 977), key);
    }
    EXPECT_EQ(table.HeadCount(), 8u); // 7 of 8 heads: not past seven eighths
    // The eighth entry exceeds seven eighths of 8, which is 7, so the number of heads doubles to
    // 16.
    table.Set(7 * 977, 7);
    EXPECT_EQ(table.HeadCount(), 16u);
    // The key is already there, so its value changes in place: the size stays 8 and 33 appears
    // fourth in the order, where 3 stood.
    table.Set(3 * 977, 33);
    EXPECT_EQ(table.Size(), 8u);
    std::vector<std::uint64_t> order;
    table.ForEach([&](std::uint32_t, std::uint64_t value) { order.push_back(value); });
    EXPECT_EQ(order, (std::vector<std::uint64_t>{0, 1, 2, 33, 4, 5, 6, 7}));
}

TEST(resource_registry, a_thousand_names_grow_the_heads_and_are_all_found)
{
    VeResourceRegistry registry;
    std::vector<std::shared_ptr<rhi::resource>> resources;
    for (int index = 0; index < 1000; ++index)
    {
        resources.push_back(make_resource());
        // The first argument false keeps the entry in this registry instead of sending it to the
        // root; the last is the kind that a lookup has to ask for.
        registry.RegisterResource(false, "buffer_" + std::to_string(index), resources.back(), 9);
    }
    EXPECT_EQ(registry.Resources().Size(), 1000u);
    // 1024 heads would take 896 entries, too few for 1000, while 2048 take 1792.
    EXPECT_EQ(registry.Resources().HeadCount(), 2048u); // the first power of two with 1000 <= 7/8 of it
    for (int index = 0; index < 1000; ++index)
    {
        auto const found = registry.FindLocal(VeResourceKey("buffer_" + std::to_string(index)), 9);
        ASSERT_EQ(found.resource, resources[static_cast<std::size_t>(index)]) << index;
        EXPECT_EQ(found.kind, 9);
    }
}

TEST(resource_registry, to_root_registration_is_seen_by_every_child)
{
    VeResourceRegistry root;
    VeResourceRegistry pass(&root);
    VeResourceRegistry material_template(&root);
    // The material is two steps below the root, so finding the name from here takes a walk through
    // the template as well.
    VeResourceRegistry material(&material_template);
    auto const depths = make_resource();
    pass.RegisterResource(true, "shadow_depths", depths, 1);
    // Registration to the root leaves no local entry behind, even in the registry it was called
    // on.
    EXPECT_EQ(pass.FindLocal("shadow_depths", 1).resource, nullptr);
    EXPECT_EQ(root.FindLocal("shadow_depths", 1).resource, depths);
    EXPECT_EQ(material.FindResource("shadow_depths", 1).resource, depths);
    EXPECT_EQ(pass.FindResource("shadow_depths", 1).resource, depths);
}

TEST(resource_registry, a_materials_texture_overrides_its_templates_for_that_material_only)
{
    VeResourceRegistry root;
    root.CreateTextureManager();
    auto* textures = root.GetTextureManager();
    ASSERT_NE(textures, nullptr);
    auto const template_texture = std::make_shared<plain_texture>();
    auto const own_texture = std::make_shared<plain_texture>();
    auto const template_handle = textures->AddTexture(template_texture);
    auto const own_handle = textures->AddTexture(own_texture);
    VeResourceRegistry material_template(&root);
    material_template.CreateTextureManager();
    // A registry whose parent already has a texture store takes that one, so handles mean the same
    // texture at every level.
    EXPECT_EQ(material_template.GetTextureManager(), textures);
    material_template.RegisterTexture("diffuse", template_handle);
    VeResourceRegistry first(&material_template);
    VeResourceRegistry second(&material_template);
    first.RegisterTexture("diffuse", own_handle);
    EXPECT_EQ(first.FindResource("diffuse", 1).resource, own_texture);
    // The second material has no entry of its own and falls through to the template, which the
    // first one's override must not have changed.
    EXPECT_EQ(second.FindResource("diffuse", 1).resource, template_texture);
    // a copy (a material record) keeps the tables and the parent
    VeResourceRegistry copy(first);
    EXPECT_EQ(copy.FindResource("diffuse", 1).resource, own_texture);
    EXPECT_EQ(copy.Parent(), &material_template);
    EXPECT_EQ(first.NewestTextureGeneration(), 2);
    // The second material registered no texture itself and answers 1, as the root in the next test
    // does, where the handle was turned down.
    EXPECT_EQ(second.NewestTextureGeneration(), 1);
    // The position reaches the textures this registry registered itself: the overriding texture
    // moves, while the template's, merely visible through the parent, stays at zero.
    first.SetTexturesPosition({1.0, 2.0, 3.0});
    EXPECT_EQ(textures->TexturePosition(own_handle), glm::dvec3(1.0, 2.0, 3.0));
    EXPECT_EQ(textures->TexturePosition(template_handle), glm::dvec3(0.0));
}

TEST(resource_registry, a_handle_the_store_does_not_know_is_not_registered)
{
    VeResourceRegistry root;
    root.CreateTextureManager();
    auto const fallback = make_resource();
    // The store was just created and holds nothing, so handle 5 is unknown to it.
    root.RegisterTexture("diffuse", 5);
    root.RegisterResource(false, "diffuse", fallback, 1);
    // Had the unknown handle been entered under this name, the lookup could have met it instead of
    // the plain resource registered afterwards.
    EXPECT_EQ(root.FindLocal("diffuse", 1).resource, fallback);
    EXPECT_EQ(root.NewestTextureGeneration(), 1);
}

TEST(resource_registry, a_sampler_asked_where_a_texture_is_stored_goes_on_to_the_parent)
{
    VeResourceRegistry root;
    VeResourceRegistry pass(&root);
    auto const texture = make_resource();
    auto const sampler = make_resource();
    pass.RegisterResource(false, "sampler_linear_wrap", texture, 1);
    root.RegisterResource(false, "sampler_linear_wrap", sampler, 11);
    // Kind 0 marks a local miss: the name exists here, but as kind 1, not as the 11 asked for.
    EXPECT_EQ(pass.FindLocal("sampler_linear_wrap", 11).kind, 0);
    auto const found = pass.FindResource("sampler_linear_wrap", 11);
    EXPECT_EQ(found.resource, sampler);
    EXPECT_EQ(found.kind, 11);
}

TEST(resource_registry, a_miss_writes_the_name_and_hash_and_throws)
{
    VeResourceRegistry root;
    VeResourceRegistry pass(&root);
    log_lines const lines;
    // The exception is caught by hand because its text is checked too. The same text must also
    // have been logged, exactly once.
    try
    {
        pass.FindResource("foobar", 9);
        FAIL() << "no error";
    }
    catch (std::runtime_error const& error)
    {
        EXPECT_STREQ(error.what(), "Unable to locate resource foobar [0xbf9cf968]");
    }
    EXPECT_EQ(lines.count_starting_with("Unable to locate resource foobar [0xbf9cf968]"), 1u);
}

TEST(resource_registry, binding_resolution_adds_what_it_finds_and_reports_kind_zero)
{
    VeResourceRegistry root;
    VeResourceRegistry material(&root);
    auto const constants = make_resource();
    auto const sampler = make_resource();
    root.RegisterResource(false, "cb_draw_constants_static", constants, 10);
    material.RegisterResource(false, "sampler_linear_clamp", sampler, 11);
    // The entries mix the cases: a constant buffer found through the parent, an entry of kind 0,
    // push constants that name no resource and a sampler registered on the material itself.
    std::vector<VeBindingDescription> const descriptions{
        {0, 0, "cb_draw_constants_static", 10},
        {3, 0, "nothing", 0},
        {1, 64, "", 13},
        {2, 0, "sampler_linear_clamp", 11},
    };
    std::vector<rhi::binding_set_item> items;
    // The entry of kind 0 makes the result false but does not stop the walk; the other three are
    // added in the order of their descriptions.
    EXPECT_FALSE(material.ResolveBindings(descriptions, items));
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].kind, rhi::binding_kind::volatile_constant_buffer);
    EXPECT_EQ(items[0].object, constants);
    EXPECT_EQ(items[0].slot, 0u);
    EXPECT_EQ(items[1].kind, rhi::binding_kind::push_constants);
    EXPECT_EQ(items[1].object, nullptr);
    EXPECT_EQ(items[1].range, 64u);
    EXPECT_EQ(items[2].kind, rhi::binding_kind::sampler);
    EXPECT_EQ(items[2].object, sampler);
    EXPECT_EQ(items[2].slot, 2u);

    // a layout filter keeps only the items it has, by kind and slot
    rhi::binding_layout_desc layout;
    material.MakeLayoutItems(descriptions, layout);
    // The layout keeps an item for the entry of kind 0 too, so the push constants are at index 2
    // here but at index 1 among the resolved items.
    ASSERT_EQ(layout.items.size(), 4u);
    EXPECT_EQ(layout.items[2].kind, rhi::binding_kind::push_constants);
    EXPECT_EQ(layout.items[2].size, 64u);
    layout.items.erase(layout.items.begin()); // no constant buffer at slot 0
    // ResolveBindings appends to the vector, so it is emptied before each count that should start
    // from zero.
    items.clear();
    EXPECT_FALSE(material.ResolveBindings(descriptions, items, &layout));
    // Of the three items resolved before, the constant buffer has lost its place in the layout,
    // which leaves the push constants and the sampler. The result is still false because of the
    // entry of kind 0.
    EXPECT_EQ(items.size(), 2u);
    items.clear();
    // Without the entry of kind 0 and with both names found, the resolution reports success.
    EXPECT_TRUE(material.ResolveBindings({descriptions[0], descriptions[3]}, items));
    // a description whose resource is nowhere stops the resolution with the registry's error
    EXPECT_THROW(material.ResolveBindings({{0, 0, "missing", 1}}, items), std::runtime_error);
}

} // namespace
