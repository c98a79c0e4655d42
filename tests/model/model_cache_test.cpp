/*
 * Checks which file a TModelCache picks for a name, which names share one model, and what is
 * logged when nothing loads. The fixture gives the cache a scratch folder, a null renderer and two
 * recording readers, and read() notes a request before it builds a one-node model. The tests
 * create files, ask for names through acquire(), then compare the returned pointers, the recorded
 * reads and the captured log lines. An equal pointer with no further read means that the answer
 * came from the cache. The last test does without the fixture and goes through the built-in
 * readers.
 */
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/globals.h"
#include "core/utilities.h"
#include "model/model_cache.h"
#include "tests/model/model_test_support.h"
#include "tests/support/files.h"
#include "tests/support/log_lines.h"
#include "tests/support/scratch_folder.h"

namespace
{

namespace fs = std::filesystem;

// What the stand-in readers saw of each read.
struct read_record
{
    std::string file;
    // The global path as it stood during the read, which may differ from its value before and
    // after the acquire.
    std::string texture_path;
    bool dynamic;
};

// A scratch data tree and readers of both formats that build a one-node model from any file that is not empty,
// with the file's extension as the node's name, and build nothing from an empty file.
class model_cache_test : public ::testing::Test
{
protected:
    // Members are destroyed in reverse order: the cache goes first, while the renderer still
    // exists, and the readers, whose lambdas hold this, are removed before reads.
    scratch_folder folder{"kq29-model-cache-"};
    null_renderer_scope renderer;
    model_settings_scope settings;
    std::vector<read_record> reads;
    reader_scope binary{".e3d",
                        [this](TModel3d& model, std::string const& file, bool dynamic) { read(model, file, dynamic); }};
    reader_scope text{".t3d",
                      [this](TModel3d& model, std::string const& file, bool dynamic) { read(model, file, dynamic); }};
    TModelCache cache;

    void read(TModel3d& model, std::string const& file, bool dynamic)
    {
        // Recorded before the check for an empty file, so a load that fails is counted too.
        reads.push_back({file, Global.texture_path, dynamic});
        // Returning here leaves the model without a root, which is how a failed load looks to the
        // cache.
        if (read_file(resolve_path(file)).empty())
        {
            return;
        }
        // The last four characters are the extension: "models/shed.e3d" gives ".e3d". The tests
        // read this name back to tell which format was loaded.
        model.root = make_node(model, file.substr(file.size() - 4));
        model.subModelCount = 1;
    }

    static void make_file(fs::path const& path, std::string const& content = "model")
    {
        // A bare name such as "hut.t3d" has an empty parent path, for which there is no folder to
        // create.
        if (path.has_parent_path())
        {
            fs::create_directories(path.parent_path());
        }
        write_file(path, content);
    }

