// The utility family's tools: the header the catalogue (src/catalog/Catalog.cpp) includes for
// them. A new tool of the family adds its own header here.
#pragma once

#include "tools/utility/Calculator.hpp"
#include "tools/utility/CostTool.hpp"
#include "tools/utility/DateTool.hpp"
#include "tools/utility/FinanceTool.hpp"
#include "tools/utility/HealthTool.hpp"
#include "tools/utility/NumberTool.hpp"
#include "tools/utility/PercentTool.hpp"
#include "tools/utility/RandomTool.hpp"
#include "tools/utility/TimeZoneTool.hpp"
#include "tools/utility/UnitConverter.hpp"
