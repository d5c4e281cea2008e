// The registry's one list: every built tool, in the fixed catalogue order.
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

std::vector<std::unique_ptr<Tool>> makeCatalogTools() {
    std::vector<std::unique_ptr<Tool>> tools;
    tools.push_back(std::make_unique<CaseConverter>());
    tools.push_back(std::make_unique<TextCleaner>());
    tools.push_back(std::make_unique<TextCounter>());
    tools.push_back(std::make_unique<FindReplace>());
    tools.push_back(std::make_unique<TextDiff>());
    tools.push_back(std::make_unique<Extractor>());
    tools.push_back(std::make_unique<LineTools>());
    tools.push_back(std::make_unique<SlugTool>());
    tools.push_back(std::make_unique<FancyText>());
    tools.push_back(std::make_unique<LoremIpsum>());
    tools.push_back(std::make_unique<MarkdownTool>());
    tools.push_back(std::make_unique<UnicodeInspector>());
    tools.push_back(std::make_unique<WordFrequency>());
    tools.push_back(std::make_unique<Encoder>());
    tools.push_back(std::make_unique<HashTool>());
    tools.push_back(std::make_unique<UUIDTool>());
    tools.push_back(std::make_unique<JSONTool>());
    tools.push_back(std::make_unique<TimestampTool>());
    tools.push_back(std::make_unique<NumberBase>());
    tools.push_back(std::make_unique<JWTTool>());
    tools.push_back(std::make_unique<RegexTester>());
    tools.push_back(std::make_unique<URLTool>());
    tools.push_back(std::make_unique<HMACTool>());
    tools.push_back(std::make_unique<EscapeTool>());
    tools.push_back(std::make_unique<CronTool>());
    tools.push_back(std::make_unique<ChmodTool>());
    tools.push_back(std::make_unique<CIDRTool>());
    tools.push_back(std::make_unique<SemverTool>());
    tools.push_back(std::make_unique<CurlTool>());
    tools.push_back(std::make_unique<HTTPStatusTool>());
    tools.push_back(std::make_unique<MIMETool>());
    tools.push_back(std::make_unique<XMLTool>());
    tools.push_back(std::make_unique<SQLFormatter>());
    tools.push_back(std::make_unique<JSONCodegen>());
    tools.push_back(std::make_unique<CSVJSON>());
    tools.push_back(std::make_unique<CSVTool>());
    tools.push_back(std::make_unique<ChartTool>());
    tools.push_back(std::make_unique<JSONExtras>());
    tools.push_back(std::make_unique<YAMLTool>());
    tools.push_back(std::make_unique<StatisticsTool>());
    tools.push_back(std::make_unique<MockData>());
    tools.push_back(std::make_unique<AnnotateTool>());
    tools.push_back(std::make_unique<ImageConvert>());
    tools.push_back(std::make_unique<ImageResize>());
    tools.push_back(std::make_unique<ImageCompress>());
    tools.push_back(std::make_unique<ImageTransform>());
    tools.push_back(std::make_unique<ImageFilters>());
    tools.push_back(std::make_unique<ImageMetadata>());
    tools.push_back(std::make_unique<ImageWatermark>());
    tools.push_back(std::make_unique<ImageCombine>());
    tools.push_back(std::make_unique<ImageSplit>());
    tools.push_back(std::make_unique<IconMaker>());
    tools.push_back(std::make_unique<ImageInspect>());
    tools.push_back(std::make_unique<ImageCompare>());
    tools.push_back(std::make_unique<PDFEditorTool>());
    tools.push_back(std::make_unique<PDFMerge>());
    tools.push_back(std::make_unique<PDFPages>());
    tools.push_back(std::make_unique<PDFToImages>());
    tools.push_back(std::make_unique<ImagesToPDF>());
    tools.push_back(std::make_unique<DocumentToPDF>());
    tools.push_back(std::make_unique<OfficeToPDF>());
    tools.push_back(std::make_unique<PDFCompress>());
    tools.push_back(std::make_unique<PDFSecurity>());
    tools.push_back(std::make_unique<PDFStamp>());
    tools.push_back(std::make_unique<PDFLayout>());
    tools.push_back(std::make_unique<PDFSign>());
    tools.push_back(std::make_unique<PDFOCR>());
    tools.push_back(std::make_unique<PDFRedact>());
    tools.push_back(std::make_unique<PDFCompare>());
    tools.push_back(std::make_unique<PDFMetadataTool>());
    tools.push_back(std::make_unique<PDFInfo>());
    tools.push_back(std::make_unique<ColorTool>());
    tools.push_back(std::make_unique<ContrastTool>());
    tools.push_back(std::make_unique<PaletteTool>());
    tools.push_back(std::make_unique<CSSGenerator>());
    tools.push_back(std::make_unique<ImageGenerator>());
    tools.push_back(std::make_unique<SVGTool>());
    tools.push_back(std::make_unique<FontTool>());
    tools.push_back(std::make_unique<AspectRatioTool>());
    tools.push_back(std::make_unique<FileHash>());
    tools.push_back(std::make_unique<FileTypeDetector>());
    tools.push_back(std::make_unique<BatchRename>());
    tools.push_back(std::make_unique<DuplicateFinder>());
    tools.push_back(std::make_unique<FolderTool>());
    tools.push_back(std::make_unique<ArchiveTool>());
    tools.push_back(std::make_unique<FileSplitter>());
    tools.push_back(std::make_unique<Calculator>());
    tools.push_back(std::make_unique<CalendarTool>());
    tools.push_back(std::make_unique<UnitConverter>());
    tools.push_back(std::make_unique<PercentTool>());
    tools.push_back(std::make_unique<DateTool>());
    tools.push_back(std::make_unique<TimeZoneTool>());
    tools.push_back(std::make_unique<FinanceTool>());
    tools.push_back(std::make_unique<NumberTool>());
    tools.push_back(std::make_unique<RandomTool>());
    tools.push_back(std::make_unique<HealthTool>());
    tools.push_back(std::make_unique<CostTool>());
    tools.push_back(std::make_unique<QRCodeTool>());
    tools.push_back(std::make_unique<BarcodeTool>());
    tools.push_back(std::make_unique<InvoiceTool>());
    tools.push_back(std::make_unique<BusinessCalc>());
    tools.push_back(std::make_unique<BusinessWriting>());
    tools.push_back(std::make_unique<SocialCard>());
    tools.push_back(std::make_unique<CharacterLimits>());
    tools.push_back(std::make_unique<ThreadSplitter>());
    tools.push_back(std::make_unique<HashtagTool>());
    tools.push_back(std::make_unique<PasswordGenerator>());
    tools.push_back(std::make_unique<PasswordStrength>());
    tools.push_back(std::make_unique<TextEncryptor>());
    tools.push_back(std::make_unique<FileEncryptor>());
    tools.push_back(std::make_unique<TOTPTool>());
    tools.push_back(std::make_unique<BasicAuthTool>());
    tools.push_back(std::make_unique<Redactor>());
    tools.push_back(std::make_unique<RecorderTool>());
    tools.push_back(std::make_unique<VideoTool>());
    tools.push_back(std::make_unique<VideoFrames>());
    tools.push_back(std::make_unique<AudioTool>());
    tools.push_back(std::make_unique<MediaInfo>());
    tools.push_back(std::make_unique<AudioVisual>());
    tools.push_back(std::make_unique<SoundGenerator>());
    tools.push_back(std::make_unique<ResumeTool>());
    tools.push_back(std::make_unique<CareerCalc>());
    tools.push_back(std::make_unique<ClipboardHistoryTool>());
    tools.push_back(std::make_unique<ShelfTool>());
    tools.push_back(std::make_unique<KeepAwakeTool>());
    tools.push_back(std::make_unique<TimerTool>());
    tools.push_back(std::make_unique<WindowTool>());
    tools.push_back(std::make_unique<ScreenCaptureTool>());
    tools.push_back(std::make_unique<SystemActions>());
    tools.push_back(std::make_unique<SystemInfoTool>());
    tools.push_back(std::make_unique<BrightnessTool>());
    tools.push_back(std::make_unique<Uninstaller>());
    tools.push_back(std::make_unique<WritingTool>());
    tools.push_back(std::make_unique<TranslateTool>());
    tools.push_back(std::make_unique<OCRTool>());
    tools.push_back(std::make_unique<VisionImageTool>());
    tools.push_back(std::make_unique<UpscaleTool>());
    tools.push_back(std::make_unique<EraseTool>());
    tools.push_back(std::make_unique<SemanticSearch>());
    tools.push_back(std::make_unique<ImageAnalyzer>());
    tools.push_back(std::make_unique<TranscribeTool>());
    tools.push_back(std::make_unique<LanguageTool>());
    tools.push_back(std::make_unique<SpeakTool>());
    return tools;
}

}  // namespace quorvant
