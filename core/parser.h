// cParser, the tokenizer through which every text format of the program is read.
//
// A parser reads a file or an in-memory text and hands out tokens: runs of
// characters between delimiters that the caller chooses for each request. On
// the way it skips "//" and "/* */" comments, reads quoted runs, drops a UTF-8
// byte order mark, replaces parameter references "(pN)" with the parameters
// the source was given, and follows "include" directives into other files,
// each read by a nested parser. Callers fetch tokens into a small queue and
// take them out with the extraction helpers, which chain.
//
// The whole source is read into memory once and scanned with pointers.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>

class node_group_registry;

// Frees the memory of a parser's source.
struct parser_source_release
{
    std::size_t mapped = 0; // length of a mapping of its own, 0 for the heap
    void operator()(char* Text) const;
};

class cParser
{
public:
    enum buffertype
    {
        buffer_FILE = 0, // the source names a file, opened below the path prefix
        buffer_TEXT = 1, // the source is the text itself
    };

    // Bounds of one reading: the parser a reader creates and every parser it
    // nests. Each is far above what real data needs and is there to stop a
    // file that includes itself, or refers to a parameter in its own value,
    // from reading without end. The first overstep of each is reported with
    // one "Bad include: " line (a random choice outside an include with a
    // "Bad random choice: " line); later ones are skipped without a word.
    //
    // Includes may nest this deep below the parser the reader created, and
    // so may includes that stand in the name or the parameters of another;
    // a deeper one is skipped with its name and parameters.
    static constexpr int max_include_depth = 32;
    // Parameter references replaced in one token at most; the rest of the
    // token is left as it stands.
    static constexpr int max_parameter_substitutions = 1000;
    // Random-choice lists may nest this deep; a deeper list is dropped whole,
    // up to its closing bracket, and the choice comes out empty.
    static constexpr int max_choice_depth = 256;
    // Include directives one reading follows at most, whether their file
    // opens or not; later includes are skipped with their parameters.
    // A fuzzing build's coverage hooks make every token some ten times
    // dearer, and a tenth of the files keeps each of its runs short.
#if defined(FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION)
    static constexpr std::size_t max_include_files = 10'000;
#else
    static constexpr std::size_t max_include_files = 100'000;
#endif
    // Bytes of the files one reading includes, all together: the work of a
    // reading grows with them, whatever the count of includes. The bound is
    // the larger of a floor and a multiple of the source the reading began
    // with, and never above a ceiling; the include that passes it is
    // skipped, and so is every include after it.
    static constexpr std::uint64_t included_bytes_per_source_byte = 1000;
#if defined(FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION)
    static constexpr std::uint64_t least_included_bytes = std::uint64_t(512) << 10;
    static constexpr std::uint64_t max_included_bytes = std::uint64_t(512) << 10;
#else
    static constexpr std::uint64_t least_included_bytes = std::uint64_t(64) << 20;
    static constexpr std::uint64_t max_included_bytes = std::uint64_t(4) << 30;
#endif
    // The bound of included bytes of a reading that begins with a source of
    // this many bytes.
    static std::uint64_t includedBytesBoundFor(std::int64_t SourceSize);
    // Bytes of one token once its parameters are put in, and of the
    // parameters of one include together. A longer token is dropped, and an
    // include whose name or parameters are dropped or too long is skipped.
    static constexpr std::size_t max_token_length = std::size_t(1) << 20;
    // Bytes that parameter substitution writes in one reading, counting the
    // whole token each time a reference in it is replaced; past that, tokens
    // with references are dropped. A fuzzing build, again, has a smaller
    // bound.
#if defined(FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION)
    static constexpr std::uint64_t max_substituted_bytes = std::uint64_t(1) << 25;
#else
    static constexpr std::uint64_t max_substituted_bytes = std::uint64_t(1) << 30;
#endif

    cParser(std::string const& Stream, buffertype Type = buffer_TEXT, std::string Path = "", bool Loadtraction = true,
            std::vector<std::string> Parameters = {}, bool allowRandom = false);
    virtual ~cParser();

    cParser(cParser const&) = delete;
    cParser& operator=(cParser const&) = delete;

    // --- reading tokens ---

