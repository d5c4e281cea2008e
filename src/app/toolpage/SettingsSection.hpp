// The tool page's settings card: the mode chips with the chosen mode's hint, and a control for
// each option parameter of the mode, bound to the toolbox model.
#pragma once

#include <vector>

#include "app/toolpage/PageState.hpp"

class QWidget;

namespace quorvant::app {

class ParamControl;
class SectionCard;

// A new settings card in `page`; `controls` is filled with the option controls it holds.
SectionCard* buildSettingsCard(PageState& state, QWidget* page,
                               std::vector<ParamControl*>& controls);

}  // namespace quorvant::app
