// The registry's one list: every built tool, in the fixed catalogue order, made whole or one
// tool at a time.
#include <iterator>

#include "core/bridge/AppBridge.hpp"
#include "core/catalog/ToolRegistry.hpp"
#include "tools/business/BusinessCalc.hpp"
#include "tools/business/BusinessWriting.hpp"
#include "tools/business/CareerCalc.hpp"
#include "tools/business/InvoiceTool.hpp"
#include "tools/business/ResumeTool.hpp"
#include "tools/clipboard/ClipboardHistoryTool.hpp"
#include "tools/computer/KeepAwakeTool.hpp"
#include "tools/computer/ScreenCaptureTool.hpp"
#include "tools/computer/SystemActions.hpp"
#include "tools/computer/SystemInfoTool.hpp"
#include "tools/computer/TimerTool.hpp"
#include "tools/computer/WindowTool.hpp"
#include "tools/data/CSVJSON.hpp"
#include "tools/data/CSVTool.hpp"
#include "tools/data/JSONExtras.hpp"
#include "tools/data/JSONTool.hpp"
#include "tools/data/MockData.hpp"
#include "tools/data/StatisticsTool.hpp"
#include "tools/data/YAMLTool.hpp"
#include "tools/design/AspectRatioTool.hpp"
#include "tools/design/CSSGenerator.hpp"
#include "tools/design/ColorTool.hpp"
#include "tools/design/ContrastTool.hpp"
#include "tools/design/PaletteTool.hpp"
#include "tools/developer/CIDRTool.hpp"
#include "tools/developer/ChmodTool.hpp"
#include "tools/developer/CronTool.hpp"
#include "tools/developer/CurlTool.hpp"
#include "tools/developer/Encoder.hpp"
#include "tools/developer/EscapeTool.hpp"
#include "tools/developer/HMACTool.hpp"
#include "tools/developer/HTTPStatusTool.hpp"
#include "tools/developer/HashTool.hpp"
#include "tools/developer/JSONCodegen.hpp"
#include "tools/developer/JWTTool.hpp"
#include "tools/developer/MIMETool.hpp"
#include "tools/developer/NumberBase.hpp"
#include "tools/developer/RegexTester.hpp"
#include "tools/developer/SQLFormatter.hpp"
#include "tools/developer/SemverTool.hpp"
#include "tools/developer/TimestampTool.hpp"
#include "tools/developer/URLTool.hpp"
#include "tools/developer/UUIDTool.hpp"
#include "tools/developer/XMLTool.hpp"
#include "tools/extras/ExtraTools.hpp"
#include "tools/files/ArchiveTool.hpp"
#include "tools/files/BatchRename.hpp"
#include "tools/files/DuplicateFinder.hpp"
#include "tools/files/FileEncryptor.hpp"
#include "tools/files/FileHash.hpp"
#include "tools/files/FileSplitter.hpp"
#include "tools/files/FileTypeDetector.hpp"
#include "tools/files/FolderTool.hpp"
#include "tools/files/Uninstaller.hpp"
#include "tools/images/ImageTools.hpp"
#include "tools/intelligence/IntelligenceTools.hpp"
#include "tools/media/MediaTools.hpp"
#include "tools/pdf/PdfTools.hpp"
#include "tools/security/BasicAuthTool.hpp"
#include "tools/security/PasswordGenerator.hpp"
#include "tools/security/PasswordStrength.hpp"
#include "tools/security/TOTPTool.hpp"
#include "tools/security/TextEncryptor.hpp"
#include "tools/social/CharacterLimits.hpp"
#include "tools/social/HashtagTool.hpp"
#include "tools/social/ThreadSplitter.hpp"
#include "tools/text/CaseConverter.hpp"
#include "tools/text/Extractor.hpp"
#include "tools/text/FancyText.hpp"
#include "tools/text/FindReplace.hpp"
#include "tools/text/LineTools.hpp"
#include "tools/text/LoremIpsum.hpp"
#include "tools/text/MarkdownTool.hpp"
#include "tools/text/Redactor.hpp"
#include "tools/text/SlugTool.hpp"
#include "tools/text/TextCleaner.hpp"
#include "tools/text/TextCounter.hpp"
#include "tools/text/TextDiff.hpp"
#include "tools/text/UnicodeInspector.hpp"
#include "tools/text/WordFrequency.hpp"
#include "tools/utility/Calculator.hpp"
#include "tools/utility/CostTool.hpp"
#include "tools/utility/DateTool.hpp"
#include "tools/utility/FinanceTool.hpp"
#include "tools/utility/HealthTool.hpp"
#include "tools/utility/NumberTool.hpp"
#include "tools/utility/PercentTool.hpp"
#include "tools/utility/RandomTool.hpp"
#include "tools/utility/TimeZoneTool.hpp"
#include "tools/utility/UnitConverter.hpp"

