#pragma once

// Points where other code takes part in the model code.
//
// - The readers of the model file formats, by extension: `TModel3d::Load` reads a ".e3d" file through the reader
//   installed for ".e3d" and a ".t3d" file through the one for ".t3d". Built in are `TModel3d::ReadBinaryModel` and
//   `TModel3d::ReadTextModel`; tests and tools may install their own.
// - The renderers' matrix stacks, which the OpenGL renderers own: the sub-model animations read the top of the
//   model-view stack and write the top of the current stack. A renderer installs its own operations; until then the
//   stand-in below keeps one matrix of its own for both.
// - The events' queue and the vehicles' skin texts, which their folders install from their install().

#include <functional>
#include <string>
#include <string_view>

#include <glm/glm.hpp>

class TModel3d;
class basic_event;
struct skin_set;

struct model_hooks
{
    // Fills the empty model from the file (full path with extension); throws (std::exception) when the data cannot
    // be read on.
    using file_reader = std::function<void(TModel3d& model, std::string const& file, bool dynamic)>;

    // Installs the reader of the extension (".e3d", ".t3d", lower case); an empty one restores the built-in reader.
    static void set_file_reader(std::string_view extension, file_reader reader);
    // The reader of the extension; an empty function for an extension without one.
    static file_reader const& reader_for(std::string_view extension);

    // Stand-in for the renderers' matrix stacks: one matrix, the identity at start, that is both the model-view top
    // and the current top.
    static glm::mat4& stand_in_matrix();
    static glm::mat4 stand_in_modelview_top();
    static void stand_in_set_current_top(glm::mat4 const& matrix);

    // The top matrix of the renderers' model-view stack.
    using modelview_top_function = glm::mat4 (*)();
    modelview_top_function modelview_top = &stand_in_modelview_top;
    // Stores the matrix as the top of the renderers' current stack, mirrored into the graphics API where the
    // renderer does so.
    using set_current_top_function = void (*)(glm::mat4 const& matrix);
    set_current_top_function set_current_top = &stand_in_set_current_top;

    // Queues the event with no activator and no extra delay (an animation container that arrived). Installed by the
    // events; until then an arrival queues nothing.
    using event_queuer = void (*)(basic_event& Event);
    event_queuer queue_event = nullptr;

    // Fills a replaceable-skin set from a skin text ("|" between up to four skins). Installed by the vehicles, which
    // own the skin texts; until then a scenery model's skins stay unset.
    using skin_parser = void (*)(skin_set& Set, std::string const& Text);
    skin_parser parse_skin_set = nullptr;

    // The one set of installed operations.
    static model_hooks& installed();
};
