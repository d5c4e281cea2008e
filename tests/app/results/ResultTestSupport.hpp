// Result views on the offscreen platform: a recording clipboard and link opener, the test's own
// clock, a host card laid out at a fixed width, and screenshots in both appearances.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLayout>
#include <QPainter>
#include <QUrl>
#include <QVBoxLayout>
#include <functional>
#include <memory>
#include <vector>

#include "AppTestSupport.hpp"
#include "ManualClock.hpp"
#include "app/design/ColorScheme.hpp"
#include "app/design/Palette.hpp"
#include "app/results/ResultKit.hpp"

namespace quorvant::testing {

// Every case may build widgets before anything else: the application comes first.
class ResultsAppEnvironment : public ::testing::Environment {
  public:
    void SetUp() override { ensureApp(); }
};
inline ::testing::Environment* const resultsAppEnvironment =
    ::testing::AddGlobalTestEnvironment(new ResultsAppEnvironment);

struct Recorder {
    ManualClock clock;
    std::vector<QString> copies;
    std::vector<QUrl> opened;
    app::results::Env env(bool reduceMotion = false) {
        app::results::Env e;
        e.scheduler = clock.scheduler();
        e.copy = [this](const QString& text) { copies.push_back(text); };
        e.openLink = [this](const QUrl& url) { opened.push_back(url); };
        e.reduceMotion = reduceMotion;
        return e;
    }
};

// The output card the page will put a view on: the surface colour, 16 points of margin.
class Host : public QWidget {
  public:
    explicit Host(design::Appearance appearance = design::Appearance::light) {
        ensureApp();
        design::Palette::force(this, appearance);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(16, 16, 16, 16);
    }
    // Lays `view` out `width` points wide and shows it.
    template <class View>
    View* hold(View* view, int width = 680) {
        layout()->addWidget(view);
        width_ = width;
        relayout();
        show();
        QCoreApplication::processEvents();
        relayout();
        return view;
    }
    // Fits the height to the content again, after the view has changed.
    void relayout() {
        layout()->activate();
        const int h = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width_)
                                                    : layout()->totalSizeHint().height();
        resize(width_, std::max(h, 40));
        QCoreApplication::processEvents();
    }

  protected:
    int width_ = 680;
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), design::Palette::resolve(design::Token::surface, this));
    }
};

inline bool waitUntil(const std::function<bool()>& done, int ms = 10000) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return done();
}

// Saves the host as results-<name>-<light|dark>.png under the build folder's screens.
inline bool screenshot(QWidget* host, const QString& name) {
    QDir().mkpath(QStringLiteral(QUORVANT_SCREENS_DIR));
    QCoreApplication::processEvents();
    const bool dark = design::Palette::appearanceOf(host) == design::Appearance::dark;
    return host->grab().save(
        QStringLiteral(QUORVANT_SCREENS_DIR "/results-%1-%2.png")
            .arg(name, dark ? QStringLiteral("dark") : QStringLiteral("light")));
}

}  // namespace quorvant::testing
