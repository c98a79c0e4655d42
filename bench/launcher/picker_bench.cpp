// The vehicle picker's work of one frame on a generated catalogue: 500 vehicle types of one category, 3,000 skins
// with notes, in 20 texture groups. Each iteration builds the middle list and the skin list and applies the search
// «old |red |blue >1990», grouped by texture group (the chosen group) and grouped by type (the chosen type), as a
// frame does; the lists are checked, so that the work timed is the work a frame does.

#include <benchmark/benchmark.h>

#include "launcher/vehiclepicker_panel.h"
#include "tests/launcher/data_tree.h"

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>

namespace
{

constexpr int type_count = 500;
constexpr int skins_per_type = 6;
constexpr int group_count = 20;

void make_tree()
{
    char const* const colours[] = {"red", "blue", "green", "grey", "black", "white"};
    for (int i = 0; i < type_count; ++i)
    {
        std::string const name = "loco" + std::to_string(i);
        std::string list = "!e=e,icon\n";
        for (int skin = 0; skin < skins_per_type; ++skin)
        {
            std::string const year = std::to_string(1970 + (i * skins_per_type + skin) % 50);
            list += std::string(colours[skin]) + std::to_string(i) + ".dds=" + name + ",group" +
                    std::to_string(i % group_count) + ",pic" + std::to_string(skin) + " // x," +
                    (skin % 2 == 0 ? "old " : "new ") + colours[skin] + ",PKP,DEP" + std::to_string(i) + ",12.05." +
                    year + ",works_one,author_a,photo_b\r\n";
        }
        put_file("dynamic/road/" + name + "/textures.txt", list);
    }
}

// the working folder for the whole program, its files made once, and the picker that reads them
ui::vehiclepicker_panel& picker()
{
    static data_tree const tree;
    static std::unique_ptr<ui::vehiclepicker_panel> panel;
    if (!panel)
    {
        make_tree();
        panel = std::make_unique<ui::vehiclepicker_panel>();
        panel->selected_category = 0;
        std::snprintf(panel->search, sizeof(panel->search), "%s", "old |red |blue >1990");
    }
    return *panel;
}

void check(bool done, char const* what)
{
    if (!done)
    {
        throw std::runtime_error(what);
    }
}

void BM_picker_lists_by_group(benchmark::State& state)
{
    ui::vehiclepicker_panel& panel = picker();
    panel.group_by_texture = true;
    panel.selected_group = &panel.catalogue.texture_groups.find("group3")->first;
    for (auto _ : state)
    {
        auto const shown = panel.build_lists();
        // 25 types of the group, of whose 150 skins the old red ones of 1990 on pass
        check(shown.groups.size() == group_count, "not every group listed");
        check(!shown.skins.empty() && shown.skins.size() <= 25, "the search did not narrow the list");
        benchmark::DoNotOptimize(shown.skins.data());
    }
}
BENCHMARK(BM_picker_lists_by_group)->Unit(benchmark::kMicrosecond);

void BM_picker_lists_by_type(benchmark::State& state)
{
    ui::vehiclepicker_panel& panel = picker();
    panel.group_by_texture = false;
    panel.selected_type = panel.catalogue.vehicles.at("road/loco30/loco30");
    for (auto _ : state)
    {
        auto const shown = panel.build_lists();
        check(shown.types.size() == type_count, "not every type listed");
        benchmark::DoNotOptimize(shown.skins.data());
    }
}
BENCHMARK(BM_picker_lists_by_type)->Unit(benchmark::kMicrosecond);

} // namespace
