// File types by name, with conformance: the freedesktop shared-mime-info database plus the
// abstract types tools declare (item, data, folder, image, movie, audio, text, font …).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvant {

// A type is one or more candidate identifiers: a MIME type ("image/png") or an abstract type
// ("image", "data"). A name can stand for several types (".otf" is a font and an OpenDocument
// template); each candidate is tested.
class FileType {
  public:
    // Abstract types.
    static FileType item();
    static FileType data();
    static FileType folder();
    static FileType directory();
    static FileType image();
    static FileType movie();
    static FileType audio();
    static FileType audiovisualContent();
    static FileType text();
    static FileType plainText();
    static FileType font();
    static FileType archive();
    // Desktop entries and AppImages.
    static FileType application();
    static FileType pdf();
    static FileType json();
    static FileType xml();
    static FileType html();

    // A concrete MIME type (aliases resolve to the canonical name).
    static FileType mime(std::string_view mimeType);

    // The types the database gives a filename extension (without the dot), best first;
    // nothing when the extension is unknown.
    static std::optional<FileType> fromExtension(std::string_view extension);

    // The type of a file by its extension, as a kind of data; plain data when the extension
    // is missing or unknown.
    static FileType forPath(const std::filesystem::path& path);

    // True when any candidate of this type is, or descends from, any candidate of `other`.
    bool conformsTo(const FileType& other) const;

    const std::vector<std::string>& identifiers() const { return ids_; }
    // The first candidate, e.g. "image/png" or "data".
    const std::string& identifier() const { return ids_.front(); }
    // The preferred filename extension of the first candidate ("" when none).
    std::string preferredExtension() const;

    bool operator==(const FileType& other) const { return ids_ == other.ids_; }

  private:
    explicit FileType(std::vector<std::string> ids) : ids_(std::move(ids)) {}
    std::vector<std::string> ids_;
};

}  // namespace quorvant
