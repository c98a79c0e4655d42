// The serial panel's binding reader over "kq29_input-uart.ini" and two files its lines may include (the input cut at
// its NUL bytes gives them in that order), then the input's bytes as a run of panel payloads turned into commands,
// every lever feature on and the master controller as a percentage. Every binding the reader keeps names a pin of
// the frame and commands of the table or none.
#include "application/command_queue.h"
#include "application/uart_link.h"
#include "fuzz/support/fuzz_support.h"

#include <algorithm>
#include <cstring>

namespace
{

class fuzz_cab : public player_cab
{
public:
    std::uint16_t network_id() override { return 1; }
    std::string control_name(TSubModel const*) const override { return {}; }
    std::optional<vehicle_controls> controlled_vehicle() const override { return controls; }
    std::optional<vehicle_controls> occupied_vehicle() const override { return controls; }
    simulated_vehicle* vehicle() const override { return nullptr; }
    void export_feedback_state(cab_feedback_state&) const override {}
    void set_master_controller_demand(double) override {}

    vehicle_controls controls;
};

bool bound_or_none(command_id command)
{
    return command == -1 || is_command(command);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* Data, std::size_t Size)
{
    fuzz::quiet_log();
    fuzz::write_files(fuzz::text(Data, Size), {uart_bindings_file, "a.ini", "b.ini"});
    uart_link link;
    KQ29_FUZZ_CHECK(link.load_bindings());
    for (auto const& binding : link.bindings())
    {
        KQ29_FUZZ_CHECK(binding.pin < 128);
        KQ29_FUZZ_CHECK(bound_or_none(binding.on_command) && bound_or_none(binding.off_command));
        KQ29_FUZZ_CHECK(binding.kind == uart_input_binding::toggle || binding.off_command == -1);
    }

    static fuzz_cab cab;
    cab.controls.main_controller_positions = Size > 0 ? Data[0] - 128 : 0;
    set_player_train_source([] { return &cab; });
    uart_settings settings;
    settings.features.radiochannel = settings.features.radiovolume = settings.mainpercentage = true;
    settings.tune = {0, 0, 5, 1, 10, 65535, 10, 65535, 10, 65535, 10, 65535, 100000, 65535, 10000, 65535, 150, 65535};
    uart_frame::payload previous{};
    for (std::size_t offset = 0; offset < std::min<std::size_t>(Size, 8 * 16); offset += 16)
    {
        uart_frame::payload payload{};
        std::memcpy(payload.data(), Data + offset, std::min<std::size_t>(16, Size - offset));
        uart_frame::post_commands(link.bindings(), previous, payload, settings);
        previous = payload;
    }
    command_mailbox_instance().take_pending();
    set_player_train_source({});
    return 0;
}
