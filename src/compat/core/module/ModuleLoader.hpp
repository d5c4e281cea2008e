// This header moved to base/ModuleLoader.hpp; the old name keeps includes written before the move
// building until they are rewritten.
#pragma once

#include "base/ModuleLoader.hpp"
