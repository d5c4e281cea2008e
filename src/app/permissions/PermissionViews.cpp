/*
 * Builds the permission rows, their two groups and the summary line as widget trees that reflect
 * the centre's state at the moment of construction. States are not updated in place: when the
 * centre emits changed, PermissionList and PermissionSummary discard their content through
 * replaceContent() and build it again. A click on a row's button goes to
 * PermissionCenter::request(), whose signal leads back to that rebuild. The list also keeps the
 * centre probing while it is visible. The centre is held by reference and must outlive the views.
 */
#include "app/permissions/PermissionViews.hpp"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/design/Controls.hpp"
#include "app/permissions/Parts.hpp"
#include "core/store/Defaults.hpp"

namespace quorvant::app {

using design::Face;
using design::Token;

namespace {

// Swaps a view's content for a fresh one; the old one goes once control is back in the event
// loop, since the click that caused the change may come from a button inside it.
QWidget* replaceContent(QWidget* owner, QWidget*& content) {
    if (content) {
        content->hide();
        // Losing its parent takes the old content out of the owner's layout at once, so the new
        // one does not share the space with it. From then on no parent owns it, and deleteLater()
        // is what frees it.
        content->setParent(nullptr);
        content->deleteLater();
    }
    content = new QWidget(owner);
    // Needs the layout that bare() installs, which is why the constructors call bare() before
    // rebuild().
    owner->layout()->addWidget(content);
    return content;
}

QVBoxLayout* bare(QWidget* owner) {
    auto* layout = new QVBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return layout;
}

}  // namespace

// ---- Badge

QString PermissionBadge::label(PermissionState state) {
    switch (state) {
        case PermissionState::granted:
            return QStringLiteral("Allowed");
        case PermissionState::notAsked:
            return QStringLiteral("Not set");
        case PermissionState::denied:
            return QStringLiteral("Off");
    }
    return {};
}

PermissionBadge::PermissionBadge(PermissionState state, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("badge"));
    auto* outer = bare(this);
    auto* capsule = new Box(Token::gray100, -1, true, this);
    capsule->setFixedHeight(20);
    outer->addWidget(capsule);
    auto* row = new QHBoxLayout(capsule);
    row->setContentsMargins(8, 0, 8, 0);
    row->setSpacing(5);
    const Token dot = state == PermissionState::granted  ? Token::green
                      : state == PermissionState::denied ? Token::red
                                                         : Token::gray700;
    auto* circle = new Box(dot, -1, false, capsule);
    circle->setFixedSize(6, 6);
    row->addWidget(circle, 0, Qt::AlignVCenter);
    auto* text = textLabel(capsule, label(state), Face::medium, 11, Token::gray900);
    text->setObjectName(QStringLiteral("badgeLabel"));
    row->addWidget(text, 0, Qt::AlignVCenter);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// ---- Row

QString PermissionRow::neededForText(const std::vector<Module>& neededBy) {
    if (neededBy.empty()) return {};
    QStringList titles;
    for (Module m : neededBy) titles << moduleTitle(m);
    return QStringLiteral("Needed for ") + titles.join(QStringLiteral(", ")) +
           QStringLiteral(", which you turned on.");
}

// Reads the state once and builds everything from it, so a later state shows only in a new row.
// neededBy is expected to be filtered to modules that are switched on, because the sentence made
// from it says so.
PermissionRow::PermissionRow(Permission permission, std::vector<Module> neededBy,
                             PermissionCenter& center, QWidget* parent)
    : QWidget(parent), permission_(permission) {
    // rawValue() returns a string_view, which promises no terminating zero, so the length goes
    // along.
    setObjectName(
        QString::fromLatin1(rawValue(permission).data(), int(rawValue(permission).size())));
    const PermissionState state = center.state(permission);
    auto* outer = bare(this);
    auto* card = new Box(Token::background100, 8, true, this);
    outer->addWidget(card);
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(12);

    auto* tile = new Box(Token::gray100, 6, true, card);
    tile->setFixedSize(32, 32);
    auto* tileLayout = bare(tile);
    tileLayout->addWidget(new SymbolView(symbol(permission), 14, Token::gray1000, {32, 32}, tile));
    row->addWidget(tile, 0, Qt::AlignTop);

    auto* column = new QVBoxLayout;
    column->setSpacing(4);
    auto* titleLine = new QHBoxLayout;
    titleLine->setSpacing(8);
    auto* name = textLabel(card, title(permission), Face::medium, 13, Token::gray1000);
    name->setObjectName(QStringLiteral("title"));
    titleLine->addWidget(name, 0, Qt::AlignVCenter);
    titleLine->addWidget(new PermissionBadge(state, card), 0, Qt::AlignVCenter);
    titleLine->addStretch(1);
    column->addLayout(titleLine);
    column->addWidget(textLabel(card, detail(permission), Face::regular, 13, Token::gray900, true));
    column->addSpacing(2);
    column->addWidget(textLabel(card, QStringLiteral("Used by: ") + usedBy(permission),
                                Face::regular, 11, Token::gray900, true));
    // This hint and the relaunch hint below are left out once the permission is granted, even if
    // the modules are still on.
    if (!neededBy.empty() && state != PermissionState::granted) {
        auto* needed =
            textLabel(card, neededForText(neededBy), Face::medium, 11, Token::gray1000, true);
        needed->setObjectName(QStringLiteral("neededFor"));
        column->addWidget(needed);
    }
    if (needsRelaunch(permission) && state != PermissionState::granted) {
        auto* later = textLabel(card, QStringLiteral("Takes effect after you reopen Quorvant."),
                                Face::regular, 11, Token::gray900, true);
        later->setObjectName(QStringLiteral("takesEffect"));
        column->addWidget(later);
    }
    row->addLayout(column, 1);

    if (state == PermissionState::granted) {
        auto* check = new SymbolView(QStringLiteral("checkmark"), 13, Token::green, {32, 32}, card);
        check->setObjectName(QStringLiteral("allowed"));
        check->setAccessibleName(QStringLiteral("Allowed"));
        row->addWidget(check, 0, Qt::AlignTop);
    } else {
        // Full disk access gets the settings caption from the start, the others once they are
        // denied. Only the caption depends on this; the click leads to the same request.
        const bool settings =
            state == PermissionState::denied || permission == Permission::fullDisk;
        auto* button =
            new design::Button(settings ? QStringLiteral("Open Settings") : QStringLiteral("Allow"),
                               design::ButtonStyle::Kind::secondary, card);
        button->setObjectName(QStringLiteral("action"));
        button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        // The permission is captured by value and the centre by reference: the request may rebuild
        // the list and detach this row while the handler is still running.
        QObject::connect(button, &QAbstractButton::clicked, card,
                         [&center, permission] { center.request(permission); });
        row->addWidget(button, 0, Qt::AlignTop);
    }
    setAccessibleName(title(permission));
}

// ---- List

std::set<Module> PermissionList::switchedOn(const Defaults& defaults) {
    std::set<Module> on;
    for (Module m : allModules())
        if (isOn(defaults, m)) on.insert(m);
    return on;
}

PermissionList::PermissionList(PermissionCenter& center, std::set<Module> enabledModules,
                               QWidget* parent)
    : QWidget(parent), center_(center), enabled_(std::move(enabledModules)) {
    bare(this);
    rebuild();
    QObject::connect(&center_, &PermissionCenter::changed, this, [this] { rebuild(); });
}

// When the base class destructor runs, the hideEvent() override is no longer reached, so a list
// destroyed while visible has to give back its watch here. The centre must still exist at that
// point.
PermissionList::~PermissionList() {
    if (watching_) center_.endWatching();
}

void PermissionList::setEnabledModules(std::set<Module> modules) {
    // An equal set keeps the present widgets and saves a rebuild.
    if (modules == enabled_) return;
    enabled_ = std::move(modules);
    rebuild();
}

void PermissionList::showEvent(QShowEvent* event) {
    // Show events can also come from the window system without a matching hide. The flag pairs
    // each begin with one end, so two shows in a row still count as a single watcher.
    if (!watching_) {
        watching_ = true;
        center_.beginWatching();
    }
    QWidget::showEvent(event);
}

void PermissionList::hideEvent(QHideEvent* event) {
    if (watching_) {
        watching_ = false;
        center_.endWatching();
    }
    QWidget::hideEvent(event);
}

void PermissionList::rebuild() {
    QWidget* content = replaceContent(this, content_);
    auto* groups = bare(content);
    groups->setSpacing(24);
    // Called once per group. Rows keep the order of allPermissions(), which puts three in the core
    // group and six in the other.
    const auto group = [&](const QString& heading, bool core) {
        auto* column = new QVBoxLayout;
        column->setSpacing(8);
        column->addWidget(new design::Label(heading, content), 0, Qt::AlignLeft);
        for (Permission p : allPermissions()) {
            if (isCore(p) != core) continue;
            std::vector<Module> needed;
            // Keeps the fixed order of modulesNeeding(). With expander and cpuMeter switched on,
            // accessibility and input monitoring each get the expander, and cpuMeter shows up in
            // no row.
            for (Module m : modulesNeeding(p))
                if (enabled_.count(m)) needed.push_back(m);
            column->addWidget(new PermissionRow(p, std::move(needed), center_, content));
        }
        groups->addLayout(column);
    };
    group(QStringLiteral("Always-on features"), true);
    group(QStringLiteral("Specific tools \u2014 or allow later, when a tool asks"), false);
}

// ---- Summary

PermissionSummary::PermissionSummary(PermissionCenter& center, QWidget* parent)
    : QWidget(parent), center_(center) {
    bare(this);
    rebuild();
    // The summary does not start the regular probing itself; its count moves when something else
    // makes the centre refresh.
    QObject::connect(&center_, &PermissionCenter::changed, this, [this] { rebuild(); });
}

void PermissionSummary::rebuild() {
    QWidget* content = replaceContent(this, content_);
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    auto* count =
        textLabel(content, allowedText(center_.grantedCount()), Face::medium, 11, Token::gray900);
    count->setObjectName(QStringLiteral("count"));
    row->addWidget(count);
    // The set holds permissions that were requested, need a relaunch and are not granted yet, so
    // the link appears after such a request and goes once they are granted.
    if (!center_.pendingRelaunch().empty()) {
        row->addWidget(
            textLabel(content, QStringLiteral("\u00B7"), Face::regular, 11, Token::gray700));
        auto* reopen = new QPushButton(QStringLiteral("Reopen Quorvant to apply"), content);
        reopen->setObjectName(QStringLiteral("reopen"));
        reopen->setFlat(true);
        reopen->setCursor(Qt::PointingHandCursor);
        reopen->setFont(design::Typeface::font(Face::medium, 11));
        // A style sheet takes colours as text, so the token is resolved here and passed on by its
        // hex name.
        reopen->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 0; color: %1; }")
                                  .arg(design::Palette::resolve(Token::blue, content).name()));
        QObject::connect(reopen, &QPushButton::clicked, content, [this] { center_.relaunch(); });
        row->addWidget(reopen);
    }
    row->addStretch(1);
}

}  // namespace quorvant::app
