// The model-conversion form of the program ("-e3d"): one text model read, set up and written in the binary format.
// model::install() hands its maker to the application shell.

#include <memory>
#include <stdexcept>
#include <string>

#include "application/model_conversion.h"
#include "model/install.h"
#include "model/model3d.h"

namespace
{

class model_file_converter : public model_converter
{
public:
    void read_text_model(std::string const& path, bool vehicle_model) override
    {
        m_model.ReadTextModel(path, vehicle_model);
        if (m_model.root == nullptr || m_model.subModelCount <= 0)
        {
            throw std::runtime_error("failed to load 3d model \"" + path + "\"");
        }
    }
    void init() override { m_model.Init(); }
    void write_binary_model(std::string const& path) override { m_model.WriteBinaryModel(path); }

private:
    TModel3d m_model;
};

} // namespace

void model::install_model_converter()
{
    set_model_converter_factory([] { return std::make_unique<model_file_converter>(); });
}
