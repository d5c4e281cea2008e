/*
 * Turns files into the short words and small pictures that a tool page shows. Accepted types
 * become nouns and format names, a single file becomes a line of facts, and a list becomes a count
 * with a noun and a total size. Pictures come from a chain of sources, each of which answers with
 * a null image to pass the file on to the next. That chain can decode large images or run the PDF
 * tool, so the thumbnail widget calls it from a background thread and takes the result back on the
 * GUI thread. File names suggest types first, and contents are read where a claim needs support.
 */
#include "app/toolpage/FileWords.hpp"

#include <QCryptographicHash>
#include <QImageReader>
#include <QLoggingCategory>
#include <QMimeDatabase>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTemporaryDir>
#include <QUrl>
#include <algorithm>
#include <mutex>
#include <new>
#include <set>
#include <thread>

#include <sys/stat.h>

#include "app/OnMain.hpp"
#include "app/RunThread.hpp"
#include "app/design/Symbols.hpp"
#include "app/toolpage/PageParts.hpp"
#include "core/headless/Headless.hpp"
#include "core/headless/Runner.hpp"
#include "core/tool/OutputNaming.hpp"
#include "platform/locale/NumberFormat.hpp"

namespace quorvant::app {

namespace fs = std::filesystem;
using design::Token;

namespace {

// Larger images are not decoded for a thumbnail at all.
constexpr qint64 kPixelBudget = qint64(268) * 1000 * 1000;

Q_LOGGING_CATEGORY(faults, "quorvant.faults")

// A fault met in the background, where no page shows it, logged once per sentence: every PDF of a
// list meets a missing module again.
void logFault(const std::string& sentence) {
    // Shared by all threads that draw thumbnails, hence the lock. The set keeps one entry for each
    // distinct sentence until the program ends.
    static std::mutex lock;
    static std::set<std::string> said;
    {
        std::lock_guard guard(lock);
        // The insertion is test and record in one step, so two threads with the same sentence
        // cannot both log it. The lock is released before the message is written.
        if (!said.insert(sentence).second) return;
    }
    qCWarning(faults, "%s", sentence.c_str());
}

bool contains(const std::vector<FileType>& types, const FileType& t) {
    // Looks for the very type, not for one that conforms to it: a list holding just PNG does not
    // contain the general image type.
    return std::find(types.begin(), types.end(), t) != types.end();
}

std::optional<std::uintmax_t> sizeOf(const fs::path& file) {
    // With an error_code a missing or unreadable file gives nullopt instead of an exception.
    std::error_code ec;
    const auto size = fs::file_size(file, ec);
    if (ec) return std::nullopt;
    return size;
}

// A path's extension as std::filesystem tells it ("" for ".profile", "." or ".."), without
// making a path of it.
std::string_view extensionOf(std::string_view path) {
    // The folders are cut off first, so a dot in "/a.d/file" is not taken for an extension.
    // "/a/b.tar.gz" gives ".gz", dot included.
    const auto slash = path.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    if (name == "." || name == "..") return {};
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return {};
    // The result is a view into the caller's path and is valid only as long as that string is.
    return name.substr(dot);
}

QString bytes(std::uintmax_t n) {
    return QString::fromStdString(locale::formatByteCount(static_cast<std::int64_t>(n)));
}

}  // namespace

QString FileKinds::noun(const std::vector<FileType>& types, bool plural) {
    auto pick = [plural](const char* many, const char* one) {
        return QString::fromUtf8(plural ? many : one);
    };
    // The order of these tests matters, from the broadest answer to the narrowest: a list that
    // accepts any item is about files, whatever else it names.
    if (contains(types, FileType::item())) return pick("files", "a file");
    // Here conformance counts, so a list of PNG and JPEG still reads "images". An empty list also
    // stops here, because all_of holds when there is nothing to test.
    if (std::all_of(types.begin(), types.end(),
                    [](const FileType& t) { return t.conformsTo(FileType::image()); }))
        return pick("images", "an image");
    if (types.size() == 1 && types[0] == FileType::pdf()) return pick("PDFs", "a PDF");
    // A folder type may have one companion in the list and still be called a folder; in a longer
    // list the later tests decide.
    if (contains(types, FileType::folder()) && types.size() <= 2)
        return pick("folders", "a folder");
    // Audio together with movies falls through to "videos" below.
    if (contains(types, FileType::audio()) && !contains(types, FileType::movie()))
        return pick("audio files", "an audio file");
    if (contains(types, FileType::movie())) return pick("videos", "a video");
    return pick("files", "a file");
}

QStringList FileKinds::formats(const std::vector<FileType>& types) {
    QStringList names;
    for (const FileType& t : types) {
        if (t == FileType::item()) {
            names << QStringLiteral("Any file");
        } else if (t == FileType::image()) {
            // A general type stands for many formats, so a fixed choice of familiar ones is
            // listed. Specific types reach the last branch and give their own extension, or
            // nothing if they have none.
            names << "PNG"
                  << "JPEG"
                  << "HEIC"
                  << "WebP"
                  << "TIFF"
                  << "GIF"
                  << "BMP";
        } else if (t == FileType::pdf()) {
            names << "PDF";
        } else if (t == FileType::movie() || t == FileType::mime("video/mp4") ||
                   t == FileType::mime("video/quicktime")) {
            names << "MOV"
                  << "MP4"
                  << "M4V";
        } else if (t == FileType::audio()) {
            names << "MP3"
                  << "M4A"
                  << "WAV"
                  << "AIFF";
        } else if (t == FileType::folder() || t == FileType::directory()) {
            names << QStringLiteral("Folders");
        } else if (t == FileType::mime("image/svg+xml")) {
            names << "SVG";
        } else if (t == FileType::font()) {
            names << "TTF"
                  << "OTF";
        } else if (const std::string ext = t.preferredExtension(); !ext.empty()) {
            names << QString::fromStdString(ext).toUpper();
        }
    }
    // Overlapping types repeat names, as a movie type and "video/mp4" do; the first of each stays.
    // The cap of 10 then cuts from the end: images and audio give 7 + 4 = 11 names, so "AIFF"
    // goes.
    names.removeDuplicates();
    while (names.size() > 10) names.removeLast();
    return names;
}

QString FileMeta::describe(const fs::path& file) {
    if (isDirectory(file)) return QStringLiteral("Folder");
    QStringList parts;
    // Facts that cannot be read are left out rather than shown as blanks, so a vanished file may
    // be described by its extension alone.
    if (auto size = sizeOf(file)) parts << bytes(*size);
    if (FileType::forPath(file).conformsTo(FileType::image())) {
        // The header alone: no pixels are decoded.
        QImageReader reader(QString::fromStdString(file.string()));
        const QSize px = reader.size();
        if (px.isValid()) parts << QStringLiteral("%1 \u00D7 %2").arg(px.width()).arg(px.height());
    }
    const std::string ext = file.extension().string();
    // A name ending in a bare dot has the extension ".", which says nothing and is skipped.
    if (ext.size() > 1) parts << QString::fromStdString(ext.substr(1)).toUpper();
    return parts.join(QStringLiteral(" \u00B7 "));
}

QImage FileMeta::imageThumbnail(const fs::path& file, int size) {
    if (size <= 0 || !FileType::forPath(file).conformsTo(FileType::image())) return {};
    QImageReader reader(QString::fromStdString(file.string()));
    // Turns a photo upright according to its stored orientation; it has to be set before read.
    reader.setAutoTransform(true);
    const QSize full = reader.size();
    // Checked from the header before any pixel is decoded: 20000 by 15000 is 300 million and is
    // refused. The product is taken in 64 bits, since 60000 by 60000 would overflow an int.
    if (!full.isValid() || qint64(full.width()) * full.height() > kPixelBudget) return {};
    const int longer = std::max(full.width(), full.height());
    // Reduces while reading, so 4000 by 3000 for a size of 1400 arrives as 1400 by 1050. Smaller
    // pictures keep their size. The bound is square, so it still holds after a quarter turn.
    if (longer > size) reader.setScaledSize(full.scaled(size, size, Qt::KeepAspectRatio));
    return reader.read();
}

QImage FileMeta::cachedThumbnail(const fs::path& file, int size) {
    // The desktop's shared thumbnail cache names each entry by the MD5 of the file's encoded URI.
    // A URI spelled differently gives another hash and finds nothing.
    const QByteArray uri = QUrl::fromLocalFile(QString::fromStdString(file.string())).toEncoded();
    const QString name =
        QString::fromLatin1(QCryptographicHash::hash(uri, QCryptographicHash::Md5).toHex()) +
        QStringLiteral(".png");
    const char* xdg = std::getenv("XDG_CACHE_HOME");
    const char* home = std::getenv("HOME");
    // An unset and an empty XDG_CACHE_HOME are treated alike: both fall back to .cache in the home
    // folder.
    fs::path cache = xdg && *xdg ? fs::path(xdg) : fs::path(home ? home : "") / ".cache";
    // The folder that suits the size comes first, then both in turn: 100 tries normal, large,
    // normal. The repeat merely looks again at a file that already gave no picture.
    for (const char* folder : {size > 128 ? "large" : "normal", "large", "normal"}) {
        const fs::path candidate = cache / "thumbnails" / folder / name.toStdString();
        QImageReader reader(QString::fromStdString(candidate.string()));
        const QSize s = reader.size();
        // An entry that is missing or unreadable has no valid size, and one above about a million
        // pixels is not decoded. What is found is returned as stored, not scaled to the asked
        // size.
        if (!s.isValid() || qint64(s.width()) * s.height() > 1024 * 1024) continue;
        QImage img = reader.read();
        if (!img.isNull()) return img;
    }
    return {};
}

QImage FileMeta::pdfThumbnail(const fs::path& file, int size, std::string* failure) {
    if (size <= 0 || !FileType::forPath(file).conformsTo(FileType::pdf())) return {};
    // The folder and the pages in it are deleted when this object goes out of scope, so the page
    // has to be loaded into memory before returning.
    QTemporaryDir folder;
    if (!folder.isValid()) {
        if (failure) *failure = "No temporary folder could be made for the page.";
        return {};
    }
    // An A4 page's longer side is 842 points: the renderer's dots per inch that give about
    // `size` pixels, within the tool's bounds.
    const int dpi = std::clamp(size * 72 / 842 + 1, 36, 300);
    headless::Request request;
    request.tool = "pdf2img";
    request.mode = "png";
    // Just the first page is drawn, however long the document is.
    request.params = {{"dpi", std::to_string(dpi)}, {"pages", "1"}};
    request.files = {file};
    request.outputDirectory = fs::path(folder.path().toStdString());
    // bad_alloc is itself a std::exception, so it has to be caught first. That path and a file
    // that is no PDF leave `failure` untouched: a null image does not always come with a sentence.
    try {
        headless::run(request);
    } catch (const std::bad_alloc&) {
        return {};  // short of memory: the file's symbol stays, and nothing more is asked of it
    } catch (const std::exception& e) {
        // Locked, damaged or not drawable: the file's symbol stays. A fault of the build or of
        // the program is no answer about the file, and is told.
        std::string sentence = headless::failureMessage(e);
        // An exception that is no ToolError comes from the program itself and is logged like a
        // build fault. Other tool errors concern the file and reach the caller through `failure`
        // alone.
        const auto* error = dynamic_cast<const ToolError*>(&e);
        if (!error || error->kind() == ToolError::Kind::buildFault)
            logFault("A PDF\u2019s thumbnail couldn\u2019t be drawn: " + sentence);
        // Moved from last, because the log line above still needs the sentence.
        if (failure) *failure = std::move(sentence);
        return {};
    } catch (...) {
        logFault("A PDF\u2019s thumbnail couldn\u2019t be drawn: an unknown error stopped it.");
        if (failure) *failure = "An unknown error stopped the page\u2019s drawing.";
        return {};
    }
    // If the folder cannot be opened, the error_code form yields an empty range and the function
    // ends with a null image.
    std::error_code ec;
    // The pages arrive in a folder of their own inside the output folder.
    for (const auto& entry : fs::recursive_directory_iterator(*request.outputDirectory, ec)) {
        if (!entry.is_regular_file()) continue;
        QImage page(QString::fromStdString(entry.path().string()));
        if (page.isNull()) continue;
        // The resolution is rounded up, so a page tends to come out a little large: 1400 gives 120
        // dpi and about 1403 pixels for A4. Small sizes hit the lower bound of 36 dpi, about 421
        // pixels, and are reduced here.
        if (std::max(page.width(), page.height()) > size)
            page = page.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        return page;
    }
    return {};
}

QImage FileMeta::thumbnail(const fs::path& file, int size) {
    // The cheapest sure source comes first. An image over the pixel budget is no PDF either, so it
    // ends at the cache, where the desktop may already hold a small version.
    QImage image = imageThumbnail(file, size);
    if (image.isNull()) image = pdfThumbnail(file, size);
    if (image.isNull()) image = cachedThumbnail(file, size);
    return image;
}

OnDisk OnDisk::of(const fs::path& file) {
    const std::string& native = file.native();
    // A trailing slash marks a folder by its spelling alone and spares the system call; such a
    // path is not checked for existence.
    if (!native.empty() && native.back() == '/') return {.folder = true};
    struct stat st {};
    // stat follows symbolic links, so a link to a folder counts as a folder.
    if (::stat(native.c_str(), &st) != 0) return {};
    if (S_ISDIR(st.st_mode)) return {.folder = true};
    // Pipes, devices and the like have no meaningful length and count as 0.
    return {.size = S_ISREG(st.st_mode) ? static_cast<std::uintmax_t>(st.st_size) : 0};
}

QString FileSummary::text(const std::vector<fs::path>& files) {
    std::uintmax_t total = 0;
    // Files whose size cannot be read add nothing to the total but are still counted in the text.
    for (const auto& f : files) total += sizeOf(f).value_or(0);
    return text(files, total);
}

QString FileSummary::text(const std::vector<fs::path>& files, std::uintmax_t total) {
    if (files.empty()) return QStringLiteral("No files");
    // A type is told by the name's extension: each one is looked up once, however many files
    // share it.
    std::set<std::string_view> extensions;
    // The views point into the paths of `files`, which outlive the set. Five hundred names ending
    // in ".jpg" leave one entry, while ".JPG" is an entry of its own.
    for (const auto& f : files) extensions.insert(extensionOf(f.native()));
    auto all = [&extensions](const FileType& t) {
        return std::all_of(extensions.begin(), extensions.end(), [&t](std::string_view extension) {
            std::string name(1, 'f');
            name.append(extension);
            const FileType type = FileType::forPath(fs::path(std::move(name)));
            return type != FileType::data() && type.conformsTo(t);
        });
    };
    // The name only suggests the type: a file whose first bytes say it is something else (a
    // text file named like a picture) is no image or PDF. Contents that tell nothing keep the
    // name's word; past kContentChecks files the names alone decide, so a long list stays quick.
    auto contentAgrees = [&files](std::initializer_list<const char*> prefixes) {
        // Built once and shared by later calls, because loading the type database is costly.
        static const QMimeDatabase database;
        constexpr std::size_t kContentChecks = 200;
        for (std::size_t i = 0; i < std::min(files.size(), kContentChecks); ++i) {
            const QMimeType found = database.mimeTypeForFile(
                QString::fromStdString(files[i].string()), QMimeDatabase::MatchContent);
            // The default type means that the contents were not recognised, which is no
            // contradiction of the name.
            if (!found.isValid() || found.isDefault()) continue;
            const QString name = found.name();
            if (std::none_of(prefixes.begin(), prefixes.end(),
                             [&name](const char* p) { return name.startsWith(QLatin1String(p)); }))
                return false;
        }
        return true;
    };
    // In the tests below the names are judged first, so files are opened only when all names
    // already agree. Media files are accepted by name alone.
    const bool one = files.size() == 1;
    QString noun;
    if (all(FileType::image()) && contentAgrees({"image/"}))
        noun = one ? "image" : "images";
    else if (all(FileType::pdf()) && contentAgrees({"application/pdf"}))
        noun = one ? "PDF" : "PDFs";
    else if (all(FileType::audiovisualContent()))
        noun = one ? "media file" : "media files";
    else
        noun = one ? "file" : "files";
    return QStringLiteral("%1 %2 \u00B7 %3").arg(files.size()).arg(noun, bytes(total));
}

FileThumb::FileThumb(const fs::path& file, int size, QWidget* parent)
    : QWidget(parent), size_(size) {
    setFixedSize(size, size);
    QPointer<FileThumb> self(this);
    // Decoding can take a while for a large photo: never on the GUI thread.
    RunThread::background([self, file, size](std::stop_token) {
        // Asks for twice the widget's side, so a 40-pixel thumbnail has 80 pixels to draw from on
        // a high-density screen.
        QImage img = FileMeta::thumbnail(file, size * 2);
        if (img.isNull()) return;
        onMain([self, img = std::move(img)] {
            // The widget may be gone by the time the picture arrives, for instance when its row
            // was removed.
            if (!self) return;
            self->image_ = img;
            self->update();
        });
    });
}

void FileThumb::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), 6, 6);
    p.setClipPath(clip);
    p.fillRect(rect(), tokenColor(Token::background200, this));
    if (!image_.isNull()) {
        // Fills the square and lets the clip cut the overhang: a 200 by 100 picture in a 40-pixel
        // square becomes 80 by 40 and starts at x = -20.
        const QSizeF covered =
            QSizeF(image_.size()).scaled(QSizeF(size()), Qt::KeepAspectRatioByExpanding);
        const QRectF target((width() - covered.width()) / 2, (height() - covered.height()) / 2,
                            covered.width(), covered.height());
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(target, image_);
    } else {
        // Until a picture arrives, or if none can be made, a document symbol stands in with a
        // margin of 12% a side: 6 pixels in a 50-pixel square, leaving 38.
        const qreal m = size_ * 0.12;
        const QPixmap pm = design::Symbols::render("doc", tokenColor(Token::gray900, this),
                                                   size_ - 2 * m, devicePixelRatioF());
        if (!pm.isNull()) p.drawPixmap(QPointF(m, m), pm);
    }
    p.setClipping(false);
    drawBox(p, QRectF(rect()), 6, Qt::transparent,
            std::make_pair(1.0, tokenColor(Token::border, this)));
}

}  // namespace quorvant::app
