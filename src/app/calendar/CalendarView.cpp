/*
 * Draws the calendar window from a CalendarModel: month grid, events of the selected day and world
 * clocks. The frame is built once, while the contents of the three holders are thrown away and
 * rebuilt whenever the model emits changed. Clicks and typing go to the model and come back as
 * that signal, so the view keeps no calendar state of its own. A timer chain, started on show and
 * ended on hide, redraws the clocks. The functions at the end read the texts back from the layouts
 * and click the real buttons.
 */
#include "app/calendar/CalendarView.hpp"

#include <QAbstractButton>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/design/Controls.hpp"
#include "app/shelf/InkWidgets.hpp"
#include "platform/locale/MonthCalendar.hpp"

namespace quorvant::app {

using design::Face;
using design::Palette;
using design::Token;

namespace {

constexpr int kWeekColumn = 28;
constexpr int kDay = 30;
constexpr int kEventRow = 28;
constexpr int kEventGap = 8;
constexpr int kVisibleEvents = 8;
// Half a minute between redraws, so a clock that shows minutes lags by about that much at most.
constexpr int kClockMs = 30000;

// Empties a layout, nested layouts included, and leaves the layout itself in place for the next
// rebuild.
void clearLayout(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // deleteLater waits for the event loop, so the widget is hidden first to keep it from
            // showing beside its replacement. Deleting at once would be wrong: a rebuild often
            // runs inside the click of a button that is being removed.
            w->hide();
            w->deleteLater();
        }
        // Deleting a nested layout does not delete the widgets it places, so it is emptied first.
        if (QLayout* inner = item->layout()) clearLayout(inner);
        delete item;
    }
}

// A day of the month: its number in a 30 px circle, dark for today, grey for the selection.
class DayCell : public QAbstractButton {
  public:
    DayCell(int number, bool today, bool selected, QWidget* parent)
        : QAbstractButton(parent), today_(today), selected_(selected) {
        setText(QString::number(number));
        setMinimumHeight(kDay);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // A click on a day leaves the keyboard focus where it is, for instance in the city field.
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::PointingHandCursor);
    }
    QSize sizeHint() const override { return {kDay, kDay}; }
    QSize minimumSizeHint() const override { return {kDay, kDay}; }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The cell may be wider than the circle, which stays centred: in a 50 px wide cell it
        // starts at 10.
        const QRectF circle(width() / 2.0 - kDay / 2.0, height() / 2.0 - kDay / 2.0, kDay, kDay);
        if (today_ || selected_) {
            p.setPen(Qt::NoPen);
            // Today's look wins when the day is also the selected one.
            p.setBrush(Palette::resolve(today_ ? Token::gray1000 : Token::gray200, this));
            p.drawEllipse(circle);
        }
        const QFont font = design::Typeface::font(today_ ? Face::semiBold : Face::regular, 13);
        p.setFont(font);
        // Today's number takes the background colour to stand out on the dark circle.
        p.setPen(Palette::resolve(today_ ? Token::background100 : Token::gray1000, this));
        p.drawText(circle, Qt::AlignCenter, text());
    }

  private:
    bool today_, selected_;
};

// The colour bar of an event's calendar.
class Bar : public QWidget {
  public:
    Bar(QColor color, QWidget* parent) : QWidget(parent), color_(std::move(color)) {
        setFixedSize(3, kEventRow);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        // An event without a colour arrives here as an invalid QColor and gets a grey bar.
        p.setBrush(color_.isValid() ? color_ : Palette::resolve(Token::gray700, this));
        p.drawRoundedRect(rect(), 1, 1);
    }

  private:
    QColor color_;
};

// A line one pixel high between the parts of the column, with its colour looked up at each paint.
class Divider : public QWidget {
  public:
    explicit Divider(QWidget* parent) : QWidget(parent) { setFixedHeight(1); }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(rect(), Palette::resolve(Token::border, this));
    }
};

// The texts among an object's children, in order (InkText has no meta-object of its own, so
// findChildren would take every widget for one).
QList<InkText*> inkTexts(QObject* parent) {
    QList<InkText*> out;
    // Looks at direct children alone; texts deeper down are not found.
    for (QObject* child : parent->children())
        if (auto* text = dynamic_cast<InkText*>(child)) out << text;
    return out;
}

QString utf8(const std::string& s) {
    return QString::fromStdString(s);
}

}  // namespace

