// The live preview's card on a preview tool's page: the first accepted file before and after
// the current settings, with their sizes, while the preview runner works on it.
#pragma once

#include <QString>
#include <optional>

#include "app/toolpage/PageState.hpp"

class QWidget;

namespace quorvant::app {

class SectionCard;

class PreviewSection {
  public:
    // The card belongs to `page`; `state` outlives the section.
    PreviewSection(PageState& state, QWidget* page);
    PreviewSection(const PreviewSection&) = delete;
    PreviewSection& operator=(const PreviewSection&) = delete;

    // Null for tools without a live preview or without files.
    SectionCard* card() const { return card_; }
    // Makes the card when the page now wants one, or drops it when not.
    void setWanted(bool wanted);
    // Lays the card out afresh for the preview runner's state.
    void rebuild();
    std::optional<QString> subtitle() const;

  private:
    PageState& state_;
    const Tool& tool_;
    QWidget* page_;
    SectionCard* card_ = nullptr;
};

}  // namespace quorvant::app