    TModel3d* acquire(std::string const& name, int variant = 0, bool dynamic = false)
    {
        // The order of the arguments differs from the helper's: dynamic comes second and variant
        // last. The true asks for failures to be reported.
        return cache.acquire(name, dynamic, true, variant);
    }
};

TEST_F(model_cache_test, names_with_and_without_extension_folder_and_case_share_one_model)
{
    make_file("models/Shed.e3d");

    TModel3d* const shed = acquire("Shed.e3d");
    ASSERT_NE(shed, nullptr);
    for (auto const* name : {"shed", "shed.t3d", "models/shed", "SHED", "models\\Shed.E3D"})
    {
        SCOPED_TRACE(name);
        EXPECT_EQ(acquire(name), shed);
    }
    ASSERT_EQ(reads.size(), 1u);
    // The reader gets the lower-case name although the file was written as Shed.e3d, so read()
    // needs resolve_path() to find it where the file system tells case apart.
    EXPECT_EQ(reads[0].file, "models/shed.e3d");
    EXPECT_EQ(shed->fileName, "models/shed");

    // variant 0 is the shared copy; another variant is a copy of its own, shared under its own number
    EXPECT_EQ(acquire("shed", 0), shed);
    TModel3d* const third = acquire("shed", 3);
    ASSERT_NE(third, nullptr);
    EXPECT_NE(third, shed);
    EXPECT_EQ(acquire("models/shed.e3d", 3), third);
    EXPECT_NE(acquire("shed", 4), third);
    // One read for each of the variants 0, 3 and 4; the repeated requests added none.
    EXPECT_EQ(reads.size(), 3u);
}

TEST_F(model_cache_test, a_model_beside_the_program_is_not_found_under_models)
{
    make_file("hut.t3d");
    TModel3d* const hut = acquire("hut");
    ASSERT_NE(hut, nullptr);
    EXPECT_EQ(hut->root->name, ".t3d");
    EXPECT_EQ(acquire("hut.e3d"), hut);
    // Here "hut" and "models/hut" have different answers, while "shed" and "models/shed" above are
    // one model. The cache therefore can't simply drop the folder from a name.
    EXPECT_EQ(acquire("models/hut"), nullptr);
}

TEST_F(model_cache_test, the_binary_file_wins_and_text_is_not_converted)
{
    make_file("models/box.t3d");
    make_file("models/box.e3d");
    TModel3d* const box = acquire("box.t3d");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->root->name, ".e3d");
    EXPECT_TRUE(box->conversionTarget.empty());
    EXPECT_NE(box->flags & TModel3d::flag_initialised, 0u);

    // a text model keeps where its binary form would go
    make_file("models/cart.t3d");
    TModel3d* const cart = acquire("cart");
    ASSERT_NE(cart, nullptr);
    EXPECT_EQ(cart->conversionTarget, "models/cart.e3d");
}

TEST_F(model_cache_test, a_missing_model_is_reported_once_and_never_looked_for_again)
{
    log_lines log;
    EXPECT_EQ(acquire("x"), nullptr);
    // a file that appears later is not seen: the name is answered from the cache
    make_file("x.e3d");
    EXPECT_EQ(acquire("x"), nullptr);
    EXPECT_EQ(acquire("X.t3d"), nullptr);
    // No read took place even though x.e3d existed for the last two requests, so the failure
    // itself is what the cache remembers.
    EXPECT_TRUE(reads.empty());

    // unless asked not to report
    EXPECT_EQ(cache.acquire("quiet", false, false, 0), nullptr);

    auto const lines = log.take();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Bad file: failed to locate 3d model file \"x\""), 1);
    // Counts the lines for both names: "x" gives one and "quiet" gives none.
    EXPECT_EQ(log.count_starting_with("Bad file: "), 1u);
}

TEST_F(model_cache_test, a_model_without_submodels_fails_once)
{
    make_file("models/empty.e3d", "");
    log_lines log;
    EXPECT_EQ(acquire("empty"), nullptr);
    EXPECT_EQ(acquire("models/empty"), nullptr);
    EXPECT_EQ(acquire("empty"), nullptr);
    // The file is found but yields no root. The failure is kept under the short name and the full
    // one, so three requests cost one read and one message.
    EXPECT_EQ(reads.size(), 1u);
    EXPECT_EQ(log.count_starting_with("Bad model: failed to load 3d model \"models/empty\""), 1u);
}

TEST_F(model_cache_test, names_outside_the_data_tree_are_not_looked_up)
{
    fs::create_directories("data");
    make_file("outside.e3d");
    // From inside data the file lies one level up, so a lookup that followed ".." would find it
    // and show up in reads.
    working_folder inside{"data"};
    log_lines log;
    for (auto const* name : {"../outside", "..\\outside", "models/../../outside"})
    {
        SCOPED_TRACE(name);
        EXPECT_EQ(acquire(name), nullptr);
    }
    std::string const absolute = (folder.path() / "outside").string();
    EXPECT_EQ(acquire(absolute), nullptr);
    EXPECT_TRUE(reads.empty());
    // the backslashed name is the first one again
    EXPECT_EQ(log.count_starting_with("Bad file: failed to locate 3d model file"), 3u);
}