// Builds the lasting widgets first and calls rebuild last, because rebuild writes to the title,
// the three inner layouts and the field.
CalendarView::CalendarView(CalendarModel& model, Scheduler scheduler, QWidget* parent)
    : QWidget(parent), model_(model), scheduler_(orTimer(std::move(scheduler))) {
    setFixedWidth(kWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24 + 20, 24, 24);
    column->setSpacing(16);
    // The layout passes its own size limits on to the widget, so the limits follow the content as
    // week rows, events and cities come and go.
    column->setSizeConstraint(QLayout::SetMinAndMaxSize);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    title_ = new InkText(QString(), Face::semiBold, 16, Token::gray1000, this);
    header->addWidget(title_, 1);
    auto* previous = new SymbolButton(QStringLiteral("chevron.left"), 11, this);
    previous->setAccessibleName(QStringLiteral("Previous month"));
    connect(previous, &QAbstractButton::clicked, this, [this] { model_.shift(-1); });
    auto* today =
        new design::Button(QStringLiteral("Today"), design::ButtonStyle::Kind::ghost, this);
    connect(today, &QAbstractButton::clicked, this, [this] { model_.today(); });
    auto* next = new SymbolButton(QStringLiteral("chevron.right"), 11, this);
    next->setAccessibleName(QStringLiteral("Next month"));
    connect(next, &QAbstractButton::clicked, this, [this] { model_.shift(1); });
    header->addWidget(previous);
    header->addWidget(today);
    header->addWidget(next);
    previous_ = previous;
    today_ = today;
    next_ = next;
    column->addLayout(header);

    // The grid, the events and the clocks each sit in a holder with a layout of its own, so one
    // can be cleared without touching the others.
    gridHolder_ = new QWidget(this);
    grid_ = new QGridLayout(gridHolder_);
    grid_->setContentsMargins(0, 0, 0, 0);
    grid_->setHorizontalSpacing(0);
    grid_->setVerticalSpacing(2);
    column->addWidget(gridHolder_);
    column->addWidget(new Divider(this));

    eventsHolder_ = new QWidget(this);
    events_ = new QVBoxLayout(eventsHolder_);
    events_->setContentsMargins(0, 0, 0, 0);
    events_->setSpacing(8);
    column->addWidget(eventsHolder_);
    column->addWidget(new Divider(this));

    auto* world = new QVBoxLayout;
    world->setSpacing(8);
    world->addWidget(new design::Label(QStringLiteral("World clock"), this));
    clocksHolder_ = new QWidget(this);
    clocks_ = new QVBoxLayout(clocksHolder_);
    clocks_->setContentsMargins(0, 0, 0, 0);
    clocks_->setSpacing(4);
    world->addWidget(clocksHolder_);
    auto* addRow = new QHBoxLayout;
    field_ = new design::Field(QStringLiteral("Add city, e.g. Paris"), false, std::nullopt, this);
    // Each changed text goes to the model and so triggers a rebuild. The field is outside the
    // cleared layouts and survives it.
    field_->onTextChanged = [this](const QString& text) { model_.setNewCity(text); };
    // Return and the Add button do the same thing; an unknown city stays in the field for
    // correction.
    connect(field_->line(), &QLineEdit::returnPressed, this, [this] { model_.addCity(); });
    auto* add =
        new design::Button(QStringLiteral("Add"), design::ButtonStyle::Kind::secondary, this);
    connect(add, &QAbstractButton::clicked, this, [this] { model_.addCity(); });
    add_ = add;
    addRow->addWidget(field_, 1);
    addRow->addWidget(add);
    world->addLayout(addRow);
    column->addLayout(world);

    // With the view as context, the connection ends when the view is destroyed. The call after it
    // draws the first state, for which no signal comes.
    connect(&model_, &CalendarModel::changed, this, [this] { rebuild(); });
    rebuild();
}

void CalendarView::rebuild() {
    title_->setText(utf8(MonthCalendar().monthTitle(model_.month())));
    rebuildGrid();
    rebuildEvents();
    rebuildClocks();
    // Written only when different, since setting the text while the user types would move the
    // cursor. It matters after addCity, which empties the model's text.
    if (field_->text() != model_.newCity()) field_->setText(model_.newCity());
}

