/*
 * Drives the preferences window inside a running program and compares what the window shows, what
 * the library holds, what was handed to the editor and what the idle timer runs on. Values go into
 * the library first; the window is then opened through its command and worked by key, mouse or
 * direct calls until OK or another way out closes it. The fixture puts a recorder in place of the
 * editor style applier and gives the earlier one back at the end. Tables whose rows store values
 * call restart after each row, so the next row meets a new library and an empty record.
 */
#include "mainwindow/mainWindow.h"
#include "prefs/UpDownArrows.h"
#include "prefs/wPreferences.h"
#include "store/SnippetsDatabase.h"
#include "support/AppFixture.h"
#include "support/ModalDriver.h"
#include "ui/ColorSelector.h"
#include "ui/IdleLockTimer.h"
#include "ui/MainMenuBar.h"
#include "ui/MenuCommands.h"

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QSet>
#include <QTest>
#include <QToolButton>
#include <QtEndian>
#include <algorithm>
#include <gtest/gtest.h>
#include <optional>
#include <vector>

namespace {

// This order is used by index: storedPreferences()[1] is the font size, and shown() lists its
// fields the same way, so entry 4 is the lock minutes in both.
const char* const preferenceKeys[] = {"font", "fontsize", "textColor", "savechanges", "idle"};

// One call of the style applier, copied so that it can be checked after the window has closed.
struct EditorStyle {
    QString font;
    int size = 0;
    QColor color;
};

struct PreferencesWindow : AppFixture {
    void TearDown() override {
        // previousApplier is filled only by start; putting it back without a recording would wipe
        // the applier in use. The recorder captures this fixture, so it must not stay installed
        // once the fixture is gone.
        if (recording)
            wPreferences::setEditorStyleApplier(previousApplier);
        AppFixture::TearDown();
    }

    // The program as at start-up (the main window has opened and made the preferences row), with what OK
    // hands the editor recorded in place of whatever the program wired up.
    void start() {
        // Comes before the recorder is installed, since an applier wired up during start-up would
        // take its place.
        startApp();
        const auto previous =
            wPreferences::setEditorStyleApplier([this](const QString& font, int size, const QColor& color) {
                applied.push_back({font, size, color});
            });
        // start runs again after restart, and the applier returned then may be this fixture's own
        // recorder, so only the first one is kept.
        if (!recording)
            previousApplier = previous;
        recording = true;
    }

    // The program with these preferences in its library, and the preferences window opened by its command.
    wPreferences* open(const std::vector<std::pair<const char*, const char*>>& preferences = {}) {
        if (!app)
            start();
        // Stored before the window is built, because an open window does not read the library
        // again. Keys not given keep what the library has.
        for (const auto& [key, value] : preferences)
            EXPECT_TRUE(app->database->setPreferenceFor(QString::fromLatin1(key), QString::fromLatin1(value))) << key;
        return reopen();
    }
    // Also builds a second window in the same run, to show what was really stored. The wait
    // matters to the key-driven cases: focus, and with it QApplication::focusWidget(), needs an
    // active window.
    wPreferences* reopen() {
        EXPECT_TRUE(wPreferences::_filepreferences_Action());
        wPreferences* window = wPreferences::instanceIfOpen();
        EXPECT_NE(window, nullptr);
        if (window) {
            EXPECT_TRUE(QTest::qWaitForWindowActive(window));
        }
        return window;
    }
    // Stops the program and drops its library, so the next case starts from a new one.
    void restart() {
        // The program stops before its folder goes, so it no longer holds the library being
        // removed. Clearing the record lets a row expect exactly one applied style.
        stopApp();
        QDir(libraryFolder()).removeRecursively();
        applied.clear();
    }
    // Lets a closed window go, as the event loop would.
    static void settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    QString preference(const char* key) { return app->database->getPreferenceFor(QString::fromLatin1(key)); }
    // A key without a row reads as an empty text, so a missing value and an empty one look the
    // same here.
    QStringList storedPreferences() {
        QStringList values;
        for (const char* key : preferenceKeys)
            values << preference(key);
        return values;
    }

