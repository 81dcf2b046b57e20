/*
 * Lets the user edit the editor's font, size and colour, the saving default and the idle lock. One
 * window is current at a time, and its constructor fills the lists before reading the stored
 * preferences into the fields. Edits stay in the fields until OK, when saveDefaults stores them,
 * hands the style to the applier and restarts the lock's countdown; Cancel, Escape and closing
 * drop them. Key presses in the size and minutes fields pass through eventFilter first, which
 * stops typed characters that are not digits.
 */
#include "prefs/wPreferences.h"

#include "expansion/LeadingNumber.h"
#include "prefs/PreferenceTexts.h"
#include "prefs/UpDownArrows.h"
#include "store/SnippetsDatabase.h"
#include "ui/ColorSelector.h"
#include "ui/IdleLockTimer.h"
#include "ui/MainMenuBar.h"
#include "ui/MenuCommands.h"
#include "ui/ProgramServices.h"
#include "ui/UserMessage.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontDatabase>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <utility>

namespace {
// The guarded pointer turns null by itself when the window is destroyed, so it cannot be left
// pointing at a deleted one.
QPointer<wPreferences>& openWindow() {
    static QPointer<wPreferences> window;
    return window;
}

// Starts empty, in which case saveDefaults stores the style without applying it.
wPreferences::EditorStyleApplier& editorStyleApplier() {
    static wPreferences::EditorStyleApplier applier;
    return applier;
}

// A character typed by the user, as opposed to a command, an editing key or a move.
bool typesPrintable(const QKeyEvent* event) {
    // Control or Meta marks a shortcut such as copy or paste, which must pass the filters even
    // though its key is a letter.
    if (event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier))
        return false;
    const QString text = event->text();
    // An arrow key has no text and Return's is a control character, so neither counts as typed.
    return !text.isEmpty() && text.front().isPrint();
}

// Narrower than QChar's own isDigit, which also accepts the digits of other scripts; the minutes
// field's pattern admits only 0 to 9.
bool isDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Callers give the horizontal alignment; the vertical centring is added here.
QLabel* makeLabel(QWidget* parent, const char* name, const QString& text, const QRect& frame, Qt::Alignment alignment) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setGeometry(frame);
    label->setAlignment(alignment | Qt::AlignVCenter);
    return label;
}

QFrame* makeSeparator(QWidget* parent, const char* name, const QRect& frame) {
    auto* line = new QFrame(parent);
    line->setObjectName(QString::fromLatin1(name));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    line->setGeometry(frame);
    return line;
}

QPushButton* makeButton(QWidget* parent, const char* name, const QString& caption, const QRect& frame) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(frame);
    return button;
}
} // namespace

// Builds the window on first need. Once closeEvent has cleared the pointer, the next call makes a
// new window even if the old one still awaits its deletion.
wPreferences* wPreferences::instance() {
    if (!openWindow())
        openWindow() = new wPreferences();
    return openWindow();
}

// Unlike instance, creates nothing: null means that no window is open.
wPreferences* wPreferences::instanceIfOpen() {
    return openWindow();
}

// While the program is locked this answers false before a window is made, so the preferences
// cannot be reached from the lock.
bool wPreferences::_filepreferences_Action() {
    ProgramServices* program = ProgramServices::instance();
    if (program && program->isLocked())
        return false;
    ProgramServices::restartIdleTimer();
    wPreferences* window = instance();
    // Clears the minimised bit alone and keeps the other window states; show by itself would leave
    // a minimised window minimised.
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->activateWindow();
    return true;
}

// The handler needs no window of its own: it calls a static method that makes one on demand.
void wPreferences::bindPreferencesCommand(QObject* applicationObject) {
    MenuCommands::instance()->addApplicationMenuHandler(applicationObject, QStringLiteral("FilePreferences"),
                                                        [] { return _filepreferences_Action(); });
}

// Returns the applier that was set before, so a caller can put it back later.
wPreferences::EditorStyleApplier wPreferences::setEditorStyleApplier(EditorStyleApplier applier) {
    return std::exchange(editorStyleApplier(), std::move(applier));
}

