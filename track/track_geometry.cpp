// The render geometry of the track pieces: cross-section profiles swept along the segments into triangle strips of
// the section's geometry bank, the chunk handles kept in the track for the drawing with its two materials.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

#include "core/globals.h"
#include "gfx/renderer.h"
#include "track/rail_profiles.h"
#include "track/switch_extension.h"
#include "track/track.h"

namespace
{

// the OpenGL numbering of the primitive types
constexpr int triangle_strip = 5;
constexpr int triangle_fan = 6;
// the kerb's band of a sidewalk texture lies between these
constexpr float kerb_left = 0.515625f;
// Mirrors kerb_left about 0.5, since the two add up to 1. The left sidewalk's u grows outward from
// kerb_left and the right one's falls outward from this value.
constexpr float kerb_right = 0.484375f;

// Dereferences current_renderer without a test; the builders that lead here are reached through
// BuildRenderGeometry, which returns early when there is none.
gfx::geometry_handle insert_chunk(gfx::vertex_array& Vertices, gfx::geometry_handle Bank, int Type)
{
    gfx::userdata_array none;
    return current_renderer->insert_geometry(Vertices, none, Bank, Type);
}

void replace_chunk(gfx::vertex_array& Vertices, gfx::geometry_handle Chunk)
{
    if (Chunk.chunk == 0)
    {
        // an empty sweep made no chunk to replace
        return;
    }
    gfx::userdata_array none;
    current_renderer->replace_geometry(Vertices, none, Chunk, triangle_strip, 0);
}

// The height of the material's size (the length of its texture along the track); below 0 when it has none.
float size_height(material_handle Material)
{
    if (Material == null_material_handle || current_renderer == nullptr)
    {
        return -1.f;
    }
    return current_renderer->material(Material).size().y;
}

// A track without a segment of its own counts as unrolled, so profiles can be built for pieces
// that keep their shapes in the switch extension.
float roll_start(TTrack const& Track)
{
    return Track.segment ? Track.segment->roll_start() : 0.f;
}

float roll_end(TTrack const& Track)
{
    return Track.segment ? Track.segment->roll_end() : 0.f;
}

// The track whose cross-section the end of a profile takes: the next one where the cross-section changes there.
TTrack const& end_values(TTrack const& Track)
{
    // Bit 2 of geometry_flags selects the neighbour's values. With other bits alone, the profile
    // still gets two sections but both take this track's widths, and only the roll can differ
    // between them.
    return (Track.geometry_flags & 2) != 0 && Track.next_track != nullptr ? *Track.next_track : Track;
}

float half_width(TTrack const& Track)
{
    return std::abs(Track.width) / 2.f;
}

bool is_rail(TTrack const& Track)
{
    // Compares the whole low half-byte, so a track with a second low category bit set does not
    // count as rail here; higher bits do not matter.
    return (Track.category & 0xF) == category_rail;
}

// The rail profile of the track; the default for an index the table does not hold.
gfx::vertex_array const& rail_profile_of(TTrack const& Track)
{
    // The table is filled on first use. The fallback below calls front(), so the table must hold
    // at least one profile once it has been initialised.
    if (rail_profiles.empty())
    {
        init_rail_profiles();
    }
    auto const index = static_cast<std::size_t>(Track.rail_profile);
    return Track.rail_profile >= 0 && index < rail_profiles.size() ? rail_profiles[index] : rail_profiles.front();
}

gfx::basic_vertex profile_vertex(float X, float Y, glm::vec3 const& Normal, float U)
{
    return gfx::basic_vertex{{X, Y, 0.f}, Normal, {U, 0.f}};
}

// A point of a rail profile placed at the positive side of a track of half width Hw, turned by the roll.
glm::vec3 placed_right(gfx::basic_vertex const& Point, float Hw, float Cos, float Sin)
{
    // The offset from the track's axis is added before turning, so the roll acts about the axis
    // and not about the rail. With Hw 0.75 and a point at x 0.05, an unrolled track puts it at
    // 0.8; a positive roll lowers this side.
    float const x = Hw + Point.position.x;
    return {x * Cos + Point.position.y * Sin, Point.position.y * Cos - x * Sin, Point.position.z};
}

// The same point mirrored to the negative side.
glm::vec3 placed_left(gfx::basic_vertex const& Point, float Hw, float Cos, float Sin)
{
    // The turn of placed_right with -x in place of x, so a positive roll raises this side by as
    // much as it lowers the other.
    float const x = Hw + Point.position.x;
    return {-x * Cos + Point.position.y * Sin, Point.position.y * Cos + x * Sin, Point.position.z};
}

// What the ballast bed takes from the cross-section of a track.
struct bed_section
{
    float inner; // O: the bed's top edge
    float outer; // P: the slope's foot
    float height;
    float slope_length;
    glm::vec2 slope_normal;
};

// Hw is passed apart from Source because a switch borrows a neighbour's bed but keeps its own
// width. A slope 1.2 wide and 0.5 high has a length of 1.3 and the normal (0.385, 0.923). With
// both 0, the length becomes 1 to avoid dividing by zero, and the zero normal is replaced by (1,
// 0).
bed_section bed_of(TTrack const& Source, float Hw)
{
    float const slope = Source.bed_slope_width;
    bed_section bed;
    bed.height = Source.bed_height;
    bed.inner = Hw + std::abs(Source.bed_width);
    bed.outer = bed.inner + std::abs(slope);
    bed.slope_length = std::hypot(std::abs(slope), bed.height);
    if (bed.slope_length == 0.f)
    {
        bed.slope_length = 1.f;
    }
    bed.slope_normal = {bed.height / bed.slope_length, slope / bed.slope_length};
    if (bed.slope_normal == glm::vec2(0.f))
    {
        bed.slope_normal = {1.f, 0.f};
    }
    return bed;
}

} // namespace

