/*
 * Drives scanners through SANE and writes each scanned page as a PNG to a file descriptor. A
 * Library starts SANE and must outlive the Sessions, each of which holds one open device. A caller
 * configures a session, calls scanPng for one page after another until it returns nothing, then
 * calls endBatch. Inside scanPng, raw bytes are cut into whole rows, narrowed to 8 bits if needed,
 * and passed to a PngWriter that hides libpng's long jumps. Most SANE failures surface as a thrown
 * Error carrying SANE's own text.
 */
#include "platform/scanner/Scanner.hpp"

#include <png.h>
#include <sane/sane.h>
#include <sane/saneopts.h>
#include <unistd.h>

#include <csetjmp>
#include <cstdio>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

namespace quorvant::scanner {

namespace {

SANE_Handle handleOf(void* handle) {
    return static_cast<SANE_Handle>(handle);
}

[[noreturn]] void fail(SANE_Status status) {
    throw Error(sane_strstatus(status));
}

// The cast to unsigned char matters: tolower is undefined for negative values, which a plain char
// can hold for non-ASCII bytes.
std::string lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Matches on fragments because backends word their sources differently: "ADF Duplex" becomes "adf
// duplex" and is accepted for its "adf", while "Flatbed" is not.
bool namesFeeder(const std::string& value) {
    const std::string v = lower(value);
    return v.find("feeder") != std::string::npos || v.find("adf") != std::string::npos ||
           v.find("automatic document") != std::string::npos;
}

// Options are looked up by name every time: setting one may make the backend reload them all.
struct Option {
    // A failed lookup keeps these defaults, and callers test the descriptor, not the index.
    SANE_Int index = -1;
    const SANE_Option_Descriptor* descriptor = nullptr;
};

// Option 0 holds the number of options, itself included, so a count of 5 means the named ones are
// 1 to 4. An unknown name or an unreadable count gives an empty Option.
Option find(SANE_Handle h, const char* name) {
    SANE_Int count = 0;
    const SANE_Option_Descriptor* first = sane_get_option_descriptor(h, 0);
    if (!first ||
        sane_control_option(h, 0, SANE_ACTION_GET_VALUE, &count, nullptr) != SANE_STATUS_GOOD)
        return {};
    for (SANE_Int i = 1; i < count; ++i) {
        const SANE_Option_Descriptor* d = sane_get_option_descriptor(h, i);
        // Group headings and the like may have no name, hence the check before the comparison.
        if (d && d->name && std::strcmp(d->name, name) == 0) return {i, d};
    }
    return {};
}

bool settable(const Option& option) {
    return option.descriptor && SANE_OPTION_IS_ACTIVE(option.descriptor->cap) &&
           SANE_OPTION_IS_SETTABLE(option.descriptor->cap);
}

// Copies the strings out, so the result stays usable after setting an option makes the backend
// reload its descriptors. Anything but a string option with a list gives an empty vector.
std::vector<std::string> stringList(const Option& option) {
    std::vector<std::string> values;
    if (!option.descriptor || option.descriptor->type != SANE_TYPE_STRING ||
        option.descriptor->constraint_type != SANE_CONSTRAINT_STRING_LIST)
        return values;
    for (const SANE_String_Const* s = option.descriptor->constraint.string_list; s && *s; ++s)
        values.emplace_back(*s);
    return values;
}

// Needs a found option: the descriptor is read without a check, here and in the two conversions
// below.
bool isFixed(const Option& option) {
    return option.descriptor->type == SANE_TYPE_FIXED;
}

// Fixed-point words carry 16 fractional bits, so a word of 19660800 reads as 300.0; an integer
// option's word is taken as it is.
double wordValue(const Option& option, SANE_Word word) {
    return isFixed(option) ? SANE_UNFIX(word) : static_cast<double>(word);
}

// Integer options get the nearest whole number, so 299.6 is sent as 300 and not cut to 299.
SANE_Word toWord(const Option& option, double value) {
    return isFixed(option) ? SANE_FIX(value) : static_cast<SANE_Word>(std::lround(value));
}

// The word lists and stepped ranges a numeric option takes; a range without steps gives nothing.
std::vector<double> numericValues(const Option& option) {
    std::vector<double> values;
    const SANE_Option_Descriptor* d = option.descriptor;
    if (!d || (d->type != SANE_TYPE_INT && d->type != SANE_TYPE_FIXED)) return values;
    if (d->constraint_type == SANE_CONSTRAINT_WORD_LIST && d->constraint.word_list) {
        const SANE_Word* list = d->constraint.word_list;
        // The first word is the length of the list: {3, 75, 150, 300} yields 75, 150 and 300.
        for (SANE_Word i = 1; i <= list[0]; ++i) values.push_back(wordValue(option, list[i]));
    } else if (d->constraint_type == SANE_CONSTRAINT_RANGE && d->constraint.range) {
        const SANE_Range* r = d->constraint.range;
        const double lo = wordValue(option, r->min), hi = wordValue(option, r->max);
        const double step = wordValue(option, r->quant);
        // A bound on the list keeps a backend's odd range from sizing anything large.
        if (step > 0 && hi >= lo && (hi - lo) / step < 100000) {
            // The extra thousandth of a step keeps the top value in the list if rounding puts it
            // slightly above hi. A range of 75 to 300 by 75 gives four values.
            for (double v = lo; v <= hi + step / 1000; v += step) values.push_back(v);
        }
    }
    // rangeOf takes the first and last entries as the bounds, and capabilities drops only
    // neighbouring duplicates, so both depend on this order.
    std::sort(values.begin(), values.end());
    return values;
}

// A range is read from its bounds directly, because numericValues gives nothing for one without
// steps. A word list falls back to its smallest and largest entries.
std::optional<std::pair<double, double>> rangeOf(const Option& option) {
    const SANE_Option_Descriptor* d = option.descriptor;
    if (!d || (d->type != SANE_TYPE_INT && d->type != SANE_TYPE_FIXED)) return std::nullopt;
    if (d->constraint_type == SANE_CONSTRAINT_RANGE && d->constraint.range)
        return std::pair{wordValue(option, d->constraint.range->min),
                         wordValue(option, d->constraint.range->max)};
    const auto values = numericValues(option);
    if (values.empty()) return std::nullopt;
    return std::pair{values.front(), values.back()};
}

// Does nothing if the option is absent, inactive, read-only or not a string; only a refusal by the
// backend throws.
void setString(SANE_Handle h, const char* name, const std::string& value) {
    const Option option = find(h, name);
    if (!settable(option) || option.descriptor->type != SANE_TYPE_STRING) return;
    // The backend may treat the buffer as being of the option's declared size, so it is at least
    // that long, and zero-filled to end the string. With a size of 20, "Flatbed" takes 20 bytes;
    // with a size of 4 it takes 8.
    std::vector<char> buffer(std::max<std::size_t>(option.descriptor->size, value.size() + 1), 0);
    std::memcpy(buffer.data(), value.data(), value.size());
    const SANE_Status status =
        sane_control_option(h, option.index, SANE_ACTION_SET_VALUE, buffer.data(), nullptr);
    if (status != SANE_STATUS_GOOD) fail(status);
}

// Sets a single-valued number; false when the device has no such option to set.
bool setNumber(SANE_Handle h, const char* name, double value) {
    // The size check rules out array options, for which the backend would read past the single
    // word passed below.
    const Option option = find(h, name);
    if (!settable(option) || option.descriptor->size != sizeof(SANE_Word) ||
        (option.descriptor->type != SANE_TYPE_INT && option.descriptor->type != SANE_TYPE_FIXED))
        return false;
    // The backend may round the value it is given, so true means accepted, not set exactly;
    // configure reads the resolution back for that reason.
    SANE_Word word = toWord(option, value);
    const SANE_Status status =
        sane_control_option(h, option.index, SANE_ACTION_SET_VALUE, &word, nullptr);
    if (status != SANE_STATUS_GOOD) fail(status);
    return true;
}

// Unlike setNumber this accepts options that can't be set, and a failed read gives no value where
// a failed write throws.
std::optional<double> getNumber(SANE_Handle h, const char* name) {
    const Option option = find(h, name);
    if (!option.descriptor || option.descriptor->size != sizeof(SANE_Word) ||
        !SANE_OPTION_IS_ACTIVE(option.descriptor->cap) ||
        (option.descriptor->type != SANE_TYPE_INT && option.descriptor->type != SANE_TYPE_FIXED))
        return std::nullopt;
    SANE_Word word = 0;
    if (sane_control_option(h, option.index, SANE_ACTION_GET_VALUE, &word, nullptr) !=
        SANE_STATUS_GOOD)
        return std::nullopt;
    return wordValue(option, word);
}

// The first value of the list that `match` accepts.
template <typename Match>
std::optional<std::string> firstOf(const std::vector<std::string>& values, Match match) {
    // The test sees lower case, but the device's own spelling is returned, since that is what has
    // to be sent back to it.
    for (const auto& v : values)
        if (match(lower(v))) return v;
    return std::nullopt;
}

}  // namespace

Library::Library() {
    SANE_Int version = 0;
    const SANE_Status status = sane_init(&version, nullptr);
    if (status != SANE_STATUS_GOOD) fail(status);
}

// Shuts SANE down for the whole process, so every Session has to be gone by now: its destructor
// still uses its handle.
Library::~Library() {
    sane_exit();
}

std::vector<Device> Library::devices() {
    const SANE_Device** list = nullptr;
    // SANE_FALSE asks for network scanners as well as local ones.
    const SANE_Status status = sane_get_devices(&list, SANE_FALSE);
    if (status != SANE_STATUS_GOOD) fail(status);
    std::vector<Device> devices;
    for (const SANE_Device** d = list; d && *d; ++d) {
        // A session is opened by name, so an entry without one is of no use. The texts are copied
        // because the list belongs to SANE.
        if (!(*d)->name) continue;
        devices.push_back(
            {(*d)->name, (*d)->vendor ? (*d)->vendor : "", (*d)->model ? (*d)->model : ""});
    }
    return devices;
}

Session::Session(const std::string& deviceName) : name_(deviceName) {
    SANE_Handle h = nullptr;
    const SANE_Status status = sane_open(deviceName.c_str(), &h);
    // Throwing here means the destructor never runs, so it only ever sees a handle that was
    // opened.
    if (status != SANE_STATUS_GOOD) fail(status);
    handle_ = h;
}

// Cancelling first ends any scan or batch still under way before the handle is closed.
Session::~Session() {
    sane_cancel(handleOf(handle_));
    sane_close(handleOf(handle_));
}

Capabilities Session::capabilities() const {
    SANE_Handle h = handleOf(handle_);
    Capabilities caps;
    for (const auto& value : stringList(find(h, SANE_NAME_SCAN_SOURCE)))
        if (namesFeeder(value)) caps.hasFeeder = true;
    for (double v : numericValues(find(h, SANE_NAME_SCAN_RESOLUTION))) {
        const int dpi = static_cast<int>(std::lround(v));
        // The values arrive sorted, so comparing with the last one kept is enough to drop repeats:
        // 299.6 and 300 both round to 300 and are listed once.
        if (dpi > 0 && (caps.resolutions.empty() || caps.resolutions.back() != dpi))
            caps.resolutions.push_back(dpi);
    }
    return caps;
}

// Applies the settings in dependency order and returns the resolution the device reports
// afterwards. Options the device lacks are skipped without an error, while a value it refuses
// throws.
int Session::configure(const Settings& settings) {
    SANE_Handle h = handleOf(handle_);
    // The source first: a feeder may have a scan area and resolutions of its own.
    const auto sources = stringList(find(h, SANE_NAME_SCAN_SOURCE));
    std::optional<std::string> source;
    if (settings.feeder) {
        // Both sides of the sheet are preferred: from "Flatbed", "ADF Front" and "ADF Duplex" this
        // picks the last, and only without a duplex entry does the first feeder win.
        source = firstOf(sources, [](const std::string& v) {
            return namesFeeder(v) && v.find("duplex") != std::string::npos;
        });
        if (!source) source = firstOf(sources, [](const std::string& v) { return namesFeeder(v); });
    } else {
        // A source whose name starts with "flatbed" comes first, then whichever isn't a feeder. If
        // neither exists the device keeps its current source.
        source = firstOf(sources, [](const std::string& v) { return v.find("flatbed") == 0; });
        if (!source)
            source = firstOf(sources, [](const std::string& v) { return !namesFeeder(v); });
    }
    if (source) setString(h, SANE_NAME_SCAN_SOURCE, *source);

    const auto modes = stringList(find(h, SANE_NAME_SCAN_MODE));
    std::optional<std::string> mode;
    int depth = 8;
    switch (settings.colour) {
        case Colour::color:
            mode = firstOf(modes, [](const std::string& v) { return v == "color"; });
            break;
        case Colour::gray:
            mode = firstOf(modes, [](const std::string& v) { return v == "gray" || v == "grey"; });
            break;
        case Colour::bw:
            depth = 1;
            mode = firstOf(modes,
                           [](const std::string& v) { return v == "lineart" || v == "binary"; });
            // A device without a line-art mode scans grey at one bit where it can.
            if (!mode)
                mode =
                    firstOf(modes, [](const std::string& v) { return v == "gray" || v == "grey"; });
            break;
    }
    if (mode) setString(h, SANE_NAME_SCAN_MODE, *mode);
    // The result is ignored on purpose of the flow: a device without a settable depth keeps its
    // own, and scanPng reads the real depth from the frame.
    setNumber(h, SANE_NAME_BIT_DEPTH, depth);

    setNumber(h, SANE_NAME_SCAN_RESOLUTION, settings.resolution);

    // The whole area the source covers.
    for (const char* corner : {SANE_NAME_SCAN_TL_X, SANE_NAME_SCAN_TL_Y}) {
        // The limits are looked up here, after the source, mode and resolution are set, because
        // each of those may change them. The top left corner goes to its minimum and the bottom
        // right one, below, to its maximum.
        if (const auto range = rangeOf(find(h, corner))) setNumber(h, corner, range->first);
    }
    for (const char* corner : {SANE_NAME_SCAN_BR_X, SANE_NAME_SCAN_BR_Y}) {
        if (const auto range = rangeOf(find(h, corner))) setNumber(h, corner, range->second);
    }
    // The device may have settled on another value: if 1000 was asked for and it reports 600, then
    // 600 is returned. The requested number stands only when nothing can be read.
    const auto used = getNumber(h, SANE_NAME_SCAN_RESOLUTION);
    return used ? static_cast<int>(std::lround(*used)) : settings.resolution;
}

namespace {

// libpng reports failures by a long jump: each step below sets its own landing point and holds
// nothing that needs a destructor, so a failure only turns into `false`.
struct Png {
    // The members are filled in the order file, png, info, and pngClose copes with whichever of
    // them are still null.
    png_structp png = nullptr;
    png_infop info = nullptr;
    FILE* file = nullptr;
};

// libpng requires that an error handler never returns. The jump lands in the latest setjmp, so
// each function that calls libpng with this struct must set its own before doing so.
void pngFailed(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}

void pngWarned(png_structp, png_const_charp) {}

// Writes the header at once, so the page's height must be final by the time this is called.
bool pngStart(Png& s, int fd, const PageInfo& page) {
    // Closing the stream also closes its descriptor; working on a duplicate leaves the caller's fd
    // open.
    const int copy = ::dup(fd);
    if (copy < 0) return false;
    s.file = ::fdopen(copy, "wb");
    if (!s.file) {
        ::close(copy);
        return false;
    }
    s.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, pngFailed, pngWarned);
    if (!s.png) return false;
    s.info = png_create_info_struct(s.png);
    if (!s.info) return false;
    // The landing point lives inside the png struct, so it can be set only now; the two create
    // calls above report failure by returning null.
    if (setjmp(png_jmpbuf(s.png))) return false;
    png_init_io(s.png, s.file);
    png_set_IHDR(s.png, s.info, static_cast<png_uint_32>(page.width),
                 static_cast<png_uint_32>(page.height), page.depth,
                 page.channels == 3 ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(s.png, s.info);
    // SANE's set bit is black; PNG's is white.
    if (page.depth == 1) png_set_invert_mono(s.png);
    return true;
}

// Expects count rows lying stride bytes apart; bytes beyond what the image's width needs are not
// used, so padded rows are fine.
bool pngRows(Png& s, const std::uint8_t* rows, std::size_t count, std::size_t stride) {
    if (setjmp(png_jmpbuf(s.png))) return false;
    for (std::size_t i = 0; i < count; ++i)
        png_write_row(s.png, const_cast<png_bytep>(rows + i * stride));
    return true;
}

bool pngEnd(Png& s) {
    if (setjmp(png_jmpbuf(s.png))) return false;
    png_write_end(s.png, nullptr);
    return true;
}

// Frees everything; false when the file's last bytes could not be written.
bool pngClose(Png& s) {
    // The info struct may be missing if pngStart stopped early, and then only the write struct is
    // freed.
    if (s.png) png_destroy_write_struct(&s.png, s.info ? &s.info : nullptr);
    bool ok = true;
    // Buffered bytes are flushed here, so a full disk may show up only at this point.
    if (s.file) ok = std::fclose(s.file) == 0;
    // Clearing the members makes a second call do nothing, which happens after every successful
    // finish, when the destructor runs.
    s = {};
    return ok;
}

// Takes the rows of a frame as they come and writes them as PNG: straight through when the
// frame's height is known, else held until its end.
class PngWriter {
  public:
    PngWriter(int fd, PageInfo page, std::size_t stride)
        : fd_(fd), page_(page), stride_(stride), known_(page.height > 0) {
        if (known_ && !pngStart(png_, fd_, page_)) fail();
    }
    ~PngWriter() { pngClose(png_); }