    // Empties the queue first while discard queued is on, then scans tokens
    // into it until it holds Count of them or the input ends. True when the
    // queue holds at least Count tokens.
    bool fetchTokens(unsigned int Count, bool ToLower = true, char const* Break = "\n\r\t ;");
    // Each moves (or converts) the oldest queued token into the target and
    // removes it; the target is left alone when the queue is empty.
    cParser& takeString(std::string& Value);
    cParser& takeBool(bool& Value); // "true", "yes" and "1" are true
    cParser& takeInt(int& Value);
    cParser& takeUnsigned(std::uint32_t& Value);
    cParser& takeFloat(float& Value);
    cParser& takeDouble(double& Value);
    // One token; empty at the end of all input.
    std::string readString(bool ToLower = true, char const* Break = "\n\r\t ;");
    bool readBool(char const* Break = "\n\r\t ;");
    // Three floats, with or without brackets and commas; missing ones stay 0.
    glm::vec3 readVec3();

    // Makes the text the next source of tokens; reading goes on where it was
    // when the text is exhausted.
    void insertText(std::string const& Text);
    // Sets discard queued here and down the chain of nested parsers.
    void setDiscardQueued(bool Discard);
    bool discardQueued() const
    {
        return m_discardqueued;
    }
    // Makes this parser a part of the reading of the other: what it
    // includes counts against the bounds of that reading, not against fresh
    // ones of its own. For a reader that splits a file into lines and reads
    // each line with a parser of its own.
    void joinReading(cParser& Reading);
    // The bound of included bytes of this parser's reading, and a bound in
    // its place (a scenery, the system's big data, keeps the ceiling).
    std::uint64_t includedBytesBound();
    void setIncludedBytesBound(std::uint64_t Bound);
    // Asked with the path of every file this reading is about to include (after the bounds and the name check); an
    // include it answers false for is passed over as if the file held nothing. Shared with the nested parsers.
    void setIncludeFilter(std::function<bool(std::string const& Path)> Filter);
    // Comment markers are ordinary characters while this is off.
    void setSkipComments(bool Skip)
    {
        m_skipcomments = Skip;
    }
    bool skipComments() const
    {
        return m_skipcomments;
    }

    // --- the source ---

    // True when the source did not open (a missing file, an unknown mode).
    bool fail() const
    {
        return m_fail;
    }
    // Bytes of the source; 0 when it did not open.
    std::int64_t size() const
    {
        return m_size;
    }

    // --- position and progress ---

    // The line of the innermost parser.
    std::int64_t currentLine() const;
    // This parser's own line, or -1 while a nested parser exists.
    std::int64_t mainLine() const;
    // Path prefix and file name of the innermost parser.
    std::string currentFileName() const;
    // Position in this source, in percent.
    int fileProgress() const;
    // This source's progress with the directly nested one's filling the rest.
    int totalProgress() const;

    // The memory a source is read into.
    using source_text = std::unique_ptr<char, parser_source_release>;

private:
    friend std::string read_token_or_random_choice(cParser& Input, char const* Break);

    template <typename Type>
    cParser& takeNumber(Type& Value);

    // What the parsers of one reading share: the counts behind the bounds
    // above. Made by the first parser that needs it and handed down to every
    // parser it nests.
    struct reading_state
    {
        int directives = 0; // include directives being read, each in the name or parameters of the one before
        int choices = 0;    // random-choice lists open
        bool plain = false; // "include" is a word like any other while text is skipped
        std::size_t includes = 0;
        std::uint64_t included = 0; // bytes of the files included
        std::uint64_t included_bound = max_included_bytes;
        std::uint64_t substituted = 0;
        std::uint64_t dropped = 0; // tokens dropped for their length
        unsigned reported = 0;     // bits of the bounds already reported
        std::function<bool(std::string const&)> include_filter;
    };
    enum bound : unsigned
    {
        bound_depth = 1,
        bound_substitutions = 2,
        bound_choice = 4,
        bound_files = 8,
        bound_length = 16,
        bound_substituted = 32,
        bound_included = 64,
    };
    // A random choice, or a list dropped for its depth.
    struct choice
    {
        std::string value;
        bool dropped = false;
    };

    struct break_table
    {
        std::string set;           // the delimiter set this table was built for
        unsigned char kind[256]{}; // see character kinds in the source file
        bool lines = false;        // the set is exactly "\n\r"
        bool built = false;

