// What the document layer's light half and its module pass to each other.
#pragma once

#include <string>

#include "platform/document/Document.hpp"

namespace quorvant::document::abi {

struct Outcome {
    Pdf pdf;
    enum class Failure { none, tooManyPages, noPlatform } failure = Failure::none;
};

using RenderFunction = void (*)(const std::string* page, double width, double height, double margin,
                                const Footer* footer, int maxPages, Outcome* out);

inline constexpr const char* kRenderSymbol = "quorvant_document_pdf";

}  // namespace quorvant::document::abi
