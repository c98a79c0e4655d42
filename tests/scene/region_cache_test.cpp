// The region cache file: its name, its bytes, writing and reading back, an independent reader, and the files it does
// not trust: damaged, cut short, stale or not there.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/globals.h"
#include "core/parser.h"
#include "model/model3d.h"
#include "scene/kind_hooks.h"
#include "scene/scratch_data.h"
#include "tests/scene/fake_kinds.h"
#include "tests/scene/material_renderer.h"
#include "tests/scene/region_content.h"
#include "tests/scene/static_geometry_kinds.h"
#include "tests/support/files.h"
#include "tests/support/log_lines.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/scratch_folder.h"

namespace
{

using scene::region;

// Scenery text with one of each kind of record in two sections: a shape the section keeps, a translucent one in a
// cell, an opaque one in a cell, a lines node.
std::string const sample_text = "node -1 0 ground triangles grass\n"
                                "600 1 600 0 1 0 0 0 end 610 1 600 0 1 0 1 0 end 600 1 610 0 1 0 0 1 endtri\n"
                                "node 50 0 leaf triangles fence@alpha\n"
                                "-1400 0 600 0 1 0 0.25 0 end -1390 0 600 0 1 0 1 0 end -1400 0 610 0 1 0 0 1 endtri\n"
                                "node 100 0 none lines 255 0 0 2 800 3 800 810 3 800 endline\n";
// Read after sample_text where a test needs more variety: a shape whose range has a lower bound
// too, and a strip of lines far from the origin, so that slots away from the middle of the region
// are written as well.
std::string const more_text = "node 300 20 bush triangles stone\n"
                              "700 0 700 0 0 1 0 0 end 705 0 700 0 0 1 1 0 end 700 0.5 705 0 0 1 0 1 endtri\n"
                              "node -1 0 far line_strip 0 128 255 4 -120000 10 77000 -119990 10 77000 "
                              "-119990 10 77010 endline\n";

// The fixture of all tests here. It saves the globals that the cache code reads or sets, points
// the scenery path at a folder of its own, and installs a renderer, so that material names can be
// turned into handles and back.
class RegionCache : public testing::Test
{
protected:
    RegionCache()
        : m_scenery_path(Global.scenery_path), m_cache_loaded(Global.region_cache_loaded),
          m_trackbeds(Global.createswitchtrackbeds)
    {
        // The path is put in front of the file name as it stands, so it has to end with a slash.
        Global.scenery_path = "scenery/";
        std::filesystem::create_directory("scenery");
        // Defined before any scenery text is read, because the renderer looks at the definition
        // only when a material is first fetched. The alpha of this texture is what makes the
        // "leaf" shape translucent.
        renderer.renderer.define_texture("fence@alpha", "fence@alpha", "", true);
    }
    // The globals outlive the test, so they are put back here, which also happens when a failed
    // ASSERT leaves a test early.
    ~RegionCache() override
    {
        Global.scenery_path = m_scenery_path;
        Global.region_cache_loaded = m_cache_loaded;
        Global.createswitchtrackbeds = m_trackbeds;
    }

    // The sample region, with a sub-model's shape that carries userdata and a shape of no material added.
    void make_sample()
    {
        scenery_text::read(sample_text + more_text);
        auto const bank = current_renderer->create_geometry_bank();
        TSubModel hill;
        hill.name = "hill";
        // The same name as the material of "ground", so both shapes share one handle.
        hill.material = current_renderer->fetch_material("grass");
        gfx::vertex_array vertices{gfx::basic_vertex({2000, 5, 2000}, {0, 1, 0}, {0, 0}),
                                   gfx::basic_vertex({2010, 5, 2000}, {0, 1, 0}, {1, 0}),
                                   gfx::basic_vertex({2000, 5, 2010}, {0, 1, 0}, {0, 1})};
        // One entry for each of the three vertices, all numbers different, so that a shifted or
        // swapped entry shows when the file is read back.
        gfx::userdata_array userdata{{glm::vec4(1, 2, 3, 4)}, {glm::vec4(5, 6, 7, 8)}, {glm::vec4(9, 10, 11, 12)}};
        hill.geometry = current_renderer->insert_geometry(vertices, userdata, bank, gfx::triangles);
        scene::shape_node shape;
        shape.import_submodel(hill);
        simulation::Region->insert_shape(shape, scene::scratch_data{}, false);

        scene::shape_node plain;
        // This shape has no name, no material and is hidden, which are the values a reader could
        // most easily replace by defaults. The finite range and the centre are set by hand because
        // no text parser fills them in here.
        plain.visible = false;
        plain.range_squared_max = 100.0;
        plain.vertices = {{{3000, 0, 3000}, {}, {}}, {{3001, 0, 3000}, {}, {}}, {{3000, 0, 3001}, {}, {}}};
        plain.area.center = {3000.5, 0, 3000.5};
        simulation::Region->insert_shape(plain, scene::scratch_data{}, false);
    }

