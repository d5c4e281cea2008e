// The tool page's files: which the tool opens, files offered by drops and the open dialog, the
// file zone, the live preview of the first file and the batch's progress.
#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <thread>
#include <unordered_set>
#include <utility>

#include "app/OnMain.hpp"
#include "app/RunThread.hpp"
#include "app/design/Controls.hpp"
#include "app/design/Symbols.hpp"
#include "app/design/Typeface.hpp"
#include "app/results/Chips.hpp"
#include "app/toolpage/FileList.hpp"
#include "app/toolpage/FileRows.hpp"
#include "app/toolpage/FileSections.hpp"
#include "app/toolpage/FileWords.hpp"
#include "app/toolpage/PageParts.hpp"
#include "app/toolpage/ToolPage.hpp"
#include "app/toolpage/ToolPageHelpers.hpp"
#include "core/tool/ModesWithoutInput.hpp"
#include "platform/dirs/Dirs.hpp"

namespace quorvant::app {

using design::Button;
using design::ButtonStyle;
using design::Face;
using design::Token;
using namespace toolpage;

// Hands out a reference into the file model's list, not a snapshot. Code that is about to change
// the list takes a copy first, as the Dismiss handler in buildFileZone does before it calls
// setFiles.
const std::vector<Path>& ToolPage::acceptedFiles() const {
    return files_->accepted();
}

QString ToolPage::acceptedSummary() const {
    return files_->acceptedSummary();
}

std::vector<Path> ToolPage::unsupportedFiles() const {
    return files_->unsupported();
}

const std::vector<Path>& ToolPage::skipped() const {
    return files_->skipped();
}

bool ToolPage::addingFiles() const {
    return files_->adding();
}

// True when a files tool has nothing accepted but its current mode takes no input. outputSubtitle
// then says the page is ready to run instead of asking for files.
bool ToolPage::runsWithoutFiles() const {
    return tool_.inputKind().isFiles() && acceptedFiles().empty() &&
           modeTakesNoInput(tool_, modeID());
}

// Asks through the options' chooser and passes the pick on to add(). An empty pick returns before
// add(), so the results of earlier runs stay on the page.
void ToolPage::chooseFiles() {
    const InputKind kind = tool_.inputKind();
    if (!kind.isFiles()) return;
    auto picked = options_.chooseFiles(kind, kind.multiple);
    if (picked.empty()) return;
    add(std::move(picked), kind.multiple);
}

// Drops and the open dialog both end here. The model judges the offer and reports through the
// callback whether its list changed; the callback uses the page, so it must not be called once the
// page is gone.
void ToolPage::add(std::vector<Path> offered, bool multiple) {
    files_->offer(std::move(offered), multiple, [this](bool changed) {
        // A changed list rebuilds the zone and lays the page out once, through the model.
        if (changed) return;
        // With an unchanged list the model triggers no rebuild, so the steps are done by hand. The
        // files just offered may have been skipped, and the zone must list them. The relayout is
        // forced because the width is the same and relayout(false) would return early.
        resetRuns();
        buildInput();
        relayout(true);
    });
}

// Clears both the single run and the batch. resettingRuns_ is true just while the two resets run,
// so it marks the changes they report from inside the calls. The rows and the action bar are
// redrawn after both are empty, or they would still show one of the old states.
void ToolPage::resetRuns() {
    resettingRuns_ = true;
    runner_->reset();
    batch_->reset();
    resettingRuns_ = false;
    if (acceptedRows_) acceptedRows_->statusesChanged();
    refreshActionBar();
}

// ---- drops of files on a file tool's page: local files only, in drop order

void ToolPage::dragEnterEvent(QDragEnterEvent* event) {
    // Tests only that the drag carries URLs, not that they are local. A dragged web link therefore
    // lights the targets too, and dropEvent leaves it out later.
    if (tool_.inputKind().isFiles() && event->mimeData()->hasUrls()) {
        event->acceptProposedAction();
        setDropTargeted(true);
    }
}

void ToolPage::dragLeaveEvent(QDragLeaveEvent* event) {
    QWidget::dragLeaveEvent(event);
    // A drag that leaves without dropping must put out the highlight here. A drop brings no leave
    // event in Qt, which is why dropEvent clears it as well.
    setDropTargeted(false);
}

void ToolPage::dropEvent(QDropEvent* event) {
    std::vector<Path> files;
    for (const QUrl& url : event->mimeData()->urls()) {
        // Takes local files and passes over other URLs. A drop of two files and a web link offers
        // two paths; a drop of links alone offers an empty list.
        if (url.isLocalFile()) files.emplace_back(url.toLocalFile().toStdString());
    }
    event->acceptProposedAction();
    // Cleared before add(), because add() can rebuild the zone, and buildFileZone gives new
    // targets the current dropTargeted_. In the other order a new target could start out
    // highlighted with no drag over it.
    setDropTargeted(false);
    add(std::move(files), tool_.inputKind().multiple);
}

// Keeps the state in dropTargeted_ besides passing it to the present targets, so a zone rebuilt in
// the middle of a drag comes up with the same highlight.
void ToolPage::setDropTargeted(bool targeted) {
    dropTargeted_ = targeted;
    // Only the empty target and the add-more row react; a single file's row stays as it is.
    for (DropTarget* t : dropTargets_) t->setTargeted(targeted);
}

// ---- the file zone: the drop target or the rows, and the files the tool cannot open

QWidget* ToolPage::buildFileZone(QWidget* parent) {
    const InputKind kind = tool_.inputKind();
    auto* zone = column(parent, 0, 0);
    zone->setObjectName(QStringLiteral("fileZone"));
    auto* zl = static_cast<QVBoxLayout*>(zone->layout());
    // The pointers belong to the targets of the zone built before. They are dropped before new
    // ones are added, since setDropTargeted calls into each entry and must not reach a widget that
    // has gone.
    dropTargets_.clear();
    // Records which arrangement the rows are drawn for. relayout() compares this with split_ and
    // rebuilds the zone when they differ, so it has to be set on each build.
    acceptedRows_->compact = split_;
    auto choose = [this] { chooseFiles(); };
    // Asks the model's whole list, not the accepted files. If the list holds a single file the
    // tool can't open, the second branch runs: the list of accepted files is hidden, and the
    // unsupported section below names the file.
    if (model_.files().empty()) {
        auto* target = new DropTarget(kind.types(), kind.multiple, false, split_, choose, zone);
        target->setTargeted(dropTargeted_);
        dropTargets_.push_back(target);
        zl->addWidget(target, split_ ? 1 : 0);
    } else {
        const auto& accepted = acceptedFiles();
        acceptedRows_->setFiles(accepted);
        auto* list = new FileListView(acceptedRows_, zone);
        list->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        // The height is fixed from the size hint, which depends on the rows. The files must
        // therefore be set on acceptedRows_ before the view is measured.
        list->setFixedHeight(list->sizeHint().height());
        // Works on a copy and hands the whole list back, so the change reaches the page through
        // the model like any other. std::erase takes out each entry equal to the path. The file
        // reference is not read after setFiles, which may replace the rows it came from.
        list->remove = [this](const Path& file) {
            auto files = model_.files();
            std::erase(files, file);
            model_.setFiles(std::move(files));
        };
        list->open = [this](const Path& file) { options_.open(file); };
        list->reveal = [this](const Path& file) { options_.reveal({file}); };
        list->setVisible(!accepted.empty());
        zl->addWidget(list);
        // A tool that takes one file gets no second target here. The add-more row passes false
        // where the empty target passes split_, so it is built the same way in both arrangements.
        if (kind.multiple) {
            auto* more = new DropTarget(kind.types(), true, true, false, choose, zone);
            more->setTargeted(dropTargeted_);
            dropTargets_.push_back(more);
            zl->addWidget(more);
        }
    }
    // Added below either branch above, so skipped files are also listed under the empty target
    // when nothing was accepted. The list is a copy and stays valid while the rows are built.
    const auto unsupported = unsupportedFiles();
    if (!unsupported.empty()) {
        auto* rule = new QWidget(zone);
        rule->setFixedHeight(1);
        design::fillFrom(rule, Token::border);
        zl->addWidget(rule);
        auto* header = new QWidget(zone);
        header->setObjectName(QStringLiteral("unsupportedHeader"));
        header->setFixedHeight(40);
        auto* hl = new QHBoxLayout(header);
        hl->setContentsMargins(16, 0, 16, 0);
        hl->setSpacing(8);
        class Warning : public QWidget {
          public:
            using QWidget::QWidget;
            QSize sizeHint() const override { return {12, 12}; }

          protected:
            void paintEvent(QPaintEvent*) override {
                QPainter p(this);
                // Rendered at each paint with the colour and pixel ratio of that moment, so a
                // change of theme or screen shows at the next repaint. The offset of 0.5 centres a
                // symbol 11 wide in the 12 wide widget; a missing symbol leaves the place blank.
                const QPixmap pm =
                    design::Symbols::render("exclamationmark.triangle",
                                            tokenColor(Token::red, this), 11, devicePixelRatioF());
                if (!pm.isNull()) p.drawPixmap(QPointF(0.5, 0.5), pm);
            }
        };
        auto* warning = new Warning(header);
        warning->setFixedSize(12, 12);
        hl->addWidget(warning, 0, Qt::AlignVCenter);
        const QString what = unsupported.size() == 1
                                 ? QStringLiteral("this file")
                                 : QStringLiteral("these %1 files").arg(unsupported.size());
        auto* text =
            makeText(QStringLiteral("Skipped \u2014 ") + QString::fromStdString(tool_.title()) +
                         QStringLiteral(" can\u2019t open ") + what,
                     int(Face::medium), 11, Token::gray1000, header);
        text->setObjectName(QStringLiteral("unsupportedTitle"));
        // Two lines fit the header, so a long title wraps instead of being cut mid-word.
        text->setWordWrap(true);
        // Lets the layout squeeze the label below the width its text asks for. Without it a long
        // word in the title could push the header, and the column with it, wider.
        text->setMinimumWidth(1);
        hl->addWidget(text, 1);
        auto* dismiss = new Button(QStringLiteral("Dismiss"), ButtonStyle::Kind::ghost, header);
        connect(dismiss, &QAbstractButton::clicked, this, [this] {
            // The skipped files are forgotten first, then the model is cut down to what was
            // accepted. With a model of a.png and b.txt and only a.png accepted, the lists differ
            // and setFiles drops b.txt, which rebuilds the page. If they are equal there is no
            // change to react to, so the zone is rebuilt by hand.
            files_->clearSkipped();
            std::vector<Path> keep = acceptedFiles();
            if (keep != model_.files()) {
                model_.setFiles(std::move(keep));
            } else {
                buildInput();
                relayout(true);
            }
        });
        hl->addWidget(dismiss);
        zl->addWidget(header);
        unsupportedRows_->setFiles(unsupported);
        auto* list = new FileListView(unsupportedRows_, zone);
        list->setObjectName(QStringLiteral("unsupportedList"));
        list->separators = false;
        list->opacity = 0.7;
        list->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        list->setFixedHeight(list->sizeHint().height());
        // An unsupported file can be among the skipped ones, in the model's list, or both, so it
        // is taken out of each. If the model held it, setFiles brings the rebuild; if it was only
        // skipped, the model doesn't change and the zone is rebuilt here.
        list->remove = [this](const Path& file) {
            files_->forgetSkipped(file);
            auto files = model_.files();
            if (std::find(files.begin(), files.end(), file) != files.end()) {
                std::erase(files, file);
                model_.setFiles(std::move(files));
            } else {
                buildInput();
                relayout(true);
            }
        };
        list->open = [this](const Path& file) { options_.open(file); };
        zl->addWidget(list);
    }
    return zone;
}

// ---- live preview

std::optional<QString> ToolPage::previewSubtitle() const {
    const auto& accepted = acceptedFiles();
    // The empty check also guards the call to front() below. A tool without a preview and a page
    // without accepted files both give no subtitle.
    if (!tool_.previewsResult() || accepted.empty()) return std::nullopt;
    QString text = QStringLiteral("Updates as you change settings \u2014 drag to compare ") +
                   QString::fromStdString(accepted.front().filename().string());
    // The preview shows the first file alone, so the others are counted without it: with 3
    // accepted files the text ends in "the other 2 get the same settings".
    if (accepted.size() >= 2)
        text +=
            QStringLiteral(" \u00B7 the other %1 get the same settings").arg(accepted.size() - 1);
    return text;
}

namespace {

// A small spinner, drawn at 70 % of the control's size.
class Spinner : public QWidget {
  public:
    explicit Spinner(QWidget* parent) : QWidget(parent) {
        setFixedSize(12, 12);
        // The timer belongs to the widget and stops when it is destroyed. Each tick of 50 ms turns
        // the arc by 30 degrees, so a full turn takes 12 ticks, or 600 ms.
        timer_ = startTimer(50);
    }

