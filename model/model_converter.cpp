// The model-conversion form of the program ("-e3d"): one text model read, set up and written in the binary format.
// model::install() hands its maker to the application shell.

#include <memory>
#include <stdexcept>
#include <string>

#include "application/model_conversion.h"
#include "core/log.h"
#include "model/install.h"
#include "model/model3d.h"

namespace
{

class model_file_converter : public model_converter
{
public:
    // A text model whose data ended inside a description, or which gave no geometry, is not converted; what the
    // reader went on after is counted in the last line of the log.
    void read_text_model(std::string const& path, bool vehicle_model) override
    {
        m_input = path;
        m_model.ReadTextModel(path, vehicle_model);
        if (m_model.root == nullptr || m_model.subModelCount <= 0)
        {
            throw std::runtime_error("failed to load 3d model \"" + path + "\"");
        }
        if (m_model.textReport.ended_early)
        {
            throw std::runtime_error("the text model \"" + path + "\" ends early; nothing is converted");
        }
        if (m_model.vertexCount <= 0)
        {
            throw std::runtime_error("the text model \"" + path + "\" holds no geometry; nothing is converted");
        }
    }
    void init() override { m_model.Init(); }
    void write_binary_model(std::string const& path) override
    {
        m_model.WriteBinaryModel(path);
        int const problems = m_model.textReport.problems;
        write_log("Converted \"" + m_input + "\" into \"" + path + "\" with " + std::to_string(problems) +
                      (problems == 1 ? " problem" : " problems") + " while reading",
                  log_type::generic);
    }

private:
    TModel3d m_model;
    std::string m_input;
};

} // namespace

void model::install_model_converter()
{
    set_model_converter_factory([] { return std::make_unique<model_file_converter>(); });
}