// Falls back to the track's own texture_length when there is no material or no renderer. A height
// of 0 is returned as it is, so code that divides by the result has to test it first.
float TTrack::MaterialTextureLength(material_handle Material) const
{
    if (Material == null_material_handle)
    {
        return texture_length;
    }
    float const length = size_height(Material);
    return length < 0.f ? texture_length : length;
}

// Asker is the track the question comes from and is not asked back; null means that no neighbour
// is left out. Each call starts with a fresh list of searched tracks.
material_handle TTrack::FindBedMaterial(TTrack const* Asker)
{
    std::vector<TTrack const*> searching;
    return find_bed_material(Asker, searching);
}

material_handle TTrack::find_bed_material(TTrack const* Asker, std::vector<TTrack const*>& Searching)
{
    if (!is_rail(*this))
    {
        return null_material_handle;
    }
    bool const is_switch_piece = type == track_switch && switch_extension;
    // A reference, not a copy: whatever the search finds is stored in the track, so the next call
    // returns at once. Plain neighbours asked along the way keep the result too, in their
    // material_2.
    auto& slot = is_switch_piece ? switch_extension->trackbed_material : material_2;
    if (slot != null_material_handle)
    {
        return slot;
    }
    std::array<TTrack*, 2> candidates{nullptr, nullptr};
    auto const is_switch_track = [](TTrack const* Track) { return Track != nullptr && Track->type == track_switch; };
    // A plain track passes the question on only when it borders a switch. Elsewhere it has no
    // candidates and answers with null, which keeps the search from running along the whole line.
    if (type == track_normal && (is_switch_track(prev_track) || is_switch_track(next_track)))
    {
        candidates = {prev_track, next_track};
    }
    else if (is_switch_piece)
    {
        candidates = {switch_extension->prev_tracks[0], switch_extension->next_tracks[0]};
    }
    // every track is asked once per search, so that a ring of switches without a bed material ends
    Searching.push_back(this);
    for (auto* candidate : candidates)
    {
        if (candidate == nullptr || candidate == Asker ||
            std::find(Searching.begin(), Searching.end(), candidate) != Searching.end())
        {
            continue;
        }
        // Depth first, with the previous side before the next one. The list is shared by the whole
        // recursion and its entries are not removed on return, so a track that found nothing is
        // not tried again by another path.
        slot = candidate->find_bed_material(this, Searching);
        if (slot != null_material_handle)
        {
            break;
        }
    }
    return slot;
}

// Gives two points, the positive edge first, or four when the section changes or a transition is
// forced: two for the start, then two for the end. The number must suit the transition argument of
// the sweep that uses it. The texture is centred on the axis: a half width of 3 on a texture 12
// across gives f = 0.25, so u runs from 0.25 to 0.75. Without a usable texture size it is
// stretched to the full width.
void TTrack::SurfaceProfile(gfx::vertex_array& Output, bool ForceTransition) const
{
    Output.clear();
    float const hw = half_width(*this);
    float const c = half_width(end_values(*this));
    float const e = MaterialTextureLength(material_1) * texture_aspect_1;
    float const f = e > 0.f ? hw / e : 0.5f;
    float const g = e > 0.f ? c / e : 0.5f;
    glm::vec3 const up{0.f, 1.f, 0.f};
    if (!ForceTransition && geometry_flags == 0)
    {
        Output.push_back(profile_vertex(hw, 0.f, up, 0.5f - f));
        Output.push_back(profile_vertex(-hw, 0.f, up, 0.5f + f));
        return;
    }
    float const r1 = roll_start(*this);
    float const r2 = roll_end(*this);
    Output.push_back(profile_vertex(hw * std::cos(r1), -hw * std::sin(r1), up, 0.5f - f));
    Output.push_back(profile_vertex(-hw * std::cos(r1), hw * std::sin(r1), up, 0.5f + f));
    Output.push_back(profile_vertex(c * std::cos(r2), -c * std::sin(r2), up, 0.5f - g));
    Output.push_back(profile_vertex(-c * std::cos(r2), c * std::sin(r2), up, 0.5f + g));
}

