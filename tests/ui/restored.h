// Settings a test changes, given back when it ends however it ends.
#pragma once

#include "core/globals.h"
#include "tests/support/restored.h"

class restored_debuglog
{
public:
    restored_debuglog() : m_saved(Global.debuglog.load()) {}
    ~restored_debuglog() { Global.debuglog.store(m_saved); }
    restored_debuglog(restored_debuglog const&) = delete;
    restored_debuglog& operator=(restored_debuglog const&) = delete;

private:
    int m_saved;
};
