// What cairo 1.16's PDF writer gets wrong, put right in the bytes it wrote. It names a picture a
// page draws more than once (an emoji repeated in a line, a picture a flattened page shows twice)
// once for each drawing in the page's resources: "/XObject << /x8 8 0 R /x8 8 0 R >>", a
// dictionary with a key twice, which checkers refuse.
#pragma once

#include <string>

namespace quorvant::cairopdf {

// The PDF with each repeated entry of a resource dictionary (/XObject, /Font, /ExtGState,
// /Pattern, /Shading, /ColorSpace) blanked out, every byte kept where it was so that the file's
// table of offsets still holds.
std::string withNamesOnce(std::string pdf);

}  // namespace quorvant::cairopdf
