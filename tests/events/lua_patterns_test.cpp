/*
 * Compares the host's pattern functions with the Lua library's own: each call runs in two states,
 * one as luaL_openlibs leaves it and one changed by install_pattern_functions, and the described
 * results have to be equal as text. The engine's state supplies the expected answer, so none is
 * written in the tables. Chosen cases and 20000 drawn from a fixed seed both go through answer(),
 * which turns results and errors alike into a string. A last test, without the fixture, installs a
 * checkpoint that raises an error on its third call and expects it to end calls too long to
 * finish.
 */
#include <cstdint>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <lua.hpp>

#include "events/lua_patterns.h"
#include "tests/events/pattern_calls.h"

namespace
{

// Calls of the pattern functions as scripts make them, with what they answer written out.
constexpr char const* call_text = R"lua(
-- one call of a pattern function with its arguments, as a script makes it (so that errors carry the caller's line)
function call(name, ...)
    local arguments = { n = select("#", ...), ... }
    if name == "gmatch" then
        return describe(pcall(function()
            return gmatch_all(unpack(arguments, 1, arguments.n))
        end))
    end
    return describe(pcall(function()
        return string[name](unpack(arguments, 1, arguments.n))
    end))
end
-- replacements of every kind for gsub
replacements = {
    text = function(text) return text end,
    captures = function(...) return describe(...) end,
    keep = function() return false end,
    number = function() return 7 end,
    wrong = function() return {} end,
    table = setmetatable({ a = "A", b = false, [1] = "one" }, { __index = function(_, key) return type(key) end }),
}
)lua";

// A count of zero or less gives an empty text; repeated("a?", 199) gives 398 characters.
std::string repeated(std::string const& Piece, int Count)
{
    std::string text;
    for (int i = 0; i < Count; ++i)
    {
        text += Piece;
    }
    return text;
}

// The same calls in a state with the engine's own pattern functions and in one with the host's.
class PatternFunctions : public ::testing::Test
{
protected:
    // Both states live as long as the fixture and serve all the cases of a test, so what one call
    // leaves in the globals is there for the next.
    PatternFunctions() : m_engine(make_state(false)), m_host(make_state(true)) {}
    ~PatternFunctions() override
    {
        // The fixture owns both states. Copying is deleted because a copy would close the same two
        // states a second time.
        lua_close(m_engine);
        lua_close(m_host);
    }
    PatternFunctions(PatternFunctions const&) = delete;
    PatternFunctions& operator=(PatternFunctions const&) = delete;

    // The text and the pattern reach Lua as values, so they may hold quotes and zero bytes. The
    // third and fourth are pasted into the chunk as source: a string there needs its own quotes
    // ("'b'"), and "2^31" or "0/0" is computed by Lua before the call.
    struct call_case
    {
        std::string function;
        std::string text;
        std::string pattern;
        // the third and fourth argument: Lua expressions ("nil" when left out)
        std::string third = "nil";
        std::string fourth = "nil";
    };

    static lua_State* make_state(bool Own)
    {
        lua_State* state = luaL_newstate();
        luaL_openlibs(state);
        if (Own)
        {
            // Opening the libraries sets the functions of the string table, so the replacement has
            // to follow it; the other way round the library's own would be back in place and both
            // states would run the same code.
            install_pattern_functions(state, &no_checkpoint);
        }
        // A failing chunk leaves its message on top of the stack, and || stops at the first
        // failure, so the text read below belongs to the chunk that failed.
        if (luaL_dostring(state, describe_chunk) != 0 || luaL_dostring(state, call_text) != 0)
        {
            throw std::runtime_error(lua_tostring(state, -1));
        }
        return state;
    }

    // What the state answers to the chunk, which is given the text and the pattern.
    static std::string answer(lua_State* State, std::string const& Chunk, std::string const& Text,
                              std::string const& Pattern)
    {
        // The state is used again for thousands of calls and each leaves its result or message on
        // the stack; clearing it here covers the early returns as well.
        lua_settop(State, 0);
        // With the leading "=" Lua takes "case" as the name to show in messages, so an error's
        // position reads the same in both states.
        if (luaL_loadbuffer(State, Chunk.data(), Chunk.size(), "=case") != 0)
        {
            return "does not load: " + std::string(lua_tostring(State, -1));
        }
        // These two become the "..." of the chunk, text first. Their lengths are passed along, so
        // a zero byte does not cut them short.
        lua_pushlstring(State, Text.data(), Text.size());
        lua_pushlstring(State, Pattern.data(), Pattern.size());
        // The chunks catch the pattern function's errors in a pcall of their own and describe
        // them. What arrives here was raised outside it, for example by a third argument whose
        // expression fails.
        if (lua_pcall(State, 2, 1, 0) != 0)
        {
            return "fails: " + std::string(lua_tostring(State, -1));
        }
        std::size_t length = 0;
        // The chunk has to return a string or a number, since lua_tolstring gives null for
        // anything else. The length keeps zero bytes in the answer, so they take part in the
        // comparison.
        char const* text = lua_tolstring(State, -1, &length);
        return std::string(text, length);
    }

