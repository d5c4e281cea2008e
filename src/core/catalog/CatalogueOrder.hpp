// The catalogue's fixed order: the ids of all tools, built or not yet built. The registry lists
// the tools it holds in this order. Defined by the catalogue library (src/catalog), from the same
// list that builds the tools.
#pragma once

#include <string>
#include <vector>

namespace quorvant {

const std::vector<std::string>& catalogueOrder();

}  // namespace quorvant
