// The five named character references of XML and numeric ones, read back into UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace quorvant::xmlEntities {

// `s` with &amp; &lt; &gt; &quot; &apos; and &#…; / &#x…; replaced by their characters; a
// reference that is unknown, malformed or names no character stays as it is written.
std::string decode(std::string_view s);

}  // namespace quorvant::xmlEntities
