// The ICU module, libquorvant-icu.so. The unicode, locale, regex and language layers do their ICU
// work there and reach it through the C table of platform/icu/IcuAbi.h, so the program never links
// ICU and pays for loading it only when a text needs it. This header holds what both sides of that
// table share: the program's calls (table, Call, Callbacks) and the module's guard.
#pragma once

#include <exception>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/LayerModule.hpp"
#include "base/LayerRecord.hpp"
#include "base/LayerTable.hpp"
#include "base/ToolError.hpp"
#include "platform/icu/IcuAbi.h"

namespace quorvant::icu {

// ---- The program's side ----

// The module's table, loaded once on first use from any thread. Throws ToolError.buildFault
// with one sentence when the module cannot be loaded or belongs to another build.
const QuorvantIcuTable& table();

// One layer's part of the table, checked against this build's declaration of it.
template <typename Part>
const Part& part(const Part* QuorvantIcuTable::*member) {
    const Part* found = table().*member;
    if (!found || found->size != sizeof(Part)) layer::throwMismatch("icu");
    return *found;
}

// The buffers of one call, given back to the module when it is done.
class Call {
  public:
    Call() : out_(table().header), message_(table().header) {}
    QuorvantBuffer* out() { return out_.out(); }
    QuorvantBuffer* message() { return message_.out(); }
    // Throws what a status other than QUORVANT_STATUS_OK stands for: std::bad_alloc, or the
    // module's ToolError of the same kind and sentence.
    void check(int status) const;
    std::string text() const { return out_.text(); }
    // The list of texts of a record.
    std::vector<std::string> texts() const;

  private:
    layer::Buffer out_;
    layer::Buffer message_;
};

// For the calls made once per character or comparison, which fill no buffer unless they fail:
// returns at once on QUORVANT_STATUS_OK, else gives the message back to the module and throws as
// Call::check does.
inline void check(int status, QuorvantBuffer& message) {
    if (status == QUORVANT_STATUS_OK) return;
    Call call;
    *call.message() = message;
    message = {nullptr, 0};
    call.check(status);
}

// Runs the program's callbacks for the module: what they throw is kept, the module told to stop,
// and the exception thrown again once the call is back.
class Callbacks {
  public:
    template <typename F>
    auto run(F&& f, decltype(f()) stopped) noexcept -> decltype(f()) {
        if (error_) return stopped;
        try {
            return std::forward<F>(f)();
        } catch (...) {
            error_ = std::current_exception();
            return stopped;
        }
    }
    void rethrow() const {
        if (error_) std::rethrow_exception(error_);
    }

  private:
    std::exception_ptr error_;
};

// ---- The module's side ----

// Runs one entry's work: QUORVANT_STATUS_OK when it returns, else the status and sentence of what
// it threw. Nothing leaves the module.
template <typename Work>
int guard(QuorvantBuffer* message, Work&& work) noexcept {
    try {
        std::forward<Work>(work)();
        return QUORVANT_STATUS_OK;
    } catch (const std::bad_alloc&) {
        return QUORVANT_STATUS_NO_MEMORY;
    } catch (const ToolError& e) {
        try {
            layer::put(message, e.payload());
        } catch (...) {
            return QUORVANT_STATUS_NO_MEMORY;
        }
        switch (e.kind()) {
            case ToolError::Kind::invalidInput:
                return QUORVANT_ICU_INVALID_INPUT;
            case ToolError::Kind::unknownMode:
                return QUORVANT_ICU_UNKNOWN_MODE;
            case ToolError::Kind::unavailable:
                return QUORVANT_ICU_UNAVAILABLE;
            case ToolError::Kind::buildFault:
                return QUORVANT_ICU_BUILD_FAULT;
            case ToolError::Kind::failed:
                break;
        }
        return QUORVANT_STATUS_FAILED;
    } catch (...) {
        try {
            layer::put(message, "The text couldn\u2019t be processed.");
        } catch (...) {
            return QUORVANT_STATUS_NO_MEMORY;
        }
        return QUORVANT_STATUS_FAILED;
    }
}

// A list of texts as a record.
template <typename Texts>
void putTexts(QuorvantBuffer* out, const Texts& texts) {
    layer::RecordWriter record;
    record.number<std::uint64_t>(texts.size());
    for (const auto& text : texts) record.text(text);
    layer::put(out, record.bytes());
}

// The module's parts, each filled beside its layer's code.
}  // namespace quorvant::icu

namespace quorvant::unicode {
const QuorvantIcuUnicode* icuPart();
}
namespace quorvant::locale {
const QuorvantIcuLocale* icuPart();
}
namespace quorvant::regex {
const QuorvantIcuRegex* icuPart();
}
namespace quorvant::language {
const QuorvantIcuLanguage* icuPart();
}
