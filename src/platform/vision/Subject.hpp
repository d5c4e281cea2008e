// The main subject of a photo as a mask, found by OpenCV's GrabCut (no model), loaded with the
// vision module on first use.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace quorvant::vision {

// The subject's mask over RGBA pixels (`width` × `height` × 4 bytes, alpha premultiplied, top
// row first), judged as they look over white: one byte a pixel, 255 on the subject, 0 on the
// background, soft over a pixel or two at the edge. Seeded by the faces found (a person: the face
// and the body below it), else by the most salient region, else by the picture's centre. None when
// there is no clear subject (nothing stands apart from its surroundings), or when `cancelled` said
// yes between two steps.
std::optional<std::vector<std::uint8_t>> subjectMask(const std::vector<std::uint8_t>& rgba,
                                                     int width, int height,
                                                     const std::function<bool()>& cancelled);

}  // namespace quorvant::vision