// Builds on the points of SurfaceProfile, so that the sides meet the surface's edges exactly, roll
// included. Each section has three points, from the outside inwards on the left and from the
// inside outwards on the right. With fewer than two surface points both outputs stay empty.
void TTrack::SideProfiles(gfx::vertex_array& Left, gfx::vertex_array& Right, gfx::vertex_array const& Surface,
                          bool ForceTransition) const
{
    Left.clear();
    Right.clear();
    if (Surface.size() < 2)
    {
        return;
    }
    glm::vec3 const up{0.f, 1.f, 0.f};
    // the kerb face of raised sidewalks is a third of a kerb 3.75 times as high as wide, the same at both ends
    float const kerb_width = -bed_height / 3.75f;
    float const span = MaterialTextureLength(material_2) * texture_aspect_2;
    auto side = [&](TTrack const& Values, glm::vec3 const& S0, glm::vec3 const& S1)
    {
        float const w = std::abs(Values.bed_width);
        float const s = std::abs(Values.bed_slope_width);
        float const h = Values.bed_height;
        // Tests this track's own bed_height and not that of Values, so both ends get the same
        // layout even when the next track's bed has the other sign; the sweep joins matching
        // points of the two sections.
        if (bed_height >= 0.f)
        {
            // verges and embankment slopes, river banks
            float const outer = half_width(Values) + w + s;
            // The foot is measured from the axis and not from S0, so it stays at its level while
            // the roll moves the inner points.
            Left.push_back(profile_vertex(outer, -h, {1.f, 0.f, 0.f}, 0.f));
            Left.push_back(profile_vertex(S0.x + w, S0.y, up, 0.5f));
            Left.push_back(profile_vertex(S0.x, S0.y, up, 1.f));
            Right.push_back(profile_vertex(S1.x, S1.y, up, 1.f));
            Right.push_back(profile_vertex(S1.x - w, S1.y, up, 0.5f));
            Right.push_back(profile_vertex(-outer, -h, {-1.f, 0.f, 0.f}, 0.f));
            return;
        }
        // raised sidewalks: a sidewalk narrower than the kerb face stays at the road's level
        float const kerb = -h;
        // In this layout bed_slope_width is the width of the left sidewalk and bed_width that of
        // the right one. With a span of 4, a right sidewalk 1.5 wide covers 0.375 of the texture,
        // from 0.484375 down to 0.109375.
        float const u_left = span > 0.f ? s / span : kerb_right;
        float const u_right = span > 0.f ? w / span : kerb_right;
        // With bed_height -0.15 the kerb face is 0.04 wide, so a sidewalk 1.5 wide is lifted by
        // 0.15 while one 0.03 wide is not lifted.
        float const lift_left = s > kerb_width ? kerb : 0.f;
        float const lift_right = w > kerb_width ? kerb : 0.f;
        Left.push_back(profile_vertex(S0.x + s, S0.y + lift_left, up, kerb_left + u_left));
        Left.push_back(profile_vertex(S0.x + kerb_width, S0.y + lift_left, up, kerb_left));
        Left.push_back(profile_vertex(S0.x, S0.y, {-1.f, 0.f, 0.f}, kerb_left - kerb_width / 2.56f));
        Right.push_back(profile_vertex(S1.x, S1.y, {1.f, 0.f, 0.f}, kerb_right + kerb_width / 2.56f));
        Right.push_back(profile_vertex(S1.x - kerb_width, S1.y + lift_right, up, kerb_right));
        Right.push_back(profile_vertex(S1.x - w, S1.y + lift_right, up, kerb_right - u_right));
    };
    side(*this, Surface[0].position, Surface[1].position);
    if (ForceTransition || geometry_flags != 0)
    {
        // Two surface points are enough: the end section then starts from the same edges as the
        // start, and the profile still has the two sections a transition needs.
        bool const has_end = Surface.size() >= 4;
        side(end_values(*this), Surface[has_end ? 2 : 0].position, Surface[has_end ? 3 : 1].position);
    }
}

