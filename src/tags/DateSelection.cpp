/*
 * Keeps a day field, a month list and a year field in agreement while a user edits them. Day and
 * month changes go straight to daychange, which cuts the day to fit the month; a typed year is
 * checked when editing ends, through applyYear, which then calls daychange as well. The arrows
 * write into the same fields, so stepped values obey the same limits. Today's date comes from one
 * replaceable function shared by the pickers.
 */
#include "tags/DateSelection.h"

#include "prefs/UpDownArrows.h"
#include "tags/DateRules.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QRegularExpressionValidator>
#include <QToolButton>

namespace {

// Held inside a function so it is built on first use, whatever the order in which other files'
// statics are initialised.
std::function<QDate()>& todayProvider() {
    static std::function<QDate()> today;
    return today;
}

QDate today() {
    return todayProvider() ? todayProvider()() : QDate::currentDate();
}

QLineEdit* numberField(const QString& name, const QString& placeholder, int digits, int width, QWidget* parent) {
    auto* field = new QLineEdit(parent);
    field->setObjectName(name);
    field->setPlaceholderText(placeholder);
    field->setMaxLength(digits);
    field->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,%1}").arg(digits)), field));
    field->setAlignment(Qt::AlignRight);
    field->setFixedWidth(width);
    return field;
}

// Held down, an arrow keeps stepping, as a date is often many days away.
UpDownArrows* stepper(const QString& name, QWidget* parent) {
    auto* arrows = new UpDownArrows(parent);
    arrows->setObjectName(name);
    arrows->setFixedSize(14, 22);
    for (QToolButton* button : {arrows->upButton(), arrows->downButton()}) {
        button->setAutoRepeat(true);
        button->setIconSize(QSize(7, 7));
    }
    return arrows;
}

} // namespace

DateSelection::DateSelection(QWidget* parent)
    : QWidget(parent), m_day(numberField(QStringLiteral("tfDay"), tr("Day"), 2, 34, this)),
      m_daySelector(stepper(QStringLiteral("udDaySelector"), this)), m_month(new QComboBox(this)),
      m_year(numberField(QStringLiteral("tfYear"), tr("Year"), 4, 46, this)),
      m_yearSelector(stepper(QStringLiteral("udYearSelector"), this)) {
    setObjectName(QStringLiteral("DateSelection"));
    m_month->setObjectName(QStringLiteral("cbMonth"));
    // Month names are English whatever the locale, as the rest of the program's words are.
    m_month->addItems({QStringLiteral("January"), QStringLiteral("February"), QStringLiteral("March"),
                       QStringLiteral("April"), QStringLiteral("May"), QStringLiteral("June"), QStringLiteral("July"),
                       QStringLiteral("August"), QStringLiteral("September"), QStringLiteral("October"),
                       QStringLiteral("November"), QStringLiteral("December")});
    m_month->setMinimumWidth(109);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(m_day);
    layout->addWidget(m_daySelector);
    layout->addSpacing(8);
    layout->addWidget(m_month);
    layout->addSpacing(8);
    layout->addWidget(m_year);
    layout->addWidget(m_yearSelector);
    layout->addStretch(1);
    setFocusPolicy(Qt::NoFocus);

    // Qt also rejects a digit typed past the maximum length, so a third day digit brings up this
    // message too.
    connect(m_day, &QLineEdit::inputRejected, this,
            [this] { showValidationError(QStringLiteral("You has entered an invalid Day value")); });
    // daychange may set this text again and so re-enter itself; the second pass finds a day in
    // range and stops.
    connect(m_day, &QLineEdit::textChanged, this, &DateSelection::daychange);
    connect(m_daySelector, &UpDownArrows::Up, this, [this] { stepDay(1); });
    connect(m_daySelector, &UpDownArrows::Down, this, [this] { stepDay(-1); });
    connect(m_month, &QComboBox::currentIndexChanged, this, &DateSelection::daychange);
    connect(m_year, &QLineEdit::inputRejected, this,
            [this] { showValidationError(QStringLiteral("You has entered an invalid Year value")); });
    // Checked when editing finishes, so a year can be typed digit by digit.
    connect(m_year, &QLineEdit::editingFinished, this, &DateSelection::applyYear);
    connect(m_yearSelector, &UpDownArrows::Up, this, [this] { stepYear(1); });
    connect(m_yearSelector, &UpDownArrows::Down, this, [this] { stepYear(-1); });

    ResetDates();
}

// A focused year field reports its editing finished while the children are destroyed.
DateSelection::~DateSelection() {
    m_year->disconnect(this);
}

void DateSelection::setClock(std::function<QDate()> today) {
    todayProvider() = std::move(today);
}

std::optional<QDate> DateSelection::getDate() {
    // The year may still be half typed with the focus in its field: "19" becomes 1970 here before
    // the date is built. The fields can therefore change during this call.
    applyYear();
    const QDate date(DateRules::leadingNumber(m_year->text()), m_month->currentIndex() + 1,
                     DateRules::leadingNumber(m_day->text()));
    if (!date.isValid())
        return std::nullopt;
    return date;
}

void DateSelection::ResetDates() {
    const QDate now = today();
    // Year and month go in before the day, since a day is cut to the month then showing: with
    // February on display, a 31 set first would become 28 or 29 and stay so in March.
    m_year->setText(QString::number(now.year()));
    m_month->setCurrentIndex(now.month() - 1);
    m_day->setText(QString::number(now.day()));
}

void DateSelection::daychange() {
    // Empty text reads as 0 and becomes 1; 31 becomes 30 when April is chosen. The year is clamped
    // just to find the month's length and its field is left alone, so half-typed digits survive.
    const int typed = DateRules::leadingNumber(m_day->text());
    const int year = DateRules::clampYear(DateRules::leadingNumber(m_year->text()));
    const int day = DateRules::clampDay(typed, m_month->currentIndex() + 1, year);
    // A text such as "05" that already names a day in range stays as typed.
    if (day != typed)
        m_day->setText(QString::number(day));
}

void DateSelection::applyYear() {
    const int year = DateRules::clampYear(DateRules::leadingNumber(m_year->text()));
    if (m_year->text() != QString::number(year))
        m_year->setText(QString::number(year));
    // The year field's textChanged is not connected, so the day is checked explicitly: 29 February
    // 2024 turned to 2025 becomes the 28th.
    daychange();
}

void DateSelection::stepDay(int delta) {
    // Written unclamped; textChanged then brings in daychange, which in January turns 32 back into
    // 31 and 0 into 1. A step does not carry into the next month.
    m_day->setText(QString::number(DateRules::leadingNumber(m_day->text()) + delta));
}

void DateSelection::stepYear(int delta) {
    m_year->setText(QString::number(DateRules::clampYear(DateRules::leadingNumber(m_year->text()) + delta)));
    daychange();
}

void DateSelection::showValidationError(const QString& sentence) {
    // Modal without a nested event loop: the key that was refused is still being handled.
    auto* box = new QMessageBox(QMessageBox::Warning, QString(), QStringLiteral("Validation Error\n\n") + sentence,
                                QMessageBox::Ok, this);
    box->setObjectName(QStringLiteral("validationError"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::ApplicationModal);
    box->show();
}
