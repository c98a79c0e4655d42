/*
 * Divides the world into a square grid of sections, made on demand, each holding a smaller grid of
 * cells that list raw pointers to the objects placed in them. An insertion finds the home cell
 * from the object's center, adds the pointer, then widens the cell's radius and, from it, the
 * section's. Radius searches run the other way: sections near the point, then cells whose radius
 * reaches it, then the objects, which are questioned through the hooks in kind_hooks. A search
 * whose essential hook is not installed ends early without a result. Erasing does not shrink the
 * radii, so they are upper bounds, and radius searches share one result list and must not be
 * nested.
 */
#include "scene/region.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>

#include <glm/geometric.hpp>

#include "application/command.h"
#include "application/command_queue.h"
#include "audio/sound_hooks.h"
#include "audio/sound_source.h"
#include "core/globals.h"
#include "core/log.h"
#include "core/utilities.h"
#include "gfx/renderer.h"
#include "scene/kind_hooks.h"

namespace simulation
{

// Owns the region; it is null until one is made and assigned here.
std::unique_ptr<scene::region> Region;

} // namespace simulation

namespace scene
{

namespace
{

// A grid index, unclamped, in double precision so that far-off or broken coordinates cannot overflow an integer;
// not a number counts as the lowest index.
double grid_index(double Scaled)
{
    // The value stays a double here: converting a huge, infinite or NaN value to int would be
    // undefined, so the conversion waits until after clamping.
    double const index = std::floor(Scaled);
    return std::isnan(index) ? 0.0 : index;
}

// The section index along one axis: floor(coordinate / 1000 + 250).
double section_index(double Coordinate)
{
    // A coordinate of 1234.5 gives 1.2345 + 250 and so index 251, and -0.5 gives 249. Points
    // beyond the grid give indices below 0 or above 499, which the caller has to clamp or reject.
    return grid_index(Coordinate / region::section_size + 0.5 * region::sections_per_side);
}

int clamped_index(double Index, int Count)
{
    // The clamp comes before the cast, so the cast sees a value from 0 to Count - 1: with 500
    // sections, index 700 becomes 499 and -3 becomes 0. The index must not be NaN, which
    // grid_index sees to.
    return static_cast<int>(std::clamp(Index, 0.0, static_cast<double>(Count - 1)));
}

template <typename Item>
void erase_all(std::vector<Item*>& List, Item* Object)
{
    // Removes every occurrence and keeps the order of the rest; an object that is not in the list
    // leaves it unchanged.
    List.erase(std::remove(List.begin(), List.end(), Object), List.end());
}

// The squared distance in single precision, as the searches compare it.
float squared_distance(glm::dvec3 const& From, glm::dvec3 const& To)
{
    // The subtraction is done in double precision and only the difference is narrowed, so two
    // close points far from the origin keep their distance.
    glm::vec3 const offset{To - From};
    return glm::dot(offset, offset);
}

// Whether the cell's radius plus the reach holds the point: Inclusive takes the boundary in.
bool cell_reaches(cell const& Cell, glm::dvec3 const& Point, double Reach, bool Inclusive)
{
    // Comparing squares saves a root. With a cell radius of 200 and a reach of 2000, a cell center
    // 2200 away counts only when Inclusive is set. The height of the point counts too, as the
    // offset has all three axes.
    double const range = static_cast<double>(Cell.area.radius) + Reach;
    glm::dvec3 const offset = Cell.area.center - Point;
    double const squared = glm::dot(offset, offset);
    return Inclusive ? squared <= range * range : squared < range * range;
}

// The first piece other than the skipped one in the list that gives an end code at the point.
template <typename Piece, typename Answer>
end_hit<Piece> first_end_at(std::vector<Piece*> const& Pieces, Piece const* Skip, glm::dvec3 const& Point,
                            Answer End_at_point)
{
    // Pieces are asked in the order of the list, and the first one with an end at the point wins.
    // A negative answer means that the piece has no end there.
    for (auto* piece : Pieces)
    {
        if (piece == Skip)
        {
            continue;
        }
        if (int const end = End_at_point(*piece, Point); end >= 0)
        {
            return {end, piece};
        }
    }
    return {};
}

// Comparing with the last entry is enough because all ends of one piece are registered in a single
// run, with no other piece in between. Registering the same piece again after another would list
// it twice.
template <typename Item>
void register_end(std::vector<Item*>& List, Item* Object)
{
    // a piece with both ends in the cell comes twice in a row and is listed once
    if (List.empty() || List.back() != Object)
    {
        List.push_back(Object);
    }
}

} // namespace

// --- cell ---------------------------------------------------------------------------------------------------------

void cell::insert_instance(TAnimModel* Instance, basic_node& Node, instance_flags Flags)
{
    // The flag makes section::create_geometry visit this cell. An instance that is both opaque and
    // translucent goes into both lists, and one that is neither is listed nowhere but still widens
    // the cell.
    has_content = true;
    if (Flags.translucent())
    {
        instances_translucent.push_back(Instance);
    }
    if (Flags.opaque())
    {
        instances_opaque.push_back(Instance);
    }
    enclose_area(Node);
}

void cell::insert_launcher(TEventLauncher* Launcher, basic_node& Node)
{
    has_content = true;
    eventlaunchers.push_back(Launcher);
    enclose_area(Node);
}

void cell::insert_memcell(TMemCell* Memcell)
{
    // A memory cell leaves the radius as it is, so it does not make radius searches reach this
    // cell from farther away.
    has_content = true;
    memorycells.push_back(Memcell);
}

void cell::insert_sound(sound_source* Sound)
{
    // The radius is not widened for a sound. Whether region::update_sounds reaches it depends on
    // the distance to the cell's center and on the radius that other content gave the cell.
    has_content = true;
    sounds.push_back(Sound);
}

void cell::insert_path(TTrack* Track, basic_node& Node)
{
    has_content = true;
    paths.push_back(Track);
    // The margin makes the cell reach past the track itself. A track center 100 from the cell's
    // center with a node radius of 50 needs 150 plus the margin.
    double const reach = glm::distance(area.center, Node.area.center) + Node.radius() + region::track_margin;
    area.radius = std::max(area.radius, static_cast<float>(reach));
}

void cell::insert_traction(TTraction* Wire, basic_node& Node)
{
    has_content = true;
    traction.push_back(Wire);
    enclose_area(Node);
}

void cell::register_path_end(TTrack* Track)
{
    register_end(path_ends, Track);
}

void cell::register_traction_end(TTraction* Wire)
{
    register_end(traction_ends, Wire);
}

// The flags must be those given at insertion: a list that they leave out is not searched and would
// keep the pointer. The cell's radius is not reduced.
void cell::erase_instance(TAnimModel* Instance, instance_flags Flags)
{
    if (Flags.translucent())
    {
        erase_all(instances_translucent, Instance);
    }
    if (Flags.opaque())
    {
        erase_all(instances_opaque, Instance);
    }
}

void cell::erase_memcell(TMemCell* Memcell)
{
    erase_all(memorycells, Memcell);
}

// Distance to the node's center plus the node's radius bounds every point of the node, also when
// it sticks out of the cell's square. The radius only grows, so earlier content stays enclosed.
void cell::enclose_area(basic_node& Node)
{
    double const reach = glm::distance(area.center, Node.area.center) + Node.radius();
    area.radius = std::max(area.radius, static_cast<float>(reach));
}

// Returns true, without taking the track, as long as the cell's geometry has not been created.
// After that the first track becomes the head of the chain and later ones are appended to it
// through the hook.
bool cell::add_animated_track(TTrack* Track)
{
    if (!geometry_created)
    {
        return true;
    }
    if (animation_chain == nullptr)
    {
        animation_chain = Track;
    }
    else if (auto const append = kind_hooks::installed().append_animated_track)
    {
        append(*animation_chain, *Track);
    }
    return false;
}

void cell::update_animated_tracks(int Frame)
{
    // The frame number lets several calls in one frame advance the chain only once.
    if (animation_chain != nullptr && Frame != animation_frame)
    {
        if (auto const advance = kind_hooks::installed().advance_animated_tracks)
        {
            // The hook returns the new head, since the old one may have finished its movement and
            // left the chain; null ends the animation.
            animation_chain = advance(*animation_chain);
        }
    }
    // Recorded even when the chain is empty, so a track added later in the same frame first moves
    // when a different frame number arrives.
    animation_frame = Frame;
}

// --- section ------------------------------------------------------------------------------------------------------

cell& section::cell_at(glm::dvec3 const& Point, glm::ivec2 Offset)
{
    // The lower edges of the section, from which the cells are counted. In a section centered on x
    // = 1500 the left edge is 1000, so a point at x = 1620 lies 620 / 250 = 2.48 cells in, which
    // is column 2. Points outside the section end up in its border cells.
    double const left = area.center.x - 0.5 * cells_per_side * cell_size;
    double const top = area.center.z - 0.5 * cells_per_side * cell_size;
    // the offset is added in double precision too, so that no sum can overflow
    int const x = clamped_index(grid_index((Point.x - left) / cell_size) + Offset.x, cells_per_side);
    // Offset.y shifts along z, as the grid lies in the x-z plane.
    int const z = clamped_index(grid_index((Point.z - top) / cell_size) + Offset.y, cells_per_side);
    // Cells are stored row by row along z; region::section_at gives them their centers in the same
    // layout, so both must change together.
    return cells[z * cells_per_side + x];
}

void section::create_geometry()
{
    // Geometry is built once. Shapes or lines added to the section after the first call are not
    // picked up by a later one.
    if (geometry_created)
    {
        return;
    }
    geometry_created = true;
    // A bank that was already assigned is kept, and a new one is requested only when there is a
    // renderer.
    if (geometry_bank == gfx::null_handle && current_renderer)
    {
        geometry_bank = current_renderer->create_geometry_bank();
    }
    auto const& installed = kind_hooks::installed();
    for (auto& shape : shapes)
    {
        shape.create_geometry(geometry_bank);
    }
    for (auto& cell : cells)
    {
        // Skipped cells also keep geometry_created unset, so add_animated_track goes on returning
        // true for them.
        if (!cell.has_content)
        {
            continue;
        }
        for (auto& shape : cell.shapes_opaque)
        {
            shape.create_geometry(geometry_bank);
        }
        for (auto& shape : cell.shapes_translucent)
        {
            shape.create_geometry(geometry_bank);
        }
        if (installed.build_track_geometry != nullptr)
        {
            for (auto* track : cell.paths)
            {
                installed.build_track_geometry(*track, geometry_bank);
            }
        }
        if (installed.build_traction_geometry != nullptr)
        {
            for (auto* wire : cell.traction)
            {
                installed.build_traction_geometry(*wire, geometry_bank);
            }
        }
        for (auto& lines : cell.lines)
        {
            lines.create_geometry(geometry_bank);
        }
        if (installed.track_materials != nullptr)
        {
            // tracks that share materials are drawn one after another
            auto const materials = installed.track_materials;
            // The stable sort keeps tracks with equal materials in their order of insertion. It
            // changes the order of paths only, not that of path_ends, on which the end searches
            // depend.
            std::stable_sort(cell.paths.begin(), cell.paths.end(),
                             [materials](TTrack const* Left, TTrack const* Right)
                             { return materials(*Left) < materials(*Right); });
        }
        // Set after everything in the cell is built, because from here on add_animated_track
        // accepts tracks.
        cell.geometry_created = true;
    }
}

// Looks in the cell under the point and its eight neighbours, but not across the section's border.
// At a border the clamped index visits the same cell again, which changes nothing because only a
// strictly smaller distance replaces the best. Without a track to be found all three coordinates
// are NaN, so test the result with isnan, not with ==.
glm::vec3 section::nearest_track_point(glm::dvec3 const& Point)
{
    float const none = std::numeric_limits<float>::quiet_NaN();
    glm::vec3 best{none};
    auto const nearest_point = kind_hooks::installed().nearest_track_point;
    if (nearest_point == nullptr)
    {
        return best;
    }
    float best_distance = std::numeric_limits<float>::max();
    for (int dx = -1; dx <= 1; ++dx)
    {
        for (int dz = -1; dz <= 1; ++dz)
        {
            // cell_at keeps the shifted indices inside the section
            auto const& searched = cell_at(Point, {dx, dz});
            glm::vec3 found{none};
            float found_distance = std::numeric_limits<float>::max();
            for (auto const* track : searched.paths)
            {
                glm::vec3 const candidate = nearest_point(*track, Point);
                // A candidate that is NaN yields a NaN distance, which fails the comparison below,
                // so a track without a nearest point is passed over.
                float const distance = squared_distance(Point, glm::dvec3(candidate));
                if (distance < found_distance)
                {
                    found_distance = distance;
                    found = candidate;
                }
            }
            // a NaN distance never compares smaller
            if (found_distance < best_distance)
            {
                best_distance = found_distance;
                best = found;
            }
        }
    }
    return best;
}

// Handles are added by the hook for each track of the section; the list is not cleared here first.
void section::collect_switch_geometry(std::vector<gfx::geometry_handle>& Geometry) const
{
    auto const collect = kind_hooks::installed().collect_switch_geometry;
    if (collect == nullptr)
    {
        return;
    }
    for (auto const& cell : cells)
    {
        for (auto const* track : cell.paths)
        {
            collect(*track, Geometry);
        }
    }
}

// --- region -------------------------------------------------------------------------------------------------------

region::region()
{
    // Counts the regions made during the run, starting at 1, so a new region can be told from an
    // earlier one even if it lies at the same address.
    static std::uint64_t made = 0;
    m_serial = ++made;
}

region::~region() = default;

bool region::contains(glm::dvec3 const& Point)
{
    // Only x and z count, and points exactly on the border are outside. On the upper border the
    // index would already be 500, one past the table. A NaN coordinate fails the comparisons and
    // is outside as well.
    return Point.x > -half_extent && Point.x < half_extent && Point.z > -half_extent && Point.z < half_extent;
}

// Makes the section if it does not exist yet, so a mere lookup can allocate; existing_cell is the
// lookup that does not. A point outside the region gets the nearest border section, which is why
// callers check contains first. The reference stays valid when more sections are made, as each is
// allocated on its own.
section& region::section_at(glm::dvec3 const& Point)
{
    int const x = clamped_index(section_index(Point.x), sections_per_side);
    int const z = clamped_index(section_index(Point.z), sections_per_side);
    if (m_sections.empty())
    {
        // The table of 500 by 500 null pointers is allocated on first use. Until then m_sections
        // is empty, and functions that index it directly have to test for that.
        m_sections.resize(sections_per_side * sections_per_side);
    }
    auto& slot = m_sections[x + z * sections_per_side];
    if (slot == nullptr)
    {
        // m_made owns the section while the table keeps a plain pointer to it. The slot number is
        // recorded so that made_sections can find it without scanning the table.
        slot = m_made.emplace_back(std::make_unique<section>()).get();
        m_made_slots.push_back(x + z * sections_per_side);
        // Index 251 gives 251 * 1000 - 250000 + 500 = 1500, the middle of the stretch from 1000 to
        // 2000 that section_index maps to 251.
        slot->area.center = {x * section_size - half_extent + 0.5 * section_size, 0.0,
                             z * section_size - half_extent + 0.5 * section_size};
        for (int gz = 0; gz < section::cells_per_side; ++gz)
        {
            for (int gx = 0; gx < section::cells_per_side; ++gx)
            {
                double const first = 0.5 * section::cell_size - 0.5 * section_size; // -375
                // For a section centered on 1500 the cell centers along an axis are 1125, 1375,
                // 1625 and 1875.
                slot->cells[gz * section::cells_per_side + gx].area.center = {
                    slot->area.center.x + first + gx * section::cell_size, 0.0,
                    slot->area.center.z + first + gz * section::cell_size};
            }
        }
    }
    return *slot;
}

std::vector<std::pair<int, section*>> region::made_sections() const
{
    // from the few made ones rather than from the whole table
    std::vector<std::pair<int, section*>> made;
    made.reserve(m_made_slots.size());
    for (int const slot : m_made_slots)
    {
        made.emplace_back(slot, m_sections[slot]);
    }
    // The slots were recorded in the order of making; sorting by number makes the result
    // independent of that order. Each slot occurs once, so there are no ties.
    std::sort(made.begin(), made.end(), [](auto const& Left, auto const& Right) { return Left.first < Right.first; });
    return made;
}

// The result refers to a member list that the next call clears. Code looping over it must not
// start another radius search, not even indirectly through a visitor or a hook.
std::vector<section*> const& region::sections_in_radius(glm::dvec3 const& Point, float Radius)
{
    m_query_result.clear();
    // NaN is turned away here because it would survive the clamping below and make the conversion
    // to int undefined. An infinite radius is accepted and covers the whole table.
    if (m_sections.empty() || !std::isfinite(Point.x) || !std::isfinite(Point.z) || std::isnan(Radius))
    {
        return m_query_result;
    }
    // the reach in whole sections, in single precision
    double const reach = std::ceil(Radius / static_cast<float>(section_size));
    double const x = section_index(Point.x);
    double const z = section_index(Point.z);
    // the rows and columns of the square of reach that exist; bounded here rather than skipped one by one
    int const last = sections_per_side - 1;
    // The lower bound may become 500 and the upper bound -1, both just outside the table, so that
    // a square lying wholly beyond the grid gives an empty loop. Index 600 with a reach of 3 runs
    // from 500 to 499, that is, not at all.
    auto const first_of = [&](double Index) { return static_cast<int>(std::clamp(Index - reach, 0.0, last + 1.0)); };
    auto const last_of = [&](double Index) { return static_cast<int>(std::clamp(Index + reach, -1.0, double(last))); };
    for (int iz = first_of(z); iz <= last_of(z); ++iz)
    {
        for (int ix = first_of(x); ix <= last_of(x); ++ix)
        {
            // Only the square of reach is examined: a radius of 1250 rounds up to 2 and gives 5 by
            // 5 sections, and a radius of 0 leaves just the section under the point. A section
            // farther off is not considered, however large its own radius.
            section* candidate = m_sections[ix + iz * sections_per_side];
            if (candidate == nullptr)
            {
                continue;
            }
            // Section centers have height 0, so the height of the point adds to the distance.
            double const range = static_cast<double>(candidate->area.radius) + Radius;
            glm::dvec3 const offset = candidate->area.center - Point;
            if (range * range >= glm::dot(offset, offset))
            {
                m_query_result.push_back(candidate);
            }
        }
    }
    return m_query_result;
}

// Section is written only when the point lies in the region; otherwise the result is null and
// Section stays as it was.
cell* region::cell_for(glm::dvec3 const& Point, section*& Section)
{
    if (!contains(Point))
    {
        return nullptr;
    }
    Section = &section_at(Point);
    return &Section->cell_at(Point);
}

void region::enclose_cell(section& Section, cell const& Cell)
{
    // A corner cell lies about 530 from its section's center, so with a cell radius of 200 the
    // section must reach about 730.
    double const reach = glm::distance(Section.area.center, Cell.area.center) + Cell.area.radius;
    Section.area.radius = std::max(Section.area.radius, static_cast<float>(reach));
}

template <typename Insertion>
cell* region::place(glm::dvec3 const& Point, Insertion Insert)
{
    section* target = nullptr;
    cell* home = cell_for(Point, target);
    if (home != nullptr)
    {
        Insert(*home);
        // This has to follow the insertion, which may have widened the cell. In the reverse order
        // the section would keep too small a radius, and searches would drop it before looking at
        // the cell.
        enclose_cell(*target, *home);
    }
    return home;
}

// Each end is listed in the cell that holds it, which may differ from the piece's home cell. This
// neither marks the cell as having content nor widens any radius, and ends outside the region are
// left out.
template <typename Registration>
void region::register_ends(std::span<glm::dvec3 const> Ends, Registration Register)
{
    for (auto const& end : Ends)
    {
        section* target = nullptr;
        if (auto* end_cell = cell_for(end, target))
        {
            Register(*end_cell);
        }
    }
}

// An instance whose center lies outside the region is silently not placed.
void region::insert(TAnimModel* Instance, basic_node& Node, instance_flags Flags)
{
    place(Node.area.center, [&](cell& Cell) { Cell.insert_instance(Instance, Node, Flags); });
}

void region::insert(TEventLauncher* Launcher, basic_node& Node)
{
    place(Node.area.center, [&](cell& Cell) { Cell.insert_launcher(Launcher, Node); });
}

void region::insert(TMemCell* Memcell, basic_node& Node)
{
    place(Node.area.center, [&](cell& Cell) { Cell.insert_memcell(Memcell); });
}

void region::insert(sound_source* Sound)
{
    // A sound has no node here, so its own location at this moment decides the cell.
    place(Sound->location(), [&](cell& Cell) { Cell.insert_sound(Sound); });
}

// The result is null when the track's center lies outside the region, although ends that lie
// inside are registered even then.
cell* region::insert(TTrack* Track, basic_node& Node, std::span<glm::dvec3 const> Ends)
{
    cell* home = place(Node.area.center, [&](cell& Cell) { Cell.insert_path(Track, Node); });
    register_ends(Ends, [&](cell& Cell) { Cell.register_path_end(Track); });
    return home;
}

cell* region::insert(TTraction* Wire, basic_node& Node, std::span<glm::dvec3 const> Ends)
{
    cell* home = place(Node.area.center, [&](cell& Cell) { Cell.insert_traction(Wire, Node); });
    register_ends(Ends, [&](cell& Cell) { Cell.register_traction_end(Wire); });
    return home;
}

// Finds a cell without making its section, so that erasing something that was never placed
// allocates nothing.
cell* region::existing_cell(glm::dvec3 const& Point) const
{
    if (m_sections.empty() || !contains(Point))
    {
        return nullptr;
    }
    // Must use the same index formula as section_at, or objects would be looked for in another
    // section than the one they were put in.
    auto* slot = m_sections[clamped_index(section_index(Point.x), sections_per_side) +
                            clamped_index(section_index(Point.z), sections_per_side) * sections_per_side];
    return slot != nullptr ? &slot->cell_at(Point) : nullptr;
}

// Visits whole cells: Reach is measured to the cell's enclosing radius, so a visitor also gets
// objects that lie farther away and must check distances itself where they matter. The visitor
// must not start another radius search, which would overwrite the list being walked.
template <typename Visit>
void region::for_cells_within(glm::dvec3 const& Point, float Reach, Visit Visit_cell)
{
    for (auto* section : sections_in_radius(Point, Reach))
    {
        for (auto& cell : section->cells)
        {
            if (cell_reaches(cell, Point, Reach, false))
            {
                Visit_cell(cell);
            }
        }
    }
}

void region::erase(TAnimModel* Instance, basic_node const& Node, instance_flags Flags)
{
    // The node's center must still be the one it had at insertion. If it has moved into another
    // cell, that cell is searched and the pointer stays in the old one.
    if (auto* cell = existing_cell(Node.area.center))
    {
        cell->erase_instance(Instance, Flags);
    }
}

void region::erase(TMemCell* Memcell, basic_node const& Node)
{
    if (auto* cell = existing_cell(Node.area.center))
    {
        cell->erase_memcell(Memcell);
    }
}

end_hit<TTrack> region::find_path_end(glm::dvec3 const& Point, TTrack const* Skip)
{
    auto const end_at_point = kind_hooks::installed().track_end_at_point;
    if (!contains(Point) || end_at_point == nullptr)
    {
        return {};
    }
    // Ends are registered by their own position, so the one cell that holds the point is enough.
    // The section is made if it does not exist yet.
    return first_end_at(section_at(Point).cell_at(Point).path_ends, Skip, Point, end_at_point);
}

end_hit<TTraction> region::find_traction_end(glm::dvec3 const& Point, TTraction const* Skip)
{
    auto const end_at_point = kind_hooks::installed().traction_end_at_point;
    if (!contains(Point) || end_at_point == nullptr)
    {
        return {};
    }
    return first_end_at(section_at(Point).cell_at(Point).traction_ends, Skip, Point, end_at_point);
}

// Considers only wires with an end registered in the section under the point, as the search radius
// is 0. The distance is measured to a wire's center, and a wire qualifies only if the end picked
// through Flip is fed.
end_hit<TTraction> region::nearest_traction_end(glm::dvec3 const& Point, TTraction const& Wire, int Flip)
{
    auto const view_of = kind_hooks::installed().wire;
    if (view_of == nullptr)
    {
        return {};
    }
    wire_view const wire = view_of(Wire);
    end_hit<TTraction> best;
    float best_distance = std::numeric_limits<float>::max();
    // strictly smaller replaces everywhere, so that one walk in order keeps the first of equals within a cell,
    // across the cells and across the sections alike
    for (auto* section : sections_in_radius(Point, 0.f))
    {
        for (auto& cell : section->cells)
        {
            if (cell.traction_ends.empty() || !cell_reaches(cell, Point, 0.0, true))
            {
                continue;
            }
            for (auto* candidate : cell.traction_ends)
            {
                // The wire itself and its direct neighbours are left out, so the result is a
                // separate piece of the same traction section.
                if (candidate == &Wire || candidate == wire.neighbours[0] || candidate == wire.neighbours[1])
                {
                    continue;
                }
                wire_view const other = view_of(*candidate);
                if (other.section != wire.section)
                {
                    continue;
                }
                // With Flip 0, a wire running the same way gives end 1 and one running the
                // opposite way gives end 0; Flip 1 swaps them. Any other Flip gives a number
                // outside 0 and 1, which the next test rejects before fed is indexed.
                int const end = Flip ^ (glm::dot(other.direction, wire.direction) >= 0.0 ? 1 : 0);
                if (end < 0 || end > 1 || !other.fed[end])
                {
                    continue;
                }
                if (float const distance = squared_distance(Point, other.center); distance < best_distance)
                {
                    best_distance = distance;
                    best = {end, candidate};
                }
            }
        }
    }
    return best;
}

// Vehicles are found through the tracks they occupy, so one counts only if a cell holding its
// track is reached. The best hit is kept per cell, then per section, then overall. Of equally near
// vehicles in one cell the last wins, but between cells and sections the first one visited stays,
// as those comparisons are strict.
vehicle_hit region::find_vehicle(glm::dvec3 const& Point, float Radius, bool OwnDriverOnly, bool ToEnds)
{
    auto const& installed = kind_hooks::installed();
    if (installed.track_occupants == nullptr)
    {
        return {};
    }
    float const squared_radius = Radius * Radius;
    vehicle_hit best;
    for (auto* section : sections_in_radius(Point, Radius))
    {
        vehicle_hit section_best;
        for (auto& cell : section->cells)
        {
            if (!cell_reaches(cell, Point, Radius, true))
            {
                continue;
            }
            vehicle_hit cell_best;
            for (auto const* track : cell.paths)
            {
                auto const* occupants = installed.track_occupants(*track);
                if (occupants == nullptr)
                {
                    continue;
                }
                for (auto* vehicle : *occupants)
                {
                    // Without the hook no vehicle can be shown to have its own driver, so all are
                    // passed over when one is demanded.
                    if (OwnDriverOnly &&
                        (installed.vehicle_has_own_driver == nullptr || !installed.vehicle_has_own_driver(*vehicle)))
                    {
                        continue;
                    }
                    float distance = 0.f;
                    // Without the hook for the ends the vehicle's position is used instead.
                    if (ToEnds && installed.vehicle_ends != nullptr)
                    {
                        auto const ends = installed.vehicle_ends(*vehicle);
                        distance = std::min(squared_distance(Point, ends[0]), squared_distance(Point, ends[1]));
                    }
                    else
                    {
                        distance = squared_distance(Point, audio::frame_of(*vehicle).position);
                    }
                    // at most: of equal distances the last one found wins
                    if (distance <= squared_radius && distance <= cell_best.distance)
                    {
                        cell_best = {distance, vehicle};
                    }
                }
            }
            if (cell_best.vehicle != nullptr && cell_best.distance < section_best.distance)
            {
                section_best = cell_best;
            }
        }
        if (section_best.vehicle != nullptr && section_best.distance < best.distance)
        {
            best = section_best;
        }
    }
    return best;
}

void region::radio_stop(glm::dvec3 const& Point)
{
    constexpr float reach = 2000.f;
    auto const stop = kind_hooks::installed().radio_stop_vehicles;
    if (stop == nullptr)
    {
        return;
    }
    // The hook receives the track but not the point, so every track of a reached cell is stopped:
    // a cell of radius 200 whose center is 2150 away is still included as a whole, even its tracks
    // beyond 2000.
    for_cells_within(Point, reach,
                     [&](cell& Cell)
                     {
                         for (auto* track : Cell.paths)
                         {
                             stop(*track);
                         }
                     });
}

void region::find_traction_for_pantograph(TDynamicObject& Vehicle, int Pantograph)
{
    constexpr float reach = 125.f;
    // how much higher a wire at the side reach counts than one right above the head
    constexpr double side_rise = 0.15;
    auto const& installed = kind_hooks::installed();
    auto* const pantograph = installed.pantograph != nullptr ? installed.pantograph(Vehicle, Pantograph) : nullptr;
    if (pantograph == nullptr)
    {
        return;
    }
    auto const frame = audio::frame_of(Vehicle);
    // along, up and across the vehicle
    glm::dvec3 const& along = frame.z;
    glm::dvec3 const& up = frame.y;
    glm::dvec3 const& across = frame.x;
    // The pantograph's position is given in the vehicle's own axes, with x along, y up and z
    // across, hence the pairing of x with frame.z and z with frame.x.
    glm::dvec3 const point =
        frame.position + along * pantograph->position.x + up * pantograph->position.y + across * pantograph->position.z;
    // The largest double stands for no wire found. It is set before the hook is checked, so it
    // holds even when wires cannot be examined.
    pantograph->wire_height = std::numeric_limits<double>::max();
    if (installed.wire == nullptr)
    {
        return;
    }
    auto const test_wires = [&](cell& Cell)
    {
        for (auto* candidate : Cell.traction_ends)
        {
            wire_view const wire = installed.wire(*candidate);
            // The direction is the full vector from the wire's start to its end, not a unit
            // vector, so this is the wire's length measured along the vehicle.
            double cosine = glm::dot(along, wire.direction);
            if (cosine == 0.0)
            {
                // Avoids dividing by zero for a wire exactly across the vehicle. Such a wire then
                // passes only if it lies almost in the plane: 0.0005 behind the point gives t =
                // 0.5, while 1 behind gives 1000.
                cosine = 0.001;
            }
            // where the wire crosses the plane across the vehicle through the pantograph
            double const t = (glm::dot(along, point) - glm::dot(along, wire.start)) / cosine;
            // The small overlap at both ends keeps a joint between two wires from becoming a gap.
            // The negated form also rejects NaN.
            if (!(t >= -0.001 && t <= 1.001))
            {
                continue;
            }
            glm::dvec3 const offset = wire.start + wire.direction * t - point;
            double const height = glm::dot(offset, up);
            if (!(height >= 0.0))
            {
                continue;
            }
            // Zero or less means that the wire is above the head itself; a positive value is how
            // far it lies beyond the head's edge.
            double const beside = std::abs(glm::dot(offset, across)) - pantograph->half_width;
            // A wire up to 0.15 below the working height still counts as touching. With
            // Global.enabletraction off every wire above the head is accepted, so nothing can
            // break.
            if (!Global.enabletraction || height >= pantograph->working_height - side_rise)
            {
                // The side allowance can only raise a wire's height, so one that is no lower than
                // the best so far cannot win.
                if (height >= pantograph->wire_height)
                {
                    continue;
                }
                if (beside <= 0.0)
                {
                    pantograph->wire_height = height;
                    pantograph->wire = candidate;
                }
                else if (beside < pantograph->side_reach &&
                         pantograph->wire_height > height + beside * side_rise / pantograph->side_reach)
                {
                    // At 0.2 beyond the edge with a side reach of 0.5, a wire at height 5 counts
                    // as 5 + 0.2 * 0.15 / 0.5 = 5.06, so a wire right above the head is preferred
                    // at nearly the same height.
                    pantograph->wire_height = height + beside * side_rise / pantograph->side_reach;
                    pantograph->wire = candidate;
                }
            }
            else if (beside <= 0.0)
            {
                // the wire hangs too low for the raised head, right above it
                if (installed.break_pantograph != nullptr)
                {
                    installed.break_pantograph(Vehicle);
                }
                // Accepted heights are never negative, so with -1 every later wire in this search
                // passes the working-height test. The pantograph therefore breaks at most once per
                // search, even if a wire is listed in two cells.
                pantograph->working_height = -1.0;
                pantograph->wire = nullptr;
                static std::string const unnamed;
                auto const& name = installed.vehicle_name != nullptr ? installed.vehicle_name(Vehicle) : unnamed;
                write_error_log("Bad traction: " + name + " broke pantograph at " + location_to_string(point),
                                log_type::traction);
            }
        }
    };
    for_cells_within(point, reach, test_wires);
}

void region::update_launchers()
{
    constexpr float reach = 1000.f;
    auto const& installed = kind_hooks::installed();
    // no launcher fires before the driving mode's first frames have run with the player's train ready
    if (!simulation::is_ready || installed.launcher_location == nullptr ||
        installed.launcher_squared_radius == nullptr || installed.launcher_conditions_met == nullptr)
    {
        return;
    }
    glm::dvec3 const camera = Global.camera.position;
    // the player's train's leading end, for the launchers that measure from the train
    std::optional<glm::dvec3> train_end;
    if (auto* const player = installed.player_vehicle != nullptr ? installed.player_vehicle() : nullptr;
        player != nullptr && installed.vehicle_ends != nullptr)
    {
        int const orientation = installed.vehicle_orientation != nullptr ? installed.vehicle_orientation(*player) : 1;
        // Orientation 0 takes end 1 and every other value takes end 0. Without the orientation
        // hook 1 is assumed, which gives end 0.
        train_end = installed.vehicle_ends(*player)[orientation == 0 ? 1 : 0];
    }
    auto const test_launchers = [&](cell& Cell)
    {
        for (auto* launcher : Cell.eventlaunchers)
        {
            bool const from_train = train_end && installed.launcher_train_triggered != nullptr &&
                                    installed.launcher_train_triggered(*launcher);
            glm::dvec3 const reference = from_train ? *train_end : camera;
            // a train-triggered launcher keeps the radius it was given, as one measured from the camera does
            double const squared_radius = installed.launcher_squared_radius(*launcher);
            glm::dvec3 const offset = installed.launcher_location(*launcher) - reference;
            // A negative squared radius means no distance limit. The launcher's cell must still be
            // within reach of the camera to be visited at all.
            bool const in_range = squared_radius < 0.0 || squared_radius > glm::dot(offset, offset);
            if (!in_range || !installed.launcher_conditions_met(*launcher))
            {
                continue;
            }
            // Time and key are tested separately, after range and conditions, and either one is
            // enough to launch.
            if (installed.launcher_time_triggered != nullptr && installed.launcher_time_triggered(*launcher))
            {
                launch_event(*launcher);
            }
            if (installed.launcher_key_triggered != nullptr && installed.launcher_key_triggered(*launcher))
            {
                launch_event(*launcher);
            }
        }
    };
    // Cells are chosen around the camera even for launchers that measure from the train.
    for_cells_within(camera, reach, test_launchers);
}

void region::launch_event(TEventLauncher& Launcher)
{
    auto const& installed = kind_hooks::installed();
    if (installed.launcher_name != nullptr)
    {
        write_log("Eventlauncher: " + installed.launcher_name(Launcher));
    }
    // The shift state takes part in choosing the event. A null name means that there is nothing to
    // launch, and then no command is posted.
    auto const* event = installed.launcher_event_name != nullptr
                            ? installed.launcher_event_name(Launcher, Global.shift_state)
                            : nullptr;
    if (event != nullptr)
    {
        post_command(command_named("queueevent"), 0.0, 0.0, command_press, 0, glm::vec3(Global.camera.position),
                     *event);
    }
}

// Launches the launchers in the node's own cell that bear its name, without asking for a time or
// key trigger. A negative squared radius can never exceed the squared distance, so launchers
// without a limit do not match here.
void region::launch_matching(basic_node& Node)
{
    auto const& installed = kind_hooks::installed();
    if (Node.name().empty() || Node.name() == "none" || !contains(Node.area.center) ||
        installed.launcher_name == nullptr || installed.launcher_location == nullptr ||
        installed.launcher_squared_radius == nullptr || installed.launcher_conditions_met == nullptr)
    {
        return;
    }
    for (auto* launcher : section_at(Node.area.center).cell_at(Node.area.center).eventlaunchers)
    {
        glm::dvec3 const offset = installed.launcher_location(*launcher) - Node.area.center;
        if (installed.launcher_name(*launcher) == Node.name() &&
            installed.launcher_squared_radius(*launcher) > glm::dot(offset, offset) &&
            installed.launcher_conditions_met(*launcher))
        {
            launch_event(*launcher);
        }
    }
}

void region::connect_track_ends(TTrack& Track)
{
    auto const& installed = kind_hooks::installed();
    if (installed.free_track_end == nullptr || installed.join_track_ends == nullptr)
    {
        return;
    }
    for (int const end : {0, 1})
    {
        auto const point = installed.free_track_end(Track, end);
        if (!point)
        {
            continue;
        }
        // The track itself is skipped, since its own end lies at the point and would otherwise be
        // found. Only the first hit is looked at: if that is a branch end, numbered 2 or higher,
        // this end stays unjoined.
        auto const found = find_path_end(*point, &Track);
        // only the plain ends: a turntable meets no branch of a switch or crossing
        if (found.end == 0 || found.end == 1)
        {
            installed.join_track_ends(Track, end, *found.piece, found.end);
        }
    }
}

void region::create_map_geometry()
{
    if (!current_renderer)
    {
        return;
    }
    map_geometry_bank = current_renderer->create_geometry_bank();
    auto const create = kind_hooks::installed().create_track_map_geometry;
    for (auto* slot : m_sections)
    {
        if (slot == nullptr)
        {
            continue;
        }
        // Started afresh for each section, so all map lines of a section form one geometry with
        // its own handle.
        gfx::vertex_array vertices;
        if (create != nullptr)
        {
            for (auto& cell : slot->cells)
            {
                if (!cell.has_content)
                {
                    continue;
                }
                for (auto* track : cell.paths)
                {
                    create(*track, vertices, map_geometry_bank);
                }
            }
        }
        gfx::userdata_array userdata;
        // the renderer gives the null handle for a section without map lines
        slot->map_geometry = current_renderer->insert_geometry(vertices, userdata, map_geometry_bank, 1);
    }
}

void region::update_map_points(gfx::vertex_array Points)
{
    if (!current_renderer)
    {
        return;
    }
    gfx::userdata_array userdata;
    // The first call creates the geometry and later ones replace its content in place, so
    // map_points keeps the same handle and no further bank is made.
    if (map_points != gfx::null_handle)
    {
        current_renderer->replace_geometry(Points, userdata, map_points, 0, 0);
        return;
    }
    auto const bank = current_renderer->create_geometry_bank();
    map_points = current_renderer->insert_geometry(Points, userdata, bank, 0);
}

void region::update_sounds()
{
    // the farthest a sound with a distance limit starts
    constexpr float reach = 2750.f;
    glm::dvec3 const camera = Global.camera.position;
    auto const update_vehicle_sounds = kind_hooks::installed().update_vehicle_sounds;
    // Each sound in a reached cell is handled without a distance check of its own, and the
    // vehicles' sounds are updated track by track.
    for_cells_within(camera, reach,
                     [&](cell& Cell)
                     {
                         for (auto* sound : Cell.sounds)
                         {
                             sound->replay_looping_event();
                         }
                         if (update_vehicle_sounds != nullptr)
                         {
                             for (auto* track : Cell.paths)
                             {
                                 update_vehicle_sounds(*track);
                             }
                         }
                     });
}

void region::export_sounds(std::ostream& Output) const
{
    // Walks the table by slot, then cells, then order of insertion, so the order of the output
    // does not depend on the order in which the sections were made.
    for (auto const* section : m_sections)
    {
        if (section == nullptr)
        {
            continue;
        }
        for (auto const& cell : section->cells)
        {
            for (auto const* sound : cell.sounds)
            {
                sound->export_as_text(Output);
            }
        }
    }
}

} // namespace scene
