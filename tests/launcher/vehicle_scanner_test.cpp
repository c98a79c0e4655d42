// The vehicle catalogue: "textures.txt" files below "dynamic" read into vehicle types, skins and notes.

#include "launcher/vehicle_scanner.h"

#include "tests/launcher/data_tree.h"
#include "tests/support/log_lines.h"

#include <gtest/gtest.h>

#include <iconv.h>

#include <sstream>

namespace
{

using ui::vehicle_scanner;

// the lines read as one file of the folder
void read(vehicle_scanner& catalogue, std::string const& folder, std::string const& text)
{
    // The folder is set by hand because the text comes from a stream, not from a scan. Other state
    // of the catalogue, such as the current category, is kept between calls, and some tests rely
    // on that.
    catalogue.current_folder = folder;
    std::istringstream input(text);
    catalogue.read_skin_list(input);
}

// Throws with the path in the message, so a missing vehicle fails the test by name. The reference
// is good for as long as the catalogue keeps the vehicle.
ui::vehicle_desc const& vehicle(vehicle_scanner const& catalogue, std::string const& path)
{
    auto const found = catalogue.vehicles.find(path);
    if (found == catalogue.vehicles.end())
    {
        throw std::runtime_error("no vehicle " + path);
    }
    return *found->second;
}

// windows-1250 text as the system's iconv converts it
std::string iconv_utf8(std::string const& text)
{
    // A second, independent converter supplies the expected values, so the tests do not check the
    // catalogue's conversion against itself.
    iconv_t const converter = iconv_open("UTF-8", "WINDOWS-1250");
    if (converter == reinterpret_cast<iconv_t>(-1))
    {
        throw std::runtime_error("no WINDOWS-1250 converter");
    }
    std::string input = text;
    // One windows-1250 byte becomes at most three bytes of UTF-8, so four per byte leaves room to
    // spare and a single iconv() call is enough.
    std::string output(text.size() * 4, '\0');
    char* in = input.data();
    char* out = output.data();
    std::size_t in_left = input.size();
    std::size_t out_left = output.size();
    // iconv() moves both pointers on and lowers both counts; out_left ends as the unused part of
    // the buffer, which the resize below cuts off.
    std::size_t const result = iconv(converter, &in, &in_left, &out, &out_left);
    // Closed before the result is checked, so that the throw does not leak the converter.
    iconv_close(converter);
    if (result == static_cast<std::size_t>(-1))
    {
        throw std::runtime_error("iconv failed");
    }
    output.resize(output.size() - out_left);
    return output;
}

TEST(VehicleCatalogue, FullSkinLineGivesEveryFieldFromTheFileOfItsFolder)
{
    data_tree tree;
    tree.put("dynamic/road1/loco1/textures.txt",
             "Loco1-100.dds=Loco1,grp1,loco1-100 // x,,AB CD,DEP1,12.05.2014,works_one,au1,au2\r\n");
    // a file of another letter case is not a skin list
    tree.put("dynamic/road1/loco2/Textures.txt", "skin=loco2,grp2,pic\n");

    vehicle_scanner catalogue;
    catalogue.scan();

    ASSERT_EQ(catalogue.vehicles.size(), 1u);
    // The path is the folder below "dynamic" plus the model in lower case: "Loco1" becomes
    // "loco1".
    auto const& loco = vehicle(catalogue, "road1/loco1/loco1");
    EXPECT_EQ(loco.path, "road1/loco1/loco1");
    EXPECT_EQ(loco.type, ui::vehicle_type::unknown);
    ASSERT_EQ(loco.skins.size(), 1u);
    ui::skin_set const& skin = *loco.skins.front();
    // The link back to the vehicle is a weak one, so vehicle and skin do not keep each other
    // alive.
    EXPECT_EQ(skin.owner.lock().get(), &loco);
    // The key loses its extension and its capitals: "Loco1-100.dds" becomes "loco1-100".
    EXPECT_EQ(skin.skin, "loco1-100");
    EXPECT_EQ(skin.texture_group, "grp1");
    EXPECT_EQ(skin.thumbnail.texture_path, "textures/mini/loco1-100.bmp");
    // Scanning works out the path of the picture but loads no texture.
    EXPECT_EQ(skin.thumbnail.handle, null_texture_handle);
    EXPECT_EQ(catalogue.group_thumbnails.at("grp1").texture_path, "textures/mini/grp1.bmp");
    ASSERT_EQ(catalogue.texture_groups.at("grp1").size(), 1u);
    EXPECT_EQ(catalogue.texture_groups.at("grp1").begin()->get(), &loco);

    ASSERT_NE(skin.meta, nullptr);
    ui::skin_meta const& meta = *skin.meta;
    // The notes begin with "x", which goes into none of these fields; the empty text after it is
    // note1.
    EXPECT_EQ(meta.note1, "");
    EXPECT_EQ(meta.carrier_code, "AB CD");
    EXPECT_EQ(meta.depot, "DEP1");
    EXPECT_EQ(meta.maintenance_date, "12.05.2014");
    EXPECT_EQ(meta.year, 2014);
    // Underscores turn into blanks for display, while the search text below keeps "works_one".
    EXPECT_EQ(meta.maintenance_by, "works one");
    EXPECT_EQ(meta.skin_author, "au1");
    EXPECT_EQ(meta.photo_author, "au2"); // the final '\r' dropped
    // The fields are lowered and joined under one-letter labels. An empty field keeps its label,
    // so the empty first note gives "n::i:".
    EXPECT_EQ(meta.search_text, "n::i:ab cd:d:dep1:r:12.05.2014:c:works_one:t:au1:p:au2");
}

TEST(VehicleCatalogue, FolderKeepsItsLetterCaseAndIsFoundWithoutRegardToIt)
{
    data_tree tree;
    tree.put("dynamic/Road1/Loco1/textures.txt", "a.tga=Loco1,,\n");

    vehicle_scanner catalogue;
    catalogue.scan();

    ASSERT_EQ(catalogue.vehicles.size(), 1u);
    // The letter case of the folder stays as on disk, but the model name is lowered, so "Loco1"
    // appears in both forms.
    EXPECT_EQ(catalogue.vehicles.begin()->second->path, "Road1/Loco1/loco1");
    EXPECT_NE(catalogue.vehicles.find("road1/loco1/loco1"), catalogue.vehicles.end());
    // The lookup also treats a doubled slash as one. The next line shows that a folder alone does
    // not match the vehicle in it.
    EXPECT_NE(catalogue.vehicles.find("ROAD1//loco1/LOCO1"), catalogue.vehicles.end());
    EXPECT_EQ(catalogue.vehicles.find("road1/loco1"), catalogue.vehicles.end());
}

TEST(VehicleCatalogue, MissingFolderIsLoggedAndLeavesTheCatalogueEmpty)
{
    // Nothing is put into the tree, so there is no "dynamic" folder to scan.
    data_tree tree;
    log_lines log;
    vehicle_scanner catalogue;
    catalogue.scan();
    EXPECT_TRUE(catalogue.vehicles.empty());
    EXPECT_EQ(log.count_starting_with("Bad vehicle folder: \"dynamic\" cannot be read"), 1u);
}

TEST(VehicleCatalogue, CategoryCarriesOverFilesAndStaysWithTheVehicleMadeUnderIt)
{
    vehicle_scanner catalogue;
    // No category line has been read yet, so this vehicle is of unknown type.
    read(catalogue, "f0", "s=first,,\n");
    // "loco" is made under "e" and stays an electric loco when it returns under "Z"; that second
    // line just adds a skin. "Z" works like "z" and makes "wagon" a carriage.
    read(catalogue, "f1", "!x=e,ic\ns=loco,,\n!y=Z,wagon\ns=loco,,\ns=wagon,,\n");
    // "next" still falls under the "Z" of the file before. A "?" or an empty value then sets the
    // category to unknown.
    read(catalogue, "f2", "s=next,,\n!q=?,what\ns=odd,,\n!q=\ns=none,,\n");

    EXPECT_EQ(vehicle(catalogue, "f0/first").type, ui::vehicle_type::unknown);
    EXPECT_EQ(vehicle(catalogue, "f1/loco").type, ui::vehicle_type::electric_loco);
    EXPECT_EQ(vehicle(catalogue, "f1/loco").skins.size(), 2u);
    EXPECT_EQ(vehicle(catalogue, "f1/wagon").type, ui::vehicle_type::carriage);
    EXPECT_EQ(vehicle(catalogue, "f2/next").type, ui::vehicle_type::carriage);
    EXPECT_EQ(vehicle(catalogue, "f2/odd").type, ui::vehicle_type::unknown);
    EXPECT_EQ(vehicle(catalogue, "f2/none").type, ui::vehicle_type::unknown);
}

TEST(VehicleCatalogue, CategoryLettersAndTheFirstIconOfEachCategory)
{
    struct letter
    {
        char name;
        std::uint32_t code;
    };
    // Letter case matters here: 'a' gives 3 but 'A' gives 8, the same as 'Q'. Both 'x' and '1' end
    // at 14.
    for (letter const row : {letter{'e', 0}, {'s', 1}, {'p', 2}, {'a', 3}, {'z', 4}, {'r', 5}, {'d', 6}, {'t', 7},
                             {'A', 8}, {'Q', 8}, {'c', 9}, {'b', 10}, {'o', 11}, {'h', 12}, {'f', 13}, {'x', 14},
                             {'1', 14}})
    {
        // A new catalogue for each row, since a category keeps its first icon and the rows that
        // share a code would otherwise not test their own.
        vehicle_scanner catalogue;
        catalogue.parse_line(std::string("!k=") + row.name + ",Icon");
        EXPECT_EQ(catalogue.current_category, row.code) << row.name;
        EXPECT_EQ(catalogue.type_icons.at(row.code), "textures/mini/icon.bmp") << row.name;
    }

    vehicle_scanner catalogue;
    // "other" does not replace "ic". The line "!z=s" names no icon but still fills the entry, as
    // ".bmp", so "later" comes too late.
    read(catalogue, "f", "!x=e,ic\n!y=e,other\n!z=s\n!w=s,later\n!v=p,../../../etc/x\n");
    EXPECT_EQ(catalogue.type_icons.at(0), "textures/mini/ic.bmp");
    EXPECT_EQ(catalogue.type_icons.at(1), "textures/mini/.bmp");
    // a name that would leave the data tree gives no picture
    EXPECT_EQ(catalogue.type_icons.at(2), "");
}

TEST(VehicleCatalogue, ThumbnailComesFromThePictureThenTheGroup)
{
    vehicle_scanner catalogue;
    // The third value names the picture; if it is empty, the group serves instead, and with
    // neither the path stays empty. Names are lowered for the path: "Pic" gives "pic.bmp".
    read(catalogue, "f",
         "one.dds=m,Grp,Pic\n"
         "two.dds=m,Grp,\n"
         "three.dds=m,,\n"
         "four.dds=m,../../up,\n");
    auto const& skins = vehicle(catalogue, "f/m").skins;
    ASSERT_EQ(skins.size(), 4u);
    EXPECT_EQ(skins[0]->thumbnail.texture_path, "textures/mini/pic.bmp");
    EXPECT_EQ(skins[1]->thumbnail.texture_path, "textures/mini/grp.bmp");
    EXPECT_EQ(skins[2]->thumbnail.texture_path, "");
    EXPECT_EQ(skins[3]->thumbnail.texture_path, "");
    // The group is kept under its name as written; just the picture path is refused.
    EXPECT_EQ(catalogue.group_thumbnails.at("../../up").texture_path, "");
    // A line without "//" has no notes, so meta stays null and has to be checked before use.
    EXPECT_EQ(skins[0]->meta, nullptr);
    // every group is listed, the empty one too, each vehicle once
    ASSERT_EQ(catalogue.texture_groups.size(), 3u);
    // Two lines put "m" into "Grp", yet it is listed once.
    EXPECT_EQ(catalogue.texture_groups.at("Grp").size(), 1u);
    EXPECT_EQ(catalogue.texture_groups.at("").size(), 1u);
}

TEST(VehicleCatalogue, KeysAndValuesKeepTheirBlanksButOneBeforeTheNotes)
{
    vehicle_scanner catalogue;
    // "name = loco2" keeps both blanks, giving the skin "name " and the model " loco2". A single
    // blank at the end of a value is dropped, so "m2 " becomes "m2" and "q= " an empty model. The
    // lines without "=" add nothing.
    read(catalogue, "f", "name = loco2\nb.dds=loco3,g // n1\nmulti=m1=m2 \nnoequals\nab\r\nq= \n");
    EXPECT_EQ(vehicle(catalogue, "f/ loco2").skins.front()->skin, "name ");
    ui::skin_set const& noted = *vehicle(catalogue, "f/loco3").skins.front();
    EXPECT_EQ(noted.texture_group, "g");
    ASSERT_NE(noted.meta, nullptr);
    // "n1" is the first of the notes, the place that note1 does not read, so note1 is empty.
    EXPECT_EQ(noted.meta->note1, "");
    // each further value adds a skin of the same key
    EXPECT_EQ(vehicle(catalogue, "f/m1").skins.front()->skin, "multi");
    EXPECT_EQ(vehicle(catalogue, "f/m2").skins.front()->skin, "multi");
    // The five are " loco2", "loco3", "m1", "m2" and the empty model.
    EXPECT_EQ(catalogue.vehicles.size(), 5u); // "q= " names the vehicle of an empty model
    EXPECT_NE(catalogue.vehicles.find("f/"), catalogue.vehicles.end());
}

TEST(VehicleCatalogue, LinksPairingsAndFlags)
{
    vehicle_scanner catalogue;
    // In a "*" line the vehicle before "=" is attached to the one named after the number: "*b=3,c"
    // adds b with 3 to the links of c, and a third value is ignored. A "?" adds no link. In the
    // "**" line a lone "-" ends the list, so "5-6" is not read.
    read(catalogue, "f",
         "*a=?\n"
         "*b=3,c,ignored\n"
         "*d=x,c\n"
         "*e=99999999999,c\n"
         "**a=b,1-2,3-4,-,5-6\n"
         "@a=1\n"
         "@b=0\n");
    EXPECT_TRUE(vehicle(catalogue, "f/a").linked_vehicles.empty());
    auto const& links = vehicle(catalogue, "f/c").linked_vehicles;
    ASSERT_EQ(links.size(), 3u);
    EXPECT_EQ(links[0].vehicle->path, "f/b");
    EXPECT_EQ(links[0].number, 3);
    EXPECT_EQ(links[1].vehicle->path, "f/d");
    EXPECT_EQ(links[1].number, 0); // not a number
    EXPECT_EQ(links[2].number, 0); // too large for its field

    auto const& pairings = vehicle(catalogue, "f/a").pairings;
    // "1-2" and "3-4" become two pairings with one pair each, not one pairing with two pairs.
    ASSERT_EQ(pairings.size(), 2u);
    EXPECT_EQ(pairings[0].vehicle->path, "f/b");
    EXPECT_EQ(pairings[0].pairs, (std::vector<std::pair<std::string, std::string>>{{"1", "2"}}));
    EXPECT_EQ(pairings[1].pairs, (std::vector<std::pair<std::string, std::string>>{{"3", "4"}}));
    EXPECT_TRUE(vehicle(catalogue, "f/a").flag);
    EXPECT_FALSE(vehicle(catalogue, "f/b").flag);
    // The vehicles a to e exist just because these lines name them; none has a skin line.
    EXPECT_EQ(catalogue.vehicles.size(), 5u);
}

TEST(VehicleCatalogue, MaintenanceYear)
{
    struct row
    {
        std::string date;
        std::int32_t year;
    };
    // The year is the number at the start of the part after the second dot. With no such part it
    // is -1; a part that is no number or too large gives 0. Blanks before the number and letters
    // after it are passed over, so " 1999r" gives 1999, and a sign is accepted, so "-5" gives -5.
    for (row const& row : std::vector<row>{{"12.05.2014", 2014},
                                           {"", -1},
                                           {"?", -1},
                                           {"12.05", -1},
                                           {"1.2.x", 0},
                                           {"1.2. 1999r", 1999},
                                           {"1.2.99999999999", 0},
                                           {"1.2.-5", -5}})
    {
        vehicle_scanner catalogue;
        catalogue.parse_line("s=m,g // x,n,i,d," + row.date + ",c,t,p");
        auto const& meta = catalogue.vehicles.begin()->second->skins.front()->meta;
        ASSERT_NE(meta, nullptr);
        // The date text is kept as written even where no year can be read from it.
        EXPECT_EQ(meta->maintenance_date, row.date);
        EXPECT_EQ(meta->year, row.year) << row.date;
    }
}

TEST(VehicleCatalogue, NotesAreConvertedFromWindows1250AndSearchedInLowerCase)
{
    // Polish letters, both cases, as windows-1250 writes them
    std::string const note = "\xa3\xf3\xbf\x6b\x6f \xb9\x9c\xe6";
    // A hex escape takes in any hex digits that follow it, so the plain letters are written as
    // escapes too: a bare "b" after "\xaf" would become part of that escape.
    std::string const author = "\x8c\x77\x69\xea\x74\x79_\xaf\x62\x69\x6b";
    vehicle_scanner catalogue;
    // The empty values hold the places between the note and the author, since fields are told
    // apart by position alone.
    catalogue.parse_line("s=m,g // x," + note + ",,,,," + author + ",Ph_OTO");
    ui::skin_meta const& meta = *catalogue.vehicles.begin()->second->skins.front()->meta;
    EXPECT_EQ(meta.note1, iconv_utf8(note));
    std::string expected_author = iconv_utf8(author);
    // Replacing after the conversion is fine because "_" is ASCII and cannot occur inside a
    // multi-byte UTF-8 character.
    std::replace(expected_author.begin(), expected_author.end(), '_', ' ');
    EXPECT_EQ(meta.skin_author, expected_author);
    // The display text keeps its capitals and shows a blank; the search text below has "ph_oto"
    // for the same name.
    EXPECT_EQ(meta.photo_author, "Ph OTO");
    // ASCII letters are lowered; the others stay as converted
    EXPECT_EQ(meta.search_text, "n:" + iconv_utf8("\xa3\xf3\xbf") + "ko " + iconv_utf8("\xb9\x9c\xe6") +
                                    ":i::d::r::c::t:" + iconv_utf8(author) + ":p:ph_oto");
}

} // namespace
