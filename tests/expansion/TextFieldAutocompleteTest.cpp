/*
 * Types into a real, shown field with simulated keys and checks which keys are completed, which
 * are reported to the owner, and where the text, selection, caret and focus end up. Each test
 * builds its own FieldWindow, whose key handler records the keys it is given and answers with
 * consume, so one flag turns the owner from an observer into one that keeps keys from the field.
 * The shared source and the special characters are static on the field class, so the test that
 * sets them also puts them back.
 */
#include "expansion/TextFieldAutocomplete.h"

#include "support/TempLibrary.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// A window with the field and a button after it, so a moving focus has somewhere to go.
struct FieldWindow {
    // Declared before window, so it is destroyed after it: the field inside the window is given a
    // pointer to this library's database.
    TempLibrary library;
    QWidget window;
    TextFieldAutocomplete* field = new TextFieldAutocomplete(&window);
    QPushButton* next = new QPushButton(QStringLiteral("next"), &window);
    QStringList reported;
    bool consume = false;

    FieldWindow() {
        library->createTags({{QStringLiteral("recipes"), {}}, {QStringLiteral("Work"), {}}});
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(field);
        layout->addWidget(next);
        field->setAutocompleteSource(&library.database());
        field->setKeyDownHandler([this](const QString& key) {
            reported.append(key);
            return consume;
        });
        window.show();
        // QApplication::focusWidget() answers only for an active window, so the window is shown
        // and activated before the field takes the focus.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        window.activateWindow();
        field->setFocus();
    }
};

} // namespace

TEST(TextFieldAutocomplete, CompletesInlineAndTabAcceptsInPlace) {
    FieldWindow w;
    QTest::keyClicks(w.field, QStringLiteral("W"));
    EXPECT_EQ(w.field->text(), QStringLiteral("Work"));
    EXPECT_EQ(w.field->selectedText(), QStringLiteral("ork"));
    // The caret stays at 1, behind the typed W, with the rest selected, so further typing replaces
    // the suggestion.
    EXPECT_EQ(w.field->cursorPosition(), 1);

    QTest::keyClick(w.field, Qt::Key_Tab);
    EXPECT_EQ(w.field->text(), QStringLiteral("Work"));
    EXPECT_FALSE(w.field->hasSelectedText());
    EXPECT_EQ(w.field->cursorPosition(), 4);
    EXPECT_EQ(QApplication::focusWidget(), w.field);
    EXPECT_TRUE(w.reported.isEmpty());

    // Nothing shown to accept: Tab is reported and, unhandled, moves the focus on.
    QTest::keyClick(w.field, Qt::Key_Tab);
    EXPECT_EQ(w.reported, QStringList{QStringLiteral("\t")});
    EXPECT_EQ(QApplication::focusWidget(), w.next);
}

TEST(TextFieldAutocomplete, KeysNotCompletedReachTheOwnerFirst) {
    FieldWindow w;
    QTest::keyClicks(w.field, QStringLiteral("re"));
    EXPECT_EQ(w.field->text(), QStringLiteral("recipes"));
    EXPECT_EQ(w.field->selectedText(), QStringLiteral("cipes"));

    // Backspace is not completed; the plain field then removes the shown completion.
    QTest::keyClick(w.field, Qt::Key_Backspace);
    EXPECT_EQ(w.field->text(), QStringLiteral("re"));
    QTest::keyClicks(w.field, QStringLiteral("x"));
    EXPECT_EQ(w.field->text(), QStringLiteral("rex"));

    // An owner that handles a key keeps it from the field.
    w.consume = true;
    QTest::keyClick(w.field, Qt::Key_Return);
    QTest::keyClicks(w.field, QStringLiteral("y"));
    EXPECT_EQ(w.field->text(), QStringLiteral("rex"));
    // r and e are missing from the list because both were completed; x is in it because no tag
    // begins with "rex".
    EXPECT_EQ(w.reported,
              (QStringList{QStringLiteral("\b"), QStringLiteral("x"), QStringLiteral("\r"), QStringLiteral("y")}));
}

TEST(TextFieldAutocomplete, SourcesSwitchesAndSpecialKeys) {
    FieldWindow w;
    w.field->setAutocompleteSource(nullptr);
    QTest::keyClicks(w.field, QStringLiteral("r"));
    EXPECT_EQ(w.field->text(), QStringLiteral("r")) << "no source at all";

    w.field->clear();
    TextFieldAutocomplete::setGlobalAutocompleteSource(&w.library.database());
    QTest::keyClicks(w.field, QStringLiteral("r"));
    EXPECT_EQ(w.field->text(), QStringLiteral("recipes")) << "the shared source stands in";

    w.field->clear();
    // The list holds a small r and the key typed is a capital R, so the match ignores case.
    TextFieldAutocomplete::addSpecialCharacters({QStringLiteral("r")});
    w.reported.clear();
    QTest::keyClicks(w.field, QStringLiteral("R"));
    EXPECT_EQ(w.field->text(), QStringLiteral("R"));
    EXPECT_TRUE(w.reported.isEmpty()) << "a special key is never reported";
    // Both settings would otherwise carry over into later tests. The r reported further down shows
    // that an empty list leaves no special keys.
    TextFieldAutocomplete::addSpecialCharacters({});
    TextFieldAutocomplete::setGlobalAutocompleteSource(nullptr);

    w.field->clear();
    w.field->setAutocompleteSource(&w.library.database());
    w.field->setAutocomplete(false);
    QTest::keyClicks(w.field, QStringLiteral("re"));
    EXPECT_EQ(w.field->text(), QStringLiteral("re"));
    EXPECT_EQ(w.reported, (QStringList{QStringLiteral("r"), QStringLiteral("e")}));
}