  protected:
    void timerEvent(QTimerEvent*) override {
        angle_ = (angle_ + 30) % 360;
        update();
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Pulled in by the pen's width on each side, so the stroke is not cut at the widget's
        // edge: 12 wide becomes a circle 9 across.
        const QRectF r = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
        p.setPen(QPen(tokenColor(Token::gray300, this), 1.5));
        p.drawEllipse(r);
        p.setPen(QPen(tokenColor(Token::gray900, this), 1.5, Qt::SolidLine, Qt::RoundCap));
        // QPainter counts angles in sixteenths of a degree, counter-clockwise. The minus sign
        // makes the growing angle_ turn clockwise, and the arc spans 100 degrees.
        p.drawArc(r, -angle_ * 16, 100 * 16);
    }

  private:
    int timer_ = 0;
    int angle_ = 90;
};

// The checkerboard with a spinner while no preview is there yet.
class PreviewPlaceholder : public QWidget {
  public:
    // Takes the height that BeforeAfter will get, so the picture's area keeps its size when the
    // result replaces the placeholder.
    PreviewPlaceholder(int height, QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("previewPlaceholder"));
        setFixedHeight(height);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        auto* l = new QVBoxLayout(this);
        l->addWidget(new Spinner(this), 0, Qt::AlignCenter);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        Checkerboard::paintRounded(p, this, rect(), 8);
        // Any clip left from painting the rounded checkerboard is lifted before the border is
        // drawn, or it could cut into the line.
        p.setClipping(false);
        drawBox(p, QRectF(rect()), 8, Qt::transparent,
                std::make_pair(1.0, tokenColor(Token::border, this)));
    }
};

}  // namespace

