// The business family's tools: the header the catalogue (src/catalog/Catalog.cpp) includes for
// them. A new tool of the family adds its own header here.
#pragma once

#include "tools/business/BusinessCalc.hpp"
#include "tools/business/BusinessWriting.hpp"
#include "tools/business/CareerCalc.hpp"
#include "tools/business/InvoiceTool.hpp"
#include "tools/business/ResumeTool.hpp"
