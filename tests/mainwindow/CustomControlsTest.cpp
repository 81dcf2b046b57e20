/*
 * Exercises the small controls of the main window one at a time, without the main window itself,
 * through simulated presses, direct events and calls. The effects are read from a target widget, a
 * signal spy, a callback or the control's own state. Pictures are compared by cacheKey, which
 * copies of one pixmap share, so those checks ask which picture is shown and not how it looks.
 * ColorSelector draws itself and is checked by its pixels instead.
 */
#include "mainwindow/LabelTextInformation.h"
#include "mainwindow/PageSelectorButton.h"
#include "support/ModalDriver.h"
#include "support/QtPrinters.h"
#include "ui/ArrowButton.h"
#include "ui/ColorSelector.h"
#include "ui/MyBevelButton.h"
#include "ui/Pictures.h"
#include "ui/closeButton.h"
#include "ui/pSearchMenu.h"

#include <QApplication>
#include <QColorDialog>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace {

void press(QWidget* widget) {
    // A point near the corner lies inside even a very small control.
    QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(2, 2));
}

TEST(PageSelectorButton, EveryPressSelectsItAndShowsItsPage) {
    QStackedWidget pages;
    pages.addWidget(new QWidget);
    pages.addWidget(new QWidget);
    PageSelectorButton button;
    button.normalState = Pictures::Preview();
    button.selectedState = Pictures::PreviewSelected();
    button.pagePanelTarget = &pages;
    // The stack starts on page 0, so page 1 can only come from the press.
    button.pageAction = 1;
    QSignalSpy action(&button, &PageSelectorButton::Action);

    press(&button);
    EXPECT_EQ(pages.currentIndex(), 1);
    EXPECT_EQ(button.backdrop().cacheKey(), Pictures::PreviewSelected().cacheKey());
    EXPECT_FALSE(button.currentState()) << "reading the state always answers false";

    pages.setCurrentIndex(0);
    press(&button);
    EXPECT_EQ(pages.currentIndex(), 1) << "a press on the selected button shows its page again";
    EXPECT_EQ(action.count(), 2);

    // Changing the state from code swaps the picture but emits no Action, so the count stays at 2.
    button.setCurrentState(false);
    EXPECT_EQ(button.backdrop().cacheKey(), Pictures::Preview().cacheKey());
    EXPECT_EQ(pages.currentIndex(), 1) << "deselecting leaves the page";
    EXPECT_EQ(action.count(), 2);
}

TEST(ArrowButton, PressesFlipTheStateAndItsPicture) {
    ArrowButton arrow;
    int actions = 0;
    // The callback answers false and the arrow flips all the same, so its answer does not hold
    // back the change of state.
    arrow.Action = [&actions] {
        ++actions;
        return false;
    };
    press(&arrow);
    EXPECT_TRUE(arrow.currentState);
    EXPECT_EQ(arrow.backdrop().cacheKey(), Pictures::ArrowUp().cacheKey());
    press(&arrow);
    EXPECT_FALSE(arrow.currentState);
    EXPECT_EQ(arrow.backdrop().cacheKey(), Pictures::ArrowDown().cacheKey());
    EXPECT_EQ(actions, 2);

    // Set from code: no picture change, and the next press flips the new value.
    arrow.currentState = true;
    EXPECT_EQ(arrow.backdrop().cacheKey(), Pictures::ArrowDown().cacheKey());
    press(&arrow);
    EXPECT_FALSE(arrow.currentState);
    EXPECT_EQ(actions, 3);
}

TEST(closeButton, APressEmptiesItsFieldAndHidesIt) {
    QWidget window;
    QLineEdit field(&window);
    closeButton button(&window);
    button.normalStatus = Pictures::Close();
    button.selectedStatus = Pictures::CloseSelected();
    window.show();

    // Without a field it only shows its pressed picture.
    press(&button);
    EXPECT_TRUE(button.isVisible());

    field.setText(QStringLiteral("query"));
    QSignalSpy edited(&field, &QLineEdit::textChanged);
    button.cleanControl = &field;
    // The press alone does the work, with no release sent: the button is hidden by then.
    QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_EQ(field.text(), QString());
    EXPECT_EQ(edited.count(), 1) << "the owner hears of the emptied field";
    EXPECT_FALSE(button.isVisible());
    EXPECT_EQ(button.backdrop().cacheKey(), Pictures::CloseSelected().cacheKey());

    // Hiding does not reset the picture, so a button shown again still has the pressed one until
    // goNormalStatus is called.
    button.show();
    button.goNormalStatus();
    EXPECT_EQ(button.backdrop().cacheKey(), Pictures::Close().cacheKey());
    // Enter and leave are sent directly, so the result does not depend on where the real pointer
    // is.
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QApplication::sendEvent(&button, &enter);
    EXPECT_EQ(button.backdrop().cacheKey(), Pictures::CloseSelected().cacheKey());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&button, &leave);
    EXPECT_EQ(button.backdrop().cacheKey(), Pictures::Close().cacheKey());
}

