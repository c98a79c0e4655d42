#pragma once

// The model-conversion form of the program: one text 3D model is read and written out in the binary model format.
//
// The model code is built above the application shell and installs its model maker with
// `set_model_converter_factory`; a program without the model code has no converter, and its conversion fails.

#include <functional>
#include <memory>
#include <string>

// The three operations the conversion drives, on one empty model of its own. A failure that stops the conversion
// is thrown (std::exception); problems the model code can work around are only logged by it.
class model_converter
{
public:
    virtual ~model_converter() = default;

    virtual void read_text_model(std::string const& path, bool vehicle_model) = 0;
    // the one-time set-up after loading, with the geometry going to the current renderer
    virtual void init() = 0;
    virtual void write_binary_model(std::string const& path) = 0;
};

using model_converter_factory = std::function<std::unique_ptr<model_converter>()>;

// Installs the maker of the model; an empty one removes it.
void set_model_converter_factory(model_converter_factory factory);
// A new model from the installed maker; null when none is installed.
std::unique_ptr<model_converter> make_model_converter();

// Converts the text model at `input` into the binary model `output`: sets "convertmodels" to the options, makes the
// "null" renderer current (its init is not called), then reads, sets up and writes one model. False, after a line in
// the error log, when the conversion failed.
bool convert_model_to_e3d(std::string const& input, std::string const& output, int options, bool vehicle_model);
