#pragma once

namespace model
{

// Installs the model-conversion form of the program ("-e3d") into the application shell, after the install() of the
// shell and of the graphics library. A second call does nothing.
void install();

// The maker of the converter, which install() hands to the shell; defined beside the converter.
void install_model_converter();

} // namespace model
