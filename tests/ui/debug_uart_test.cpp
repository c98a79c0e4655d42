// The debug panel's lines of the serial link against a cab panel made in software (a socat pair of
// pseudo-terminals and a small Python panel), before and after the panel answers.

#include "application/uart_link.h"
#include "cab/driver_cab.h"
#include "cab/train_table.h"
#include "core/globals.h"
#include "tests/support/saved_value.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/software_uart.h"
#include "tests/ui/debug_vehicles.h"
#include "ui/debug_panel.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

std::vector<std::string> uart_lines(ui::debug_panel& Panel)
{
    std::vector<text_line> lines;
    Panel.update_section_uart(lines);
    std::vector<std::string> texts;
    for (auto const& line : lines)
    {
        texts.push_back(line.data);
    }
    return texts;
}

TEST(debug_uart, the_lines_read_not_connected_until_a_panel_answers_and_then_connected_and_synced)
{
    temp_folder folder("kq29-debug-uart-");
    saved_value<uart_config> settings{Global.uart};
    saved_value<bool> debug{Global.uartdebug, false};
    saved_value<uart_status_record> status{uart_status, uart_status_record{}};
    software_uart::software_panel panel(folder.path(), "reply", "00000000000000000000000000000000");
    ASSERT_TRUE(panel.ready());
    // the link exchanges frames while the user drives a train
    auto vehicle = debug_test::make_vehicle("emu", "loco");
    TDriverCab cab;
    cab.Vehicle = vehicle.get();
    saved_value<TDriverCab*> train{simulation::PlayerTrain, &cab};
    Global.uart = {true, panel.port(), 115200, 0.f};
    ui::debug_panel debug_data("Debug Data", true);
    auto link = std::make_unique<uart_link>();
    EXPECT_EQ(uart_lines(debug_data),
              (std::vector<std::string>{"Port: " + panel.port(), "Baud: 115200", "* NOT CONNECTED *",
                                        "Packets sent: 0 Packets received: 0"}));
    ASSERT_TRUE(software_uart::wait_for(
        [&]
        {
            link->poll();
            return uart_status.packets_received >= 1;
        }));
    auto const lines = uart_lines(debug_data);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "Port: " + panel.port());
    EXPECT_EQ(lines[1], "Baud: 115200");
    EXPECT_EQ(lines[2], "CONNECTED, SYNCED");
    EXPECT_TRUE(lines[3].starts_with("Packets sent: ")) << lines[3];
    EXPECT_FALSE(lines[3].starts_with("Packets sent: 0 ")) << lines[3];
    link.reset(); // its last frame while the train is still there
}

} // namespace
