// Model files for the tests of scenery models and their events: a scratch data tree as the working folder, a null
// renderer, and a reader of ".t3d" files installed in place of the text-model reader that builds the model from a
// short list of its sub-models, one a line:
//
//     <name> [<parent> [spot <RRGGBB>]]
//
// a parent of "-" (or none given) puts the node at the top level; "spot" makes it a free spot light of that colour.
// Every node is a transform at the origin. The models go through the process-wide cache, which keeps them by name
// for the rest of the run: a test that needs another tree gives it another name.
#pragma once

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "core/timer.h"
#include "core/utilities.h"
#include "gfx/null_renderer.h"
#include "gfx/renderer.h"
#include "model/anim_model.h"
#include "model/model3d.h"
#include "model/model_hooks.h"
#include "model/particles.h"
#include "tests/support/files.h"
#include "tests/support/model_tree.h"
#include "tests/support/scratch_folder.h"

class scenery_models
{
public:
    scenery_models() : m_renderer(std::move(current_renderer))
    {
        current_renderer = std::make_unique<null_renderer>();
        model_hooks::set_file_reader(".t3d", &read_list);
        empty();
    }
    ~scenery_models()
    {
        empty();
        model_hooks::set_file_reader(".t3d", {});
        current_renderer = std::move(m_renderer);
    }
    scenery_models(scenery_models const&) = delete;
    scenery_models& operator=(scenery_models const&) = delete;

    // Writes "models/<name>.t3d" with the list of sub-models.
    void model(std::string const& Name, std::string const& Lines) const
    {
        std::filesystem::create_directories(m_folder.path() / "models");
        write_file(m_folder.path() / "models" / (Name + ".t3d"), Lines);
    }
    // Writes "data/<name>.txt", a smoke definition.
    void smoke(std::string const& Name, std::string const& Text) const
    {
        std::filesystem::create_directories(m_folder.path() / "data");
        write_file(m_folder.path() / "data" / (Name + ".txt"), Text);
    }
    // One frame of the simulation Seconds long.
    static void frame(double Seconds)
    {
        timer_set_delta_override(Seconds);
        timer_update(false);
    }
    std::filesystem::path const& folder() const { return m_folder.path(); }

private:
    static void read_list(TModel3d& Model, std::string const& File, bool)
    {
        std::istringstream lines(read_file(resolve_path(File)));
        std::map<std::string, TSubModel*> nodes;
        for (std::string line; std::getline(lines, line);)
        {
            std::istringstream words(line);
            std::string name;
            std::string parent = "-";
            std::string kind;
            std::string colour;
            if (!(words >> name))
            {
                continue;
            }
            words >> parent >> kind >> colour;
            auto* const above = parent == "-" ? nullptr : nodes[parent];
            auto& node = add_model_node(Model, above, name);
            if (kind == "spot")
            {
                auto const value = std::stoul(colour, nullptr, 16);
                node.type = submodel_type::free_spotlight;
                node.lightColour = glm::vec3((value >> 16) & 255, (value >> 8) & 255, value & 255) / 255.f;
            }
            nodes[name] = &node;
        }
    }

    void empty() const
    {
        simulation::Instances.clear();
        simulation::Particles.clear();
        timer_set_delta_override(-1.0);
        timer_reset();
    }

    std::unique_ptr<gfx_renderer> m_renderer;
    scratch_folder m_folder{"kq29-scenery-models-"};
};
