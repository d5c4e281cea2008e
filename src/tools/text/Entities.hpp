// HTML entities: the decoder and encoder the encoding tools and the Markdown reader share.
#pragma once

#include <string>
#include <string_view>

namespace quorvant {

// Replaces numeric (&#65; &#x41;) and the eleven named entities (&amp; &copy; …); anything it
// cannot decode stays as written.
std::string decodeEntities(std::string_view text);
// The same over the text itself: every reference is at least as long as what it stands for.
void decodeEntitiesInPlace(std::string& text);
// "&", "<", ">", the double quote and the apostrophe as entities; nothing else changes.
std::string encodeEntities(std::string_view text);

}  // namespace quorvant