    // What the window shows, field by field, in the order of the stored keys.
    static QStringList shown(const wPreferences* w) {
        // QColor::name gives lower-case #rrggbb, while the library holds &cRRGGBB, so this list
        // cannot be compared directly with storedPreferences().
        return {w->cbFont->currentText(), w->cbSize->currentText(), w->cColorSelector->currentColor().name(),
                w->cbChangesByDefault->isChecked() ? QStringLiteral("checked") : QStringLiteral("unchecked"),
                w->tfLockMinutes->text()};
    }

    // Sends real key presses, so the field's own handling sees each character; setText would pass
    // it by.
    static void typeInto(QWidget* control, const QString& text) {
        control->setFocus();
        QTest::keyClicks(control, text);
    }
    // Ctrl+A and Backspace empty the field first, so an empty text leaves it empty.
    static void replaceText(QWidget* control, const QString& text) {
        control->setFocus();
        QTest::keyClick(control, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(control, Qt::Key_Backspace);
        QTest::keyClicks(control, text);
    }

    std::vector<EditorStyle> applied;
    wPreferences::EditorStyleApplier previousApplier;
    bool recording = false;
};

TEST_F(PreferencesWindow, IsBuiltWithItsControlsListsAndTabOrder) {
    wPreferences* w = open();
    const std::pair<QWidget*, const char*> controls[] = {
        {w->Label1, "Label1"},
        {w->Label2, "Label2"},
        {w->cbFont, "cbFont"},
        {w->cbSize, "cbSize"},
        {w->Label3, "Label3"},
        {w->cColorSelector, "cColorSelector"},
        {w->Separator1, "Separator1"},
        {w->bResetDefaults, "bResetDefaults"},
        {w->cbChangesByDefault, "cbChangesByDefault"},
        {w->Label4, "Label4"},
        {w->tfLockMinutes, "tfLockMinutes"},
        {w->UpDownArrows1, "UpDownArrows1"},
        {w->Label5, "Label5"},
        {w->btnOK, "btnOK"},
        {w->btnCancel, "btnCancel"},
        {w->Separator2, "Separator2"},
    };
    for (const auto& [control, name] : controls) {
        ASSERT_NE(control, nullptr) << name;
        EXPECT_EQ(w->findChild<QWidget*>(QString::fromLatin1(name)), control) << name;
        EXPECT_TRUE(control->isVisible()) << name;
    }
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Preferences"));
    EXPECT_EQ(w->centralWidget()->size(), QSize(400, 279));
    EXPECT_EQ(w->minimumSize(), w->maximumSize()) << "not resizable";
    EXPECT_FALSE(w->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(w->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(w->isModal());
    EXPECT_EQ(w->menuBar()->actions().first(), MainMenuBar::instance()->item(QStringLiteral("FileMenu")));

    QStringList fonts;
    for (int row = 0; row < w->cbFont->count(); ++row)
        fonts << w->cbFont->itemText(row);
    // Every installed family is a row once, by its name alone, whatever foundries the machine's fonts come from.
    ASSERT_GE(fonts.size(), 2);
    EXPECT_EQ(fonts.mid(0, 2), QStringList({"System", ""}));
    const QStringList listed = fonts.mid(2);
    EXPECT_EQ(QSet<QString>(listed.begin(), listed.end()).size(), listed.size()) << listed.join(u'|').toStdString();
    // Qt adds the maker in brackets when several foundries supply one family. The copy is cut at
    // the last " [", so "DejaVu Sans Mono [urw ]" becomes "DejaVu Sans Mono"; a name without a
    // closing bracket stays whole.
    for (QString family : QFontDatabase::families()) {
        if (const qsizetype tag = family.lastIndexOf(QStringLiteral(" [")); tag > 0 && family.endsWith(u']'))
            family.truncate(tag);
        EXPECT_TRUE(listed.contains(family)) << family.toStdString();
    }
    for (const QString& font : listed)
        EXPECT_FALSE(font.endsWith(u']')) << font.toStdString();
    QStringList sizes;
    for (int row = 0; row < w->cbSize->count(); ++row)
        sizes << w->cbSize->itemText(row);
    EXPECT_EQ(sizes, QStringList({"9", "10", "12", "14", "18", "20"}));

    // Tab visits the fields and buttons in their order; the colour well and the arrows are left out.
    const QWidget* const order[] = {w->cbFont,        w->cbSize, w->bResetDefaults, w->cbChangesByDefault,
                                    w->tfLockMinutes, w->btnOK,  w->btnCancel,      w->cbFont};
    w->cbFont->setFocus();
    // Starts at 1 because order[0] already has the focus; the last entry is cbFont again, which
    // proves that Tab wraps round.
    for (size_t i = 1; i < std::size(order); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), order[i]) << "stop " << i;
    }
    EXPECT_EQ(w->cColorSelector->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(w->UpDownArrows1->upButton()->focusPolicy(), Qt::NoFocus);
}

namespace {
// An installed font again, as another foundry would make it: the maker's code in its OS/2 table changed.
QByteArray fontFromFoundry(const QString& file, const char (&vendor)[5]) {
    QFile font(file);
    if (!font.open(QIODevice::ReadOnly))
        return {};
    QByteArray bytes = font.readAll();
    // A font file starts with a 12-byte header, its table count a big-endian 16-bit number at byte
    // 4. Records of 16 bytes follow: the tag first, the table's offset at byte 8. For i = 1 the
    // record begins at byte 28.
    const int tables = qFromBigEndian<quint16>(bytes.constData() + 4);
    for (int i = 0; i < tables; ++i) {
        const char* entry = bytes.constData() + 12 + 16 * i;
        // The maker's code is four bytes at offset 58 of the OS/2 table. Four bytes replace four,
        // so no table moves and the recorded offsets still hold.
        if (QByteArray(entry, 4) == "OS/2")
            bytes.replace(qFromBigEndian<quint32>(entry + 8) + 58, 4, QByteArray(vendor, 4));
    }
    return bytes;
}
} // namespace

TEST_F(PreferencesWindow, TheFontListNamesEachFamilyOnce) {
    const QString file = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf");
    if (!QFile::exists(file))
        GTEST_SKIP() << "no DejaVu Sans Mono to copy";
    QList<int> added;
    // The loop's items are plain pointers, while fontFromFoundry wants an array of five; code
    // starts zeroed, so the fifth character stays the terminator.
    for (const auto& vendor : {"urw ", "UKWN"}) {
        char code[5] = {};
        std::copy_n(vendor, 4, code);
        added << QFontDatabase::addApplicationFontFromData(fontFromFoundry(file, code));
    }
    const QStringList families = QFontDatabase::families();
    // Without this bracketed name the list would have nothing to merge and the case would prove
    // nothing.
    ASSERT_TRUE(families.contains(QStringLiteral("DejaVu Sans Mono [urw ]"))) << families.join(u'|').toStdString();

    wPreferences* w = open();
    QStringList fonts;
    for (int row = 0; row < w->cbFont->count(); ++row)
        fonts << w->cbFont->itemText(row);
    EXPECT_EQ(fonts.count(QStringLiteral("DejaVu Sans Mono")), 1) << fonts.join(u'|').toStdString();
    for (const QString& font : fonts)
        EXPECT_FALSE(font.contains(u'[')) << font.toStdString();
    EXPECT_EQ(fonts.count(QStringLiteral("DejaVu Sans")), 1);
    // Chosen, the family alone is stored.
    w->cbFont->setCurrentIndex(int(fonts.indexOf(QStringLiteral("DejaVu Sans Mono"))));
    QTest::mouseClick(w->btnOK, Qt::LeftButton);
    settle();
    const QString stored = app->database->getPreferenceFor(QStringLiteral("font"));
    EXPECT_EQ(stored.compare(QStringLiteral("DejaVu Sans Mono"), Qt::CaseInsensitive), 0) << stored.toStdString();

    // Application fonts belong to the whole process, so they would otherwise show up in later
    // cases' font lists.
    for (const int id : added)
        QFontDatabase::removeApplicationFont(id);
}

TEST_F(PreferencesWindow, StoredPreferencesAreShownAndOkWritesThemBackAsShown) {
    ASSERT_TRUE(QFontDatabase::families().contains(QStringLiteral("DejaVu Sans")));
    // OK on an untouched window may still change the texts: "system" becomes "System", "&C0a0B0c"
    // becomes "&c0A0B0C". A size that is no row, such as 13 or 7x, is kept as it is. "FALSE"
    // clears the check box, but "no" leaves it checked and is written back as "true". Missing or
    // empty minutes show as 5 and are then stored as 5.
    const struct {
        std::vector<std::pair<const char*, const char*>> stored;
        QStringList shown;   // font, size, colour, check box, lock minutes
        QStringList written; // font, fontsize, textcolor, savechanges, idle
    } cases[] = {
        // A new library: "system", 12, "000000", no "savechanges" or "idle" yet.
        {{}, {"System", "12", "#000000", "checked", "5"}, {"System", "12", "&c000000", "true", "5"}},
        {{{"font", "system"}, {"fontsize", "13"}, {"textColor", "&c010203"}, {"savechanges", "false"}, {"idle", "15"}},
         {"System", "13", "#010203", "unchecked", "15"},
         {"System", "13", "&c010203", "false", "15"}},
        {{{"fontsize", "7x"}, {"textColor", "&cff0000"}, {"savechanges", "FALSE"}, {"idle", "0"}},
         {"System", "7x", "#ff0000", "unchecked", "0"},
         {"System", "7x", "&cFF0000", "false", "0"}},
        {{{"font", ""}, {"fontsize", ""}, {"textColor", ""}, {"savechanges", "true"}, {"idle", ""}},
         {"", "", "#000000", "checked", "5"},
         {"", "", "&c000000", "true", "5"}},
        {{{"font", "dejavu sans"}, {"textColor", "&C0a0B0c"}, {"savechanges", "no"}},
         {QString("Dejavu Sans"), "12", "#0a0b0c", "checked", "5"},
         {QString("Dejavu Sans"), "12", "&c0A0B0C", "true", "5"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown.join(QLatin1Char('|')).toStdString());
        wPreferences* w = open(c.stored);
        EXPECT_EQ(shown(w), c.shown);
        w->btnOK->click();
        EXPECT_EQ(wPreferences::instanceIfOpen(), nullptr) << "OK closes the window";
        // The window stops counting as open before its deferred delete has run; this clears it
        // away before the next opening.
        settle();
        EXPECT_EQ(storedPreferences(), c.written);
        EXPECT_EQ(shown(reopen()), c.shown) << "the next opening shows the same values";
        restart();
    }
}

TEST_F(PreferencesWindow, OkStoresTheEditsAppliesThemToTheEditorAndRestartsTheIdleTimer) {
    wPreferences* w = open();
    // Leaving the field gives a name typed in another letter case the row's spelling.
    replaceText(w->cbFont, QStringLiteral("dejavu serif"));
    replaceText(w->cbSize, QStringLiteral("16"));
    w->cColorSelector->setCurrentColor(QColor(1, 2, 3));
    QTest::mouseClick(w->cbChangesByDefault, Qt::LeftButton);
    replaceText(w->tfLockMinutes, QStringLiteral("15"));
    app->blokerTimer->setEnabled(false); // as File > Lock leaves it

    QTest::keyClick(w->tfLockMinutes, Qt::Key_Return);

    EXPECT_EQ(wPreferences::instanceIfOpen(), nullptr);
    EXPECT_EQ(storedPreferences(), QStringList({"DejaVu Serif", "16", "&c010203", "false", "15"}));
    ASSERT_EQ(applied.size(), 1u);
    EXPECT_EQ(applied[0].font, QStringLiteral("DejaVu Serif"));
    EXPECT_EQ(applied[0].size, 16);
    EXPECT_EQ(applied[0].color, QColor(1, 2, 3));
    // OK has to switch the timer back on, not just give it a period.
    EXPECT_TRUE(app->blokerTimer->isEnabled());
    EXPECT_TRUE(app->blokerTimer->isCounting());
    EXPECT_EQ(app->blokerTimer->period(), 15 * 60 * 1000);
}

TEST_F(PreferencesWindow, AFontNameThatIsNoRowIsAppliedButNotStored) {
    // Stored and applied values part here: a name that is no row reaches the editor as typed,
    // while the library keeps "system". An emptied field goes the same way, although the list has
    // an empty row.
    const struct {
        const char* typed;
        const char* stored;
        const char* applied;
    } cases[] = {
        {"Nonexistent Face", "system", "Nonexistent Face"}, // the library's initial value stays
        {"", "system", ""},
        {"system", "System", "System"}, // Return gives the field the row's spelling first
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        wPreferences* w = open();
        replaceText(w->cbFont, QString::fromLatin1(c.typed));
        // Typing alone must not respell or complete the text; "system" becomes "System" only on
        // Return.
        ASSERT_EQ(w->cbFont->currentText(), QString::fromLatin1(c.typed));
        QTest::keyClick(w->cbFont, Qt::Key_Return);
        ASSERT_EQ(wPreferences::instanceIfOpen(), nullptr);
        EXPECT_EQ(preference("font"), QString::fromLatin1(c.stored));
        ASSERT_EQ(applied.size(), 1u);
        EXPECT_EQ(applied[0].font, QString::fromLatin1(c.applied));
        restart();
    }
}

TEST_F(PreferencesWindow, TheSizeFieldTakesDigitsAndEditingKeysAndTurnsOtherCharactersInto10) {
    struct Key {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    };
    // Each row starts from "12" with the cursor at its end, unless the row's keys move it. In "5x"
    // the 5 first gives "125", then x turns the whole text into "10". Left puts the cursor between
    // the digits, so 3 gives "132".
    const struct {
        const char* typed;     // printable characters, typed after the keys
        std::vector<Key> keys; // editing and moving keys, pressed first
        const char* expected;
    } cases[] = {
        {"4", {}, "124"},
        {"a", {}, "10"},
        {" ", {}, "10"},
        {".", {}, "10"},
        {"5x", {}, "10"},
        {"", {{Qt::Key_Backspace}}, "1"},
        {"3", {{Qt::Key_Left}}, "132"},
        {"", {{Qt::Key_Home}, {Qt::Key_Delete}}, "2"},
        {"9", {{Qt::Key_A, Qt::ControlModifier}}, "9"},
        {"", {{Qt::Key_Tab}}, "12"},
    };
    wPreferences* w = open();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + " -> " + c.expected);
        w->cbSize->setEditText(QStringLiteral("12"));
        w->cbSize->setFocus();
        for (const Key& key : c.keys)
            QTest::keyClick(QApplication::focusWidget(), key.key, key.modifiers);
        QTest::keyClicks(w->cbSize, QString::fromLatin1(c.typed));
        EXPECT_EQ(w->cbSize->currentText(), QString::fromLatin1(c.expected));
    }
    // The last row's Tab has moved the focus away, so the field takes it again.
    w->cbSize->setFocus();
    QTest::keyClick(w->cbSize, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), w->bResetDefaults) << "Tab moves on";
    EXPECT_EQ(storedPreferences()[1], QStringLiteral("12")) << "nothing stored before OK";
}

TEST_F(PreferencesWindow, ReturnAnswersOkAndEscapeCancelFromAnyField) {
    const struct {
        const char* control;
        Qt::Key key;
        bool stored;
    } cases[] = {
        {"cbFont", Qt::Key_Return, true},         {"cbSize", Qt::Key_Enter, true},
        {"tfLockMinutes", Qt::Key_Return, true},  {"cbChangesByDefault", Qt::Key_Return, true},
        {"cbFont", Qt::Key_Escape, false},        {"cbSize", Qt::Key_Escape, false},
        {"tfLockMinutes", Qt::Key_Escape, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.control) + (c.key == Qt::Key_Escape ? " Escape" : " Return"));
        wPreferences* w = open();
        QWidget* control = w->findChild<QWidget*>(QString::fromLatin1(c.control));
        ASSERT_NE(control, nullptr);
        // A new library has no "idle" value, so 7 is found afterwards only if the window was
        // confirmed.
        w->tfLockMinutes->setText(QStringLiteral("7"));
        control->setFocus();
        QTest::keyClick(control, c.key);
        EXPECT_EQ(wPreferences::instanceIfOpen(), nullptr) << "the window closes";
        EXPECT_EQ(preference("idle"), c.stored ? QStringLiteral("7") : QString());
        restart();
    }
}