wPreferences::wPreferences()
    : QMainWindow(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                               Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("wPreferences"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Preferences"));
    MainMenuBar::instance()->attachTo(this);

    auto* content = new QWidget(this);
    content->setFixedSize(400, 279);
    setCentralWidget(content);
    // The content has one size, so the window has one too, whatever its menu bar takes.
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    // Built in tab order.
    Label1 = makeLabel(content, "Label1", QStringLiteral("Font:"), QRect(35, 21, 100, 20), Qt::AlignRight);
    Label2 = makeLabel(content, "Label2", QStringLiteral("Size:"), QRect(35, 53, 100, 20), Qt::AlignRight);

    cbFont = new QComboBox(content);
    cbFont->setObjectName(QStringLiteral("cbFont"));
    cbFont->setGeometry(147, 20, 189, 20);
    cbFont->setEditable(true);
    // A typed name must not become a row: only rows count as installed fonts when OK stores the font.
    cbFont->setInsertPolicy(QComboBox::NoInsert);
    cbFont->setMaxVisibleItems(20);

    cbSize = new QComboBox(content);
    cbSize->setObjectName(QStringLiteral("cbSize"));
    cbSize->setGeometry(147, 52, 82, 20);
    cbSize->setEditable(true);
    cbSize->setInsertPolicy(QComboBox::NoInsert);
    // With completion on, typing 1 could be filled out to 10 or 12 from the rows.
    cbSize->setCompleter(nullptr);
    // The box and its inner line edit are both watched, because a key press can be delivered to
    // either.
    cbSize->installEventFilter(this);
    cbSize->lineEdit()->installEventFilter(this);

    Label3 = makeLabel(content, "Label3", QStringLiteral("Text Color:"), QRect(35, 85, 100, 20), Qt::AlignRight);

    cColorSelector = new ColorSelector(content);
    cColorSelector->setObjectName(QStringLiteral("cColorSelector"));
    cColorSelector->setGeometry(147, 85, 22, 22);
    cColorSelector->setFocusPolicy(Qt::NoFocus);
    cColorSelector->setCurrentColor(Qt::black);

    Separator1 = makeSeparator(content, "Separator1", QRect(20, 183, 360, 4));

    bResetDefaults =
        makeButton(content, "bResetDefaults", QStringLiteral("Restore Defaults"), QRect(147, 200, 113, 20));
    connect(bResetDefaults, &QPushButton::clicked, this, &wPreferences::bResetDefaults_Action);

    cbChangesByDefault = new QCheckBox(QStringLiteral("Save changes by default"), content);
    cbChangesByDefault->setObjectName(QStringLiteral("cbChangesByDefault"));
    cbChangesByDefault->setGeometry(147, 151, 233, 20);
    cbChangesByDefault->setChecked(true);

    Label4 = makeLabel(content, "Label4", QStringLiteral("Lock after:"), QRect(71, 119, 78, 20), Qt::AlignLeft);

    // This 5 remains when no idle preference is stored.
    tfLockMinutes = new QLineEdit(QStringLiteral("5"), content);
    tfLockMinutes->setObjectName(QStringLiteral("tfLockMinutes"));
    tfLockMinutes->setGeometry(147, 117, 37, 22);
    tfLockMinutes->setMaxLength(3);
    tfLockMinutes->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The pattern also admits no digits at all, so the field can be emptied while a new number is
    // typed. The field owns the validator.
    tfLockMinutes->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,3}")), tfLockMinutes));
    // Sees a wrong character before the validator, which would drop it without a word, so that the
    // user can be told.
    tfLockMinutes->installEventFilter(this);

    UpDownArrows1 = new UpDownArrows(content);
    UpDownArrows1->setObjectName(QStringLiteral("UpDownArrows1"));
    UpDownArrows1->setGeometry(188, 116, 13, 23);
    connect(UpDownArrows1, &UpDownArrows::Down, this, &wPreferences::UpDownArrows1_Down);
    connect(UpDownArrows1, &UpDownArrows::Up, this, &wPreferences::UpDownArrows1_Up);

    Label5 =
        makeLabel(content, "Label5", QStringLiteral("minutes of inactivity"), QRect(206, 118, 134, 20), Qt::AlignLeft);

    btnOK = makeButton(content, "btnOK", QStringLiteral("OK"), QRect(300, 239, 80, 20));
    btnOK->setDefault(true);
    connect(btnOK, &QPushButton::clicked, this, &wPreferences::btnOK_Action);

    btnCancel = makeButton(content, "btnCancel", QStringLiteral("Cancel"), QRect(208, 239, 80, 20));
    connect(btnCancel, &QPushButton::clicked, this, &wPreferences::btnCancel_Action);

    Separator2 = makeSeparator(content, "Separator2", QRect(20, 223, 360, 4));

    // The two list fillers must come before Event_Open: they set "System" and "12" as texts, which
    // would otherwise replace the stored font and size.
    cbFont_Open();
    cbSize_Open();
    AddMenuHandlers();
    Event_Open();
    cbFont->setFocus();
}

