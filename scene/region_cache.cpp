// The region cache ".sbt": every shape and lines node of every section and cell, already merged, split and relative
// to their origins, so that a scenery loaded again needs none of its text geometry.
//
//     "KQ29" "SBT2", u32 section count, then for each made section in slot order:
//         u32 slot, u32 entry size (from the slot on), area, u32 shape count and the section's shapes,
//         16 cells: area, then the opaque shapes, the translucent shapes and the lines nodes, each list counted
//
// The reader takes the whole file into memory, reads it into sections of its own and hands them to the region only
// once all of it has read without fault, so that a damaged file leaves the region as it was.

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <utility>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/globals.h"
#include "core/log.h"
#include "core/replace_file.h"
#include "core/utilities.h"
#include "scene/cache_stream.h"
#include "scene/region.h"

namespace scene
{

namespace
{

constexpr std::string_view cache_head = "KQ29SBT2";
constexpr std::uint32_t slot_count = region::sections_per_side * region::sections_per_side;

// The fewest bytes each record can take, for checking counts against the bytes left.
constexpr std::size_t area_size = 28;
constexpr std::size_t cell_record_min = area_size + 3 * 4;
constexpr std::size_t section_entry_min =
    4 + 4 + area_size + 4 + section::cells_per_side * section::cells_per_side * cell_record_min;
constexpr std::size_t shape_record_min = 1 + area_size + 8 + 8 + 3 * 2 + 1 + 3 * 16 + 24 + 4;
constexpr std::size_t lines_record_min = 1 + area_size + 8 + 8 + 2 + 4 + 3 * 16 + 24 + 4;

// The existing path of a file, looked up as data paths are; none when it is not there or cannot be looked at.
std::optional<std::string> existing(std::string const& Path)
{
    try
    {
        return resolve_existing_path(Path);
    }
    catch (std::filesystem::filesystem_error const&)
    {
        return std::nullopt;
    }
}

// Where to write a file: the file there already, else the name in its folder as that is on disk.
std::string writing_path(std::string const& Path)
{
    if (auto const found = existing(Path))
    {
        return *found;
    }
    std::string folder = directory_of(Path);
    if (folder.size() > 1)
    {
        folder.pop_back();
        if (auto const found = existing(folder))
        {
            return *found + "/" + Path.substr(folder.size() + 1);
        }
    }
    return resolve_path(Path);
}

// A cache older than the scenery file it was made from holds geometry the scenery may no longer have.
bool stale(std::string const& Cache, std::string const& Scenery)
{
    if (!inside_data_tree(Scenery))
    {
        return false;
    }
    auto const scenery = existing(Global.scenery_path + Scenery);
    if (!scenery)
    {
        return false;
    }
    std::error_code failed;
    auto const cache_time = std::filesystem::last_write_time(Cache, failed);
    if (failed)
    {
        return false;
    }
    auto const scenery_time = std::filesystem::last_write_time(*scenery, failed);
    if (failed || !(cache_time < scenery_time))
    {
        return false;
    }
    write_error_log("Bad file: \"" + Cache + "\" is older than its scenery \"" + *scenery + "\" and is not used");
    return true;
}

// The line of a cache that would lie, or through a link lies, outside the data tree.
void report_outside(std::string const& Scenery)
{
    write_error_log("Bad file: the region cache of \"" + Scenery + "\" would lie outside the data tree");
}

// The existing cache file of the scenery; none when there is none, nor, reported, when a link leads it out of the
// data tree.
std::optional<std::string> existing_cache(std::string const& Scenery)
{
    std::string const file = region::cache_file_name(Scenery);
    auto found = file.empty() ? std::nullopt : existing(file);
    if (found && !resolves_inside(*found))
    {
        report_outside(Scenery);
        return std::nullopt;
    }
    return found;
}

// The bytes of a file, mapped into memory for as long as the view lives: the reader takes them where they lie
// instead of copying them first.
class file_view
{
public:
    explicit file_view(std::string const& Path)
    {
        int const file = ::open(Path.c_str(), O_RDONLY | O_CLOEXEC);
        if (file < 0)
        {
            return;
        }
        struct stat status
        {
        };
        if (::fstat(file, &status) == 0 && S_ISREG(status.st_mode))
        {
            m_size = static_cast<std::size_t>(status.st_size);
            if (m_size == 0)
            {
                m_data = "";
            }
            else if (void* pages = ::mmap(nullptr, m_size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, file, 0);
                     pages != MAP_FAILED)
            {
                ::madvise(pages, m_size, MADV_SEQUENTIAL);
                m_data = static_cast<char const*>(pages);
                m_pages = pages;
            }
        }
        ::close(file);
    }
    ~file_view()
    {
        if (m_pages != nullptr)
        {
            ::munmap(m_pages, m_size);
        }
    }
    file_view(file_view const&) = delete;
    file_view& operator=(file_view const&) = delete;