// Each section has five points, from the positive foot over the top edge, the middle and the other
// edge to the negative foot. BuildSwitchBed picks vertices by this order, so it has to change
// together with it. Not const, because looking up the bed material may store it in the track.
void TTrack::BallastProfile(gfx::vertex_array& Output, TTrack const* StartSide, TTrack const* EndSide)
{
    Output.clear();
    auto const plain = [](TTrack const* Track) { return Track != nullptr && Track->type != track_switch; };
    // a switch takes its bed's shape from a plain neighbour, so that the bed runs on without a step
    TTrack const* source = this;
    if (type == track_switch)
    {
        // The start side wins over the end side. Between two switches, or with no neighbours, the
        // switch uses its own bed values.
        source = plain(StartSide) ? StartSide : plain(EndSide) ? EndSide : this;
    }
    bed_section const start = bed_of(*source, half_width(*this));
    // At a plain neighbour the end section takes both its bed and its width, so the two beds meet
    // without a gap; otherwise the end repeats the start and only the roll can differ.
    bool const to_neighbour = plain(EndSide) && ((geometry_flags & 2) != 0 || type == track_switch);
    bed_section const end = to_neighbour ? bed_of(*EndSide, half_width(*EndSide)) : start;
    auto const& rail = rail_profile_of(*this);
    // The bed is lowered by the depth of the profile's first point, so that the rail stands on the
    // bed instead of sinking into it. An empty profile lowers nothing.
    float const rail_foot = rail.empty() ? 0.f : std::abs(rail.front().position.y);
    float const length = MaterialTextureLength(FindBedMaterial(nullptr));
    // the texture made for 4 m of bed has its own layout across
    bool const fixed_layout = length == 4.f;
    float const span = length * texture_aspect_2;
    float const steep_x = std::cos(75.f * 0.017453292f);
    float const steep_y = std::sin(75.f * 0.017453292f);

    auto half = [&](bed_section const& Bed, float Roll)
    {
        float const c = std::cos(Roll);
        float const s = std::sin(Roll);
        // u is measured outward from the middle: with a span of 8, an inner edge at 2 gives 0.25
        // and so u 0.25 and 0.75 at the two edges. Without a span the fallbacks spread the five
        // points evenly over the texture.
        float const u1 = span > 0.f ? Bed.inner / span : 0.25f;
        float const u0 = span > 0.f ? (Bed.inner + Bed.slope_length) / span : 0.5f;
        glm::vec3 const right =
            fixed_layout ? glm::vec3(steep_x, steep_y, 0.f) : glm::vec3(Bed.slope_normal.x, Bed.slope_normal.y, 0.f);
        glm::vec3 const left{-right.x, right.y, 0.f};
        // Only the two top edges follow the roll; the feet stay level at the bed's height below
        // the track.
        Output.push_back(profile_vertex(Bed.outer, -Bed.height - rail_foot, right, fixed_layout ? 0.f : 0.5f - u0));
        Output.push_back(
            profile_vertex(Bed.inner * c, -Bed.inner * s - rail_foot, right, fixed_layout ? 0.33f : 0.5f - u1));
        // The middle lies 0.01 above the level of the unrolled edges, which gives the bed a slight
        // crown.
        Output.push_back(profile_vertex(0.f, 0.01f - rail_foot, {0.f, 1.f, 0.f}, 0.5f));
        Output.push_back(
            profile_vertex(-Bed.inner * c, Bed.inner * s - rail_foot, left, fixed_layout ? 0.67f : 0.5f + u1));
        Output.push_back(profile_vertex(-Bed.outer, -Bed.height - rail_foot, left, fixed_layout ? 1.f : 0.5f + u0));
    };
    // A switch gets two sections even without flags, because BuildSwitchBed sweeps its bed as a
    // transition.
    if (geometry_flags != 0 || type == track_switch)
    {
        half(start, roll_start(*this));
        half(end, roll_end(*this));
    }
    else
    {
        half(start, 0.f);
    }
}

void TTrack::RailProfiles(gfx::vertex_array& A, gfx::vertex_array& B) const
{
    auto const& profile = rail_profile_of(*this);
    // A stored profile holds two cross-sections of equal size: the full rail in the first half,
    // used here, and the blade in the second, which BladeProfiles reads as its start.
    std::size_t const count = profile.size() / 2;
    // a switch sweeps its rails in plain form, so they keep one cross-section
    bool const both_ends = geometry_flags != 0 && type != track_switch;
    A.assign(both_ends ? 2 * count : count, gfx::basic_vertex{});
    B.assign(A.size(), gfx::basic_vertex{});
    auto place = [&](std::size_t Base, float Hw, float Roll)
    {
        float const c = std::cos(Roll);
        float const s = std::sin(Roll);
        for (std::size_t k = 0; k < count; ++k)
        {
            auto const& p = profile[k];
            auto& a = A[Base + k];
            a.position = placed_right(p, Hw, c, s);
            // The normal is turned by the same angle as the position but not shifted by the half
            // width.
            a.normal = {p.normal.x * c + p.normal.y * s, p.normal.y * c - p.normal.x * s, p.normal.z};
            a.texture = p.texture;
            // the mirrored rail runs the other way round, so that it keeps the winding of the first
            auto& b = B[Base + count - 1 - k];
            b.position = placed_left(p, Hw, c, s);
            b.normal = {p.normal.y * s - p.normal.x * c, p.normal.x * s + p.normal.y * c, p.normal.z};
            b.texture = p.texture;
        }
    };
    place(0, half_width(*this), roll_start(*this));
    if (both_ends)
    {
        place(count, half_width(end_values(*this)), roll_end(*this));
    }
}

