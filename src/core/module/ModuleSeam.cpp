/*
 * Turns exceptions into ending codes and back, so that a failure crosses a plain C boundary as a
 * number and a text. One side calls `caught` in its handler; the other gives the code and text to
 * `rethrow`, which throws the matching type there. Cancellation and exhausted memory carry no
 * text.
 */
#include "core/module/ModuleSeam.hpp"

#include <new>
#include <stdexcept>

#include "core/tool/ToolValues.hpp"

namespace quorvant::seam {

QuorvantEnded caught(std::string& message) noexcept {
    auto keep = [&message](QuorvantEnded ended, std::string_view text) {
        try {
            message.assign(text);
            return ended;
        } catch (...) {
            // The original ending is given up too: an invalid input whose text can't be kept ends
            // as out of memory.
            message.clear();
            return QUORVANT_OUT_OF_MEMORY;
        }
    };
    try {
        throw;
    } catch (const ToolError& e) {
        // The cast holds only for the four kinds asserted at the end; a build fault has code 9, so
        // it is mapped by name.
        return keep(e.kind() == ToolError::Kind::buildFault ? QUORVANT_BUILD_FAULT
                                                            : static_cast<QuorvantEnded>(e.kind()),
                    e.payload());
    } catch (const Cancelled&) {
        return QUORVANT_CANCELLED;
    } catch (const std::bad_alloc&) {
        // This and `length_error` must come before `std::exception`, their base, which would
        // otherwise take both as QUORVANT_OTHER.
        return QUORVANT_OUT_OF_MEMORY;
    } catch (const std::length_error& e) {
        return keep(QUORVANT_TOO_LONG, e.what());
    } catch (const std::exception& e) {
        return keep(QUORVANT_OTHER, e.what());
    } catch (...) {
        return keep(QUORVANT_OTHER, "An unknown error stopped the run.");
    }
}

void rethrow(int ended, std::string message) {
    switch (ended) {
        case QUORVANT_INVALID_INPUT:
        case QUORVANT_UNKNOWN_MODE:
        case QUORVANT_UNAVAILABLE:
        case QUORVANT_FAILED:
            throw ToolError::of(static_cast<ToolError::Kind>(ended), std::move(message));
        case QUORVANT_BUILD_FAULT:
            throw ToolError::buildFault(std::move(message));
        case QUORVANT_CANCELLED:
            throw Cancelled();
        case QUORVANT_OUT_OF_MEMORY:
            throw std::bad_alloc();
        case QUORVANT_TOO_LONG:
            throw std::length_error(message);
        default:
            // QUORVANT_OTHER and unlisted codes keep their text but not the original exception
            // type.
            throw std::runtime_error(message);
    }
}

// The C enumeration lists the first four tool error kinds in ToolError's own order.
static_assert(static_cast<int>(ToolError::Kind::invalidInput) == QUORVANT_INVALID_INPUT);
static_assert(static_cast<int>(ToolError::Kind::unknownMode) == QUORVANT_UNKNOWN_MODE);
static_assert(static_cast<int>(ToolError::Kind::unavailable) == QUORVANT_UNAVAILABLE);
static_assert(static_cast<int>(ToolError::Kind::failed) == QUORVANT_FAILED);

}  // namespace quorvant::seam
