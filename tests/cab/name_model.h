// Cab models for the tests: a file that lists its node names, read through the model cache by a reader of the
// tests that makes one node for each name (a name indented below the previous line's is its child).
#pragma once

#include <sstream>
#include <string>

#include "model/model3d.h"
#include "tests/support/files.h"
#include "tests/support/model_tree.h"

inline void read_name_model(TModel3d& Model, std::string const& File, bool)
{
    std::istringstream lines(read_file(File));
    add_model_node(Model, nullptr, "root");
    TSubModel* last = nullptr;
    for (std::string line; std::getline(lines, line);)
    {
        if (line.empty())
        {
            continue;
        }
        bool const child = line.front() == ' ';
        auto const name = line.substr(line.find_first_not_of(' '));
        auto& node = add_model_node(Model, child && last != nullptr ? last : Model.root, name);
        if (!child)
        {
            last = &node;
        }
    }
}
