// The ICU module, libquorvant-icu.so. The unicode, locale, regex and language layers do their ICU
// work there and reach it through one table of functions the module hands out, so the program
// never links ICU and pays for loading it only when a text needs it. Each layer describes its own
// part of the table next to its code; this is only the binding between them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

namespace quorvant {

namespace unicode {
struct IcuTable;
}
namespace locale {
struct IcuTable;
}
namespace regex {
struct IcuTable;
}
namespace language {
struct IcuTable;
}

// Each layer's part of the table, from its list of X(name, target) entries: the struct the
// program calls through (each entry typed as its target) with `icu()`, the module's table checked
// once (ToolError.unavailable when it cannot be had), and, in the module, the filled copy.
#define QUORVANT_ICU_TABLE_ENTRY(name, target) decltype(target) name;
#define QUORVANT_ICU_DECLARE_TABLE(LIST) \
    struct IcuTable {                    \
        std::size_t size;                \
        LIST(QUORVANT_ICU_TABLE_ENTRY)   \
    };                                   \
    const IcuTable& icu();
#define QUORVANT_ICU_TABLE_VALUE(name, target) target,
#define QUORVANT_ICU_DEFINE_TABLE(LIST)                                                   \
    const IcuTable* icuTable() {                                                          \
        static const IcuTable table = {sizeof(IcuTable), LIST(QUORVANT_ICU_TABLE_VALUE)}; \
        return &table;                                                                    \
    }

// Raised whenever a layer's part of the table changes, so a module from another build is refused
// instead of being called through the wrong entries.
inline constexpr std::uint32_t kIcuApiVersion = 1;

struct IcuApi {
    std::uint32_t version;
    const unicode::IcuTable* unicode;
    const locale::IcuTable* locale;
    const regex::IcuTable* regex;
    const language::IcuTable* language;
};

// The module's table, loaded once on first use from any thread. Throws ToolError.unavailable
// with one sentence when the module cannot be loaded or belongs to another build.
const IcuApi& icuApi();

// Each part begins with its own size, which the layer checks against its copy of the part's
// declaration before the first call through it.
[[noreturn]] void throwIcuMismatch();
template <typename Part>
const Part& checkedPart(const Part* part) {
    if (!part || part->size != sizeof(Part)) throwIcuMismatch();
    return *part;
}

// A constructor through the table: the module builds the object in the storage of the one being
// constructed in the program. Only the module instantiates it.
template <typename T, typename... Args>
void constructInPlace(T* self, Args... args) {
    ::new (static_cast<void*>(self)) T(std::move(args)...);
}

// Inside the module: each layer's part, filled beside its implementation.
namespace unicode {
const IcuTable* icuTable();
}
namespace locale {
const IcuTable* icuTable();
}
namespace regex {
const IcuTable* icuTable();
}
namespace language {
const IcuTable* icuTable();
}

}  // namespace quorvant
