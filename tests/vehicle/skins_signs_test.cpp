// Replaceable skins and the destination sign: the skin text, the texture files it finds in a texture tree made for
// the test, the sign's block of the appearance file and the material the sign shows. The renderer records every
// material asked for.

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/globals.h"
#include "core/parser.h"
#include "model/model3d.h"
#include "tests/scene/material_renderer.h"
#include "tests/support/files.h"
#include "tests/support/model_tree.h"
#include "tests/support/scratch_folder.h"
#include "tests/vehicle/vehicle_fixture.h"
#include "vehicle/dynamic_object.h"

namespace
{

namespace fs = std::filesystem;

// One material per name, as the material manager keeps them, and the names in the order asked for.
class recording_renderer : public material_renderer
{
public:
    // Notes the name, then lets the base class answer, so handles are the same as without
    // recording. A call that asks for delayed loading fails the running test.
    material_handle fetch_material(std::string const& Name, bool LoadNow = true) override
    {
        fetched.push_back(Name);
        EXPECT_TRUE(LoadNow);
        return material_renderer::fetch_material(Name, LoadNow);
    }
    // Repeated requests for one name are all kept, in call order, so tests compare the whole list
    // and clear it between steps.
    std::vector<std::string> fetched;
};

// Swaps the global renderer and texture path for each test and puts both back afterwards. Member
// order matters: the old values are taken by the initialisers before the constructor body
// overwrites them, and the folder, declared first, is destroyed last.
class SkinsAndSigns : public ::testing::Test
{
protected:
    scratch_folder folder{"kq29-vehicle-skins-"};
    // Moving the pointer out keeps the former renderer alive here while the recording one is
    // installed.
    std::unique_ptr<gfx_renderer> previous{std::move(current_renderer)};
    // A plain reference to an object that current_renderer owns once the constructor body has run;
    // nothing here may delete it.
    recording_renderer& renderer{*new recording_renderer};
    std::string const texture_path{Global.texture_path};

    SkinsAndSigns()
    {
        current_renderer.reset(&renderer);
        fs::create_directories("textures");
        fs::create_directories("dynamic/f");
        Global.texture_path = "textures/";
    }
    ~SkinsAndSigns() override
    {
        // This assignment also destroys the recording renderer, so the reference to it must not be
        // used from here on.
        current_renderer = std::move(previous);
        Global.texture_path = texture_path;
    }

    // Empty content is enough, because the tests check which file names are found and not what is
    // in them.
    static void touch(std::string const& File) { write_file(File, ""); }

