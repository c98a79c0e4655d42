#include "core/object_pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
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
    pool.release(nullptr);
    for (auto* slot : {first, second, third})
    {
        pool.release(slot);
    }
}

TEST(ObjectPool, WhatItCannotHoldIsRefused)
{
    EXPECT_THROW((object_pool{100, 128}), std::bad_alloc);
    EXPECT_THROW((object_pool{std::size_t{3} << 20, 8}), std::bad_alloc);
}

} // namespace
