// Translations of the texts the user interface shows.
//
// Texts are written in English in the code and passed through the one
// translation table, which answers with the text of the chosen language where
// the language file ("lang/" + the "lang" setting + ".po", a gettext file)
// gives one, and with the English text otherwise. The table is filled once at
// start-up and only read afterwards, on the main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class translation_table
{
public:
    // Reads the language file named by the settings; logs how many texts it
    // found, or that the file cannot be opened.
    void load();
    // Reads one entry of a .po text and stores it; false once the stream has ended.
    bool parse_po(std::istream& Input);

    // The translation of the text, or the text itself. With Remember set the
    // answer is kept by the text's address, so use it only for texts that
    // live for the whole run (literals, statics); texts built at run time are
    // looked up without it.
    char const* lookup_cstr(char const* Text, bool Remember);
    std::string const& lookup(std::string const& Text, bool Remember);
    // The translation of a printf format only when it holds the same conversions as the English format, in the
    // same order; otherwise the English format, with one "translation: " line in the log for each such format.
    // Translations are data: a format that takes other arguments than the code passes is never used.
    char const* lookup_format(char const* Format, bool Remember);

    // The translated label of a clickable cab control ("mainctrl:" and the
    // like, with the colon), or an empty text for a name that has none.
    std::string cab_control_label(std::string const& Control);

private:
    // key: the msgid, or the msgctxt, 0x1D and the msgid for an entry with a context
    struct text_hash
    {
        using is_transparent = void;
        std::size_t operator()(std::string_view Text) const { return std::hash<std::string_view>{}(Text); }
    };
    std::unordered_map<std::string, std::string, text_hash, std::equal_to<>> m_strings;
    // caller's text address -> the translation given for it (nullptr: the text itself)
    std::unordered_map<void const*, std::string const*> m_remembered;
    // the English formats whose translation was refused and logged
    std::unordered_set<std::string> m_refused;
};

// The conversions of a printf format, each as written ("%d", "%5.1f"); "%%" is none.
std::vector<std::string> format_conversions(std::string_view Format);

// The one translation table.
translation_table& translation_table_instance();

// Cab control name -> English label, for every clickable control that has one.
std::unordered_map<std::string, std::string> const& cab_control_label_table();

// The translated name of one coupling bit; "unknown" for anything else.
std::string const& coupling_type_name(std::uint32_t Bit);
