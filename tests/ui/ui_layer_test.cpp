// A layer's keys, its update and its two lists of panels, without drawing.

#include <gtest/gtest.h>

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <memory>
#include <string>
#include <vector>

#include "application/application.h"
#include "application/ui_layer.h"
#include "core/globals.h"
#include "tests/ui/restored.h"

namespace
{

// Records its updates in a shared list, closes itself on its update when asked, and marks its own deletion.
class recording_panel : public ui_panel
{
public:
    // The journal and the flag belong to the test, and the panel keeps only a reference and a
    // pointer to them. Both must therefore stay in scope for as long as the panel can still be
    // updated or deleted.
    recording_panel(std::string name, std::vector<std::string>& journal, bool* deleted = nullptr)
        : ui_panel(std::move(name), true), m_journal(journal), m_deleted(deleted)
    {
    }
    ~recording_panel() override
    {
        if (m_deleted != nullptr)
            *m_deleted = true;
    }
    void update() override
    {
        // The name goes in before the panel closes itself, so the journal also holds the update on
        // which a panel closes.
        m_journal.push_back(name);
        if (close_on_update)
            is_open = false;
    }

    bool close_on_update = false;

private:
    std::vector<std::string>& m_journal;
    bool* m_deleted;
};

class layer_without_drawing : public ::testing::Test
{
protected:
    restored<bool> loadinglog{Global.loadinglog};
};

TEST_F(layer_without_drawing, LogPanelIsListedOnlyWithLoadingLogSet)
{
    Global.loadinglog = true;
    // The flag has to be set before the layer is built, because the list is checked straight after
    // construction. The second layer below, built with the flag off, starts with an empty list.
    ui_layer listed;
    EXPECT_EQ(listed.panels, (std::vector<ui_panel*>{&listed.log_panel}));
    EXPECT_EQ(listed.log_panel.name, "Log");
    EXPECT_TRUE(listed.log_panel.is_open);
    EXPECT_EQ(listed.log_panel.size, glm::ivec2(700, 400));

    Global.loadinglog = false;
    ui_layer unlisted;
    EXPECT_TRUE(unlisted.panels.empty());
    // F9 still flips the flag, for a derived layer that lists the panel itself
    EXPECT_TRUE(unlisted.on_key(GLFW_KEY_F9, GLFW_PRESS));
    EXPECT_FALSE(unlisted.log_panel.is_open);
    EXPECT_TRUE(unlisted.on_key(GLFW_KEY_F9, GLFW_PRESS));
    EXPECT_TRUE(unlisted.log_panel.is_open);
    EXPECT_TRUE(unlisted.panels.empty());
}

TEST_F(layer_without_drawing, QuitDialogKeys)
{
    // The result of on_key tells whether the layer took the key, so each step checks both the
    // answer and the dialog flag. F10 toggles the dialog, while N only closes it.
    ui_layer layer;
    // Y and N belong to the dialog only while it is open
    EXPECT_FALSE(layer.on_key(GLFW_KEY_Y, GLFW_PRESS));
    EXPECT_FALSE(layer.on_key(GLFW_KEY_N, GLFW_PRESS));
    EXPECT_FALSE(layer.quit_active);

    EXPECT_TRUE(layer.on_key(GLFW_KEY_F10, GLFW_PRESS));
    EXPECT_TRUE(layer.quit_active);
    EXPECT_TRUE(layer.on_key(GLFW_KEY_F10, GLFW_PRESS));
    EXPECT_FALSE(layer.quit_active);

    EXPECT_TRUE(layer.on_key(GLFW_KEY_F10, GLFW_PRESS));
    EXPECT_TRUE(layer.on_key(GLFW_KEY_N, GLFW_PRESS));
    EXPECT_FALSE(layer.quit_active);

    EXPECT_FALSE(layer.on_key(GLFW_KEY_A, GLFW_PRESS));
}

TEST_F(layer_without_drawing, OnlyPressesAreTaken)
{
    ui_layer layer;
    // With the dialog open, a press of Y or N would be taken. A false answer below can then come
    // only from the action, not from a closed dialog.
    layer.quit_active = true;
    for (int key : {GLFW_KEY_PRINT_SCREEN, GLFW_KEY_F9, GLFW_KEY_F10, GLFW_KEY_Y, GLFW_KEY_N})
    {
        for (int action : {GLFW_RELEASE, GLFW_REPEAT})
            EXPECT_FALSE(layer.on_key(key, action)) << "key " << key << ", action " << action;
    }
    // Had a release or a repeat got through, F10 or N would have closed the dialog and F9 would
    // have hidden the log panel, which starts open.
    EXPECT_TRUE(layer.quit_active);
    EXPECT_TRUE(layer.log_panel.is_open);
}

TEST_F(layer_without_drawing, PrintScreenAsksForAScreenshot)
{
    ui_layer layer;
    // The layer leaves the request in the shared Application object, so the test asks there and
    // not the layer.
    EXPECT_TRUE(layer.on_key(GLFW_KEY_PRINT_SCREEN, GLFW_PRESS));
    EXPECT_TRUE(Application.screenshot_requested());
}

TEST_F(layer_without_drawing, ProgressIsKeptAsFractions)
{
    ui_layer layer;
    // The arguments are percentages and the fields are fractions of one: 50 / 100 = 0.5 and 12.5 /
    // 100 = 0.125.
    layer.set_progress(50.f, 12.5f);
    EXPECT_FLOAT_EQ(layer.progress, 0.5f);
    EXPECT_FLOAT_EQ(layer.subtask_progress, 0.125f);
}

TEST_F(layer_without_drawing, UpdateRunsListedPanelsInOrderThenOwnedOnesFromTheLast)
{
    std::vector<std::string> journal;
    ui_layer layer;
    recording_panel first("first", journal), second("second", journal);
    // Assigning the whole list drops whatever the constructor put there, so the journal does not
    // depend on the loading log flag. The list holds plain pointers to panels that live on this
    // stack.
    layer.panels = {&first, &second};
    for (char const* name : {"a", "b", "c", "d"})
        layer.add_external_panel(std::make_unique<recording_panel>(name, journal));
    // a listed panel that closes stays listed; owned ones that close go, the others keep their order
    first.close_on_update = true;
    // Positions 1 and 3 are "b" and "d". The casts hold because only recording panels were added
    // to this layer.
    static_cast<recording_panel&>(*layer.owned_panels[1]).close_on_update = true;
    static_cast<recording_panel&>(*layer.owned_panels[3]).close_on_update = true;

    // The owned list is walked from its end, so a removal never moves a panel that is still to be
    // visited. Removing "d" at 3 and then "b" at 1 leaves "c" and "a" to be updated exactly once
    // each.
    layer.update();

    EXPECT_EQ(journal, (std::vector<std::string>{"first", "second", "d", "c", "b", "a"}));
    EXPECT_EQ(layer.panels, (std::vector<ui_panel*>{&first, &second}));
    std::vector<std::string> owned;
    for (auto const& panel : layer.owned_panels)
        owned.push_back(panel->name);
    EXPECT_EQ(owned, (std::vector<std::string>{"a", "c"}));
}

TEST_F(layer_without_drawing, ExternalPanelWithAnOwnedNameIsDeleted)
{
    std::vector<std::string> journal;
    ui_layer layer;
    bool old_deleted = false, new_deleted = false;
    auto panel = std::make_unique<recording_panel>("vehicle", journal, &old_deleted);
    panel->is_open = false; // the layer opens what it takes
    layer.add_external_panel(std::move(panel));
    ASSERT_EQ(layer.owned_panels.size(), 1u);
    EXPECT_TRUE(layer.owned_panels.front()->is_open);

    // closed but not yet removed: still owned, and the newcomer of that name goes
    layer.owned_panels.front()->is_open = false;
    // The plain pointer is kept to prove identity later: a replacement panel would have the same
    // name but another address.
    ui_panel* const kept = layer.owned_panels.front().get();
    // The call takes ownership of the newcomer and destroys it before returning, as the flag shows
    // on the next line. The name alone decides, so even a closed panel keeps its place, and it is
    // not opened again.
    layer.add_external_panel(std::make_unique<recording_panel>("vehicle", journal, &new_deleted));
    EXPECT_TRUE(new_deleted);
    EXPECT_FALSE(old_deleted);
    ASSERT_EQ(layer.owned_panels.size(), 1u);
    EXPECT_EQ(layer.owned_panels.front().get(), kept);
    EXPECT_FALSE(kept->is_open);

    // a listed panel of the same name is no obstacle
    recording_panel listed("other", journal);
    // The name check looks at owned panels only, so "other" joins "vehicle" and the owned count
    // becomes two.
    layer.panels.push_back(&listed);
    layer.add_external_panel(std::make_unique<recording_panel>("other", journal));
    EXPECT_EQ(layer.owned_panels.size(), 2u);
}

TEST_F(layer_without_drawing, ClearPanelsDeletesOnlyOwnedOnes)
{
    std::vector<std::string> journal;
    bool listed_deleted = false, owned_deleted = false;
    ui_layer layer;
    recording_panel listed("listed", journal, &listed_deleted);
    layer.panels.push_back(&listed);
    layer.add_external_panel(std::make_unique<recording_panel>("owned", journal, &owned_deleted));

    // Both lists end up empty, but only the owned panel is destroyed. The listed one is a local
    // object of this test, and deleting it through the list would destroy it twice.
    layer.clear_panels();
    EXPECT_TRUE(layer.panels.empty());
    EXPECT_TRUE(layer.owned_panels.empty());
    EXPECT_TRUE(owned_deleted);
    EXPECT_FALSE(listed_deleted);
}

} // namespace