void CalendarView::rebuildGrid() {
    clearLayout(grid_);
    // These pointers name cells that clearLayout has just marked for deletion, so the list is
    // emptied along with the layout.
    dayCells_.clear();
    const MonthCalendar calendar;
    const auto header = [this](const QString& text, int column) {
        // Headings fill row 0, so the weeks start at row 1, which weekNumbers and gridDays rely
        // on.
        auto* cell = new InkText(text, Face::medium, 11, Token::gray900, gridHolder_);
        cell->setAlignment(Qt::AlignCenter);
        grid_->addWidget(cell, 0, column);
    };
    header(QStringLiteral("W"), 0);
    const auto symbols = calendar.veryShortWeekdays();
    // The names are rotated to begin with the first weekday: with firstWeekday 2 the columns take
    // entries 1 to 6 and then 0.
    for (int i = 0; i < 7; ++i)
        header(utf8(symbols[static_cast<std::size_t>((calendar.firstWeekday() + i - 1) % 7)]),
               i + 1);
    grid_->setColumnMinimumWidth(0, kWeekColumn);
    grid_->setColumnStretch(0, 0);
    // The seven day columns share the remaining width equally, while the week column keeps its
    // own.
    for (int i = 1; i <= 7; ++i) grid_->setColumnStretch(i, 1);

    // Read once, so that the cells agree on which day is today.
    const double now = model_.now();
    const auto weeks = model_.weeks();
    for (std::size_t r = 0; r < weeks.size(); ++r) {
        const int row = static_cast<int>(r) + 1;
        // The last real day of the row gives the week number, as cells at either end of a month
        // may be empty. weeks() makes no row without a day, so the empty text is just a fallback.
        std::optional<double> last;
        for (const auto& day : weeks[r])
            if (day) last = day;
        auto* week = new InkText(last ? QString::number(calendar.weekOfYear(*last)) : QString(),
                                 Face::regular, 11, Token::gray700, gridHolder_);
        week->setAlignment(Qt::AlignCenter);
        week->setFixedWidth(kWeekColumn);
        grid_->addWidget(week, row, 0);
        for (int c = 0; c < 7; ++c) {
            const auto& day = weeks[r][static_cast<std::size_t>(c)];
            if (!day) {
                // Keeps the row's height. It is no button, so gridDays reports it as an empty
                // text.
                auto* blank = new QWidget(gridHolder_);
                blank->setMinimumHeight(kDay);
                grid_->addWidget(blank, row, c + 1);
                continue;
            }
            // Copied, because day refers into a list that ends with this function, while the click
            // comes later.
            const double moment = *day;
            auto* cell = new DayCell(calendar.dayOfMonth(moment), calendar.sameDay(moment, now),
                                     calendar.sameDay(moment, model_.selected()), gridHolder_);
            connect(cell, &QAbstractButton::clicked, this, [this, moment] {
                // The order matters: load asks for the day that is selected at that moment.
                // setSelected rebuilds the grid at once, and this cell lives on until the event
                // loop runs because clearLayout defers the deletion.
                model_.setSelected(moment);
                model_.load();
            });
            grid_->addWidget(cell, row, c + 1);
            dayCells_.push_back(cell);
        }
    }
}

