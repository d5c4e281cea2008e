// The design family's tools: the header the catalogue (src/catalog/Catalog.cpp) includes for
// them. A new tool of the family adds its own header here.
#pragma once

#include "tools/design/AspectRatioTool.hpp"
#include "tools/design/CSSGenerator.hpp"
#include "tools/design/ColorTool.hpp"
#include "tools/design/ContrastTool.hpp"
#include "tools/design/PaletteTool.hpp"
