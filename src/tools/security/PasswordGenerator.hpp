// The "password" tool: random passwords, passphrases, PINs, hex and Base64 keys and Nano IDs.
#pragma once

#include <string>
#include <vector>

#include "core/tool/Tool.hpp"

namespace quorvant {

class PasswordGenerator : public TextTool {
  public:
    static constexpr char kId[] = "password";
    PasswordGenerator();

    std::string run(const std::string& text, const std::string& mode,
                    const Params& params) const override;
    using TextTool::run;

    // One value of the given mode; an undeclared mode gives a password.
    static std::string one(const std::string& mode, const Params& params);

    // Passphrase words: the qualifying words of the system list, else the built-in list.
    static const std::vector<std::string>& wordlist();
    // Reads a word list file the way `wordlist` does; the built-in list when it yields too few.
    static std::vector<std::string> loadWordlist(const std::string& file);
    static const std::vector<std::string>& builtinWords();

    // Largest values the generator accepts, well above what any front end offers.
    static constexpr std::int64_t kMaxLength = 4096;
    static constexpr std::int64_t kMaxBytes = 4096;
    static constexpr std::int64_t kMaxWords = 256;
};

}  // namespace quorvant
