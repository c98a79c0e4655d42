// The graphics layer's device on Vulkan 1.3: instance, queues, memory, and the objects it makes.
#include <algorithm>
#include <cstring>

#include "renderer/d3d12/rhi/vulkan_internal.h"

namespace rhi
{

namespace
{

// Builds the text of error messages from the name of a Vulkan call and its result. The number is
// the VkResult as a signed decimal, so VK_ERROR_INCOMPATIBLE_DRIVER prints as -9 and can be looked
// up among the VkResult values.
std::string failed(char const* Call, VkResult Result)
{
    return std::string(Call) + " returned HRESULT=" + std::to_string(static_cast<int>(Result));
}

// Makes a Vulkan 1.3 instance for both enumerate_adapters and init. Two results come back beside
// the handle: Result holds what vkCreateInstance returned, and DebugUtils tells whether the debug
// utils extension was found and therefore enabled. Callers test the returned handle, which is null
// on any result other than VK_SUCCESS.
VkInstance make_instance(bool Validation, std::vector<std::string> const& Extensions, VkResult& Result,
                         bool& DebugUtils)
{
    VkApplicationInfo application{VK_STRUCTURE_TYPE_APPLICATION_INFO};
    application.pApplicationName = "KQ29";
    application.apiVersion = VK_API_VERSION_1_3;
    std::vector<char const*> extensions;
    for (auto const& extension : Extensions)
    {
        // These pointers borrow the characters of the strings in Extensions, so that vector has to
        // stay unchanged until vkCreateInstance has returned.
        extensions.push_back(extension.c_str());
    }
    std::uint32_t count = 0;
    // The usual pair of calls in Vulkan: the first, without an array, reports how many entries
    // there are, and the second fills an array of that size.
    vkEnumerateInstanceExtensionProperties(nullptr, &count, nullptr);
    std::vector<VkExtensionProperties> available(count);
    vkEnumerateInstanceExtensionProperties(nullptr, &count, available.data());
    DebugUtils = std::any_of(available.begin(), available.end(), [](auto const& p) {
        return std::strcmp(p.extensionName, VK_EXT_DEBUG_UTILS_EXTENSION_NAME) == 0;
    });
    if (DebugUtils)
    {
        // Enabled wherever the loader offers it, even without validation, because object names and
        // command labels also depend on it. Asking for an extension that is absent would make
        // vkCreateInstance fail, hence the search above.
        extensions.push_back(VK_EXT_DEBUG_UTILS_EXTENSION_NAME);
    }
    std::vector<char const*> layers;
    if (Validation)
    {
        layers.push_back("VK_LAYER_KHRONOS_validation");
    }
    VkInstanceCreateInfo info{VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO};
    info.pApplicationInfo = &application;
    info.enabledExtensionCount = static_cast<std::uint32_t>(extensions.size());
    info.ppEnabledExtensionNames = extensions.data();
    info.enabledLayerCount = static_cast<std::uint32_t>(layers.size());
    info.ppEnabledLayerNames = layers.data();
    VkInstance instance = VK_NULL_HANDLE;
    Result = vkCreateInstance(&info, nullptr, &instance);
    return Result == VK_SUCCESS ? instance : VK_NULL_HANDLE;
}

// Lists the physical devices in the order the driver reports them. Both enumerate_adapters and
// init go through here, so the position of an entry in the adapter list is the index that a device
// description passes as its adapter.
std::vector<VkPhysicalDevice> physical_devices(VkInstance Instance)
{
    std::uint32_t count = 0;
    vkEnumeratePhysicalDevices(Instance, &count, nullptr);
    std::vector<VkPhysicalDevice> result(count);
    vkEnumeratePhysicalDevices(Instance, &count, result.data());
    // The second call writes back how many handles it really filled in. Cutting the vector to that
    // count keeps null handles out of the list if fewer devices are reported than at first.
    result.resize(count);
    return result;
}

adapter_info describe(VkPhysicalDevice Device)
{
    VkPhysicalDeviceProperties properties{};
    vkGetPhysicalDeviceProperties(Device, &properties);
    // The cast relies on adapter_kind listing its values with the same numbers as
    // VkPhysicalDeviceType, whose highest core value is CPU at 4. A larger number, from a type
    // added later, becomes other instead of an invalid enum value. Keep the two enums in step.
    auto const kind = properties.deviceType <= VK_PHYSICAL_DEVICE_TYPE_CPU ? static_cast<adapter_kind>(properties.deviceType)
                                                                           : adapter_kind::other;
    return {properties.deviceName, kind == adapter_kind::cpu, kind};
}

// Callback of the debug messenger that init creates. User is the device that registered itself
// there, so the messenger has to be destroyed before that device object goes away. The severity is
// narrowed to the layer's own levels, testing the error bit first, and the text goes on to the
// device's message method.
VKAPI_ATTR VkBool32 VKAPI_CALL on_message(VkDebugUtilsMessageSeverityFlagBitsEXT Severity,
                                          VkDebugUtilsMessageTypeFlagsEXT, VkDebugUtilsMessengerCallbackDataEXT const* Data,
                                          void* User)
{
    auto* device = static_cast<vk::vulkan_device*>(User);
    message_severity severity = message_severity::info;
    if (Severity & VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT)
    {
        severity = message_severity::error;
    }
    else if (Severity & VK_DEBUG_UTILS_MESSAGE_SEVERITY_WARNING_BIT_EXT)
    {
        severity = message_severity::warning;
    }
    device->message(severity, Data->pMessage != nullptr ? Data->pMessage : "");
    // VK_FALSE lets the Vulkan call that triggered the message carry on. VK_TRUE would ask for
    // that call to be aborted.
    return VK_FALSE;
}

} // namespace

// Works with a short-lived instance of its own, without validation or extra extensions, so it can
// run before any device exists. A failed instance gives an empty list and, if Error is given, a
// reason. An empty list without a reason means that no adapter was reported.
std::vector<adapter_info> enumerate_adapters(std::string* Error)
{
    VkResult result = VK_SUCCESS;
    bool debug_utils = false;
    VkInstance instance = make_instance(false, {}, result, debug_utils);
    if (instance == VK_NULL_HANDLE)
    {
        if (Error != nullptr)
        {
            *Error = failed("vkCreateInstance", result);
        }
        return {};
    }
    std::vector<adapter_info> adapters;
    for (auto* physical : physical_devices(instance))
    {
        adapters.push_back(describe(physical));
    }
    vkDestroyInstance(instance, nullptr);
    return adapters;
}

// Makes the object first and runs init on it. If init fails part of the way, dropping the shared
// pointer runs the destructor, which tests each handle before destroying it and so copes with a
// device that was only partly set up. Error may be null when the caller doesn't want the reason.
device_handle create_vulkan_device(device_desc const& Desc, std::string* Error)
{
    auto device = std::make_shared<vk::vulkan_device>();
    std::string error;
    if (!device->init(Desc, error))
    {
        if (Error != nullptr)
        {
            *Error = error;
        }
        return nullptr;
    }
    return device;
}

} // namespace rhi

