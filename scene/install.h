#pragma once

namespace scene
{

// Installs the node-group registry into the tokenizer and the region's release into the application's shutdown,
// after the install() of the sound and of the models. A second call does nothing.
void install();

} // namespace scene
