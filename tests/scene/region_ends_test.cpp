#include <algorithm>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "scene/kind_hooks.h"
#include "scene/region.h"
#include "tests/scene/fake_kinds.h"

namespace
{

using scene::region;

// The fake tracks' answers: the end code of a track at a point is the index of its end lying within 2 cm of it on
// each axis; an end is free until a test lists it as joined; joins are recorded.
class fake_track_ends
{
public:
    using join = std::tuple<TTrack*, int, TTrack*, int>;

    fake_track_ends() : m_saved(scene::kind_hooks::installed())
    {
        joins.clear();
        joined.clear();
        auto& hooks = scene::kind_hooks::installed();
        hooks.track_end_at_point = [](TTrack& Track, glm::dvec3 const& Point)
        {
            for (std::size_t index = 0; index < Track.ends.size(); ++index)
            {
                auto const apart = glm::abs(Track.ends[index] - Point);
                if (std::max({apart.x, apart.y, apart.z}) <= 0.02)
                {
                    return static_cast<int>(index);
                }
            }
            return -1;
        };
        hooks.free_track_end = [](TTrack const& Track, int End) -> std::optional<glm::dvec3>
        {
            if (joined.contains({&Track, End}))
            {
                return std::nullopt;
            }
            return Track.ends[End];
        };
        hooks.join_track_ends = [](TTrack& Track, int End, TTrack& Other, int Code)
        { joins.emplace_back(&Track, End, &Other, Code); };
    }
    ~fake_track_ends() { scene::kind_hooks::installed() = m_saved; }
    fake_track_ends(fake_track_ends const&) = delete;
    fake_track_ends& operator=(fake_track_ends const&) = delete;

    static inline std::vector<join> joins;
    static inline std::set<std::pair<TTrack const*, int>> joined;

private:
    scene::kind_hooks m_saved;
};

void place(region& Region, TTrack& Track)
{
    Region.insert(&Track, Track, Track.ends);
}

TEST(RegionEnds, TheFirstListedTrackOtherThanTheSkippedOneWithAnEndAtThePoint)
{
    fake_track_ends ends;
    region region;
    TTrack first({10, 0, 20}, 12.f, {{0, 0, 10}, {10, 0, 30}});
    TTrack second({5, 0, 5}, 8.f, {{10, 0, 30}, {0, 0, 0}, {10.01, 0, 29.99}});
    TTrack elsewhere({400, 0, 400}, 8.f, {{400, 0, 390}, {400, 0, 410}});
    for (auto* track : {&first, &second, &elsewhere})
    {
        place(region, *track);
    }
    auto const hit = region.find_path_end({10.015, 0, 30}, nullptr);
    EXPECT_EQ(hit.piece, &first);
    EXPECT_EQ(hit.end, 1);
    auto const past_first = region.find_path_end({10.015, 0, 30}, &first);
    EXPECT_EQ(past_first.piece, &second);
    EXPECT_EQ(past_first.end, 0);
    // the code is the track's own
    auto const third_end = region.find_path_end({10.025, 0, 29.985}, nullptr);
    EXPECT_EQ(third_end.piece, &second);
    EXPECT_EQ(third_end.end, 2);
    auto const nothing = region.find_path_end({200, 0, 200}, nullptr);
    EXPECT_EQ(nothing.piece, nullptr);
    EXPECT_EQ(nothing.end, -1);
}

TEST(RegionEnds, APointOutsideTheRegionMeetsNoEnd)
{
    fake_track_ends ends;
    region region;
    // its end lies in the edge cell, which a point just outside would be taken into
    TTrack edge({249990, 0, 0}, 10.f, {{249980, 0, 0}, {249999.995, 0, 0}});
    place(region, edge);
    EXPECT_EQ(region.find_path_end({249999.995, 0, 0}, nullptr).piece, &edge);
    auto const outside = region.find_path_end({250000.005, 0, 0}, nullptr);
    EXPECT_EQ(outside.piece, nullptr);
    EXPECT_EQ(outside.end, -1);
}

TEST(RegionEnds, OnlyPlainEndsAreConnected)
{
    fake_track_ends ends;
    region region;
    TTrack table({0, 0, 0}, 10.f, {{0, 0, -10}, {0, 0, 10}});
    // a plain track whose end point meets the table's start, a piece whose branch end (code 2) meets its end
    TTrack before({0, 0, -20}, 10.f, {{0, 0, -30}, {0, 0, -10}});
    TTrack branch({0, 0, 20}, 12.f, {{5, 0, 10}, {5, 0, 30}, {0, 0, 10}});
    for (auto* track : {&table, &before, &branch})
    {
        place(region, *track);
    }
    region.connect_track_ends(table);
    using join = fake_track_ends::join;
    EXPECT_EQ(fake_track_ends::joins, (std::vector<join>{{&table, 0, &before, 1}}));

    // an end already joined is not searched
    fake_track_ends::joins.clear();
    fake_track_ends::joined.insert({&table, 0});
    scene::region other;
    TTrack after({0, 0, 20}, 10.f, {{0, 0, 10}, {0, 0, 30}});
    for (auto* track : {&table, &before, &after})
    {
        place(other, *track);
    }
    other.connect_track_ends(table);
    EXPECT_EQ(fake_track_ends::joins, (std::vector<join>{{&table, 1, &after, 0}}));
}

} // namespace
