// The data detectors behind Extractor::detect: links and dates by our own patterns, phone
// numbers through the phone layer.
#pragma once

#include <string_view>
#include <vector>

#include "tools/text/Extractor.hpp"

namespace quorvant::detectors {

// Web and mail links: scheme URLs, "www." hosts, bare host names under common top-level
// domains, and e-mail addresses (which a link detector reports as mail links).
std::vector<Detection> links(std::string_view text);
// Dates and times as people write them: ISO and numeric dates, month names, weekdays,
// relative days and clock times; a date and the time written right after it are one item.
// `everyPosition` lets the engine try each place in the text in turn, where the usual scan
// tries only where a word opens as a date can: the same items, found much more slowly.
enum class DateScan { openings, everyPosition };
std::vector<Detection> dates(std::string_view text, DateScan scan = DateScan::openings);
// E-mail addresses, as the pattern [A-Za-z0-9._%+-]+@[A-Za-z0-9.-]+\.[A-Za-z]{2,} finds them
// from left to right, found in one pass without backtracking; typed as links.
std::vector<Detection> emailAddresses(std::string_view text);
// Phone numbers, read for the region of the user's locale.
std::vector<Detection> phoneNumbers(std::string_view text);

// Keeps, among candidates that overlap, the one that starts first (the longer at a tie);
// the result is sorted by position.
std::vector<Detection> disjoint(std::vector<Detection> candidates);

}  // namespace quorvant::detectors
