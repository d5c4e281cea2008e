// The text family's tools: the header the catalogue (src/catalog/Catalog.cpp) includes for
// them. A new tool of the family adds its own header here.
#pragma once

#include "tools/text/CaseConverter.hpp"
#include "tools/text/Extractor.hpp"
#include "tools/text/FancyText.hpp"
#include "tools/text/FindReplace.hpp"
#include "tools/text/LineTools.hpp"
#include "tools/text/LoremIpsum.hpp"
#include "tools/text/MarkdownTool.hpp"
#include "tools/text/Redactor.hpp"
#include "tools/text/SlugTool.hpp"
#include "tools/text/TextCleaner.hpp"
#include "tools/text/TextCounter.hpp"
#include "tools/text/TextDiff.hpp"
#include "tools/text/UnicodeInspector.hpp"
#include "tools/text/WordFrequency.hpp"
