// The developer family's tools: the header the catalogue (src/catalog/Catalog.cpp) includes for
// them. A new tool of the family adds its own header here.
#pragma once

#include "tools/developer/CIDRTool.hpp"
#include "tools/developer/ChmodTool.hpp"
#include "tools/developer/CronTool.hpp"
#include "tools/developer/CurlTool.hpp"
#include "tools/developer/Encoder.hpp"
#include "tools/developer/EscapeTool.hpp"
#include "tools/developer/HMACTool.hpp"
#include "tools/developer/HTTPStatusTool.hpp"
#include "tools/developer/HashTool.hpp"
#include "tools/developer/JSONCodegen.hpp"
#include "tools/developer/JWTTool.hpp"
#include "tools/developer/MIMETool.hpp"
#include "tools/developer/NumberBase.hpp"
#include "tools/developer/RegexTester.hpp"
#include "tools/developer/SQLFormatter.hpp"
#include "tools/developer/SemverTool.hpp"
#include "tools/developer/TimestampTool.hpp"
#include "tools/developer/URLTool.hpp"
#include "tools/developer/UUIDTool.hpp"
#include "tools/developer/XMLTool.hpp"
