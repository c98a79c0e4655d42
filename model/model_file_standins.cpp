// Stand-ins for the model file formats until their readers and writer are built: reading fails, so a model that
// exists only as a file is reported as a failed load, and nothing is written.

#include <stdexcept>

#include "core/log.h"
#include "model/model3d.h"

void TModel3d::ReadBinaryModel(std::string const& file, bool)
{
    write_log("Loading binary format 3d model data from \"" + file + "\"...", log_type::model);
    throw std::runtime_error("no reader of binary models in this build, \"" + file + "\" is not read");
}

void TModel3d::ReadTextModel(std::string const& file, bool)
{
    write_log("Loading text format 3d model data from \"" + file + "\"...", log_type::model);
    flags |= flag_text;
    throw std::runtime_error("no reader of text models in this build, \"" + file + "\" is not read");
}

void TModel3d::WriteBinaryModel(std::string const& file)
{
    write_error_log("Bad model: no writer of binary models in this build, \"" + file + "\" is not written",
                    log_type::model);
}
