#pragma once

// The node bank: the editor's library of ready-made scenery model records in "nodebank.txt" of the working folder.
// Each line of 4 characters or more is an entry (an optional label, then a whole "node" record of a model) or,
// without a record, a heading. The window lists the entries under collapsible headings with a search field, chooses
// what a left click in the scene does, and reads the file again on request.
//
// A record begins only at the word "node": at the line's start, or after a blank and followed by a blank. The word
// inside another word ("models/nodes/...") is a part of the label, so a line the bank wrote reads back whole. A line
// the bank writes is the generated label, a blank and the record; a record with a line break before its end is
// refused, since its line would not read back as one entry.

#include "application/ui_layer.h"

#include <filesystem>
#include <istream>
#include <memory>
#include <string>
#include <vector>

namespace editor
{

enum class bank_mode
{
    modify = 0,
    copy_to_bank = 1,
    insert_from_bank = 2,
};

enum class rotation_mode
{
    random = 0,
    fixed = 1,
    keep = 2, // the model's own angles
};

class nodebank_panel : public ui_panel
{
public:
    struct entry
    {
        std::string label;
        std::shared_ptr<std::string const> node_text; // null for a heading
    };

    explicit nodebank_panel(std::filesystem::path File = "nodebank.txt");

    // Reads the file again; the selected entry is kept (it no longer shows as selected).
    void load();
    // Replaces the entries with those of the lines of the stream.
    void read(std::istream& Input);
    // Appends the record as an entry at the end of the list and as a line of the file; false, changing nothing,
    // for a record with a line break before its end.
    bool add_entry(std::string const& Node_text);
    // The model file (slashes forward, no extension) and, unless it is "none", the skin in brackets: the tenth and
    // eleventh tokens of the record (split at blanks, line breaks and ';'); a shorter record gives its last token
    // and no skin.
    static std::string make_label(std::string const& Node_text);

    void render() override;

    std::vector<entry> const& entries() const { return m_entries; }
    // The entries listed under the open headings that the search leaves, in list order.
    std::vector<entry const*> listed(std::vector<bool> const& Open_headings) const;

    bank_mode mode = bank_mode::modify;
    std::shared_ptr<std::string const> selected;
    char search[128] = {};

private:
    std::filesystem::path m_file;
    std::vector<entry> m_entries;
};

} // namespace editor
