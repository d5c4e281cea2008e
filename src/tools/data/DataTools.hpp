// The data family's tools: the header the catalogue (src/catalog/Catalog.cpp) includes for
// them. A new tool of the family adds its own header here.
#pragma once

#include "tools/data/CSVJSON.hpp"
#include "tools/data/CSVTool.hpp"
#include "tools/data/JSONExtras.hpp"
#include "tools/data/JSONTool.hpp"
#include "tools/data/MockData.hpp"
#include "tools/data/StatisticsTool.hpp"
#include "tools/data/YAMLTool.hpp"
