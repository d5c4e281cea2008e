// The one error tools and the layers under them throw; `what()` is the user-facing description.
// Kept apart from the tool model so a platform layer can throw it without pulling that model in.
#pragma once

#include <exception>
#include <string>

namespace quorvant {

class ToolError : public std::exception {
  public:
    // `unavailable` is a feature this computer truly lacks (a model, a codec, a program that isn't
    // installed); `buildFault` is a fault of the installation itself: a module of the program
    // missing, damaged, of another version or without the work it is asked for. Both read the
    // same to the user; only a walk over every tool tells them apart.
    enum class Kind { invalidInput, unknownMode, unavailable, failed, buildFault };

    static ToolError invalidInput(std::string message) {
        return {Kind::invalidInput, std::move(message)};
    }
    static ToolError unknownMode(std::string mode) { return {Kind::unknownMode, std::move(mode)}; }
    static ToolError unavailable(std::string message) {
        return {Kind::unavailable, std::move(message)};
    }
    static ToolError failed(std::string message) { return {Kind::failed, std::move(message)}; }
    static ToolError buildFault(std::string message) {
        return {Kind::buildFault, std::move(message)};
    }
    // An error of `kind` again from its payload, as one that crossed from a module arrives.
    static ToolError of(Kind kind, std::string payload) { return {kind, std::move(payload)}; }

    Kind kind() const { return kind_; }
    const std::string& payload() const { return payload_; }
    const std::string& errorDescription() const { return description_; }
    const char* what() const noexcept override { return description_.c_str(); }
    bool operator==(const ToolError& o) const { return kind_ == o.kind_ && payload_ == o.payload_; }

  private:
    ToolError(Kind kind, std::string payload);
    Kind kind_;
    std::string payload_;
    std::string description_;
};

}  // namespace quorvant