    // Takes whole rows only, each stride_ bytes long, and must not be called after finish.
    void rows(const std::uint8_t* data, std::size_t count) {
        if (!known_) {
            held_.insert(held_.end(), data, data + count * stride_);
            return;
        }
        // Rows past the announced height are dropped: the image's size is already written.
        const auto room = static_cast<std::size_t>(page_.height) - written_;
        // If the height is 100 and 98 rows are written, a delivery of 5 is cut to 2; later ones
        // are cut to 0 and skip libpng.
        count = std::min(count, room);
        if (count && !pngRows(png_, data, count, stride_)) fail();
        written_ += count;
    }

    // Completes the file and returns the page with its real height, which for a frame of unknown
    // length is known only now. To be called once, after the last rows.
    PageInfo finish() {
        if (!known_) {
            // Only whole rows were held, so the division is exact: 7500 bytes at a stride of 2500
            // make 3 rows.
            page_.height = static_cast<int>(held_.size() / stride_);
            if (page_.height == 0) throw Error("The scanner sent an empty page.");
            if (!pngStart(png_, fd_, page_) ||
                !pngRows(png_, held_.data(), static_cast<std::size_t>(page_.height), stride_))
                fail();
        } else if (written_ < static_cast<std::size_t>(page_.height)) {
            // A frame cut short: the rest of the page stays white.
            const std::vector<std::uint8_t> white(stride_, page_.depth == 1 ? 0x00 : 0xFF);
            // Filler passes through the same inversion as scanned rows, which is why white is 0x00
            // at depth 1. With 98 of 100 rows written, this adds two.
            while (written_ < static_cast<std::size_t>(page_.height)) {
                if (!pngRows(png_, white.data(), 1, stride_)) fail();
                ++written_;
            }
        }
        if (!pngEnd(png_) || !pngClose(png_)) fail();
        return page_;
    }

