// The computer family's tools: the header the catalogue (src/catalog/Catalog.cpp) includes for
// them. A new tool of the family adds its own header here.
#pragma once

#include "tools/computer/KeepAwakeTool.hpp"
#include "tools/computer/ScreenCaptureTool.hpp"
#include "tools/computer/SystemActions.hpp"
#include "tools/computer/SystemInfoTool.hpp"
#include "tools/computer/TimerTool.hpp"
#include "tools/computer/WindowTool.hpp"
