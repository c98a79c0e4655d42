// The program's entry with a renderer that accepts every window registered as "modern", and a model converter that
// logs each step and writes a small output file, so that start-up and conversion can run to their end. The scenario
// loader is the program's own, so that a scenario that does not load ends the program as it does there.
#include "application/entry.h"
#include "application/install.h"
#include "application/model_conversion.h"
#include "core/log.h"
#include "gfx/install.h"
#include "gfx/null_renderer.h"
#include "simulation/install.h"

#include <cstdlib>
#include <fstream>
#include <memory>

namespace
{

class accepting_renderer : public null_renderer
{
public:
    bool add_viewport(extraviewport_config const&) override { return true; }
    // no texture is found: the loading screen's background stays empty
    texture_handle fetch_texture(std::string const&, bool, int) override { return null_texture_handle; }
};

class logging_converter : public model_converter
{
public:
    void read_text_model(std::string const& path, bool vehicle) override
    {
        step("read " + path + (vehicle ? " vehicle" : " scenery"));
    }
    void init() override { step("init"); }
    void write_binary_model(std::string const& path) override
    {
        step("write " + path);
        std::ofstream(path) << "E3D0";
    }

private:
    static void step(std::string const& text)
    {
        bool const null_current = dynamic_cast<null_renderer*>(current_renderer.get()) != nullptr &&
                                  dynamic_cast<accepting_renderer*>(current_renderer.get()) == nullptr;
        write_log("conversion step: " + text + (null_current ? " with the null renderer" : " with another renderer"));
    }
};

} // namespace

int main(int argc, char* argv[])
{
    application::install();
    simulation::install();
    gfx::install();
    gfx_renderer_factory::get_instance().register_renderer("modern",
                                                           [] { return std::make_unique<accepting_renderer>(); });
    set_model_converter_factory([] { return std::make_unique<logging_converter>(); });
    std::_Exit(program_entry(argc, argv));
}