TEST_F(PreferencesWindow, EveryWayOutButOkStoresAndAppliesNothing) {
    const std::vector<std::pair<const char*, const char*>> stored = {
        {"font", "System"}, {"fontsize", "14"}, {"textColor", "&c102030"}, {"savechanges", "false"}, {"idle", "20"}};
    const std::pair<const char*, std::function<void(wPreferences*)>> ways[] = {
        {"Cancel",
         [](wPreferences* w) {
             w->btnCancel->click();
         }},
        {"Escape",
         [](wPreferences* w) {
             QTest::keyClick(w->tfLockMinutes, Qt::Key_Escape);
         }},
        {"close box",
         [](wPreferences* w) {
             w->close();
         }},
        {"File > Close Window",
         [](wPreferences*) {
             MenuCommands::instance()->refresh(); // as when the menu opens
             MainMenuBar::instance()->item(QStringLiteral("FileCloseWindow"))->trigger();
         }},
        {"the idle lock closing the main window",
         [this](wPreferences*) {
             // Closes the main window, not the preferences window, which must go along with it.
             app->closingForLock = true;
             mainWindow::instance()->close();
         }},
    };
    for (const auto& [name, dismiss] : ways) {
        SCOPED_TRACE(name);
        wPreferences* w = open(stored);
        const QStringList before = storedPreferences();
        const QStringList shownBefore = shown(w);
        const int period = app->blokerTimer->period();
        // Each edit differs from the stored value, font to minutes, so a single one that got
        // through would show.
        replaceText(w->cbFont, QStringLiteral("DejaVu Sans"));
        replaceText(w->cbSize, QStringLiteral("9"));
        w->cColorSelector->setCurrentColor(Qt::red);
        QTest::mouseClick(w->cbChangesByDefault, Qt::LeftButton);
        replaceText(w->tfLockMinutes, QStringLiteral("1"));

        dismiss(w);
        EXPECT_EQ(wPreferences::instanceIfOpen(), nullptr);
        settle();
        EXPECT_EQ(storedPreferences(), before);
        EXPECT_TRUE(applied.empty());
        EXPECT_EQ(app->blokerTimer->period(), period);
        EXPECT_EQ(shown(reopen()), shownBefore) << "the edits are gone";
        restart();
    }
}

