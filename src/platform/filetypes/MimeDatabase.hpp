// Reads shared-mime-info's globs2, subclasses, aliases and types once per process; a type's
// description is read from its own XML file when asked for.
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
    // The same as shared().canonical, from the system's alias lists alone: tool declarations
    // name types this way, so a run that never looks a file up never reads the whole database.
    static std::string canonicalName(std::string_view mimeType);
    const std::vector<std::string>& parents(std::string_view mimeType) const;

    // True when the database registers the type (its canonical name; aliases resolve first).
    bool isRegistered(std::string_view mimeType) const;
    // The other names that resolve to this canonical type, in the database's order.
    const std::vector<std::string>& aliases(std::string_view mimeType) const;
    // Every plain "*.ext" glob of the type as the database declares it, best first.
    const std::vector<std::string>& extensions(std::string_view mimeType) const;
    // The type's description in the first of `languages` ("pt_BR", "pt") it has, else its
    // unlocalised one; empty when it has none or the type is not registered.
    std::string comment(std::string_view mimeType, const std::vector<std::string>& languages) const;
    // The languages of the user's message locale, most specific first; empty for C and POSIX.
    static std::vector<std::string> userLanguages();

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
    std::unordered_map<std::string, std::vector<std::string>> aliasesOf_;
    std::unordered_map<std::string, std::vector<std::string>> extensions_;
    std::unordered_map<std::string, bool> registered_;
    std::vector<std::string> folders_;
};

}  // namespace quorvant::filetypes