        bool is(char const* Break) const
        {
            // a few characters: cheaper by hand than through strlen and memcmp
            if (!built)
            {
                return false;
            }
            std::size_t i = 0;
            for (; i < set.size(); ++i)
            {
                if (Break[i] != set[i])
                {
                    return false;
                }
            }
            return Break[i] == '\0';
        }
    };

    // The next token, from the innermost source. Empty when all input,
    // nested sources included, is exhausted.
    std::string scanToken(bool ToLower, char const* Break);
    break_table const& breakTable(char const* Break);
    break_table const& buildBreakTable(char const* Break);
    // Reads this parser's own characters into Token (step 2 of a scan).
    void readToken(std::string& Token, bool ToLower, break_table const& Table);
    void readQuoted(std::string& Token);
    void skipComment(std::string& Token);
    void skipToCommentEnd(std::string_view End);
    // False when the token grew too long and is dropped.
    bool substituteParameters(std::string& Token, bool ToLower);
    std::vector<std::string> readIncludeParameters();
    // Reads and drops the name and the parameters of an include that is not
    // followed, with "include" among them taken as a word; returns the name.
    std::string skipInclude();
    template <typename Reader>
    choice randomChoice(Reader& Read, char const* Category);
    template <typename Reader>
    void skipChoiceList(Reader& Read);
    reading_state& reading();
    bool plain() const
    {
        return m_reading && m_reading->plain;
    }
    // Logs the line unless the bound was reported in this reading already.
    void report(bound Bound, std::string const& Line);
    // The include directive in both of its forms; returns with the nested
    // parser set up, or without one when the include is skipped or refused.
    void includeFile(bool ToLower);
    void includeLine(std::string const& Line, bool ToLower);
    // Opens the include unless a bound stops it; Dropped is the count of
    // dropped tokens when the directive began.
    void openInclude(std::string const& Name, std::vector<std::string> Parameters, std::uint64_t Dropped);
    void refuseNested(std::string const& Name);
    bool includeNameAllowed(std::string const& Name) const;
    // Whether the file an allowed name opens lies inside the same tree once its links are followed (true when
    // there is no such file: the include reports that itself).
    bool includeTargetInside(std::string const& Name) const;
    std::string readIncludeName(cParser& Source, bool ToLower, bool Random);
    cParser const& innermost() const;
    cParser& innermost();

    bool m_allowrandom = false;
    bool m_skipcomments = true;
    bool m_discardqueued = true;
    bool m_loadtraction = true;
    bool m_fail = true;
    source_text m_text; // the whole source
    std::size_t m_textsize = 0;
    char const* m_cursor = nullptr;
    char const* m_end = nullptr;
    std::string m_filename;
    std::string m_path;
    std::int64_t m_size = 0;
    std::int64_t m_line = 0;
    int m_depth = 0;                            // includes above this parser
    std::shared_ptr<reading_state> m_reading;   // shared by every parser of the reading
    node_group_registry* m_nodegroup = nullptr; // where this parser opened a node group
    bool m_firsttoken = true;
    std::shared_ptr<cParser> m_includeparser;
    std::vector<std::string> m_parameters;
    std::deque<std::string> m_tokens;
    break_table m_breaks[2]; // the last two delimiter sets asked for
    int m_lastbreak = 0;
};

// Three doubles from three tokens (lower-cased, "\n\r\t ;"); missing ones stay 0.
glm::dvec3 parser_read_dvec3(cParser& Input);

// One token, or, when the token is "[", a random choice among the
// alternatives up to the matching "]", each of which may itself be such a
// list. The choice draws from Global.simulation_random, the same number of
// draws on every machine.
std::string read_token_or_random_choice(cParser& Input, char const* Break);

// An index in 0..Count-1 from 32-bit draws of the generator, by rejection:
// a draw v is accepted when v / Count < 4294967295 / Count or when
// 4294967295 % Count == Count - 1, and then gives v % Count.
template <typename Generator>
std::uint32_t random_index_by_rejection(Generator& Engine, std::uint32_t Count)
{
    constexpr std::uint32_t top = 4294967295u;
    for (;;)
    {
        auto const draw = static_cast<std::uint32_t>(Engine());
        if (draw / Count < top / Count || top % Count == Count - 1)
        {
            return draw % Count;
        }
    }
}
