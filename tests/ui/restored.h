// Settings a test changes, given back when it ends however it ends.
#pragma once

#include "core/globals.h"

// Gives a variable back its value when the test ends, however it ends.
template <typename T> class restored
{
public:
    explicit restored(T& variable) : m_variable(variable), m_saved(variable) {}
    ~restored() { m_variable = m_saved; }
    restored(restored const&) = delete;
    restored& operator=(restored const&) = delete;

private:
    T& m_variable;
    T m_saved;
};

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
