// The catalogue's fixed order of tool ids, tools not built yet included, so that a message can
// name a tool before it exists.
#pragma once

#include <string>
#include <vector>

namespace quorvant {

// All 143 tool ids in catalogue order.
const std::vector<std::string>& catalogOrder();

// The tool that takes files for the text tool `textToolId` ("hash" → "filehash"); empty when
// there is none.
std::string fileToolFor(const std::string& textToolId);

}  // namespace quorvant