    // Runs the Python reader on a cache file and returns what it printed, line by line. It needs
    // python3 on the path; a failed run is reported but does not stop the test, which then
    // compares whatever was printed.
    std::vector<std::string> walk(std::filesystem::path const& File) const
    {
        std::string const command =
            "python3 " KQ29_SOURCE_DIR "/tests/scene/sbt_walk.py " + File.string() + " > walk.txt 2>&1";
        // Error output goes into the same file as normal output, so the failure message shows why
        // the script stopped.
        EXPECT_EQ(std::system(command.c_str()), 0) << read_file("walk.txt");
        std::vector<std::string> lines;
        std::string text = read_file("walk.txt");
        // Each round starts one past the last newline. For "a\nb\n" the starts are 0 and 2, and 4
        // ends the loop, so a final newline adds no empty line.
        for (std::size_t start = 0, end; start < text.size(); start = end + 1)
        {
            end = text.find('\n', start);
            lines.push_back(text.substr(start, end - start));
            // The last line had no newline. Without the break, npos + 1 would wrap to 0 and the
            // loop would begin again at the first line for ever.
            if (end == std::string::npos)
            {
                break;
            }
        }
        return lines;
    }

    // The name a handle stands for, or an empty string for the null handle, which is not looked up
    // in the renderer.
    std::string material_name(material_handle Material) const
    {
        return Material == null_material_handle ? std::string() : current_renderer->material(Material).name();
    }

