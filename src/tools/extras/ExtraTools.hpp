// The extra tools: SVG files minified, rendered or made data URIs; fonts inspected, previewed and
// listed; social images drawn from a quote; office documents converted to PDF. Their declarations
// are light; the work lives in libquorvant-extras.so (librsvg, FreeType, HarfBuzz, cairo, pango),
// loaded on a tool's first run.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/module/ModuleTool.hpp"
#include "core/module/WorkModules.hpp"
#include "core/tool/ModesWithoutInput.hpp"

namespace quorvant {

// An extra tool whose work sees the declared defaults under the values it was given.
class ExtraTool : public ModuleTool {
  public:
    explicit ExtraTool(ToolDeclaration declaration);
    ToolResult perform(const ToolInput& input, const std::string& mode, const Params& params,
                       const ToolContext& context) const override;
};

class SVGTool : public ExtraTool {
  public:
    static constexpr char kId[] = "svg";
    SVGTool();
    // The fixed regular-expression rewrites that shrink an SVG text, then trimming; never fails.
    static std::string minify(std::string_view text);
};

class FontTool : public ExtraTool, public ModesWithoutInput, public HandsWorkToModules {
  public:
    static constexpr char kId[] = "fonts";
    FontTool();
    // The installed families are listed without any file, from a module of their own.
    bool takesNoInput(const std::string& mode) const override { return mode == "installed"; }
    ToolResult perform(const ToolInput& input, const std::string& mode, const Params& params,
                       const ToolContext& context) const override;
    std::vector<std::string> otherWorkModules() const override;
};

class SocialCard : public ExtraTool {
  public:
    static constexpr char kId[] = "socialcard";
    SocialCard();
};

class OfficeToPDF : public ExtraTool {
  public:
    static constexpr char kId[] = "office2pdf";
    OfficeToPDF();
};

}  // namespace quorvant
