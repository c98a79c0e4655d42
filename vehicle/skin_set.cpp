// Replaceable skins: the skin text of an appearance file or a vehicle entry, and the texture files it names.

#include <cstddef>
#include <string>

#include "core/globals.h"
#include "core/parser.h"
#include "core/utilities.h"
#include "gfx/renderer.h"
#include "vehicle/skin_fields.h"

namespace
{

material_handle fetch(std::string const& Name)
{
    // Without a renderer each name gives 0, which the code below takes as no material.
    return current_renderer != nullptr ? current_renderer->fetch_material(Name, true) : material_handle{0};
}

bool translucent(material_handle Material)
{
    return Material != 0 && current_renderer != nullptr && current_renderer->material(Material).is_translucent();
}

} // namespace

std::string find_texture_file(std::string const& Name)
{
    // a texture of the data names a file of the data tree only
    if (Name.empty() || !inside_data_tree(Name))
    {
        return {};
    }
    auto const [name, extension] = find_existing_file({Global.texture_path + Name, Name, "textures/" + Name},
                                                      {".mat", ".dds", ".tga", ".ktx", ".png", ".bmp", ".jpg", ".tex"});
    return name + extension;
}

void parse_skin_set(skin_set& Set, std::string const& Text)
{
    auto& materials = Set.SkinMaterials;
    if (Text.find('|') != std::string::npos)
    {
        cParser names(Text, cParser::buffer_TEXT);
        std::size_t count = 0;
        // The name is read before the count is tested, so a name past the last slot is read and
        // dropped.
        for (std::string name = names.readString(true, "|"); !name.empty() && count < materials.size();
             name = names.readString(true, "|"))
        {
            materials[count++] = fetch(name);
        }
        Set.SkinCount = static_cast<int>(count);
    }
    else
    {
        std::size_t count = 0;
        for (; count < materials.size(); ++count)
        {
            // The numbers must run from 1 without a gap: with "n,1", "n,2" and "n,4" present the
            // loop stops at 3 and counts 2.
            auto const file = find_texture_file(to_lower_copy(Text + "," + std::to_string(count + 1)));
            if (file.empty())
            {
                break;
            }
            materials[count] = fetch(file);
        }
        Set.SkinCount = static_cast<int>(count);
        if (count == 0)
        {
            // The count stays 0 here, which tells a single skin from a numbered set of one.
            materials[0] = fetch(Text);
        }
    }
    if (materials[0] == 0)
    {
        materials[0] = fetch(Text);
    }
    // A translucent first skin adds 0x01010001, and each later one the same pattern shifted by its
    // index: skins 1 and 3 translucent give 0x31310031 | 0x04040004 = 0x35350035.
    Set.SkinFlags = translucent(materials[0]) ? 0x31310031 : 0x30300030;
    // One entry per slot after the first, so the table must grow with the materials.
    static constexpr int bits[] = {0x02020002, 0x04040004, 0x08080008};
    for (std::size_t i = 1; i < materials.size(); ++i)
    {
        if (translucent(materials[i]))
        {
            Set.SkinFlags |= bits[i - 1];
        }
    }
}
