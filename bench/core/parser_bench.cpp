// Tokenizing speed of cParser on a generated scenery-like text of about 50 MB:
// track and model nodes with many numbers, line and block comments, and
// includes with parameters, read with the common delimiter set.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

#include "core/parser.h"
#include "tests/support/files.h"
#include "tests/support/scratch_folder.h"

namespace
{

// Builds a scenery text once per process, then times full passes of the parser over it. The first
// call of generated_scenery writes the files, adds up their size and counts the tokens in an
// untimed pass. tokenize_scenery fetches that result before its timed loop, so generation stays
// out of the figure. Each timed pass must reach the same token count, which guards against
// measuring a pass that stopped early.
constexpr std::size_t target_size = 50u * 1024u * 1024u;

struct scenery
{
    std::filesystem::path folder;
    std::string main_file = "bench.scn";
    std::int64_t bytes = 0; // main file and every included copy
    std::int64_t tokens = 0;
};

// The static local is filled by the lambda on the first call, and later calls return the same
// object. The folder is static too, because a plain local would be destroyed when the lambda
// returns, before the benchmark reads the files.
scenery const& generated_scenery()
{
    static scenery const generated = []()
    {
        scenery result;
        // the generated files go when the program ends
        static temp_folder const folder("kq29_parser_bench_");
        result.folder = folder.path();
        std::filesystem::create_directories(result.folder / "objects");

        std::string const tree = "// one tree at a place given by the includer\n"
                                 "node 1000 0 tree_(p4) model (p1) (p2) (p3) 0 Objects/Tree_Pine.t3d none\n"
                                 "endmodel\n";
        write_file(result.folder / "objects" / "tree.inc", tree);

        // The fixed seed repeats the same sequence in each run, so results from one build can be
        // compared.
        std::mt19937 random(12345u);
        std::uniform_real_distribution<double> coordinate(-20000.0, 20000.0);
        std::uniform_int_distribution<int> pick(0, 99);
        char number[64];
        // Each number brings its own leading space. The longest, such as \" -20000.000\", has 11
        // characters, so the buffer does not truncate it and the returned length is exact.
        auto put = [&](std::string& text, double value)
        {
            int const length = std::snprintf(number, sizeof(number), " %.3f", value);
            text.append(number, static_cast<std::size_t>(length));
        };

        std::string text;
        // The loop checks the size only between nodes, so the text may pass the target by part of
        // one node; the extra 4096 bytes hold that without a reallocation.
        text.reserve(target_size + 4096);
        std::int64_t includes = 0;
        for (int node = 0; text.size() < target_size; ++node)
        {
            int const kind = pick(random);
            // The limits are cumulative over 0 to 99: 60 % tracks, 25 % models, 8 % line comments,
            // 4 % block comments and 3 % includes. A pick of 90, for instance, gives a line
            // comment.
            if (kind < 60)
            {
                text += "node -1 0 track_" + std::to_string(node) + " track normal 100.0 1.435 0.25 20 0 0 flat vis\n";
                text += "\tRail_Screw_Used1.tex 0.2 TpBeton.tex 0.2 0.5 1.2\n\t";
                for (int point = 0; point < 4; ++point)
                {
                    put(text, coordinate(random));
                    put(text, coordinate(random) / 100.0);
                    put(text, coordinate(random));
                }
                text += " 0\n\tvelocity 80 event0 none endtrack\n";
            }
            else if (kind < 85)
            {
                text += "node 2000 0 model_" + std::to_string(node) + " model";
                for (int axis = 0; axis < 3; ++axis)
                {
                    put(text, coordinate(random));
                }
                text += " 90 Objects/House_" + std::to_string(node % 17) + ".t3d none endmodel\n";
            }
            else if (kind < 93)
            {
                text += "// a line comment between nodes, as editors leave them; number " + std::to_string(node) + "\n";
            }
            else if (kind < 97)
            {
                text += "/* a block comment\n   over two lines */\n";
            }
            else
            {
                text += "include objects/tree.inc";
                for (int axis = 0; axis < 3; ++axis)
                {
                    put(text, coordinate(random));
                }
                // The node number follows the three coordinates and so becomes p4, the suffix of
                // the tree's name.
                text += " " + std::to_string(node) + " end\n";
                ++includes;
            }
        }
        write_file(result.folder / result.main_file, text);
        // The included file is counted once per include, with its placeholders at their written
        // length.
        result.bytes = static_cast<std::int64_t>(text.size() + includes * tree.size());

        // This pass uses readString's default arguments, while the timed one names its own; both
        // must split the text alike or the check there fails.
        cParser count(result.main_file, cParser::buffer_FILE, result.folder.string() + "/");
        while (!count.readString().empty())
        {
            ++result.tokens;
        }
        return result;
    }();
    return generated;
}

void tokenize_scenery(benchmark::State& state)
{
    auto const& input = generated_scenery();
    auto const prefix = input.folder.string() + "/";
    for (auto _ : state)
    {
        // The parser is built inside the loop, so its setup is part of the measured time.
        cParser parser(input.main_file, cParser::buffer_FILE, prefix);
        std::int64_t tokens = 0;
        for (;;)
        {
            auto const token = parser.readString(true, "\n\r\t ;");
            // An empty token marks the end of the input, as in the counting pass.
            if (token.empty())
            {
                break;
            }
            benchmark::DoNotOptimize(token.data());
            ++tokens;
        }
        if (tokens != input.tokens)
        {
            state.SkipWithError("token count differs between runs");
        }
    }
    state.SetBytesProcessed(state.iterations() * input.bytes);
    state.counters["tokens"] = static_cast<double>(input.tokens);
}

BENCHMARK(tokenize_scenery)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace
