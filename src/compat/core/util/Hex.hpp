// This header moved to base/Hex.hpp; the old name keeps includes written before the move building
// until they are rewritten.
#pragma once

#include "base/Hex.hpp"