// Shows the day's title and below it one of three things: the button that asks for access, a line
// saying there are no events, or the list.
void CalendarView::rebuildEvents() {
    clearLayout(events_);
    // The old button is on its way out; clickRequest takes null to mean that none is shown.
    request_ = nullptr;
    const MonthCalendar calendar;
    events_->addWidget(
        new design::Label(utf8(calendar.dayTitle(model_.selected())), eventsHolder_));
    if (!model_.access()) {
        auto* request = new design::Button(QStringLiteral("Show events from Calendar"),
                                           design::ButtonStyle::Kind::secondary, eventsHolder_);
        connect(request, &QAbstractButton::clicked, this, [this] { model_.requestAccess(); });
        events_->addWidget(request, 0, Qt::AlignLeft);
        request_ = request;
        return;
    }
    const auto& events = model_.events();
    if (events.empty()) {
        events_->addWidget(new InkText(QStringLiteral("No events."), Face::regular, 13,
                                       Token::gray900, eventsHolder_));
        return;
    }
    // Has no parent yet; setWidget below hands it to the scroll area, which then owns it.
    auto* list = new QWidget;
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(kEventGap);
    for (const CalendarEvent& event : events) {
        auto* row = new QWidget(list);
        // Lets a row be found by its event's id.
        row->setObjectName(QString::fromStdString(event.id));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(8);
        // A missing colour becomes an invalid one, which Bar draws in grey.
        line->addWidget(new Bar(event.color.value_or(QColor()), row));
        auto* text = new QVBoxLayout;
        text->setSpacing(0);
        auto* title = new InkText(event.title, Face::medium, 13, Token::gray1000, row);
        const QString time = event.allDay ? QStringLiteral("All day")
                                          : utf8(calendar.shortTime(event.start)) +
                                                QStringLiteral(" \u2013 ") +
                                                utf8(calendar.shortTime(event.end));
        auto* when = new InkText(time, Face::regular, 11, Token::gray900, row);
        text->addWidget(title);
        text->addWidget(when);
        line->addLayout(text, 1);
        row->setFixedHeight(kEventRow);
        rows->addWidget(row);
    }
    // Past eight rows the list scrolls rather than growing the window off the screen.
    auto* scroll = new QScrollArea(eventsHolder_);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    // The viewport and the list draw no background, so the view's own colour shows behind the
    // rows.
    scroll->viewport()->setAutoFillBackground(false);
    list->setAttribute(Qt::WA_TranslucentBackground);
    scroll->setWidget(list);
    // At least 1 here, as an empty list has returned above. Three events take 3 * 28 + 2 * 8 = 100
    // px; eight or more take 8 * 28 + 7 * 8 = 280.
    const int shown = std::min<int>(static_cast<int>(events.size()), kVisibleEvents);
    scroll->setFixedHeight(shown * kEventRow + (shown - 1) * kEventGap);
    events_->addWidget(scroll);
}

// Runs on each rebuild and also on show and on each tick, when only the time has moved on.
void CalendarView::rebuildClocks() {
    clearLayout(clocks_);
    // Holds one button per drawn row, so its indexes differ from those of the model's cities when
    // an unknown zone is skipped.
    removeButtons_.clear();
    const MonthCalendar calendar;
    // One moment for the whole list, so two rows cannot fall on different sides of a minute.
    const double now = model_.now();
    for (const std::string& id : model_.cities()) {
        // A zone this computer no longer knows stays listed but draws nothing.
        if (!MonthCalendar::knownZone(id)) continue;
        auto* row = new QWidget(clocksHolder_);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->addWidget(
            new InkText(CalendarModel::cityName(id), Face::regular, 13, Token::gray1000, row));
        // Empty for a zone with this computer's offset, but the text is still added, so a row has
        // three texts in a fixed order.
        line->addWidget(new InkText(CalendarModel::offsetLabel(id, now), Face::regular, 11,
                                    Token::gray900, row));
        line->addStretch(1);
        auto* time =
            new InkText(utf8(calendar.shortTime(now, id)), Face::medium, 13, Token::gray1000, row);
        // Digits of equal width keep the time from shifting as it changes.
        time->setTabularDigits(true);
        time->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        line->addWidget(time);
        auto* remove = new SymbolButton(QStringLiteral("minus.circle"), 10, row);
        remove->setAccessibleName(QStringLiteral("Remove"));
        // The id is copied into the handler, because removeCity replaces the list that the loop
        // variable refers to.
        connect(remove, &QAbstractButton::clicked, this, [this, id] { model_.removeCity(id); });
        line->addWidget(remove);
        removeButtons_.push_back(remove);
        clocks_->addWidget(row);
    }
}

void CalendarView::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), Palette::resolve(Token::background100, this));
}

void CalendarView::showEvent(QShowEvent*) {
    model_.checkAccess();
    // The clocks stood still while the window was hidden, so they are redrawn now rather than at
    // the first tick.
    rebuildClocks();
    // Gives this showing its own number. Shown as 1, hidden as 2 and shown again as 3 within half
    // a minute, the window still has tick(1) waiting; it finds 3 and stops, so two chains do not
    // run side by side.
    const int generation = ++generation_;
    // The window may be freed before the clock's next minute.
    scheduler_(kClockMs, [self = QPointer<CalendarView>(this), generation] {
        if (self) self->tick(generation);
    });
}

void CalendarView::hideEvent(QHideEvent*) {
    // Makes the waiting tick out of date, which ends the chain without cancelling a timer.
    ++generation_;
}

