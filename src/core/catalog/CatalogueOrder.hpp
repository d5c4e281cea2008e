// The catalogue's fixed order: the ids of all 143 tools, built or not yet built. The registry
// lists the tools it holds in this order, and tables keyed by tool id may name any of them.
#pragma once

#include <string>
#include <vector>

namespace quorvant {

const std::vector<std::string>& catalogueOrder();

}  // namespace quorvant
