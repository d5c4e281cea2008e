// Entry names of archives as UTF-8 whatever the process locale: libarchive converts names between
// an archive's character set and the calling thread's locale, so archive work runs under a UTF-8
// locale of its own; zip names written without the UTF-8 flag are read as CP437.
#pragma once

#include <locale.h>

#include <string>
#include <string_view>

namespace quorvant::archivenames {

// For its lifetime the calling thread reads characters as C.UTF-8 does (the process locale stays
// as it is), so libarchive reads and writes names as UTF-8 even under "C" or POSIX.
class Utf8Thread {
  public:
    Utf8Thread();
    ~Utf8Thread();
    Utf8Thread(const Utf8Thread&) = delete;
    Utf8Thread& operator=(const Utf8Thread&) = delete;

  private:
    locale_t own_ = nullptr;
    locale_t previous_ = nullptr;
};

// A zip entry's name as UTF-8. Names in UTF-8 stay as they are, whether or not the zip flags them
// (Info-ZIP on Linux writes UTF-8 without the flag); any other name is CP437, the character set
// of zips from before the flag.
std::string fromZip(std::string_view raw);

}  // namespace quorvant::archivenames