TEST_F(model_cache_test, a_file_that_links_out_of_the_data_tree_is_refused_one_that_links_inside_is_read)
{
    temp_folder outside{"kq29-model-outside-"};
    make_file(outside.path() / "secret.e3d");
    make_file("models/parts/real.t3d");
    fs::create_symlink(outside.path() / "secret.e3d", "models/out.e3d");
    // A relative link target counts from the link's own folder, so this one leads to
    // models/parts/real.t3d, inside the tree.
    fs::create_symlink("parts/real.t3d", "models/in.t3d");
    fs::create_symlink(outside.path(), "models/away");
    // the binary file, which the model would read first, links out: the text file beside it does not make up for it
    make_file("models/both.t3d");
    fs::create_symlink(outside.path() / "secret.e3d", "models/both.e3d");
    struct link_case
    {
        char const* name;
        bool taken;
    };
    for (auto const& c :
         {link_case{"out", false}, link_case{"in", true}, link_case{"away/secret", false}, link_case{"both", false}})
    {
        SCOPED_TRACE(c.name);
        log_lines log;
        EXPECT_EQ(acquire(c.name) != nullptr, c.taken);
        EXPECT_EQ(log.count_starting_with("Bad file: failed to locate 3d model file \"" + std::string(c.name) + "\""),
                  c.taken ? 0u : 1u);
    }
    ASSERT_EQ(reads.size(), 1u);
    // The reader is given the path of the link, not that of its target.
    EXPECT_EQ(reads[0].file, "models/in.t3d");
}

TEST_F(model_cache_test, a_scenery_model_in_a_folder_looks_for_textures_beside_it)
{
    make_file("models/depot/shed.e3d");
    make_file("models/depot/tender.t3d");
    ASSERT_NE(acquire("depot/shed"), nullptr);
    EXPECT_EQ(Global.texture_path, "textures/");
    // a vehicle's model leaves the texture path alone
    ASSERT_NE(acquire("depot/tender", 0, true), nullptr);
    EXPECT_EQ(Global.texture_path, "textures/");

    ASSERT_EQ(reads.size(), 2u);
    // The path is changed just for the duration of the read: the reader saw the subfolder, while
    // the check after the acquire found "textures/" again.
    EXPECT_EQ(reads[0].texture_path, "textures/depot/");
    EXPECT_FALSE(reads[0].dynamic);
    EXPECT_EQ(reads[1].texture_path, "textures/");
    EXPECT_TRUE(reads[1].dynamic);

    // also a name that fails brings the path back
    EXPECT_EQ(acquire("depot/missing"), nullptr);
    EXPECT_EQ(Global.texture_path, "textures/");
}

TEST_F(model_cache_test, a_dynamic_text_model_is_left_to_its_reader_to_initialise)
{
    make_file("models/loco.t3d");
    TModel3d* const loco = acquire("loco", 0, true);
    ASSERT_NE(loco, nullptr);
    // The signal model below uses the same text format and does come back initialised, so it is
    // the dynamic argument that makes the difference.
    EXPECT_EQ(loco->flags & TModel3d::flag_initialised, 0u);
    EXPECT_FALSE(loco->root->initialised);

    make_file("models/signal.t3d");
    TModel3d* const signal = acquire("signal");
    ASSERT_NE(signal, nullptr);
    EXPECT_NE(signal->flags & TModel3d::flag_initialised, 0u);
}

TEST(model_cache, the_built_in_readers_report_a_failed_load)
{
    scratch_folder folder{"kq29-model-cache-"};
    null_renderer_scope renderer;
    // The file exists but holds just four characters, so the failure comes from loading and is
    // logged as a bad model, not as a file that can't be located.
    write_file("plain.e3d", "E3D0");
    log_lines log;
    TModelCache cache;
    EXPECT_EQ(cache.acquire("plain", false, true, 0), nullptr);
    EXPECT_EQ(log.count_starting_with("Bad model: failed to load 3d model \"plain\""), 1u);
}

} // namespace
