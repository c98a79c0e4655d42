// The place a new window takes: down the left edge below the menu bar first, then in the columns the shown windows'
// right edges start, never past the display's edges, and over a shown window only where no place is free.

#include "ui/window_layout.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace
{

using ui::placed_rect;

ImVec2 const display{1280.f, 720.f};

std::optional<ImVec2> place(ImVec2 Size, std::vector<placed_rect> const& Shown)
{
    return ui::free_place(Size, Shown, display);
}

void expect_at(std::optional<ImVec2> const& Place, float X, float Y)
{
    ASSERT_TRUE(Place.has_value());
    EXPECT_EQ(Place->x, X);
    EXPECT_EQ(Place->y, Y);
}

TEST(FreePlace, TheFirstWindowTakesTheTopLeftBelowTheMenuBar)
{
    expect_at(place({300.f, 200.f}, {}), 10.f, 30.f);
}

TEST(FreePlace, TheNextGoesBelowTheFirstThenToTheColumnBesideWhenTheLeftOneIsFull)
{
    placed_rect const first{{10.f, 30.f}, {310.f, 430.f}};
    expect_at(place({300.f, 200.f}, {first}), 10.f, 440.f);
    // 280 pixels high no longer fit below it (440 + 280 passes 720 - 10): beside it, at the top
    expect_at(place({300.f, 280.f}, {first}), 320.f, 30.f);
    // a window that stands elsewhere keeps its place free: the column beside starts past it
    placed_rect const elsewhere{{320.f, 30.f}, {700.f, 300.f}};
    expect_at(place({300.f, 280.f}, {first, elsewhere}), 320.f, 310.f);
}

TEST(FreePlace, WithoutAFreePlaceTheWindowCoversTheLeastOfTheOthersAndOneLargerThanTheDisplayHasNone)
{
    // a log window at the top left and the launcher's menu: an 800 x 500 list fits nowhere free; at the bottom
    // right it covers 240 x 220 of the log and the whole menu, less than anywhere else
    placed_rect const log{{10.f, 30.f}, {710.f, 430.f}};
    placed_rect const menu{{844.f, 360.f}, {1044.f, 464.f}};
    expect_at(place({800.f, 500.f}, {log, menu}), 470.f, 210.f);
    EXPECT_FALSE(place({1300.f, 100.f}, {}).has_value()) << "wider than the display";
    EXPECT_FALSE(place({100.f, 690.f}, {}).has_value()) << "past the bottom margin below the menu bar";
}

} // namespace
