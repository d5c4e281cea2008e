// Colours written as hexadecimal text, read the one way every view reads them: the result views'
// swatches and the settings' colour wells alike.
#pragma once

#include <QColor>
#include <string_view>

namespace quorvant::design {

// "#1A2B3C" and the like as an opaque sRGB colour: every "#" at either end dropped, the rest read
// as one hexadecimal number of at most 32 bits (one leading "+" allowed) whose low 24 bits are
// red, green and blue. Anything unreadable is black.
QColor colorFromHex(std::string_view text);

}  // namespace quorvant::design