  private:
    [[noreturn]] void fail() {
        // scanPng clears errno before creating the writer, so zero here means there is no system
        // reason to quote.
        if (errno == 0) throw Error("Couldn\u2019t write the scanned page.");
        throw Error(std::string("Couldn\u2019t write the scanned page: ") + std::strerror(errno) +
                    ".");
    }

    // Borrowed from the caller and never closed here.
    int fd_;
    PageInfo page_;
    std::size_t stride_;
    // Fixed at construction; page_.height can't replace it, since finish fills that in for held
    // frames.
    bool known_;
    Png png_;
    // Counts rows only when the height is known; otherwise held_ collects them instead.
    std::size_t written_ = 0;
    std::vector<std::uint8_t> held_;
};

}  // namespace

// Scans one page. An empty optional means the feeder has run out, which is how a batch ends
// normally. After a good page the scan isn't cancelled, so the next call can go on with the same
// batch.
std::optional<PageInfo> Session::scanPng(int fd, std::stop_token stop) {
    SANE_Handle h = handleOf(handle_);
    // Asked to stop before the paper moved: nothing is started.
    if (stop.stop_requested()) fail(SANE_STATUS_CANCELLED);
    SANE_Status status = sane_start(h);
    if (status == SANE_STATUS_NO_DOCS) return std::nullopt;
    if (status != SANE_STATUS_GOOD) fail(status);
    // Asked for after the start, when SANE gives the actual values for this frame and not an
    // estimate.
    SANE_Parameters p{};
    status = sane_get_parameters(h, &p);
    if (status != SANE_STATUS_GOOD) {
        sane_cancel(h);
        fail(status);
    }
    const bool rgb = p.format == SANE_FRAME_RGB;
    // Only pages that come as a single frame are taken: a device sending red, green and blue in
    // separate passes is turned away by its format.
    if ((p.format != SANE_FRAME_GRAY && !rgb) || !p.last_frame ||
        (p.depth != 1 && p.depth != 8 && p.depth != 16) || (rgb && p.depth == 1) ||
        p.pixels_per_line <= 0 || p.bytes_per_line <= 0) {
        sane_cancel(h);
        throw Error("This scanner sends its pages in a form Quorvant can\u2019t read.");
    }
    const std::size_t rowBytes = static_cast<std::size_t>(p.bytes_per_line);
    // Lines count toward the pixel budget as they arrive, for a page of unknown length too.
    const auto tooLarge = [&](std::int64_t lines) {
        // Widening to 64 bits before multiplying avoids overflow in int. A page exactly on the
        // budget still passes.
        return static_cast<std::int64_t>(p.pixels_per_line) * lines > kPixelBudget;
    };
    // With an announced height the page is refused before any of it is read; the check in the loop
    // covers the rest.
    if (p.lines > 0 && tooLarge(p.lines)) {
        sane_cancel(h);
        throw Error("The page is too large to scan at this resolution.");
    }
    // SANE reports an unknown length as -1, which becomes 0 here and makes the writer hold the
    // rows until the end.
    PageInfo page{p.pixels_per_line, p.lines > 0 ? p.lines : 0, rgb ? 3 : 1,
                  p.depth == 16 ? 8 : p.depth};
    const std::size_t samples = static_cast<std::size_t>(page.width) * page.channels;
    // Narrowed rows are packed without padding, others keep the scanner's row length. A 16-bit RGB
    // row of 2550 pixels has 7650 samples and at least 15300 bytes, and is written with a stride
    // of 7650.
    const std::size_t stride = p.depth == 16 ? samples : rowBytes;
    try {
        errno = 0;
        PngWriter writer(fd, page, stride);
        // Whole rows go on; a row split between two reads waits at the front of the buffer.
        std::vector<std::uint8_t> buffer(std::max<std::size_t>(256 * 1024, 4 * rowBytes));
        std::vector<std::uint8_t> narrow;
        // Stays below one row after each pass, and the buffer holds at least four, so there is
        // room for the next read.
        std::size_t held = 0;
        std::int64_t lines = 0;
        for (;;) {
            // Checked between reads, so a stop takes effect once the current read returns.
            if (stop.stop_requested()) fail(SANE_STATUS_CANCELLED);
            SANE_Int got = 0;
            status = sane_read(h, buffer.data() + held, static_cast<SANE_Int>(buffer.size() - held),
                               &got);
            // Bytes of an unfinished last row still in the buffer are dropped; if the height was
            // announced, finish fills the gap with white.
            if (status == SANE_STATUS_EOF) break;
            if (status != SANE_STATUS_GOOD) fail(status);
            held += static_cast<std::size_t>(got);
            // With rows of 1000 bytes and 2500 held, two rows go on and the remaining 500 bytes
            // move to the front. A short read may give a count of 0, which passes through
            // harmlessly.
            const std::size_t count = held / rowBytes;
            lines += static_cast<std::int64_t>(count);
            // Tested before the rows are handed over, which also bounds what the writer holds for
            // a page of unknown length.
            if (tooLarge(lines)) throw Error("The page is too large to scan at this resolution.");
            if (p.depth == 16) {
                // Samples in the machine's byte order; the high byte is what an 8-bit page keeps.
                narrow.resize(count * samples);
                for (std::size_t r = 0; r < count; ++r) {
                    const std::uint8_t* row = buffer.data() + r * rowBytes;
                    for (std::size_t i = 0; i < samples; ++i) {
                        std::uint16_t sample;
                        // Copied out bytewise because the row is a plain byte buffer with no
                        // promised alignment; a sample of 0xABCD then keeps 0xAB.
                        std::memcpy(&sample, row + 2 * i, 2);
                        narrow[r * samples + i] = static_cast<std::uint8_t>(sample >> 8);
                    }
                }
                writer.rows(narrow.data(), count);
            } else {
                writer.rows(buffer.data(), count);
            }
            const std::size_t used = count * rowBytes;
            // The two areas can overlap when the leftover is longer than the part used, so memcpy
            // wouldn't do.
            std::memmove(buffer.data(), buffer.data() + used, held - used);
            held -= used;
        }
        return writer.finish();
    } catch (...) {
        // Any failure, a stop included, ends the scan on the device before the error goes on to
        // the caller. The writer is already destroyed by then.
        sane_cancel(h);
        throw;
    }
}

// Tells the device that no more pages will be asked for, since scanPng leaves the batch open after
// a good page and when the feeder is empty.
void Session::endBatch() {
    sane_cancel(handleOf(handle_));
}

}  // namespace quorvant::scanner