    // Members are built before the constructor's body runs, so the folder and the renderer are in
    // place when it creates "scenery" and defines the texture. They are destroyed in reverse
    // order, the folder last.
    scratch_folder folder;
    material_renderer_installed renderer;

private:
    std::string m_scenery_path;
    bool m_cache_loaded;
    bool m_trackbeds;
};

// --- equality of what was written and what was read ---

void expect_same_vertices(std::vector<world_vertex> const& Written, std::vector<world_vertex> const& Read,
                          glm::dvec3 const& Origin)
{
    // Guards the indexing below. An ASSERT in a helper returns from that helper only, so the
    // caller goes on with its other checks.
    ASSERT_EQ(Read.size(), Written.size());
    for (std::size_t n = 0; n < Written.size(); ++n)
    {
        // single precision relative to the origin on the way
        gfx::basic_vertex stored;
        // The expected position takes the same way through single precision as the file does,
        // since the written one may not survive it: 603.3 with its origin at 500 is stored as the
        // float nearest to 103.3 and comes back as about 603.300003.
        stored.from_world(Written[n], Origin);
        EXPECT_EQ(Read[n].position, stored.to_world(Origin).position);
        EXPECT_EQ(Read[n].normal, Written[n].normal);
        EXPECT_EQ(Read[n].texture, Written[n].texture);
    }
}

// Compares what shapes and lines have in common. The origin is checked before the vertices because
// their expected positions are worked out from the written origin.
template <typename Node>
void expect_same_head(Node const& Written, Node const& Read)
{
    EXPECT_EQ(Read.name, Written.name);
    EXPECT_EQ(Read.area.center, Written.area.center);
    EXPECT_EQ(Read.area.radius, Written.area.radius);
    EXPECT_EQ(Read.range_squared_min, Written.range_squared_min);
    EXPECT_EQ(Read.range_squared_max, Written.range_squared_max);
    EXPECT_EQ(Read.visible, Written.visible);
    EXPECT_TRUE(Read.lighting == Written.lighting);
    EXPECT_EQ(Read.origin, Written.origin);
    expect_same_vertices(Written.vertices, Read.vertices, Written.origin);
}

// Compares by index, so the order of the shapes in a list has to survive the file too.
void expect_same_shapes(std::vector<scene::shape_node> const& Written, std::vector<scene::shape_node> const& Read)
{
    ASSERT_EQ(Read.size(), Written.size());
    for (std::size_t n = 0; n < Written.size(); ++n)
    {
        SCOPED_TRACE("shape " + Written[n].name);
        expect_same_head(Written[n], Read[n]);
        EXPECT_EQ(Read[n].translucent, Written[n].translucent);
        EXPECT_EQ(Read[n].material, Written[n].material); // the renderer keeps one material a name
        // The count has to match before the loop reads entries of Read by the index of Written.
        ASSERT_EQ(Read[n].userdata.size(), Written[n].userdata.size());
        for (std::size_t k = 0; k < Written[n].userdata.size(); ++k)
        {
            EXPECT_EQ(Read[n].userdata[k].data, Written[n].userdata[k].data);
        }
    }
}

// Walks the slots of both regions and compares the shapes and lines found there. Tracks, memory
// cells and other nodes that the scenery places are not compared, so two regions can pass here and
// still differ in those.
void expect_same_regions(region const& Written, region const& Read)
{
    for (int slot = 0; slot < region::sections_per_side * region::sections_per_side; ++slot)
    {
        auto const* written = Written.section_in_slot(slot);
        auto const* read = Read.section_in_slot(slot);
        // A section must exist in both regions or in neither. Once that holds, a null written
        // section means a null read one, and the slot can be skipped.
        ASSERT_EQ(read != nullptr, written != nullptr) << "slot " << slot;
        if (written == nullptr)
        {
            continue;
        }
        SCOPED_TRACE("slot " + std::to_string(slot));
        EXPECT_EQ(read->area.center, written->area.center);
        EXPECT_EQ(read->area.radius, written->area.radius);
        expect_same_shapes(written->shapes, read->shapes);
        for (std::size_t n = 0; n < written->cells.size(); ++n)
        {
            SCOPED_TRACE("cell " + std::to_string(n));
            auto const& written_cell = written->cells[n];
            auto const& read_cell = read->cells[n];
            EXPECT_EQ(read_cell.area.center, written_cell.area.center);
            EXPECT_EQ(read_cell.area.radius, written_cell.area.radius);
            // The flag is compared apart from the lists, since a cell with the right shapes but a
            // wrong flag would be treated as empty.
            EXPECT_EQ(read_cell.has_content, written_cell.has_content);
            expect_same_shapes(written_cell.shapes_opaque, read_cell.shapes_opaque);
            expect_same_shapes(written_cell.shapes_translucent, read_cell.shapes_translucent);
            ASSERT_EQ(read_cell.lines.size(), written_cell.lines.size());
            for (std::size_t k = 0; k < written_cell.lines.size(); ++k)
            {
                expect_same_head(written_cell.lines[k], read_cell.lines[k]);
                EXPECT_EQ(read_cell.lines[k].line_width, written_cell.lines[k].line_width);
            }
        }
    }
}

// Copies the bytes instead of casting the pointer, because names of any length come before a
// number and it may lie at an unaligned offset. The value is taken in the byte order of the
// machine. There is no bounds check: four bytes must follow At.
std::uint32_t u32_at(std::string const& Bytes, std::size_t At)
{
    std::uint32_t value;
    std::memcpy(&value, Bytes.data() + At, 4);
    return value;
}

// The counterpart of u32_at, with the same precondition; it overwrites four bytes and leaves the
// length of the string as it is.
void put_u32_at(std::string& Bytes, std::size_t At, std::uint32_t Value)
{
    std::memcpy(Bytes.data() + At, &Value, 4);
}

// --- tests ---

TEST_F(RegionCache, FileNamesDropTheDollarsAndTheExtension)
{
    struct name_case
    {
        char const* scenery;
        char const* file;
    };
    // Leading dollars go, however many there are, and so does the last extension alone:
    // "dir/x.y.scn" keeps its "x.y". A name without an extension still gets ".sbt". An empty
    // result means that there is no file to use.
    name_case const cases[] = {
        {"$abc.scn", "scenery/abc.sbt"},
        {"dir/x.y.scn", "scenery/dir/x.y.sbt"},
        {"$$valley", "scenery/valley.sbt"},
        {"td.scm", "scenery/td.sbt"},
        // names that leave the data tree name no file
        {"../outside.scn", ""},
        {"/etc/passwd.scn", ""},
        {"dir\\..\\..\\up.scn", ""},
    };
    for (auto const& test : cases)
    {
        EXPECT_EQ(region::cache_file_name(test.scenery), test.file) << test.scenery;
    }
    // The path is read from the global at each call, so a change takes effect at once.
    Global.scenery_path = "data/sceneries/";
    EXPECT_EQ(region::cache_file_name("$abc.scn"), "data/sceneries/abc.sbt");
}

// The smallest valid file: eight bytes of head and a section count of zero, twelve in all. The
// expected string is given its length because a literal with zero bytes in it would otherwise end
// at the first of them.
TEST_F(RegionCache, AnEmptyRegionWritesTheHeadAndACountOfNone)
{
    region empty;
    empty.serialize("$empty.scn");
    EXPECT_EQ(read_file("scenery/empty.sbt"), std::string("KQ29SBT2\0\0\0\0", 12));
    // The bytes are first written under the temporary name, which must be gone when the writing
    // has succeeded.
    EXPECT_FALSE(std::filesystem::exists("scenery/empty.sbt.tmp"));
    EXPECT_TRUE(region::cache_present("$empty.scn"));
}

TEST_F(RegionCache, ASectionOfEmptyCellsHasSixteenEmptyCellRecords)
{
    region one;
    // Asking for a section creates it. With x just below zero and z just above it, the column is
    // 249 and the row 250, since index 250 is the first on the positive side; a mix-up of the two
    // axes would give another slot.
    one.section_at({-0.5, 0, 0.5});
    std::string bytes;
    one.write_cache(bytes);
    // Twelve bytes of head and count, then the entry: 4 for the slot, 4 for the size, 28 for the
    // area, 4 for the shape count, and sixteen cells of 40 bytes, each an area of 28 and three
    // counts. 40 + 640 = 680.
    ASSERT_EQ(bytes.size(), 12u + 680u);
    EXPECT_EQ(u32_at(bytes, 8), 1u);
    EXPECT_EQ(u32_at(bytes, 12), 249u + 250u * 500u); // the slot
    EXPECT_EQ(u32_at(bytes, 16), 680u);               // the entry from its slot on
    // The shape count follows the file head (12), the slot and entry size (8) and the area (28),
    // so it lies at 48.
    EXPECT_EQ(u32_at(bytes, 12 + 8 + 28), 0u);        // no shapes of its own
}

TEST_F(RegionCache, WhatIsWrittenReadsBackTheSame)
{
    make_sample();
    region const& written = *simulation::Region;
    written.serialize("$sample.scn");
    ASSERT_TRUE(region::cache_present("$sample.scn"));

    // Set beforehand, because a failed read clears the flag; the check after reading shows that a
    // successful one leaves it alone.
    Global.region_cache_loaded = true;
    region read;
    ASSERT_TRUE(read.deserialize("$sample.scn"));
    EXPECT_TRUE(Global.region_cache_loaded);
    expect_same_regions(written, read);

    // the sample holds every kind of record: userdata, no material, translucent, invisible
    region_content const content(read);
    // "ground", "leaf", "bush", "hill" and the unnamed shape; the lines are the unnamed one and
    // "far". An exact count also shows that nothing was merged or read twice.
    ASSERT_EQ(content.shapes.size(), 5u);
    ASSERT_EQ(content.lines.size(), 2u);
    // Finds a shape by name and returns the first match. An empty name leads to the hidden shape,
    // the one shape here without a name. It throws when there is none, as a reference cannot be
    // null, and the test then fails.
    auto const find = [&](std::string const& Name) -> scene::shape_node const&
    {
        for (auto const& place : content.shapes)
        {
            if (place.node->name == Name)
            {
                return *place.node;
            }
        }
        throw std::runtime_error("no shape " + Name);
    };
    EXPECT_EQ(find("hill").userdata.size(), 3u);
    EXPECT_EQ(find("hill").userdata[2].data, glm::vec4(9, 10, 11, 12));
    EXPECT_EQ(find("").material, null_material_handle);
    EXPECT_FALSE(find("").visible);
    EXPECT_TRUE(find("leaf").translucent);
    EXPECT_EQ(material_name(find("leaf").material), "fence@alpha");

    // and what was read writes the same bytes again
    std::string first;
    std::string second;
    // The byte comparison reaches further than expect_same_regions: a stored field that the
    // helpers do not look at would still show here.
    written.write_cache(first);
    read.write_cache(second);
    EXPECT_EQ(first, second);
}

TEST_F(RegionCache, ASceneryReadWithItsCacheTakesItsGeometryFromTheCache)
{
    write_file("scenery/valley.scn", sample_text + more_text);
    scenery_text::read_file("valley.scn", "scenery/");
    // The first region is taken out of the global, so that the second reading fills a region of
    // its own and the comparison at the end is between two objects.
    auto const written = std::move(simulation::Region);
    // Written after the scenery text, since a cache older than its scenery would be refused.
    written->serialize("valley.scn");

    // as the loader does: the cache is asked for first, the geometry text is skipped, the cache read after it
    cParser input("valley.scn", cParser::buffer_FILE, "scenery/");
    scene::scratch_data scratchpad;
    scratchpad.name = "valley.scn";
    // The name has to be set first, as the cache file is found through it. The answer must be
    // known before parsing starts, because it decides whether the geometry text is skipped.
    scratchpad.binary_terrain = region::cache_present(scratchpad.name);
    ASSERT_TRUE(scratchpad.binary_terrain);
    scenery_text::read(input, scratchpad);
    EXPECT_TRUE(scratchpad.binary_terrain);
    // With the geometry text skipped, the shapes and lines compared here can have come only from
    // the cache.
    expect_same_regions(*written, *simulation::Region);
}

TEST_F(RegionCache, ReadNodesAreAppendedToWhatTheRegionHolds)
{
    scenery_text::read(sample_text);
    simulation::Region->serialize("placed.scn");

    // the scenery has put a memory cell and a shape of its own into one of the cached sections already
    region target;
    TMemCell memcell(glm::dvec3(900, 0, 100), 0.f);
    target.insert(&memcell, memcell);
    scene::shape_node own;
    own.name = "own";
    // An unlimited range keeps the shape in the section's own list, where "ground" is also kept,
    // instead of in a cell. That lets the test check the order of the two.
    own.range_squared_max = std::numeric_limits<double>::max();
    own.vertices = {{{500, 0, 500}, {}, {}}, {{501, 0, 500}, {}, {}}, {{500, 0, 501}, {}, {}}};
    own.area.center = {500.3, 0, 500.3};
    target.insert_shape(own, scene::scratch_data{}, false);
    ASSERT_TRUE(target.deserialize("placed.scn"));

    // This point and the ones below lie in the section that spans 0 to 1000 on both axes, whose
    // cells are 250 wide. The memory cell is in column 3, row 0, and the cached lines are in
    // column 3, row 3.
    auto& section = target.section_at({600, 0, 600});
    ASSERT_EQ(section.shapes.size(), 2u);
    EXPECT_EQ(section.shapes[0].name, "own"); // no merging: after what was there
    EXPECT_EQ(section.shapes[1].name, "ground");
    EXPECT_EQ(section.cell_at({900, 0, 100}).memorycells.size(), 1u);
    EXPECT_TRUE(section.cell_at({800, 0, 800}).has_content);
    EXPECT_EQ(section.cell_at({800, 0, 800}).lines.size(), 1u);
    // Neither the scenery nor the cache put anything into this cell, so reading its empty record
    // must not mark it as filled.
    EXPECT_FALSE(section.cell_at({100, 0, 900}).has_content);
    // The slot of "leaf": x = -1400 lies two sections below the middle column, 250 - 2 = 248. The
    // target had no such section, so reading has to create it.
    EXPECT_NE(target.section_in_slot(248 + 250 * 500), nullptr);
}

// The tracks whose render geometry and map lines the region asked for, with the operations of the kinds above the
// scene graph taken back after the test.
struct built_tracks
{
    // The hooks are copied before the body replaces two of them. The lists are static and keep
    // what an earlier test left, so they are cleared first.
    built_tracks() : saved(scene::kind_hooks::installed())
    {
        rendered().clear();
        mapped().clear();
        auto& hooks = scene::kind_hooks::installed();
        hooks.build_track_geometry = [](TTrack& Track, gfx::geometry_handle) { rendered().push_back(&Track); };
        hooks.create_track_map_geometry = [](TTrack& Track, gfx::vertex_array&, gfx::geometry_handle)
        { mapped().push_back(&Track); };
    }
    // One assignment puts the whole set of hooks back, whichever of them a test has changed.
    ~built_tracks() { scene::kind_hooks::installed() = saved; }
    built_tracks(built_tracks const&) = delete;
    built_tracks& operator=(built_tracks const&) = delete;