    void expect_same(call_case const& Case)
    {
        // For {"gsub", "aaa", "a", "'b'", "2"} the second line becomes: return call('gsub', text,
        // pattern, 'b', 2). All four arguments are passed each time, so one left out arrives as an
        // explicit nil; calls that need fewer arguments are written whole for expect_same_call.
        std::string const chunk = "local text, pattern = ...\nreturn call('" + Case.function + "', text, pattern, " +
                                  Case.third + ", " + Case.fourth + ")";
        auto const engine = answer(m_engine, chunk, Case.text, Case.pattern);
        EXPECT_EQ(answer(m_host, chunk, Case.text, Case.pattern), engine)
            << Case.function << "(" << ::testing::PrintToString(Case.text) << ", "
            << ::testing::PrintToString(Case.pattern) << ", " << Case.third << ", " << Case.fourth << ")";
    }
    // The same for a call written out whole.
    void expect_same_call(std::string const& Call)
    {
        std::string const chunk = "return describe(pcall(function() return " + Call + " end))";
        auto const engine = answer(m_engine, chunk, {}, {});
        EXPECT_EQ(answer(m_host, chunk, {}, {}), engine) << Call;
    }

private:
    lua_State* m_engine;
    lua_State* m_host;
};

TEST_F(PatternFunctions, AnswerAsTheEnginesOwnDo)
{
    using namespace std::string_literals;
    // Longer than the repeated patterns below can take, which is 200 letters at most, so their
    // answers turn on the length of the pattern and not on the text running out.
    std::string const a300(300, 'a');
    // Cases with zero bytes need the s suffix: "a\0b"s has three characters, while the plain
    // literal would become a std::string that ends before the zero.
    std::vector<call_case> const cases{
        // the pattern language
        {"find", "THE (quick) fox", "%((%a+)%)"},
        {"find", "(foo(bar))baz", "%b()"},
        {"find", "THE (quick) fox", "%f[%a]%a+"},
        {"match", "key = value", "(%w+)%s*=%s*(%w+)"},
        {"match", "  trim  ", "^%s*(.-)%s*$"},
        {"match", "aaab", "a-b"},
        {"match", "aaab", "(a+)(b?)"},
        {"match", "abab", "(ab)%1"},
        {"match", "abab", "(a)(b)%2"},
        {"match", "x", "()"},
        {"find", "abc", "()b"},
        {"find", "abc", "(b)(c)"},
        {"match", "[[x]]", "%[(%b[])%]"},
        {"find", "a]", "[]]"},
        {"find", "a-", "[a-]"},
        {"find", "x", "[%a-z]"},
        {"find", "B", "[^a-c]"},
        {"find", "\x80", "%a"},
        {"find", "\x80", "%W"},
        {"find", "\v", "%s"},
        {"find", "\x7f", "%c"},
        {"find", " ~", "%p"},
        {"find", " x", "%g"},
        {"find", "aXb", "%u"},
        {"find", "a.b", "%."},
        {"find", "a$c", "a$c"},
        {"find", "abc", "$"},
        {"find", "a+b", "+"},
        {"find", "a", "a**"},
        {"find", "aa", "a-+"},
        // zero bytes: the pattern ends at its first, the text is taken whole
        {"find", "a\0b"s, "a\0."s},
        {"find", "a\0b"s, "%z"},
        {"match", "a\0b"s, "(.)%z(.)"},
        {"find", "a\0b"s, "a\0b"s},
        {"find", "a\0"s, "%f[%z]"},
        {"gsub", "a\0b\0c"s, "."s, "'x'"},
        // positions and counts as the engine reads them
        {"find", "abc", "b", "-1"},
        {"find", "abc", "b", "-10"},
        {"find", "abc", "", "10"},
        {"match", "abc", "()", "10"},
        {"find", "", "", "2"},
        {"find", "abc", "b", "2.9"},
        {"find", "abc", "b", "1e300"},
        {"find", "abc", "b", "0/0"},
        {"find", "abc", "", "2^31"},
        {"find", "abc", "b", "'2'"},
        {"find", "a.c", ".", "1", "true"},
        {"find", "a.c", ".", "1", "false"},
        {"gsub", "aaa", "a", "'b'", "2"},
        {"gsub", "aaa", "a", "'b'", "-1"},
        {"gsub", "aaa", "a", "'b'", "1.7"},
        {"gsub", "aaa", "a", "'b'", "2^32 + 1"},
        {"gsub", "aaa", "a", "'b'", "1e300"},
        {"gsub", "aaa", "a", "'b'", "'x'"},
        // replacements
        {"gsub", "hello world", "%w+", "'<%0>'"},
        {"gsub", "abc", "b", "'%'"},
        {"gsub", "abc", "b", "'%x%%'"},
        {"gsub", "abc", "()", "'%1'"},
        {"gsub", "abc", "(b)", "'%2'"},
        {"gsub", "abc", "b", "'%0%1'"},
        {"gsub", "abc", "", "'-'"},
        {"gsub", "abc", "^", "'x'"},
        {"gsub", "abc", "$", "'x'"},
        {"gsub", "abc", "b", "5"},
        {"gsub", "abc", "b", "true"},
        {"gsub", "abc", "b", "'x\\0y'"},
        {"gsub", "abc", "(b)(c)", "replacements.captures"},
        {"gsub", "abc", "%w", "replacements.keep"},
        {"gsub", "abc", "%w", "replacements.number"},
        {"gsub", "abc", "%w", "replacements.wrong"},
        {"gsub", "abc1", "%w", "replacements.table"},
        {"gsub", "abc", "()", "replacements.table"},
        // gmatch
        {"gmatch", "one two  three", "%a+"},
        {"gmatch", "k=v, a=b", "(%w+)=(%w+)"},
        {"gmatch", "abc", "()"},
        {"gmatch", "a,b,,c", "([^,]*)"},
        {"gmatch", "x^a^a", "^a"},
        {"gmatch", "abc", ""},
        // errors
        {"find", "a", "%"},
        {"find", "a", "[a"},
        {"find", "a", "[]"},
        {"find", "a", "[a%]"},
        {"find", "a", "%1"},
        {"find", "a", "(a"},
        {"find", "a", "a)"},
        {"find", "a", "(a))"},
        {"find", "a", "%fa"},
        {"find", "a", "%f[a"},
        {"find", "a", "%b"},
        {"find", "a", "%ba"},
        {"match", "abab", "(a%1)"},
        // the matcher's depth and the captures have the engine's bounds
        {"find", a300, repeated("a?", 199)},
        {"find", a300, repeated("a?", 200)},
        {"find", a300, repeated("(a)", 32)},
        {"find", a300, repeated("(a)", 33)},
        {"find", "abc", "b", "{}"},
        {"gsub", "abc", "b"},
        {"gmatch", "abc", "%"},
    };
    for (auto const& c : cases)
    {
        expect_same(c);
    }
    // arguments of other types: numbers are texts, anything else is refused
    for (char const* call : {"string.find(nil, 'a')", "string.find('a')", "string.find(123, 2)",
                             "string.match({}, 'a')", "string.gsub('a', 'a')", "string.gmatch('a', nil)",
                             "('x'):find(1)", "('x'):gsub()", "('x'):match('x', {})", "string.gsub('a', 'a', 'b', {})"})
    {
        expect_same_call(call);
    }
}

TEST_F(PatternFunctions, AnswerAsTheEnginesOwnDoForManyPatterns)
{
    // patterns made of pieces of the language over short texts of the characters they name; short enough that the
    // engine's own functions, which backtrack without a bound, end soon
    std::vector<std::string> const pieces{
        "a",  "b",  ".", "%a", "%d",   "%s",     "[ab]",   "[^a]", "[a-c]", "*", "+",  "-", "?",  "(",    ")", "()",
        "%1", "%2", "^", "$",  "%b()", "%f[%a]", "%f[%z]", "%",    "[",     "]", "%z", "x", "%w", "[%d]", "%%"};
    std::string const letters = "aab()b1 x\0";
    std::vector<std::string> const replacements{
        "'%0'", "'%1'", "'-'", "'%%'", "'%'", "replacements.captures", "replacements.table", "replacements.keep"};
    std::vector<std::string> const starts{"nil", "1", "2", "-1", "0", "5", "-5"};
    // The seed is fixed and the draws use % instead of a library distribution, whose results
    // differ between implementations, so the same cases come on every platform and a failure can
    // be repeated. Another draw, piece or replacement changes the cases that follow.
    std::mt19937 random(151);
    // Works on strings and vectors alike and returns a copy. The container must not be empty, as
    // the remainder by zero is undefined.
    auto pick = [&](auto const& From) { return From[random() % From.size()]; };
    for (int i = 0; i < 20000; ++i)
    {
        call_case c;
        // Zero to five pieces. The test comes before the decrement, so a draw of 3 gives three
        // passes and the unsigned counter wraps only once the loop is over. Many of the patterns
        // are malformed, and then the two states have to agree on the error.
        for (std::size_t n = random() % 6; n-- > 0;)
        {
            c.pattern += pick(pieces);
        }
        for (std::size_t n = random() % 10; n-- > 0;)
        {
            c.text += letters[random() % letters.size()];
        }
        switch (random() % 4)
        {
        case 0:
            c.function = "find";
            c.third = pick(starts);
            // A quarter of the find calls ask for a plain search, where the pattern's special
            // characters stand for themselves.
            c.fourth = random() % 4 == 0 ? "true" : "nil";
            break;
        case 1:
            c.function = "match";
            c.third = pick(starts);
            break;
        // The third and fourth stay "nil" here, so gmatch varies by text and pattern only.
        case 2:
            c.function = "gmatch";
            break;
        default:
            c.function = "gsub";
            c.third = pick(replacements);
            // The starts serve as replacement limits too, which brings in zero and negative ones;
            // two calls in three have no limit.
            c.fourth = random() % 3 == 0 ? pick(starts) : "nil";
            break;
        }
        expect_same(c);
        // One difference is enough to work on; going on could print thousands of messages with the
        // same cause.
        if (HasFailure())
        {
            break;
        }
    }
}

// The checkpoint's error, raised by the work's count, ends the call.
int counting_checkpoint(lua_State* State)
{
    // The count is kept in the registry of the state, so each new state begins afresh: the field
    // is missing at first, nil reads as 0, and the first call stores 1.
    lua_getfield(State, LUA_REGISTRYINDEX, "checkpoints");
    auto const count = lua_tointeger(State, -1) + 1;
    lua_pop(State, 1);
    lua_pushinteger(State, count);
    lua_setfield(State, LUA_REGISTRYINDEX, "checkpoints");
    // The first two calls return normally, so the functions also have to carry on after a
    // checkpoint that lets them.
    if (count >= 3)
    {
        lua_pushstring(State, "stopped by the checkpoint");
        // lua_error does not return. Unlike luaL_error it puts no position before the message,
        // which lets the test compare the whole text.
        lua_error(State);
    }
    return 0;
}

TEST(PatternFunctionsWork, IsCountedSoThatTheCheckpointCanStopIt)
{
    // each would run for hours: backtracking without end, a balance over every start, a long plain search
    std::vector<std::string> const calls{
        "string.find(string.rep('a', 60), string.rep('a*', 20) .. 'b')",
        "string.match(string.rep('a', 60), string.rep('a-', 20) .. 'b')",
        "string.gsub(string.rep('a', 60), string.rep('a?', 20) .. string.rep('a', 20) .. 'b', '')",
        "for _ in string.gmatch(string.rep('a', 60), string.rep('(a*)', 20) .. 'b') do end",
        "string.find(string.rep('(', 1e6), '%b()')",
        "string.find(string.rep('a', 1e6), string.rep('a', 1e5) .. 'b', 1, true)",
        "string.gsub(string.rep('a', 60), 'a', function() for i = 1, 10 do string.find(string.rep('a', 60), "
        "string.rep('a*', 20) .. 'b') end end)",
    };
    // A state for each call keeps the counts apart. In the last call the search runs inside gsub's
    // replacement function, so the error has to pass through that function and the outer gsub as
    // well.
    for (auto const& call : calls)
    {
        SCOPED_TRACE(call);
        lua_State* state = luaL_newstate();
        luaL_openlibs(state);
        install_pattern_functions(state, &counting_checkpoint);
        // Nonzero means that the chunk ended in an error; a call that came to its normal end would
        // fail here.
        ASSERT_NE(luaL_dostring(state, call.c_str()), 0);
        EXPECT_STREQ(lua_tostring(state, -1), "stopped by the checkpoint");
        lua_close(state);
    }
}

} // namespace
