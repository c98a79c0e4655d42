// A variable a test changes, given back its value when the test ends, however it ends.
#pragma once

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
