#pragma once

// The scenery editor's user-interface layer: "Node Properties", a read-only description of the picked node (or of
// the point under the mouse when none is picked); "Node Bank", the bank of ready-made models; "Functions", how a
// model inserted from the bank is turned. In debug mode the name of the node under the cursor shows as a tooltip.
// The editor mode reads the panels' choices from the layer and tells it which node to describe.

#include "application/ui_layer.h"
#include "editor/nodebank_panel.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <string>

namespace scene
{
class basic_node;
}

namespace editor
{

// The editor's panel windows: the panel's title and name, no close button, no collapsing, no focus on appearing;
// false when the window is collapsed or clipped (ImGui::End is still due).
bool begin_panel_window(ui_panel& Panel);

class itemproperties_panel : public ui_panel
{
public:
    itemproperties_panel() : ui_panel("Node Properties", true) {}

    // Remembers the node and, while the panel is open, rebuilds its lines; none describes the point under the mouse.
    void describe(scene::basic_node* Node);
    // The lines of the node's group: its counts and the common prefix of its members' names.
    void describe_group(scene::basic_node const& Node);
    void render() override;

    scene::basic_node* node = nullptr;
    std::uint64_t group_handle = 0;
    std::string group_prefix;
    std::deque<text_line> group_lines;
};

class functions_panel : public ui_panel
{
public:
    functions_panel() : ui_panel("Functions", true) {}
    void update(scene::basic_node* Node);
    void render() override;

    int rotation_mode = static_cast<int>(rotation_mode::keep);
    float rotation_value = 0.f;
    scene::basic_node* node = nullptr;
};

class editor_ui : public ui_layer
{
public:
    editor_ui();

    bool on_cursor_pos(double, double) override { return false; }
    bool on_mouse_button(int, int, int) override { return false; }
    // The tooltip, the panels and the description of the shown node; once in each of the editor's fixed steps.
    void update() override;

    virtual bank_mode current_bank_mode() const { return bank.mode; }
    virtual rotation_mode current_rotation_mode() const { return static_cast<rotation_mode>(functions.rotation_mode); }
    // degrees, for the fixed rotation
    virtual float rotation_value() const { return functions.rotation_value; }
    // The node text of the bank entry chosen for insertion; null when none is chosen.
    virtual std::shared_ptr<std::string const> selected_bank_entry() const { return bank.selected; }
    virtual void add_to_bank(std::string const& Text) { bank.add_entry(Text); }
    // The node the properties show; null shows the point under the mouse.
    virtual void set_node(scene::basic_node* Node) { m_node = Node; }
    scene::basic_node* shown_node() const { return m_node; }
    // The editor is about to delete the node: the renderer's last pick may still name it until the next pick
    // answers, so the tooltip does not read it.
    void node_deleted(scene::basic_node const* Node) { m_deleted = Node; }
    void pick_answered() { m_deleted = nullptr; }

    itemproperties_panel properties;
    functions_panel functions;
    nodebank_panel bank;

private:
    scene::basic_node* m_node = nullptr;
    scene::basic_node const* m_deleted = nullptr;
};

} // namespace editor
