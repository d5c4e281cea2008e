/*
 * Builds the settings card once from the page state and wires its controls to the toolbox model.
 * Data flows one way at build time, from the state into chips and controls; afterwards clicks and
 * edits go straight to the model through the captured callbacks. Nothing here updates the card
 * when the mode changes, so showing another mode's options takes a new call.
 */
#include "app/toolpage/SettingsSection.hpp"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "app/design/Controls.hpp"
#include "app/design/Typeface.hpp"
#include "app/toolpage/PageParts.hpp"
#include "app/toolpage/ParamControls.hpp"
#include "app/toolpage/ToolPageHelpers.hpp"
#include "core/examples/ToolExamples.hpp"

namespace quorvant::app {

using design::Face;
using design::Token;
using namespace toolpage;

SectionCard* buildSettingsCard(PageState& state, QWidget* page,
                               std::vector<ParamControl*>& controls) {
    const Tool& tool = state.tool();
    ToolboxModel& model = state.model();
    // Pointers from an earlier card must not stay in the list next to the new ones.
    controls.clear();
    auto* card = new SectionCard(QStringLiteral("Settings"), false, page);
    card->setObjectName(QStringLiteral("settingsCard"));
    const auto modes = tool.modes();
    const std::string mode = state.modeID();
    // A tool with a single mode leaves nothing to choose, so it gets no count, no chips and no
    // rule, just its options.
    if (modes.size() >= 2) card->setSubtitle(QStringLiteral("%1 modes").arg(modes.size()));
    auto* content = column(card, 0, 0);
    auto* layout = static_cast<QVBoxLayout*>(content->layout());
    const auto options = state.optionParams();
    if (modes.size() >= 2) {
        auto* block = column(content, 16, 12);
        block->setObjectName(QStringLiteral("modeBlock"));
        block->layout()->addWidget(new design::Label(QStringLiteral("Mode"), block));
        auto* chips = new QWidget(block);
        auto* flow = new FlowLayout(8, chips);
        for (const auto& m : modes) {
            // A chip's selection is fixed when it is made; the click below changes the model, not
            // the chip.
            auto* chip =
                new Chip(QString::fromStdString(m.title), m.id == mode, Chip::Size::mode, chips);
            chip->setObjectName(QString::fromStdString("mode." + m.id));
            // The page as context ends the connection when the page is destroyed. The id is copied
            // because `modes` is gone once this function returns, while the model and tool are
            // held by reference and must outlive the page's use of the chip.
            QObject::connect(chip, &QAbstractButton::clicked, page,
                             [&model, &tool, id = m.id] { model.setMode(tool.id(), id); });
            flow->addWidget(chip);
        }
        block->layout()->addWidget(chips);
        if (auto hint = ToolExamples::modeHint(tool, mode)) {
            auto* row = new QHBoxLayout;
            row->setSpacing(8);
            row->addWidget(new design::Icon(QStringLiteral("info.circle"), 11, block), 0,
                           Qt::AlignTop);
            auto* text = makeText(QString::fromStdString(*hint), int(Face::regular), 13,
                                  Token::gray900, block, true);
            text->setObjectName(QStringLiteral("modeHint"));
            row->addWidget(text, 1);
            static_cast<QVBoxLayout*>(block->layout())->addLayout(row);
        }
        layout->addWidget(block);
    }
    // The rule separates two blocks, so it is drawn only when both are there.
    if (modes.size() >= 2 && !options.empty()) {
        class Rule : public QWidget {
          public:
            using QWidget::QWidget;

          protected:
            void paintEvent(QPaintEvent*) override {
                QPainter(this).fillRect(rect(), tokenColor(Token::border, this));
            }
        };
        auto* rule = new Rule(content);
        rule->setFixedHeight(1);
        layout->addWidget(rule);
    }
    if (!options.empty()) {
        auto* block = column(content, 16, 12);
        block->setObjectName(QStringLiteral("optionsBlock"));
        block->layout()->addWidget(new design::Label(QStringLiteral("Options"), block));
        auto* holder = new QWidget(block);
        auto* flow = new FlowLayout(24, holder);
        for (const auto& p : options) {
            // Each callback keeps its own copy of the parameter, as `options` is local to this
            // function. Reading asks the model every time, so a control that refreshes sees
            // changes made elsewhere.
            ValueBinding binding{
                [&model, &tool, p] { return model.value(tool, p); },
                [&model, &tool, p](const std::string& v) { model.setValue(tool, p, v); }};
            auto* control = new ParamControl(p, &tool, mode, std::move(binding), holder);
            // The list only borrows the control: `holder` is its parent and deletes it with the
            // card.
            controls.push_back(control);
            flow->addWidget(control);
        }
        block->layout()->addWidget(holder);
        layout->addWidget(block);
    }
    // Takes up spare height at the bottom, keeping the blocks together at the top of a card
    // stretched taller than its content.
    layout->addStretch(1);
    card->setContent(content);
    return card;
}

}  // namespace quorvant::app
