/*
 * Asks which browser should open a link, with a row of numbered buttons and a switch for
 * remembering the choice. linkHost takes the host out of the URL once, in the constructor, and
 * both the title and the remembering depend on it. A click and a digit key both end in pick, which
 * calls choose_; Cancel and Escape both call close_. The picker does not close itself after a
 * choice, so that is left to the callbacks. Its child controls refuse the focus so that key
 * presses keep reaching the picker.
 */
#include "app/browser/BrowserPicker.hpp"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QRegularExpression>
#include <QVBoxLayout>

#include "app/design/Controls.hpp"
#include "app/design/Symbols.hpp"
#include "app/design/Typeface.hpp"
#include "app/permissions/Parts.hpp"

namespace quorvant::app {

using design::Face;
using design::Token;

namespace {

constexpr int kButtonWidth = 76;
constexpr int kIconSide = 40;

// Tries the name as an absolute path to an existing file, then as an icon of the desktop theme,
// then the theme's general browser icon. An empty result makes the button draw a globe instead.
QIcon browserIcon(const std::string& name) {
    const QString icon = QString::fromStdString(name);
    if (icon.startsWith(u'/') && QFileInfo::exists(icon)) return QIcon(icon);
    if (!icon.isEmpty() && QIcon::hasThemeIcon(icon)) return QIcon::fromTheme(icon);
    if (QIcon::hasThemeIcon(QStringLiteral("web-browser")))
        return QIcon::fromTheme(QStringLiteral("web-browser"));
    return {};
}

}  // namespace

std::optional<std::string> linkHost(const QString& url) {
    // As written: a rule differing from it only in letter case is a different rule.
    const qsizetype colon = url.indexOf(u':');
    // Only a URL with a scheme followed by "//" has a host to find, so a mailto link gives
    // nothing.
    if (colon <= 0 || url.mid(colon + 1, 2) != QStringLiteral("//")) return std::nullopt;
    QString authority = url.mid(colon + 3);
    // The path, query and fragment are cut off before the search for "@", since they may contain
    // one too.
    const qsizetype end = authority.indexOf(QRegularExpression(QStringLiteral("[/?#]")));
    if (end >= 0) authority.truncate(end);
    // Drops a user name and password. The last "@" is the one that counts, so that a stray one
    // inside the password does not end up in the host.
    if (const qsizetype at = authority.lastIndexOf(u'@'); at >= 0) authority.remove(0, at + 1);
    QString host;
    // An IPv6 address is full of colons, so its brackets mark the host instead of the port's
    // colon: in "[::1]:8080" the closing bracket is at 4, and the three characters from 1 on give
    // "::1".
    if (authority.startsWith(u'[')) {
        const qsizetype close = authority.indexOf(u']');
        if (close < 0) return std::nullopt;
        host = authority.mid(1, close - 1);
    } else {
        // "localhost:8080" gives "localhost". Without a port indexOf returns -1, for which left
        // returns the whole string.
        host = authority.left(authority.indexOf(u':'));
    }
    if (host.isEmpty()) return std::nullopt;
    return host.toStdString();
}

BrowserButton::BrowserButton(const browsers::Browser& browser, int number, QWidget* parent)
    : QAbstractButton(parent),
      browser_(browser),
      number_(number),
      icon_(browserIcon(browser.icon)) {
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(sizeHint());
    setAccessibleName(QString::fromStdString(browser.name));
}

// Must add up the same distances that paintEvent draws with, or the number is cut off or sits off
// balance. The fixed parts come to 64, and the heights of the two lines of text are added to that.
QSize BrowserButton::sizeHint() const {
    // 8 above, the icon, 4, the name, 4, the number, 8 below.
    const int name = QFontMetrics(design::Typeface::font(Face::regular, 11)).height();
    const int number = QFontMetrics(design::Typeface::font(Face::medium, 11)).height();
    return {kButtonWidth, 8 + kIconSide + 4 + name + 4 + number + 8};
}

void BrowserButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto look = design::Palette::appearanceOf(this);
    design::drawBox(p, rect(), 6,
                    design::ButtonStyle::background(design::ButtonStyle::Kind::ghost, isDown(),
                                                    hovering_, look));
    // Centred across the button: (76 - 40) / 2 leaves 18 on each side.
    const QRect iconRect((width() - kIconSide) / 2, 8, kIconSide, kIconSide);
    if (!icon_.isNull()) {
        icon_.paint(&p, iconRect);
    } else {
        p.drawPixmap(iconRect,
                     design::Symbols::render(
                         "globe", design::Palette::resolve(Token::gray900, this), kIconSide));
    }
    const QFont nameFont = design::Typeface::font(Face::regular, 11);
    const QFont numberFont = design::Typeface::font(Face::medium, 11);
    const int nameHeight = QFontMetrics(nameFont).height();
    p.setFont(nameFont);
    p.setPen(design::Palette::resolve(Token::gray1000, this));
    // QRect::bottom() is the last row inside the rectangle, hence the 1 added to it: the icon
    // covers rows 8 to 47, and the name starts at 52 after a gap of 4. The number is placed below
    // the name in the same way.
    const QRect nameRect(2, iconRect.bottom() + 1 + 4, width() - 4, nameHeight);
    p.drawText(nameRect, Qt::AlignCenter,
               QFontMetrics(nameFont).elidedText(QString::fromStdString(browser_.name),
                                                 Qt::ElideRight, nameRect.width()));
    p.setFont(numberFont);
    p.setPen(design::Palette::resolve(Token::gray700, this));
    p.drawText(QRect(0, nameRect.bottom() + 1 + 4, width(), QFontMetrics(numberFont).height()),
               Qt::AlignCenter, QString::number(number_));
}