// Returns two sections whatever the flags say, so its result has to be swept with a transition.
// The point order matches that of RailProfiles, with the mirrored rail reversed.
void TTrack::BladeProfiles(gfx::vertex_array& A, gfx::vertex_array& B) const
{
    auto const& profile = rail_profile_of(*this);
    std::size_t const count = profile.size() / 2;
    A.assign(2 * count, gfx::basic_vertex{});
    B.assign(2 * count, gfx::basic_vertex{});
    // the blade at the start thickens into the full rail at the end
    auto place = [&](std::size_t Base, std::size_t From, float Hw, float Roll)
    {
        float const c = std::cos(Roll);
        float const s = std::sin(Roll);
        for (std::size_t k = 0; k < count; ++k)
        {
            auto const& p = profile[From + k];
            auto& a = A[Base + k];
            a.position = placed_right(p, Hw, c, s);
            a.position.z = 0.f;
            a.normal = p.normal;
            a.texture = {p.texture.x, 0.f};
            auto& b = B[Base + count - 1 - k];
            b.position = placed_left(p, Hw, c, s);
            b.position.z = 0.f;
            b.normal = {-p.normal.x, p.normal.y, p.normal.z};
            b.texture = {p.texture.x, 0.f};
        }
    };
    // The start reads from index count on, which is the blade, and the end from index 0, which is
    // the full rail.
    place(0, count, half_width(*this), roll_start(*this));
    place(count, 0, half_width(end_values(*this)), roll_end(*this));
}

// Without a bed material of its own, the switch takes that of a plain neighbour, the previous one
// first, and keeps it in the extension. The output stays empty when neither has one or a branch is
// missing.
void TTrack::BuildSwitchBed(gfx::vertex_array& Output)
{
    Output.clear();
    if (!switch_extension)
    {
        return;
    }
    auto& extension = *switch_extension;
    auto const plain = [](TTrack const* Track) { return Track != nullptr && Track->type == track_normal; };
    if (extension.trackbed_material == null_material_handle && plain(prev_track))
    {
        extension.trackbed_material = prev_track->material_2;
    }
    if (extension.trackbed_material == null_material_handle && plain(next_track))
    {
        extension.trackbed_material = next_track->material_2;
    }
    if (extension.trackbed_material == null_material_handle || !extension.segments[0] || !extension.segments[1])
    {
        return;
    }
    float const length = MaterialTextureLength(extension.trackbed_material);
    std::array<gfx::vertex_array, 2> branches;
    for (int branch = 0; branch < 2; ++branch)
    {
        gfx::vertex_array profile;
        BallastProfile(profile, extension.prev_tracks[branch], extension.next_tracks[branch]);
        extension.segments[branch]->RenderLoft(branches[branch], render_origin, profile, true, length);
    }
    // where the branches part, the inner edge of each bed sinks under the other's, so that they do not fight
    constexpr std::size_t group = 10;
    // Two vertices for each of the five profile points make ten per step, so 2 and 3 belong to the
    // top edge on the positive side and 6 and 7 to that on the negative side. The two branches
    // lower opposite edges, and the switch's hand decides which.
    std::size_t const lowered_0 = extension.right_hand ? 2 : 6;
    std::size_t const lowered_1 = extension.right_hand ? 6 : 2;
    // Counts just the steps that both branches have, so that the pointers below stay inside both
    // arrays.
    std::size_t const steps = std::min(branches[0].size(), branches[1].size()) / group;
    for (std::size_t step = 0; step < steps; ++step)
    {
        for (int branch = 0; branch < 2; ++branch)
        {
            auto* first = branches[branch].data() + step * group;
            std::size_t const lowered = branch == 0 ? lowered_0 : lowered_1;
            first[lowered].position.y -= 0.025f;
            first[lowered + 1].position.y -= 0.025f;
            Output.insert(Output.end(), first, first + group);
        }
    }
}

// A bank of 0 asks for existing chunks to be refilled in place, and any other bank for new ones.
// Only plain rail pieces and turntables are refilled here; roads, rivers, crossings and switches
// act on creation alone. Without a renderer nothing happens.
void TTrack::BuildRenderGeometry(gfx::geometry_handle Bank)
{
    if (current_renderer == nullptr)
    {
        return;
    }
    bool const create = Bank.bank != 0;
    switch (category & 0xF)
    {
    case category_rail:
        build_rail_geometry(Bank);
        break;
    case category_road:
        if (!create)
        {
            break;
        }
        if (type == track_normal)
        {
            build_surface_geometry(Bank);
        }
        else if (type == track_crossing)
        {
            build_crossing_geometry(Bank);
        }
        break;
    case category_river:
        if (create && type == track_normal)
        {
            build_surface_geometry(Bank);
        }
        break;
    default:
        break;
    }
}

