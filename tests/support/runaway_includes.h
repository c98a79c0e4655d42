// Texts that would make a reader built on the tokenizer recurse or read without end: include words standing in the
// name of the include before them, a file that includes itself twice, and a parameter that doubles at every
// include. Each reader's tests feed them in to show that the tokenizer's bounds hold on that reader's path.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/files.h"

struct runaway_text
{
    char const* name;
    std::string text;     // one line that includes one of the files
    char const* reported; // the start of the one line the bound writes
};

// The word with a blank after it, the given number of times.
inline std::string repeated_word(std::string const& Word, int Count)
{
    std::string text;
    text.reserve((Word.size() + 1) * static_cast<std::size_t>(Count));
    for (int i = 0; i < Count; ++i)
    {
        text += Word;
        text += ' ';
    }
    return text;
}

// "[ [ ... word ... ] ]", the lists nested Levels deep.
inline std::string nested_choice(int Levels, std::string const& Word = "word")
{
    return repeated_word("[", Levels) + Word + ' ' + repeated_word("]", Levels);
}

// Writes the files that run away into the folder (the working folder of a reader, or the path prefix of a parser)
// and returns the lines that include them. Each is one line that ends with "end", so that it reads the same in the
// word form and the line form of include, and so that what follows it is read as usual.
inline std::vector<runaway_text> write_runaway_includes(std::filesystem::path const& Folder)
{
    // every "include" is the name of the one before it: one level of recursion per word
    write_file(Folder / "words.inc", repeated_word("include", 20000) + "\n");
    // each reading of fanout.inc reads it twice more: 2^32 readings inside the depth bound
    write_file(Folder / "fanout.inc", "include fanout.inc end\ninclude fanout.inc end\n");
    // the parameter doubles at each level: 2^32 bytes at the depth bound
    write_file(Folder / "doubling.inc", "include doubling.inc (p1)(p1) end\n");
    return {
        {"include words", "include words.inc end\n", "Bad include: more than 32 nested includes"},
        {"self include twice", "include fanout.inc end\n", "Bad include: more than 100000 includes in one reading"},
        {"doubling parameter", "include doubling.inc x end\n", "Bad include: a token grows past 1048576 bytes"},
    };
}
