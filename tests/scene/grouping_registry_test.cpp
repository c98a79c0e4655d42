#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/node_groups.h"
#include "core/parser.h"
#include "scene/grouping_registry.h"
#include "scene/kind_hooks.h"
#include "tests/scene/fake_kinds.h"
#include "tests/support/files.h"
#include "tests/support/scratch_folder.h"

// The events a group keeps, as far as the registry sees them: a group handle and a scenery text. The scene library
// knows events by name only, so this program's own stand-in is the only definition it has.
class basic_event
{
public:
    explicit basic_event(std::string Text) : text(std::move(Text)) {}
    std::string text;
    scene::group_handle group{99};
};

namespace
{

using scene::grouping_registry;

struct event_hooks
{
    event_hooks() : saved(scene::kind_hooks::installed())
    {
        scene::kind_hooks::installed().set_event_group = [](basic_event& Event, scene::group_handle Group)
        { Event.group = Group; };
        scene::kind_hooks::installed().export_event = [](basic_event const& Event, std::ostream& Output)
        { Output << Event.text; };
    }
    ~event_hooks() { scene::kind_hooks::installed() = saved; }
    scene::kind_hooks saved;
};

fake_node named(std::string Name)
{
    scene::node_data data;
    data.name = std::move(Name);
    return fake_node(data, 0.f, "fake " + data.name + "\n");
}

std::string exported(grouping_registry const& Registry, bool Modified)
{
    std::ostringstream text;
    Registry.export_as_text(text, Modified);
    return text.str();
}

TEST(NodeGroups, NestedGroupsShareTheOuterHandle)
{
    grouping_registry groups;
    EXPECT_EQ(groups.handle(), 0u);
    EXPECT_EQ(groups.close(), 0u); // nothing open: nothing changes
    EXPECT_EQ(groups.create(), 1u);
    EXPECT_EQ(groups.create(), 1u);
    EXPECT_EQ(groups.handle(), 1u);
    auto a = named("a"), b = named("b");
    groups.insert_node(groups.handle(), &a);
    EXPECT_EQ(groups.close(), 1u);
    // the inner close did not end the group, though it has one member
    groups.insert_node(groups.handle(), &b);
    groups.insert_node(groups.handle(), &b); // listed once
    EXPECT_EQ(groups.close(), 0u);
    ASSERT_NE(groups.nodes(1), nullptr);
    EXPECT_EQ(*groups.nodes(1), (std::vector<scene::basic_node*>{&a, &b}));
    EXPECT_EQ(a.group(), 1u);
    EXPECT_EQ(groups.size(), 1u);

    // the next group at the outer level counts the groups held
    EXPECT_EQ(groups.create(), 2u);
    EXPECT_EQ(groups.close(), 0u);
    // it had no member and left no trace
    EXPECT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups.nodes(2), nullptr);
}

TEST(NodeGroups, AGroupWithOneMemberDissolves)
{
    event_hooks hooks;
    grouping_registry groups;
    auto a = named("a"), b = named("b"), lone = named("lone");
    groups.create();
    groups.insert_node(groups.handle(), &a);
    groups.insert_node(groups.handle(), &b);
    groups.close();

    EXPECT_EQ(groups.create(), 2u);
    groups.insert_node(2, &lone);
    EXPECT_EQ(lone.group(), 2u);
    groups.close();
    EXPECT_EQ(lone.group(), 0u);
    EXPECT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups.nodes(2), nullptr);

    // a single event dissolves the same way; an event with a node keeps its group
    basic_event event("event e1 ... endevent\n"), other("event e2 ... endevent\n");
    EXPECT_EQ(groups.create(), 2u);
    groups.insert_event(2, &event);
    EXPECT_EQ(event.group, 2u);
    groups.close();
    EXPECT_EQ(event.group, 0u);
    EXPECT_EQ(groups.create(), 2u);
    groups.insert_event(2, &other);
    groups.insert_node(2, &lone);
    groups.close();
    EXPECT_EQ(other.group, 2u);
    EXPECT_EQ(lone.group(), 2u);

    // inserting into group 0 only clears the member's handle
    groups.insert_event(0, &other);
    EXPECT_EQ(other.group, 0u);
    EXPECT_EQ(groups.size(), 2u);
}

TEST(NodeGroups, ExportWritesAGroupOnlyAroundWhatItWrites)
{
    event_hooks hooks;
    grouping_registry groups;
    auto clean = named("clean"), changed = named("changed"), hidden = named("hidden");
    changed.dirty(true);
    basic_event event("event e1 ... endevent\n");
    groups.create();
    for (auto* node : {&clean, &changed, &hidden})
    {
        groups.insert_node(groups.handle(), node);
    }
    groups.insert_event(groups.handle(), &event);
    groups.close();

    EXPECT_EQ(exported(groups, false),
              "group\nnode -1 0 clean fake clean\nnode -1 0 hidden fake hidden\nevent e1 ... endevent\nendgroup\n");
    EXPECT_EQ(exported(groups, true), "group\nnode -1 0 changed fake changed\nendgroup\n");

    // nodes that their kind keeps out of the export (memory cells that are not exported) are left out
    scene::kind_hooks::installed().node_exportable = [](scene::basic_node const& Node)
    { return Node.name() != "hidden"; };
    EXPECT_EQ(exported(groups, false), "group\nnode -1 0 clean fake clean\nevent e1 ... endevent\nendgroup\n");

    // nothing modified: the file of modified objects gets nothing, not even "group"
    changed.dirty(false);
    EXPECT_EQ(exported(groups, true), "");
    // a group of events alone opens with its first event
    grouping_registry events_only;
    basic_event second("event e2 ... endevent\n");
    events_only.create();
    events_only.insert_event(1, &event);
    events_only.insert_event(1, &second);
    events_only.close();
    EXPECT_EQ(exported(events_only, false), "group\nevent e1 ... endevent\nevent e2 ... endevent\nendgroup\n");
    EXPECT_EQ(exported(events_only, true), "");
}

TEST(NodeGroups, IncludedFilesOpenAGroupOfTheSceneGraph)
{
    ASSERT_NE(installed_node_group_registry(), nullptr);
    temp_folder folder;
    write_file(folder.path() / "part.inc", "inside\n");
    write_file(folder.path() / "main.scn", "before include part.inc end after\n");
    std::size_t const depth = scene::Groups.open_count();

    cParser parser("main.scn", cParser::buffer_FILE, folder.path().string() + "/");
    std::vector<std::pair<std::string, std::size_t>> seen;
    for (auto token = parser.readString(); !token.empty(); token = parser.readString())
    {
        seen.emplace_back(token, scene::Groups.open_count() - depth);
    }
    // the include's group is open while its tokens are read and closed when the file is done
    EXPECT_EQ(seen, (std::vector<std::pair<std::string, std::size_t>>{{"before", 0}, {"inside", 1}, {"after", 0}}));
}

} // namespace
