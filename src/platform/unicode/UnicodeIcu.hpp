// The unicode layer's part of the ICU module's table (base/IcuModule.hpp): one entry per function
// whose work is ICU's. The module fills it with its own copies (UnicodeIcuTable.cpp), the program
// calls through it (UnicodeForward.cpp); each entry's type is that of the declaration it stands
// for, so neither side can drift from the headers.
#pragma once

#include <cstddef>

#include "base/IcuModule.hpp"
#include "platform/unicode/Collation.hpp"
#include "platform/unicode/Segments.hpp"
#include "platform/unicode/Transform.hpp"
#include "platform/unicode/Unicode.hpp"

// Targets are named in full: a member may not share an unqualified name with what its type names.
#define QUORVANT_UNICODE_ICU(X)                                                          \
    X(isAlphabetic, &::quorvant::unicode::isAlphabetic)                                  \
    X(hasNumericType, &::quorvant::unicode::hasNumericType)                              \
    X(isUppercase, &::quorvant::unicode::isUppercase)                                    \
    X(isLowercase, &::quorvant::unicode::isLowercase)                                    \
    X(isWhiteSpace, &::quorvant::unicode::isWhiteSpace)                                  \
    X(isControl, &::quorvant::unicode::isControl)                                        \
    X(isFormat, &::quorvant::unicode::isFormat)                                          \
    X(isPrivateUse, &::quorvant::unicode::isPrivateUse)                                  \
    X(isLetter, &::quorvant::unicode::isLetter)                                          \
    X(isAlphanumeric, &::quorvant::unicode::isAlphanumeric)                              \
    X(isDecimalDigit, &::quorvant::unicode::isDecimalDigit)                              \
    X(digitValue, &::quorvant::unicode::digitValue)                                      \
    X(toLower, &::quorvant::unicode::toLower)                                            \
    X(toUpper, &::quorvant::unicode::toUpper)                                            \
    X(capitalize, &::quorvant::unicode::capitalize)                                      \
    X(upperFirst, &::quorvant::unicode::upperFirst)                                      \
    X(capitalizeWords, &::quorvant::unicode::capitalizeWords)                            \
    X(nfc, &::quorvant::unicode::nfc)                                                    \
    X(nfd, &::quorvant::unicode::nfd)                                                    \
    X(nfkc, &::quorvant::unicode::nfkc)                                                  \
    X(caseFoldedKey, &::quorvant::unicode::caseFoldedKey)                                \
    X(characterName, &::quorvant::unicode::characterName)                                \
    X(formatGrouped, &::quorvant::unicode::formatGrouped)                                \
    X(forEachGrapheme, &::quorvant::unicode::forEachGrapheme)                            \
    X(graphemes, &::quorvant::unicode::graphemes)                                        \
    X(graphemeCount, &::quorvant::unicode::graphemeCount)                                \
    X(firstGraphemeLength, &::quorvant::unicode::firstGraphemeLength)                    \
    X(firstGraphemes, &::quorvant::unicode::firstGraphemes)                              \
    X(extendsCharacter, &::quorvant::unicode::extendsCharacter)                          \
    X(isPrepend, &::quorvant::unicode::isPrepend)                                        \
    X(standsAlone, &::quorvant::unicode::standsAlone)                                    \
    X(extendsAt, &::quorvant::unicode::extendsAt)                                        \
    X(prependsAt, &::quorvant::unicode::prependsAt)                                      \
    X(forEachWord, &::quorvant::unicode::forEachWord)                                    \
    X(wordCount, &::quorvant::unicode::wordCount)                                        \
    X(forEachSentence, &::quorvant::unicode::forEachSentence)                            \
    X(toLatin, &::quorvant::unicode::toLatin)                                            \
    X(fold, &::quorvant::unicode::fold)                                                  \
    X(collatorConstruct,                                                                 \
      (&::quorvant::constructInPlace<::quorvant::unicode::StandardCollator, const char*, \
                                     ::quorvant::unicode::StandardCollator::Ties>))      \
    X(collatorCompare, &::quorvant::unicode::StandardCollator::compare)                  \
    X(collatorSort, &::quorvant::unicode::StandardCollator::sort)

namespace quorvant::unicode {

// One list feeds two macros: the table is declared here and defined in UnicodeIcuTable.cpp, so a
// row added above reaches both. Each row pairs a member name with the address of a function, so
// the target must not be overloaded, or taking its address becomes ambiguous. StandardCollator
// contributes two member functions and its constructor. C++ gives no pointer to a constructor, so
// that row goes through constructInPlace, with template arguments that follow the constructor's
// parameters, a locale name and a Ties value. The parentheses around it keep its commas from
// splitting the macro argument. compareFiner has no row, as sort calls it directly.
QUORVANT_ICU_DECLARE_TABLE(QUORVANT_UNICODE_ICU)

}  // namespace quorvant::unicode
