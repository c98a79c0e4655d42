// Node groups opened by scenery include files.
//
// The scene graph keeps the registry of node groups; the tokenizer opens a
// group for every ".inc" file it reads and closes it when that file's parser
// goes away, so everything created from the file joins one group. The core
// only knows this interface: the scene graph installs its registry at start
// and the tokenizer calls whatever is installed (nothing, while none is).
#pragma once

#include <cstdint>

class node_group_registry
{
public:
    virtual ~node_group_registry() = default;
    // Opens a group (or joins the one open) and returns its handle.
    virtual std::uint32_t create() = 0;
    // Ends the innermost open group; returns the handle now innermost, 0 when none.
    virtual std::uint32_t close() = 0;
    // The innermost open group, 0 when none.
    virtual std::uint32_t handle() const = 0;
};

// Installs the registry the tokenizer reports to; nullptr removes it. The
// registry must outlive every parser that opened a group in it.
void install_node_group_registry(node_group_registry* Registry);
node_group_registry* installed_node_group_registry();
