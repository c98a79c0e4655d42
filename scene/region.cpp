#include "scene/region.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <glm/geometric.hpp>

#include "audio/sound_source.h"
#include "core/globals.h"
#include "gfx/renderer.h"
#include "scene/kind_hooks.h"

namespace simulation
{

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
    double const index = std::floor(Scaled);
    return std::isnan(index) ? 0.0 : index;
}

// The section index along one axis: floor(coordinate / 1000 + 250).
double section_index(double Coordinate)
{
    return grid_index(Coordinate / region::section_size + 0.5 * region::sections_per_side);
}

int clamped_index(double Index, int Count)
{
    return static_cast<int>(std::clamp(Index, 0.0, static_cast<double>(Count - 1)));
}

template <typename Item>
void erase_all(std::vector<Item*>& List, Item* Object)
{
    List.erase(std::remove(List.begin(), List.end(), Object), List.end());
}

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
    has_content = true;
    memorycells.push_back(Memcell);
}

void cell::insert_sound(sound_source* Sound)
{
    has_content = true;
    sounds.push_back(Sound);
}

void cell::insert_path(TTrack* Track, basic_node& Node)
{
    has_content = true;
    paths.push_back(Track);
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

void cell::enclose_area(basic_node& Node)
{
    double const reach = glm::distance(area.center, Node.area.center) + Node.radius();
    area.radius = std::max(area.radius, static_cast<float>(reach));
}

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
    else if (auto const append = hooks().append_animated_track)
    {
        append(*animation_chain, *Track);
    }
    return false;
}

void cell::update_animated_tracks(int Frame)
{
    if (animation_chain != nullptr && Frame != animation_frame)
    {
        if (auto const advance = hooks().advance_animated_tracks)
        {
            animation_chain = advance(*animation_chain);
        }
    }
    animation_frame = Frame;
}

// --- section ------------------------------------------------------------------------------------------------------

cell& section::cell_at(glm::dvec3 const& Point, glm::ivec2 Offset)
{
    double const left = area.center.x - 0.5 * cells_per_side * cell_size;
    double const top = area.center.z - 0.5 * cells_per_side * cell_size;
    // the offset is added in double precision too, so that no sum can overflow
    int const x = clamped_index(grid_index((Point.x - left) / cell_size) + Offset.x, cells_per_side);
    int const z = clamped_index(grid_index((Point.z - top) / cell_size) + Offset.y, cells_per_side);
    return cells[z * cells_per_side + x];
}

void section::create_geometry()
{
    if (geometry_created)
    {
        return;
    }
    geometry_created = true;
    if (geometry_bank == gfx::null_handle && current_renderer)
    {
        geometry_bank = current_renderer->create_geometry_bank();
    }
    auto const& installed = hooks();
    for (auto& shape : shapes)
    {
        shape.create_geometry(geometry_bank);
    }
    for (auto& cell : cells)
    {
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
            std::stable_sort(cell.paths.begin(), cell.paths.end(),
                             [materials](TTrack const* Left, TTrack const* Right)
                             { return materials(*Left) < materials(*Right); });
        }
        cell.geometry_created = true;
    }
}

void section::collect_switch_geometry(std::vector<gfx::geometry_handle>& Geometry) const
{
    auto const collect = hooks().collect_switch_geometry;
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

region::region() = default;

region::~region() = default;

bool region::contains(glm::dvec3 const& Point)
{
    return Point.x > -half_extent && Point.x < half_extent && Point.z > -half_extent && Point.z < half_extent;
}

section& region::section_at(glm::dvec3 const& Point)
{
    int const x = clamped_index(section_index(Point.x), sections_per_side);
    int const z = clamped_index(section_index(Point.z), sections_per_side);
    if (m_sections.empty())
    {
        m_sections.resize(sections_per_side * sections_per_side);
    }
    auto& slot = m_sections[x + z * sections_per_side];
    if (slot == nullptr)
    {
        slot = m_made.emplace_back(std::make_unique<section>()).get();
        m_made_slots.push_back(x + z * sections_per_side);
        slot->area.center = {x * section_size - half_extent + 0.5 * section_size, 0.0,
                             z * section_size - half_extent + 0.5 * section_size};
        for (int gz = 0; gz < section::cells_per_side; ++gz)
        {
            for (int gx = 0; gx < section::cells_per_side; ++gx)
            {
                double const first = 0.5 * section::cell_size - 0.5 * section_size; // -375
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
    std::sort(made.begin(), made.end(), [](auto const& Left, auto const& Right) { return Left.first < Right.first; });
    return made;
}

std::vector<section*> const& region::sections_in_radius(glm::dvec3 const& Point, float Radius)
{
    m_query_result.clear();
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
    auto const first_of = [&](double Index) { return static_cast<int>(std::clamp(Index - reach, 0.0, last + 1.0)); };
    auto const last_of = [&](double Index) { return static_cast<int>(std::clamp(Index + reach, -1.0, double(last))); };
    for (int iz = first_of(z); iz <= last_of(z); ++iz)
    {
        for (int ix = first_of(x); ix <= last_of(x); ++ix)
        {
            section* candidate = m_sections[ix + iz * sections_per_side];
            if (candidate == nullptr)
            {
                continue;
            }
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
        enclose_cell(*target, *home);
    }
    return home;
}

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
    place(Sound->location(), [&](cell& Cell) { Cell.insert_sound(Sound); });
}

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

cell* region::existing_cell(glm::dvec3 const& Point) const
{
    if (m_sections.empty() || !contains(Point))
    {
        return nullptr;
    }
    auto* slot = m_sections[clamped_index(section_index(Point.x), sections_per_side) +
                            clamped_index(section_index(Point.z), sections_per_side) * sections_per_side];
    return slot != nullptr ? &slot->cell_at(Point) : nullptr;
}

void region::erase(TAnimModel* Instance, basic_node const& Node, instance_flags Flags)
{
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

void region::create_map_geometry()
{
    if (!current_renderer)
    {
        return;
    }
    map_geometry_bank = current_renderer->create_geometry_bank();
    auto const create = hooks().create_track_map_geometry;
    for (auto* slot : m_sections)
    {
        if (slot == nullptr)
        {
            continue;
        }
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
    auto const update_vehicle_sounds = hooks().update_vehicle_sounds;
    for (auto* section : sections_in_radius(camera, reach))
    {
        for (auto& cell : section->cells)
        {
            double const range = static_cast<double>(cell.area.radius) + reach;
            glm::dvec3 const offset = cell.area.center - camera;
            if (glm::dot(offset, offset) >= range * range)
            {
                continue;
            }
            for (auto* sound : cell.sounds)
            {
                sound->replay_looping_event();
            }
            if (update_vehicle_sounds != nullptr)
            {
                for (auto* track : cell.paths)
                {
                    update_vehicle_sounds(*track);
                }
            }
        }
    }
}

void region::export_sounds(std::ostream& Output) const
{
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