TEST(LabelTextInformation, CountsAreGroupedAsTheLocaleGroupsThem) {
    // A default-constructed QLocale is the current default. That default is shared by the whole
    // process, so it is kept here and put back at the end.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    LabelTextInformation label;
    EXPECT_EQ(label.text(), QStringLiteral("Characters: 0 | Lines: 0 | Paragraphs: 0"));
    // The new entries replace the old ones, so Paragraphs, which is not given, disappears from the
    // text.
    label.setInfoToShow(Dictionary{{QStringLiteral("Characters"), 1234}, {QStringLiteral("Lines"), 56}});
    EXPECT_EQ(label.text(), QStringLiteral("Characters: 1,234 | Lines: 56"));
    // The entry was stored as "Characters" and is found as "characters": the keys of a Dictionary
    // ignore case.
    EXPECT_EQ(label.infoToShow().value(QStringLiteral("characters")).toInt(), 1234);
    label.setInfoToShow(Dictionary{{QStringLiteral("Characters"), 0}, {QStringLiteral("Lines"), 1234567}});
    EXPECT_EQ(label.text(), QStringLiteral("Characters: 0 | Lines: 1,234,567"));
    // The label already exists when the default changes, so the German grouping shows that the
    // locale is read when the counts are set, not once at construction.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    label.setInfoToShow(Dictionary{{QStringLiteral("Characters"), 1234}, {QStringLiteral("Lines"), 2}});
    EXPECT_EQ(label.text(), QStringLiteral("Characters: 1.234 | Lines: 2"));
    QLocale::setDefault(previous);
}

TEST(MyBevelButton, CountsTheRowsItWasGiven) {
    MyBevelButton button;
    button.AddRow(QStringLiteral("ls"));
    button.AddRow(QStringLiteral("pwd"));
    button.AddRow(QStringLiteral("date"));
    // Rows count from 0, so this takes out "pwd" and leaves two.
    EXPECT_TRUE(button.removeRow(1));
    EXPECT_EQ(button.listCount, 2);
    button.addSeparator();
    EXPECT_EQ(button.listCount, 2) << "separators are not counted";
    EXPECT_TRUE(button.insertRow(0, QStringLiteral("whoami")));
    EXPECT_EQ(button.listCount, 3);
    EXPECT_EQ(button.rowMenu()->actions().first()->text(), QStringLiteral("whoami"));
    EXPECT_FALSE(button.removeRow(10));
    EXPECT_FALSE(button.insertRow(-1, QStringLiteral("x")));
    EXPECT_EQ(button.listCount, 3) << "a refused row operation changes no count";
    // The separator, though not counted, goes as well, which leaves the menu empty.
    button.deleteAllRows();
    EXPECT_EQ(button.listCount, 0);
    EXPECT_TRUE(button.rowMenu()->actions().isEmpty());
}

TEST(pSearchMenu, ReloadAsksTheOwnerToRefill) {
    pSearchMenu menu;
    QSignalSpy reload(&menu, &pSearchMenu::reloadRequested);
    // The menu does not fill itself; the call only emits the signal.
    menu.reloadEntries();
    EXPECT_EQ(reload.count(), 1);
    EXPECT_TRUE(menu.lastID.isEmpty());
}

TEST(ColorSelector, DrawsAFramedSquareOfItsColour) {
    ColorSelector well;
    well.resize(22, 22);
    EXPECT_EQ(well.currentColor().rgb(), qRgb(255, 255, 255));
    well.setCurrentColor(QColor(200, 30, 40));
    const QImage face = well.grab().toImage();
    const QRgb fill = qRgb(200, 30, 40);
    const QRgb frame = well.palette().color(QPalette::Dark).rgb();
    // On a 22-pixel square the outermost pixels, 0 and 21, are the frame, 1 and 20 are not filled,
    // and the colour is found at 2 and 19.
    EXPECT_EQ(face.pixel(2, 2), fill);
    EXPECT_EQ(face.pixel(19, 19), fill);
    EXPECT_EQ(face.pixel(0, 0), frame);
    EXPECT_EQ(face.pixel(21, 21), frame);
    EXPECT_EQ(face.pixel(21, 0), frame);
    EXPECT_NE(face.pixel(1, 1), fill) << "a two-pixel gap inside the frame";
    EXPECT_NE(face.pixel(20, 20), fill);
}

TEST(ColorSelector, APressAsksForAColourAndReportsEvenWhenCancelled) {
    ColorSelector well;
    well.resize(22, 22);
    well.setCurrentColor(QColor(10, 20, 30));
    QList<QPoint> presses;
    well.MouseDown = [&presses](int x, int y) {
        presses << QPoint(x, y);
        return true;
    };
    ModalDriver modals;
    // The answer is queued before the click because the picker is modal: mouseClick does not
    // return until it has been closed.
    const auto answerPicker = [&modals](std::function<void(QColorDialog*)> answer) {
        modals.then([answer = std::move(answer)](QWidget* modal) {
            auto* picker = qobject_cast<QColorDialog*>(modal);
            ASSERT_NE(picker, nullptr);
            EXPECT_EQ(picker->windowTitle(), QStringLiteral("Select New Color"));
            answer(picker);
        });
    };
    answerPicker([](QColorDialog* picker) { picker->reject(); });
    QTest::mouseClick(&well, Qt::LeftButton, {}, QPoint(4, 5));
    // Cancelling keeps the old colour, yet MouseDown is still called with the position of the
    // press inside the control.
    EXPECT_EQ(well.currentColor().rgb(), qRgb(10, 20, 30));
    EXPECT_EQ(presses, QList<QPoint>{QPoint(4, 5)});

    answerPicker([](QColorDialog* picker) {
        picker->setCurrentColor(QColor(0, 128, 255));
        picker->accept();
    });
    QTest::mouseClick(&well, Qt::LeftButton, {}, QPoint(6, 7));
    EXPECT_EQ(well.currentColor().rgb(), qRgb(0, 128, 255));
    EXPECT_EQ(presses.size(), 2);
}

} // namespace
