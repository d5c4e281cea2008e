// JPEG and TIFF files read and rewritten segment by segment and tag by tag: copies without any
// metadata, the encoded pixels and what they need to show (colour profile, colour transform,
// orientation, every page) kept byte for byte. The metadata library knows only some of the places
// metadata hides in (not Extended XMP, MPF, FlashPix, a TIFF's later pages), so these are
// followed here. Included only inside this layer.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quorvant::imgstrip {

// Whether the bytes start like a JPEG file.
bool isJpeg(const std::string& bytes);
// The JPEG with every APP segment but JFIF (without its thumbnail), the ICC profile and Adobe's
// colour transform left out, and every comment and anything after the end of the picture (the
// further images MPF describes). With `orientation` an EXIF segment holding it alone is added.
// None when the bytes are no JPEG.
std::optional<std::string> jpegWithoutMetadata(const std::string& bytes,
                                               std::optional<std::uint16_t> orientation);
// The Extended XMP of a JPEG: the parts of the packet too large for its main XMP segment, joined
// in order; empty when there are none.
std::string jpegExtendedXmp(const std::string& bytes);
// The JPEG `to` with the Extended XMP segments of the JPEG `from` put after its main XMP segment,
// so the main packet's pointer to them holds again. None when either is no JPEG.
std::optional<std::string> jpegWithExtendedXmpOf(const std::string& from, const std::string& to);

// The MD5 digest of the bytes in upper-case hex: the name XMP gives an Extended XMP packet.
std::string md5Hex(std::string_view data);
// The JPEG `to` with `packet` written as Extended XMP under `guid` (the MD5 of the packet) after
// its main XMP segment, each segment holding at most 65,400 bytes of it.
std::optional<std::string> jpegWithExtendedXmp(const std::string& to, const std::string& guid,
                                               const std::string& packet);

// Whether the bytes start like a TIFF file (classic or BigTIFF).
bool isTiff(const std::string& bytes);
// The TIFF with only the tags that tell how its pixels are stored in each of its pages and their
// sub-images (the colour profile, orientation and page number among them), and every byte no
// kept tag points to overwritten with zeros and cut from the end. None when the directories
// cannot be followed or a page needs tags this does not know (a camera's raw file).
std::optional<std::string> tiffWithoutMetadata(std::string bytes);

}  // namespace quorvant::imgstrip
