// The regex layer's part of the ICU module's table (base/IcuModule.hpp): one entry per member
// whose work is ICU's. The module fills it with its own copies (RegexIcuTable.cpp), the program
// calls through it (RegexForward.cpp); each entry's type is that of the declaration it stands
// for, so neither side can drift from the header. Targets are named in full: a member may not
// share an unqualified name with what its type names.
#pragma once

#include <cstddef>

#include "base/IcuModule.hpp"
#include "platform/regex/Regex.hpp"

#define QUORVANT_REGEX_ICU(X)                                                               \
    X(construct, (&::quorvant::constructInPlace<::quorvant::regex::Regex, std::string_view, \
                                                ::quorvant::regex::Options>))               \
    X(tryCompile, &::quorvant::regex::Regex::tryCompile)                                    \
    X(groupCount, &::quorvant::regex::Regex::groupCount)                                    \
    X(firstMatch, &::quorvant::regex::Regex::firstMatch)                                    \
    X(allMatches, &::quorvant::regex::Regex::allMatches)                                    \
    X(forEachMatch, &::quorvant::regex::Regex::forEachMatch)                                \
    X(forEachMatchFrom, &::quorvant::regex::Regex::forEachMatchFrom)                        \
    X(contains, &::quorvant::regex::Regex::contains)                                        \
    X(matchesWhole, &::quorvant::regex::Regex::matchesWhole)                                \
    X(replaceAll, &::quorvant::regex::Regex::replaceAll)                                    \
    X(replaceFirst, &::quorvant::regex::Regex::replaceFirst)                                \
    X(split, &::quorvant::regex::Regex::split)                                              \
    X(subjectConstruct,                                                                     \
      (&::quorvant::constructInPlace<::quorvant::regex::Subject, std::string_view>))        \
    X(searcherConstruct, (&::quorvant::constructInPlace<::quorvant::regex::Regex::Searcher, \
                                                        const ::quorvant::regex::Regex&>))  \
    X(searcherFirstMatch, &::quorvant::regex::Regex::Searcher::firstMatch)                  \
    X(searcherContains, &::quorvant::regex::Regex::Searcher::contains)

namespace quorvant::regex {

QUORVANT_ICU_DECLARE_TABLE(QUORVANT_REGEX_ICU)

}  // namespace quorvant::regex
