// The request planner's reading of a model's reply, from arbitrary text: a plan whose command
// and input are single trimmed lines, or none.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "tools/intelligence/Intent.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string reply(reinterpret_cast<const char*>(data), size);
    const auto plan = quorvant::intent::parseReply(reply);
    if (!plan) return 0;
    auto oneLine = [](const std::string& s) { return s.find('\n') == std::string::npos; };
    if (!oneLine(plan->command)) std::abort();
    if (!plan->command.empty() && (plan->command.front() == ' ' || plan->command.back() == '\t'))
        std::abort();
    if (plan->input) {
        if (!oneLine(*plan->input)) std::abort();
        if (!plan->input->empty() && (plan->input->front() == '"' || plan->input->back() == '"'))
            std::abort();
    }
    return 0;
}