TEST_F(PreferencesWindow, RestoreDefaultsShowsTheDefaultsAndStoresThemOnlyOnOk) {
    wPreferences* w = open({{"fontsize", "18"}, {"textColor", "&c00ff00"}, {"savechanges", "true"}, {"idle", "30"}});
    const QStringList before = storedPreferences();
    // The defaults are not what a new library shows: there the check box starts checked, here it
    // ends unchecked.
    w->bResetDefaults->click();
    EXPECT_EQ(shown(w), QStringList({"System", "12", "#000000", "unchecked", "5"}));
    EXPECT_EQ(storedPreferences(), before);
    w->btnOK->click();
    EXPECT_EQ(storedPreferences(), QStringList({"System", "12", "&c000000", "false", "5"}));
}

TEST_F(PreferencesWindow, TheLockFieldTakesThreeDigitsAndComplainsAboutAnythingElse) {
    const QString message = QStringLiteral(
        "Validation Error\n\nPlease, enter only numbers to express the period of inactivity, in minutes, before "
        "locking Verbatix access. This period can't exced 999 minutes.");
    // Each text is typed after the start text. "1x2" on an empty field shows that a refused
    // character does not end the typing: 1 is taken, x brings one message, 2 is taken, giving
    // "12".
    const struct {
        const char* start;
        const char* typed;
        const char* expected;
        int messages;
    } cases[] = {
        {"5", "0", "50", 0}, {"12", "3", "123", 0}, {"123", "4", "123", 0}, // full: refused without a word
        {"5", "a", "5", 1},  {"5", " ", "5", 1},    {"5", "-", "5", 1},     {"", "1x2", "12", 1},
    };
    wPreferences* w = open();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.start) + " + " + c.typed);
        messages.messages.clear();
        w->tfLockMinutes->setText(QString::fromLatin1(c.start));
        typeInto(w->tfLockMinutes, QString::fromLatin1(c.typed));
        EXPECT_EQ(w->tfLockMinutes->text(), QString::fromLatin1(c.expected));
        // QStringList(n, message) is n copies of the text, so one comparison covers both the
        // number and the wording; 0 gives an empty list.
        EXPECT_EQ(messages.messages, QStringList(c.messages, message));
    }
}

