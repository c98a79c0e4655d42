/*
 * Checks how the geometry manager hands out handles, edits chunks and draws them, and how the
 * sweeper releases idle resources in batches. The manager owns its banks, so a recording bank
 * writes each callback into a shared log that the test keeps. Chunk data is read back through the
 * manager, while the log shows which requests reached the bank. Banks must be registered before
 * chunks are created in them, and the handles returned are the keys for later calls. The sweeper
 * test needs no bank: it works on plain entries paired with a time of last use.
 */
#include <deque>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "gfx/geometry_bank.h"

namespace
{

// Records what the manager asks of a bank.
struct recording_bank : gfx::geometry_bank
{
    // Kept outside the bank because register_bank() takes the bank by unique_ptr; the shared
    // pointer leaves the test a way to see the calls.
    struct log
    {
        std::vector<std::uint64_t> created, replaced, drawn;
        int releases = 0;
        std::vector<int> units;
        unsigned int streams = 0;
    };
    explicit recording_bank(std::shared_ptr<log> record) : record(std::move(record)) {}

    void on_chunk_created(gfx::geometry_handle chunk) override { record->created.push_back(chunk); }
    void on_chunk_replaced(gfx::geometry_handle chunk) override { record->replaced.push_back(chunk); }
    // Returns a fixed 7 whatever the chunk holds, so a draw total divided by 7 gives the number of
    // chunks drawn.
    std::size_t draw_chunk(gfx::geometry_handle chunk, gfx::texture_units const& units, unsigned int streams) override
    {
        record->drawn.push_back(chunk);
        record->units = units;
        record->streams = streams;
        return 7;
    }
    void release_buffers() override { ++record->releases; }

