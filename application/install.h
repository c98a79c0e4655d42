#pragma once

// The shell installs itself through the static member application::install() (a folder's install(), see
// core/installs.h): the class holds the folder's name.
#include "application/application.h"