TEST_F(PreferencesWindow, TheArrowsStepTheLockFieldWithinWhatItAdmits) {
    // An empty field steps as 0 does: up gives "1", down "0". The steps stop at 0 and 999, and
    // "007" is read as 7 and rewritten as "8", without its zeros.
    const struct {
        const char* start;
        bool up;
        const char* expected;
    } cases[] = {
        {"5", true, "6"},  {"5", false, "4"},    {"", true, "1"},      {"", false, "0"},   {"0", false, "0"},
        {"1", false, "0"}, {"999", true, "999"}, {"998", true, "999"}, {"007", true, "8"},
    };
    wPreferences* w = open();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.start) + (c.up ? " up" : " down"));
        w->tfLockMinutes->setText(QString::fromLatin1(c.start));
        QTest::mouseClick(c.up ? w->UpDownArrows1->upButton() : w->UpDownArrows1->downButton(), Qt::LeftButton);
        EXPECT_EQ(w->tfLockMinutes->text(), QString::fromLatin1(c.expected));
    }
}

TEST_F(PreferencesWindow, TheLockFieldGivesTheIdleTimerItsPeriodCountedFromOk) {
    // No text, "0" and "000" mean five minutes: 5 * 60 * 1000 = 300000. Leading zeros are ignored,
    // so "007" is 7 * 60000 = 420000, and 999 gives 59940000.
    const struct {
        const char* minutes;
        int period;
    } cases[] = {
        {"", 300000}, {"0", 300000}, {"000", 300000}, {"1", 60000}, {"15", 900000}, {"007", 420000}, {"999", 59940000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.minutes);
        wPreferences* w = open();
        w->tfLockMinutes->setText(QString::fromLatin1(c.minutes));
        // Matches no row's period, so a timer that OK left alone would be noticed.
        app->blokerTimer->setPeriod(123456);
        w->btnOK->click();
        EXPECT_EQ(preference("idle"), QString::fromLatin1(c.minutes)) << "stored as typed";
        EXPECT_EQ(app->blokerTimer->period(), c.period);
        EXPECT_TRUE(app->blokerTimer->isCounting());
        // Ten seconds are allowed for the run itself: with 1 minute, more than 50000 ms must
        // remain.
        EXPECT_GT(app->blokerTimer->remainingTime(), c.period - 10000) << "counted from OK";
        // Only the empty text is shown as 5 next time; "0" and "000" stay as typed, though they
        // mean the same period. For the empty text *c.minutes is the terminator, hence false.
        EXPECT_EQ(shown(reopen())[4], QString::fromLatin1(*c.minutes ? c.minutes : "5"));
        restart();
    }
}