namespace quorvant {

namespace {

template <typename T>
std::unique_ptr<Tool> make() {
    return std::make_unique<T>();
}

using Factory = std::unique_ptr<Tool> (*)();

// In catalogueOrder()'s order.
constexpr Factory kFactories[] = {
    make<CaseConverter>,   make<TextCleaner>,       make<TextCounter>,
    make<FindReplace>,     make<TextDiff>,          make<Extractor>,
    make<LineTools>,       make<SlugTool>,          make<FancyText>,
    make<LoremIpsum>,      make<MarkdownTool>,      make<UnicodeInspector>,
    make<WordFrequency>,   make<Encoder>,           make<HashTool>,
    make<UUIDTool>,        make<JSONTool>,          make<TimestampTool>,
    make<NumberBase>,      make<JWTTool>,           make<RegexTester>,
    make<URLTool>,         make<HMACTool>,          make<EscapeTool>,
    make<CronTool>,        make<ChmodTool>,         make<CIDRTool>,
    make<SemverTool>,      make<CurlTool>,          make<HTTPStatusTool>,
    make<MIMETool>,        make<XMLTool>,           make<SQLFormatter>,
    make<JSONCodegen>,     make<CSVJSON>,           make<CSVTool>,
    make<ChartTool>,       make<JSONExtras>,        make<YAMLTool>,
    make<StatisticsTool>,  make<MockData>,          make<AnnotateTool>,
    make<ImageConvert>,    make<ImageResize>,       make<ImageCompress>,
    make<ImageTransform>,  make<ImageFilters>,      make<ImageMetadata>,
    make<ImageWatermark>,  make<ImageCombine>,      make<ImageSplit>,
    make<IconMaker>,       make<ImageInspect>,      make<ImageCompare>,
    make<PDFEditorTool>,   make<PDFMerge>,          make<PDFPages>,
    make<PDFToImages>,     make<ImagesToPDF>,       make<DocumentToPDF>,
    make<OfficeToPDF>,     make<PDFCompress>,       make<PDFSecurity>,
    make<PDFStamp>,        make<PDFLayout>,         make<PDFSign>,
    make<PDFOCR>,          make<PDFRedact>,         make<PDFCompare>,
    make<PDFMetadataTool>, make<PDFInfo>,           make<ColorTool>,
    make<ContrastTool>,    make<PaletteTool>,       make<CSSGenerator>,
    make<ImageGenerator>,  make<SVGTool>,           make<FontTool>,
    make<AspectRatioTool>, make<FileHash>,          make<FileTypeDetector>,
    make<BatchRename>,     make<DuplicateFinder>,   make<FolderTool>,
    make<ArchiveTool>,     make<FileSplitter>,      make<Calculator>,
    make<CalendarTool>,    make<UnitConverter>,     make<PercentTool>,
    make<DateTool>,        make<TimeZoneTool>,      make<FinanceTool>,
    make<NumberTool>,      make<RandomTool>,        make<HealthTool>,
    make<CostTool>,        make<QRCodeTool>,        make<BarcodeTool>,
    make<InvoiceTool>,     make<BusinessCalc>,      make<BusinessWriting>,
    make<SocialCard>,      make<CharacterLimits>,   make<ThreadSplitter>,
    make<HashtagTool>,     make<PasswordGenerator>, make<PasswordStrength>,
    make<TextEncryptor>,   make<FileEncryptor>,     make<TOTPTool>,
    make<BasicAuthTool>,   make<Redactor>,          make<RecorderTool>,
    make<VideoTool>,       make<VideoFrames>,       make<AudioTool>,
    make<MediaInfo>,       make<AudioVisual>,       make<SoundGenerator>,
    make<ResumeTool>,      make<CareerCalc>,        make<ClipboardHistoryTool>,
    make<ShelfTool>,       make<KeepAwakeTool>,     make<TimerTool>,
    make<WindowTool>,      make<ScreenCaptureTool>, make<SystemActions>,
    make<SystemInfoTool>,  make<BrightnessTool>,    make<Uninstaller>,
    make<WritingTool>,     make<TranslateTool>,     make<OCRTool>,
    make<VisionImageTool>, make<UpscaleTool>,       make<EraseTool>,
    make<SemanticSearch>,  make<ImageAnalyzer>,     make<TranscribeTool>,
    make<LanguageTool>,    make<SpeakTool>,
};

static_assert(std::size(kFactories) == 143, "every tool of the catalogue order has a factory");

}  // namespace

std::unique_ptr<Tool> makeCatalogTool(std::size_t index) {
    return index < std::size(kFactories) ? kFactories[index]() : nullptr;
}

std::vector<std::unique_ptr<Tool>> makeCatalogTools() {
    std::vector<std::unique_ptr<Tool>> tools;
    tools.reserve(std::size(kFactories));
    for (Factory factory : kFactories) tools.push_back(factory());
    return tools;
}

}  // namespace quorvant
