/*
 * Converts one text model to the binary format through a converter that other code supplies at run
 * time. The maker sits in a single slot that the setter fills and each conversion reads, so it has
 * to be installed before a conversion starts.
 */
#include "application/model_conversion.h"

#include "core/globals.h"
#include "core/installs.h"
#include "core/log.h"
#include "gfx/renderer.h"

#include <new>
#include <stdexcept>

namespace
{

model_converter_factory& converter_slot()
{
    // Constructed on first use, so a setter called during static initialisation still finds a
    // valid slot.
    static model_converter_factory maker;
    return maker;
}

} // namespace

void set_model_converter_factory(model_converter_factory factory)
{
    converter_slot() = std::move(factory);
}

std::unique_ptr<model_converter> make_model_converter()
{
    static installs::fillers const filled_by{"model"};
    filled_by.check();
    auto const& maker = converter_slot();
    return maker ? maker() : nullptr;
}

bool convert_model_to_e3d(std::string const& input, std::string const& output, int options, bool vehicle_model)
{
    Global.convertmodels = options;
    // Has to be current before init() below, which sends the geometry to it.
    current_renderer = gfx_renderer_factory::get_instance().create("null");
    if (!current_renderer)
    {
        write_error_log("no renderer found!");
        return false;
    }
    try
    {
        std::unique_ptr<model_converter> model = make_model_converter();
        if (!model)
        {
            throw std::runtime_error("no model converter in this program, \"" + input + "\" is not converted");
        }
        model->read_text_model(input, vehicle_model);
        model->init();
        model->write_binary_model(output);
    }
    catch (std::bad_alloc const&)
    {
        // Memory exhaustion passes to the caller; other standard exceptions become a logged false.
        throw;
    }
    catch (std::exception const& failure)
    {
        write_error_log(std::string("Bad model: ") + failure.what());
        return false;
    }
    return true;
}
