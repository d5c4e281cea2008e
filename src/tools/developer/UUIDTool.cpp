/*
 * Makes one UUID per run and ignores the input text. Version 4 comes ready-made from Uuid; version
 * 7 is put together here from the clock and the secure random generator. Its time comes first, so
 * identifiers from different milliseconds sort by age, while those from the same millisecond fall
 * in random order.
 */
#include "tools/developer/UUIDTool.hpp"

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "platform/crypto/Crypto.hpp"

namespace quorvant {

namespace {

ToolDeclaration makeDeclaration() {
    return {.id = UUIDTool::kId,
            .title = "UUID",
            .symbol = "barcode",
            .layouts = {{.kind = ResultLayout::Kind::list}},
            .category = ToolCategory::developer,
            .summary = "Generate random (v4) or time-ordered (v7) UUIDs.",
            .keywords = {"guid", "id", "generate", "random"},
            .modes = {{"v4", "v4"}, {"v7", "v7"}},
            .keepsHistory = true,
            .generatesAgain = true};
}

std::uint64_t wholeMilliseconds(double seconds) {
    // NaN also fails the test that follows, because it is written as a negated "greater than", and
    // so yields 0.
    const double ms = std::trunc(seconds * 1000.0);
    // Only the low 48 bits are kept; a moment outside what 64 bits hold would make the cast
    // undefined.
    if (!(ms > 0)) return 0;
    // The literal is 2^64, the first value the cast can't hold; a double represents it exactly.
    if (ms >= 18446744073709551616.0) return UINT64_MAX;
    return static_cast<std::uint64_t>(ms);
}

}  // namespace

UUIDTool::UUIDTool() : TextTool(makeDeclaration(), false) {}

Uuid UUIDTool::v7(double secondsSince1970) {
    auto random = crypto::randomBytes(16);
    if (!random) throw ToolError::failed("The system’s secure random generator failed.");
    Uuid id;
    // Fills all sixteen bytes with random bits first; the time, version and variant then overwrite
    // their places, so this copy can't come later.
    std::memcpy(id.bytes.data(), random->data(), id.bytes.size());
    const std::uint64_t ms = wholeMilliseconds(secondsSince1970);
    // Highest byte first, so that byte order is time order: the shifts run from 40 down to 0, and
    // bits above the 48th fall away.
    for (int i = 0; i < 6; ++i) id.bytes[i] = static_cast<std::uint8_t>(ms >> (8 * (5 - i)));
    // The upper half of the byte becomes 7, the version; the lower half stays random: 0xAB turns
    // into 0x7B.
    id.bytes[6] = static_cast<std::uint8_t>((id.bytes[6] & 0x0F) | 0x70);
    // The top two bits become 10, the standard variant: 0xFF turns into 0xBF.
    id.bytes[8] = static_cast<std::uint8_t>((id.bytes[8] & 0x3F) | 0x80);
    return id;
}

std::string UUIDTool::run(const std::string&, const std::string& mode, const Params&) const {
    if (mode == "v4") return Uuid::random().lower();
    if (mode == "v7") {
        using namespace std::chrono;
        const auto now = duration<double>(system_clock::now().time_since_epoch()).count();
        return v7(now).lower();
    }
    throw ToolError::unknownMode(mode);
}

}  // namespace quorvant
