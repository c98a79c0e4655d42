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

    // A text record: "KQ29", the code (32 bits), the text's length byte, the text and a NUL.
    bool deliver(std::span<std::uint8_t const> Record) override
    {
        if (Record.size() < 10)
        {
            return false;
        }
        int const code = Record[4] | Record[5] << 8 | Record[6] << 16 | Record[7] << 24;
        std::size_t const length = std::min<std::size_t>(Record[8], Record.size() - 10);
        reports.emplace_back(code, std::string(Record.begin() + 9, Record.begin() + 9 + length));
        return true;
    }

    // Takes what was sent so far.
    std::vector<report> take() { return std::exchange(reports, {}); }

    std::vector<report> reports;

private:
    int m_multiplayer;
};