void wPreferences::cbFont_Open() {
    cbFont->addItem(QStringLiteral("System"));
    // The separator takes row 1, between "System" at row 0 and the installed families.
    cbFont->insertSeparator(1);
    // A family made by several foundries comes as "Name [foundry]" once for each; the name alone picks
    // one of them, so each family is a row once.
    static const QRegularExpression foundry(QStringLiteral(R"(\s*\[[^\]]*\]$)"));
    QStringList families;
    for (QString family : QFontDatabase::families()) {
        family.remove(foundry);
        // "Name [a]" and "Name [b]" both arrive here as "Name"; the first is kept and the second
        // skipped.
        if (!families.contains(family))
            families << family;
    }
    cbFont->addItems(families);
    cbFont->setEditText(QStringLiteral("System"));
}

void wPreferences::cbSize_Open() {
    cbSize->addItems({QStringLiteral("9"), QStringLiteral("10"), QStringLiteral("12"), QStringLiteral("14"),
                      QStringLiteral("18"), QStringLiteral("20")});
    cbSize->setEditText(QStringLiteral("12"));
}

// Answers true when the key has been dealt with here and must not reach the field.
bool wPreferences::cbSize_KeyDown(const QKeyEvent* event) {
    // Only typed characters are filtered; Return, Tab, the arrows and editing keys work as anywhere.
    if (!typesPrintable(event) || isDigit(event->text().front()))
        return false;
    // Replaces the whole entry: with 14 in the field, typing x leaves 10, not 14x.
    cbSize->setEditText(QStringLiteral("10"));
    return true;
}

void wPreferences::bResetDefaults_Action() {
    resetDefaults();
}

void wPreferences::tfLockMinutes_ValidationError() {
    UserMessage::show(QStringLiteral("Validation Error\n\nPlease, enter only numbers to express the period of "
                                     "inactivity, in minutes, before locking Verbatix access. This period can't "
                                     "exced 999 minutes."),
                      this);
}

// 5 becomes 4, and 0 stays 0.
void wPreferences::UpDownArrows1_Down() {
    tfLockMinutes->setText(PreferenceTexts::steppedMinutes(tfLockMinutes->text(), -1));
}

// 5 becomes 6, and 999 stays 999, so the result fits the field's three characters.
void wPreferences::UpDownArrows1_Up() {
    tfLockMinutes->setText(PreferenceTexts::steppedMinutes(tfLockMinutes->text(), 1));
}

void wPreferences::btnOK_Action() {
    saveDefaults();
    close();
}

// Skips saveDefaults, so the stored preferences remain as they were.
void wPreferences::btnCancel_Action() {
    close();
}

void wPreferences::AddMenuHandlers() {
    MenuCommands::instance()->addMenuHandler(this, QStringLiteral("filecloseWindow"),
                                             [this] { return _filecloseWindow_Action(); });
}

void wPreferences::Event_Open() {
    // Capitals are put in for display, so a stored "dejavu sans" shows as "Dejavu Sans". The row
    // search in saveDefaults ignores case and still finds the family.
    cbFont->setEditText(PreferenceTexts::titleCase(ProgramServices::preference(QStringLiteral("font"))));
    cbSize->setEditText(ProgramServices::preference(QStringLiteral("fontsize")));
    const PreferenceTexts::Rgb color =
        PreferenceTexts::colorFromText(ProgramServices::preference(QStringLiteral("textColor")));
    cColorSelector->setCurrentColor(QColor(color.red, color.green, color.blue));
    cbChangesByDefault->setChecked(
        PreferenceTexts::savesChangesByDefault(ProgramServices::preference(QStringLiteral("savechanges"))));
    // A stored text goes in without passing the validator, which checks only what the user types;
    // the field's limit of three characters still applies.
    const QString idle = ProgramServices::preference(QStringLiteral("idle"));
    if (!idle.isEmpty())
        tfLockMinutes->setText(idle);
}

