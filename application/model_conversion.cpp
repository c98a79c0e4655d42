#include "application/model_conversion.h"

#include "application/installable_factory.h"

#include "core/globals.h"
#include "core/log.h"
#include "gfx/renderer.h"

#include <new>
#include <stdexcept>

namespace
{

using converter_slot = installable_factory<model_converter, model_converter_standin>;

} // namespace

void set_model_converter_factory(model_converter_factory factory)
{
    converter_slot::install(std::move(factory));
}

std::unique_ptr<model_converter> make_model_converter()
{
    return converter_slot::make();
}

void model_converter_standin::read_text_model(std::string const& path, bool)
{
    write_log("Loading text format 3d model data from \"" + path + "\"...", log_type::model);
    throw std::runtime_error("no reader of text models in this build, \"" + path + "\" is not converted");
}

bool convert_model_to_e3d(std::string const& input, std::string const& output, int options, bool vehicle_model)
{
    Global.convertmodels = options;
    current_renderer = gfx_renderer_factory::get_instance().create("null");
    if (!current_renderer)
    {
        write_error_log("no renderer found!");
        return false;
    }
    try
    {
        std::unique_ptr<model_converter> model = make_model_converter();
        model->read_text_model(input, vehicle_model);
        model->init();
        model->write_binary_model(output);
    }
    catch (std::bad_alloc const&)
    {
        throw;
    }
    catch (std::exception const& failure)
    {
        write_error_log(std::string("Bad model: ") + failure.what());
        return false;
    }
    return true;
}
