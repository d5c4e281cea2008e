// The registry's one list: every tool's id and type, in the fixed catalogue order, made whole or
// one tool at a time. A new tool takes one line here.
#include <iterator>

#include "core/bridge/AppBridge.hpp"
#include "core/catalog/CatalogueOrder.hpp"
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

struct Entry {
    const char* id;
    Factory make;
};

// Every tool once, in the catalogue order: its id and how to build it.
constexpr Entry kCatalogue[] = {
    {"case", make<CaseConverter>},
    {"clean", make<TextCleaner>},
    {"count", make<TextCounter>},
    {"replace", make<FindReplace>},
    {"diff", make<TextDiff>},
    {"extract", make<Extractor>},
    {"lines", make<LineTools>},
    {"slug", make<SlugTool>},
    {"fancy", make<FancyText>},
    {"lorem", make<LoremIpsum>},
    {"markdown", make<MarkdownTool>},
    {"unicode", make<UnicodeInspector>},
    {"frequency", make<WordFrequency>},
    {"encode", make<Encoder>},
    {"hash", make<HashTool>},
    {"uuid", make<UUIDTool>},
    {"json", make<JSONTool>},
    {"timestamp", make<TimestampTool>},
    {"base", make<NumberBase>},
    {"jwt", make<JWTTool>},
    {"regex", make<RegexTester>},
    {"url", make<URLTool>},
    {"hmac", make<HMACTool>},
    {"escape", make<EscapeTool>},
    {"cron", make<CronTool>},
    {"chmod", make<ChmodTool>},
    {"cidr", make<CIDRTool>},
    {"semver", make<SemverTool>},
    {"curl", make<CurlTool>},
    {"http", make<HTTPStatusTool>},
    {"mime", make<MIMETool>},
    {"xml", make<XMLTool>},
    {"sql", make<SQLFormatter>},
    {"jsontypes", make<JSONCodegen>},
    {"csvjson", make<CSVJSON>},
    {"csv", make<CSVTool>},
    {"chart", make<ChartTool>},
    {"jsonx", make<JSONExtras>},
    {"yaml", make<YAMLTool>},
    {"stats", make<StatisticsTool>},
    {"mock", make<MockData>},
    {"annotate", make<AnnotateTool>},
    {"imgconvert", make<ImageConvert>},
    {"imgresize", make<ImageResize>},
    {"imgcompress", make<ImageCompress>},
    {"imgtransform", make<ImageTransform>},
    {"imgfilter", make<ImageFilters>},
    {"imgmeta", make<ImageMetadata>},
    {"watermark", make<ImageWatermark>},
    {"imgcombine", make<ImageCombine>},
    {"imgsplit", make<ImageSplit>},
    {"icons", make<IconMaker>},
    {"imginspect", make<ImageInspect>},
    {"imgcompare", make<ImageCompare>},
    {"pdfedit", make<PDFEditorTool>},
    {"pdfmerge", make<PDFMerge>},
    {"pdfpages", make<PDFPages>},
    {"pdf2img", make<PDFToImages>},
    {"img2pdf", make<ImagesToPDF>},
    {"doc2pdf", make<DocumentToPDF>},
    {"office2pdf", make<OfficeToPDF>},
    {"pdfcompress", make<PDFCompress>},
    {"pdfsecure", make<PDFSecurity>},
    {"pdfstamp", make<PDFStamp>},
    {"pdflayout", make<PDFLayout>},
    {"pdfsign", make<PDFSign>},
    {"pdfocr", make<PDFOCR>},
    {"pdfredact", make<PDFRedact>},
    {"pdfcompare", make<PDFCompare>},
    {"pdfmeta", make<PDFMetadataTool>},
    {"pdfinfo", make<PDFInfo>},
    {"color", make<ColorTool>},
    {"contrast", make<ContrastTool>},
    {"palette", make<PaletteTool>},
    {"css", make<CSSGenerator>},
    {"imggen", make<ImageGenerator>},
    {"svg", make<SVGTool>},
    {"fonts", make<FontTool>},
    {"aspect", make<AspectRatioTool>},
    {"filehash", make<FileHash>},
    {"filetype", make<FileTypeDetector>},
    {"rename", make<BatchRename>},
    {"duplicates", make<DuplicateFinder>},
    {"folder", make<FolderTool>},
    {"archive", make<ArchiveTool>},
    {"split", make<FileSplitter>},
    {"calc", make<Calculator>},
    {"calendar", make<CalendarTool>},
    {"units", make<UnitConverter>},
    {"percent", make<PercentTool>},
    {"dates", make<DateTool>},
    {"timezones", make<TimeZoneTool>},
    {"finance", make<FinanceTool>},
    {"number", make<NumberTool>},
    {"random", make<RandomTool>},
    {"health", make<HealthTool>},
    {"costs", make<CostTool>},
    {"qr", make<QRCodeTool>},
    {"barcode", make<BarcodeTool>},
    {"invoice", make<InvoiceTool>},
    {"bizcalc", make<BusinessCalc>},
    {"bizwrite", make<BusinessWriting>},
    {"socialcard", make<SocialCard>},
    {"limits", make<CharacterLimits>},
    {"thread", make<ThreadSplitter>},
    {"hashtags", make<HashtagTool>},
    {"password", make<PasswordGenerator>},
    {"strength", make<PasswordStrength>},
    {"encrypt", make<TextEncryptor>},
    {"fileencrypt", make<FileEncryptor>},
    {"totp", make<TOTPTool>},
    {"basicauth", make<BasicAuthTool>},
    {"redact", make<Redactor>},
    {"recorder", make<RecorderTool>},
    {"video", make<VideoTool>},
    {"frames", make<VideoFrames>},
    {"audio", make<AudioTool>},
    {"mediainfo", make<MediaInfo>},
    {"waveform", make<AudioVisual>},
    {"tones", make<SoundGenerator>},
    {"resume", make<ResumeTool>},
    {"salary", make<CareerCalc>},
    {"clipboard", make<ClipboardHistoryTool>},
    {"shelf", make<ShelfTool>},
    {"awake", make<KeepAwakeTool>},
    {"timer", make<TimerTool>},
    {"window", make<WindowTool>},
    {"screengrab", make<ScreenCaptureTool>},
    {"system", make<SystemActions>},
    {"sysinfo", make<SystemInfoTool>},
    {"brightness", make<BrightnessTool>},
    {"uninstall", make<Uninstaller>},
    {"write", make<WritingTool>},
    {"translate", make<TranslateTool>},
    {"ocr", make<OCRTool>},
    {"vision", make<VisionImageTool>},
    {"upscale", make<UpscaleTool>},
    {"erase", make<EraseTool>},
    {"semantic", make<SemanticSearch>},
    {"analyze", make<ImageAnalyzer>},
    {"transcribe", make<TranscribeTool>},
    {"language", make<LanguageTool>},
    {"speak", make<SpeakTool>},
};

}  // namespace

const std::vector<std::string>& catalogueOrder() {
    static const std::vector<std::string> order = [] {
        std::vector<std::string> ids;
        ids.reserve(std::size(kCatalogue));
        for (const Entry& entry : kCatalogue) ids.emplace_back(entry.id);
        return ids;
    }();
    return order;
}

std::unique_ptr<Tool> makeCatalogTool(std::size_t index) {
    return index < std::size(kCatalogue) ? kCatalogue[index].make() : nullptr;
}

std::vector<std::unique_ptr<Tool>> makeCatalogTools() {
    std::vector<std::unique_ptr<Tool>> tools;
    tools.reserve(std::size(kCatalogue));
    for (const Entry& entry : kCatalogue) tools.push_back(entry.make());
    return tools;
}

}  // namespace quorvant
