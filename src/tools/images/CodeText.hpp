// The texts behind QR codes and retail barcodes: what a QR code of each kind holds, and the
// module pattern of an EAN-13, EAN-8 or UPC-A symbol with its check digit.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/tool/ToolValues.hpp"

namespace quorvant::codes {

// What the QR code of `mode` encodes: a Wi-Fi join string, a vCard 3.0 contact, a mailto link, or
// the text itself for "text" and any other mode. `params` carries the tool's defaults.
std::string qrPayload(const std::string& text, const std::string& mode, const Params& params);

// A Wi-Fi field value with "\", ";", "," and ":" escaped by a backslash.
std::string escapeWifi(std::string_view value);
// A vCard 3.0 text value: "\", "," and ";" escaped by a backslash, every line break as "\n", so a
// value can never add a field of its own.
std::string escapeVCard(std::string_view value);
// "mailto:" with the address, then "subject" and "body" when not empty, percent-encoded so that
// "&", "#", "?" or "=" stay inside their value.
std::string mailto(std::string_view address, std::string_view subject, std::string_view body);

// The EAN/UPC check digit of `digits`: weights 3 and 1 from the right.
int checkDigit(const std::vector<int>& digits);
// The "0"/"1" module pattern of the whole symbol of `kind` ("ean13", "ean8" or "upca") for a
// number typed with or without its check digit. Throws ToolError.invalidInput: "Digits only.",
// "EAN13 needs 12 or 13 digits." and the like, "Check digit should be 7.".
std::string eanBits(std::string_view text, const std::string& kind);
// The same pattern from the typed text's characters as digit values, one per character: 0 to 9
// for a digit, anything else for a character that is none. Needs no character database, so a
// module that reads ASCII digits itself can use it alone.
std::string eanPattern(const std::vector<int>& values, const std::string& kind);

}  // namespace quorvant::codes
