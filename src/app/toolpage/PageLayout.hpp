// The tool page's arrangement: side by side from a width of 1000 when the tool has controls or
// is a text tool without panes, stacked below; and the page's header. The page hands its
// sections over and takes the body they are arranged in.
#pragma once

#include "app/toolpage/PageState.hpp"

class QWidget;

namespace quorvant::app {

class SectionCard;

// Side by side from 1000 wide when the tool has controls or is a text tool without panes.
bool splitsAt(int width, bool hasControls, bool textWithoutPanes);

struct PageArrangement {
    bool split = false, row = false, wide = false;
    bool operator==(const PageArrangement&) const = default;

    static PageArrangement forWidth(const PageState& state, int width);
};

// The sections a page shows; the null ones are left out.
struct PageSections {
    QWidget* header = nullptr;
    SectionCard* settings = nullptr;
    SectionCard* input = nullptr;
    SectionCard* preview = nullptr;
    SectionCard* output = nullptr;
    QWidget* actionBar = nullptr;
};

// A new body in `page` that holds the sections in the arrangement `a`.
QWidget* arrangePage(const PageState& state, const PageSections& sections, const PageArrangement& a,
                     QWidget* page);

// The icon, title and summary of the tool.
QWidget* buildPageHeader(const Tool& tool, QWidget* parent);

}  // namespace quorvant::app
