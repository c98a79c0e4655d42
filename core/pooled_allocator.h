#pragma once

// Shared objects made from a pool of their own type: `make_pooled<T>(...)` is std::make_shared with the object and
// its count kept in a tightly packed object_pool per type. Objects of one kind that are made one after another (the
// reservoirs, valves and cylinders of the vehicles of a train) then lie side by side in huge pages, so that a sweep
// over all vehicles reads them in order instead of chasing them across the heap.

#include <cstddef>
#include <memory>
#include <new>
#include <utility>

#include "core/object_pool.h"

template <class T>
struct pooled_allocator
{
    using value_type = T;

    pooled_allocator() noexcept = default;
    template <class U>
    pooled_allocator(pooled_allocator<U> const&) noexcept
    {
    }

    T* allocate(std::size_t Count)
    {
        if (Count == 1)
        {
            return static_cast<T*>(pool().allocate());
        }
        return static_cast<T*>(::operator new(Count * sizeof(T), std::align_val_t{alignof(T)}));
    }
    void deallocate(T* Pointer, std::size_t Count) noexcept
    {
        if (Count == 1)
        {
            pool().release(Pointer);
        }
        else
        {
            ::operator delete(Pointer, std::align_val_t{alignof(T)});
        }
    }

    // Never destroyed: objects of static tables may be freed after it.
    static object_pool& pool()
    {
        static_assert(alignof(T) <= 64, "a pool slot is aligned to a cache line at most");
        static auto* const instance = new object_pool(sizeof(T), alignof(T), object_pool::packing::tight);
        return *instance;
    }

    template <class U>
    bool operator==(pooled_allocator<U> const&) const noexcept
    {
        return true;
    }
};

template <class T, class... Arguments>
std::shared_ptr<T> make_pooled(Arguments&&... Values)
{
    return std::allocate_shared<T>(pooled_allocator<T>{}, std::forward<Arguments>(Values)...);
}
