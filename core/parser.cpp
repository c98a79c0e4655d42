/*
 * Turns a scenery source, a file or a text in memory, into a stream of tokens, with the tokens of
 * included files spliced in where the include stood. The take methods draw on a queue that
 * fetchTokens fills, readString can go past that queue, and both ways end in scanToken. It asks
 * the nested include parser first and reads its own buffer once that one is exhausted; an include
 * directive found there puts a new nested parser in place. Parent and nested parsers share one
 * reading_state, so limits on files, bytes and nesting hold for the whole reading and not for a
 * single file. An empty token stands for the end of input.
 */
#include "core/parser.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstring>
#include <filesystem>
#include <locale>
#include <sstream>
#include <utility>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/globals.h"
#include "core/log.h"
#include "core/node_groups.h"
#include "core/utilities.h"

namespace
{

// Character kinds of a delimiter table. Plain characters are collected in
// runs; the special ones may start a quoted run or complete a comment marker.
constexpr unsigned char kind_plain = 0;
constexpr unsigned char kind_break = 1;
constexpr unsigned char kind_special = 2;

// Brackets are not in this set, so a choice list is recognised only when "[" and "]" stand apart:
// "[ a b ]" is a list, while "[a" is one ordinary token.
constexpr char const* common_breaks = "\n\r\t ;";
constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";

inline char lower_ascii(char c)
{
    // without a branch: the letters are mixed at random
    auto const byte = static_cast<unsigned char>(c);
    // Subtracting 'A' maps the capitals to 0..25 and wraps the bytes below 'A' to large values.
    // 'G' is 71: 71 - 65 = 6 is below 26, so bit 32 is set and 103, 'g', comes out. '1' is 49: 49
    // - 65 wraps to 240 and the byte stays as it is.
    return static_cast<char>(byte | ((static_cast<unsigned char>(byte - 'A') < 26u) << 5));
}

inline void lower_ascii(char* first, char* last)
{
    for (; first != last; ++first)
    {
        *first = lower_ascii(*first);
    }
}

// Room for a source of the given size. A large source gets pages of its own,
// in huge pages where the system gives them: far fewer page faults while the
// file is read in.
cParser::source_text make_source_text(std::size_t Size)
{
    // 8388608 bytes. A smaller source, or a large one whose mapping fails, falls through to the
    // heap below.
    constexpr std::size_t large = std::size_t(8) << 20;
    if (Size >= large)
    {
        void* pages = ::mmap(nullptr, Size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (pages != MAP_FAILED)
        {
            ::madvise(pages, Size, MADV_HUGEPAGE);
            return cParser::source_text(static_cast<char*>(pages), parser_source_release{Size});
        }
    }
    // The 0 tells the releaser that this is an array from new[]; a mapped block carries its size
    // instead.
    return cParser::source_text(new char[Size], parser_source_release{0});
}

// Reads the whole file; false when it does not exist or is not a regular file.
bool read_whole_file(std::string const& Path, cParser::source_text& Text, std::size_t& Size)
{
    std::optional<std::string> resolved;
    try
    {
        resolved = resolve_existing_path(Path);
    }
    catch (std::filesystem::filesystem_error const&)
    {
        // A path that can't be examined counts as a file that isn't there, so the caller sees one
        // kind of failure and no exception.
        return false;
    }
    if (!resolved)
    {
        return false;
    }
    int const file = ::open(resolved->c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0)
    {
        return false;
    }
    struct stat status
    {
    };
    // The status is taken from the open descriptor and not from the path, so the check and the
    // size belong to the very file that is read. A folder can be opened for reading too and is
    // turned away here.
    if (::fstat(file, &status) != 0 || !S_ISREG(status.st_mode))
    {
        ::close(file);
        return false;
    }
    auto const expected = static_cast<std::size_t>(status.st_size);
    // The extra byte keeps the block from being empty for an empty file; it is not filled and not
    // counted in Size.
    Text = make_source_text(expected + 1);
    Size = 0;
    // One read may return fewer bytes than asked for, so the loop goes on until all are there.
    // Should the file have shrunk since fstat, the count of 0 ends the loop and Size holds what
    // really arrived.
    while (Size < expected)
    {
        auto const count = ::read(file, Text.get() + Size, expected - Size);
        if (count < 0 && errno == EINTR)
        {
            continue;
        }
        if (count <= 0)
        {
            break;
        }
        Size += static_cast<std::size_t>(count);
    }
    ::close(file);
    return true;
}

// The number of a parameter reference: leading blanks and a sign, then the
// leading digits; 0 without digits. Values beyond int are kept out of range.
long long reference_number(std::string_view Text)
{
    std::size_t i = 0;
    while (i < Text.size() && (Text[i] == ' ' || (Text[i] >= '\t' && Text[i] <= '\r')))
    {
        ++i;
    }
    bool negative = false;
    if (i < Text.size() && (Text[i] == '+' || Text[i] == '-'))
    {
        negative = (Text[i] == '-');
        ++i;
    }
    long long number = 0;
    for (; i < Text.size() && Text[i] >= '0' && Text[i] <= '9'; ++i)
    {
        // Digits past this limit are skipped, which keeps the multiplication from overflowing. The
        // number is by then far larger than any parameter count, so the reference still ends up
        // out of range instead of wrapping round to a valid one.
        if (number < LLONG_MAX / 100)
        {
            number = number * 10 + (Text[i] - '0');
        }
    }
    return negative ? -number : number;
}

// Standard formatted stream extraction of the start of the token; values the
// plain number forms cover are converted directly, with the same result.
template <typename Type>
Type extract_number(std::string const& Token)
{
    Type value{};
    char const* first = Token.data();
    char const* last = first + Token.size();
    bool simple = false;
    if constexpr (std::is_floating_point_v<Type>)
    {
        // from_chars knows "inf", "nan" and friends, which streams refuse
        char const* digits = (first != last && *first == '-') ? first + 1 : first;
        simple = (digits != last) && ((*digits >= '0' && *digits <= '9') ||
                                      (*digits == '.' && digits + 1 != last && digits[1] >= '0' && digits[1] <= '9'));
    }
    else if constexpr (std::is_signed_v<Type>)
    {
        simple = (first != last) && ((*first >= '0' && *first <= '9') || *first == '-');
    }
    else
    {
        // a minus sign wraps in stream extraction
        simple = (first != last) && (*first >= '0' && *first <= '9');
    }
    if (simple)
    {
        auto const [end, error] = std::from_chars(first, last, value);
        // A token with anything behind the number, or a value out of range, is left to the stream
        // below, whose rules then settle the result.
        if (error == std::errc() && end == last)
        {
            return value;
        }
    }
    std::istringstream stream(Token);
    // With the classic locale the decimal point is a dot, whatever the global locale of the
    // program is.
    stream.imbue(std::locale::classic());
    // from_chars may already have stored the number at the start of the token. The reset matters
    // when the stream finds nothing to read, as it then leaves value untouched and 0 has to be in
    // place.
    value = Type{};
    stream >> value;
    return value;
}

bool names_traction(std::string const& Name)
{
    // The folder marks are looked for with forward slashes, so both callers pass the name through
    // replace_slashes first.
    return contains(Name, "tr/") || contains(Name, "tra/");
}

// A terrain file is left out while a region cache stands in for it; either way
// the log tells which terrain file the scenery named.
bool cache_replaces_terrain(std::string const& Name)
{
    if (!contains(Name, "_ter.scm"))
    {
        return false;
    }
    if (Global.region_cache_loaded)
    {
        write_log("SBT found, ignoring: " + Name, log_type::generic);
        return true;
    }
    write_log("including terrain: " + Name, log_type::generic);
    return false;
}

} // namespace

// mapped is at once the mark of a mapped block and the length munmap needs, so it has to be the
// size that make_source_text gave to mmap.
void parser_source_release::operator()(char* Text) const
{
    if (mapped != 0)
    {
        ::munmap(Text, mapped);
    }
    else
    {
        delete[] Text;
    }
}

cParser::cParser(std::string const& Stream, buffertype Type, std::string Path, bool Loadtraction,
                 std::vector<std::string> Parameters, bool allowRandom)
    : m_allowrandom(allowRandom), m_loadtraction(Loadtraction), m_path(std::move(Path)),
      m_parameters(std::move(Parameters))
{
    // Stream is a file name relative to Path for buffer_FILE, and the source itself for
    // buffer_TEXT. The text is copied, so the caller's string may go away while the parser lives.
    // A file that can't be read is logged, not thrown; the parser then exists but yields no
    // tokens.
    switch (Type)
    {
    case buffer_FILE:
    {
        m_filename = Stream;
        if (m_filename.size() >= 4 &&
            to_lower_copy(std::string_view(m_filename).substr(m_filename.size() - 4)) == ".inc")
        {
            // everything made from an include file joins one group, opened
            // whether or not the file is there
            if (auto* registry = installed_node_group_registry())
            {
                registry->create();
                m_nodegroup = registry;
            }
        }
        if (read_whole_file(m_path + m_filename, m_text, m_textsize))
        {
            m_fail = false;
        }
        else
        {
            write_error_log("Failed to open file \"" + m_path + m_filename + "\"", log_type::generic);
        }
        break;
    }
    case buffer_TEXT:
        m_textsize = Stream.size();
        m_text = make_source_text(m_textsize + 1);
        std::memcpy(m_text.get(), Stream.data(), m_textsize);
        m_fail = false;
        break;
    default:
        break;
    }
    if (!m_fail)
    {
        m_size = static_cast<std::int64_t>(m_textsize);
        m_line = 1;
    }
    // Both pointers lead into m_text, so that buffer must stay in place as long as the parser
    // reads.
    m_cursor = m_text.get();
    m_end = m_cursor + m_textsize;
}

cParser::~cParser()
{
    // Closes the group the constructor created; other parsers have none to close. The pointer
    // doesn't own the registry, which therefore has to outlive the parser.
    if (m_nodegroup != nullptr)
    {
        m_nodegroup->close();
    }
}

// --- reading tokens ---------------------------------------------------------

bool cParser::fetchTokens(unsigned int Count, bool ToLower, char const* Break)
{
    // Without this flag, tokens left over from an earlier request count towards the new one: with
    // 2 still queued and a Count of 3, just 1 more is scanned, and the old ones keep the case and
    // breaks they were read with.
    if (m_discardqueued)
    {
        m_tokens.clear();
    }
    while (m_tokens.size() < Count)
    {
        std::string token = scanToken(ToLower, Break);
        if (token.empty())
        {
            break;
        }
        m_tokens.emplace_back(std::move(token));
    }
    // When the source ends early the result is false, but the tokens that were found stay queued
    // and can still be taken.
    return m_tokens.size() >= Count;
}

cParser& cParser::takeString(std::string& Value)
{
    // With an empty queue Value keeps what the caller put there, so a default set beforehand
    // survives; the other take methods do the same. Returning the parser lets the calls be
    // chained.
    if (!m_tokens.empty())
    {
        Value = std::move(m_tokens.front());
        m_tokens.pop_front();
    }
    return *this;
}

cParser& cParser::takeBool(bool& Value)
{
    if (!m_tokens.empty())
    {
        auto const& token = m_tokens.front();
        // The comparison is with lower-case words, so the token has to be fetched with ToLower
        // set: a queued "TRUE" counts as false.
        Value = (token == "true" || token == "yes" || token == "1");
        m_tokens.pop_front();
    }
    return *this;
}

// A token that is no number still leaves the queue and gives 0, while an empty queue leaves Value
// alone.
template <typename Type>
cParser& cParser::takeNumber(Type& Value)
{
    if (!m_tokens.empty())
    {
        Value = extract_number<Type>(m_tokens.front());
        m_tokens.pop_front();
    }
    return *this;
}

cParser& cParser::takeInt(int& Value)
{
    return takeNumber(Value);
}

cParser& cParser::takeUnsigned(std::uint32_t& Value)
{
    return takeNumber(Value);
}

cParser& cParser::takeFloat(float& Value)
{
    return takeNumber(Value);
}

cParser& cParser::takeDouble(double& Value)
{
    return takeNumber(Value);
}

std::string cParser::readString(bool ToLower, char const* Break)
{
    // fetchTokens with a count of 1 and takeString, without the detour
    // through the queue when it holds nothing to take
    if (m_discardqueued && !m_tokens.empty())
    {
        m_tokens.clear();
    }
    if (m_tokens.empty())
    {
        return scanToken(ToLower, Break);
    }
    // A token already in the queue comes out as it was scanned; ToLower and Break have no effect
    // on it.
    std::string token = std::move(m_tokens.front());
    m_tokens.pop_front();
    return token;
}

// A freshly scanned token is lower-cased, so "Yes" counts as true. Another word, or the end of
// input, gives false.
bool cParser::readBool(char const* Break)
{
    auto const token = readString(true, Break);
    return (token == "true" || token == "yes" || token == "1");
}

// Brackets and commas are breaks here, so "[1,2,3]" gives the tokens 1, 2 and 3. Components the
// source doesn't supply stay 0.
glm::vec3 cParser::readVec3()
{
    glm::vec3 value{0.f};
    fetchTokens(3, false, "\n\r\t  ,;[]");
    takeFloat(value.x).takeFloat(value.y).takeFloat(value.z);
    return value;
}

// Splits at common_breaks only, so here the numbers must be set apart by blanks, line ends or
// semicolons; a comma does not separate them. Missing components stay 0.
glm::dvec3 parser_read_dvec3(cParser& Input)
{
    glm::dvec3 value{0.0};
    Input.fetchTokens(3, true, common_breaks);
    Input.takeDouble(value.x).takeDouble(value.y).takeDouble(value.z);
    return value;
}

// A token other than "[" comes back as it is, apart from its slashes. The result is empty at the
// end of input, and also when a list was dropped for being nested too deep.
std::string read_token_or_random_choice(cParser& Input, char const* Break)
{
    auto read = [&]() { return Input.readString(true, Break); };
    return Input.randomChoice(read, "Bad random choice: ").value;
}

// A random choice among alternatives in brackets, with the tokens coming from
// Read; see read_token_or_random_choice.
template <typename Reader>
cParser::choice cParser::randomChoice(Reader& Read, char const* Category)
{
    std::string token = Read();
    replace_slashes(token);
    if (token != "[")
    {
        return {std::move(token)};
    }
    // The count of open lists lives in the shared state, so it covers the recursion below as well
    // as lists opened by a directive read in the middle of another list. It bounds how deep the
    // call stack can grow.
    auto& state = reading();
    if (state.choices >= max_choice_depth)
    {
        report(bound_choice, Category + std::string("random choice lists nested more than ") +
                                 std::to_string(max_choice_depth) + " deep in \"" + currentFileName() + "\" line " +
                                 std::to_string(currentLine()) + ", the list is skipped");
        skipChoiceList(Read);
        // openInclude compares this counter with its earlier value, and so notices that part of a
        // directive was lost.
        ++state.dropped;
        return {{}, true};
    }
    ++state.choices;
    std::vector<std::string> alternatives;
    for (;;)
    {
        // An alternative may itself be a list, which is reduced to one value before it joins the
        // outer one: in "[ a [ b c ] ]" the inner list gives b or c, and the outer choice is then
        // between a and that value.
        auto alternative = randomChoice(Read, Category);
        if (alternative.dropped)
        {
            // the whole list goes with the one inside it
            skipChoiceList(Read);
            --state.choices;
            return alternative;
        }
        // The end of input arrives as an empty value too, so a list without its closing bracket
        // still offers the alternatives read up to there.
        if (alternative.value.empty() || alternative.value == "]")
        {
            break;
        }
        alternatives.emplace_back(std::move(alternative.value));
    }
    --state.choices;
    if (alternatives.empty())
    {
        return {};
    }
    // The whole list is shuffled although only its front is used: n alternatives ask for n - 1
    // indices. Since the engine is shared through Global, a shorter way of picking would shift the
    // random results that come after it.
    auto& engine = Global.simulation_random;
    for (std::size_t i = 1; i < alternatives.size(); ++i)
    {
        auto const j = random_index_by_rejection(engine, static_cast<std::uint32_t>(i + 1));
        if (j != i)
        {
            std::swap(alternatives[i], alternatives[j]);
        }
    }
    return {std::move(alternatives.front())};
}

// The rest of a list whose opening bracket was read, up to its closing one,
// counted without descending into the lists inside it.
template <typename Reader>
void cParser::skipChoiceList(Reader& Read)
{
    auto& state = reading();
    bool const was_plain = state.plain;
    // While this is set, scanToken hands an include word over as an ordinary token, so no file is
    // opened from a list that is thrown away. The former value is put back afterwards, as the
    // caller may already be in this state.
    state.plain = true;
    // Starts at 1 for the bracket the caller has read. For the rest "a [ b ] c ]" the count goes
    // to 2, back to 1 and at the last bracket to 0. The end of input stops it as well.
    for (int open = 1; open > 0;)
    {
        auto const token = Read();
        if (token.empty())
        {
            break;
        }
        if (token == "[")
        {
            ++open;
        }
        else if (token == "]")
        {
            --open;
        }
    }
    state.plain = was_plain;
}

// --- scanning ---------------------------------------------------------------

cParser::break_table const& cParser::breakTable(char const* Break)
{
    // Two tables are kept and the one used last is tried first, so a caller that alternates
    // between two break sets doesn't rebuild them.
    if (m_breaks[m_lastbreak].is(Break))
    {
        return m_breaks[m_lastbreak];
    }
    return buildBreakTable(Break);
}

cParser::break_table const& cParser::buildBreakTable(char const* Break)
{
    // Turns to the other table. If that one doesn't fit either, it is overwritten, while the table
    // used just before stays valid.
    m_lastbreak ^= 1;
    auto& table = m_breaks[m_lastbreak];
    if (table.is(Break))
    {
        return table;
    }
    table.set = Break;
    table.built = true;
    // With line ends as the only breaks a token is a whole line, and scanToken then has to look
    // for an include at its start. The text must be exactly "\n\r" for this to be noticed.
    table.lines = (table.set == "\n\r");
    std::fill(std::begin(table.kind), std::end(table.kind), kind_plain);
    table.kind[static_cast<unsigned char>('"')] = kind_special;
    table.kind[static_cast<unsigned char>('/')] = kind_special;
    table.kind[static_cast<unsigned char>('*')] = kind_special;
    // Written after the special characters, so a quote or slash named in the break set acts as a
    // break and no longer starts a quoted run or a comment.
    for (unsigned char c : table.set)
    {
        table.kind[c] = kind_break;
    }
    table.kind[0] = kind_break; // a NUL byte always ends a token
    return table;
}

// inlined into the scan: it runs once for nearly every token
[[gnu::always_inline]] inline void cParser::readToken(std::string& Token, bool ToLower, break_table const& Table)
{
    auto const* kind = Table.kind;
    // The scan runs on a local copy of the cursor. It must be stored in m_cursor before readQuoted
    // or skipComment is called and loaded again afterwards, since both read and move the member.
    char const* cursor = m_cursor;
    char const* const end = m_end;
    while (cursor != end)
    {
        // a run of plain characters goes in at once
        char const* const run = cursor;
        while (cursor != end && kind[static_cast<unsigned char>(*cursor)] == kind_plain)
        {
            ++cursor;
        }
        if (cursor != run)
        {
            // copied by hand, lower-cased on the way: runs are short
            auto const start = Token.size();
            auto const length = static_cast<std::size_t>(cursor - run);
            Token.resize(start + length);
            char* target = Token.data() + start;
            if (ToLower)
            {
                for (std::size_t i = 0; i < length; ++i)
                {
                    target[i] = lower_ascii(run[i]);
                }
            }
            else
            {
                for (std::size_t i = 0; i < length; ++i)
                {
                    target[i] = run[i];
                }
            }
            if (cursor == end)
            {
                break;
            }
        }
        char const c = *cursor++;
        if (kind[static_cast<unsigned char>(c)] == kind_break)
        {
            if (c == '\n')
            {
                ++m_line;
            }
            // Breaks in front of a token are skipped, so a run of them doesn't produce empty
            // tokens, which would be mistaken for the end of input.
            if (!Token.empty())
            {
                break;
            }
            continue;
        }
        // a double quote, or a character that may complete a comment marker
        if (c == '"')
        {
            // Quoted text joins the token being built, with its case kept and its breaks included:
            // ab"C d"e becomes the one token "abC de". An empty pair of quotes adds nothing, and
            // the scan goes on.
            m_cursor = cursor;
            readQuoted(Token);
            cursor = m_cursor;
            continue;
        }
        Token.push_back(c);
        if (m_skipcomments && Token.size() >= 2 && Token[Token.size() - 2] == '/')
        {
            m_cursor = cursor;
            skipComment(Token);
            cursor = m_cursor;
            if (!Token.empty())
            {
                break;
            }
        }
    }
    m_cursor = cursor;
}

// Tokens of a nested parser pass through the steps below as well. A nested parser without
// parameters leaves a reference such as "(p1)" as it is, and it is then filled in from the
// parameters of this one.
std::string cParser::scanToken(bool ToLower, char const* Break)
{
    std::string token;
    for (;;)
    {
        token.clear();
        // an include being read answers first; once it is exhausted it is
        // released and this source goes on
        if (m_includeparser)
        {
            token = m_includeparser->scanToken(ToLower, Break);
            if (token.empty())
            {
                // Releasing the parser also runs its destructor, which closes the node group of an
                // include file. The token is still empty, so this source is read in the same
                // round.
                m_includeparser.reset();
            }
        }
        // Looked up anew in each round, because reading an include directive scans with other
        // breaks and may overwrite the table.
        auto const& table = breakTable(Break);
        bool const lines = table.lines;
        if (token.empty())
        {
            readToken(token, ToLower, table);
        }
        if (token.empty())
        {
            return token;
        }
        // A byte order mark would otherwise stick to the first word and hide it: with the mark
        // removed, an include at the very start is recognised below.
        if (m_firsttoken)
        {
            m_firsttoken = false;
            if (std::string_view(token).substr(0, 3) == byte_order_mark)
            {
                token.erase(0, 3);
                if (token.empty())
                {
                    continue;
                }
            }
        }
        // Done before the include tests, so the word include may itself come from a parameter. A
        // false result means the token was dropped, and the next one is read in its place.
        if (!m_parameters.empty() && !substituteParameters(token, ToLower))
        {
            continue;
        }
        // The comparison respects case, so when ToLower is off only a lower-case include opens a
        // file.
        if (token.size() == 7 && token == "include" && !plain())
        {
            includeFile(ToLower);
            continue;
        }
        if (lines && token.size() >= 7 && token.compare(0, 7, "include") == 0 && !plain())
        {
            includeLine(token, ToLower);
            continue;
        }
        return token;
    }
}

void cParser::readQuoted(std::string& Token)
{
    // m_cursor stands just behind the opening quote and ends behind the closing one, or at the end
    // of the source if there is none. Breaks and comment markers inside are plain text. A
    // backslash only protects the next character: \" gives a quote, and \n gives the letter n.
    char const* cursor = m_cursor;
    while (cursor != m_end)
    {
        char c = *cursor++;
        if (c == '"')
        {
            break;
        }
        if (c == '\\')
        {
            // the character after a backslash is taken as it is
            if (cursor == m_end)
            {
                break;
            }
            c = *cursor++;
        }
        if (c == '\n')
        {
            ++m_line;
        }
        Token.push_back(c);
    }
    m_cursor = cursor;
}

void cParser::skipComment(std::string& Token)
{
    // start markers in the order of the comment map, with their end markers
    static constexpr std::pair<std::string_view, std::string_view> comments[] = {{"/*", "*/"}, {"//", "\n"}};
    for (auto const& [start, finish] : comments)
    {
        if (std::string_view(Token).ends_with(start))
        {
            skipToCommentEnd(finish);
            // The marker is the end of the token, so what was read before it stays: "12//" leaves
            // "12".
            Token.erase(Token.rfind(start), start.size());
            return;
        }
    }
}

// Comments don't nest: the first end marker counts. It is consumed too, and without one the
// comment runs to the end of the source. Newlines are counted here because the scan doesn't see
// the skipped text; that includes the one which ends a "//" comment.
void cParser::skipToCommentEnd(std::string_view End)
{
    std::string_view const rest(m_cursor, static_cast<std::size_t>(m_end - m_cursor));
    auto const found = rest.find(End);
    auto const length = (found == std::string_view::npos) ? rest.size() : found + End.size();
    m_line += std::count(m_cursor, m_cursor + length, '\n');
    m_cursor += length;
}

bool cParser::substituteParameters(std::string& Token, bool ToLower)
{
    int substitutions = 0;
    // nothing before a reference holds another, and a replacement changes nothing before it: the next reference
    // is searched from the character before the replacement on, where one may now begin
    for (auto at = Token.find("(p"); at != std::string::npos; at = Token.find("(p", at == 0 ? 0 : at - 1))
    {
        // A parameter may contain a reference to itself, as when parameter 1 is "(p1)", and would
        // then be replaced without end.
        if (substitutions == max_parameter_substitutions)
        {
            report(bound_substitutions, "Bad include: parameter references do not end in \"" + m_path + m_filename +
                                            "\" line " + std::to_string(m_line) + ", token left unresolved");
            return true;
        }
        ++substitutions;
        auto const close = Token.find(')', at + 2);
        auto const digits_end = (close == std::string::npos) ? Token.size() : close;
        auto const number = reference_number(std::string_view(Token).substr(at + 2, digits_end - (at + 2)));
        // A reference without its closing bracket reaches to the end of the token. In "rail(p2)x"
        // the reference starts at 4 and is 4 characters long, so with "b" as parameter 2 the token
        // becomes "railbx".
        auto const reference = (close == std::string::npos) ? Token.size() - at : close + 1 - at;
        // Numbers count from 1. A reference to a parameter that wasn't given, such as "(p9)" with
        // two parameters, or one without a number, becomes the word "none".
        std::string_view const value = (number >= 1 && number <= static_cast<long long>(m_parameters.size()))
                                           ? std::string_view(m_parameters[static_cast<std::size_t>(number - 1)])
                                           : std::string_view("none");
        // The length the token will have. It is checked before the replacement, so an oversized
        // token is not built at all.
        auto const grown = Token.size() - reference + value.size();
        auto& state = reading();
        if (grown > max_token_length)
        {
            report(bound_length, "Bad include: a token grows past " + std::to_string(max_token_length) +
                                     " bytes with its parameters in \"" + m_path + m_filename + "\" line " +
                                     std::to_string(m_line) + ", dropped");
            ++state.dropped;
            return false;
        }
        // each replacement writes and searches the token again: its whole length is the work counted
        if (state.substituted + grown > max_substituted_bytes)
        {
            report(bound_substituted, "Bad include: parameter substitution wrote more than " +
                                          std::to_string(max_substituted_bytes) + " bytes in one reading, from \"" +
                                          m_path + m_filename + "\" line " + std::to_string(m_line) +
                                          " on tokens with references are dropped");
            ++state.dropped;
            return false;
        }
        state.substituted += grown;
        Token.replace(at, reference, value);
        // The scan lower-cased only the token as written, while include parameters are read with
        // their case kept. The inserted part therefore has to be lowered here.
        if (ToLower)
        {
            lower_ascii(Token.data() + at, Token.data() + at + value.size());
        }
    }
    return true;
}

// The tokens go through scanToken of this parser, so references among them are already filled in
// and an include can hand its own parameters on. Case is kept, which means the closing "end" must
// be lower-case. The end of input closes the list too.
std::vector<std::string> cParser::readIncludeParameters()
{
    std::vector<std::string> parameters;
    for (;;)
    {
        std::string token = scanToken(false, common_breaks);
        if (token.empty() || token == "end")
        {
            break;
        }
        parameters.emplace_back(std::move(token));
    }
    return parameters;
}

// Consumes a refused directive up to its "end", so that its parameters don't reach the caller as
// ordinary tokens, and returns the name for the log. The plain state keeps an include inside it
// from being followed.
std::string cParser::skipInclude()
{
    auto& state = reading();
    bool const was_plain = state.plain;
    state.plain = true;
    std::string name = scanToken(true, common_breaks);
    for (;;)
    {
        auto const token = scanToken(true, common_breaks);
        if (token.empty() || token == "end")
        {
            break;
        }
    }
    state.plain = was_plain;
    return name;
}

namespace
{

// Counts an include directive as being read while it lives.
struct directive_scope
{
    explicit directive_scope(int& Count) : count(Count) { ++count; }
    ~directive_scope() { --count; }
    // A copy would take the count down a second time when it is destroyed.
    directive_scope(directive_scope const&) = delete;
    directive_scope& operator=(directive_scope const&) = delete;
    int& count;
};

} // namespace

// Called when the word include has just been read. Each way out first consumes the directive up to
// its "end" or the end of input. If a nested parser was put in place, scanToken takes its next
// token from there. The name is read with scanToken as well, so an include inside a directive
// comes back into this method; state.directives bounds that recursion.
void cParser::includeFile(bool ToLower)
{
    auto& state = reading();
    if (state.directives >= max_include_depth)
    {
        // an include in the name of an include, and so on: only a loop makes it this deep
        refuseNested(skipInclude());
        return;
    }
    directive_scope directive(state.directives);
    // Taken before the name is read, so that openInclude can tell whether a token was lost
    // anywhere in the name or the parameters.
    auto const dropped = state.dropped;
    std::string name;
    if (m_allowrandom)
    {
        // straight from the scanner, so that tokens already queued by the
        // request in progress stay where they are
        auto read = [&]() { return scanToken(true, common_breaks); };
        name = randomChoice(read, "Bad include: ").value;
    }
    else
    {
        name = scanToken(ToLower, common_breaks);
    }
    replace_slashes(name);
    if (!m_loadtraction && names_traction(name))
    {
        // the wires are not loaded: drop the include with its parameters
        for (;;)
        {
            auto const token = scanToken(true, common_breaks);
            if (token.empty() || token == "end")
            {
                break;
            }
        }
        return;
    }
    if (cache_replaces_terrain(name))
    {
        // The parameters are read only to get past them.
        readIncludeParameters();
        return;
    }
    openInclude(name, readIncludeParameters(), dropped);
}

// In line mode the token holds the whole directive, so the text behind its first 7 characters is
// read by a short-lived parser. References in it were already replaced in scanToken, which is why
// that parser gets no parameters.
void cParser::includeLine(std::string const& Line, bool ToLower)
{
    auto& state = reading();
    cParser line(Line.substr(7), buffer_TEXT, "", true, {}, false);
    // Has to happen before anything is read from the line: otherwise reading() would give it a
    // state and limits of its own.
    line.m_reading = m_reading;
    line.m_depth = m_depth;
    if (state.directives >= max_include_depth)
    {
        refuseNested(line.skipInclude());
        return;
    }
    directive_scope directive(state.directives);
    auto const dropped = state.dropped;
    std::string name;
    if (m_allowrandom)
    {
        auto read = [&]() { return line.readString(true, common_breaks); };
        name = line.randomChoice(read, "Bad include: ").value;
    }
    else
    {
        name = line.readString(ToLower, common_breaks);
    }
    replace_slashes(name);
    if (!m_loadtraction && names_traction(name))
    {
        // Nothing has to be skipped here, since the rest of the directive goes away with the line
        // parser.
        return;
    }
    if (cache_replaces_terrain(name))
    {
        return;
    }
    openInclude(name, line.readIncludeParameters(), dropped);
}

// Every check has to pass before the tokens of the file reach the caller. Name is expected with
// its slashes already replaced, and Dropped is the counter from before the directive was read.
void cParser::openInclude(std::string const& Name, std::vector<std::string> Parameters, std::uint64_t Dropped)
{
    auto& state = reading();
    if (state.dropped != Dropped)
    {
        // a token of the name or the parameters went missing on the way: the include would read something else
        return;
    }
    std::size_t length = 0;
    for (auto const& parameter : Parameters)
    {
        length += parameter.size();
    }
    if (length > max_token_length)
    {
        report(bound_length, "Bad include: the parameters of \"" + Name + "\" hold more than " +
                                 std::to_string(max_token_length) + " bytes, include skipped");
        return;
    }
    if (state.includes >= max_include_files)
    {
        report(bound_files, "Bad include: more than " + std::to_string(max_include_files) +
                                " includes in one reading, skipping file \"" + Name + "\" and every include after it");
        return;
    }
    // Counted before the name is checked, so refused names use up the allowance as well.
    ++state.includes;
    if (!includeNameAllowed(Name) || !includeTargetInside(Name))
    {
        write_error_log("Bad include: refusing file \"" + Name + "\" outside the data folder", log_type::generic);
        return;
    }
    if (m_depth >= max_include_depth)
    {
        refuseNested(Name);
        return;
    }
    if (state.included > state.included_bound)
    {
        return; // reported when it was passed
    }
    // The filter sees the path with its prefix and can leave a file out without a log line.
    if (state.include_filter && !state.include_filter(m_path + Name))
    {
        return;
    }
    // The constructor reads the whole file at once, so its size is known only afterwards. That is
    // why the byte limit is checked below, and why the parser is released again when the limit is
    // passed.
    m_includeparser =
        std::make_shared<cParser>(Name, buffer_FILE, m_path, m_loadtraction, std::move(Parameters), m_allowrandom);
    state.included += static_cast<std::uint64_t>(m_includeparser->m_size);
    if (state.included > state.included_bound)
    {
        report(bound_included, "Bad include: included files hold more than " + std::to_string(state.included_bound) +
                                   " bytes in one reading, skipping file \"" + Name + "\" and every include after it");
        m_includeparser.reset();
        return;
    }
    // Depth and shared state must be set before the first token is read from the include, or its
    // own includes would count from the start again.
    m_includeparser->m_depth = m_depth + 1;
    m_includeparser->m_reading = m_reading;
    m_includeparser->setDiscardQueued(m_discardqueued);
    if (m_includeparser->m_size <= 0)
    {
        // left in place: it yields nothing and goes at the next read
        write_error_log("Bad include: can't open file \"" + Name + "\"", log_type::generic);
    }
}

// The filter is held in the shared state, so it also applies to the includes of includes. A later
// joinReading swaps that state and leaves this filter behind.
void cParser::setIncludeFilter(std::function<bool(std::string const& Path)> Filter)
{
    reading().include_filter = std::move(Filter);
}

void cParser::refuseNested(std::string const& Name)
{
    report(bound_depth, "Bad include: more than " + std::to_string(max_include_depth) +
                            " nested includes, skipping file \"" + Name + "\"");
}

std::uint64_t cParser::includedBytesBoundFor(std::int64_t SourceSize)
{
    auto const source = static_cast<std::uint64_t>(std::max<std::int64_t>(SourceSize, 0));
    // compared before multiplying: a source this large is past the ceiling anyway
    if (source > max_included_bytes / included_bytes_per_source_byte)
    {
        return max_included_bytes;
    }
    // An empty source, or a negative size taken as 0, still gets least_included_bytes.
    return std::clamp(source * included_bytes_per_source_byte, least_included_bytes, max_included_bytes);
}

// The state is made on first use, with a byte limit derived from the size of this source. Nested
// parsers are handed the pointer instead, so the limit follows the outermost source.
cParser::reading_state& cParser::reading()
{
    if (!m_reading)
    {
        m_reading = std::make_shared<reading_state>();
        m_reading->included_bound = includedBytesBoundFor(m_size);
    }
    return *m_reading;
}

std::uint64_t cParser::includedBytesBound()
{
    return reading().included_bound;
}

// Bytes already included count against the new bound; if they exceed it, further includes are
// skipped.
void cParser::setIncludedBytesBound(std::uint64_t Bound)
{
    reading().included_bound = Bound;
}

// The other parser must have its state before the pointer is copied, or both would later make
// their own. Join before reading: includes already open keep the former state, and what this
// parser counted so far is left behind.
void cParser::joinReading(cParser& Reading)
{
    Reading.reading();
    m_reading = Reading.m_reading;
}

// Each bound is one bit in reported, so a limit that is hit again and again is logged once per
// reading, with the place where it was first hit.
void cParser::report(bound Bound, std::string const& Line)
{
    auto& state = reading();
    if ((state.reported & Bound) == 0)
    {
        state.reported |= Bound;
        write_error_log(Line, log_type::generic);
    }
}

bool cParser::includeNameAllowed(std::string const& Name) const
{
    // data files name paths inside the data tree: nothing absolute, and no
    // ".." above the working folder (or above the prefix, when that is absolute)
    if (!Name.empty() && Name.front() == '/')
    {
        return false;
    }
    if (Name.size() >= 2 && Name[1] == ':' &&
        ((Name[0] >= 'a' && Name[0] <= 'z') || (Name[0] >= 'A' && Name[0] <= 'Z')))
    {
        return false;
    }
    std::string path = replace_char(m_path, '\\', '/');
    if (!path.empty() && path.front() == '/')
    {
        // An absolute prefix is the root itself: counting starts at it, so no ".." in the name may
        // climb above it.
        path.clear();
    }
    path += Name;
    // Depth below the root after each part of the path. With the prefix "scenery/", the name
    // "../models/a.inc" goes 1, 0, 1, 2 and is allowed, while "../../a.inc" goes 1, 0, -1 and is
    // refused. The test is made at each step, because a path may climb out and come back to a
    // positive depth at its end.
    int depth = 0;
    std::size_t start = 0;
    while (start <= path.size())
    {
        auto stop = path.find('/', start);
        if (stop == std::string::npos)
        {
            stop = path.size();
        }
        auto const part = std::string_view(path).substr(start, stop - start);
        if (part == "..")
        {
            if (--depth < 0)
            {
                return false;
            }
        }
        else if (!part.empty() && part != ".")
        {
            ++depth;
        }
        start = stop + 1;
    }
    return true;
}

bool cParser::includeTargetInside(std::string const& Name) const
{
    std::string const folder = replace_char(m_path, '\\', '/');
    return !leads_out_of_tree(m_path + Name, tree_of(folder));
}

// --- nesting and position ---------------------------------------------------

cParser const& cParser::innermost() const
{
    cParser const* parser = this;
    while (parser->m_includeparser)
    {
        parser = parser->m_includeparser.get();
    }
    return *parser;
}

cParser& cParser::innermost()
{
    cParser* parser = this;
    while (parser->m_includeparser)
    {
        parser = parser->m_includeparser.get();
    }
    return *parser;
}

// The text goes in front of what the innermost parser has yet to read, but behind tokens already
// queued. It has no parameters of its own, so references in it are filled in by the parsers around
// it. It doesn't count towards the limits on include files and bytes.
void cParser::insertText(std::string const& Text)
{
    auto& inner = innermost();
    auto text = std::make_shared<cParser>(Text, buffer_TEXT, "", inner.m_loadtraction, std::vector<std::string>{},
                                          inner.m_allowrandom);
    text->m_depth = inner.m_depth + 1;
    // Makes sure the shared state exists before its pointer is copied.
    inner.reading();
    text->m_reading = inner.m_reading;
    text->setDiscardQueued(inner.m_discardqueued);
    inner.m_includeparser = std::move(text);
}

void cParser::setDiscardQueued(bool Discard)
{
    // Reaches the includes that are open now; those opened later take the setting from their
    // parent.
    for (cParser* parser = this; parser != nullptr; parser = parser->m_includeparser.get())
    {
        parser->m_discardqueued = Discard;
    }
}

// An exhausted include stays in the chain until the next scan, so right after its last token the
// line, like currentFileName, is still that of the include.
std::int64_t cParser::currentLine() const
{
    return innermost().m_line;
}

// -1 while an include is being read, as the position is then not in this source.
std::int64_t cParser::mainLine() const
{
    return m_includeparser ? -1 : m_line;
}

std::string cParser::currentFileName() const
{
    auto const& inner = innermost();
    return inner.m_path + inner.m_filename;
}

int cParser::fileProgress() const
{
    // Also keeps the division below from dividing by zero.
    if (m_size <= 0)
    {
        return 0;
    }
    return static_cast<int>((m_cursor - m_text.get()) * 100 / m_size);
}

// The include's progress fills part of what this source has left: with 40 here and 50 in the
// include, 40 + 50 * 60 / 100 gives 70. Includes nested deeper don't count.
int cParser::totalProgress() const
{
    int const own = fileProgress();
    if (!m_includeparser)
    {
        return own;
    }
    return own + m_includeparser->fileProgress() * (100 - own) / 100;
}
