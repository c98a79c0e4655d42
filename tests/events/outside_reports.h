// The text records sent to the outside program while it lives, with the link to it switched on.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "application/external_messaging.h"
#include "core/globals.h"

class outside_reports : public external_messaging::transport
{
public:
    using report = std::pair<int, std::string>; // code, text

    outside_reports() : m_multiplayer(Global.multiplayer) { external_messaging::set_transport(this); }
    ~outside_reports() override
    {
        external_messaging::set_transport(nullptr);
        Global.multiplayer = m_multiplayer;
    }
    outside_reports(outside_reports const&) = delete;
    outside_reports& operator=(outside_reports const&) = delete;

    // A text record: "KQ29", the code (32 bits), then one text or more, each its length byte, the text and a NUL.
    // The report holds the record's texts joined by "|".
    bool deliver(std::span<std::uint8_t const> Record) override
    {
        if (Record.size() < 10)
        {
            return false;
        }
        int const code = Record[4] | Record[5] << 8 | Record[6] << 16 | Record[7] << 24;
        std::string texts;
        for (std::size_t at = 8; at + 2 <= Record.size();)
        {
            std::size_t const length = std::min<std::size_t>(Record[at], Record.size() - at - 2);
            texts += (at == 8 ? "" : "|") + std::string(Record.begin() + at + 1, Record.begin() + at + 1 + length);
            at += length + 2;
        }
        reports.emplace_back(code, std::move(texts));
        return true;
    }

    // Takes what was sent so far.
    std::vector<report> take() { return std::exchange(reports, {}); }

    std::vector<report> reports;

private:
    int m_multiplayer;
};
