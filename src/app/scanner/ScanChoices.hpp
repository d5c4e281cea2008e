// The scanner's small decisions, kept apart from devices and windows: which resolution a request
// gets, what a scan's document is called, and the colour a picker id stands for.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/scanner/Scanner.hpp"

namespace quorvant::app {

// The resolution text read as a decimal whole number (an optional sign, digits only); 300 when it
// does not read as one.
int requestedResolution(std::string_view text);

// `requested` when the device supports it (or names no supported values), else the nearest
// supported value, the lower one on a tie. `supported` is ascending.
int chooseResolution(int requested, const std::vector<int>& supported);

// "Scan " and the moment in the locale's short numeric form. Many locales write dates with "/",
// which in a file name would point into another folder: each "/" becomes "-", and control
// characters are dropped. Empty ids mean the user's locale and zone.
std::string documentName(double seconds, std::string_view localeId = {},
                         std::string_view timeZoneId = {});

// A text made fit to be a file's base name: "/" becomes "-", control characters go.
std::string fileNameSafe(std::string_view text);

// "gray" and "bw" as named; anything else is colour.
scanner::Colour colourOf(std::string_view id);

}  // namespace quorvant::app
