// How the tool page talks about files: accepted types in words ("images", "a PDF") and as format
// names, a one-line description of one file, a summary of a set of files, and small square
// thumbnails decoded off the GUI thread.
#pragma once

#include <QImage>
#include <QString>
#include <QWidget>
#include <optional>
#include <vector>

#include "platform/filetypes/FileType.hpp"

namespace quorvant::app {

class FileKinds {
  public:
    static QString noun(const std::vector<FileType>& types, bool plural);
    // At most 10 short format names.
    static QStringList formats(const std::vector<FileType>& types);
};

class FileMeta {
  public:
    // Size · pixel size · extension, joined by " · "; "Folder" for a folder; possibly empty.
    static QString describe(const std::filesystem::path& file);
    // An image file decoded straight at a longer side of at most `size` pixels, within the pixel
    // budget; a null image for anything else.
    static QImage imageThumbnail(const std::filesystem::path& file, int size);
    // The desktop's cached thumbnail of any file (the freedesktop thumbnail cache), if any.
    static QImage cachedThumbnail(const std::filesystem::path& file, int size);
    // A PDF's first page drawn at a longer side of about `size` pixels (by the PDF family's page
    // renderer, loaded when first asked); a null image for anything else or a page that cannot
    // be drawn, with the sentence saying why in `failure` when one is given. A page the file
    // can't give (locked, damaged) leaves the file its symbol; a fault of the installation (the
    // PDF module missing or of another build) or of the program is also logged, once a sentence,
    // under the category "quorvant.faults". Slow: never on the GUI thread.
    static QImage pdfThumbnail(const std::filesystem::path& file, int size,
                               std::string* failure = nullptr);
    // The first of the three that gives a picture.
    static QImage thumbnail(const std::filesystem::path& file, int size);
};

// What one look at the disk tells of a file offered to a page: whether it is a folder, and the
// size of a regular file (0 for anything else or what cannot be read). Links are followed.
struct OnDisk {
    bool folder = false;
    std::uintmax_t size = 0;
    static OnDisk of(const std::filesystem::path& file);
};

class FileSummary {
  public:
    // "No files", or "3 images · 2.4 MB".
    static QString text(const std::vector<std::filesystem::path>& files);
    // The same with the files' total size already known.
    static QString text(const std::vector<std::filesystem::path>& files, std::uintmax_t bytes);
};

// A square thumbnail: the file's picture covering the square, else a file symbol; the picture is
// loaded on a worker and arrives later.
class FileThumb : public QWidget {
  public:
    FileThumb(const std::filesystem::path& file, int size, QWidget* parent = nullptr);

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    QImage image_;
    int size_;
};

}  // namespace quorvant::app
