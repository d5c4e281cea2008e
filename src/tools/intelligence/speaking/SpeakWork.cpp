// Text to speech: the text spoken by espeak-ng into a Core Audio Format file of 16-bit PCM. The
// samples go to a hidden file in the output folder, which takes its name only when the speech is
// complete; a failed or cancelled run leaves nothing behind.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "base/Temporary.hpp"
#include "base/Utf8.hpp"
#include "core/module/ModuleWork.hpp"
#include "core/tool/OutputNaming.hpp"
#include "platform/voice/Voice.hpp"
#include "tools/intelligence/IntelligenceTools.hpp"

namespace quorvant {

namespace {

void putBig(std::string& out, std::uint64_t v, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

// A mono 16-bit little-endian CAF file written as samples arrive; the data chunk's size is
// filled in when it is finished.
class CafWriter {
  public:
    explicit CafWriter(const Path& folder) {
        path_ = temporary::pattern(folder);
        fd_ = ::mkostemp(path_.data(), O_CLOEXEC);
        if (fd_ < 0) fail(errno);
        if (::fchmod(fd_, 0644) != 0) fail(errno);
    }
    ~CafWriter() {
        if (fd_ >= 0) ::close(fd_);
        if (!kept_) ::unlink(path_.c_str());
    }
    CafWriter(const CafWriter&) = delete;
    CafWriter& operator=(const CafWriter&) = delete;

    void add(const std::int16_t* samples, std::size_t count, int rate) {
        if (buffer_.empty() && bytes_ == 0) header(rate);
        const std::size_t at = buffer_.size();
        buffer_.resize(at + 2 * count);
        char* out = buffer_.data() + at;
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(out, samples, 2 * count);
        } else {
            for (std::size_t i = 0; i < count; ++i) {
                const auto v = static_cast<std::uint16_t>(samples[i]);
                out[2 * i] = static_cast<char>(v & 0xff);
                out[2 * i + 1] = static_cast<char>(v >> 8);
            }
        }
        bytes_ += 2 * count;
        if (buffer_.size() >= (1 << 16)) flush();
    }
    bool empty() const { return bytes_ == 0; }

    // Completes the file and returns the temporary path it sits under.
    Path finish() {
        flush();
        std::string size;
        putBig(size, bytes_ + 4, 8);
        if (::pwrite(fd_, size.data(), size.size(), kDataSizeOffset) != 8) fail(errno);
        if (::close(fd_) != 0) {
            fd_ = -1;
            fail(errno);
        }
        fd_ = -1;
        return path_;
    }
    // The finished file now has its own name.
    void keep() { kept_ = true; }

  private:
    static constexpr off_t kDataSizeOffset = 8 + 12 + 32 + 4;

    void header(int rate) {
        std::string h = "caff";
        putBig(h, 1, 2);
        putBig(h, 0, 2);
        h += "desc";
        putBig(h, 32, 8);
        std::uint64_t bits;
        const double r = rate;
        std::memcpy(&bits, &r, 8);
        putBig(h, bits, 8);
        h += "lpcm";
        putBig(h, 2, 4);  // integer samples, little-endian
        putBig(h, 2, 4);  // bytes per packet
        putBig(h, 1, 4);  // frames per packet
        putBig(h, 1, 4);  // channels
        putBig(h, 16, 4);
        h += "data";
        putBig(h, 0, 8);
        putBig(h, 0, 4);  // edit count
        buffer_ = std::move(h);
    }
    void flush() {
        const char* p = buffer_.data();
        std::size_t left = buffer_.size();
        while (left > 0) {
            const ssize_t n = ::write(fd_, p, left);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) fail(n < 0 ? errno : EIO);
            p += n;
            left -= static_cast<std::size_t>(n);
        }
        buffer_.clear();
    }
    [[noreturn]] static void fail(int err) {
        throw ToolError::failed(
            "The audio file couldn\u2019t be written: " + std::string(std::strerror(err)) + ".");
    }

    std::string path_;
    int fd_ = -1;
    bool kept_ = false;
    std::string buffer_;
    std::uint64_t bytes_ = 0;
};

std::string trimmedText(const std::string& text) {
    const char* space = " \t\n\r\v\f";
    const std::size_t start = text.find_first_not_of(space);
    if (start == std::string::npos) return {};
    return text.substr(start, text.find_last_not_of(space) - start + 1);
}

ToolResult speakText(const ToolInput& input, const std::string&, const Params& params,
                     const ToolContext& context) {
    const std::string text =
        trimmedText(input.kind() == ToolInput::Kind::text ? input.text() : std::string());
    if (text.empty()) throw ToolError::invalidInput("Type something to speak.");
    if (utf8::codePointCount(text) > SpeakTool::kMaxCharacters)
        throw ToolError::invalidInput("Text to speak can be at most 1,000,000 characters.");

    // Only a voice of the list is handed to espeak: the value names a file in espeak's data.
    std::string voice = params["voice"];
    if (!voice.empty()) {
        bool known = false;
        for (const voice::Installed& v : voice::installed()) known = known || v.identifier == voice;
        if (!known) voice.clear();
    }
    // The system default is espeak's voice for the user's language (English when it has none).
    if (voice.empty()) voice = SpeakTool::userLanguage();
    const int wpm = static_cast<int>(std::lround(SpeakTool::wordsPerMinute(params)));
    const Path folder = context.fallbackDirectory();
    const std::string name = SpeakTool::fileName(text);

    CafWriter writer(folder);
    std::string error;
    const bool finished = voice::speak(
        text, voice, wpm, [&](const std::int16_t* samples, std::size_t count, int rate) {
            if (context.cancelled()) return false;
            try {
                writer.add(samples, count, rate);
            } catch (const std::bad_alloc&) {
                throw;
            } catch (const std::exception& e) {
                error = e.what();
                return false;
            }
            return true;
        });
    if (!error.empty()) throw ToolError::failed(error);
    if (!finished) throw Cancelled();
    if (writer.empty()) throw ToolError::failed("No speech was produced.");
    const Path temp = writer.finish();
    const Path file =
        OutputNaming::placeNew(temp, folder / (name + ".caf"), "quorvant", "caf", folder);
    writer.keep();
    return ToolResult::makeFiles({file});
}

}  // namespace

}  // namespace quorvant

QUORVANT_MODULE_WORK("speak", {"save", quorvant::speakText});
