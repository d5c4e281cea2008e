#include "app/design/ColorScheme.hpp"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <QWidget>

#include "app/DBusSession.hpp"

namespace quorvant::design {

namespace {

constexpr const char* kService = "org.freedesktop.portal.Desktop";
constexpr const char* kPath = "/org/freedesktop/portal/desktop";
constexpr const char* kInterface = "org.freedesktop.portal.Settings";
constexpr const char* kNamespace = "org.freedesktop.appearance";
constexpr const char* kKey = "color-scheme";

// The portal wraps the value in one or two variants depending on its version.
std::optional<unsigned> unwrap(QVariant value) {
    for (int depth = 0; depth < 3 && value.canConvert<QDBusVariant>() &&
                        value.userType() == qMetaTypeId<QDBusVariant>();
         ++depth) {
        value = value.value<QDBusVariant>().variant();
    }
    bool ok = false;
    const unsigned n = value.toUInt(&ok);
    return ok ? std::optional<unsigned>(n) : std::nullopt;
}

}  // namespace

Appearance ColorScheme::decide(std::optional<unsigned> portalValue, const QPalette& palette) {
    if (portalValue == 1u) return Appearance::dark;
    if (portalValue == 2u) return Appearance::light;
    return palette.color(QPalette::Window).lightness() < 128 ? Appearance::dark : Appearance::light;
}

void ColorScheme::start() {
    std::optional<unsigned> value;
    // Asking Qt for the session bus when there is none would start one (dbus-launch) that
    // outlives the program; without a bus the palette decides.
    QDBusConnection bus =
        app::sessionBusReachable() ? QDBusConnection::sessionBus() : QDBusConnection(QString());
    if (bus.isConnected()) {
        QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, "Read");
        call << QString(kNamespace) << QString(kKey);
        // A short wait: a missing portal must not hold up the start.
        QDBusMessage reply = bus.call(call, QDBus::Block, 500);
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
            value = unwrap(reply.arguments().first());
        }
        bus.connect(kService, kPath, kInterface, "SettingChanged", this,
                    SLOT(settingChanged(QString, QString, QDBusVariant)));
    }
    apply(decide(value, QApplication::palette()));
}

void ColorScheme::settingChanged(const QString& ns, const QString& key, const QDBusVariant& value) {
    if (ns != QLatin1String(kNamespace) || key != QLatin1String(kKey)) return;
    apply(decide(unwrap(value.variant()), QApplication::palette()));
    if (onChange) onChange();
}

void ColorScheme::apply(Appearance appearance) {
    Palette::setCurrent(appearance);
    for (QWidget* w : QApplication::topLevelWidgets()) refreshAppearance(w);
}

void refreshAppearance(QWidget* root) {
    if (auto* themed = dynamic_cast<Themed*>(root)) themed->applyAppearance();
    for (QWidget* child : root->findChildren<QWidget*>()) {
        if (auto* themed = dynamic_cast<Themed*>(child)) themed->applyAppearance();
    }
    root->update();
    for (QWidget* child : root->findChildren<QWidget*>()) child->update();
}

}  // namespace quorvant::design