// The surface goes to geometry_1 and the sides to geometry_2, matching the two materials. The side
// profiles need the surface profile even when material_1 is absent, so it is computed before
// either material is tested.
void TTrack::build_surface_geometry(gfx::geometry_handle Bank)
{
    if (!segment || (material_1 == null_material_handle && material_2 == null_material_handle))
    {
        return;
    }
    // a river's textures repeat along it by its own texture length, a road's by its materials'
    bool const river = (category & 0xF) == category_river;
    bool const transition = geometry_flags > 0;
    gfx::vertex_array surface;
    SurfaceProfile(surface, false);
    if (material_1 != null_material_handle)
    {
        gfx::vertex_array vertices;
        segment->RenderLoft(vertices, render_origin, surface, transition,
                            river ? texture_length : MaterialTextureLength(material_1));
        geometry_1.push_back(insert_chunk(vertices, Bank, triangle_strip));
    }
    if (material_2 != null_material_handle)
    {
        gfx::vertex_array left, right;
        SideProfiles(left, right, surface, false);
        float const length = river ? texture_length : MaterialTextureLength(material_2);
        // banks and verges always; a raised sidewalk of no width is left out
        bool const verges = river || bed_height >= 0.f;
        // The widths are paired as in SideProfiles: the left sidewalk has bed_slope_width and the
        // right one bed_width.
        for (auto const& [side, width] : {std::pair{&left, bed_slope_width}, std::pair{&right, bed_width}})
        {
            if (verges || width != 0.f)
            {
                gfx::vertex_array vertices;
                segment->RenderLoft(vertices, render_origin, *side, transition, length);
                geometry_2.push_back(insert_chunk(vertices, Bank, triangle_strip));
            }
        }
    }
}

// Sweeps the sidewalk along each arm and, in the same pass, collects the points that bound the
// middle. The middle is then filled by a fan around the centre of segment 0, so the arms have to
// come before the fan.
void TTrack::build_crossing_geometry(gfx::geometry_handle Bank)
{
    if (!switch_extension)
    {
        return;
    }
    auto& extension = *switch_extension;
    std::vector<TSegment const*> arms;
    // Four arms use segments 2 to 5, any other count uses 2, 1 and 0. The order matters, as the
    // outline is collected arm after arm and has to run round the crossing.
    for (int index : extension.arm_count == 4 ? std::vector<int>{2, 3, 4, 5} : std::vector<int>{2, 1, 0})
    {
        if (extension.segments[static_cast<std::size_t>(index)])
        {
            arms.push_back(extension.segments[static_cast<std::size_t>(index)].get());
        }
    }
    // Sized before the sweeps, because the cursor needs fixed memory to write to. Three arms of 8
    // steps each need 3 + 24 = 27 points, 9 per arm.
    if (extension.surface_points.empty())
    {
        // each arm's kerb line: a point at each step's start and one at its end
        std::size_t count = arms.size();
        for (auto const* arm : arms)
        {
            count += arm->parameters().empty() ? 1 : static_cast<std::size_t>(arm->step_count());
        }
        extension.surface_points.assign(count, glm::vec3(0.f));
    }
    // the outline is collected by the first build only
    segment_point_cursor cursor{extension.surface_points.data(),
                                extension.surface_points.data() + extension.surface_points.size()};
    // The sweeps of all arms share one cursor, so that the points of each arm follow those of the
    // one before. Null leaves the stored outline untouched in later builds.
    segment_point_cursor* collecting = extension.surface_ready ? nullptr : &cursor;
    bool collected = false;

    gfx::vertex_array surface;
    if (material_1 != null_material_handle || material_2 != null_material_handle)
    {
        // Forced to two sections, since the arms below are always swept as transitions.
        SurfaceProfile(surface, true);
    }
    if (material_2 != null_material_handle)
    {
        gfx::vertex_array left, right;
        SideProfiles(left, right, surface, true);
        if (bed_height >= 0.f || bed_width != 0.f)
        {
            float const length = MaterialTextureLength(material_2);
            for (auto const* arm : arms)
            {
                gfx::vertex_array vertices;
                arm->RenderLoft(vertices, render_origin, right, true, length, 1.f, 0, 0, 0.f, 0.f, collecting);
                geometry_2.push_back(insert_chunk(vertices, Bank, triangle_strip));
            }
            collected = collecting != nullptr;
        }
    }
    if (collected)
    {
        extension.surface_ready = true;
    }
    // without sidewalks there is no outline, and so no central surface
    if (material_1 == null_material_handle || !extension.surface_ready || !extension.segments[0])
    {
        return;
    }
    auto const& middle = *extension.segments[0];
    glm::vec3 const centre{middle.PointAt(0.5) - render_origin};
    glm::dvec3 const heading = middle.control_out() - middle.start_point();
    // Turns the texture so that v runs along segment 0. A heading along +z gives angle 0; one
    // along +x gives minus a quarter turn, and v then grows with x.
    float const angle = static_cast<float>(std::atan2(-heading.x, heading.z));
    float const across = MaterialTextureLength(material_1);
    float const along = across * texture_aspect_1;
    glm::vec3 const up{0.f, 1.f, 0.f};
    auto outline_vertex = [&](glm::vec3 const& Point)
    {
        float const x = across != 0.f ? (Point.x - centre.x) / across : 0.f;
        float const z = along != 0.f ? (Point.z - centre.z) / along : 0.f;
        return gfx::basic_vertex{
            Point,
            up,
            {x * std::cos(angle) + z * std::sin(angle) + 0.5f, z * std::cos(angle) - x * std::sin(angle) + 0.5f}};
    };
    auto const& outline = extension.surface_points;
    // The fan holds the centre, the first outline point, and then the outline from its last point
    // back to the first, so the first point comes twice and closes the ring. An outline of 27
    // points gives 29 vertices and 27 triangles.
    gfx::vertex_array fan;
    fan.reserve(outline.size() + 2);
    fan.emplace_back(centre, up, glm::vec2(0.5f));
    fan.push_back(outline_vertex(outline.front()));
    for (auto point = outline.rbegin(); point != outline.rend(); ++point)
    {
        fan.push_back(outline_vertex(*point));
    }
    geometry_1.push_back(insert_chunk(fan, Bank, triangle_fan));
}

