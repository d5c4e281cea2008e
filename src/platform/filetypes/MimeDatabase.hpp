// Reads shared-mime-info's globs2, subclasses and aliases once per process.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quorvant::filetypes {

class MimeDatabase {
public:
    // The database of the system's mime folders (XDG_DATA_DIRS, then /usr/share/mime).
    static const MimeDatabase& shared();
    // A database read from one folder; for tests.
    explicit MimeDatabase(const std::vector<std::string>& folders);

    // MIME types for an extension (lower-cased unless case-sensitive in the database), best first.
    std::vector<std::string> typesForExtension(std::string_view extension) const;
    std::string preferredExtension(std::string_view mimeType) const;
    std::string canonical(std::string_view mimeType) const;
    const std::vector<std::string>& parents(std::string_view mimeType) const;

private:
    struct Glob {
        int weight;
        std::string type;
    };
    void load(const std::string& folder);
    std::unordered_map<std::string, std::vector<Glob>> byExtension_;
    std::unordered_map<std::string, std::vector<Glob>> byExtensionCaseSensitive_;
    std::unordered_map<std::string, std::string> firstExtension_;
    std::unordered_map<std::string, std::vector<std::string>> parents_;
    std::unordered_map<std::string, std::string> aliases_;
};

}  // namespace quorvant::filetypes
