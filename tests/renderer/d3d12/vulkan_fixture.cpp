/*
 * Gives each test a Vulkan device on the software driver and the means to feed it shaders and
 * fetch results back. SetUp creates the device and a command list, with a callback that keeps
 * error messages; TearDown releases both and turns each kept message into a test failure. The
 * read_back functions record a copy into memory the CPU can read, submit it through run, which
 * blocks until the work is done, and only then map it.
 */
#include "tests/renderer/d3d12/vulkan_fixture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>

#include <dlfcn.h>

// The loader, the software driver and the validation layers keep allocations until the process ends; their leaks
// are theirs, not the program's.
extern "C" char const* __lsan_default_suppressions()
{
    return "leak:libvulkan.so\nleak:libvulkan_lvp.so\nleak:libVkLayer_khronos_validation.so\nleak:libLLVM\n"
           "leak:libgallium\nleak:libX11.so\nleak:libxcb.so\n";
}

namespace vulkan_test
{

environment_guard::environment_guard(char const* Name, char const* Value) : m_name(Name)
{
    // Copied into a string at once, since the setenv below may invalidate the pointer. m_before
    // stays empty only if the variable was not set at all; one set to an empty text is put back as
    // such.
    if (char const* before = std::getenv(Name))
    {
        m_before = before;
    }
    setenv(Name, Value, 1);
}

environment_guard::~environment_guard()
{
    if (m_before)
    {
        setenv(m_name.c_str(), m_before->c_str(), 1);
    }
    else
    {
        unsetenv(m_name.c_str());
    }
}

// As the first member of device_test, the guard is in place before SetUp creates the device and
// goes after the device has gone.
software_driver::software_driver() : m_driver("VK_DRIVER_FILES", "/usr/share/vulkan/icd.d/lvp_icd.x86_64.json")
{
    // the loader unloads the driver and the layers with the last instance; kept loaded, their allocations keep the
    // names of their libraries for the leak check at exit
    static bool const kept = [] {
        // A static initialiser, so this runs once per process however many fixtures are built.
        // RTLD_NODELETE does the work, so the handles are dropped; a library that cannot be opened
        // is passed over.
        for (char const* library : {"libvulkan_lvp.so", "libVkLayer_khronos_validation.so"})
        {
            dlopen(library, RTLD_NOW | RTLD_NODELETE);
        }
        return true;
    }();
    (void)kept;
}

std::vector<std::uint32_t> shader_code(std::string const& Entry)
{
    std::ifstream file(std::string(KQ29_TEST_SHADER_DIR) + "/" + Entry + ".spv", std::ios::binary);
    std::string const bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    // SPIR-V is a stream of 32-bit words. The division rounds down, so 18 bytes give 4 words and
    // the last 2 bytes are dropped; a file that cannot be opened gives an empty vector.
    std::vector<std::uint32_t> words(bytes.size() / 4);
    std::memcpy(words.data(), bytes.data(), words.size() * 4);
    return words;
}

rhi::shader_handle load_shader(rhi::device& Device, std::string const& Entry, rhi::shader_type Type)
{
    auto const code = shader_code(Entry);
    rhi::shader_desc desc;
    desc.type = Type;
    desc.debug_name = Entry;
    desc.entry_name = Entry;
    return Device.create_shader(desc, code.data(), code.size() * 4);
}

void run(rhi::device& Device, rhi::command_list& List)
{
    // The list must be closed by now; both read_back functions close theirs first.
    auto const submission = Device.execute_command_list(List);
    Device.wait_for_submission(rhi::queue_kind::graphics, submission);
}

std::vector<std::uint8_t> read_back(rhi::device& Device, rhi::texture_handle const& Texture, std::uint32_t Slice,
                                    std::uint32_t Mip)
{
    auto desc = Texture->desc();
    // A mip halves each side but never falls below 1: a 64 x 4 texture at mip 3 is 8 x 1, as 4 >>
    // 3 would be 0.
    desc.width = std::max(1u, desc.width >> Mip);
    desc.height = std::max(1u, desc.height >> Mip);
    desc.array_size = 1;
    desc.mip_levels = 1;
    desc.dimension = rhi::texture_dimension::texture_2d;
    auto staging = Device.create_staging_texture(desc, rhi::cpu_access::read);
    auto list = Device.create_command_list();
    list->open();
    list->copy_texture(staging, 0, 0, Texture, Slice, Mip);
    list->close();
    run(Device, *list);
    std::size_t pitch = 0;
    auto const* data = static_cast<std::uint8_t const*>(Device.map_staging_texture(staging, 0, 0, pitch));
    auto const texel = rhi::info_of(desc.format).bytes_per_block;
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(desc.width) * desc.height * texel);
    // The mapped rows lie `pitch` bytes apart, which may be more than a row holds, so one copy of
    // the whole block could take padding along. With 3 texels of 4 bytes, 12 bytes are taken from
    // each row.
    for (std::uint32_t row = 0; row < desc.height; ++row)
    {
        std::memcpy(pixels.data() + row * desc.width * texel, data + row * pitch, desc.width * texel);
    }
    Device.unmap_staging_texture(staging);
    return pixels;
}

