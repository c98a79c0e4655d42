// The shader library: the tables of utility and material shaders, filled from the shader manifest, and the shader
// objects made from them on request.
#include <cstdint>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include <yaml-cpp/yaml.h>

#include "core/log.h"
#include "renderer/d3d12/backend.h"

namespace
{

// The kinds of material pipeline, built once for the whole process.
std::unordered_map<std::string, int> const& pipeline_kinds()
{
    // The numbers index a material's slots in material_shaders and have to stay within the 0 to 2
    // that CreateMaterialShader accepts.
    static std::unordered_map<std::string, int> const kinds{{"deferred", 0}, {"forward", 1}, {"cubemap", 2}};
    return kinds;
}

// A shader's bytes from its base64 text (line breaks and blanks between the characters allowed, '=' padding at the
// end). Read here rather than by the YAML library's own decoder, which reads outside its table on some bytes.
std::string decode(YAML::Node const& Record)
{
    auto const field = Record["binary"];
    auto const text = field.as<std::string>();
    // as the library reports a value it cannot convert
    auto const bad = [&] { return YAML::BadConversion(field.Mark()); };
    std::string bytes;
    bytes.reserve(text.size() / 4 * 3);
    std::uint32_t bits = 0;
    int count = 0;
    bool padded = false;
    for (char const character : text)
    {
        int value = -1;
        if (character >= 'A' && character <= 'Z')
            value = character - 'A';
        else if (character >= 'a' && character <= 'z')
            value = character - 'a' + 26;
        else if (character >= '0' && character <= '9')
            value = character - '0' + 52;
        else if (character == '+')
            value = 62;
        else if (character == '/')
            value = 63;
        else if (character == '=')
        {
            padded = true;
            continue;
        }
        else if (character == ' ' || character == '\n' || character == '\r' || character == '\t')
            continue;
        else
            throw bad();
        if (padded)
        {
            throw bad(); // nothing but padding after padding
        }
        // Four characters of 6 bits make three bytes: "TWFu" gives 19, 22, 5 and 46, whose 24 bits
        // come out as 77, 97 and 110, "Man".
        bits = (bits << 6) | static_cast<std::uint32_t>(value);
        if (++count == 4)
        {
            bytes.push_back(static_cast<char>((bits >> 16) & 0xFF));
            bytes.push_back(static_cast<char>((bits >> 8) & 0xFF));
            bytes.push_back(static_cast<char>(bits & 0xFF));
            bits = 0;
            count = 0;
        }
    }
    // A single leftover character carries 6 bits, too few for a byte, so the text cannot be
    // complete.
    if (count == 1)
    {
        throw bad();
    }
    // Two or three leftover characters hold 12 or 18 bits, of which the low 4 or 2 are filler and
    // are shifted out. "TQ==" leaves 19 * 64 + 16 = 1232, and 1232 >> 4 = 77, "M". The number of
    // characters decides here, not the number of '='.
    if (count == 2)
    {
        bytes.push_back(static_cast<char>((bits >> 4) & 0xFF));
    }
    else if (count == 3)
    {
        bytes.push_back(static_cast<char>((bits >> 10) & 0xFF));
        bytes.push_back(static_cast<char>((bits >> 2) & 0xFF));
    }
    return bytes;
}

// Gives null without a device, so callers have to expect a null handle even for a shader that is
// in the tables.
rhi::shader_handle make_shader(rhi::device* Device, std::string const& Name, NvRendererBackend::ShaderEntry const& Entry,
                               rhi::shader_type Stage)
{
    if (Device == nullptr)
    {
        return nullptr;
    }
    rhi::shader_desc desc;
    desc.type = Stage;
    desc.debug_name = Name;
    desc.entry_name = Entry.entry_point;
    return Device->create_shader(desc, Entry.byte_code.data(), Entry.byte_code.size());
}

} // namespace

// Throws std::out_of_range for a kind not in the table. That is not a YAML::Exception, so a caller
// of ReadShaderManifest that catches only YAML errors lets it through.
int NvRendererBackend::PipelineKindIndex(std::string const& Kind)
{
    return pipeline_kinds().at(Kind);
}

void NvRendererBackend::AddMaterialShader(std::string const& Name, std::string const& Kind, std::string ByteCode,
                                          std::string EntryPoint)
{
    // Looked up before the table is touched, so an unknown kind throws without leaving an empty
    // material behind.
    auto const index = PipelineKindIndex(Kind);
    auto& entry = material_shaders[Name][static_cast<std::size_t>(index)];
    entry.entry_point = std::move(EntryPoint);
    entry.byte_code = std::move(ByteCode);
}

void NvRendererBackend::AddUtilityShader(std::string const& Name, std::string ByteCode, std::string EntryPoint)
{
    utility_shaders[Name] = {std::move(EntryPoint), std::move(ByteCode)};
}

rhi::shader_handle NvRendererBackend::CreateUtilityShader(std::string const& Name, rhi::shader_type Stage)
{
    auto const found = utility_shaders.find(Name);
    if (found == utility_shaders.end())
    {
        return nullptr;
    }
    return make_shader(GetDevice(), Name, found->second, Stage);
}

rhi::shader_handle NvRendererBackend::CreateMaterialShader(std::string const& Name, int Kind)
{
    auto const found = material_shaders.find(Name);
    if (found == material_shaders.end() || Kind < 0 || Kind >= 3)
    {
        return nullptr;
    }
    auto const& entry = found->second[static_cast<std::size_t>(Kind)];
    // Logged before the byte code is checked, so a request for a kind the material lacks shows up
    // in the log too.
    write_log(Name);
    write_log(entry.entry_point);
    write_log(std::to_string(Kind));
    // A material added with only some of its kinds has blank entries in the other slots: after
    // "forward" alone, kinds 0 and 2 end here.
    if (entry.byte_code.empty())
    {
        return nullptr;
    }
    return make_shader(GetDevice(), Name, entry, rhi::shader_type::pixel);
}

// Expects `materials` as name, kind, record and `utility` as name, record, where a record holds
// `binary` in base64 and `entrypoint`. Entries are added as they are read, so when a bad one
// throws, those before it stay in the backend.
void ReadShaderManifest(NvRendererBackend& Backend, std::string const& Text)
{
    auto const root = YAML::Load(Text);
    for (auto const& material : root["materials"])
    {
        auto const name = material.first.as<std::string>();
        for (auto const& kind : material.second)
        {
            auto code = decode(kind.second);
            Backend.AddMaterialShader(name, kind.first.as<std::string>(), std::move(code),
                                      kind.second["entrypoint"].as<std::string>());
        }
    }
    for (auto const& utility : root["utility"])
    {
        auto code = decode(utility.second);
        Backend.AddUtilityShader(utility.first.as<std::string>(), std::move(code),
                                 utility.second["entrypoint"].as<std::string>());
    }
}

void NvRendererBackend_D3D12::LoadShaderManifest()
{
    std::string const path = "shaders/shaders_dxil.vesko";
    std::ifstream file(path, std::ios::binary);
    if (!file)
    {
        // The exception YAML::LoadFile throws for a file it cannot open, so callers can treat this
        // like a manifest that fails to parse.
        throw YAML::BadFile(path);
    }
    ReadShaderManifest(*this, {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()});
}
