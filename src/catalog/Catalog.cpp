// The registry's one list: every tool's type, in the fixed catalogue order, made whole or one tool
// at a time. A tool's id is its type's own (T::kId); a new tool takes one line here.
#include <iterator>

#include "core/catalog/CatalogueOrder.hpp"
#include "core/catalog/ToolRegistry.hpp"
#include "tools/appwindows/AppWindowTools.hpp"
#include "tools/business/BusinessTools.hpp"
#include "tools/clipboard/ClipboardTools.hpp"
#include "tools/computer/ComputerTools.hpp"
#include "tools/data/DataTools.hpp"
#include "tools/design/DesignTools.hpp"
#include "tools/developer/DeveloperTools.hpp"
#include "tools/extras/ExtraTools.hpp"
#include "tools/files/FileTools.hpp"
#include "tools/images/ImageTools.hpp"
#include "tools/intelligence/IntelligenceTools.hpp"
#include "tools/media/MediaTools.hpp"
#include "tools/pdf/PdfTools.hpp"
#include "tools/security/SecurityTools.hpp"
#include "tools/social/SocialTools.hpp"
#include "tools/text/TextTools.hpp"
#include "tools/utility/UtilityTools.hpp"

namespace quorvant {

namespace {

// Gives each tool type a plain function with the same signature, so that unrelated constructors
// can sit in one table as ordinary function pointers. T must derive from Tool and be constructible
// without arguments; a type that isn't fails to compile once it is listed.
template <typename T>
std::unique_ptr<Tool> make() {
    // Converts to a pointer to the base, so the tool is later deleted through Tool, which
    // therefore needs a virtual destructor.
    return std::make_unique<T>();
}

using Factory = std::unique_ptr<Tool> (*)();

// Pairs an id with the way to build its tool, so the ids can be listed without constructing a
// single tool.
struct Entry {
    // Not owned: it points at the type's own constant, which lasts as long as the program.
    const char* id;
    Factory make;
};

// Evaluated at compile time, because the table is constexpr; T::kId must therefore be a constant
// too. The table then needs no set-up at run time and can be used even while other static objects
// are being initialised.
template <typename T>
constexpr Entry entry() {
    // Names the function without calling it; the tool is built only when the entry's make is
    // called.
    return {T::kId, make<T>};
}

// Every tool once, in the catalogue order, one a line.
// clang-format off
constexpr Entry kCatalogue[] = {
    entry<CaseConverter>(),
    entry<TextCleaner>(),
    entry<TextCounter>(),
    entry<FindReplace>(),
    entry<TextDiff>(),
    entry<Extractor>(),
    entry<LineTools>(),
    entry<SlugTool>(),
    entry<FancyText>(),
    entry<LoremIpsum>(),
    entry<MarkdownTool>(),
    entry<UnicodeInspector>(),
    entry<WordFrequency>(),
    entry<Encoder>(),
    entry<HashTool>(),
    entry<UUIDTool>(),
    entry<JSONTool>(),
    entry<TimestampTool>(),
    entry<NumberBase>(),
    entry<JWTTool>(),
    entry<RegexTester>(),
    entry<URLTool>(),
    entry<HMACTool>(),
    entry<EscapeTool>(),
    entry<CronTool>(),
    entry<ChmodTool>(),
    entry<CIDRTool>(),
    entry<SemverTool>(),
    entry<CurlTool>(),
    entry<HTTPStatusTool>(),
    entry<MIMETool>(),
    entry<XMLTool>(),
    entry<SQLFormatter>(),
    entry<JSONCodegen>(),
    entry<CSVJSON>(),
    entry<CSVTool>(),
    entry<ChartTool>(),
    entry<JSONExtras>(),
    entry<YAMLTool>(),
    entry<StatisticsTool>(),
    entry<MockData>(),
    entry<AnnotateTool>(),
    entry<ImageConvert>(),
    entry<ImageResize>(),
    entry<ImageCompress>(),
    entry<ImageTransform>(),
    entry<ImageFilters>(),
    entry<ImageMetadata>(),
    entry<ImageWatermark>(),
    entry<ImageCombine>(),
    entry<ImageSplit>(),
    entry<IconMaker>(),
    entry<ImageInspect>(),
    entry<ImageCompare>(),
    entry<PDFEditorTool>(),
    entry<PDFMerge>(),
    entry<PDFPages>(),
    entry<PDFToImages>(),
    entry<ImagesToPDF>(),
    entry<DocumentToPDF>(),
    entry<OfficeToPDF>(),
    entry<PDFCompress>(),
    entry<PDFSecurity>(),
    entry<PDFStamp>(),
    entry<PDFLayout>(),
    entry<PDFSign>(),
    entry<PDFOCR>(),
    entry<PDFRedact>(),
    entry<PDFCompare>(),
    entry<PDFMetadataTool>(),
    entry<PDFInfo>(),
    entry<ColorTool>(),
    entry<ContrastTool>(),
    entry<PaletteTool>(),
    entry<CSSGenerator>(),
    entry<ImageGenerator>(),
    entry<SVGTool>(),
    entry<FontTool>(),
    entry<AspectRatioTool>(),
    entry<FileHash>(),
    entry<FileTypeDetector>(),
    entry<BatchRename>(),
    entry<DuplicateFinder>(),
    entry<FolderTool>(),
    entry<ArchiveTool>(),
    entry<FileSplitter>(),
    entry<Calculator>(),
    entry<CalendarTool>(),
    entry<UnitConverter>(),
    entry<PercentTool>(),
    entry<DateTool>(),
    entry<TimeZoneTool>(),
    entry<FinanceTool>(),
    entry<NumberTool>(),
    entry<RandomTool>(),
    entry<HealthTool>(),
    entry<CostTool>(),
    entry<QRCodeTool>(),
    entry<BarcodeTool>(),
    entry<InvoiceTool>(),
    entry<BusinessCalc>(),
    entry<BusinessWriting>(),
    entry<SocialCard>(),
    entry<CharacterLimits>(),
    entry<ThreadSplitter>(),
    entry<HashtagTool>(),
    entry<PasswordGenerator>(),
    entry<PasswordStrength>(),
    entry<TextEncryptor>(),
    entry<FileEncryptor>(),
    entry<TOTPTool>(),
    entry<BasicAuthTool>(),
    entry<Redactor>(),
    entry<RecorderTool>(),
    entry<VideoTool>(),
    entry<VideoFrames>(),
    entry<AudioTool>(),
    entry<MediaInfo>(),
    entry<AudioVisual>(),
    entry<SoundGenerator>(),
    entry<ResumeTool>(),
    entry<CareerCalc>(),
    entry<ClipboardHistoryTool>(),
    entry<ShelfTool>(),
    entry<KeepAwakeTool>(),
    entry<TimerTool>(),
    entry<WindowTool>(),
    entry<ScreenCaptureTool>(),
    entry<SystemActions>(),
    entry<SystemInfoTool>(),
    entry<BrightnessTool>(),
    entry<Uninstaller>(),
    entry<WritingTool>(),
    entry<TranslateTool>(),
    entry<OCRTool>(),
    entry<VisionImageTool>(),
    entry<UpscaleTool>(),
    entry<EraseTool>(),
    entry<SemanticSearch>(),
    entry<ImageAnalyzer>(),
    entry<TranscribeTool>(),
    entry<LanguageTool>(),
    entry<SpeakTool>(),
};
// clang-format on

}  // namespace

// The ids stand at the same positions as the table's entries, so a position found here can be
// passed to makeCatalogTool: position 0 is CaseConverter's id, and index 0 makes a CaseConverter.
const std::vector<std::string>& catalogueOrder() {
    // Filled on the first call, which the language makes safe when threads arrive together, and
    // kept afterwards, so callers may hold on to the reference.
    static const std::vector<std::string> order = [] {
        std::vector<std::string> ids;
        ids.reserve(std::size(kCatalogue));
        for (const Entry& entry : kCatalogue) ids.emplace_back(entry.id);
        return ids;
    }();
    return order;
}

// Builds just one tool, leaving the others unconstructed. Each call gives a new object that the
// caller owns.
std::unique_ptr<Tool> makeCatalogTool(std::size_t index) {
    // An index past the end gives null rather than reading beyond the table, so callers must check
    // the result before using it.
    return index < std::size(kCatalogue) ? kCatalogue[index].make() : nullptr;
}

// Builds a fresh, complete set on each call, in table order, so tools[i] is of the same type as
// makeCatalogTool(i) gives. If a constructor throws, the tools already made are destroyed and the
// exception reaches the caller.
std::vector<std::unique_ptr<Tool>> makeCatalogTools() {
    std::vector<std::unique_ptr<Tool>> tools;
    // The final size is known, so the vector allocates once and doesn't move its pointers while
    // growing.
    tools.reserve(std::size(kCatalogue));
    for (const Entry& entry : kCatalogue) tools.push_back(entry.make());
    return tools;
}

}  // namespace quorvant