    // A vehicle of the folder "dynamic/f/" with a sign sub-model.
    std::unique_ptr<TDynamicObject> signed_vehicle(std::string const& Name = "v1")
    {
        auto vehicle = make_vehicle(Name);
        vehicle->AssetFolder = "dynamic/f/";
        vehicle->Physics->TypeName = "t";
        // The vehicle gets a raw pointer to a node of the fixture's model. The model outlives it,
        // since tests hold their vehicles as locals.
        vehicle->DestinationSign.SignSubModel = &add_model_node(sign_model, nullptr, "sign");
        return vehicle;
    }
    TModel3d sign_model;
};

TEST_F(SkinsAndSigns, NamedSkinsAreSeparatedByBars)
{
    skin_set four;
    // There are four slots: the fifth name, "e", is dropped before any material is asked for.
    parse_skin_set(four, "a|b|c|d|e");
    EXPECT_EQ(four.SkinCount, 4);
    EXPECT_EQ(renderer.fetched, (std::vector<std::string>{"a", "b", "c", "d"}));
    for (auto const material : four.SkinMaterials)
    {
        EXPECT_NE(material, 0);
    }
    skin_set one;
    // The empty text after the bar is no second skin, so the count stays at 1 and slot 1 at 0.
    parse_skin_set(one, "a|");
    EXPECT_EQ(one.SkinCount, 1);
    EXPECT_EQ(one.SkinMaterials[0], four.SkinMaterials[0]);
    EXPECT_EQ(one.SkinMaterials[1], 0);
}

TEST_F(SkinsAndSigns, NumberedTextureFilesAreTheSkins)
{
    touch("textures/red,1.dds");
    touch("textures/red,2.png");
    // Number 3 is left out on purpose, so this file exists but must not be reached.
    touch("textures/red,4.dds");
    skin_set two;
    // The capital letter checks that the name is lowered before the files are looked up.
    parse_skin_set(two, "Red");
    // the numbers stop at the first missing one
    EXPECT_EQ(two.SkinCount, 2);
    EXPECT_EQ(renderer.fetched, (std::vector<std::string>{"textures/red,1.dds", "textures/red,2.png"}));
    EXPECT_EQ(two.SkinMaterials[2], 0);

    renderer.fetched.clear();
    skin_set plain;
    parse_skin_set(plain, "blue");
    // With no "blue,1" file the name itself is fetched into slot 0, yet the count stays 0: a
    // single plain skin is not counted as a replaceable set.
    EXPECT_EQ(plain.SkinCount, 0);
    EXPECT_EQ(renderer.fetched, (std::vector<std::string>{"blue"}));
    EXPECT_NE(plain.SkinMaterials[0], 0);
}

TEST_F(SkinsAndSigns, TranslucentSkinsSetTheirPassFlags)
{
    // Only "b" and "d" are set up as translucent; "a" and "c" stand for opaque skins in the cases
    // below.
    renderer.define_texture("b", "b", "", true);
    renderer.define_texture("d", "d", "", true);
    struct
    {
        char const* text;
        // The base value is 0x30300030 and each translucent skin adds the bits of its slot:
        // 0x01010001 for the first, then 0x02020002, 0x04040004 and 0x08080008. So "a|c|b" gives
        // 0x34340034, from the third slot alone.
        int flags;
    } const cases[] = {
        {"a|c", 0x30300030},
        {"b|c", 0x31310031},
        {"a|b|c|d", 0x30300030 | 0x02020002 | 0x08080008},
        {"a|c|b", 0x30300030 | 0x04040004},
    };
    for (auto const& item : cases)
    {
        skin_set set;
        parse_skin_set(set, item.text);
        EXPECT_EQ(set.SkinFlags, item.flags) << item.text;
    }
}

TEST_F(SkinsAndSigns, TextureFilesAreFoundInOrder)
{
    std::vector<std::string> const extensions{".mat", ".dds", ".tga", ".ktx", ".png", ".bmp", ".jpg", ".tex"};
    // each extension wins over every later one
    for (std::size_t i = 0; i + 1 < extensions.size(); ++i)
    {
        // A fresh name each round keeps files of earlier rounds, which have stronger extensions,
        // out of the search.
        std::string const name = "x" + std::to_string(i);
        // Round i creates extension i and all weaker ones. For i = 5 these are .bmp, .jpg and
        // .tex, and .bmp must win.
        for (std::size_t j = i; j < extensions.size(); ++j)
        {
            touch("textures/" + name + extensions[j]);
        }
        EXPECT_EQ(find_texture_file(name), "textures/" + name + extensions[i]);
    }
    EXPECT_EQ(find_texture_file("nothing"), "");
    // the texture path first, then the name as it stands, then "textures/"
    touch("dynamic/f/w.tga");
    // The three files have different extensions to show that the folder outranks the extension:
    // w.tga in the texture path beats w.dds, and w.dds beats textures/w.mat although .mat is the
    // strongest extension.
    touch("w.dds");
    touch("textures/w.mat");
    Global.texture_path = "dynamic/f/";
    EXPECT_EQ(find_texture_file("w"), "dynamic/f/w.tga");
    Global.texture_path = "other/";
    EXPECT_EQ(find_texture_file("w"), "w.dds");
    // never outside the data tree
    touch("textures/../escape.dds");
    // The file was just created, so the empty result comes from refusing the path and not from a
    // missing file.
    EXPECT_EQ(find_texture_file("../escape"), "");
    EXPECT_EQ(find_texture_file(fs::absolute("w").string()), "");
}

TEST_F(SkinsAndSigns, ReadsTheSignBlock)
{
    destination_sign sign;
    cParser block("{ s.py update: every5s instance: name parameters: p=1 background: Plate } models:",
                  cParser::buffer_TEXT);
    // Reading takes the closing brace too, which leaves "models:" as the next token. The update:
    // key and its value are passed over, and only the background name is lowered.
    TDynamicObject::ReadDestinationSign(sign, block);
    EXPECT_EQ(sign.script, "s.py");
    EXPECT_EQ(sign.instance, "name");
    EXPECT_EQ(sign.parameters, "p=1");
    EXPECT_EQ(sign.background, "plate");
    EXPECT_EQ(block.readString(), "models:");

    // in the appearance file the script goes into the vehicle's folder
    write_file("dynamic/f/t.mmd", "internaldata: pydestinationsign: { s.py instance: name parameters: p=1 }");
    auto vehicle = make_vehicle("v1");
    vehicle->AssetFolder = "dynamic/f/";
    vehicle->LoadMmd("t", "none");
    EXPECT_EQ(vehicle->DestinationSign.script, "dynamic/f/s.py");
    EXPECT_EQ(vehicle->DestinationSign.instance, "name");
    EXPECT_EQ(vehicle->DestinationSign.parameters, "p=1");

    // a script of another folder stays there, one outside the data tree goes
    write_file("dynamic/f/t.mmd", "internaldata: pydestinationsign: { python/signs/s.py }");
    auto shared = make_vehicle("v2");
    shared->AssetFolder = "dynamic/f/";
    shared->LoadMmd("t", "none");
    EXPECT_EQ(shared->DestinationSign.script, "python/signs/s.py");
    write_file("dynamic/f/t.mmd", "internaldata: pydestinationsign: { ../../s.py }");
    auto outside = make_vehicle("v3");
    outside->AssetFolder = "dynamic/f/";
    outside->LoadMmd("t", "none");
    EXPECT_EQ(outside->DestinationSign.script, "");
}

TEST_F(SkinsAndSigns, SignMaterialsFromTexturesOfTheVehicle)
{
    auto vehicle = signed_vehicle();
    // The part after @ is the vehicle's type name, "t", set by signed_vehicle.
    touch("dynamic/f/gdynia@t.dds");
    touch("textures/warszawa.png");
    EXPECT_EQ(vehicle->DestinationSignMaterial(""), 0);
    EXPECT_NE(vehicle->DestinationSignMaterial("Gdynia"), 0);
    EXPECT_NE(vehicle->DestinationSignMaterial("warszawa"), 0);
    EXPECT_EQ(vehicle->DestinationSignMaterial("krakow"), 0);
    // The expected value is fetched through the same renderer, which is why the request appears
    // twice in the list below.
    EXPECT_EQ(vehicle->DestinationSignMaterial("make:dynamic/f/s.py?x=1"),
              renderer.fetch_material("make:dynamic/f/s.py?x=1"));
    EXPECT_EQ(renderer.fetched, (std::vector<std::string>{"dynamic/f/gdynia@t.dds", "textures/warszawa.png",
                                                          "make:dynamic/f/s.py?x=1", "make:dynamic/f/s.py?x=1"}));
    // the texture path is the settings' own again
    EXPECT_EQ(Global.texture_path, "textures/");
    // a destination text reaches no file outside the data tree
    touch("escape.dds");
    EXPECT_EQ(vehicle->DestinationSignMaterial("../../escape"), 0);
}

TEST_F(SkinsAndSigns, SignShowsTheFirstTextureFoundOrAsksTheScript)
{
    touch("dynamic/f/gdynia.dds");
    auto vehicle = signed_vehicle();
    vehicle->DestinationSign.script = "dynamic/f/s.py";
    vehicle->DestinationSign.instance = "name";
    vehicle->DestinationSign.parameters = "p=1";

    // A texture that is found wins over the script, and it is shown even though the sign's name is
    // "none".
    vehicle->DestinationSignTextureName("Gdynia", "none");
    EXPECT_EQ(vehicle->Destination, "Gdynia");
    EXPECT_EQ(renderer.fetched, (std::vector<std::string>{"dynamic/f/gdynia.dds"}));

    // a sign named "none" with nothing to show stays blank
    renderer.fetched.clear();
    vehicle->DestinationSignTextureName("Hel", "none");
    EXPECT_EQ(vehicle->DestinationSign.SignMaterial, 0);
    EXPECT_TRUE(renderer.fetched.empty());

    vehicle->DestinationSignTextureName("Hel", "hel-sign");
    // With no driver the first id is "none". The second is the vehicle's name because the instance
    // is "name", and the sign's own parameters come last.
    EXPECT_EQ(renderer.fetched, (std::vector<std::string>{"make:dynamic/f/s.py?$timetable=v1&_id1=none&_id2=v1&p=1"}));
    EXPECT_NE(vehicle->DestinationSign.SignMaterial, 0);

    // the second id by the instance kind
    for (auto const& [instance, id] :
         std::vector<std::pair<std::string, std::string>>{{"type", "&_id2=t"}, {"other", "&_id2=none"}, {"", ""}})
    {
        renderer.fetched.clear();
        vehicle->DestinationSign.instance = instance;
        vehicle->DestinationSign.parameters.clear();
        vehicle->DestinationSignTextureName("Hel", "hel-sign");
        EXPECT_EQ(renderer.fetched, (std::vector<std::string>{"make:dynamic/f/s.py?$timetable=v1&_id1=none" + id}));
    }

    // every skin slot taken, or no sign: nothing changes
    renderer.fetched.clear();
    vehicle->Skins.SkinCount = 4;
    vehicle->DestinationSignTextureName("Gdynia", "x");
    // Freed again so that only the missing sub-model can stop the next call; gdynia.dds exists and
    // would otherwise be fetched.
    vehicle->Skins.SkinCount = 0;
    vehicle->DestinationSign.SignSubModel = nullptr;
    vehicle->DestinationSignTextureName("Gdynia", "x");
    EXPECT_TRUE(renderer.fetched.empty());
}

TEST_F(SkinsAndSigns, RequestNamesCannotAddFields)
{
    fake_driver_hooks drivers;
    // The train name becomes the first id once a controlling driver is set. Its space and slash
    // must arrive as %20 and %2F, just as & ? and = in the vehicle's names become %26, %3F and
    // %3D.
    vehicle_driver_hooks::installed().train_name = [](TAIDriver const&) { return std::string("12 345/b"); };
    auto vehicle = signed_vehicle("a&b");
    vehicle->Physics->TypeName = "t?x=1";
    vehicle->DestinationSign.script = "dynamic/f/s.py";
    vehicle->DestinationSign.instance = "type";
    TAIDriver driver;
    driver.vehicle = vehicle.get();
    vehicle->ControllingDriver = &driver;
    vehicle->DestinationSignTextureName("Hel", "hel-sign");
    EXPECT_EQ(renderer.fetched,
              (std::vector<std::string>{"make:dynamic/f/s.py?$timetable=a%26b&_id1=12%20345%2Fb&_id2=t%3Fx%3D1"}));
    // The driver is declared after the vehicle and so is destroyed first; clearing the pointer
    // keeps the vehicle from holding a dead one.
    vehicle->ControllingDriver = nullptr;
}

TEST_F(SkinsAndSigns, BackgroundIsMadeAtTheEndOfLoading)
{
    // The background used when the appearance file names none.
    touch("dynamic/f/nowhere.dds");
    touch("dynamic/f/plate.tga");
    write_file("dynamic/f/t.mmd", "internaldata:");
    auto plain = make_vehicle("v1");
    plain->AssetFolder = "dynamic/f/";
    plain->LoadMmd("t", "red");
    EXPECT_NE(plain->DestinationSign.BackgroundMaterial, 0);
    write_file("dynamic/f/t.mmd", "internaldata: destinationsignbackground: plate");
    auto named = make_vehicle("v2");
    named->AssetFolder = "dynamic/f/";
    named->LoadMmd("t", "red");
    EXPECT_NE(named->DestinationSign.BackgroundMaterial, 0);
    auto const& fetched = renderer.fetched;
    // Only presence is checked, since loading the skin "red" asks for materials as well.
    EXPECT_NE(std::find(fetched.begin(), fetched.end(), "dynamic/f/nowhere.dds"), fetched.end());
    EXPECT_NE(std::find(fetched.begin(), fetched.end(), "dynamic/f/plate.tga"), fetched.end());
    // without a skin there is none
    auto bare = make_vehicle("v3");
    bare->AssetFolder = "dynamic/f/";
    // The appearance file still names "plate" here, so the missing background is due to the skin
    // "none" alone.
    bare->LoadMmd("t", "none");
    EXPECT_EQ(bare->DestinationSign.BackgroundMaterial, 0);
}

} // namespace
