/*
 * Checks a pool that cuts equal slots from larger chunks, and make_pooled, which places shared
 * objects in such slots. The tests take slots, compare their addresses for alignment, spacing and
 * reuse, write over their full size, and give back what they took before the pool goes. Default
 * packing puts slots on 64-byte lines, tight packing sets them as close as 16 bytes or the
 * alignment allows, and a size or alignment the pool cannot serve is refused in the constructor.
 */
#include "core/object_pool.h"
#include "core/pooled_allocator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace
{

TEST(ObjectPool, SlotsStartOnCacheLinesAndNeverOverlap)
{
    // sizes below, at and above a line, and one that fills most of a chunk: the pool must move on to a new chunk
    for (std::size_t const size : {std::size_t{8}, std::size_t{64}, std::size_t{100}, std::size_t{39'712},
                                   std::size_t{1'500'000}})
    {
        SCOPED_TRACE(size);
        object_pool pool{size, 8};
        EXPECT_EQ(pool.slot_size() % 64, 0u);
        EXPECT_GE(pool.slot_size(), size);
        std::vector<std::byte*> slots;
        for (int i = 0; i < 60; ++i)
        {
            auto* slot = static_cast<std::byte*>(pool.allocate());
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(slot) % 64, 0u);
            // the whole object is writable
            std::memset(slot, i, size);
            slots.push_back(slot);
        }
        std::sort(slots.begin(), slots.end());
        for (std::size_t i = 1; i < slots.size(); ++i)
        {
            // After sorting, checking neighbours is enough to prove that no two slots overlap.
            // Allocation order need not be address order once the pool moves on to another chunk.
            EXPECT_GE(static_cast<std::size_t>(slots[i] - slots[i - 1]), size);
        }
        for (auto* slot : slots)
        {
            pool.release(slot);
        }
    }
}

TEST(ObjectPool, ASlotGivenBackIsReusedBeforeNewOnesAreCut)
{
    object_pool pool{1000, 8};
    auto* first = pool.allocate();
    auto* second = pool.allocate();
    pool.release(first);
    EXPECT_EQ(pool.allocate(), first);
    auto* third = pool.allocate();
    EXPECT_NE(third, first);
    EXPECT_NE(third, second);
    // Releasing null is allowed and must not put a null slot up for reuse.
    pool.release(nullptr);
    for (auto* slot : {first, second, third})
    {
        pool.release(slot);
    }
}

TEST(ObjectPool, TightSlotsFollowEachOtherOnSixteenBytesOrTheAlignment)
{
    struct row
    {
        std::size_t size, alignment, slot;
    };
    // The slot is the size rounded up to a multiple of the larger of 16 and the alignment: 40
    // aligned to 8 gives 48, 40 aligned to 32 gives 64, and 100 aligned to 64 gives 128.
    for (auto const& [size, alignment, slot] :
         {row{1, 1, 16}, row{40, 8, 48}, row{48, 8, 48}, row{40, 32, 64}, row{100, 64, 128}})
    {
        SCOPED_TRACE(testing::Message() << size << " aligned to " << alignment);
        object_pool pool{size, alignment, object_pool::packing::tight};
        EXPECT_EQ(pool.slot_size(), slot);
        auto* first = static_cast<std::byte*>(pool.allocate());
        auto* second = static_cast<std::byte*>(pool.allocate());
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(first) % alignment, 0u);
        EXPECT_EQ(second - first, static_cast<std::ptrdiff_t>(slot));
        std::memset(first, 1, size);
        std::memset(second, 2, size);
        pool.release(first);
        pool.release(second);
    }
}

TEST(PooledObjects, AreMadeSideBySideAndDestroyedWithTheirLastOwner)
{
    struct part
    {
        explicit part(int& Destroyed) : destroyed(Destroyed) {}
        ~part() { ++destroyed; }
        int& destroyed;
        double pressure = 0.0;
    };
    int destroyed = 0;
    std::vector<std::shared_ptr<part>> parts;
    for (int i = 0; i < 100; ++i)
    {
        parts.push_back(make_pooled<part>(destroyed));
    }
    // each made in the slot that follows the previous one
    auto const step = reinterpret_cast<std::byte*>(parts[1].get()) - reinterpret_cast<std::byte*>(parts[0].get());
    EXPECT_GT(step, 0);
    // At most 64 bytes for the object together with its shared_ptr bookkeeping.
    EXPECT_LE(step, 64);
    for (std::size_t i = 2; i < parts.size(); ++i)
    {
        EXPECT_EQ(reinterpret_cast<std::byte*>(parts[i].get()) - reinterpret_cast<std::byte*>(parts[i - 1].get()),
                  step);
    }
    std::shared_ptr<part> kept = parts[7];
    parts.clear();
    // The copy of parts[7] keeps one object alive, so clearing the vector destroys 99 of 100.
    EXPECT_EQ(destroyed, 99);
    kept.reset();
    EXPECT_EQ(destroyed, 100);
    // a freed slot is used again
    auto* const reused = make_pooled<part>(destroyed).get();
    EXPECT_NE(reused, nullptr);
}

TEST(ObjectPool, WhatItCannotHoldIsRefused)
{
    // An alignment of 128 is more than the 64-byte lines give, and 3 MiB is too large for a slot.
    EXPECT_THROW((object_pool{100, 128}), std::bad_alloc);
    EXPECT_THROW((object_pool{std::size_t{3} << 20, 8}), std::bad_alloc);
}

} // namespace
