/*
 * Keeps a list of scenery records and headings parsed from a text file, draws it in an ImGui
 * window and appends new records to list and file. The constructor and the reload button call
 * load, which hands the file's stream to read; that fills m_entries, which render and listed walk
 * from the top. An entry belongs to the nearest heading before it, so the order of m_entries
 * carries meaning. render also writes the mode, the search text and the selection, which are
 * public for other code to use.
 */
#include "editor/nodebank_panel.h"

#include "editor/editor_ui.h"

#include "core/replace_file.h"
#include "core/utilities.h"

#include <imgui.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace editor
{
namespace
{

bool blank(char C)
{
    return C == ' ' || C == '\t';
}

// Where the record of the line begins: the word "node" at the start or after a blank, followed by a blank.
std::size_t record_start(std::string const& Line)
{
    // In "models/nodes/a node -1" the first hit follows a '/' and is rejected; the search resumes
    // one character further and accepts the second, which has a blank on both sides. A "node" that
    // ends the line is no record.
    for (auto at = Line.find("node"); at != std::string::npos; at = Line.find("node", at + 1))
    {
        bool const starts = at == 0 || blank(Line[at - 1]);
        bool const ends = at + 4 < Line.size() && blank(Line[at + 4]);
        if (starts && ends)
        {
            return at;
        }
    }
    return std::string::npos;
}

// Sorts each run of entries between two headings by label.
void sort_runs(std::vector<nodebank_panel::entry>& Entries)
{
    auto run = Entries.begin();
    while (run != Entries.end())
    {
        if (!run->node_text)
        {
            ++run;
            continue;
        }
        // The run starts at an entry with text, so its end lies at least one further and the loop
        // advances. Headings stay in place, and entries with equal labels keep their order.
        auto const end = std::find_if(run, Entries.end(), [](auto const& Entry) { return !Entry.node_text; });
        std::stable_sort(run, end, [](auto const& Left, auto const& Right) { return Left.label < Right.label; });
        run = end;
    }
}

} // namespace

nodebank_panel::nodebank_panel(std::filesystem::path File) : ui_panel("Node Bank", true), m_file(std::move(File))
{
    size_min = {100, 50};
    size_max = {1000, 1000};
    load();
}

void nodebank_panel::load()
{
    std::ifstream input(m_file, std::ios::binary);
    read(input);
}

void nodebank_panel::read(std::istream& Input)
{
    // A file that did not open arrives as a failed stream and leaves the list empty. Pointers
    // taken earlier from listed are invalid from here on, while the selected text lives on through
    // its shared pointer.
    m_entries.clear();
    std::string line;
    while (Input && std::getline(Input, line))
    {
        if (line.size() <= 3)
        {
            continue;
        }
        auto const start = record_start(line);
        if (start == std::string::npos)
        {
            m_entries.push_back({line, nullptr});
            continue;
        }
        auto text = std::make_shared<std::string const>(line.substr(start));
        // A label taken from the line keeps the blank before the record: "bus node -1" has start 4
        // and gives "bus " with its blank.
        auto label = start == 0 ? make_label(*text) : line.substr(0, start);
        m_entries.push_back({std::move(label), std::move(text)});
    }
    sort_runs(m_entries);
}

bool nodebank_panel::add_entry(std::string const& Node_text)
{
    auto const line_break = Node_text.find_first_of("\r\n");
    // Line breaks followed by nothing but line breaks pass and are trimmed below; any other text
    // after a break is refused before anything has changed.
    if (line_break != std::string::npos && Node_text.find_first_not_of("\r\n", line_break) != std::string::npos)
    {
        return false;
    }
    auto text = Node_text;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
    {
        text.pop_back();
    }
    auto const label = make_label(text);
    // The entry is not sorted in: it stands under the last heading until the next load sorts its
    // run.
    m_entries.push_back({label, std::make_shared<std::string const>(text)});
    // appended through a copy that takes the file's place: the file is the old one or the old one with the line,
    // never a part of the line
    std::string bytes;
    std::error_code missing;
    if (std::filesystem::exists(m_file, missing))
    {
        std::ifstream input(m_file, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(input), std::istreambuf_iterator<char>());
        // Writing after a failed open would replace the whole bank by one line. The entry stays in
        // the list until the next load.
        if (!input && !input.eof())
        {
            return true; // not read, so not written either
        }
    }
    bytes += label + ' ' + text + '\n';
    replace_file(m_file.string(), bytes);
    return true;
}

std::string nodebank_panel::make_label(std::string const& Node_text)
{
    // the tokens split at the scenery delimiters alone: a label follows no include and drops no comment
    std::vector<std::string> tokens;
    std::size_t position = 0;
    // Index 10 is the highest used below: "node -1 0 none model 0 0 0 0 tree/oak.t3d leaf" has the
    // model at 9 and the skin at 10, giving "tree/oak (leaf)".
    while (tokens.size() < 11)
    {
        auto const start = Node_text.find_first_not_of("\n\r\t ;", position);
        if (start == std::string::npos)
        {
            break;
        }
        auto const end = std::min(Node_text.find_first_of("\n\r\t ;", start), Node_text.size());
        tokens.push_back(Node_text.substr(start, end - start));
        position = end;
    }
    std::string model = tokens.size() > 9 ? tokens[9] : (tokens.empty() ? "" : tokens.back());
    std::string skin = tokens.size() > 10 ? tokens[10] : "none";
    replace_slashes(model);
    erase_extension(model);
    replace_slashes(skin);
    return skin == "none" ? model : model + " (" + skin + ")";
}

std::vector<nodebank_panel::entry const*> nodebank_panel::listed(std::vector<bool> const& Open_headings) const
{
    std::vector<entry const*> shown;
    bool open = false;
    std::size_t heading = 0;
    std::string const wanted(search);
    for (auto const& item : m_entries)
    {
        if (!item.node_text)
        {
            // Headings match the vector by their order in the list. One beyond its end counts as
            // closed, and entries before the first heading are not listed.
            open = heading < Open_headings.size() && Open_headings[heading];
            ++heading;
            continue;
        }
        if (open && (wanted.empty() || item.label.find(wanted) != std::string::npos))
        {
            shown.push_back(&item);
        }
    }
    return shown;
}

void nodebank_panel::render()
{
    if (!is_open)
    {
        return;
    }
    if (begin_panel_window(*this))
    {
        int chosen = static_cast<int>(mode);
        ImGui::RadioButton("Modify node", &chosen, static_cast<int>(bank_mode::modify));
        ImGui::SameLine();
        ImGui::RadioButton("Insert from bank", &chosen, static_cast<int>(bank_mode::insert_from_bank));
        ImGui::SameLine();
        ImGui::RadioButton("Copy to bank", &chosen, static_cast<int>(bank_mode::copy_to_bank));
        mode = static_cast<bank_mode>(chosen);
        ImGui::SameLine();
        if (ImGui::Button("Reload Nodebank"))
        {
            // Reloading here, before the list is drawn, keeps the loop below from losing the
            // entries it walks.
            load();
        }
        ImGui::PushItemWidth(-1.f);
        ImGui::InputTextWithHint("Search", "Search node bank", search, sizeof(search));
        ImGui::PopItemWidth();
        if (ImGui::ListBoxHeader("##nodebank", ImVec2(-1.f, -1.f)))
        {
            bool open = false;
            int shown = 0;
            std::string const wanted(search);
            for (auto const& item : m_entries)
            {
                if (!item.node_text)
                {
                    // a heading's label comes from the file: shown verbatim
                    open = ImGui::CollapsingHeader((item.label + "##heading" + std::to_string(&item - m_entries.data()))
                                                       .c_str());
                    continue;
                }
                if (!open || (!wanted.empty() && item.label.find(wanted) == std::string::npos))
                {
                    continue;
                }
                auto const text = " " + item.label + "##" + std::to_string(shown++);
                // Compared by pointer, so of two entries with the same text just the chosen one is
                // highlighted.
                if (ImGui::Selectable(text.c_str(), item.node_text == selected))
                {
                    selected = item.node_text;
                }
            }
            ImGui::ListBoxFooter();
        }
    }
    // ImGui wants End for a begun window even when it is collapsed, so this stands outside the
    // test; ListBoxFooter belongs inside its own.
    ImGui::End();
}

} // namespace editor