// The background depends on hovering_, so entering and leaving each ask for a repaint.
void BrowserButton::enterEvent(QEnterEvent*) {
    hovering_ = true;
    update();
}

void BrowserButton::leaveEvent(QEvent*) {
    hovering_ = false;
    update();
}

// host_ is worked out from the member url_, because the parameter has been moved from by then;
// this needs url_ to be declared before host_ in the class.
BrowserPicker::BrowserPicker(QString url, std::vector<browsers::Browser> browsers, Choose choose,
                             std::function<void()> close, QWidget* parent)
    : QWidget(parent),
      url_(std::move(url)),
      host_(linkHost(url_)),
      choose_(std::move(choose)),
      close_(std::move(close)) {
    setFocusPolicy(Qt::StrongFocus);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);
    // Keeps the picker at exactly the size its contents ask for, so it cannot be resized by hand.
    column->setSizeConstraint(QLayout::SetFixedSize);

    auto* heading = textLabel(this, title(), Face::medium, 13, Token::gray1000);
    // Because the picker grows with its contents, a long host or URL would stretch it without this
    // limit. The width allowed is that of a full row of buttons with their spacing, and eliding in
    // the middle keeps both ends of the text readable.
    heading->setMaximumWidth(kMaxBrowsers * (kButtonWidth + 8));
    heading->setText(
        heading->fontMetrics().elidedText(title(), Qt::ElideMiddle, heading->maximumWidth()));
    column->addWidget(heading);

    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    const std::size_t shown = std::min<std::size_t>(browsers.size(), kMaxBrowsers);
    for (std::size_t i = 0; i < shown; ++i) {
        auto* button = new BrowserButton(browsers[i], static_cast<int>(i + 1), this);
        // The click handler keeps its own copy, since the browsers vector is gone once the
        // constructor returns.
        const browsers::Browser browser = browsers[i];
        QObject::connect(button, &QAbstractButton::clicked, this,
                         [this, browser] { pick(browser); });
        buttons_.push_back(button);
        row->addWidget(button, 0, Qt::AlignVCenter);
    }
    row->addStretch(1);
    if (shown > 0) column->addLayout(row);

    auto* bottom = new QHBoxLayout;
    bottom->setSpacing(8);
    remember_ = new design::Toggle(false, this);
    remember_->setFocusPolicy(Qt::NoFocus);
    bottom->addWidget(remember_, 0, Qt::AlignVCenter);
    // Without a host the switch is still shown, with general wording, but pick then never asks for
    // the choice to be remembered.
    const QString site = host_ ? QString::fromStdString(*host_) : QStringLiteral("this site");
    bottom->addWidget(
        textLabel(this, QStringLiteral("Always open ") + site + QStringLiteral(" here"),
                  Face::regular, 11, Token::gray900),
        0, Qt::AlignVCenter);
    bottom->addStretch(1);
    bottom->addSpacing(16);
    cancel_ = new design::Button(QStringLiteral("Cancel"), design::ButtonStyle::Kind::ghost, this);
    cancel_->setFocusPolicy(Qt::NoFocus);
    QObject::connect(cancel_, &QAbstractButton::clicked, this, [this] {
        if (close_) close_();
    });
    bottom->addWidget(cancel_, 0, Qt::AlignVCenter);
    column->addLayout(bottom);
}

QString BrowserPicker::title() const {
    return host_ ? QString::fromStdString(*host_) : url_;
}

void BrowserPicker::pick(const browsers::Browser& browser) {
    // Remembering is passed on only when there is a host, as a rule for the site would have
    // nothing to match without one.
    if (choose_) choose_(browser, remember_->isOn() && host_);
}

void BrowserPicker::keyPressEvent(QKeyEvent* event) {
    // Digits on the keypad arrive with the keypad modifier, and layouts such as French AZERTY need
    // Shift for the digits of the top row, so both are let through. Combinations with Ctrl, Alt or
    // Meta go to the base class.
    if (event->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier)) {
        QWidget::keyPressEvent(event);
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        if (close_) close_();
        return;
    }
    if (event->key() >= Qt::Key_1 && event->key() <= Qt::Key_9) {
        // The key 3 gives index 2, which is the button that shows the number 3.
        const std::size_t index = static_cast<std::size_t>(event->key() - Qt::Key_1);
        // Numbers past the last browser do nothing.
        if (index < buttons_.size()) pick(buttons_[index]->browser());
        return;
    }
    QWidget::keyPressEvent(event);
}

void BrowserPicker::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset centres the one-pixel outline on the outermost pixels; along the bare
    // rectangle half of it would fall outside the widget.
    design::drawBox(p, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12,
                    design::Palette::resolve(Token::background100, this),
                    std::make_pair(1.0, design::Palette::resolve(Token::border, this)));
}

}  // namespace quorvant::app