bool wPreferences::_filecloseWindow_Action() {
    close();
    return true;
}

// Touches only the fields. The stored preferences and the editor change when OK is pressed, so
// Cancel still undoes a reset.
void wPreferences::resetDefaults() {
    cbFont->setEditText(QStringLiteral("System"));
    cbSize->setEditText(QStringLiteral("12"));
    cColorSelector->setCurrentColor(Qt::black);
    cbChangesByDefault->setChecked(false);
    tfLockMinutes->setText(QStringLiteral("5"));
}

void wPreferences::saveDefaults() {
    const QString font = cbFont->currentText();
    // The font is stored only when it names a row, whatever its letter case. An unknown or empty
    // name leaves the earlier preference in place, while the other settings are stored all the
    // same.
    for (int row = 0; row < cbFont->count(); ++row) {
        const QString name = cbFont->itemText(row);
        // The separator row has no text; an empty field names no font.
        if (!name.isEmpty() && name.compare(font, Qt::CaseInsensitive) == 0) {
            ProgramServices::setPreference(QStringLiteral("font"), PreferenceTexts::titleCase(font));
            break;
        }
    }
    const QString size = cbSize->currentText();
    ProgramServices::setPreference(QStringLiteral("fontsize"), size);
    // Stored as text with two hexadecimal digits for each component: red 255, green 0 and blue 128
    // give "&cFF0080".
    const QColor color = cColorSelector->currentColor();
    ProgramServices::setPreference(QStringLiteral("textcolor"),
                                   PreferenceTexts::colorText({color.red(), color.green(), color.blue()}));
    ProgramServices::setPreference(QStringLiteral("savechanges"),
                                   cbChangesByDefault->isChecked() ? QStringLiteral("true") : QStringLiteral("false"));
    const QString minutes = tfLockMinutes->text();
    ProgramServices::setPreference(QStringLiteral("idle"), minutes);

    // Tested first because calling an empty std::function throws. The size, kept as text in the
    // preference, is passed on as a number.
    if (const EditorStyleApplier apply = editorStyleApplier())
        apply(font, leadingInt(size), color);

    ProgramServices* program = ProgramServices::instance();
    // With no program or no timer the new period is only stored.
    if (IdleLockTimer* timer = program ? program->idleLockTimer() : nullptr) {
        // Counted afresh from this moment; this also arms a timer that a manual lock left stopped.
        timer->setEnabled(false);
        // Set between switching off and on, so the new countdown begins with the new period.
        timer->setPeriod(IdleLockTimer::periodForPreference(minutes));
        timer->setEnabled(true);
    }
}

void wPreferences::closeEvent(QCloseEvent* event) {
    // Closing drops the window at once, so the next Preferences command reads the library afresh.
    if (openWindow() == this)
        openWindow() = nullptr;
    event->accept();
}

// Default buttons answer Return only inside a dialog, and this is a main window, so Return and
// Escape are handled here. Going through click runs the same path as the mouse and does nothing on
// a disabled button.
void wPreferences::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        btnOK->click();
        return;
    case Qt::Key_Escape:
        btnCancel->click();
        return;
    default:
        QMainWindow::keyPressEvent(event);
    }
}

// Returning true stops a key press before the watched widget sees it; false lets it through.
bool wPreferences::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        // Valid only after the type test above, since other kinds of event pass through here too.
        const auto* key = static_cast<QKeyEvent*>(event);
        if (watched == cbSize || watched == cbSize->lineEdit())
            return cbSize_KeyDown(key);
        // Only typed characters are judged, so Backspace, Tab and shortcuts still work. A refused
        // one brings up the message and leaves the field's text unchanged.
        if (watched == tfLockMinutes && typesPrintable(key) && !isDigit(key->text().front())) {
            tfLockMinutes_ValidationError();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}
