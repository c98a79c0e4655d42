/*
 * Hands out fixed-size slots, reusing released ones before cutting new ones from the current 2 MiB
 * chunk. One mutex guards the free list and the cutting position, so threads may allocate and
 * release at the same time. Under AddressSanitizer, memory that is not handed out stays poisoned.
 */
#include "core/object_pool.h"

#include <algorithm>
#include <cstdint>
#include <new>

#include <sys/mman.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#include <sanitizer/lsan_interface.h>
#define KQ29_POOL_POISON(Address, Size) ASAN_POISON_MEMORY_REGION(Address, Size)
#define KQ29_POOL_UNPOISON(Address, Size) ASAN_UNPOISON_MEMORY_REGION(Address, Size)
#else
#define KQ29_POOL_POISON(Address, Size) ((void)(Address), (void)(Size))
#define KQ29_POOL_UNPOISON(Address, Size) ((void)(Address), (void)(Size))
#endif

namespace
{

constexpr std::size_t cache_line = 64;
constexpr std::size_t chunk_size = std::size_t{2} << 20;

// A chunk on a 2 MiB boundary (where a huge page can back it), or null.
std::byte* map_chunk()
{
    // twice the size, then the unaligned ends given back
    auto* mapped = mmap(nullptr, 2 * chunk_size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
    {
        return nullptr;
    }
    auto const start = reinterpret_cast<std::uintptr_t>(mapped);
    // Rounds up to a chunk boundary: a start 1 MiB past one moves up 1 MiB, leaving 1 MiB to unmap
    // in front and 1 MiB behind.
    auto const aligned = (start + chunk_size - 1) & ~(chunk_size - 1);
    if (aligned > start)
    {
        munmap(mapped, aligned - start);
    }
    auto const tail = start + 2 * chunk_size - (aligned + chunk_size);
    if (tail > 0)
    {
        munmap(reinterpret_cast<void*>(aligned + chunk_size), tail);
    }
    auto* chunk = reinterpret_cast<std::byte*>(aligned);
    // only a request: without huge pages the chunk is served by ordinary pages
    madvise(chunk, chunk_size, MADV_HUGEPAGE);
    return chunk;
}

} // namespace

namespace
{

// Rounds up to whole steps: 100 bytes take 128 on cache lines, or 112 when tight with alignment 8.
// Size 0 counts as 1, so slots stay distinct.
std::size_t slot_size_for(std::size_t Size, std::size_t Alignment, object_pool::packing Packing)
{
    auto const step = Packing == object_pool::packing::cache_lines ? cache_line : std::max<std::size_t>(16, Alignment);
    return (std::max<std::size_t>(Size, 1) + step - 1) / step * step;
}

} // namespace

object_pool::object_pool(std::size_t Size, std::size_t Alignment, packing Packing)
    : m_size(Size), m_slot(slot_size_for(Size, Alignment, Packing))
{
    // Chunks are cut without further aligning, and a slot larger than a chunk would not fit even
    // in a fresh one.
    if (Alignment > cache_line || m_slot > chunk_size)
    {
        throw std::bad_alloc();
    }
}

void* object_pool::allocate()
{
    std::lock_guard const locked{m_lock};
    void* slot = nullptr;
    if (!m_free.empty())
    {
        slot = m_free.back();
        m_free.pop_back();
    }
    else
    {
        // A remainder too short for one slot is left unused when the next chunk takes over.
        if (m_next == nullptr || static_cast<std::size_t>(m_end - m_next) < m_slot)
        {
            auto* chunk = map_chunk();
            if (chunk == nullptr)
            {
                throw std::bad_alloc();
            }
            KQ29_POOL_POISON(chunk, chunk_size);
#if defined(__SANITIZE_ADDRESS__)
            // what the objects here point to is still reachable through them
            __lsan_register_root_region(chunk, chunk_size);
#endif
            m_next = chunk;
            m_end = chunk + chunk_size;
        }
        slot = m_next;
        m_next += m_slot;
    }
    // Unpoisons the object's own bytes and not the padding up to m_slot, so an overrun into whole
    // padding granules is still reported.
    KQ29_POOL_UNPOISON(slot, m_size);
    return slot;
}

void object_pool::release(void* Slot) noexcept
{
    if (Slot == nullptr)
    {
        return;
    }
    std::lock_guard const locked{m_lock};
    KQ29_POOL_POISON(Slot, m_size);
    // Growing the free list can throw, and an exception leaving this noexcept function would end
    // the program.
    try
    {
        m_free.push_back(Slot);
    }
    catch (...)
    {
        // the slot is lost, not the program
    }
}
