// The security family's tools: the header the catalogue (src/catalog/Catalog.cpp) includes for
// them. A new tool of the family adds its own header here.
#pragma once

#include "tools/security/BasicAuthTool.hpp"
#include "tools/security/PasswordGenerator.hpp"
#include "tools/security/PasswordStrength.hpp"
#include "tools/security/TOTPTool.hpp"
#include "tools/security/TextEncryptor.hpp"
