#include "app/design/Typeface.hpp"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QVariant>
#include <array>
#include <atomic>

#include "app/AppData.hpp"
#include "platform/fonts/FontConfig.hpp"

namespace quorvant::design {

namespace {

constexpr std::array<const char*, 3> kFiles = {"Geist-Regular.ttf", "Geist-Medium.ttf",
                                               "Geist-SemiBold.ttf"};

// Set on the application object once the fonts are in: the window modules carry copies of this
// code of their own, and the one application object is what they all share.
constexpr const char* kRegistered = "quorvantFontsRegistered";

}  // namespace

std::vector<std::filesystem::path> Typeface::fontFiles(
    const std::vector<std::filesystem::path>& folders) {
    for (const auto& folder : folders) {
        std::vector<std::filesystem::path> files;
        for (const char* name : kFiles) {
            std::error_code ec;
            if (!std::filesystem::is_regular_file(folder / name, ec)) break;
            files.push_back(folder / name);
        }
        if (files.size() == kFiles.size()) return files;
    }
    return {};
}

int Typeface::registerFonts() {
    if (QCoreApplication* app = QCoreApplication::instance()) app->setProperty(kRegistered, true);
    // Qt adds the fonts to fontconfig's font sets, which a thread looking a font up reads:
    // fontconfig is settled first, and a window whose workers draw text or pages has the fonts
    // registered before it starts them.
    fontconfig::settle();
    int registered = 0;
    for (const auto& file : fontFiles(app::dataFolders("fonts"))) {
        if (QFontDatabase::addApplicationFont(QString::fromStdString(file.string())) >= 0) {
            ++registered;
        }
    }
    return registered;
}

QFont Typeface::font(Face face, qreal size) {
    static std::atomic<bool> seen{false};
    if (!seen.load(std::memory_order_acquire)) {
        if (QCoreApplication* app = QCoreApplication::instance()) {
            if (!app->property(kRegistered).toBool()) registerFonts();
            seen.store(true, std::memory_order_release);
        }
    }
    QFont f(QStringLiteral("Geist"));
    f.setStyleHint(QFont::SansSerif);
    switch (face) {
        case Face::regular:
            f.setWeight(QFont::Normal);
            break;
        case Face::medium:
            f.setWeight(QFont::Medium);
            break;
        case Face::semiBold:
            f.setWeight(QFont::DemiBold);
            break;
    }
    f.setPixelSize(static_cast<int>(size + 0.5));
    return f;
}

}  // namespace quorvant::design
