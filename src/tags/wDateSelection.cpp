/*
 * Keeps one period dialog between uses and turns its two days into a text of two bounds.
 * selectPeriod fetches the shared dialog, runs it modally and reads the stored bounds only after
 * an accept. OK gets to accept through getDates, which needs both days and bounds from DateRules.
 * Dismissing the dialog goes through reject, which gives up the shared pointer and schedules the
 * deletion, so the next call to instance builds a new one.
 */
#include "tags/wDateSelection.h"

#include "tags/DateRules.h"
#include "tags/DateSelection.h"
#include "ui/PictureCanvas.h"
#include "ui/Pictures.h"
#include "ui/QuitEnding.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The pointer is guarded because a parent may delete the dialog first: it then reads as null, and
// instance makes a new dialog instead of returning a dangling address.
QPointer<wDateSelection>& openDialog() {
    static QPointer<wDateSelection> dialog;
    return dialog;
}

QLabel* label(const QString& name, const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    return l;
}

} // namespace

// The parent matters only when a dialog is created; while one exists the argument is ignored.
wDateSelection* wDateSelection::instance(QWidget* parent) {
    if (!openDialog())
        openDialog() = new wDateSelection(parent);
    return openDialog();
}

QString wDateSelection::selectPeriod(QWidget* parent) {
    QPointer<wDateSelection> dialog = instance(parent);
    const int result = dialog->exec();
    // The dialog can be destroyed while exec() runs, for instance along with its parent, so the
    // guard is tested before a member is read.
    if (!dialog || result != QDialog::Accepted)
        return QStringLiteral("#");
    return dialog->sourceDate() + QLatin1Char('#') + dialog->targetDate();
}

wDateSelection::wDateSelection(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                          Qt::WindowCloseButtonHint),
      m_source(new DateSelection(this)), m_target(new DateSelection(this)), m_ok(new QPushButton(tr("OK"), this)) {
    setObjectName(QStringLiteral("wDateSelection"));
    // Its OK would run a search: a quit closes it without.
    QuitEnding::set(this, [this] { reject(); });
    setWindowTitle(QStringLiteral("Date Period"));
    setMinimumSize(64, 64);
    resize(467, 251);

    auto* canvas = new PictureCanvas(this);
    canvas->setObjectName(QStringLiteral("Canvas1"));
    canvas->setFixedSize(64, 64);
    canvas->setEnabled(false);
    canvas->setBackdrop(Pictures::Calendar());
    auto* prompt =
        label(QStringLiteral("Label3"),
              QStringLiteral("Please, select the starting date and ending date to use as filtering option."), this);
    prompt->setWordWrap(true);

    m_source->setObjectName(QStringLiteral("DateSelectionSource"));
    m_target->setObjectName(QStringLiteral("DateSelectionTarget"));
    auto* placard = new QFrame(this);
    placard->setObjectName(QStringLiteral("Placard1"));
    placard->setFrameShape(QFrame::StyledPanel);
    auto* fields = new QGridLayout(placard);
    fields->setContentsMargins(20, 16, 20, 16);
    fields->setVerticalSpacing(10);
    auto* startLabel = label(QStringLiteral("Label1"), QStringLiteral("Starting date:"), placard);
    auto* endLabel = label(QStringLiteral("Label2"), QStringLiteral("Ending date:"), placard);
    startLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    endLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    fields->addWidget(startLabel, 0, 0);
    fields->addWidget(m_source, 0, 1);
    fields->addWidget(endLabel, 1, 0);
    fields->addWidget(m_target, 1, 1);
    fields->setColumnStretch(1, 1);

    m_ok->setObjectName(QStringLiteral("btOk"));
    m_ok->setDefault(true);
    m_ok->setAutoDefault(true);
    m_ok->setMinimumWidth(80);

    auto* top = new QHBoxLayout;
    top->addWidget(canvas, 0, Qt::AlignTop);
    top->addSpacing(18);
    top->addWidget(prompt, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->addLayout(top);
    layout->addWidget(placard);
    layout->addStretch(1);
    layout->addLayout(buttons);

    connect(m_ok, &QPushButton::clicked, this, &wDateSelection::btOk_Action);
}

// When either field gives no day, both stay as they are; two days that yield no bounds reset both
// fields. Either way the bounds of the last accepted period are kept.
bool wDateSelection::getDates() {
    const std::optional<QDate> start = m_source->getDate();
    const std::optional<QDate> end = m_target->getDate();
    if (!start || !end)
        return false;
    const auto bounds = DateRules::periodBounds(*start, *end);
    if (!bounds) {
        m_source->ResetDates();
        m_target->ResetDates();
        return false;
    }
    m_sourceDate = bounds->first;
    m_targetDate = bounds->second;
    return true;
}

void wDateSelection::btOk_Action() {
    if (getDates())
        accept();
}

void wDateSelection::reject() {
    // The object lives on until the event loop carries out deleteLater, so the shared pointer is
    // cleared here; otherwise instance could hand out a dialog that is about to vanish.
    if (openDialog() == this)
        openDialog() = nullptr;
    QDialog::reject();
    deleteLater();
}
