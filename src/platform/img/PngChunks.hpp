// A PNG file's chunks read and rewritten directly: the text chunks the metadata library leaves
// behind, and whether the file records a resolution at all. Included only inside this layer.
#pragma once

#include <cstdint>
#include <optional>

#include "base/Path.hpp"

namespace quorvant::imgpng {

// Whether the file is a PNG with a pHYs chunk in pixels per metre. A PNG without one records no
// resolution, though libvips reports 72 dpi for it.
bool recordsResolution(const Path& file);

// Whether the file is a PNG holding a text chunk (tEXt, zTXt, iTXt) other than the EXIF profile
// the metadata library keeps in one, or the time of its last change (tIME).
bool hasText(const Path& file);

// Rewrites a PNG without those chunks and with its EXIF the orientation alone, in an eXIf chunk
// before its pixels (where viewers and libvips look; the metadata library keeps EXIF in a text
// chunk none of them reads), or no EXIF at all when `orientation` is empty or 1; every other chunk
// as it was. False when the file is no PNG or cannot be read or written.
bool removeText(const Path& file, std::optional<std::uint16_t> orientation);

}  // namespace quorvant::imgpng