namespace rhi::vk
{

// ---- memory

void memory_allocator::init(VkDevice Device, VkPhysicalDevice Physical)
{
    // Sets up one list of blocks for each memory type of the device. The lists start out empty:
    // memory is taken from the driver when allocate first needs it. This has to run before the
    // first allocate, since the chosen type is used as an index into m_blocks.
    m_device = Device;
    vkGetPhysicalDeviceMemoryProperties(Physical, &m_properties);
    m_blocks.resize(m_properties.memoryTypeCount);
}

// Gives every block back to the driver whether or not parts of it are still handed out, so the
// buffers and images living in them must be gone already. Slots whose block was released earlier
// hold a null handle, which vkFreeMemory ignores, and freeing mapped memory also unmaps it.
void memory_allocator::shutdown()
{
    for (auto& type : m_blocks)
    {
        for (auto& entry : type)
        {
            vkFreeMemory(m_device, entry.memory, nullptr);
        }
        type.clear();
    }
}

// Hands out a piece of a larger block, since drivers limit how many separate allocations may
// exist. It picks a memory type, tries the existing blocks of that type in order, and takes a new
// block if none has room. An empty result means that no type has the wanted properties or that the
// driver refused the memory. The matching release must be given the same allocation values.
std::optional<allocation> memory_allocator::allocate(VkMemoryRequirements const& Requirements,
                                                     VkMemoryPropertyFlags Properties)
{
    std::lock_guard const guard(m_lock);
    std::optional<std::uint32_t> chosen;
    // The first type that the resource accepts and that has all the wanted properties wins. Vulkan
    // orders the types so that an earlier match is at least as suitable as a later one. With
    // Properties of 0 the second test passes for each type, which is how callers ask for whatever
    // the resource can use.
    for (std::uint32_t type = 0; type < m_properties.memoryTypeCount; ++type)
    {
        if ((Requirements.memoryTypeBits & (1u << type)) != 0 &&
            (m_properties.memoryTypes[type].propertyFlags & Properties) == Properties)
        {
            chosen = type;
            break;
        }
    }
    if (!chosen)
    {
        return std::nullopt;
    }
    auto& blocks = m_blocks[*chosen];
    // Offsets are multiples of at least 256 even when the resource asks for less. The rounding
    // below works by division, so it doesn't depend on the alignment being a power of two.
    auto const alignment = std::max<VkDeviceSize>(Requirements.alignment, 256);
    // Takes the first free range of one block that can hold the request, or returns nothing. The
    // free map goes from offset to length and is sorted by offset. The caller must hold the lock,
    // and Index is stored in the result so that release can find the block again.
    auto take = [&](std::uint32_t Index) -> std::optional<allocation> {
        auto& entry = blocks[Index];
        for (auto it = entry.free.begin(); it != entry.free.end(); ++it)
        {
            // With a free range of 4096 bytes at 100, an alignment of 256 and a size of 1000,
            // start becomes 256 and end is 4196. The 156 bytes at 100 stay free in front, and 2940
            // bytes at 1256 stay free behind. Leaving the front piece in the map is what lets
            // release join everything up again later.
            auto const start = (it->first + alignment - 1) / alignment * alignment;
            auto const end = it->first + it->second;
            if (start + Requirements.size > end)
            {
                continue;
            }
            // Both leftovers are worked out before the erase, because it is no longer valid once
            // its entry is gone.
            auto const before = std::make_pair(it->first, start - it->first);
            auto const after_offset = start + Requirements.size;
            entry.free.erase(it);
            if (before.second > 0)
            {
                entry.free.emplace(before.first, before.second);
            }
            if (end > after_offset)
            {
                entry.free.emplace(after_offset, end - after_offset);
            }
            allocation result;
            result.memory = entry.memory;
            result.offset = start;
            result.size = Requirements.size;
            result.block = Index;
            result.type = *chosen;
            // A block the processor can see is mapped as a whole, so the address of a piece is the
            // base plus its offset. In other memory types mapped stays null, and map_buffer hands
            // that null on.
            result.mapped = entry.mapped != nullptr ? static_cast<char*>(entry.mapped) + start : nullptr;
            return result;
        }
        return std::nullopt;
    };
    for (std::uint32_t index = 0; index < blocks.size(); ++index)
    {
        // A null handle marks a slot whose block went back to the driver. Such a slot stays in the
        // vector, since the allocations of other blocks refer to theirs by index.
        if (blocks[index].memory != VK_NULL_HANDLE)
        {
            if (auto found = take(index))
            {
                return found;
            }
        }
    }
    block fresh;
    // A request larger than the standard block gets a block of its own size, rounded up to the
    // alignment. The new block is therefore big enough for the request that caused it.
    fresh.size = std::max(block_size, (Requirements.size + alignment - 1) / alignment * alignment);
    VkMemoryAllocateInfo info{VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO};
    info.allocationSize = fresh.size;
    info.memoryTypeIndex = *chosen;
    if (vkAllocateMemory(m_device, &info, nullptr, &fresh.memory) != VK_SUCCESS)
    {
        return std::nullopt;
    }
    if (m_properties.memoryTypes[*chosen].propertyFlags & VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT)
    {
        // Mapped once for the whole life of the block. Vulkan allows a memory object to be mapped
        // just once at a time, so separate maps for resources that share a block would clash.
        vkMapMemory(m_device, fresh.memory, 0, VK_WHOLE_SIZE, 0, &fresh.mapped);
    }
    fresh.free.emplace(0, fresh.size);
    // a free slot of a block given back before
    auto slot = std::find_if(blocks.begin(), blocks.end(), [](block const& b) { return b.memory == VK_NULL_HANDLE; });
    // The index is taken before push_back, which may move the vector and invalidate slot. If no
    // empty slot was found it equals the old size, which is exactly where push_back puts the new
    // block.
    std::uint32_t index = static_cast<std::uint32_t>(slot - blocks.begin());
    if (slot == blocks.end())
    {
        blocks.push_back(std::move(fresh));
    }
    else
    {
        *slot = std::move(fresh);
    }
    // One free range that starts at 0 covers the whole new block. Offset 0 fits any alignment, so
    // the request is met from its beginning.
    return take(index);
}

// Puts a range back on its block's free list and joins it to free neighbours. An allocation
// without memory is ignored, so an object whose creation failed can be cleaned up in the same way
// as a complete one. The GPU must have finished with the range: callers arrange that by coming
// here from a deferred release.
void memory_allocator::release(allocation const& Allocation)
{
    if (Allocation.memory == VK_NULL_HANDLE)
    {
        return;
    }
    std::lock_guard const guard(m_lock);
    auto& entry = m_blocks[Allocation.type][Allocation.block];
    auto [it, inserted] = entry.free.emplace(Allocation.offset, Allocation.size);
    // merge with the neighbours
    if (it != entry.free.begin())
    {
        auto previous = std::prev(it);
        // Continuing the example in allocate, freeing 1000 bytes at 256 finds the free range at
        // 100 with length 156, which ends at 256. The two become 1156 bytes at 100. That now
        // touches the range at 1256, and the next step brings it back to 4096 bytes at 100.
        if (previous->first + previous->second == it->first)
        {
            previous->second += it->second;
            entry.free.erase(it);
            // Moving it to the merged entry lets the check of the next range join all three pieces
            // into one.
            it = previous;
        }
    }
    auto next = std::next(it);
    if (next != entry.free.end() && it->first + it->second == next->first)
    {
        it->second += next->second;
        entry.free.erase(next);
    }
    // an empty block goes back to the driver
    if (entry.free.size() == 1 && entry.free.begin()->second == entry.size)
    {
        vkFreeMemory(m_device, entry.memory, nullptr);
        // Resetting the entry leaves a null handle in place, which marks the slot for reuse by
        // allocate. Erasing it instead would shift the indices kept in other allocations of this
        // memory type.
        entry = block{};
    }
}

// ---- the device

vulkan_device::~vulkan_device()
{
    // Tears down in the reverse order of init, and tests each handle because init may have stopped
    // early. Objects made by this device reach back into it from their destructors, so they have
    // to be destroyed while it is still alive.
    if (m_device != VK_NULL_HANDLE)
    {
        // With all queues idle, each deferred release may run whatever submission it was waiting
        // for.
        vkDeviceWaitIdle(m_device);
        // From here on defer runs releases at once instead of queueing them. A release that
        // destroys further objects would otherwise add entries to a queue that nobody empties
        // again.
        m_shutting_down = true;
        std::deque<deferred_release> releases;
        {
            std::lock_guard const guard(m_release_lock);
            // The entries are moved out under the lock and run without it, so that releases aren't
            // called while m_release_lock is held.
            releases.swap(m_releases);
        }
        for (auto& entry : releases)
        {
            entry.release();
        }
        if (m_timer_pool != VK_NULL_HANDLE)
        {
            vkDestroyQueryPool(m_device, m_timer_pool, nullptr);
        }
        if (m_init_pool != VK_NULL_HANDLE)
        {
            // This has to follow the releases: some of them free command buffers that
            // flush_initial_clears took from this pool.
            vkDestroyCommandPool(m_device, m_init_pool, nullptr);
        }
        for (auto& record : m_queues)
        {
            if (record.timeline != VK_NULL_HANDLE)
            {
                vkDestroySemaphore(m_device, record.timeline, nullptr);
            }
        }
        // The releases above give their memory back to the allocator, so its blocks may be freed
        // only after them, and before the device that owns them is destroyed.
        m_memory.shutdown();
        vkDestroyDevice(m_device, nullptr);
    }
    // The messenger belongs to the instance, so it outlives the device and can still report
    // problems during vkDestroyDevice. Its destroy function comes from an extension and has to be
    // looked up by name.
    if (m_messenger != VK_NULL_HANDLE)
    {
        auto destroy = reinterpret_cast<PFN_vkDestroyDebugUtilsMessengerEXT>(
            vkGetInstanceProcAddr(m_instance, "vkDestroyDebugUtilsMessengerEXT"));
        if (destroy != nullptr)
        {
            destroy(m_instance, m_messenger, nullptr);
        }
    }
    if (m_instance != VK_NULL_HANDLE)
    {
        vkDestroyInstance(m_instance, nullptr);
    }
}

// The one outlet for messages, used by the creation methods here and by the validation callback.
// It counts by severity, then passes the text to the sink in the device description if one was
// given. Without a sink the counts are still kept. A severity outside the table is passed on but
// not counted.
void vulkan_device::message(message_severity Severity, std::string const& Text)
{
    auto const index = static_cast<std::size_t>(Severity);
    if (index < m_message_counts.size())
    {
        ++m_message_counts[index];
    }
    if (m_desc.messages)
    {
        m_desc.messages(Severity, Text);
    }
}

// Brings the device up step by step: instance, messenger, adapter, queue families, features,
// logical device, allocator, queues, and last the pools. Each step uses handles from the ones
// before it. On false, Error says which call failed, and whatever was already made is left for the
// destructor.
bool vulkan_device::init(device_desc const& Desc, std::string& Error)
{
    // Stored before anything else, since message takes its sink from m_desc and the validation
    // layer may report during the calls that follow.
    m_desc = Desc;
    VkResult result = VK_SUCCESS;
    bool debug_utils = false;
    m_instance = make_instance(Desc.validation, Desc.instance_extensions, result, debug_utils);
    if (m_instance == VK_NULL_HANDLE)
    {
        Error = failed("vkCreateInstance(&instanceInfo, nullptr, &m_instance)", result);
        return false;
    }
    if (debug_utils)
    {
        VkDebugUtilsMessengerCreateInfoEXT info{VK_STRUCTURE_TYPE_DEBUG_UTILS_MESSENGER_CREATE_INFO_EXT};
        info.messageSeverity = VK_DEBUG_UTILS_MESSAGE_SEVERITY_WARNING_BIT_EXT |
                               VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT;
        info.messageType = VK_DEBUG_UTILS_MESSAGE_TYPE_GENERAL_BIT_EXT |
                           VK_DEBUG_UTILS_MESSAGE_TYPE_VALIDATION_BIT_EXT |
                           VK_DEBUG_UTILS_MESSAGE_TYPE_PERFORMANCE_BIT_EXT;
        info.pfnUserCallback = &on_message;
        // The callback gets this object's address back as its user pointer, so the device must
        // stay at one place in memory. It is held through a shared pointer and isn't moved.
        info.pUserData = this;
        auto create = reinterpret_cast<PFN_vkCreateDebugUtilsMessengerEXT>(
            vkGetInstanceProcAddr(m_instance, "vkCreateDebugUtilsMessengerEXT"));
        // The messenger is made only when validation was asked for. With the extension alone,
        // names and labels work but no messages arrive through on_message.
        if (create != nullptr && Desc.validation)
        {
            create(m_instance, &info, nullptr, &m_messenger);
        }
    }
    auto const devices = physical_devices(m_instance);
    // Also covers a machine without any adapter: the list is then empty and even index 0 is
    // refused.
    if (Desc.adapter >= devices.size())
    {
        Error = "Invalid adapter index: " + std::to_string(Desc.adapter);
        return false;
    }
    m_physical = devices[Desc.adapter];
    m_adapter = describe(m_physical);
    vkGetPhysicalDeviceProperties(m_physical, &m_properties);
    // The logical device below turns on dynamic rendering, synchronization2 and timeline
    // semaphores without asking whether they are supported. Version 1.3 guarantees all three, so
    // an older adapter has to be turned away here.
    if (m_properties.apiVersion < VK_API_VERSION_1_3)
    {
        Error = failed("vkGetPhysicalDeviceProperties(m_physical, &properties)", VK_ERROR_INCOMPATIBLE_DRIVER);
        return false;
    }

    // queue families: the graphics one, and dedicated compute and copy ones where they exist
    std::uint32_t count = 0;
    vkGetPhysicalDeviceQueueFamilyProperties(m_physical, &count, nullptr);
    std::vector<VkQueueFamilyProperties> families(count);
    vkGetPhysicalDeviceQueueFamilyProperties(m_physical, &count, families.data());
    std::optional<std::uint32_t> graphics, compute, copy;
    // The first family of each sort wins, and the compute and copy families must lack the more
    // general abilities. Take family 0 with graphics, compute and transfer, family 1 with transfer
    // only, and family 2 with compute and transfer. Graphics becomes 0, copy becomes 1 and compute
    // becomes 2.
    for (std::uint32_t index = 0; index < count; ++index)
    {
        auto const flags = families[index].queueFlags;
        if (!graphics && (flags & VK_QUEUE_GRAPHICS_BIT))
        {
            graphics = index;
        }
        else if (!compute && (flags & VK_QUEUE_COMPUTE_BIT) && !(flags & VK_QUEUE_GRAPHICS_BIT))
        {
            compute = index;
        }
        else if (!copy && (flags & VK_QUEUE_TRANSFER_BIT) && !(flags & (VK_QUEUE_GRAPHICS_BIT | VK_QUEUE_COMPUTE_BIT)))
        {
            copy = index;
        }
    }
    if (!graphics)
    {
        Error = failed("vkGetPhysicalDeviceQueueFamilyProperties(m_physical, &count, families)",
                       VK_ERROR_FEATURE_NOT_PRESENT);
        return false;
    }
    // In the order of queue_kind: graphics, compute, copy. A kind without a dedicated family falls
    // back to the graphics family, which in Vulkan can do compute and transfer work as well when
    // it supports graphics and compute together.
    std::array<std::uint32_t, 3> const family_of{*graphics, compute.value_or(*graphics), copy.value_or(*graphics)};
    // queues of one family are taken in turn, as many as it has
    std::map<std::uint32_t, std::uint32_t> wanted;
    std::array<std::uint32_t, 3> index_in_family{};
    for (std::size_t kind = 0; kind < 3; ++kind)
    {
        auto& taken = wanted[family_of[kind]];
        // If all three kinds land in one family with two queues, the indices come out as 0, 1 and
        // 1, and two queues are asked for. With a single queue all three get index 0 and share it.
        // Later code recognises sharing by comparing the VkQueue handles.
        index_in_family[kind] = std::min(taken, families[family_of[kind]].queueCount - 1);
        taken = std::min(taken + 1, families[family_of[kind]].queueCount);
    }
    // Queue priorities are read by vkCreateDevice through a pointer, so this array has to live
    // until then. All queues get the same priority.
    std::vector<float> const priorities(16, 1.f);
    std::vector<VkDeviceQueueCreateInfo> queue_infos;
    for (auto const& [family, queues] : wanted)
    {
        VkDeviceQueueCreateInfo info{VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO};
        info.queueFamilyIndex = family;
        info.queueCount = std::min<std::uint32_t>(queues, 16);
        info.pQueuePriorities = priorities.data();
        queue_infos.push_back(info);
    }

    VkPhysicalDeviceFeatures supported{};
    vkGetPhysicalDeviceFeatures(m_physical, &supported);
    VkPhysicalDeviceVulkan12Features supported12{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_2_FEATURES};
    VkPhysicalDeviceFeatures2 supported_all{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2};
    // The structures are linked through pNext, so one query fills in the 1.2 features along with
    // the basic ones. Only samplerFilterMinmax is read from them.
    supported_all.pNext = &supported12;
    vkGetPhysicalDeviceFeatures2(m_physical, &supported_all);
    VkPhysicalDeviceVulkan13Features features13{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_3_FEATURES};
    features13.dynamicRendering = VK_TRUE;
    features13.synchronization2 = VK_TRUE;
    VkPhysicalDeviceVulkan12Features features12{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_2_FEATURES};
    features12.timelineSemaphore = VK_TRUE;
    features12.samplerFilterMinmax = supported12.samplerFilterMinmax;
    features12.pNext = &features13;
    VkPhysicalDeviceFeatures2 features{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2};
    features.pNext = &features12;
    // Each optional feature is copied from what the adapter supports. Asking for one that it lacks
    // would make vkCreateDevice fail with VK_ERROR_FEATURE_NOT_PRESENT.
    features.features.textureCompressionBC = supported.textureCompressionBC;
    // a device of the processor (lavapipe) filters anisotropically over every texel of a sample's footprint: at a
    // textured horizon a handful of fragments cost seconds, so its samplers filter trilinearly
    features.features.samplerAnisotropy = supported.samplerAnisotropy && !m_adapter.is_cpu;
    features.features.fillModeNonSolid = supported.fillModeNonSolid;
    features.features.depthClamp = supported.depthClamp;
    features.features.multiDrawIndirect = supported.multiDrawIndirect;
    features.features.drawIndirectFirstInstance = supported.drawIndirectFirstInstance;
    features.features.shaderStorageImageWriteWithoutFormat = supported.shaderStorageImageWriteWithoutFormat;
    features.features.shaderStorageImageReadWithoutFormat = supported.shaderStorageImageReadWithoutFormat;
    features.features.imageCubeArray = supported.imageCubeArray;
    features.features.independentBlend = supported.independentBlend;
    features.features.geometryShader = supported.geometryShader;
    // Remembered because it changes later results: stages_of adds the geometry stage to shader
    // visibility, and create_graphics_pipeline refuses geometry shaders where this is false.
    m_geometry_shaders = supported.geometryShader == VK_TRUE;
    features.features.fragmentStoresAndAtomics = supported.fragmentStoresAndAtomics;

    std::vector<char const*> extensions;
    if (Desc.swap_chain)
    {
        extensions.push_back(VK_KHR_SWAPCHAIN_EXTENSION_NAME);
        std::uint32_t available_count = 0;
        vkEnumerateDeviceExtensionProperties(m_physical, nullptr, &available_count, nullptr);
        std::vector<VkExtensionProperties> available(available_count);
        vkEnumerateDeviceExtensionProperties(m_physical, nullptr, &available_count, available.data());
        for (auto const& property : available)
        {
            // HDR metadata is optional, so it is enabled only where the adapter lists it. The swap
            // chain extension is requested without a check: if it is absent, vkCreateDevice fails
            // and init reports it.
            if (std::strcmp(property.extensionName, VK_EXT_HDR_METADATA_EXTENSION_NAME) == 0)
            {
                extensions.push_back(VK_EXT_HDR_METADATA_EXTENSION_NAME);
            }
        }
    }
    VkDeviceCreateInfo info{VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO};
    // The features travel in the pNext chain. Vulkan requires pEnabledFeatures to stay null when
    // VkPhysicalDeviceFeatures2 is chained, and the zero initialisation sees to that.
    info.pNext = &features;
    info.queueCreateInfoCount = static_cast<std::uint32_t>(queue_infos.size());
    info.pQueueCreateInfos = queue_infos.data();
    info.enabledExtensionCount = static_cast<std::uint32_t>(extensions.size());
    info.ppEnabledExtensionNames = extensions.data();
    result = vkCreateDevice(m_physical, &info, nullptr, &m_device);
    if (result != VK_SUCCESS)
    {
        Error = failed("vkCreateDevice(m_physical, &deviceInfo, nullptr, &m_device)", result);
        return false;
    }
    if (debug_utils)
    {
        m_begin_label = reinterpret_cast<PFN_vkCmdBeginDebugUtilsLabelEXT>(
            vkGetDeviceProcAddr(m_device, "vkCmdBeginDebugUtilsLabelEXT"));
        m_end_label =
            reinterpret_cast<PFN_vkCmdEndDebugUtilsLabelEXT>(vkGetDeviceProcAddr(m_device, "vkCmdEndDebugUtilsLabelEXT"));
        m_set_name = reinterpret_cast<PFN_vkSetDebugUtilsObjectNameEXT>(
            vkGetDeviceProcAddr(m_device, "vkSetDebugUtilsObjectNameEXT"));
    }
    // Needs the logical device, and has to come before the first buffer or texture is created.
    m_memory.init(m_device, m_physical);

    char const* const queue_names[3] = {"Graphics Queue", "Compute Queue", "Copy Queue"};
    for (std::size_t kind = 0; kind < 3; ++kind)
    {
        // Each kind gets its own record with its own timeline semaphore, even when two kinds share
        // one VkQueue. A submission number therefore means something only together with the queue
        // kind it came from.
        auto& record = m_queues[kind];
        record.family = family_of[kind];
        vkGetDeviceQueue(m_device, record.family, index_in_family[kind], &record.queue);
        VkSemaphoreTypeCreateInfo type{VK_STRUCTURE_TYPE_SEMAPHORE_TYPE_CREATE_INFO};
        // A timeline semaphore holds a growing number, here starting at 0. Each submission signals
        // the next higher value, so comparing numbers tells whether it has finished, and 0 can
        // stand for no submission at all.
        type.semaphoreType = VK_SEMAPHORE_TYPE_TIMELINE;
        VkSemaphoreCreateInfo semaphore{VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO};
        semaphore.pNext = &type;
        result = vkCreateSemaphore(m_device, &semaphore, nullptr, &record.timeline);
        if (result != VK_SUCCESS)
        {
            Error = failed("vkCreateSemaphore(m_device, &semaphoreInfo, nullptr, &timeline)", result);
            return false;
        }
        // a queue shared by two kinds keeps the name of the first
        bool const shared = std::any_of(m_queues.begin(), m_queues.begin() + kind,
                                        [&](queue_record const& other) { return other.queue == record.queue; });
        if (!shared)
        {
            name_object(VK_OBJECT_TYPE_QUEUE, reinterpret_cast<std::uint64_t>(record.queue), queue_names[kind]);
        }
    }

    VkCommandPoolCreateInfo pool{VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO};
    pool.flags = VK_COMMAND_POOL_CREATE_RESET_COMMAND_BUFFER_BIT;
    // The pool serves the command buffers that clear new textures. They are submitted to the
    // graphics queue, and a command buffer may be submitted only to a queue of its pool's family.
    pool.queueFamilyIndex = family_of[0];
    vkCreateCommandPool(m_device, &pool, nullptr, &m_init_pool);

    if (Desc.timer_queries > 0)
    {
        VkQueryPoolCreateInfo query{VK_STRUCTURE_TYPE_QUERY_POOL_CREATE_INFO};
        query.queryType = VK_QUERY_TYPE_TIMESTAMP;
        // Each timer takes two timestamps, one at its start and one at its end, so the pool has
        // twice as many queries as there are timers. m_timer_used keeps one flag per pair: 8
        // timers mean 16 queries and 8 flags.
        query.queryCount = Desc.timer_queries * 2;
        vkCreateQueryPool(m_device, &query, nullptr, &m_timer_pool);
        m_timer_used.assign(Desc.timer_queries, false);
    }
    return true;
}

// Gives a Vulkan object a name that validation messages and graphics debuggers can show. It does
// nothing without the debug utils extension, for an empty name or for a null handle, so callers
// needn't check any of these.
void vulkan_device::name_object(VkObjectType Type, std::uint64_t Handle, std::string const& Name)
{
    if (m_set_name == nullptr || Name.empty() || Handle == 0)
    {
        return;
    }
    VkDebugUtilsObjectNameInfoEXT info{VK_STRUCTURE_TYPE_DEBUG_UTILS_OBJECT_NAME_INFO_EXT};
    info.objectType = Type;
    info.objectHandle = Handle;
    info.pObjectName = Name.c_str();
    m_set_name(m_device, &info);
}

// Postpones the destruction of something the GPU may still be using. The entry notes the last
// submission on each of the three queues at this moment, and collect_garbage runs it once all
// three have got that far. Recording all queues spares the caller from knowing which of them used
// the object.
void vulkan_device::defer(std::function<void()> Release)
{
    if (m_shutting_down)
    {
        // During teardown the queues are already idle, so there is nothing to wait for.
        Release();
        return;
    }
    std::lock_guard const guard(m_release_lock);
    deferred_release entry;
    for (std::size_t kind = 0; kind < 3; ++kind)
    {
        entry.submissions[kind] = m_queues[kind].last_submitted;
    }
    entry.release = std::move(Release);
    m_releases.push_back(std::move(entry));
}

// Returns the highest submission number the queue is known to have finished. The driver is asked
// only while something is outstanding: once the cached number has caught up with last_submitted,
// the cached value is the answer.
std::uint64_t vulkan_device::completed(queue_kind Queue)
{
    auto& record = queue(Queue);
    if (record.completed < record.last_submitted)
    {
        vkGetSemaphoreCounterValue(m_device, record.timeline, &record.completed);
    }
    return record.completed;
}

// Blocks until the given submission of the queue has finished. The number 0 stands for no
// submission and returns at once. There is no time limit, so a number that has not been submitted
// would block until something signals it.
void vulkan_device::wait_submission(queue_kind Queue, std::uint64_t Submission)
{
    if (Submission == 0 || completed(Queue) >= Submission)
    {
        return;
    }
    auto& record = queue(Queue);
    VkSemaphoreWaitInfo info{VK_STRUCTURE_TYPE_SEMAPHORE_WAIT_INFO};
    info.semaphoreCount = 1;
    info.pSemaphores = &record.timeline;
    info.pValues = &Submission;
    vkWaitSemaphores(m_device, &info, UINT64_MAX);
    // Updates the cached number, so that later calls of completed can answer for this submission
    // without going to the driver.
    record.completed = std::max(record.completed, Submission);
}

// Runs the deferred releases whose work has finished on all queues. The progress is read once
// before the lock is taken, so work that finishes in the meantime is left for the next call.
void vulkan_device::collect_garbage()
{
    std::array<std::uint64_t, 3> done{};
    for (std::size_t kind = 0; kind < 3; ++kind)
    {
        done[kind] = completed(static_cast<queue_kind>(kind));
    }
    // a release may let go of more (what a command list kept): those wait for the next collection
    std::vector<std::function<void()>> ready;
    {
        std::lock_guard const guard(m_release_lock);
        while (!m_releases.empty())
        {
            auto const& front = m_releases.front();
            bool finished = true;
            for (std::size_t kind = 0; kind < 3; ++kind)
            {
                // An entry noted as 5, 0 and 2 may run when the queues have reached 5, 0 and 2. If
                // the copy queue is still at 1 it has to stay. A queue that was never used has 0
                // on both sides and doesn't hold anything up.
                finished = finished && front.submissions[kind] <= done[kind];
            }
            if (!finished)
            {
                // Stopping at the first unfinished entry is enough. Submission numbers only grow,
                // so entries further back in the queue are waiting for the same submissions or
                // later ones.
                break;
            }
            ready.push_back(std::move(m_releases.front().release));
            m_releases.pop_front();
        }
    }
    for (auto& release : ready)
    {
        // Called after the lock is gone. A release may destroy objects whose destructors call
        // defer, and that takes the same lock.
        release();
    }
}

// Waits for everything submitted so far on the three queues and then collects once. Releases
// queued by that collection itself stay until the next one.
void vulkan_device::wait_for_idle()
{
    for (std::size_t kind = 0; kind < 3; ++kind)
    {
        wait_submission(static_cast<queue_kind>(kind), m_queues[kind].last_submitted);
    }
    collect_garbage();
}

// Adds a binary semaphore that the next execute_command_lists on this queue will wait for. It is
// used for that one submission and then dropped from the list. The handle arrives as a plain
// integer, which keeps Vulkan types out of the signature. The submission made by
// flush_initial_clears leaves these lists alone.
void vulkan_device::add_wait_semaphore(queue_kind Queue, std::uint64_t Semaphore)
{
    queue(Queue).wait_binary.push_back(reinterpret_cast<VkSemaphore>(Semaphore));
}

// The counterpart for signalling: the next execute_command_lists on this queue signals the
// semaphore along with the queue's timeline, then forgets it.
void vulkan_device::add_signal_semaphore(queue_kind Queue, std::uint64_t Semaphore)
{
    queue(Queue).signal_binary.push_back(reinterpret_cast<VkSemaphore>(Semaphore));
}

// Makes a buffer and binds memory to it, for both staging textures and ordinary buffers. On false,
// Buffer doesn't refer to a live object: if only the memory was refused, the new buffer is
// destroyed and the handle reset, so the caller can try again with other properties or drop the
// owner.
bool vulkan_device::create_raw_buffer(VkDeviceSize Size, VkBufferUsageFlags Usage, VkMemoryPropertyFlags Properties,
                                      VkBuffer& Buffer, allocation& Memory)
{
    VkBufferCreateInfo info{VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO};
    // Vulkan doesn't allow a buffer of size 0, so an empty request becomes 4 bytes.
    info.size = std::max<VkDeviceSize>(Size, 4);
    info.usage = Usage;
    info.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
    if (vkCreateBuffer(m_device, &info, nullptr, &Buffer) != VK_SUCCESS)
    {
        return false;
    }
    VkMemoryRequirements requirements{};
    vkGetBufferMemoryRequirements(m_device, Buffer, &requirements);
    auto memory = m_memory.allocate(requirements, Properties);
    if (!memory)
    {
        vkDestroyBuffer(m_device, Buffer, nullptr);
        Buffer = VK_NULL_HANDLE;
        return false;
    }
    Memory = *memory;
    vkBindBufferMemory(m_device, Buffer, Memory.memory, Memory.offset);
    return true;
}

// ---- textures

vk_texture::~vk_texture()
{
    {
        // A texture may be destroyed before its first clear was submitted. The pending list holds
        // plain pointers, so it has to be taken off the list, or flush_initial_clears would use a
        // dead object.
        std::lock_guard const guard(m_device.m_clear_lock);
        std::erase(m_device.m_pending_clears, this);
    }
    auto* device = &m_device;
    auto views = std::move(m_views);
    auto image = m_owned ? m_image : VK_NULL_HANDLE;
    auto memory = m_memory;
    // The GPU may still be reading the image, so its destruction is deferred. The lambda holds
    // copies of the handles and the device pointer, not the texture itself, which is gone by the
    // time it runs.
    m_device.defer([device, views, image, memory] {
        for (auto const& [key, view] : views)
        {
            vkDestroyImageView(device->m_device, view, nullptr);
        }
        // A native image from outside has m_owned false and arrives here as null: its views are
        // destroyed, but image and memory are left to their owner. The views go first because they
        // refer to the image.
        if (image != VK_NULL_HANDLE)
        {
            vkDestroyImage(device->m_device, image, nullptr);
            device->m_memory.release(memory);
        }
    });
}

// Turns the layer's subresource description into Vulkan's, where the value all means the rest from
// the base on. With 10 mip levels and a base of 3 it gives 7 levels. The counts come out explicit,
// which view needs for its cache key.
VkImageSubresourceRange vk_texture::range(texture_subresources Subresources) const
{
    VkImageSubresourceRange result{};
    result.aspectMask = aspect_of(m_desc.format);
    result.baseMipLevel = Subresources.base_mip;
    result.levelCount = Subresources.mip_count == texture_subresources::all
                            ? m_desc.mip_levels - Subresources.base_mip
                            : Subresources.mip_count;
    result.baseArrayLayer = Subresources.base_slice;
    result.layerCount = Subresources.slice_count == texture_subresources::all
                            ? m_desc.array_size - Subresources.base_slice
                            : Subresources.slice_count;
    return result;
}

// Returns an image view, making it on first use and keeping it in the texture. The views belong to
// the texture and go away with it, so callers mustn't destroy them. An unknown format stands for
// the texture's own.
VkImageView vk_texture::view(pixel_format Format, texture_subresources Subresources, texture_dimension Dimension,
                             bool Storage)
{
    auto const range_used = range(Subresources);
    // The key is built from resolved values. Asking for all mips of a texture with 4 levels and
    // asking for exactly 4 finds the same view. Storage belongs in the key, since it changes the
    // usage the view is created with.
    view_key const key{Format == pixel_format::unknown ? m_desc.format : Format,
                       range_used.baseMipLevel,
                       range_used.levelCount,
                       range_used.baseArrayLayer,
                       range_used.layerCount,
                       Dimension,
                       Storage};
    if (auto found = m_views.find(key); found != m_views.end())
    {
        return found->second;
    }
    VkImageViewCreateInfo info{VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO};
    info.image = m_image;
    switch (Dimension)
    {
    case texture_dimension::texture_2d:
        info.viewType = VK_IMAGE_VIEW_TYPE_2D;
        break;
    case texture_dimension::texture_2d_array:
        info.viewType = VK_IMAGE_VIEW_TYPE_2D_ARRAY;
        break;
    case texture_dimension::texture_cube:
        info.viewType = VK_IMAGE_VIEW_TYPE_CUBE;
        break;
    case texture_dimension::texture_cube_array:
        info.viewType = VK_IMAGE_VIEW_TYPE_CUBE_ARRAY;
        break;
    case texture_dimension::texture_3d:
        info.viewType = VK_IMAGE_VIEW_TYPE_3D;
        break;
    }
    info.format = to_vk(key.Format);
    info.subresourceRange = range_used;
    // a view for sampling sees the depth only
    if (info_of(m_desc.format).depth)
    {
        info.subresourceRange.aspectMask = VK_IMAGE_ASPECT_DEPTH_BIT;
    }
    VkImageViewUsageCreateInfo usage{VK_STRUCTURE_TYPE_IMAGE_VIEW_USAGE_CREATE_INFO};
    if (Storage)
    {
        // Without this the view would take over every usage of the image, including ones its
        // format may not support. A storage view is limited to storage.
        usage.usage = VK_IMAGE_USAGE_STORAGE_BIT;
        info.pNext = &usage;
    }
    else if (m_desc.is_uav && key.Format != m_desc.format)
    {
        // a view in another format may not support storage: ask for what the view is used for
        usage.usage = VK_IMAGE_USAGE_SAMPLED_BIT;
        info.pNext = &usage;
    }
    VkImageView view = VK_NULL_HANDLE;
    vkCreateImageView(m_device.m_device, &info, nullptr, &view);
    m_views.emplace(key, view);
    return view;
}

// Creates the Vulkan image for a texture object whose description is already filled in, and binds
// memory to it. On failure the handle is left null, so the texture's destructor has no image to
// destroy.
bool vulkan_device::create_image(vk_texture& Texture)
{
    auto const& desc = Texture.m_desc;
    auto const& info = info_of(desc.format);
    VkImageCreateInfo image{VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO};
    image.imageType = desc.dimension == texture_dimension::texture_3d ? VK_IMAGE_TYPE_3D : VK_IMAGE_TYPE_2D;
    image.format = to_vk(desc.format);
    // Vulkan requires a depth of 1 for images that aren't three-dimensional, so the description's
    // depth counts only for 3D textures.
    image.extent = {desc.width, desc.height, desc.dimension == texture_dimension::texture_3d ? desc.depth : 1u};
    image.mipLevels = desc.mip_levels;
    image.arrayLayers = desc.array_size;
    // The cast works because each VkSampleCountFlagBits value equals its number of samples: 1, 2,
    // 4, 8 and so on. Other counts, such as 3 or 0, would not name a valid bit.
    image.samples = static_cast<VkSampleCountFlagBits>(desc.sample_count);
    image.tiling = VK_IMAGE_TILING_OPTIMAL;
    // Each texture may be a copy source and destination. The destination usage is also what allows
    // the initial clear in flush_initial_clears, which uses transfer commands.
    image.usage = VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT;
    if (desc.is_shader_resource)
    {
        image.usage |= VK_IMAGE_USAGE_SAMPLED_BIT;
    }
    // a depth texture is read in the depth layouts, which only depth attachments may take
    if (desc.is_render_target || info.depth)
    {
        image.usage |= info.depth ? VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT : VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT;
    }
    if (desc.is_uav)
    {
        image.usage |= VK_IMAGE_USAGE_STORAGE_BIT;
    }
    if (desc.dimension == texture_dimension::texture_cube || desc.dimension == texture_dimension::texture_cube_array)
    {
        // Vulkan refuses cube views of an image that was created without this flag.
        image.flags |= VK_IMAGE_CREATE_CUBE_COMPATIBLE_BIT;
    }
    if (desc.is_typeless)
    {
        // The mutable flag allows views in another format than the image's own. The extended usage
        // flag lets the image have usages that its own format lacks, as long as the format of the
        // view has them, for example storage through an unsigned view of an sRGB image.
        image.flags |= VK_IMAGE_CREATE_MUTABLE_FORMAT_BIT | VK_IMAGE_CREATE_EXTENDED_USAGE_BIT;
    }
    image.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
    if (vkCreateImage(m_device, &image, nullptr, &Texture.m_image) != VK_SUCCESS)
    {
        return false;
    }
    VkMemoryRequirements requirements{};
    vkGetImageMemoryRequirements(m_device, Texture.m_image, &requirements);
    auto memory = m_memory.allocate(requirements, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT);
    if (!memory)
    {
        // If no device-local memory can be had, any type the image accepts will do. The texture is
        // slower then, but it exists.
        memory = m_memory.allocate(requirements, 0);
    }
    if (!memory)
    {
        vkDestroyImage(m_device, Texture.m_image, nullptr);
        Texture.m_image = VK_NULL_HANDLE;
        return false;
    }
    Texture.m_memory = *memory;
    vkBindImageMemory(m_device, Texture.m_image, memory->memory, memory->offset);
    name_object(VK_OBJECT_TYPE_IMAGE, reinterpret_cast<std::uint64_t>(Texture.m_image), desc.debug_name);
    return true;
}

// Checks the description, creates the image and queues its first clear. Failures are reported
// through message and give a null handle. The clear isn't executed here: it goes out with the next
// submission on any queue.
texture_handle vulkan_device::create_texture(texture_desc const& Desc)
{
    if (Desc.format == pixel_format::unknown || Desc.width == 0 || Desc.height == 0 || Desc.mip_levels == 0 ||
        Desc.array_size == 0)
    {
        message(message_severity::error, "Cannot create texture \"" + Desc.debug_name + "\": empty description");
        return nullptr;
    }
    auto texture = std::make_shared<vk_texture>(*this, Desc);
    if (Desc.dimension == texture_dimension::texture_cube && texture->m_desc.array_size < 6)
    {
        // A cube has six faces, each an array layer, so a description that gives fewer is raised
        // to 6. Only the texture's own copy changes, and that is the copy create_image and range
        // read.
        texture->m_desc.array_size = 6;
    }
    if (!create_image(*texture))
    {
        message(message_severity::error, "Cannot create texture \"" + Desc.debug_name + "\"");
        return nullptr;
    }
    clear_new_texture(*texture);
    return texture;
}

// Vulkan leaves new images undefined: every texture starts cleared to its clear value, since some passes read
// before their first write.
void vulkan_device::clear_new_texture(vk_texture& Texture)
{
    // Textures may be created on other threads than the one that submits, so the list has a lock.
    // It keeps plain pointers: the texture's destructor takes its entry out again.
    std::lock_guard const guard(m_clear_lock);
    m_pending_clears.push_back(&Texture);
    // The state is set ahead of time to what the queued clear will leave behind, since
    // flush_initial_clears ends with the image in the transfer destination layout. The first
    // barrier recorded for this texture therefore starts from the right layout, as the flush is
    // submitted before any command list.
    Texture.m_state.state = resource_states::copy_dest;
}

// Clears all textures made since the last call, in one command buffer on the graphics queue.
// execute_command_lists calls it first, so the clears are submitted before the lists that might
// read those textures. With nothing pending it makes no submission and uses up no submission
// number.
void vulkan_device::flush_initial_clears()
{
    std::vector<vk_texture*> pending;
    {
        std::lock_guard const guard(m_clear_lock);
        pending.swap(m_pending_clears);
    }
    if (pending.empty())
    {
        return;
    }
    VkCommandBufferAllocateInfo allocate{VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO};
    allocate.commandPool = m_init_pool;
    allocate.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
    allocate.commandBufferCount = 1;
    VkCommandBuffer commands = VK_NULL_HANDLE;
    vkAllocateCommandBuffers(m_device, &allocate, &commands);
    VkCommandBufferBeginInfo begin{VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO};
    begin.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
    vkBeginCommandBuffer(commands, &begin);
    for (auto* texture : pending)
    {
        auto const whole = texture->range(all_subresources);
        VkImageMemoryBarrier2 barrier{VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER_2};
        barrier.srcStageMask = VK_PIPELINE_STAGE_2_NONE;
        barrier.dstStageMask = VK_PIPELINE_STAGE_2_CLEAR_BIT;
        barrier.dstAccessMask = VK_ACCESS_2_TRANSFER_WRITE_BIT;
        // Starting from the undefined layout tells Vulkan that the old contents may be thrown
        // away, which is right for an image nobody has written yet.
        barrier.oldLayout = VK_IMAGE_LAYOUT_UNDEFINED;
        barrier.newLayout = VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL;
        barrier.srcQueueFamilyIndex = barrier.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
        barrier.image = texture->m_image;
        barrier.subresourceRange = whole;
        VkDependencyInfo dependency{VK_STRUCTURE_TYPE_DEPENDENCY_INFO};
        dependency.imageMemoryBarrierCount = 1;
        dependency.pImageMemoryBarriers = &barrier;
        vkCmdPipelineBarrier2(commands, &dependency);
        auto const& info = info_of(texture->m_desc.format);
        auto const& clear = texture->m_desc.clear_value;
        if (info.depth)
        {
            // For depth formats the first number of the clear value is the depth and the second
            // the stencil value.
            VkClearDepthStencilValue value{clear[0], static_cast<std::uint32_t>(clear[1])};
            vkCmdClearDepthStencilImage(commands, texture->m_image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, &value, 1,
                                        &whole);
        }
        else if (info.block_size == 1)
        {
            VkClearColorValue value{};
            if (texture->m_desc.format == pixel_format::r8_uint || texture->m_desc.format == pixel_format::r32_uint ||
                texture->m_desc.format == pixel_format::rg32_uint)
            {
                for (int c = 0; c < 4; ++c)
                {
                    // Integer formats need the numbers converted. A clear value of 1.0 has to
                    // become the integer 1: copying the float's bits would fill an r32_uint
                    // texture with 1065353216.
                    value.uint32[c] = static_cast<std::uint32_t>(clear[c]);
                }
            }
            else
            {
                std::memcpy(value.float32, clear.data(), sizeof(value.float32));
            }
            vkCmdClearColorImage(commands, texture->m_image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, &value, 1, &whole);
        }
        // block-compressed textures cannot be cleared: they are always written before use
    }
    vkEndCommandBuffer(commands);
    auto& record = queue(queue_kind::graphics);
    // The clears count as an ordinary graphics submission with its own number. Code that notes
    // last_submitted afterwards, such as defer or an event query, therefore covers them too.
    std::uint64_t const value = ++record.last_submitted;
    VkSemaphoreSubmitInfo signal{VK_STRUCTURE_TYPE_SEMAPHORE_SUBMIT_INFO};
    signal.semaphore = record.timeline;
    signal.value = value;
    signal.stageMask = VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT;
    VkCommandBufferSubmitInfo buffer{VK_STRUCTURE_TYPE_COMMAND_BUFFER_SUBMIT_INFO};
    buffer.commandBuffer = commands;
    VkSubmitInfo2 submit{VK_STRUCTURE_TYPE_SUBMIT_INFO_2};
    submit.commandBufferInfoCount = 1;
    submit.pCommandBufferInfos = &buffer;
    submit.signalSemaphoreInfoCount = 1;
    submit.pSignalSemaphoreInfos = &signal;
    vkQueueSubmit2(record.queue, 1, &submit, VK_NULL_HANDLE);
    auto* device = m_device;
    auto* pool = m_init_pool;
    // This has to come after last_submitted was raised, because defer notes that number. Otherwise
    // the command buffer could be freed while the clears are still running.
    defer([device, pool, commands] { vkFreeCommandBuffers(device, pool, 1, &commands); });
    // the other queues see the cleared textures only after the clears
    queue(queue_kind::compute).wait_timeline.emplace_back(queue_kind::graphics, value);
    // If these kinds share the graphics VkQueue, execute_command_lists drops the wait again. The
    // graphics queue gets no entry of its own, because later work on it is submitted after the
    // clears anyway.
    queue(queue_kind::copy).wait_timeline.emplace_back(queue_kind::graphics, value);
}

// Wraps an image that something else owns, such as one from a swap chain. The destructor then
// leaves image and memory alone and destroys only the views made here. No clear is queued for it
// either.
texture_handle vulkan_device::create_handle_for_native_texture(std::uint64_t Image, texture_desc const& Desc)
{
    auto texture = std::make_shared<vk_texture>(*this, Desc);
    texture->m_image = reinterpret_cast<VkImage>(Image);
    texture->m_owned = false;
    // the image's contents are undefined until its first use
    texture->m_state.state = resource_states::unknown;
    return texture;
}

// ---- staging textures

void release_buffer_later(vulkan_device& Device, VkBuffer Buffer, allocation const& Memory)
{
    // Staging textures and buffers both end here. The buffer is destroyed before its memory is
    // released, and both wait until the queues have finished the work submitted so far. A null
    // buffer with an empty allocation passes through harmlessly, since vkDestroyBuffer and release
    // both ignore it.
    auto* device = &Device;
    Device.defer([device, Buffer, Memory] {
        vkDestroyBuffer(device->m_device, Buffer, nullptr);
        device->m_memory.release(Memory);
    });
}

vk_staging_texture::~vk_staging_texture()
{
    release_buffer_later(m_device, m_buffer, m_memory);
}

// Finds where one mip of one slice lies in the staging buffer, by adding up the sizes of all those
// before it: slice by slice, and within a slice from the largest mip down. The copies and the
// processor's reads and writes have to agree on this layout, so it is worked out in one place.
vk_staging_texture::region vk_staging_texture::region_of(std::uint32_t Slice, std::uint32_t Mip) const
{
    auto const& info = info_of(m_desc.format);
    VkDeviceSize offset = 0;
    for (std::uint32_t slice = 0; slice < m_desc.array_size; ++slice)
    {
        for (std::uint32_t mip = 0; mip < m_desc.mip_levels; ++mip)
        {
            auto const width = std::max(1u, m_desc.width >> mip);
            auto const height = std::max(1u, m_desc.height >> mip);
            // Block-compressed formats are counted in whole blocks. A 10 by 10 mip with blocks of
            // 4 by 4 and 8 bytes has 3 by 3 blocks, a row pitch of 24 bytes and 72 bytes in total.
            // Uncompressed formats have a block size of 1, so the rounding changes nothing.
            auto const blocks_x = (width + info.block_size - 1) / info.block_size;
            auto const blocks_y = (height + info.block_size - 1) / info.block_size;
            auto const pitch = blocks_x * info.bytes_per_block;
            if (slice == Slice && mip == Mip)
            {
                // The third value is the row length in texels, rounded up to whole blocks: 12 for
                // the mip of width 10 above. The fourth is the number of block rows, not of texel
                // rows.
                return {offset, pitch, blocks_x * info.block_size, blocks_y};
            }
            // Each mip starts at a multiple of 16, so the 72 bytes of the example take up 80.
            // Buffer offsets in Vulkan image copies have to be multiples of the block's size in
            // bytes, and 16 is the size of the largest compressed blocks.
            offset += (static_cast<VkDeviceSize>(pitch) * blocks_y + 15) / 16 * 16;
        }
    }
    // Reached when no mip matched. The offset has then run over everything and is the size of the
    // whole layout.
    return {offset, 0, 0, 0};
}

// Asks for the slice just past the last one. It can't match, so region_of walks through all mips
// and returns the total size as the offset.
VkDeviceSize vk_staging_texture::layout_size() const
{
    return region_of(m_desc.array_size, 0).offset;
}

// A staging texture is really a plain buffer that holds all mips in the layout of region_of. It
// lies in coherent memory the processor can see, so neither side has to flush or invalidate
// anything after writing. Failure gives a message and a null handle.
staging_texture_handle vulkan_device::create_staging_texture(texture_desc const& Desc, cpu_access)
{
    auto texture = std::make_shared<vk_staging_texture>(*this, Desc);
    if (!create_raw_buffer(texture->layout_size(), VK_BUFFER_USAGE_TRANSFER_SRC_BIT | VK_BUFFER_USAGE_TRANSFER_DST_BIT,
                           VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT,
                           texture->m_buffer, texture->m_memory))
    {
        message(message_severity::error, "Cannot create staging texture \"" + Desc.debug_name + "\"");
        return nullptr;
    }
    return texture;
}

// Returns the address of one mip and sets RowPitch to the bytes from one block row to the next.
// The memory stays mapped for its whole life, so there is nothing to undo afterwards. It doesn't
// wait for the GPU: a caller that reads back the result of a copy has to wait for that submission
// first.
void* vulkan_device::map_staging_texture(staging_texture_handle const& Texture, std::uint32_t Slice,
                                         std::uint32_t Mip, std::size_t& RowPitch)
{
    auto* staging = static_cast<vk_staging_texture*>(Texture.get());
    auto const region = staging->region_of(Slice, Mip);
    RowPitch = region.row_pitch;
    return static_cast<char*>(staging->m_memory.mapped) + region.offset;
}

// ---- buffers

vk_buffer::~vk_buffer()
{
    release_buffer_later(m_device, m_buffer, m_memory);
}

// Turns the description into usage flags and memory properties and creates the buffer. There are
// three cases: volatile buffers hold several versions in mapped memory, buffers with processor
// access lie in mapped memory once, and all others are placed in device memory.
buffer_handle vulkan_device::create_buffer(buffer_desc const& Desc)
{
    auto buffer = std::make_shared<vk_buffer>(*this, Desc);
    VkBufferUsageFlags usage = VK_BUFFER_USAGE_TRANSFER_SRC_BIT | VK_BUFFER_USAGE_TRANSFER_DST_BIT;
    if (Desc.is_constant_buffer)
    {
        usage |= VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT;
    }
    if (Desc.is_vertex_buffer)
    {
        usage |= VK_BUFFER_USAGE_VERTEX_BUFFER_BIT;
    }
    if (Desc.is_index_buffer)
    {
        usage |= VK_BUFFER_USAGE_INDEX_BUFFER_BIT;
    }
    if (Desc.is_draw_indirect_args)
    {
        usage |= VK_BUFFER_USAGE_INDIRECT_BUFFER_BIT;
    }
    // Each buffer may be bound as a storage buffer, except a constant buffer that has neither a
    // structure stride nor UAV access.
    if (Desc.can_have_uavs || Desc.struct_stride != 0 || !Desc.is_constant_buffer)
    {
        usage |= VK_BUFFER_USAGE_STORAGE_BUFFER_BIT;
    }
    VkDeviceSize size = Desc.byte_size;
    VkMemoryPropertyFlags properties = VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT;
    if (Desc.is_volatile)
    {
        // the versions lie side by side in memory the processor writes
        auto const alignment = std::max<VkDeviceSize>(m_properties.limits.minUniformBufferOffsetAlignment, 16);
        // Each version has to start where a dynamic uniform offset may point. For 100 bytes and a
        // device alignment of 256, one version takes 256 bytes. If 20 versions are asked for, the
        // count is limited to 16 and the buffer becomes 4096 bytes.
        buffer->m_version_size = (Desc.byte_size + alignment - 1) / alignment * alignment;
        auto const versions = std::clamp<std::uint32_t>(Desc.max_versions, 1, 16);
        // One submission number per version, starting at 0 for not used yet. execute_command_lists
        // fills in the number of the submission that read the version, which tells when it may be
        // written again.
        buffer->m_version_submission.assign(versions, 0);
        size = buffer->m_version_size * versions;
        properties = VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;
    }
    else if (Desc.cpu != cpu_access::none)
    {
        properties = VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;
    }
    bool made = create_raw_buffer(size, usage, properties, buffer->m_buffer, buffer->m_memory);
    // Device memory is a preference, so a second try accepts any type. Buffers the processor has
    // to reach get no second try, as they would be of no use in memory that can't be mapped.
    if (!made && properties == VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT)
    {
        made = create_raw_buffer(size, usage, 0, buffer->m_buffer, buffer->m_memory);
    }
    if (!made)
    {
        message(message_severity::error, "Cannot create buffer \"" + Desc.debug_name + "\"");
        return nullptr;
    }
    name_object(VK_OBJECT_TYPE_BUFFER, reinterpret_cast<std::uint64_t>(buffer->m_buffer), Desc.debug_name);
    buffer->m_state.state = Desc.initial_state;
    return buffer;
}

// Returns the address of the block mapping that the allocator keeps, so there is no matching
// unmap. It is null if the memory can't be seen by the processor. For a volatile buffer this is
// the start of its first version. It doesn't wait for the GPU.
void* vulkan_device::map_buffer(buffer_handle const& Buffer)
{
    return static_cast<vk_buffer*>(Buffer.get())->m_memory.mapped;
}

// ---- samplers

vk_sampler::~vk_sampler()
{
    release_later(m_device, m_sampler, vkDestroySampler);
}

// Translates the sampler description. The address modes, the filters and the reduction each map to
// one Vulkan setting, while the border colour is matched to one of the fixed colours.
sampler_handle vulkan_device::create_sampler(sampler_desc const& Desc)
{
    auto address = [](sampler_address mode) {
        switch (mode)
        {
        case sampler_address::wrap:
            return VK_SAMPLER_ADDRESS_MODE_REPEAT;
        case sampler_address::clamp:
            return VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
        case sampler_address::mirror:
            return VK_SAMPLER_ADDRESS_MODE_MIRRORED_REPEAT;
        case sampler_address::border:
            return VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_BORDER;
        }
        return VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
    };
    VkSamplerCreateInfo info{VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO};
    info.magFilter = Desc.mag_filter ? VK_FILTER_LINEAR : VK_FILTER_NEAREST;
    info.minFilter = Desc.min_filter ? VK_FILTER_LINEAR : VK_FILTER_NEAREST;
    info.mipmapMode = Desc.mip_filter ? VK_SAMPLER_MIPMAP_MODE_LINEAR : VK_SAMPLER_MIPMAP_MODE_NEAREST;
    info.addressModeU = address(Desc.address_u);
    info.addressModeV = address(Desc.address_v);
    info.addressModeW = address(Desc.address_w);
    info.mipLodBias = Desc.mip_bias;
    // On a processor device init left the anisotropy feature off, so a sampler there mustn't turn
    // it on, whatever the description asks for.
    info.anisotropyEnable = Desc.max_anisotropy > 1.f && !m_adapter.is_cpu ? VK_TRUE : VK_FALSE;
    info.maxAnisotropy = std::min(Desc.max_anisotropy, m_properties.limits.maxSamplerAnisotropy);
    info.compareEnable = Desc.reduction == sampler_reduction::comparison ? VK_TRUE : VK_FALSE;
    info.compareOp = to_vk(Desc.comparison);
    info.minLod = 0.f;
    info.maxLod = VK_LOD_CLAMP_NONE;
    bool const black = Desc.border_colour[0] == 0.f && Desc.border_colour[1] == 0.f && Desc.border_colour[2] == 0.f;
    // Without an extension Vulkan offers a few fixed border colours. Black with alpha 0 becomes
    // transparent black, black with any other alpha becomes opaque black, and every other colour
    // becomes opaque white, so a grey of 0.5 turns out white.
    info.borderColor = black ? (Desc.border_colour[3] == 0.f ? VK_BORDER_COLOR_FLOAT_TRANSPARENT_BLACK
                                                             : VK_BORDER_COLOR_FLOAT_OPAQUE_BLACK)
                             : VK_BORDER_COLOR_FLOAT_OPAQUE_WHITE;
    VkSamplerReductionModeCreateInfo reduction{VK_STRUCTURE_TYPE_SAMPLER_REDUCTION_MODE_CREATE_INFO};
    if (Desc.reduction == sampler_reduction::minimum || Desc.reduction == sampler_reduction::maximum)
    {
        reduction.reductionMode = Desc.reduction == sampler_reduction::minimum ? VK_SAMPLER_REDUCTION_MODE_MIN
                                                                               : VK_SAMPLER_REDUCTION_MODE_MAX;
        // Only minimum and maximum need the extra structure. It is read through a pointer during
        // vkCreateSampler, so it has to be declared outside this block.
        info.pNext = &reduction;
    }
    auto sampler = std::make_shared<vk_sampler>(*this);
    if (vkCreateSampler(m_device, &info, nullptr, &sampler->m_sampler) != VK_SUCCESS)
    {
        message(message_severity::error, "Cannot create sampler");
        return nullptr;
    }
    return sampler;
}

// ---- shaders

vk_shader::~vk_shader()
{
    release_later(m_device, m_module, vkDestroyShaderModule);
}

// Makes a shader module from SPIR-V code. Code in another form is refused with a message before
// Vulkan sees it. For vertex shaders the input locations are read out of the code as well, since
// create_graphics_pipeline uses them to choose attributes.
shader_handle vulkan_device::create_shader(shader_desc const& Desc, void const* Bytes, std::size_t Size)
{
    if (!is_spirv(Bytes, Size))
    {
        message(message_severity::error, "Shader \"" + Desc.debug_name + "\" is not SPIR-V code (" +
                                             std::to_string(Size) + " bytes)");
        return nullptr;
    }
    VkShaderModuleCreateInfo info{VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO};
    info.codeSize = Size;
    // Vulkan reads the code as 32-bit words and needs it aligned accordingly, which a pointer to
    // bytes doesn't promise, hence the copy. The copy relies on Size being a multiple of 4,
    // because the vector has Size / 4 words.
    std::vector<std::uint32_t> words(Size / 4);
    std::memcpy(words.data(), Bytes, Size);
    info.pCode = words.data();
    auto shader = std::make_shared<vk_shader>(*this, Desc);
    if (Desc.type == shader_type::vertex)
    {
        shader->m_input_locations = input_locations(Bytes, Size);
    }
    if (vkCreateShaderModule(m_device, &info, nullptr, &shader->m_module) != VK_SUCCESS)
    {
        message(message_severity::error, "Cannot create shader \"" + Desc.debug_name + "\"");
        return nullptr;
    }
    name_object(VK_OBJECT_TYPE_SHADER_MODULE, reinterpret_cast<std::uint64_t>(shader->m_module), Desc.debug_name);
    return shader;
}

// Gives each attribute its shader location by position in the list, and collects one binding per
// vertex buffer. The order of the attributes therefore has to match the numbering of the inputs in
// the vertex shaders.
input_layout_handle vulkan_device::create_input_layout(std::vector<vertex_attribute_desc> const& Attributes,
                                                       shader_handle const&)
{
    auto layout = std::make_shared<vk_input_layout>();
    std::uint32_t location = 0;
    for (auto const& attribute : Attributes)
    {
        for (std::uint32_t element = 0; element < std::max(1u, attribute.array_size); ++element)
        {
            VkVertexInputAttributeDescription description{};
            // An attribute with an array size takes one location per element. If the first
            // attribute is single and the second has 4 elements of 16 bytes from offset 16, they
            // get location 0 and locations 1 to 4 at offsets 16, 32, 48 and 64. A third attribute
            // then starts at location 5.
            description.location = location++;
            description.binding = attribute.buffer_index;
            description.format = to_vk(attribute.format);
            description.offset = attribute.offset + element * info_of(attribute.format).bytes_per_block;
            layout->m_attributes.push_back(description);
        }
        // The first attribute that names a buffer sets its stride and whether it advances per
        // vertex or per instance. Later attributes of the same buffer reuse that binding, so they
        // should agree with it.
        auto found = std::find_if(layout->m_bindings.begin(), layout->m_bindings.end(),
                                  [&](auto const& binding) { return binding.binding == attribute.buffer_index; });
        if (found == layout->m_bindings.end())
        {
            VkVertexInputBindingDescription binding{};
            binding.binding = attribute.buffer_index;
            binding.stride = attribute.element_stride;
            binding.inputRate = attribute.is_instanced ? VK_VERTEX_INPUT_RATE_INSTANCE : VK_VERTEX_INPUT_RATE_VERTEX;
            layout->m_bindings.push_back(binding);
        }
    }
    return layout;
}

// ---- binding layouts and sets

namespace
{

// Maps a kind of binding to its Vulkan descriptor type. Read-only and writable buffers share one
// type, as both are storage buffers in SPIR-V. Volatile constant buffers use the dynamic type, so
// a set can be bound again with another version's offset. Push constants have no descriptor and
// fall through to the invalid value at the end.
VkDescriptorType descriptor_type(binding_kind Kind)
{
    switch (Kind)
    {
    case binding_kind::texture_srv:
        return VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE;
    case binding_kind::texture_uav:
        return VK_DESCRIPTOR_TYPE_STORAGE_IMAGE;
    case binding_kind::buffer_srv:
    case binding_kind::buffer_uav:
        return VK_DESCRIPTOR_TYPE_STORAGE_BUFFER;
    case binding_kind::constant_buffer:
        return VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER;
    case binding_kind::volatile_constant_buffer:
        return VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER_DYNAMIC;
    case binding_kind::sampler:
        return VK_DESCRIPTOR_TYPE_SAMPLER;
    case binding_kind::none:
    case binding_kind::push_constants:
        break;
    }
    return VK_DESCRIPTOR_TYPE_MAX_ENUM;
}

// A device with geometry shaders lets them see what the vertex stage sees.
VkShaderStageFlags stages_of(shader_stages Stages, bool GeometryShaders)
{
    // The enum is read as bits: 1 is the vertex stage, 2 the pixel stage and 4 compute. A value of
    // 3 on a device with geometry shaders gives vertex, geometry and fragment. Binding layouts and
    // push constant ranges both use this, so they agree on the stages.
    VkShaderStageFlags flags = 0;
    auto const bits = static_cast<std::uint8_t>(Stages);
    if (bits & 1)
    {
        flags |= VK_SHADER_STAGE_VERTEX_BIT;
        if (GeometryShaders)
        {
            flags |= VK_SHADER_STAGE_GEOMETRY_BIT;
        }
    }
    if (bits & 2)
    {
        flags |= VK_SHADER_STAGE_FRAGMENT_BIT;
    }
    if (bits & 4)
    {
        flags |= VK_SHADER_STAGE_COMPUTE_BIT;
    }
    return flags;
}

} // namespace

vk_binding_layout::~vk_binding_layout()
{
    release_later(m_device, m_layout, vkDestroyDescriptorSetLayout);
}

// Builds the descriptor set layout for a list of items. Push constants don't become descriptors:
// the largest size is kept in the layout for create_pipeline_layout to pick up. The finished
// bindings are kept as well, since create_binding_set sizes its pool and checks its items by them.
binding_layout_handle vulkan_device::create_binding_layout(binding_layout_desc const& Desc)
{
    auto layout = std::make_shared<vk_binding_layout>(*this);
    layout->m_desc = Desc;
    for (auto const& item : Desc.items)
    {
        if (item.kind == binding_kind::push_constants)
        {
            layout->m_push_constant_bytes = std::max(layout->m_push_constant_bytes, item.size);
            continue;
        }
        VkDescriptorSetLayoutBinding binding{};
        // Slots of different kinds may have the same number, so each kind is shifted by its own
        // offset. create_binding_set works out its binding numbers with the same sum, and the two
        // have to stay alike.
        binding.binding = binding_offset(item.kind) + item.slot;
        binding.descriptorType = descriptor_type(item.kind);
        binding.descriptorCount = std::max(1u, item.size);
        binding.stageFlags = stages_of(Desc.visibility, m_geometry_shaders);
        layout->m_bindings.push_back(binding);
    }
    VkDescriptorSetLayoutCreateInfo info{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO};
    info.bindingCount = static_cast<std::uint32_t>(layout->m_bindings.size());
    info.pBindings = layout->m_bindings.data();
    if (vkCreateDescriptorSetLayout(m_device, &info, nullptr, &layout->m_layout) != VK_SUCCESS)
    {
        message(message_severity::error, "Cannot create binding layout");
        return nullptr;
    }
    return layout;
}

vk_binding_set::~vk_binding_set()
{
    release_later(m_device, m_pool, vkDestroyDescriptorPool);
}

// Makes a descriptor set that is filled once, here, from the items. Each set has a pool of its
// own, so destroying the pool frees the set, and no pool has to be shared or tracked. If an item
// doesn't fit, a message says why, and the half-made set is dropped together with its pool.
binding_set_handle vulkan_device::create_binding_set(binding_set_desc const& Desc,
                                                     binding_layout_handle const& Layout)
{
    auto layout = std::dynamic_pointer_cast<vk_binding_layout>(Layout);
    if (!layout)
    {
        message(message_severity::error, "Binding set without a layout");
        return nullptr;
    }
    std::vector<VkDescriptorPoolSize> sizes;
    for (auto const& binding : layout->m_bindings)
    {
        // The pool holds exactly what one set of this layout needs. A type may appear in several
        // entries, and Vulkan adds them up.
        sizes.push_back({binding.descriptorType, binding.descriptorCount});
    }
    auto set = std::make_shared<vk_binding_set>(*this);
    set->m_desc = Desc;
    set->m_layout = layout;
    VkDescriptorPoolCreateInfo pool{VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO};
    pool.maxSets = 1;
    pool.poolSizeCount = static_cast<std::uint32_t>(sizes.size());
    pool.pPoolSizes = sizes.data();
    if (sizes.empty())
    {
        // A layout without descriptors still gets a pool and an empty set, so that it can be bound
        // like any other. The pool is created inside this branch because pPoolSizes points at a
        // local that ends with it.
        VkDescriptorPoolSize dummy{VK_DESCRIPTOR_TYPE_SAMPLER, 1};
        pool.poolSizeCount = 1;
        pool.pPoolSizes = &dummy;
        vkCreateDescriptorPool(m_device, &pool, nullptr, &set->m_pool);
    }
    else
    {
        vkCreateDescriptorPool(m_device, &pool, nullptr, &set->m_pool);
    }
    VkDescriptorSetAllocateInfo allocate{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO};
    allocate.descriptorPool = set->m_pool;
    allocate.descriptorSetCount = 1;
    allocate.pSetLayouts = &layout->m_layout;
    if (vkAllocateDescriptorSets(m_device, &allocate, &set->m_set) != VK_SUCCESS)
    {
        message(message_severity::error, "Cannot allocate binding set");
        return nullptr;
    }
    std::vector<VkWriteDescriptorSet> writes;
    // The writes keep pointers to these entries until vkUpdateDescriptorSets. A deque leaves its
    // elements in place when it grows at the end, while a vector might move them and leave the
    // pointers dangling.
    std::deque<VkDescriptorImageInfo> images;
    std::deque<VkDescriptorBufferInfo> buffers;
    std::vector<std::pair<std::uint32_t, vk_buffer*>> volatile_buffers;
    // A pass of its own ahead of the writes: the image layout chosen further down depends on
    // whether the set writes the texture anywhere, even in an item that comes later in the list.
    for (auto const& item : Desc.items)
    {
        if (item.kind == binding_kind::texture_uav)
        {
            set->m_written_textures.push_back(dynamic_cast<vk_texture const*>(item.object.get()));
        }
    }
    for (auto const& item : Desc.items)
    {
        if (item.kind == binding_kind::push_constants)
        {
            continue;
        }
        auto const binding_number = binding_offset(item.kind) + item.slot;
        // Both number and type have to match, so an item whose kind disagrees with the layout is
        // reported like one that is missing from it.
        auto in_layout = std::find_if(layout->m_bindings.begin(), layout->m_bindings.end(), [&](auto const& b) {
            return b.binding == binding_number && b.descriptorType == descriptor_type(item.kind);
        });
        if (in_layout == layout->m_bindings.end() || item.object == nullptr)
        {
            message(message_severity::error, std::string("Binding set item ") + register_of(item.kind) +
                                                 std::to_string(item.slot) +
                                                 (item.object == nullptr ? " has no object" : " is not in the layout"));
            return nullptr;
        }
        VkWriteDescriptorSet write{VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET};
        write.dstSet = set->m_set;
        write.dstBinding = binding_number;
        write.descriptorCount = 1;
        write.descriptorType = in_layout->descriptorType;
        switch (item.kind)
        {
        case binding_kind::texture_srv:
        case binding_kind::texture_uav: {
            auto* texture = dynamic_cast<vk_texture*>(item.object.get());
            if (texture == nullptr)
            {
                message(message_severity::error, "Binding set item is not a texture");
                return nullptr;
            }
            auto dimension = texture->m_desc.dimension;
            if (item.dimension_given)
            {
                dimension = item.dimension;
            }
            else if (item.kind == binding_kind::texture_uav && dimension != texture_dimension::texture_3d)
            {
                // Unless the item names a dimension, a writable texture other than 3D is seen as
                // 2D, or as a 2D array if it has more than one slice. A cube is therefore written
                // as an array of six layers.
                dimension = texture->m_desc.array_size > 1 ? texture_dimension::texture_2d_array
                                                           : texture_dimension::texture_2d;
            }
            bool const storage = item.kind == binding_kind::texture_uav;
            VkDescriptorImageInfo image{};
            image.imageView = texture->view(item.format, item.subresources, dimension, storage);
            // An image can be in just one layout while a set is used. If the set both reads and
            // writes a texture, its read-only descriptor has to name the general layout too.
            // Textures that are only read use the read-only layout for depth or for colour.
            image.imageLayout = storage || set->writes(texture) ? VK_IMAGE_LAYOUT_GENERAL
                                        : (info_of(texture->m_desc.format).depth
                                               ? VK_IMAGE_LAYOUT_DEPTH_STENCIL_READ_ONLY_OPTIMAL
                                               : VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);
            images.push_back(image);
            write.pImageInfo = &images.back();
            break;
        }
        case binding_kind::sampler: {
            auto* sampler = dynamic_cast<vk_sampler*>(item.object.get());
            if (sampler == nullptr)
            {
                message(message_severity::error, "Binding set item is not a sampler");
                return nullptr;
            }
            VkDescriptorImageInfo image{};
            image.sampler = sampler->m_sampler;
            images.push_back(image);
            write.pImageInfo = &images.back();
            break;
        }
        default: {
            auto* buffer = dynamic_cast<vk_buffer*>(item.object.get());
            if (buffer == nullptr)
            {
                message(message_severity::error, "Binding set item is not a buffer");
                return nullptr;
            }
            VkDescriptorBufferInfo info{};
            info.buffer = buffer->m_buffer;
            // A volatile buffer is described as one version starting at offset 0. The offset given
            // when the set is bound then moves that window to the current version. For other
            // buffers a range of 0 means everything from the offset to the end.
            info.offset = item.kind == binding_kind::volatile_constant_buffer ? 0 : item.offset;
            info.range = item.kind == binding_kind::volatile_constant_buffer
                             ? buffer->m_version_size
                             : (item.range != 0 ? item.range : VK_WHOLE_SIZE);
            buffers.push_back(info);
            write.pBufferInfo = &buffers.back();
            if (item.kind == binding_kind::volatile_constant_buffer)
            {
                volatile_buffers.emplace_back(binding_number, buffer);
            }
            break;
        }
        }
        writes.push_back(write);
    }
    vkUpdateDescriptorSets(m_device, static_cast<std::uint32_t>(writes.size()), writes.data(), 0, nullptr);
    // dynamic offsets go in binding order
    std::sort(volatile_buffers.begin(), volatile_buffers.end(),
              [](auto const& a, auto const& b) { return a.first < b.first; });
    for (auto const& [binding, buffer] : volatile_buffers)
    {
        // These are plain pointers. The description copied into m_desc is what holds on to the
        // buffers for as long as the set exists.
        set->m_volatile.push_back(buffer);
    }
    return set;
}

// ---- framebuffers and pipelines

namespace
{

// The slices an attachment draws into, as layers: at least one, none past the texture's last.
std::uint32_t layers_of(framebuffer_attachment const& Attachment)
{
    // For a texture with 6 slices, starting at slice 2 with all gives 4 layers, and asking for 10
    // gives 4 as well. A start of 9 is pulled back to slice 5 and gives 1. The test for zero
    // slices keeps the subtraction from wrapping around.
    auto const slices = Attachment.texture->desc().array_size;
    auto const first = std::min(Attachment.slice, slices > 0 ? slices - 1 : 0u);
    auto const left = slices - first;
    return std::max(1u, Attachment.slice_count == texture_subresources::all ? left
                                                                            : std::min(Attachment.slice_count, left));
}

texture_dimension dimension_of(framebuffer_attachment const& Attachment)
{
    return layers_of(Attachment) > 1 ? texture_dimension::texture_2d_array : texture_dimension::texture_2d;
}

} // namespace

// Collects the views of the attachments and works out the size, sample count, layers and formats
// that rendering and pipelines need. Formats are added in the order of the colour attachments, so
// a position in the list is the number of the shader's output. An attachment without a texture
// gives a message and a null handle.
framebuffer_handle vulkan_device::create_framebuffer(framebuffer_desc const& Desc)
{
    auto framebuffer = std::make_shared<vk_framebuffer>();
    framebuffer->m_desc = Desc;
    auto& info = framebuffer->m_info;
    bool first = true;
    auto size_of = [&](framebuffer_attachment const& attachment) {
        auto const& desc = attachment.texture->desc();
        // The size at the attachment's mip, at least 1: a width of 5 at mip 1 gives 2, and at mip
        // 3 gives 1. Each attachment overwrites the size set by the one before, so all of them are
        // expected to be equally large.
        info.width = std::max(1u, desc.width >> attachment.mip);
        info.height = std::max(1u, desc.height >> attachment.mip);
        info.sample_count = desc.sample_count;
        auto const slices = layers_of(attachment);
        // The layer count is the smallest of all attachments, since drawing may not go past the
        // last layer of any. Attachments with 6 and 4 layers give 4. The flag makes the first
        // attachment set the value instead of comparing with one that isn't set yet.
        info.layers = first ? slices : std::min(info.layers, slices);
        first = false;
    };
    for (auto const& attachment : Desc.colour)
    {
        auto* texture = dynamic_cast<vk_texture*>(attachment.texture.get());
        if (texture == nullptr)
        {
            message(message_severity::error, "Framebuffer attachment without a texture");
            return nullptr;
        }
        auto const format = attachment.format == pixel_format::unknown ? texture->m_desc.format : attachment.format;
        info.colour_formats.push_back(format);
        // A texture without an image has nothing to make a view of, so a null view takes its
        // place. That keeps the views in step with the attachments.
        framebuffer->m_colour_views.push_back(texture->m_owned || texture->m_image != VK_NULL_HANDLE
                                                  ? texture->view(format,
                                                                  {attachment.mip, 1, attachment.slice,
                                                                   layers_of(attachment)},
                                                                  dimension_of(attachment), false)
                                                  : VK_NULL_HANDLE);
        size_of(attachment);
    }
    if (Desc.depth.valid())
    {
        auto* texture = dynamic_cast<vk_texture*>(Desc.depth.texture.get());
        if (texture == nullptr)
        {
            message(message_severity::error, "Framebuffer attachment without a texture");
            return nullptr;
        }
        info.depth_format = texture->m_desc.format;
        // the attachment's view sees depth and stencil
        VkImageViewCreateInfo view{VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO};
        (void)view;
        framebuffer->m_depth_view =
            texture->view(texture->m_desc.format, {Desc.depth.mip, 1, Desc.depth.slice, layers_of(Desc.depth)},
                          dimension_of(Desc.depth), false);
        size_of(Desc.depth);
    }
    return framebuffer;
}

// Joins the binding layouts into one pipeline layout, where the position in the list becomes the
// set number. The size and stages of the push constants are stored in the pipeline object along
// the way. The pipeline owns the returned handle and destroys it.
VkPipelineLayout vulkan_device::create_pipeline_layout(std::vector<binding_layout_handle> const& Layouts,
                                                       vk_pipeline_base& Pipeline)
{
    std::vector<VkDescriptorSetLayout> sets;
    for (auto const& layout : Layouts)
    {
        auto* vk_layout = static_cast<vk_binding_layout*>(layout.get());
        sets.push_back(vk_layout->m_layout);
        if (vk_layout->m_push_constant_bytes > 0)
        {
            // There is one range of push constants per pipeline. If several layouts have some, the
            // last of them decides both size and stages.
            Pipeline.m_push_constant_bytes = vk_layout->m_push_constant_bytes;
            Pipeline.m_push_constant_stages = stages_of(vk_layout->m_desc.visibility, m_geometry_shaders);
        }
    }
    VkPushConstantRange range{Pipeline.m_push_constant_stages, 0, Pipeline.m_push_constant_bytes};
    VkPipelineLayoutCreateInfo info{VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO};
    info.setLayoutCount = static_cast<std::uint32_t>(sets.size());
    info.pSetLayouts = sets.data();
    // Without push constants the range has size 0, which Vulkan doesn't allow, so the count of 0
    // keeps it from being read.
    info.pushConstantRangeCount = Pipeline.m_push_constant_bytes > 0 ? 1 : 0;
    info.pPushConstantRanges = &range;
    VkPipelineLayout layout = VK_NULL_HANDLE;
    vkCreatePipelineLayout(m_device, &info, nullptr, &layout);
    return layout;
}

vk_graphics_pipeline::~vk_graphics_pipeline()
{
    release_later(m_device, m_pipeline, vkDestroyPipeline);
    release_later(m_device, m_layout, vkDestroyPipelineLayout);
}

vk_compute_pipeline::~vk_compute_pipeline()
{
    release_later(m_device, m_pipeline, vkDestroyPipeline);
    release_later(m_device, m_layout, vkDestroyPipelineLayout);
}

namespace
{

// The switch covers each blend factor by name, and a number outside the enum becomes one. The same
// rule holds for the operations below, where the fallback is add.
VkBlendFactor to_vk(blend_factor Factor)
{
    switch (Factor)
    {
    case blend_factor::zero:
        return VK_BLEND_FACTOR_ZERO;
    case blend_factor::one:
        return VK_BLEND_FACTOR_ONE;
    case blend_factor::src_colour:
        return VK_BLEND_FACTOR_SRC_COLOR;
    case blend_factor::inv_src_colour:
        return VK_BLEND_FACTOR_ONE_MINUS_SRC_COLOR;
    case blend_factor::src_alpha:
        return VK_BLEND_FACTOR_SRC_ALPHA;
    case blend_factor::inv_src_alpha:
        return VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA;
    case blend_factor::dst_alpha:
        return VK_BLEND_FACTOR_DST_ALPHA;
    case blend_factor::inv_dst_alpha:
        return VK_BLEND_FACTOR_ONE_MINUS_DST_ALPHA;
    case blend_factor::dst_colour:
        return VK_BLEND_FACTOR_DST_COLOR;
    case blend_factor::inv_dst_colour:
        return VK_BLEND_FACTOR_ONE_MINUS_DST_COLOR;
    }
    return VK_BLEND_FACTOR_ONE;
}

VkBlendOp to_vk(blend_op Op)
{
    switch (Op)
    {
    case blend_op::add:
        return VK_BLEND_OP_ADD;
    case blend_op::subtract:
        return VK_BLEND_OP_SUBTRACT;
    case blend_op::reverse_subtract:
        return VK_BLEND_OP_REVERSE_SUBTRACT;
    case blend_op::min:
        return VK_BLEND_OP_MIN;
    case blend_op::max:
        return VK_BLEND_OP_MAX;
    }
    return VK_BLEND_OP_ADD;
}

} // namespace

// Builds the whole fixed state of a graphics pipeline from the description and the formats of the
// target. Viewport and scissor are left open and set while recording. A vertex shader is required,
// while geometry and pixel shaders may be absent. The many state structures are locals that Vulkan
// reads through pointers, so they all have to live until vkCreateGraphicsPipelines.
graphics_pipeline_handle vulkan_device::create_graphics_pipeline(graphics_pipeline_desc const& Desc,
                                                                 framebuffer_info const& Target)
{
    auto* vs = static_cast<vk_shader*>(Desc.vs.get());
    auto* ps = static_cast<vk_shader*>(Desc.ps.get());
    auto* gs = static_cast<vk_shader*>(Desc.gs.get());
    if (vs == nullptr)
    {
        message(message_severity::error, "Cannot create a graphics pipeline without a vertex shader");
        return nullptr;
    }
    auto pipeline = std::make_shared<vk_graphics_pipeline>(*this);
    pipeline->m_desc = Desc;
    pipeline->m_layout = create_pipeline_layout(Desc.binding_layouts, *pipeline);

    std::vector<VkPipelineShaderStageCreateInfo> stages;
    if (gs != nullptr && !m_geometry_shaders)
    {
        message(message_severity::error, "Cannot create a graphics pipeline with a geometry shader: the device has none");
        // Leaving here drops the pipeline object, whose destructor takes care of the layout made
        // just above.
        return nullptr;
    }
    for (auto* shader : {vs, gs, ps})
    {
        // Without a pixel shader the pipeline has no fragment stage, which suits passes that write
        // depth only.
        if (shader == nullptr)
        {
            continue;
        }
        VkPipelineShaderStageCreateInfo stage{VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO};
        stage.stage = shader == vs   ? VK_SHADER_STAGE_VERTEX_BIT
                      : shader == gs ? VK_SHADER_STAGE_GEOMETRY_BIT
                                     : VK_SHADER_STAGE_FRAGMENT_BIT;
        stage.module = shader->m_module;
        // This points into the string kept by the shader object, which the description holds for
        // the length of the call.
        stage.pName = shader->m_desc.entry_name.c_str();
        stages.push_back(stage);
    }
    VkPipelineVertexInputStateCreateInfo input{VK_STRUCTURE_TYPE_PIPELINE_VERTEX_INPUT_STATE_CREATE_INFO};
    // of the layout's attributes, those the vertex shader reads: one layout serves shaders that read less of a vertex
    std::vector<VkVertexInputAttributeDescription> attributes;
    if (auto* layout = static_cast<vk_input_layout*>(Desc.input_layout.get()))
    {
        for (auto const& attribute : layout->m_attributes)
        {
            // Binary search needs m_input_locations in ascending order. create_shader fills the
            // list for shaders of the vertex type, so with any other shader it would have no
            // entries from there and no attribute would pass.
            if (vs == nullptr || std::binary_search(vs->m_input_locations.begin(), vs->m_input_locations.end(),
                                                    attribute.location))
            {
                attributes.push_back(attribute);
            }
        }
        input.vertexAttributeDescriptionCount = static_cast<std::uint32_t>(attributes.size());
        input.pVertexAttributeDescriptions = attributes.data();
        input.vertexBindingDescriptionCount = static_cast<std::uint32_t>(layout->m_bindings.size());
        input.pVertexBindingDescriptions = layout->m_bindings.data();
    }
    VkPipelineInputAssemblyStateCreateInfo assembly{VK_STRUCTURE_TYPE_PIPELINE_INPUT_ASSEMBLY_STATE_CREATE_INFO};
    VkPrimitiveTopology const topologies[] = {VK_PRIMITIVE_TOPOLOGY_POINT_LIST, VK_PRIMITIVE_TOPOLOGY_LINE_LIST,
                                              VK_PRIMITIVE_TOPOLOGY_LINE_STRIP, VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST,
                                              VK_PRIMITIVE_TOPOLOGY_TRIANGLE_STRIP};
    // The table is indexed by the primitive's enum value, so its five entries have to stay in the
    // order of that enum: points, lines, line strip, triangles, triangle strip.
    assembly.topology = topologies[static_cast<std::size_t>(Desc.primitive)];
    VkPipelineViewportStateCreateInfo viewport{VK_STRUCTURE_TYPE_PIPELINE_VIEWPORT_STATE_CREATE_INFO};
    // The counts have to be given even though the viewport and scissor themselves are dynamic. One
    // of each is what the command list has to set before drawing.
    viewport.viewportCount = 1;
    viewport.scissorCount = 1;
    auto const& state = Desc.state;
    VkPipelineRasterizationStateCreateInfo raster{VK_STRUCTURE_TYPE_PIPELINE_RASTERIZATION_STATE_CREATE_INFO};
    raster.polygonMode = state.wireframe ? VK_POLYGON_MODE_LINE : VK_POLYGON_MODE_FILL;
    raster.cullMode = state.cull == cull_mode::none    ? VK_CULL_MODE_NONE
                      : state.cull == cull_mode::front ? VK_CULL_MODE_FRONT_BIT
                                                       : VK_CULL_MODE_BACK_BIT;
    // the layer's clip space has y up, as the shaders are written; the viewport flips it
    raster.frontFace = state.front_counter_clockwise ? VK_FRONT_FACE_COUNTER_CLOCKWISE : VK_FRONT_FACE_CLOCKWISE;
    // The two settings are opposites: with clipping turned off, depth values outside the range are
    // clamped instead, so geometry in front of the near plane is kept.
    raster.depthClampEnable = state.depth_clip ? VK_FALSE : VK_TRUE;
    raster.depthBiasEnable = (state.depth_bias != 0.f || state.slope_scaled_depth_bias != 0.f) ? VK_TRUE : VK_FALSE;
    raster.depthBiasConstantFactor = state.depth_bias;
    raster.depthBiasSlopeFactor = state.slope_scaled_depth_bias;
    raster.lineWidth = 1.f;
    VkPipelineMultisampleStateCreateInfo multisample{VK_STRUCTURE_TYPE_PIPELINE_MULTISAMPLE_STATE_CREATE_INFO};
    // A target that gives no sample count counts as single-sampled, since 0 is not a valid value.
    // The number has to match the attachments drawn into.
    multisample.rasterizationSamples = static_cast<VkSampleCountFlagBits>(std::max(1u, Target.sample_count));
    VkPipelineDepthStencilStateCreateInfo depth{VK_STRUCTURE_TYPE_PIPELINE_DEPTH_STENCIL_STATE_CREATE_INFO};
    depth.depthTestEnable = state.depth_test ? VK_TRUE : VK_FALSE;
    depth.depthWriteEnable = state.depth_write ? VK_TRUE : VK_FALSE;
    depth.depthCompareOp = to_vk(state.depth_func);
    std::vector<VkPipelineColorBlendAttachmentState> blends;
    // Vulkan wants one blend state for each colour attachment, so the loop follows the target and
    // not the description. The description's table is read up to index 7, and attachments beyond
    // that repeat its last entry.
    for (std::size_t index = 0; index < Target.colour_formats.size(); ++index)
    {
        auto const& target = state.blend[std::min<std::size_t>(index, 7)];
        VkPipelineColorBlendAttachmentState blend{};
        blend.blendEnable = target.enabled ? VK_TRUE : VK_FALSE;
        blend.srcColorBlendFactor = to_vk(target.src);
        blend.dstColorBlendFactor = to_vk(target.dst);
        blend.colorBlendOp = to_vk(target.op);
        blend.srcAlphaBlendFactor = to_vk(target.src_alpha);
        blend.dstAlphaBlendFactor = to_vk(target.dst_alpha);
        blend.alphaBlendOp = to_vk(target.op_alpha);
        // Passed on bit for bit, so the layer's write mask has to use Vulkan's order: red 1, green
        // 2, blue 4, alpha 8.
        blend.colorWriteMask = target.write_mask;
        blends.push_back(blend);
    }
    VkPipelineColorBlendStateCreateInfo blend{VK_STRUCTURE_TYPE_PIPELINE_COLOR_BLEND_STATE_CREATE_INFO};
    blend.attachmentCount = static_cast<std::uint32_t>(blends.size());
    blend.pAttachments = blends.data();
    VkDynamicState const dynamic_states[] = {VK_DYNAMIC_STATE_VIEWPORT, VK_DYNAMIC_STATE_SCISSOR};
    VkPipelineDynamicStateCreateInfo dynamic{VK_STRUCTURE_TYPE_PIPELINE_DYNAMIC_STATE_CREATE_INFO};
    dynamic.dynamicStateCount = 2;
    dynamic.pDynamicStates = dynamic_states;
    std::vector<VkFormat> colour_formats;
    for (auto format : Target.colour_formats)
    {
        colour_formats.push_back(to_vk(format));
    }
    // With dynamic rendering there is no render pass object. The pipeline is tied just to these
    // formats and the sample count, so it can be used with every framebuffer that has the same
    // ones.
    VkPipelineRenderingCreateInfo rendering{VK_STRUCTURE_TYPE_PIPELINE_RENDERING_CREATE_INFO};
    rendering.colorAttachmentCount = static_cast<std::uint32_t>(colour_formats.size());
    rendering.pColorAttachmentFormats = colour_formats.data();
    rendering.depthAttachmentFormat = to_vk(Target.depth_format);
    // The stencil format may be named only if the depth format has a stencil part. Otherwise it
    // has to be undefined.
    rendering.stencilAttachmentFormat =
        info_of(Target.depth_format).stencil ? to_vk(Target.depth_format) : VK_FORMAT_UNDEFINED;

    VkGraphicsPipelineCreateInfo info{VK_STRUCTURE_TYPE_GRAPHICS_PIPELINE_CREATE_INFO};
    info.pNext = &rendering;
    info.stageCount = static_cast<std::uint32_t>(stages.size());
    info.pStages = stages.data();
    info.pVertexInputState = &input;
    info.pInputAssemblyState = &assembly;
    info.pViewportState = &viewport;
    info.pRasterizationState = &raster;
    info.pMultisampleState = &multisample;
    info.pDepthStencilState = &depth;
    info.pColorBlendState = &blend;
    info.pDynamicState = &dynamic;
    info.layout = pipeline->m_layout;
    auto const result = vkCreateGraphicsPipelines(m_device, VK_NULL_HANDLE, 1, &info, nullptr, &pipeline->m_pipeline);
    if (result != VK_SUCCESS)
    {
        message(message_severity::error, failed("vkCreateGraphicsPipelines", result));
        return nullptr;
    }
    return pipeline;
}

// The compute counterpart: one shader, a pipeline layout and no fixed state. As with graphics, a
// failure is reported and gives a null handle, and the dropped object cleans up what was already
// made.
compute_pipeline_handle vulkan_device::create_compute_pipeline(compute_pipeline_desc const& Desc)
{
    auto* cs = static_cast<vk_shader*>(Desc.cs.get());
    if (cs == nullptr)
    {
        message(message_severity::error, "Cannot create a compute pipeline without a shader");
        return nullptr;
    }
    auto pipeline = std::make_shared<vk_compute_pipeline>(*this);
    pipeline->m_desc = Desc;
    // Marks the shared base as a compute pipeline, so code that holds only the base can tell which
    // sort it has.
    pipeline->m_compute = true;
    pipeline->m_layout = create_pipeline_layout(Desc.binding_layouts, *pipeline);
    VkComputePipelineCreateInfo info{VK_STRUCTURE_TYPE_COMPUTE_PIPELINE_CREATE_INFO};
    info.stage = {VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO};
    info.stage.stage = VK_SHADER_STAGE_COMPUTE_BIT;
    info.stage.module = cs->m_module;
    info.stage.pName = cs->m_desc.entry_name.c_str();
    info.layout = pipeline->m_layout;
    auto const result = vkCreateComputePipelines(m_device, VK_NULL_HANDLE, 1, &info, nullptr, &pipeline->m_pipeline);
    if (result != VK_SUCCESS)
    {
        message(message_severity::error, failed("vkCreateComputePipelines", result));
        return nullptr;
    }
    return pipeline;
}

command_list_handle vulkan_device::create_command_list(command_list_parameters const& Parameters)
{
    return make_command_list(*this, Parameters);
}

// ---- submission

std::uint64_t vulkan_device::execute_command_list(command_list& List)
{
    // Submits a single list to the queue it was recorded for. The number returned counts on that
    // queue's timeline.
    return execute_command_lists({&List}, recorded(List).queue);
}

// Submits the lists in order as one batch and returns its number on the queue's timeline, which
// wait_submission and queue_wait_for_command_list accept. The semaphores and waits collected for
// the queue since its last batch are attached here and used up. Afterwards the number is written
// back to everything the lists used, so that it can be reused at the right time.
std::uint64_t vulkan_device::execute_command_lists(std::vector<command_list*> const& Lists, queue_kind Queue)
{
    // Goes first for two reasons: the lists may read textures that still await their clear, and on
    // the graphics queue the clears take a submission number of their own, which has to be lower
    // than the one taken below.
    flush_initial_clears();
    auto& record = queue(Queue);
    std::vector<VkCommandBufferSubmitInfo> buffers;
    for (auto* list : Lists)
    {
        VkCommandBufferSubmitInfo info{VK_STRUCTURE_TYPE_COMMAND_BUFFER_SUBMIT_INFO};
        info.commandBuffer = recorded(*list).buffer;
        buffers.push_back(info);
    }
    std::uint64_t const value = ++record.last_submitted;
    std::vector<VkSemaphoreSubmitInfo> waits;
    for (auto semaphore : record.wait_binary)
    {
        // Binary semaphores have no value, so that field stays 0. Waiting at all commands holds
        // back the whole batch until the semaphore is signalled.
        VkSemaphoreSubmitInfo wait{VK_STRUCTURE_TYPE_SEMAPHORE_SUBMIT_INFO};
        wait.semaphore = semaphore;
        wait.stageMask = VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT;
        waits.push_back(wait);
    }
    for (auto const& [other, submission] : record.wait_timeline)
    {
        // This happens where compute or copy fell back to the graphics queue. Handles are
        // compared, not kinds, because two kinds may share one VkQueue.
        if (queue(other).queue == record.queue)
        {
            continue; // the same queue: its order is enough
        }
        VkSemaphoreSubmitInfo wait{VK_STRUCTURE_TYPE_SEMAPHORE_SUBMIT_INFO};
        wait.semaphore = queue(other).timeline;
        wait.value = submission;
        wait.stageMask = VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT;
        waits.push_back(wait);
    }
    std::vector<VkSemaphoreSubmitInfo> signals;
    VkSemaphoreSubmitInfo timeline{VK_STRUCTURE_TYPE_SEMAPHORE_SUBMIT_INFO};
    timeline.semaphore = record.timeline;
    // Signalling the next number when the batch is done is what completed reads and what other
    // queues and the processor wait for. Timeline values have to rise with each signal, which the
    // increment above ensures.
    timeline.value = value;
    timeline.stageMask = VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT;
    signals.push_back(timeline);
    for (auto semaphore : record.signal_binary)
    {
        VkSemaphoreSubmitInfo signal{VK_STRUCTURE_TYPE_SEMAPHORE_SUBMIT_INFO};
        signal.semaphore = semaphore;
        signal.stageMask = VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT;
        signals.push_back(signal);
    }
    // A wait or signal applies to one batch. A binary semaphore left in the list would be waited
    // for again without having been signalled again.
    record.wait_binary.clear();
    record.signal_binary.clear();
    record.wait_timeline.clear();
    VkSubmitInfo2 submit{VK_STRUCTURE_TYPE_SUBMIT_INFO_2};
    submit.waitSemaphoreInfoCount = static_cast<std::uint32_t>(waits.size());
    submit.pWaitSemaphoreInfos = waits.data();
    submit.commandBufferInfoCount = static_cast<std::uint32_t>(buffers.size());
    submit.pCommandBufferInfos = buffers.data();
    submit.signalSemaphoreInfoCount = static_cast<std::uint32_t>(signals.size());
    submit.pSignalSemaphoreInfos = signals.data();
    auto const result = vkQueueSubmit2(record.queue, 1, &submit, VK_NULL_HANDLE);
    if (result != VK_SUCCESS)
    {
        message(message_severity::error, failed("vkQueueSubmit2", result));
    }
    for (auto* list : Lists)
    {
        auto used = recorded(*list);
        *used.submission = value;
        for (auto const& [buffer, version] : *used.volatile_versions)
        {
            // The version of the volatile buffer stays in use until this submission has finished.
            // The list of versions is then emptied, so that a later recording in the same list
            // starts with none.
            buffer->m_version_submission[version] = value;
        }
        used.volatile_versions->clear();
        for (auto* timer : *used.timers)
        {
            timer->queue = Queue;
            // Timers get their queue and number only now, since neither a number nor its
            // completion exists while a list is being recorded. Until then submission is 0, and
            // polling answers false.
            timer->submission = value;
        }
        used.timers->clear();
    }
    return value;
}

// Makes the next batch on Waiter start only after the given submission of Queue has finished.
// Nothing is sent to the GPU here: the wait is kept until execute_command_lists runs for Waiter.
// The calling thread doesn't block.
void vulkan_device::queue_wait_for_command_list(queue_kind Waiter, queue_kind Queue, std::uint64_t Submission)
{
    queue(Waiter).wait_timeline.emplace_back(Queue, Submission);
}

event_query_handle vulkan_device::create_event_query()
{
    return std::make_shared<vk_event_query>();
}

// Marks the point the queue has reached by noting its last submission, without sending anything to
// the GPU. The query is done when everything submitted to that queue so far has finished. Lists
// that are recorded but not submitted aren't covered.
void vulkan_device::set_event_query(event_query_handle const& Query, queue_kind Queue)
{
    auto* query = static_cast<vk_event_query*>(Query.get());
    query->queue = Queue;
    query->submission = queue(Queue).last_submitted;
}

// Asks without blocking. If the queue had no submissions when the query was set, the noted number
// is 0 and the answer is true at once.
bool vulkan_device::poll_event_query(event_query_handle const& Query)
{
    auto* query = static_cast<vk_event_query*>(Query.get());
    return completed(query->queue) >= query->submission;
}

void vulkan_device::wait_event_query(event_query_handle const& Query)
{
    auto* query = static_cast<vk_event_query*>(Query.get());
    wait_submission(query->queue, query->submission);
}

// With the number back at 0 the query counts as finished: polling gives true and waiting returns
// at once, until it is set again.
void vulkan_device::reset_event_query(event_query_handle const& Query)
{
    static_cast<vk_event_query*>(Query.get())->submission = 0;
}

vk_timer_query::~vk_timer_query()
{
    // Gives the pair of queries back for the next create_timer_query. The index counts single
    // queries, hence the division by two, and the test keeps an index outside the table from being
    // written.
    if (index / 2 < m_device.m_timer_used.size())
    {
        m_device.m_timer_used[index / 2] = false;
    }
}

// Takes the first free pair of timestamps. Their number is fixed by the device description: when
// all are in use, or none were asked for, this reports an error and returns null.
timer_query_handle vulkan_device::create_timer_query()
{
    auto found = std::find(m_timer_used.begin(), m_timer_used.end(), false);
    if (found == m_timer_used.end())
    {
        message(message_severity::error, "No timer query left");
        return nullptr;
    }
    *found = true;
    auto query = std::make_shared<vk_timer_query>(*this);
    // The index of the first of two neighbouring queries: the timer at position 3 uses queries 6
    // and 7.
    query->index = static_cast<std::uint32_t>(found - m_timer_used.begin()) * 2;
    return query;
}

// Tells whether the time is known and, as soon as it is, works it out and keeps it. It doesn't
// block. A timer whose list hasn't been submitted yet answers false.
bool vulkan_device::poll_timer_query(timer_query_handle const& Query)
{
    auto* query = static_cast<vk_timer_query*>(Query.get());
    if (query->resolved)
    {
        return true;
    }
    if (query->submission == 0 || completed(query->queue) < query->submission)
    {
        return false;
    }
    std::uint64_t stamps[2] = {};
    // No wait flag is given, so the call returns VK_NOT_READY instead of blocking if a timestamp
    // hasn't been written. The timer then stays unresolved and can be polled again.
    if (vkGetQueryPoolResults(m_device, m_timer_pool, query->index, 2, sizeof(stamps), stamps, sizeof(std::uint64_t),
                              VK_QUERY_RESULT_64_BIT) != VK_SUCCESS)
    {
        return false;
    }
    // The timestamps count ticks, and timestampPeriod is the length of a tick in nanoseconds. With
    // a period of 10, a difference of 250000 ticks is 2500000 ns, or 0.0025 seconds. The
    // difference is taken in whole numbers first, because large tick counts lose precision as
    // floating point.
    query->seconds = static_cast<float>(static_cast<double>(stamps[1] - stamps[0]) *
                                        m_properties.limits.timestampPeriod * 1e-9);
    query->resolved = true;
    return true;
}

// Returns the measured time and blocks for the GPU if it isn't known yet. For a timer that was
// reset and not submitted since, the wait returns at once, polling finds nothing, and the result
// is 0.
float vulkan_device::timer_query_seconds(timer_query_handle const& Query)
{
    auto* query = static_cast<vk_timer_query*>(Query.get());
    if (!query->resolved)
    {
        wait_submission(query->queue, query->submission);
        poll_timer_query(Query);
    }
    return query->seconds;
}

// Prepares a timer for another measurement. Clearing resolved drops the cached time, and the
// submission of 0 makes polling answer false until a list with this timer has been submitted
// again. The pair of queries stays reserved.
void vulkan_device::reset_timer_query(timer_query_handle const& Query)
{
    auto* query = static_cast<vk_timer_query*>(Query.get());
    query->started = false;
    query->resolved = false;
    query->submission = 0;
    query->seconds = 0.f;
}

} // namespace rhi::vk
