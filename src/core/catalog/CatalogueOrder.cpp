/*
 * Keeps the 143 tool ids in one list whose order is itself data. ToolRegistry finds an id here and
 * passes its position to makeCatalogTool, so "hash", at index 14, is built with
 * makeCatalogTool(14). The registry also walks the list from index 0 upwards when it builds the
 * whole catalogue tool by tool.
 */
#include "core/catalog/CatalogueOrder.hpp"

namespace quorvant {

// Inserting, removing or moving an id shifts the index of the ids after it, so what
// makeCatalogTool builds for those indexes has to change in step. An id must appear once: the
// lookup in ToolRegistry::tool stops at the first match, while the whole-list loop would visit
// both positions.
const std::vector<std::string>& catalogueOrder() {
    // Filled on the first call and shared afterwards, so references to it and its ids stay valid
    // while the program runs.
    static const std::vector<std::string> order = {
        "case",       "clean",       "count",       "replace",      "diff",       "extract",
        "lines",      "slug",        "fancy",       "lorem",        "markdown",   "unicode",
        "frequency",  "encode",      "hash",        "uuid",         "json",       "timestamp",
        "base",       "jwt",         "regex",       "url",          "hmac",       "escape",
        "cron",       "chmod",       "cidr",        "semver",       "curl",       "http",
        "mime",       "xml",         "sql",         "jsontypes",    "csvjson",    "csv",
        "chart",      "jsonx",       "yaml",        "stats",        "mock",       "annotate",
        "imgconvert", "imgresize",   "imgcompress", "imgtransform", "imgfilter",  "imgmeta",
        "watermark",  "imgcombine",  "imgsplit",    "icons",        "imginspect", "imgcompare",
        "pdfedit",    "pdfmerge",    "pdfpages",    "pdf2img",      "img2pdf",    "doc2pdf",
        "office2pdf", "pdfcompress", "pdfsecure",   "pdfstamp",     "pdflayout",  "pdfsign",
        "pdfocr",     "pdfredact",   "pdfcompare",  "pdfmeta",      "pdfinfo",    "color",
        "contrast",   "palette",     "css",         "imggen",       "svg",        "fonts",
        "aspect",     "filehash",    "filetype",    "rename",       "duplicates", "folder",
        "archive",    "split",       "calc",        "calendar",     "units",      "percent",
        "dates",      "timezones",   "finance",     "number",       "random",     "health",
        "costs",      "qr",          "barcode",     "invoice",      "bizcalc",    "bizwrite",
        "socialcard", "limits",      "thread",      "hashtags",     "password",   "strength",
        "encrypt",    "fileencrypt", "totp",        "basicauth",    "redact",     "recorder",
        "video",      "frames",      "audio",       "mediainfo",    "waveform",   "tones",
        "resume",     "salary",      "clipboard",   "shelf",        "awake",      "timer",
        "window",     "screengrab",  "system",      "sysinfo",      "brightness", "uninstall",
        "write",      "translate",   "ocr",         "vision",       "upscale",    "erase",
        "semantic",   "analyze",     "transcribe",  "language",     "speak"};
    return order;
}

}  // namespace quorvant
