// The readers of a peer's bytes and of the frame backbuffer. The first byte picks the reader: 0 decodes the rest as a
// frame's typed payload, 1 splits it into frames, 2 reads it as backbuffer records. A message decoded in whole is
// written again, and decoding that must give the same bytes.
#include "fuzz/support/fuzz_support.h"
#include "network/message.h"

#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace
{

std::string typed(network::message const& message)
{
    std::ostringstream out;
    message.serialize_typed(out);
    return out.str();
}

// The message's bytes with its recipient groups in key order, so that two maps of one content compare equal.
std::string canonical(network::message const& message)
{
    auto const* request = dynamic_cast<network::request_command const*>(&message);
    if (!request)
    {
        return typed(message);
    }
    std::string bytes;
    if (auto const* frame = dynamic_cast<network::frame_info const*>(&message))
    {
        network::frame_info numbers;
        numbers.frame_time = frame->frame_time;
        numbers.time_step = frame->time_step;
        numbers.checksum = frame->checksum;
        bytes = typed(numbers);
    }
    std::map<command_recipient, std::deque<queued_command>> const sorted(request->commands.begin(),
                                                                        request->commands.end());
    for (auto const& [recipient, group] : sorted)
    {
        network::request_command one;
        one.commands.emplace(recipient, group);
        bytes += typed(one);
    }
    return bytes;
}

void check_round_trip(network::message_ptr const& message)
{
    auto const again = network::decode_message(typed(*message));
    KQ29_FUZZ_CHECK(again != nullptr);
    KQ29_FUZZ_CHECK(canonical(*again) == canonical(*message));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* Data, std::size_t Size)
{
    fuzz::quiet_log();
    if (Size == 0)
    {
        return 0;
    }
    auto const input = fuzz::text(Data + 1, Size - 1);
    std::vector<network::message_ptr> messages;
    switch (Data[0] % 3)
    {
    case 0:
        if (auto message = network::decode_message(input))
        {
            messages.push_back(std::move(message));
        }
        break;
    case 1:
        network::read_frames(input, messages);
        break;
    default:
    {
        std::istringstream stream{std::string(input)};
        network::read_backbuffer_records(stream, input.size(), messages);
        break;
    }
    }
    for (auto const& message : messages)
    {
        check_round_trip(message);
    }
    return 0;
}
