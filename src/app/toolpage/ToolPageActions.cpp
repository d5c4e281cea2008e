// What the tool page's buttons do: the run button and its titles, copy, save and the copy
// confirmation.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <cerrno>
#include <cstring>

#include "app/Toast.hpp"
#include "app/design/Controls.hpp"
#include "app/toolpage/ToolPage.hpp"
#include "app/toolpage/ToolPageHelpers.hpp"

namespace quorvant::app {

using design::Button;
using design::ButtonStyle;
using namespace toolpage;

namespace {

// Writes `bytes` to `target` through a temporary file in the same folder and a rename, so a
// failure leaves neither a partial file nor a temporary one behind. The error text on failure.
std::optional<std::string> writeThroughTemporary(const Path& target,
                                                 const std::vector<std::uint8_t>& bytes) {
    // A bare name such as "out.png" has an empty parent path, so "." stands in for the folder. The
    // temporary file has to share the target's folder because a rename works only within one
    // filesystem.
    const Path folder = target.parent_path().empty() ? Path(".") : target.parent_path();
    std::string name = ".";
    name += target.filename().string();
    name += ".XXXXXX";
    std::string temp = (folder / name).string();
    // The call replaces the X's inside `temp` itself, so from here on `temp` holds the real name
    // that the rename and the unlink need.
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return std::strerror(errno);
    int err = 0;
    // A saved image gets the permissions any new file of the user gets.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    // The temporary file is created with mode 0600, which the rename would carry over to the
    // target. With a umask of 022 this gives 0666 & ~022 = 0644.
    if (::fchmod(fd, 0666 & ~mask) != 0) err = errno;
    std::size_t done = 0;
    // One write may take only part of the bytes, so `done` advances by what was taken and the next
    // call goes on from there. Empty input skips the loop and yields an empty file.
    while (err == 0 && done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        // A write that takes nothing counts as an I/O error; otherwise the loop would spin without
        // progress.
        if (n <= 0)
            err = n < 0 ? errno : EIO;
        else
            done += static_cast<std::size_t>(n);
    }
    // The data is flushed before the rename, so that the target's name does not come to point at
    // contents that never reached the disk.
    if (err == 0 && ::fsync(fd) != 0) err = errno;
    // The descriptor is closed on failure too, and a close error is kept only when no earlier one
    // explains the failure.
    if (::close(fd) != 0 && err == 0) err = errno;
    // The rename replaces an existing target in one step; until it succeeds, the old file is
    // untouched.
    if (err == 0 && ::rename(temp.c_str(), target.c_str()) != 0) err = errno;
    if (err != 0) {
        ::unlink(temp.c_str());
        return std::strerror(err);
    }
    return std::nullopt;
}

}  // namespace

// The order of the tests decides which title wins: an active batch gives "Stop" before `busy()`
// can give "Running…". The titles also serve as keys, since makeRunButton() and the page's
// shortcuts compare them literally, so a new wording must be changed there as well.
QString ToolPage::runButtonTitle() const {
    const InputKind kind = tool_.inputKind();
    if (modeNeedsModel()) return {};
    if (runsBatches() && batch_->active()) return QStringLiteral("Stop");
    if (!runsLiveNow() || kind.isFiles()) {
        if (busy()) return QStringLiteral("Running\u2026");
        if (kind.isFiles()) {
            const auto n = acceptedFiles().size();
            // Tested before the count, or a mode that needs no files would ask for some.
            if (runsWithoutFiles()) return QStringLiteral("Run");
            if (n == 0) return QStringLiteral("Add files to run");
            if (tool_.previewsResult()) return QStringLiteral("Save ") + plural(n, "file");
            return QStringLiteral("Run on ") + plural(n, "file");
        }
        return QStringLiteral("Run");
    }
    if (kind.kind == InputKind::Kind::none && tool_.generatesAgain())
        return QStringLiteral("Generate new");
    return {};
}

QWidget* ToolPage::makeRunButton() {
    const QString title = runButtonTitle();
    if (title.isEmpty()) return nullptr;
    const bool generate = title == QStringLiteral("Generate new");
    if (title == QStringLiteral("Stop")) {
        auto* stop = new Button(title, ButtonStyle::Kind::secondary, this);
        stop->setObjectName(QStringLiteral("runButton"));
        connect(stop, &QAbstractButton::clicked, this, [this] { batch_->cancel(); });
        return stop;
    }
    auto* b = new Button(
        title, generate ? ButtonStyle::Kind::secondary : ButtonStyle::Kind::primary, this);
    b->setObjectName(QStringLiteral("runButton"));
    // "Generate new" stays enabled during a run, while the other titles wait until the page is
    // idle and can run.
    b->setEnabled(generate || (!busy() && canRun()));
    connect(b, &QAbstractButton::clicked, this, [this] { runNow(); });
    return b;
}

// `trailing` must already have a layout, as the buttons are added to it unchecked.
void ToolPage::addCopyButtons(QWidget* trailing) {
    auto* row = trailing->layout();
    if (runsBatches()) {
        const auto done = batch_->succeeded();
        if (done.empty() || batch_->active()) return;
        std::vector<Path> outputs;
        // The lambda keeps its own copy of the output paths, so a click does not depend on the
        // batch's later state.
        for (const auto& pair : done) outputs.push_back(pair.second);
        auto* b =
            new Button(QStringLiteral("Show in Files"), ButtonStyle::Kind::secondary, trailing);
        connect(b, &QAbstractButton::clicked, this, [this, outputs] { options_.reveal(outputs); });
        row->addWidget(b);
        return;
    }
    const RunState& s = runner_->state();
    if (s.kind != RunState::Kind::done || showingExample()) return;
    const auto result = s.result;
    switch (result->kind()) {
        case ToolResult::Kind::text: {
            // Copy is the primary button only where no primary run button competes: live tools
            // without files have none, or the secondary "Generate new".
            const bool primary = runsLiveNow() && !tool_.inputKind().isFiles();
            auto* b = new Button(
                copied_ ? QStringLiteral("Copied") : QStringLiteral("Copy output"),
                primary ? ButtonStyle::Kind::primary : ButtonStyle::Kind::secondary, trailing);
            b->setEnabled(!s.text.isEmpty());
            const QString text = s.text;
            connect(b, &QAbstractButton::clicked, this, [this, text] { copyText(text); });
            row->addWidget(b);
            break;
        }
        case ToolResult::Kind::image: {
            auto* copy =
                new Button(copied_ ? QStringLiteral("Copied") : QStringLiteral("Copy image"),
                           ButtonStyle::Kind::secondary, trailing);
            connect(copy, &QAbstractButton::clicked, this,
                    [this, result] { copyImage(result->image()); });
            auto* save =
                new Button(QStringLiteral("Save\u2026"), ButtonStyle::Kind::secondary, trailing);
            connect(save, &QAbstractButton::clicked, this,
                    [this, result] { this->save(result->image()); });
            row->addWidget(copy);
            row->addWidget(save);
            break;
        }
        case ToolResult::Kind::files: {
            auto* b =
                new Button(QStringLiteral("Show in Files"), ButtonStyle::Kind::secondary, trailing);
            connect(b, &QAbstractButton::clicked, this,
                    [this, result] { options_.reveal(result->files()); });
            row->addWidget(b);
            break;
        }
    }
}

// ---- copy and save

void ToolPage::copyText(const QString& text) {
    QClipboard* board = QGuiApplication::clipboard();
    board->clear();
    board->setText(text);
    flashCopied();
}

void ToolPage::copyImage(const std::vector<std::uint8_t>& png) {
    QClipboard* board = QGuiApplication::clipboard();
    board->clear();
    auto* data = new QMimeData;
    // QByteArray copies the bytes, so the clipboard does not depend on `png` staying alive.
    data->setData(QStringLiteral("image/png"), QByteArray(reinterpret_cast<const char*>(png.data()),
                                                          static_cast<qsizetype>(png.size())));
    // The clipboard takes ownership of `data`, so it is not deleted here.
    board->setMimeData(data);
    flashCopied();
}

void ToolPage::save(const std::vector<std::uint8_t>& png) {
    // A tool "a" in mode "b" proposes "a-b.png".
    const QString proposed = QString::fromStdString(tool_.id() + "-" + modeID() + ".png");
    const auto target = options_.askSavePath(proposed);
    if (!target) return;
    // A failed save is said, and leaves nothing behind.
    if (auto error = writeThroughTemporary(*target, png)) {
        // Both values go into one arg() call, so a file name containing "%2" is not taken for a
        // placeholder. The error text comes from strerror() in the locale's encoding, hence
        // fromLocal8Bit().
        Toast::show(QStringLiteral("Couldn\u2019t save %1: %2")
                        .arg(QString::fromStdString(target->filename().string()),
                             QString::fromLocal8Bit(error->c_str())));
    }
}

void ToolPage::flashCopied() {
    // Set before the rebuild, because addCopyButtons() reads the flag to choose the label.
    copied_ = true;
    buildOutput();
    std::weak_ptr<bool> alive = alive_;
    // Every copy schedules its own reset; none cancels an earlier one.
    schedule_(copiedMs, [this, alive] {
        // The page may be gone when the timer fires. The lock fails once the flag is freed, and
        // the flag is false once the destructor has begun; only after both checks may `this` be
        // touched.
        auto a = alive.lock();
        if (!a || !*a) return;
        copied_ = false;
        buildOutput();
    });
}

}  // namespace quorvant::app