// Creates the chunks of a plain track or turntable, or refills them when the bank is 0. Switches
// are only created here; their blades are refilled by replace_blade_geometry.
void TTrack::build_rail_geometry(gfx::geometry_handle Bank)
{
    bool const create = Bank.bank != 0;
    if (type == track_switch)
    {
        if (create)
        {
            build_switch_geometry(Bank);
        }
        return;
    }
    if ((type != track_normal && type != track_turntable) || !segment)
    {
        return;
    }
    gfx::vertex_array a, b;
    RailProfiles(a, b);
    bool const transition = geometry_flags > 0;
    if (material_2 != null_material_handle)
    {
        gfx::vertex_array profile;
        BallastProfile(profile, prev_track, next_track);
        gfx::vertex_array vertices;
        segment->RenderLoft(vertices, render_origin, profile, transition, MaterialTextureLength(material_2));
        // Creation needs an empty list and refilling a filled one, so a repeated creation adds no
        // second bed and a refill before creation does nothing.
        if (create && geometry_2.empty())
        {
            geometry_2.push_back(insert_chunk(vertices, Bank, triangle_strip));
        }
        else if (!create && !geometry_2.empty())
        {
            replace_chunk(vertices, geometry_2[0]);
        }
    }
    if (material_1 != null_material_handle)
    {
        float const length = MaterialTextureLength(material_1);
        gfx::vertex_array rail_a, rail_b;
        segment->RenderLoft(rail_a, render_origin, a, transition, length);
        segment->RenderLoft(rail_b, render_origin, b, transition, length);
        // The two rails are kept in this order, since refilling addresses them as chunks 0 and 1.
        if (create && geometry_1.empty())
        {
            geometry_1.push_back(insert_chunk(rail_a, Bank, triangle_strip));
            geometry_1.push_back(insert_chunk(rail_b, Bank, triangle_strip));
        }
        else if (!create && geometry_1.size() >= 2)
        {
            replace_chunk(rail_a, geometry_1[0]);
            replace_chunk(rail_b, geometry_1[1]);
        }
    }
}

namespace
{

// How far along a switch branch its blades reach (n) and where they are halfway (h), in steps.
std::pair<int, int> blade_steps(TSegment const& Segment)
{
    // A segment without stored parameters counts as one step. With 10 steps the reach is 7 and the
    // half is 3; with a single step they are 1 and 0, which leaves no blade part.
    int const steps = Segment.parameters().empty() ? 1 : Segment.step_count();
    int const reach = static_cast<int>(std::ceil(0.65 * steps));
    return {reach, reach / 2};
}

} // namespace