void CalendarView::tick(int generation) {
    // Returning here schedules nothing more, so the chain ends.
    if (generation != generation_ || !isVisible()) return;
    rebuildClocks();
    // The window may be freed before the clock's next minute.
    scheduler_(kClockMs, [self = QPointer<CalendarView>(this), generation] {
        if (self) self->tick(generation);
    });
}

// ---- what tests read and click

QString CalendarView::monthTitle() const {
    return title_->text();
}

QStringList CalendarView::weekNumbers() const {
    QStringList out;
    for (int r = 1; r < grid_->rowCount(); ++r) {
        // A grid layout keeps its row count after being cleared, so a month with five weeks after
        // one with six leaves a last row without items.
        if (auto* item = grid_->itemAtPosition(r, 0))
            out << static_cast<InkText*>(item->widget())->text();
    }
    return out;
}

std::vector<QStringList> CalendarView::gridDays() const {
    std::vector<QStringList> out;
    for (int r = 1; r < grid_->rowCount(); ++r) {
        QStringList row;
        for (int c = 1; c <= 7; ++c) {
            auto* item = grid_->itemAtPosition(r, c);
            // Blank cells are plain widgets and fail the cast, which gives an empty text in their
            // place.
            auto* button = item ? dynamic_cast<QAbstractButton*>(item->widget()) : nullptr;
            row << (button ? button->text() : QString());
        }
        // The week number marks a row in use; rows left over from a longer month have none and are
        // dropped.
        if (grid_->itemAtPosition(r, 0)) out.push_back(row);
    }
    return out;
}

// Reads whichever form rebuildEvents has drawn, telling the items apart by their type: title,
// request button, plain line or scrolling list.
QStringList CalendarView::eventLines() const {
    QStringList out;
    for (int i = 0; i < events_->count(); ++i) {
        QWidget* w = events_->itemAt(i)->widget();
        if (auto* label = dynamic_cast<design::Label*>(w)) {
            out << label->text();
        } else if (auto* button = dynamic_cast<QAbstractButton*>(w)) {
            out << button->text();
        } else if (auto* text = dynamic_cast<InkText*>(w)) {
            out << text->text();
        } else if (auto* scroll = dynamic_cast<QScrollArea*>(w)) {
            // The list's own layout is among these children too; it holds no texts and drops out
            // at the count below.
            for (QObject* row : scroll->widget()->children()) {
                const auto texts = inkTexts(row);
                // An event row has exactly two texts, the title and then the time, in the order
                // they were created.
                if (texts.size() == 2)
                    out << texts[0]->text() + QStringLiteral(" \u00B7 ") + texts[1]->text();
            }
        }
    }
    return out;
}

QStringList CalendarView::clockLines() const {
    QStringList out;
    for (int i = 0; i < clocks_->count(); ++i) {
        QWidget* row = clocks_->itemAt(i)->widget();
        if (!row) continue;
        QStringList parts;
        // Name, offset and time, joined by bars; the middle part is empty for a zone with this
        // computer's offset.
        for (InkText* text : inkTexts(row)) parts << text->text();
        out << parts.join(QLatin1Char('|'));
    }
    return out;
}

void CalendarView::clickDay(int day) {
    for (QWidget* cell : dayCells_) {
        auto* button = static_cast<QAbstractButton*>(cell);
        // The grid holds days of the displayed month alone, so a number fits one cell at most. A
        // day the month lacks clicks nothing.
        if (button->text() == QString::number(day)) {
            button->click();
            // The click has rebuilt the grid and refilled dayCells_, so the loop must not go on.
            return;
        }
    }
}

void CalendarView::clickHeader(const QString& which) {
    // Any text other than "previous" and "next" clicks Today.
    QWidget* target = which == QLatin1String("previous") ? previous_
                      : which == QLatin1String("next")   ? next_
                                                         : today_;
    static_cast<QAbstractButton*>(target)->click();
}

void CalendarView::removeClock(int row) {
    // The row counts drawn clocks from 0; one out of range does nothing.
    if (row >= 0 && row < static_cast<int>(removeButtons_.size()))
        static_cast<QAbstractButton*>(removeButtons_[static_cast<std::size_t>(row)])->click();
}

void CalendarView::clickAdd() {
    static_cast<QAbstractButton*>(add_)->click();
}

void CalendarView::clickRequest() {
    // Null once access is granted, and the call then does nothing.
    if (request_) static_cast<QAbstractButton*>(request_)->click();
}

}  // namespace quorvant::app