TEST_F(PreferencesWindow, TheColourWellPicksThroughTheColourPicker) {
    wPreferences* w = open({{"textColor", "&c102030"}});
    // Answers the picker once it is up: the colour it was given, then this choice (or a cancel).
    ModalDriver modals;
    const auto answerPicker = [&modals](std::optional<QColor> choice, QColor* preset, QString* title) {
        // Captured by copy, as the step runs after answerPicker has returned; preset and title are
        // pointers to the test's own variables, which are still alive then.
        modals.then([=](QWidget* modal) {
            auto* picker = qobject_cast<QColorDialog*>(modal);
            ASSERT_NE(picker, nullptr);
            *preset = picker->currentColor();
            *title = picker->windowTitle();
            if (choice) {
                picker->setCurrentColor(*choice);
                picker->accept();
            } else {
                picker->reject();
            }
        });
    };
    QColor preset;
    QString title;
    // Queued before the click, since the picker is answered while the click is still being
    // handled.
    answerPicker(QColor(1, 2, 3), &preset, &title);
    QTest::mouseClick(w->cColorSelector, Qt::LeftButton);
    EXPECT_EQ(title, QStringLiteral("Select New Color"));
    EXPECT_EQ(preset, QColor(0x10, 0x20, 0x30));
    EXPECT_EQ(w->cColorSelector->currentColor(), QColor(1, 2, 3));

    // The picker now starts from the colour just picked, although nothing has been stored yet.
    answerPicker(std::nullopt, &preset, &title);
    QTest::mouseClick(w->cColorSelector, Qt::LeftButton);
    EXPECT_EQ(preset, QColor(1, 2, 3));
    EXPECT_EQ(w->cColorSelector->currentColor(), QColor(1, 2, 3)) << "a cancelled pick keeps the colour";

    w->btnOK->click();
    EXPECT_EQ(preference("textColor"), QStringLiteral("&c010203"));
    ASSERT_EQ(applied.size(), 1u);
    EXPECT_EQ(applied[0].color, QColor(1, 2, 3));
}