// Builds the movable rail of one branch for the current blade offsets, for both the first build
// and every refill. The callers must have checked that the extension and both segments exist.
gfx::vertex_array TTrack::switch_blade_chunk(int Branch, gfx::vertex_array const& A, gfx::vertex_array const& B,
                                             gfx::vertex_array const& BladeA, gfx::vertex_array const& BladeB) const
{
    auto const& extension = *switch_extension;
    auto const& segment_of_branch = *extension.segments[static_cast<std::size_t>(Branch)];
    // the moving rail of each branch is on the side its blade closes against
    bool const first_side = extension.right_hand == (Branch == 0);
    // A is the rail on the positive side and B the one on the negative side. On a right-hand
    // switch branch 0 moves A and branch 1 moves B; on a left-hand one it is the other way round.
    auto const& rail = first_side ? A : B;
    auto const& blade = first_side ? BladeA : BladeB;
    float offset = 0.f;
    // The two offsets are counted from opposite ends: branch 0 is at rest with blade_offset_2 at
    // 0, branch 1 with blade_offset_1 at 0.1. On a right-hand switch a blade_offset_1 of 0.03
    // shifts branch 1 by -0.07; a left-hand switch mirrors the sign.
    if (Branch == 0)
    {
        offset = extension.right_hand ? extension.blade_offset_2 : -extension.blade_offset_2;
    }
    else
    {
        offset = extension.right_hand ? extension.blade_offset_1 - 0.1f : 0.1f - extension.blade_offset_1;
    }
    float const length = MaterialTextureLength(Branch == 0 ? material_1 : material_2);
    auto const [reach, half] = blade_steps(segment_of_branch);
    gfx::vertex_array vertices;
    // an empty range of steps would be taken for the whole segment
    if (half > 0)
    {
        segment_of_branch.RenderLoft(vertices, render_origin, blade, true, length, 1.f, 0, half, offset, offset / 2.f);
    }
    // Continues in the same vertices from the step and shift where the blade ended, so the rail
    // has no kink there. A shift of -0.07 falls to -0.035 at half and to 0 at reach, where the
    // fixed rail begins.
    segment_of_branch.RenderLoft(vertices, render_origin, rail, false, length, 1.f, half, reach, offset / 2.f, 0.f);
    return vertices;
}

// Makes three chunks per branch: the moving part, the rest of the same rail, and the opposite
// rail. Branch 0 goes to geometry_1 with material_1, branch 1 to geometry_2 with material_2. The
// moving part has to stay first, because replace_blade_geometry refills the front chunk.
void TTrack::build_switch_geometry(gfx::geometry_handle Bank)
{
    if (!switch_extension || !switch_extension->segments[0] || !switch_extension->segments[1])
    {
        return;
    }
    auto& extension = *switch_extension;
    if ((material_1 != null_material_handle || material_2 != null_material_handle) && geometry_1.empty() &&
        geometry_2.empty())
    {
        gfx::vertex_array a, b, blade_a, blade_b;
        RailProfiles(a, b);
        BladeProfiles(blade_a, blade_b);
        for (int branch = 0; branch < 2; ++branch)
        {
            auto const material = branch == 0 ? material_1 : material_2;
            if (material == null_material_handle)
            {
                continue;
            }
            auto& chunks = branch == 0 ? geometry_1 : geometry_2;
            auto const& branch_segment = *extension.segments[static_cast<std::size_t>(branch)];
            bool const first_side = extension.right_hand == (branch == 0);
            float const length = MaterialTextureLength(material);
            auto const reach = blade_steps(branch_segment).first;

            auto moving = switch_blade_chunk(branch, a, b, blade_a, blade_b);
            chunks.push_back(insert_chunk(moving, Bank, triangle_strip));
            gfx::vertex_array fixed;
            // The rest of the rail beyond the blade's reach does not depend on the offsets. Being
            // a chunk of its own, it need not be rebuilt when the blades move.
            branch_segment.RenderLoft(fixed, render_origin, first_side ? a : b, false, length, 1.f, reach, 0);
            chunks.push_back(insert_chunk(fixed, Bank, triangle_strip));
            gfx::vertex_array outer;
            branch_segment.RenderLoft(outer, render_origin, first_side ? b : a, false, length);
            chunks.push_back(insert_chunk(outer, Bank, triangle_strip));
        }
    }
    // Tested apart from the rails, so the bed can be added to a switch whose rails already exist.
    // A chunk number other than 0 means that the bed is there.
    if (Global.createswitchtrackbeds && extension.trackbed_geometry.chunk == 0)
    {
        gfx::vertex_array bed;
        BuildSwitchBed(bed);
        extension.trackbed_geometry = insert_chunk(bed, Bank, triangle_strip);
    }
}

// Refills just the moving chunk of each branch after the blade offsets have changed. The step
// ranges depend on the segment and not on the offsets, so the new vertices cover the same stretch
// as the old ones.
void TTrack::replace_blade_geometry()
{
    if (current_renderer == nullptr || type != track_switch || !switch_extension || !switch_extension->segments[0] ||
        !switch_extension->segments[1])
    {
        return;
    }
    gfx::vertex_array a, b, blade_a, blade_b;
    RailProfiles(a, b);
    BladeProfiles(blade_a, blade_b);
    for (int branch = 0; branch < 2; ++branch)
    {
        // Empty when the branch has no material or has not been built yet; there is then nothing
        // to refill.
        auto const& chunks = branch == 0 ? geometry_1 : geometry_2;
        if (chunks.empty())
        {
            continue;
        }
        auto moving = switch_blade_chunk(branch, a, b, blade_a, blade_b);
        replace_chunk(moving, chunks.front());
    }
}
