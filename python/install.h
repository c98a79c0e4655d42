#pragma once

namespace python
{

// Installs the screen scripts' part in the folders below: the render-task queue in place of the application's
// stand-in, the "make:" textures' requests turned into render requests, and the "$timetable" values of a request
// text taken from the named vehicle's driver. The AI drivers' (and so the vehicles') come first. A second call does
// nothing.
void install();

} // namespace python
