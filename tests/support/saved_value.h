// Keeps the value of a variable that a test or helper changes (a setting of the program, a hook) and puts it back
// when the scope ends, also when a failed assertion leaves the test early.
//
//     saved_value const multiplayer{Global.multiplayer, 1}; // 1 until the end of the scope
#pragma once

#include <atomic>
#include <utility>

template <typename Type>
class saved_value
{
public:
    explicit saved_value(Type& Variable) : m_variable(Variable), m_value(Variable) {}
    // the variable takes the value for the scope
    template <typename Value>
    saved_value(Type& Variable, Value&& New) : m_variable(Variable), m_value(Variable)
    {
        m_variable = std::forward<Value>(New);
    }
    ~saved_value() { m_variable = std::move(m_value); }
    saved_value(saved_value const&) = delete;
    saved_value& operator=(saved_value const&) = delete;

private:
    Type& m_variable;
    Type m_value;
};

// The settings the log thread reads are atomic: their value is kept.
template <typename Type>
class saved_value<std::atomic<Type>>
{
public:
    explicit saved_value(std::atomic<Type>& Variable) : m_variable(Variable), m_value(Variable.load()) {}
    template <typename Value>
    saved_value(std::atomic<Type>& Variable, Value&& New) : m_variable(Variable), m_value(Variable.load())
    {
        m_variable.store(std::forward<Value>(New));
    }
    ~saved_value() { m_variable.store(m_value); }
    saved_value(saved_value const&) = delete;
    saved_value& operator=(saved_value const&) = delete;

private:
    std::atomic<Type>& m_variable;
    Type m_value;
};
