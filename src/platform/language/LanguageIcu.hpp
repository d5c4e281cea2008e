// The language layer's part of the ICU module's table (base/IcuModule.hpp): names and sentences.
// The module fills it with its own copies (LanguageIcuTable.cpp), the program calls through it
// (LanguageForward.cpp); each entry's type is that of the declaration it stands for. Targets are
// named in full: a member may not share an unqualified name with what its type names.
#pragma once

#include <cstddef>

#include "base/IcuModule.hpp"
#include "platform/language/Language.hpp"

#define QUORVANT_LANGUAGE_ICU(X)                       \
    X(displayName, &::quorvant::language::displayName) \
    X(sentences, &::quorvant::language::sentences)

namespace quorvant::language {

QUORVANT_ICU_DECLARE_TABLE(QUORVANT_LANGUAGE_ICU)

}  // namespace quorvant::language
