#include "base/LayerTable.hpp"

#include <map>
#include <mutex>
#include <new>

#include "base/ModuleLoader.hpp"
#include "base/ToolError.hpp"

namespace quorvant::layer {

void throwMismatch(const char* layer) {
    throw ToolError::buildFault("The \u201c" + std::string(layer) +
                                "\u201d module belongs to another build of Quorvant.");
}

const QuorvantTableHeader& header(const char* layer, std::uint32_t version, std::size_t size) {
    // Each layer's answer is kept once found; a failed load is asked again on the next call, and
    // the loader keeps its own answer, so that costs no second dlopen.
    static std::mutex lock;
    static std::map<std::string, const QuorvantTableHeader*, std::less<>> found;
    {
        std::lock_guard guard(lock);
        if (auto it = found.find(layer); it != found.end()) return *it->second;
    }
    auto entry = ModuleLoader::shared().function<QuorvantLayerEntry>(layer, QUORVANT_LAYER_ENTRY);
    const QuorvantTableHeader* table = entry();
    if (!table || table->abi_version != version || table->size != size || !table->free)
        throwMismatch(layer);
    std::lock_guard guard(lock);
    found.emplace(layer, table);
    return *table;
}

void check(int status, const Buffer& message) {
    if (status == QUORVANT_STATUS_OK) return;
    if (status == QUORVANT_STATUS_NO_MEMORY) throw std::bad_alloc();
    std::string sentence = message.text();
    if (sentence.empty()) sentence = "Something went wrong.";
    throw ToolError::failed(std::move(sentence));
}

}  // namespace quorvant::layer