    bool mapped() const { return m_data != nullptr; }
    std::span<char const> bytes() const { return {m_data, m_size}; }

private:
    char const* m_data{nullptr};
    void* m_pages{nullptr};
    std::size_t m_size{0};
};

template <typename Node>
void write_list(cache_writer& Output, std::vector<Node> const& List)
{
    Output.put_u32(static_cast<std::uint32_t>(List.size()));
    for (auto const& node : List)
    {
        node.serialize(Output);
    }
}

template <typename Node>
void read_list(cache_reader& Input, std::vector<Node>& List, std::size_t Record_min, char const* What)
{
    std::uint32_t const count = Input.take_count(Record_min, What);
    List.reserve(List.size() + count);
    for (std::uint32_t n = 0; n < count; ++n)
    {
        List.emplace_back().deserialize(Input);
    }
}

template <typename Node>
void append_list(std::vector<Node>& Target, std::vector<Node>& Source)
{
    if (Target.empty())
    {
        Target = std::move(Source);
        return;
    }
    Target.insert(Target.end(), std::make_move_iterator(Source.begin()), std::make_move_iterator(Source.end()));
}

// The region's cache: its head, then each section's entry, handed to Flush after each entry (and after the head).
void write_entries(region const& Region, std::string& Buffer, std::function<void(std::string&)> const& Flush)
{
    cache_writer output(Buffer);
    Buffer.append(cache_head);
    auto const sections = Region.made_sections();
    output.put_u32(static_cast<std::uint32_t>(sections.size()));
    Flush(Buffer);
    for (auto const& [slot, entry] : sections)
    {
        output.put_u32(static_cast<std::uint32_t>(slot));
        std::size_t const size_field = output.size();
        output.put_u32(0);
        entry->serialize(output);
        output.patch_u32(size_field, static_cast<std::uint32_t>(output.size() - size_field + 4));
        Flush(Buffer);
    }
}

} // namespace

// --- records ----------------------------------------------------------------------------------------------------

void cell::serialize(cache_writer& Output) const
{
    area.serialize(Output);
    write_list(Output, shapes_opaque);
    write_list(Output, shapes_translucent);
    write_list(Output, lines);
}

void cell::deserialize(cache_reader& Input)
{
    area.deserialize(Input);
    read_list(Input, shapes_opaque, shape_record_min, "opaque shapes");
    read_list(Input, shapes_translucent, shape_record_min, "translucent shapes");
    read_list(Input, lines, lines_record_min, "lines");
    has_content = has_content || !shapes_opaque.empty() || !shapes_translucent.empty() || !lines.empty();
}

void section::serialize(cache_writer& Output) const
{
    area.serialize(Output);
    write_list(Output, shapes);
    for (auto const& cell : cells)
    {
        cell.serialize(Output);
    }
}

void section::deserialize(cache_reader& Input)
{
    area.deserialize(Input);
    read_list(Input, shapes, shape_record_min, "section shapes");
    for (auto& cell : cells)
    {
        cell.deserialize(Input);
    }
}

// --- files ------------------------------------------------------------------------------------------------------

std::string region::cache_file_name(std::string const& Scenery)
{
    std::string base = Scenery;
    base.erase(0, base.find_first_not_of('$'));
    erase_extension(base);
    if (!inside_data_tree(base))
    {
        return {};
    }
    return Global.scenery_path + base + ".sbt";
}

bool region::cache_present(std::string const& Scenery)
{
    auto const found = existing_cache(Scenery);
    if (!found)
    {
        return false;
    }
    char head[cache_head.size()];
    std::ifstream input(*found, std::ios::binary);
    if (!input.read(head, sizeof(head)) || std::string_view(head, sizeof(head)) != cache_head)
    {
        return false;
    }
    return !stale(*found, Scenery);
}

void region::write_cache(std::string& Output) const
{
    write_entries(*this, Output, [](std::string&) {});
}

void region::serialize(std::string const& Scenery) const
{
    std::string const file = cache_file_name(Scenery);
    std::string const target = file.empty() ? std::string() : writing_path(file);
    // nor is it written into a folder that a link leads out of the tree (a link at the file itself is replaced)
    if (file.empty() || leads_out_of_tree(directory_of(target)))
    {
        report_outside(Scenery);
        return;
    }
    replacement_file output(target);
    std::string buffer;
    write_entries(*this, buffer,
                  [&output](std::string& Bytes)
                  {
                      output.write(Bytes);
                      Bytes.clear();
                  });
    // the old cache is replaced only by a complete one
    if (!output.commit())
    {
        write_error_log("Bad file: cannot write the region cache \"" + target + "\"");
    }
}

std::shared_ptr<cached_sections> region::load_cache(std::string const& Scenery)
{
    std::string const file = cache_file_name(Scenery);
    auto const found = existing_cache(Scenery);
    if (!found || stale(*found, Scenery))
    {
        return nullptr;
    }
    file_view const bytes(*found);
    if (!bytes.mapped())
    {
        write_error_log("Bad file: \"" + file + "\" cannot be read");
        return nullptr;
    }
    return parse_cache(bytes.bytes(), file);
}

bool region::deserialize(std::string const& Scenery)
{
    auto const cache = load_cache(Scenery);
    if (!cache)
    {
        // the scenery's geometry is not in the region: whoever goes on reads it from the text
        Global.region_cache_loaded = false;
        return false;
    }
    insert_cache(std::move(*cache));
    return true;
}

bool region::read_cache(std::span<char const> Bytes, std::string const& File)
{
    auto const cache = parse_cache(Bytes, File);
    if (!cache)
    {
        return false;
    }
    insert_cache(std::move(*cache));
    return true;
}

std::shared_ptr<cached_sections> region::parse_cache(std::span<char const> Bytes, std::string const& File)
{
    if (Bytes.size() < cache_head.size() || std::string_view(Bytes.data(), cache_head.size()) != cache_head)
    {
        write_log("Bad file: \"" + File + "\" is of either unrecognized type or version");
        return nullptr;
    }
    cache_reader input(Bytes.subspan(cache_head.size()));
    auto cache = std::make_shared<cached_sections>();
    auto& entries = cache->entries;
    try
    {
        std::uint32_t const count = input.take_count(section_entry_min, "sections");
        for (std::uint32_t n = 0; n < count; ++n)
        {
            std::uint32_t const slot = input.take_u32("section slot");
            if (slot >= slot_count)
            {
                throw cache_damaged("section slot " + std::to_string(slot) + " lies outside the region");
            }
            input.take_u32("section entry size");
            auto entry = std::make_unique<section>();
            entry->deserialize(input);
            entries.emplace_back(slot, std::move(entry));
        }
        if (input.left() != 0)
        {
            throw cache_damaged(std::to_string(input.left()) + " bytes after the last section");
        }
    }
    catch (cache_damaged const& damage)
    {
        write_error_log("Bad file: \"" + File + "\" is damaged (" + damage.what() + ") and is not used");
        return nullptr;
    }
    return cache;
}

void region::insert_cache(cached_sections&& Cache)
{
    if (m_sections.empty())
    {
        m_sections.resize(slot_count);
    }
    for (auto& [slot, entry] : Cache.entries)
    {
        section*& target = m_sections[slot];
        if (target == nullptr)
        {
            target = m_made.emplace_back(std::move(entry)).get();
            m_made_slots.push_back(static_cast<int>(slot));
            continue;
        }
        // a section the scenery has placed objects in already (or an entry of the same slot before) takes the
        // nodes of the entry after its own
        target->area.center = entry->area.center;
        target->area.radius = std::max(target->area.radius, entry->area.radius);
        append_list(target->shapes, entry->shapes);
        for (std::size_t n = 0; n < target->cells.size(); ++n)
        {
            cell& into = target->cells[n];
            cell& from = entry->cells[n];
            into.area.center = from.area.center;
            into.area.radius = std::max(into.area.radius, from.area.radius);
            append_list(into.shapes_opaque, from.shapes_opaque);
            append_list(into.shapes_translucent, from.shapes_translucent);
            append_list(into.lines, from.lines);
            into.has_content = into.has_content || from.has_content;
        }
    }
    Cache.entries.clear();
}

} // namespace scene
