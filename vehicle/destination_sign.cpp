// The destination sign: its block in the appearance file and the material it shows, a texture of the vehicle's
// folder or one a screen script makes on request.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/globals.h"
#include "core/parser.h"
#include "core/utilities.h"
#include "gfx/renderer.h"
#include "vehicle/dynamic_object.h"

namespace
{

// Without a renderer the answer is 0, which the callers take as no material found.
material_handle fetch(std::string const& Name)
{
    return current_renderer != nullptr ? current_renderer->fetch_material(Name, true) : material_handle{0};
}

// A name as a value of a request's field: letters, digits and "-._~" as they are, every other byte as "%" and its
// two hex digits, so that no name adds or ends a field.
std::string request_value(std::string const& Text)
{
    std::string value;
    for (unsigned char const c : Text)
    {
        bool const plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                           c == '.' || c == '_' || c == '~';
        if (plain)
        {
            value += static_cast<char>(c);
        }
        else
        {
            // Room for the percent sign, two digits and the terminating zero. A space becomes %20;
            // the unsigned byte keeps values above 127 at two digits as well.
            char code[4];
            std::snprintf(code, sizeof(code), "%%%02X", c);
            value += code;
        }
    }
    return value;
}

// The settings' texture path, the vehicle's folder while it lives.
class texture_path_in
{
public:
    // The old path is saved in the initializer, before the body overwrites it.
    explicit texture_path_in(std::string const& Folder) : m_previous(Global.texture_path)
    {
        Global.texture_path = Folder;
    }
    ~texture_path_in() { Global.texture_path = m_previous; }
    // A copy would write the old path back a second time, at the end of its own life.
    texture_path_in(texture_path_in const&) = delete;
    texture_path_in& operator=(texture_path_in const&) = delete;

private:
    std::string m_previous;
};

} // namespace

// Handles one token and its value, and returns false at the closing brace or an empty token. The
// opening brace is itself a key here, with the script name as its value.
bool TDynamicObject::ReadDestinationSignBlock(destination_sign& Sign, cParser& Parser)
{
    std::string const token = Parser.readString(true, "\n\r\t  ,;[]");
    if (token.empty() || token == "}")
    {
        return false;
    }
    if (token == "{")
    {
        // Commas and square brackets do not end the script name, unlike the other values.
        Sign.script = Parser.readString(true, "\n\r\t ;");
    }
    else if (token == "update:")
    {
        // The value is read and dropped, otherwise it would be taken for the next key.
        Parser.readString(true, "\n\r\t  ,;[]");
    }
    else if (token == "instance:")
    {
        Sign.instance = Parser.readString(true, "\n\r\t  ,;[]");
    }
    else if (token == "parameters:")
    {
        Sign.parameters = Parser.readString(true, "\n\r\t  ,;[]");
    }
    else if (token == "background:")
    {
        Sign.background = Parser.readString(true, "\n\r\t  ,;[]");
    }
    return true;
}

void TDynamicObject::ReadDestinationSign(destination_sign& Sign, cParser& Parser)
{
    while (ReadDestinationSignBlock(Sign, Parser))
    {
    }
}

material_handle TDynamicObject::DestinationSignMaterial(std::string const& Name)
{
    if (Name.empty())
    {
        return 0;
    }
    // This has to be a named object: an unnamed one would restore the path at once, before the
    // search and the fetch below.
    texture_path_in const textures(AssetFolder);
    // A script request is passed on unchanged, as transliteration and lower case are meant for
    // file names.
    if (starts_with(Name, "make:"))
    {
        return fetch(Name);
    }
    std::string const name = ascii_transliterate(Name);
    std::string const type = Physics != nullptr ? Physics->TypeName : TypeName;
    // The name with the vehicle's type goes first: "Depot" on type "T1" tries "depot@t1" and then
    // "depot".
    for (auto const& candidate : {name + "@" + type, name})
    {
        if (auto const file = find_texture_file(to_lower_copy(candidate)); !file.empty())
        {
            return fetch(file);
        }
    }
    return 0;
}

// Tries the sign's own name, then the destination, and finally the sign's script. The destination
// is stored even when there is no sign to show it on; in that case the material stays as it was.
void TDynamicObject::DestinationSignTextureName(std::string const& Destination_, std::string const& SignName)
{
    Destination = Destination_;
    auto& sign = DestinationSign;
    if (std::abs(Skins.SkinCount) >= 4 || sign.SignSubModel == nullptr)
    {
        return;
    }
    // The cast gives both pointers one type, which the braced list needs.
    for (std::string const* candidate : {&SignName, static_cast<std::string const*>(&Destination)})
    {
        sign.SignMaterial = DestinationSignMaterial(*candidate);
        if (sign.SignMaterial != 0)
        {
            return;
        }
    }
    // Both lookups have failed by now, so returning here leaves the material at 0. The sign name
    // "none" keeps the script from being asked.
    if (sign.script.empty() || SignName == "none")
    {
        return;
    }
    TAIDriver const* driver = ControllingDriver != nullptr ? ControllingDriver : OwnDriver.get();
    std::string const train = driver != nullptr ? driver::train_name(*driver) : std::string("none");
    TVehicleParameters const* physics = Physics.get();
    if (ControllingDriver != nullptr)
    {
        // The vehicle of the controlling driver supplies the timetable name, so all vehicles under
        // that driver ask for the same one. Without it the vehicle's own physics object is used,
        // and without that its own name.
        if (auto const* driven = driver::vehicle_of(*ControllingDriver); driven != nullptr && driven->Physics)
        {
            physics = driven->Physics.get();
        }
    }
    // Script "s", timetable "A 1" and train "12" give "make:s?$timetable=A%201&_id1=12".
    std::string request = "make:" + sign.script +
                          "?$timetable=" + request_value(physics != nullptr ? physics->Name : Name) +
                          "&_id1=" + request_value(train);
    if (!sign.instance.empty())
    {
        std::string const id = sign.instance == "name"   ? Name
                               : sign.instance == "type" ? (Physics != nullptr ? Physics->TypeName : TypeName)
                                                         : std::string("none");
        request += "&_id2=" + request_value(id);
    }
    if (!sign.parameters.empty())
    {
        // Added without escaping, because the text may hold several fields whose separators must
        // survive.
        request += "&" + sign.parameters;
    }
    sign.SignMaterial = fetch(request);
}