    // A function-local static, so the hook lambdas can reach the list without capturing anything.
    static std::vector<TTrack*>& rendered()
    {
        static std::vector<TTrack*> tracks;
        return tracks;
    }
    static std::vector<TTrack*>& mapped()
    {
        static std::vector<TTrack*> tracks;
        return tracks;
    }

    scene::kind_hooks saved;
};

TEST_F(RegionCache, ACellWithContentOfItsOwnIsStillDrawnAfterTheMerge)
{
    // the cache's section holds a shape of its own and lines in one cell; the scenery has laid a track in another
    // cell of it, which the cache leaves empty
    scenery_text::read(sample_text);
    simulation::Region->serialize("placed.scn");
    // Has to live until the last check, since its destructor takes the recording hooks away.
    built_tracks const built;
    region target;
    // At (900, 100) the track falls into cell 3 of the section, while the cached lines are in cell
    // 15. The file holds an empty record for cell 3, which must not overwrite the mark that the
    // track has set.
    TTrack track({900, 0, 100}, 1.f);
    target.insert(&track, track, {});
    ASSERT_TRUE(target.deserialize("placed.scn"));

    // the track is built with its section and shown on the map, as it would be without the cache
    auto& section = target.section_at({600, 0, 600});
    section.create_geometry();
    // An exact list rather than a search, so a track built twice fails as well.
    EXPECT_EQ(built_tracks::rendered(), std::vector<TTrack*>{&track});
    target.create_map_geometry();
    EXPECT_EQ(built_tracks::mapped(), std::vector<TTrack*>{&track});
}

TEST_F(RegionCache, AnIndependentReaderWalksAWrittenFile)
{
    scenery_text::read(sample_text);
    simulation::Region->serialize("walked.scn");
    // The numbers can be worked out by hand. Slot 125248 is column 248 in row 250, 248 + 250 *
    // 500. "leaf" lies in column 2, row 2 of its section, cell 2 + 2 * 4 = 10, and its centre is
    // the mean of its corners. The radii are half diagonals: 707.11 for a section of 1000, 176.78
    // for a cell of 250. The entry of 919 bytes is an empty section's 680 plus 239 for the shape,
    // and 12 + 919 + 1106 = 2037.
    std::vector<std::string> const expected{
        "sections 2",
        "section 125248 size 919 area (-1500.00, 0.00, 500.00) 707.11 shapes 0",
        "  cell 10 area (-1375.00, 0.00, 625.00) 176.78",
        "    translucent shape \"leaf\" area (-1396.67, 0.00, 603.33) 7.45 visible 1 translucent 1 userdata 0 "
        "material \"fence@alpha\" diffuse 0.80 vertices 3 first (-1400.00, 0.00, 600.00)",
        "section 125250 size 1106 area (500.00, 0.00, 500.00) 707.11 shapes 1",
        "  shape \"ground\" area (603.33, 1.00, 603.33) 7.45 visible 1 translucent 0 userdata 0 material \"grass\" "
        "diffuse 0.80 vertices 3 first (600.00, 1.00, 600.00)",
        "  cell 15 area (875.00, 0.00, 875.00) 176.78",
        "    lines \"\" area (805.00, 3.00, 800.00) 5.00 visible 1 width 2.00 diffuse 1.00 vertices 2 first (800.00, "
        "3.00, 800.00)",
        "bytes 2037",
    };
    EXPECT_EQ(walk("scenery/walked.sbt"), expected);
}

TEST_F(RegionCache, DamagedFilesAreTreatedAsMissing)
{
    // one section (slot 125250) holding one shape of its own with three vertices, and one lines node in cell 15
    scenery_text::read("node -1 0 none triangles grass\n"
                       "600 1 600 0 1 0 0 0 end 610 1 600 0 1 0 1 0 end 600 1 610 0 1 0 0 1 endtri\n"
                       "node 100 0 none lines 255 0 0 2 800 3 800 810 3 800 endline\n");
    std::string good;
    simulation::Region->write_cache(good);
    // the shape record begins after the head, count, slot, entry size, area and shape count
    std::size_t const shape_at = 12 + 8 + 28 + 4;
    // name, area, ranges, three flags, "grass", three colours, origin
    std::size_t const vertex_count_at = shape_at + 1 + 28 + 16 + 6 + 6 + 48 + 24;
    // Checks the offset added up by hand. If the layout changed, the cases below would damage some
    // other field and might still fail for the wrong reason.
    ASSERT_EQ(u32_at(good, vertex_count_at), 3u);
    // Cell 15 is the last cell and lines are the last list in it, so the file ends with the two
    // vertices of 32 bytes, and their count is in the four bytes before them. Counting from the
    // end avoids adding up all the cells.
    std::size_t const lines_count_at = good.size() - 2 * 32 - 4;
    ASSERT_EQ(u32_at(good, lines_count_at), 2u);

    // One four-byte number to overwrite in the good file, with the text that names the case when
    // it fails.
    struct damage_case
    {
        char const* what;
        std::size_t at;
        std::uint32_t value;
    };
    // Slots run from 0 to 249999, so 250000 is the first invalid one. The huge vertex count, 2^28
    // times 32 bytes, is 2^33 and would come to zero in 32-bit arithmetic, so a size check done
    // that way would let it pass. 300 vertices need 9600 bytes, more than the file has. Two
    // vertices make no triangle and one makes no line. The last offset skips the three vertices
    // and the area of the first cell to reach its opaque count.
    damage_case const cases[] = {
        {"slot 250000", 12, 250'000},
        {"slot past every section", 12, 0xffffffff},
        {"huge section count", 8, 0xffffffff},
        {"two sections in the bytes of one", 8, 2},
        {"huge shape count", 12 + 8 + 28, 0x7fffffff},
        {"huge vertex count", vertex_count_at, 0x10000000},
        {"vertices past the end", vertex_count_at, 300},
        {"no whole triangles", vertex_count_at, 2},
        {"no whole segments", lines_count_at, 1},
        {"huge opaque count", shape_at + 1 + 28 + 16 + 6 + 6 + 48 + 24 + 4 + 3 * 32 + 28, 0xfffffff0},
    };
    Global.region_cache_loaded = true;
    for (auto const& test : cases)
    {
        SCOPED_TRACE(test.what);
        // Starts from the good bytes again, so that one field is wrong at a time.
        std::string bytes = good;
        put_u32_at(bytes, test.at, test.value);
        write_file("scenery/damaged.sbt", bytes);
        log_lines log;
        // Set in every round, because the failed read of the round before has cleared it.
        Global.region_cache_loaded = true;
        region target;
        EXPECT_FALSE(target.deserialize("damaged.scn"));
        EXPECT_FALSE(Global.region_cache_loaded);
        EXPECT_EQ(log.count_starting_with("Bad file: \"scenery/damaged.sbt\" is damaged ("), 1u);
        // A damaged file must leave nothing behind. That matters most for the lines count, which
        // comes near the end, after a complete and valid shape has already been passed.
        EXPECT_TRUE(region_content(target).shapes.empty());
        EXPECT_EQ(target.section_in_slot(125250), nullptr);
    }

    // bytes after the last section
    write_file("scenery/damaged.sbt", good + '\0');
    region longer;
    EXPECT_FALSE(longer.deserialize("damaged.scn"));

    // every cut of the file, from nothing to one byte short
    for (std::size_t size = 0; size < good.size(); ++size)
    {
        SCOPED_TRACE(size);
        log_lines log;
        region target;
        // Reads from memory, so no file is needed; the name serves for the message. The cuts fall
        // inside the head, the counts, the names and the vertices alike, and none may be read past
        // its end or leave a section.
        EXPECT_FALSE(target.read_cache(std::span<char const>(good.data(), size), "cut.sbt"));
        EXPECT_EQ(log.count_starting_with("Bad file: \"cut.sbt\""), 1u);
        EXPECT_EQ(target.section_in_slot(125250), nullptr);
    }
    region whole;
    // The uncut bytes are accepted, so the failures above come from the cuts and not from the
    // bytes they started with.
    EXPECT_TRUE(whole.read_cache(good, "whole.sbt"));
}

TEST_F(RegionCache, AWrongHeadIsReportedAndNotUsed)
{
    // The same length and count as a valid empty cache; the last character of the head is the one
    // difference.
    write_file("scenery/old.sbt", std::string("KQ29SBT1\0\0\0\0", 12));
    EXPECT_FALSE(region::cache_present("old.scn"));
    // Created after the call above, so the list checked below holds what deserialize reports and
    // nothing from cache_present.
    log_lines log;
    region target;
    EXPECT_FALSE(target.deserialize("old.scn"));
    EXPECT_EQ(log.take(),
              std::vector<std::string>{"Bad file: \"scenery/old.sbt\" is of either unrecognized type or version"});
}

TEST_F(RegionCache, AMissingFileIsNoCache)
{
    Global.region_cache_loaded = true;
    EXPECT_FALSE(region::cache_present("nowhere.scn"));
    log_lines log;
    region target;
    EXPECT_FALSE(target.deserialize("nowhere.scn"));
    EXPECT_FALSE(Global.region_cache_loaded);
    // A missing file is an ordinary case and is not reported, unlike a damaged or outdated one,
    // though the read fails and the flag is cleared all the same.
    EXPECT_TRUE(log.take().empty());
    // looked up as every data file is: letter case and backslashes as on Windows
    region().serialize("Found.scn");
    EXPECT_TRUE(region::cache_present("FOUND.scn"));
}

TEST_F(RegionCache, ACacheOlderThanItsSceneryIsReportedAndNotUsed)
{
    scenery_text::read(sample_text);
    simulation::Region->serialize("valley.scn");
    write_file("scenery/valley.scn", "// the scenery\n");
    // Both times are set from one reading of the clock. Relying on the order of writing would not
    // do, as two files written in quick succession can get the same time.
    auto const now = std::filesystem::file_time_type::clock::now();
    std::filesystem::last_write_time("scenery/valley.sbt", now - std::chrono::hours(1));
    std::filesystem::last_write_time("scenery/valley.scn", now);

    std::string const message =
        "Bad file: \"scenery/valley.sbt\" is older than its scenery \"scenery/valley.scn\" and is not used";
    {
        // A log for each of the two calls, as both have to report the outdated file by themselves.
        log_lines log;
        EXPECT_FALSE(region::cache_present("valley.scn"));
        EXPECT_EQ(log.take(), std::vector<std::string>{message});
    }
    {
        log_lines log;
        Global.region_cache_loaded = true;
        region target;
        EXPECT_FALSE(target.deserialize("valley.scn"));
        EXPECT_FALSE(Global.region_cache_loaded);
        EXPECT_EQ(target.section_in_slot(125250), nullptr);
        EXPECT_EQ(log.take(), std::vector<std::string>{message});
    }
    // written after the scenery, it is used
    std::filesystem::last_write_time("scenery/valley.sbt", now + std::chrono::seconds(1));
    EXPECT_TRUE(region::cache_present("valley.scn"));
    region target;
    EXPECT_TRUE(target.deserialize("valley.scn"));
}

TEST_F(RegionCache, NoLinkLeadsTheCacheOutOfTheDataTreeWhenItIsReadOrWritten)
{
    namespace fs = std::filesystem;
    // A second folder beside the fixture's own, standing for a place that the cache must not
    // reach.
    temp_folder outside{"kq29-cache-outside-"};
    scenery_text::read(sample_text);
    simulation::Region->serialize("valley.scn");
    fs::copy_file("scenery/valley.sbt", outside.path() / "valley.sbt");
    // Frees the name and leaves one real cache inside the tree for the inner link to lead to.
    fs::rename("scenery/valley.sbt", "scenery/real.sbt");
    std::string const written = read_file("scenery/real.sbt");
    fs::create_symlink(outside.path() / "valley.sbt", "scenery/out.sbt");
    // A relative target is resolved from the folder of the link, so this one leads to
    // scenery/real.sbt.
    fs::create_symlink("real.sbt", "scenery/in.sbt");
    std::string const outside_line = "Bad file: the region cache of \"out.scn\" would lie outside the data tree";
    // read: a cache that a link leads out of the tree is none, one linked inside is read
    for (bool const out : {true, false})
    {
        SCOPED_TRACE(out ? "read out" : "read inside");
        log_lines log;
        region target;
        EXPECT_EQ(target.deserialize(out ? "out.scn" : "in.scn"), !out);
        // Counted before cache_present is called, so that a line from that call cannot add to it.
        EXPECT_EQ(log.count_starting_with(outside_line), out ? 1u : 0u);
        EXPECT_EQ(region::cache_present(out ? "out.scn" : "in.scn"), !out);
    }
    // written: a link at the file is replaced, one at its temporary name is not written through, and a folder that
    // leads out of the tree is refused
    fs::create_symlink(outside.path() / "valley.sbt", "scenery/again.sbt.tmp");
    fs::create_directory_symlink(outside.path(), "scenery/away");
    // Begins after the reading part, so it collects the messages of the three writes below.
    log_lines log;
    for (char const* scenery : {"out.scn", "again.scn", "away/valley.scn"})
    {
        simulation::Region->serialize(scenery);
    }
    // One line for three writes: the two links at file names are dealt with quietly, and only the
    // folder leading outside is refused.
    EXPECT_EQ(log.take(), std::vector<std::string>{
                              "Bad file: the region cache of \"away/valley.scn\" would lie outside the data tree"});
    for (char const* file : {"scenery/out.sbt", "scenery/again.sbt"})
    {
        // is_symlink looks at the entry itself and does not follow it, so this shows that a
        // regular file has taken the link's place.
        EXPECT_FALSE(fs::is_symlink(file)) << file;
        EXPECT_EQ(read_file(file), written) << file;
    }
    EXPECT_FALSE(fs::exists("scenery/again.sbt.tmp"));
    EXPECT_EQ(read_file(outside.path() / "valley.sbt"), written);
    // Still a single file outside: neither a cache nor a temporary file was created there.
    EXPECT_EQ(std::distance(fs::directory_iterator(outside.path()), fs::directory_iterator()), 1);
}

TEST_F(RegionCache, ACacheThatCannotBeWrittenIsReportedAndLeavesTheOldOne)
{
    scenery_text::read(sample_text);
    simulation::Region->serialize("kept.scn");
    std::string const old = read_file("scenery/kept.sbt");
    ASSERT_FALSE(old.empty());

    // the temporary file cannot be made
    std::filesystem::create_directory("scenery/kept.sbt.tmp");
    // An empty region would be written as twelve bytes, so finding the old bytes unchanged shows
    // that the failed write did not touch the file.
    region().serialize("kept.scn");
    EXPECT_EQ(read_file("scenery/kept.sbt"), old);

    log_lines log;
    // This folder does not exist. The write has to fail with a message and must not create the
    // folder.
    Global.scenery_path = "missing/";
    region().serialize("kept.scn");
    EXPECT_FALSE(std::filesystem::exists("missing"));
    Global.scenery_path = "scenery/";
    region().serialize("../kept.scn");
    EXPECT_EQ(log.take(), (std::vector<std::string>{
                              "Bad file: cannot write the region cache \"missing/kept.sbt\"",
                              "Bad file: the region cache of \"../kept.scn\" would lie outside the data tree",
                          }));
}

} // namespace
