// This header moved to base/Utf8.hpp; the old name keeps includes written before the move building
// until they are rewritten.
#pragma once

#include "base/Utf8.hpp"
