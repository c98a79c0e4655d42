#pragma once

// The multiplayer network's part in the application shell: the network manager that start-up makes when the
// settings name a server or a client, and its TCP transport under the backend name "tcp". Installed once, by the
// program's start-up and by the tests that link the network; a second call does nothing.

namespace network
{
void install();
}
