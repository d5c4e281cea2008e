// A language model for tests: it records what it was asked and answers with a set reply or
// error.
#pragma once

#include <stdexcept>

#include "tools/intelligence/IntelligenceTools.hpp"

namespace quorvant::testing {

class FakeModel : public LanguageModel {
  public:
    bool available = true;
    std::string reply;
    bool fails = false;
    std::vector<std::pair<std::string, std::string>> asked;  // instructions, prompt

    bool isAvailable() const override { return available; }
    std::string respond(const std::string& instructions, const std::string& prompt) override {
        asked.emplace_back(instructions, prompt);
        if (fails) throw std::runtime_error("The model refused.");
        return reply;
    }
};

// Installs a fake model for one test and removes it afterwards.
class WithFakeModel : public ::testing::Test {
  protected:
    void SetUp() override { WritingTool::setModel(model_); }
    void TearDown() override { WritingTool::setModel(nullptr); }
    std::shared_ptr<FakeModel> model_ = std::make_shared<FakeModel>();
};

}  // namespace quorvant::testing
