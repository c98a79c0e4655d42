#pragma once

// The scenery editor's user-interface layer as the editor mode asks it: which node bank mode and which rotation
// mode the user chose, the node bank's selected entry, and the node the properties show. The layer has no panels
// of its own yet: it answers "modify", the models' own rotation and no bank entry.

#include "application/ui_layer.h"

#include <memory>
#include <string>

namespace scene
{
class basic_node;
}

namespace editor
{

enum class bank_mode
{
    modify = 0,
    copy_to_bank = 1,
    insert_from_bank = 2,
};

enum class rotation_mode
{
    random = 0,
    fixed = 1,
    keep = 2, // the model's own angles
};

class editor_ui : public ui_layer
{
public:
    virtual bank_mode current_bank_mode() const { return bank_mode::modify; }
    virtual rotation_mode current_rotation_mode() const { return rotation_mode::keep; }
    // degrees, for the fixed rotation
    virtual float rotation_value() const { return 0.f; }
    // The node text of the bank entry chosen for insertion; null when none is chosen.
    virtual std::shared_ptr<std::string const> selected_bank_entry() const { return nullptr; }
    // Adds a model's node text to the node bank.
    virtual void add_to_bank(std::string const&) {}
    // The node the properties show; null shows none.
    virtual void set_node(scene::basic_node* Node) { m_node = Node; }
    scene::basic_node* shown_node() const { return m_node; }

private:
    scene::basic_node* m_node = nullptr;
};

} // namespace editor
