// The media inspector's text for one file, from what FFmpeg tells of it.
#pragma once

#include <cstdint>
#include <string>

#include "platform/media/Av.hpp"

namespace quorvant {

std::string mediaInfoBlock(const std::string& name, std::int64_t size, const av::Probe& probe);

// The inspector's name of a container tag ("creation_time" → "creationDate"); empty for a tag
// that has none, which the report leaves out.
std::string commonKey(const std::string& tag);

}  // namespace quorvant
