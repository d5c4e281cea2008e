// Probes whose answers the test sets: anything not set is missing, with a sentence of its own.
#pragma once

#include <map>
#include <memory>

#include "app/permissions/PermissionCenter.hpp"

namespace quorvant::testing {

using ProbeAnswers = std::map<app::Permission, app::Sensed>;

class FakeProbes : public app::PermissionProbes {
  public:
    explicit FakeProbes(std::shared_ptr<ProbeAnswers> answers) : answers_(std::move(answers)) {}
    static QString missingFor(app::Permission p) {
        return app::title(p) + QStringLiteral(" is missing here.");
    }
    app::Sensed sense(app::Permission p) override {
        auto it = answers_->find(p);
        if (it != answers_->end()) return it->second;
        return {app::Sensed::no, missingFor(p)};
    }

  private:
    std::shared_ptr<ProbeAnswers> answers_;
};

}  // namespace quorvant::testing