    std::shared_ptr<log> record;
};

// Gives vertices whose x runs up from first, so numbered(3, 100) has x = 100, 101, 102. The x
// value then identifies a vertex after it has been moved, replaced or appended.
gfx::vertex_array numbered(int count, float first = 0.f)
{
    gfx::vertex_array vertices;
    for (int index = 0; index < count; ++index)
    {
        vertices.emplace_back(glm::vec3(first + index, 0.f, 0.f), glm::vec3(0.f, 0.f, 1.f), glm::vec2(0.f));
    }
    return vertices;
}

// Reduces a list to its x values, so that order and origin can be compared in one expression.
std::vector<float> xs(gfx::vertex_array const& vertices)
{
    std::vector<float> result;
    for (auto const& vertex : vertices)
    {
        result.push_back(vertex.position.x);
    }
    return result;
}

// The low 32 bits hold the bank and the high 32 bits the chunk: bank 2 with chunk 1 packs to
// 0x0000000100000002. The null handle is zero in both halves.
TEST(geometry_handle, halves)
{
    EXPECT_EQ(std::uint64_t(gfx::geometry_handle(2, 1)), 0x0000000100000002u);
    EXPECT_EQ(gfx::geometry_handle(0x0000000300000005u), gfx::geometry_handle(5, 3));
    EXPECT_EQ(std::uint64_t(gfx::null_handle), 0u);
}

TEST(geometrybank_manager, handles_of_banks_and_chunks)
{
    gfx::geometrybank_manager manager;
    auto const record = std::make_shared<recording_bank::log>();
    std::vector<gfx::geometry_handle> banks;
    for (int index = 0; index < 3; ++index)
    {
        banks.push_back(manager.register_bank(std::make_unique<recording_bank>(record)));
    }
    // Banks are numbered from 1, which keeps them distinct from the null handle. A chunk half of 0
    // refers to the bank itself.
    EXPECT_EQ(banks, (std::vector<gfx::geometry_handle>{{1, 0}, {2, 0}, {3, 0}}));

    gfx::userdata_array userdata;
    gfx::vertex_array none;
    // An empty vertex list creates no chunk: the result is the null handle and the bank is not
    // notified.
    EXPECT_EQ(manager.create_chunk(none, userdata, banks[1], gfx::triangles), gfx::null_handle);
    EXPECT_TRUE(record->created.empty());

    auto vertices = numbered(3);
    auto const chunk = manager.create_chunk(vertices, userdata, banks[1], gfx::triangles);
    // banks[1] is bank number 2, and chunks count from 1 within their bank, so the refused attempt
    // above used up no number.
    EXPECT_EQ(std::uint64_t(chunk), 0x0000000100000002u);
    EXPECT_EQ(record->created, (std::vector<std::uint64_t>{chunk}));
    EXPECT_TRUE(vertices.empty()); // moved into the chunk
    EXPECT_EQ(xs(manager.vertices(chunk)), (std::vector<float>{0, 1, 2}));

    gfx::index_array indices{2, 1, 0};
    auto more = numbered(3);
    gfx::userdata_array extra(3, gfx::vertex_userdata{glm::vec4(1.f)});
    auto const indexed = manager.create_indexed_chunk(indices, more, extra, banks[1], gfx::triangles);
    EXPECT_EQ(std::uint64_t(indexed), 0x0000000200000002u);
    EXPECT_EQ(manager.indices(indexed), (gfx::index_array{2, 1, 0}));
    EXPECT_EQ(manager.userdata(indexed).size(), 3u);
    // The indices belong to the second chunk alone; the first was created without any.
    EXPECT_TRUE(manager.indices(chunk).empty());
}

TEST(geometrybank_manager, replace_and_append)
{
    gfx::geometrybank_manager manager;
    auto const record = std::make_shared<recording_bank::log>();
    auto const bank = manager.register_bank(std::make_unique<recording_bank>(record));
    gfx::userdata_array userdata;
    auto original = numbered(10);
    auto const chunk = manager.create_chunk(original, userdata, bank, gfx::triangles);

    // 10 by 10 at offset 0: the lists are exchanged, the caller gets the old data
    auto replacement = numbered(10, 100.f);
    // The caller's list is an in-out argument. With equal sizes it comes back holding the ten
    // original vertices, so it must not be taken for the new data afterwards.
    ASSERT_TRUE(manager.replace(replacement, userdata, chunk, 0));
    EXPECT_EQ(manager.vertices(chunk).front().position.x, 100.f);
    EXPECT_EQ(xs(replacement), xs(numbered(10)));

    // 10 by 6 at offset 0 leaves 6
    auto six = numbered(6, 200.f);
    // A replacement at offset 0 sets the new length as well, so the chunk shrinks from 10 to 6 and
    // no old vertices remain behind the new ones.
    ASSERT_TRUE(manager.replace(six, userdata, chunk, 0));
    EXPECT_EQ(xs(manager.vertices(chunk)), xs(numbered(6, 200.f)));

    // appending 4 to 6 leaves 10 with the 4 at the end
    auto four = numbered(4, 300.f);
    ASSERT_TRUE(manager.append(four, userdata, chunk));
    EXPECT_EQ(xs(manager.vertices(chunk)), (std::vector<float>{200, 201, 202, 203, 204, 205, 300, 301, 302, 303}));

    // an offset beyond the chunk's end fills with zero vertices
    auto two = numbered(2, 400.f);
    ASSERT_TRUE(manager.replace(two, userdata, chunk, 12));
    // The length becomes offset plus count, 12 + 2 = 14. Vertices 10 and 11 are the zero filler
    // between the old end and the new data.
    EXPECT_EQ(manager.vertices(chunk).size(), 14u);
    EXPECT_EQ(manager.vertices(chunk)[11].position.x, 0.f);
    EXPECT_EQ(manager.vertices(chunk)[12].position.x, 400.f);
    // One callback for each of the four successful edits; append() reports as a replacement too.
    EXPECT_EQ(record->replaced.size(), 4u);

    // invalid chunk numbers
    for (auto const handle : {gfx::geometry_handle(1, 0), gfx::geometry_handle(1, 2), gfx::geometry_handle(2, 1)})
    {
        SCOPED_TRACE(std::uint64_t(handle));
        auto vertices = numbered(1);
        EXPECT_FALSE(manager.replace(vertices, userdata, handle, 0));
        EXPECT_FALSE(manager.append(vertices, userdata, handle));
    }
    // The count is still 4, so the rejected edits did not reach the bank.
    EXPECT_EQ(record->replaced.size(), 4u);
}

TEST(geometrybank_manager, userdata_follows_its_own_count)
{
    gfx::geometrybank_manager manager;
    auto const bank = manager.register_bank(std::make_unique<gfx::null_geometrybank>());
    auto vertices = numbered(4);
    gfx::userdata_array userdata(4, gfx::vertex_userdata{glm::vec4(1.f)});
    auto const chunk = manager.create_chunk(vertices, userdata, bank, gfx::triangles);
    auto more = numbered(2);
    gfx::userdata_array more_userdata(2, gfx::vertex_userdata{glm::vec4(2.f)});
    ASSERT_TRUE(manager.append(more, more_userdata, chunk));
    ASSERT_EQ(manager.userdata(chunk).size(), 6u);
    // Index 4 is the first appended record, which shows that the new userdata went behind the
    // original four.
    EXPECT_EQ(manager.userdata(chunk)[4].data, glm::vec4(2.f));

    // a chunk without userdata keeps none
    auto plain = numbered(3);
    gfx::userdata_array none;
    auto const plain_chunk = manager.create_chunk(plain, none, bank, gfx::triangles);
    auto tail = numbered(2);
    // Offset 1 plus 2 vertices ends exactly at the chunk's length, so the size stays 3.
    ASSERT_TRUE(manager.replace(tail, none, plain_chunk, 1));
    EXPECT_EQ(manager.vertices(plain_chunk).size(), 3u);
    EXPECT_TRUE(manager.userdata(plain_chunk).empty());
}

TEST(geometrybank_manager, drawing_counts_primitives)
{
    gfx::geometrybank_manager manager;
    auto const record = std::make_shared<recording_bank::log>();
    auto const bank = manager.register_bank(std::make_unique<recording_bank>(record));
    gfx::userdata_array userdata;
    auto vertices = numbered(3);
    auto const chunk = manager.create_chunk(vertices, userdata, bank, gfx::triangles);

    // The null handle draws nothing and is not passed on to a bank.
    EXPECT_EQ(manager.draw(gfx::null_handle, 0), 0u);
    EXPECT_TRUE(record->drawn.empty());
    EXPECT_EQ(manager.draw(chunk, 11), 7u);
    std::vector<gfx::geometry_handle> const chunks{chunk, chunk};
    // The range form adds up the results of its chunks, 7 + 7 = 14. The same chunk may occur twice
    // and is drawn twice.
    EXPECT_EQ(manager.draw(chunks.begin(), chunks.end(), 11), 14u);
    // The running total covers both draw calls: 7 + 14 = 21.
    EXPECT_EQ(manager.primitives_count(), 21);
    EXPECT_EQ(record->units, (gfx::texture_units{0x84C0})); // GL_TEXTURE0
    EXPECT_EQ(record->streams, 11u);
    EXPECT_EQ(record->drawn.size(), 3u);

    // nothing has been idle for a minute yet
    manager.update();
    EXPECT_EQ(record->releases, 0);
}

// Counts its releases instead of setting a flag, so that a second release of the same entry would
// show.
struct swept_entry
{
    int released = 0;
};

TEST(resource_sweeper, releases_entries_idle_beyond_the_limit_a_batch_at_a_time)
{
    using entry = std::pair<swept_entry, std::int64_t>;
    std::deque<entry> entries(250);
    // Times are in nanoseconds, and now is 1000 s so that subtracting 61 s leaves a positive
    // timestamp, distinct from the special value 0.
    std::int64_t const second = 1'000'000'000;
    std::int64_t const now = 1000 * second;
    for (std::size_t index = 0; index < entries.size(); ++index)
    {
        // even entries were used 61 s ago, odd ones 59 s ago
        entries[index].second = now - (index % 2 == 0 ? 61 : 59) * second;
    }
    entries[4].second = 0; // never used since its last release
    // Entries idle for over 60 s are released, and one sweep looks at up to 120 entries. The batch
    // limits entries examined, not entries released.
    resource_sweeper<std::deque<entry>> sweeper(entries, 60 * second, 120, "geometry buffer");
    auto const release = [](swept_entry& resource) { ++resource.released; };

    EXPECT_EQ(sweeper.sweep(now, release), 59u); // entries 0..119, even ones, less entry 4
    EXPECT_EQ(sweeper.timestamp(), now);
    EXPECT_EQ(entries[0].first.released, 1);
    // A release sets the time of last use to 0, the mark that makes later sweeps pass over the
    // entry until it is used again.
    EXPECT_EQ(entries[0].second, 0);
    EXPECT_EQ(entries[1].first.released, 0);
    EXPECT_EQ(entries[4].first.released, 0);
    EXPECT_EQ(entries[120].first.released, 0);
    // The next sweep resumes here, which is why entry 120, although idle long enough, was
    // untouched by the first one.
    EXPECT_EQ(sweeper.position(), 120u);

    EXPECT_EQ(sweeper.sweep(now, release), 60u); // 120..239
    // The last batch is cut short at the end of the list: 240, 242, 244, 246 and 248 are released,
    // and the position returns to 0.
    EXPECT_EQ(sweeper.sweep(now, release), 5u);  // 240..249, then back to the start
    EXPECT_EQ(sweeper.position(), 0u);
    // released entries are not released again
    EXPECT_EQ(sweeper.sweep(now, release), 0u);
    // The fourth sweep went over entries 0 to 119 again: the even ones now carry 0 and the odd
    // ones are still at 59 s, so nothing qualified.
    EXPECT_EQ(entries[0].first.released, 1);
}

} // namespace