TEST_F(PreferencesWindow, ThePreferencesCommandKeepsOneWindowAndRestartsTheIdleTimer) {
    start();
    // open is not used here: the menu item itself is triggered, so it must be bound to the command
    // first.
    wPreferences::bindPreferencesCommand(app.get());
    QAction* command = MainMenuBar::instance()->item(QStringLiteral("FilePreferences"));
    app->database->setPreferenceFor(QStringLiteral("idle"), QStringLiteral("9"));

    // Brings the item's state up to date before it is used; QAction ignores trigger while
    // disabled.
    MenuCommands::instance()->refresh();
    command->trigger();
    wPreferences* w = wPreferences::instanceIfOpen();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->tfLockMinutes->text(), QStringLiteral("9"));
    w->tfLockMinutes->setText(QStringLiteral("42"));
    // Three values tell the sources apart: 9 was read at opening, 42 is the edit, and 8 is in the
    // library now.
    app->database->setPreferenceFor(QStringLiteral("idle"), QStringLiteral("8"));

    // Again while open: the same window with the user's unconfirmed edit, the library not read again.
    // A short period keeps the timer's own slack small beside the time waited.
    app->blokerTimer->setPeriod(2000);
    app->blokerTimer->setEnabled(true);
    QTest::qWait(500);
    // About 1500 ms remain after the wait. The check below asks for some 1700, which a timer that
    // was not restarted cannot show and one back near 2000 can.
    const int remaining = app->blokerTimer->remainingTime();
    // Minimized so that the command has to bring the window back, not just find it.
    w->showMinimized();
    MenuCommands::instance()->refresh();
    command->trigger();
    EXPECT_EQ(wPreferences::instanceIfOpen(), w);
    EXPECT_FALSE(w->isMinimized());
    EXPECT_EQ(w->tfLockMinutes->text(), QStringLiteral("42"));
    EXPECT_GT(app->blokerTimer->remainingTime(), remaining + 200) << "the command counts as activity";

    // Closed, the next command builds a new window from the library.
    w->btnCancel->click();
    settle();
    MenuCommands::instance()->refresh();
    command->trigger();
    ASSERT_NE(wPreferences::instanceIfOpen(), nullptr);
    EXPECT_EQ(wPreferences::instanceIfOpen()->tfLockMinutes->text(), QStringLiteral("8"));
}

} // namespace
