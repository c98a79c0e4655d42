#pragma once

// Storage for large objects of one size that many passes sweep through, such as the vehicles and their physics:
// slots of that size, each starting on a cache line, cut from chunks of 2 MiB that the system is asked to back with
// huge pages, so that a sweep over thousands of them stays within a few address translations. A slot given back is
// reused for the next object; the chunks stay until the program ends. Small objects that are swept together with a
// larger one (the parts of a vehicle's brake) may be packed closer instead, each slot on a 16-byte boundary.

#include <cstddef>
#include <mutex>
#include <vector>

class object_pool
{
public:
    enum class packing
    {
        cache_lines, // each slot starts on a cache line
        tight        // slots follow each other on 16-byte boundaries (or the alignment, where larger)
    };
    // Slots for objects of the size and alignment (at most a cache line).
    object_pool(std::size_t Size, std::size_t Alignment, packing Packing = packing::cache_lines);
    object_pool(object_pool const&) = delete;
    object_pool& operator=(object_pool const&) = delete;

    // Raw storage for one object; std::bad_alloc when the system has no more.
    void* allocate();
    // Takes back what allocate() gave.
    void release(void* Slot) noexcept;

    std::size_t slot_size() const { return m_slot; }

private:
    std::size_t m_size;
    std::size_t m_slot;
    std::mutex m_lock;
    std::vector<void*> m_free;
    std::byte* m_next{nullptr};
    std::byte* m_end{nullptr};
};