std::vector<std::uint8_t> read_back(rhi::device& Device, rhi::buffer_handle const& Buffer, std::size_t Size)
{
    rhi::buffer_desc desc;
    desc.byte_size = Size;
    desc.debug_name = "read back";
    desc.cpu = rhi::cpu_access::read;
    auto const copy = Device.create_buffer(desc);
    auto list = Device.create_command_list();
    list->open();
    list->copy_buffer(copy, 0, Buffer, 0, Size);
    list->close();
    run(Device, *list);
    auto const* data = static_cast<std::uint8_t const*>(Device.map_buffer(copy));
    std::vector<std::uint8_t> bytes(data, data + Size);
    Device.unmap_buffer(copy);
    return bytes;
}

float half_to_float(std::uint16_t Half)
{
    auto const sign = (Half >> 15) & 1;
    auto const exponent = (Half >> 10) & 0x1f;
    auto const mantissa = Half & 0x3ff;
    float value = 0.f;
    if (exponent == 0)
    {
        // Zero and subnormals have no implicit leading one: 0x0001 is 1 / 1024 / 16384, or 2^-24.
        value = mantissa / 1024.f / 16384.f;
    }
    else if (exponent == 31)
    {
        value = mantissa == 0 ? INFINITY : NAN;
    }
    else
    {
        // The exponent is biased by 15: 0x3e00 has exponent 15 and mantissa 512, so it is 1.5 x
        // 2^0 = 1.5.
        value = (1.f + mantissa / 1024.f) * std::ldexp(1.f, exponent - 15);
    }
    return sign ? -value : value;
}

void device_test::SetUp()
{
    rhi::device_desc desc;
    desc.validation = true;
    // The callback holds this fixture's address, so the device must not outlive the fixture.
    desc.messages = [this](rhi::message_severity Severity, std::string const& Text) {
        if (Severity >= rhi::message_severity::error)
        {
            m_errors.push_back(Text);
        }
    };
    std::string error;
    m_device = rhi::create_vulkan_device(desc, &error);
    ASSERT_NE(m_device, nullptr) << error;
    ASSERT_TRUE(m_device->adapter().is_cpu) << m_device->adapter().name;
    m_list = m_device->create_command_list();
}

void device_test::TearDown()
{
    // A failed assertion in SetUp skips the test's body but not TearDown, so there may be no
    // device here.
    if (m_device)
    {
        m_device->wait_for_idle();
    }
    m_list.reset();
    m_device.reset();
    // Read after the device is gone, so that errors reported while it is destroyed count too.
    for (auto const& error : m_errors)
    {
        ADD_FAILURE() << "validation: " << error;
    }
}

rhi::texture_handle device_test::target(rhi::pixel_format Format, std::uint32_t Width, std::uint32_t Height,
                                        bool RenderTarget)
{
    return make_target(*m_device, Format, Width, Height, RenderTarget);
}

rhi::texture_handle make_target(rhi::device& Device, rhi::pixel_format Format, std::uint32_t Width,
                                std::uint32_t Height, bool RenderTarget)
{
    rhi::texture_desc desc;
    desc.width = Width;
    desc.height = Height;
    desc.format = Format;
    desc.is_render_target = RenderTarget;
    desc.debug_name = "test target";
    return Device.create_texture(desc);
}

} // namespace vulkan_test
