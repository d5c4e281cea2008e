// The files family's tools: the header the catalogue (src/catalog/Catalog.cpp) includes for
// them. A new tool of the family adds its own header here.
#pragma once

#include "tools/files/ArchiveTool.hpp"
#include "tools/files/BatchRename.hpp"
#include "tools/files/DuplicateFinder.hpp"
#include "tools/files/FileEncryptor.hpp"
#include "tools/files/FileHash.hpp"
#include "tools/files/FileSplitter.hpp"
#include "tools/files/FileTypeDetector.hpp"
#include "tools/files/FolderTool.hpp"
#include "tools/files/Uninstaller.hpp"