void ToolPage::buildPreview() {
    if (!previewCard_) return;
    const auto& accepted = acceptedFiles();
    // The temporary folder stands in when nothing is accepted, so front() is not called on an
    // empty list. The path is read only in the ready case below.
    const Path file = accepted.empty() ? dirs::temporary() : accepted.front();
    previewCard_->setSubtitle(previewSubtitle());
    // The card outlives each build, so its trailing area is emptied first. Otherwise every update
    // would add another "Updating…" beside the last.
    clearLayout(previewCard_->trailing());
    const PreviewRunner::State& state = preview_->state();
    using K = PreviewRunner::State::Kind;
    if (state.kind == K::working) {
        auto* working = new QWidget(previewCard_);
        working->setObjectName(QStringLiteral("previewWorking"));
        auto* l = new QHBoxLayout(working);
        l->setContentsMargins(0, 0, 0, 0);
        l->setSpacing(8);
        l->addWidget(new Spinner(working), 0, Qt::AlignVCenter);
        l->addWidget(makeText(QStringLiteral("Updating\u2026"), int(Face::regular), 11,
                              Token::gray900, working));
        previewCard_->trailing()->addWidget(working);
        working->show();
    }
    const int height = split_ ? 460 : 320;
    auto* content = column(previewCard_, 0, 12);
    auto* cl = static_cast<QVBoxLayout*>(content->layout());
    switch (state.kind) {
        case K::failed: {
            auto* message =
                makeText(state.message, int(Face::regular), 13, Token::red, content, true);
            message->setObjectName(QStringLiteral("previewFailure"));
            cl->addWidget(message);
            break;
        }
        // While a new preview is being made the earlier comparison is not kept. The placeholder
        // takes its place, and the note beside the title tells working from idle.
        case K::idle:
        case K::working:
            cl->addWidget(new PreviewPlaceholder(height, content));
            break;
        case K::ready: {
            cl->addWidget(new BeforeAfter(file, state.file, height, content));
            auto* figures = new QWidget(content);
            figures->setObjectName(QStringLiteral("previewFigures"));
            auto* row = new QHBoxLayout(figures);
            row->setContentsMargins(0, 0, 0, 0);
            row->setSpacing(16);
            row->addWidget(
                makePreviewStat(QStringLiteral("Before"), FileMeta::describe(file), figures));
            row->addWidget(new design::Icon(QStringLiteral("arrow.right"), 11, figures), 0,
                           Qt::AlignVCenter);
            row->addWidget(
                makePreviewStat(QStringLiteral("After"), FileMeta::describe(state.file), figures));
            row->addStretch(1);
            const SizePill pill = SizePill::of(file, state.file);
            auto* p =
                new results::Pill(pill.text, pill.smaller ? Token::green : Token::gray900, figures);
            p->setObjectName(QStringLiteral("sizePill"));
            row->addWidget(p, 0, Qt::AlignVCenter);
            cl->addWidget(figures);
            // Strictly larger: a result of the same size gives no warning. With 100 kB before and
            // 120 kB after, a tool that warns shows the note below the figures.
            if (tool_.warnsWhenLarger() && SizeDelta::bytes(file) < SizeDelta::bytes(state.file)) {
                auto* warning = new QWidget(content);
                warning->setObjectName(QStringLiteral("sizeWarning"));
                auto* wl = new QHBoxLayout(warning);
                wl->setContentsMargins(0, 0, 0, 0);
                wl->setSpacing(8);
                wl->addWidget(new design::Icon(QStringLiteral("info.circle"), 11, warning), 0,
                              Qt::AlignTop);
                wl->addWidget(makeText(QStringLiteral("This one comes out bigger than the "
                                                      "original \u2014 it was already well "
                                                      "compressed. Lower the quality to shrink "
                                                      "it."),
                                       int(Face::regular), 11, Token::gray900, warning, true),
                              1);
                cl->addWidget(warning);
            }
            break;
        }
    }
    previewCard_->setContent(content);
    content->show();
}

// ---- batches

void ToolPage::batchChanged() {
    // Refreshes what depends on the batch's progress: the rows' badges, the output with its
    // subtitle, and the bar's "Processing…" line. The arrangement doesn't depend on the batch, so
    // no relayout is needed.
    if (acceptedRows_) acceptedRows_->statusesChanged();
    buildOutput();
    refreshActionBar();
}

}  // namespace quorvant::app
