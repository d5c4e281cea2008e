// The calculator's expression evaluator on arbitrary bytes: a number or its one error, nothing
// else, and the display text of any result.
#include <cstdint>
#include <string_view>

#include "tools/utility/MathExpr.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    bool degrees = data[0] & 1;
    try {
        double x = quorvant::MathExpr::evaluate(text, 3.5, degrees);
        quorvant::MathExpr::format(x);
    } catch (const quorvant::MathExpr::Err&) {
    }
    return 0;
}
