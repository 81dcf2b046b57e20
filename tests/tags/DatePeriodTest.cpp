/*
 * Drives the date picker and the period dialog through their own widgets, with the clock fixed on
 * one day, and checks the texts, dates and bounds they give. The picker tests build a
 * DateSelection each time, while the dialog tests share the one object behind
 * wDateSelection::instance(), so they delete it or let the fixture do so. choose() brings a picker
 * to a date and shown() reads back what its fields display. The modal test has to queue its steps
 * before selectPeriod(), which returns only when the dialog is done.
 */
#include "prefs/UpDownArrows.h"
#include "support/ModalDriver.h"
#include "tags/DateSelection.h"
#include "tags/wDateSelection.h"
#include "ui/PictureCanvas.h"
#include "ui/Pictures.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// In a leap year, so a period starting on 1 March has the lower bound 29 February.
const QDate today(2016, 3, 7);

class DatePeriod : public ::testing::Test {
protected:
    void SetUp() override {
        DateSelection::setClock([] { return today; });
    }
    // The clock and the dialog outlive a test, so both are reset here for the next one. This also
    // runs after tests that deleted the dialog themselves, so instance() must stay callable after
    // a delete.
    void TearDown() override {
        DateSelection::setClock({});
        delete wDateSelection::instance();
    }
};

// Holds the texts rather than numbers, so that "05" and "5" count as different.
struct Shown {
    QString day;
    QString month;
    QString year;
    bool operator==(const Shown&) const = default;
};

// Lets a failed comparison print the three texts instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const Shown& s) {
    return out << s.day.toStdString() << ' ' << s.month.toStdString() << ' ' << s.year.toStdString();
}

// Reads the fields directly, because getDate() also settles a year whose typing was not finished.
Shown shown(const DateSelection& picker) {
    return {picker.tfDay()->text(), picker.cbMonth()->currentText(), picker.tfYear()->text()};
}

// As a user sets it: the year typed and finished, then the month, then the day typed.
void choose(DateSelection& picker, const QDate& date) {
    picker.tfYear()->selectAll();
    QTest::keyClicks(picker.tfYear(), QString::number(date.year()));
    // Typing alone does not emit this signal, which needs Return or a loss of focus, so it is
    // raised by name.
    QMetaObject::invokeMethod(picker.tfYear(), "editingFinished");
    picker.cbMonth()->setCurrentIndex(date.month() - 1);
    // The day comes last because it is held within the month shown: 31 typed while the picker
    // still stands on April would become 30.
    picker.tfDay()->selectAll();
    QTest::keyClicks(picker.tfDay(), QString::number(date.day()));
}

void click(UpDownArrows* arrows, bool up) {
    QTest::mouseClick(up ? arrows->upButton() : arrows->downButton(), Qt::LeftButton);
}

} // namespace

TEST_F(DatePeriod, PickerOpensOnToday) {
    DateSelection picker;
    EXPECT_EQ(shown(picker), (Shown{"7", "March", "2016"}));
    EXPECT_EQ(picker.getDate(), today);
}

TEST_F(DatePeriod, DayStaysWithinTheRealMonth) {
    struct Case {
        const char* name;
        QDate start;
        std::function<void(DateSelection&)> act;
        Shown after;
    };
    // The inner functions capture by value, since they run after the outer call and its parameter
    // are gone.
    const auto monthTo = [](int month) {
        return [month](DateSelection& p) {
            p.cbMonth()->setCurrentIndex(month - 1);
        };
    };
    const auto dayArrow = [](bool up) {
        return [up](DateSelection& p) {
            click(p.udDaySelector(), up);
        };
    };
    const auto yearArrow = [](bool up) {
        return [up](DateSelection& p) {
            click(p.udYearSelector(), up);
        };
    };
    const auto typeDay = [](const char* text) {
        return [text](DateSelection& p) {
            p.tfDay()->selectAll();
            QTest::keyClicks(p.tfDay(), QString::fromLatin1(text));
        };
    };
    const auto emptyDay = [](DateSelection& p) {
        p.tfDay()->selectAll();
        QTest::keyClick(p.tfDay(), Qt::Key_Delete);
    };
    // Typed 0 first would read as day 0 at once, so the zero goes in front of the 5.
    const auto zeroBeforeFive = [](DateSelection& p) {
        p.tfDay()->selectAll();
        QTest::keyClicks(p.tfDay(), QStringLiteral("5"));
        QTest::keyClick(p.tfDay(), Qt::Key_Home);
        QTest::keyClicks(p.tfDay(), QStringLiteral("0"));
    };
    // Covers both ends of the day and year ranges, where the arrows stop instead of wrapping, and
    // the leap year rule: 2000 divides by 400 and has a 29 February, 2100 divides only by 100 and
    // has not.
    const Case cases[] = {
        {"up on 31 January", {2016, 1, 31}, dayArrow(true), {"31", "January", "2016"}},
        {"up on 30 April", {2016, 4, 30}, dayArrow(true), {"30", "April", "2016"}},
        {"up on 28 February 2017", {2017, 2, 28}, dayArrow(true), {"28", "February", "2017"}},
        {"up on 29 February 2016", {2016, 2, 29}, dayArrow(true), {"29", "February", "2016"}},
        {"down on the 1st", {2016, 5, 1}, dayArrow(false), {"1", "May", "2016"}},
        {"31 typed in April", {2016, 4, 1}, typeDay("31"), {"30", "April", "2016"}},
        {"day emptied", {2016, 4, 12}, emptyDay, {"1", "April", "2016"}},
        {"a leading zero stays", {2016, 4, 12}, zeroBeforeFive, {"05", "April", "2016"}},
        {"31 January to February 2016", {2016, 1, 31}, monthTo(2), {"29", "February", "2016"}},
        {"31 January to February 2017", {2017, 1, 31}, monthTo(2), {"28", "February", "2017"}},
        {"31 January to February 2100", {2100, 1, 31}, monthTo(2), {"28", "February", "2100"}},
        {"31 January to February 2000", {2000, 1, 31}, monthTo(2), {"29", "February", "2000"}},
        {"29 February 2016, year up", {2016, 2, 29}, yearArrow(true), {"28", "February", "2017"}},
        {"year down at 1970", {1970, 6, 1}, yearArrow(false), {"1", "June", "1970"}},
        {"year up at 9999", {9999, 6, 1}, yearArrow(true), {"1", "June", "9999"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DateSelection picker;
        choose(picker, c.start);
        // Without the right start the check after the action would prove nothing.
        ASSERT_EQ(picker.getDate(), c.start);
        c.act(picker);
        EXPECT_EQ(shown(picker), c.after);
    }
}

TEST_F(DatePeriod, YearIsCheckedWhenItsEditingFinishes) {
    DateSelection picker;
    picker.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&picker));
    picker.tfYear()->setFocus();
    picker.tfYear()->selectAll();
    // 20 lies below the lowest year, yet must stay until editing finishes, or 2012 could not be
    // typed.
    QTest::keyClicks(picker.tfYear(), QStringLiteral("20"));
    EXPECT_EQ(picker.tfYear()->text(), QStringLiteral("20")) << "a year is typed digit by digit";
    QTest::keyClicks(picker.tfYear(), QStringLiteral("12"));
    QTest::keyClick(picker.tfYear(), Qt::Key_Return);
    EXPECT_EQ(picker.tfYear()->text(), QStringLiteral("2012"));

    // 1969 is one below the lowest year and 19 is a year cut short; both end as 1970.
    for (const char* typed : {"1969", "19", ""}) {
        picker.tfYear()->selectAll();
        QTest::keyClicks(picker.tfYear(), QString::fromLatin1(typed));
        QTest::keyClick(picker.tfYear(), Qt::Key_Return);
        EXPECT_EQ(picker.tfYear()->text(), QStringLiteral("1970")) << typed;
    }

    // A year left unfinished still counts when the date is read.
    picker.tfYear()->selectAll();
    QTest::keyClicks(picker.tfYear(), QStringLiteral("1"));
    // No Return was pressed, so getDate() itself raises the year 1 to 1970; month and day are
    // still those of the fixed today.
    EXPECT_EQ(picker.getDate(), QDate(1970, 3, 7));
}

TEST_F(DatePeriod, RefusedCharactersAreExplained) {
    struct Case {
        QLineEdit* (DateSelection::*field)() const;
        const char* message;
    };
    // The pointer to member picks the field, so one loop body serves both the day and the year.
    for (const Case& c : {Case{&DateSelection::tfDay, "Validation Error\n\nYou has entered an invalid Day value"},
                          Case{&DateSelection::tfYear, "Validation Error\n\nYou has entered an invalid Year value"}}) {
        DateSelection picker;
        picker.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&picker));
        QLineEdit* field = (picker.*c.field)();
        const QString before = field->text();
        QTest::keyClicks(field, QStringLiteral("a"));
        EXPECT_EQ(field->text(), before);
        // The box does not block: keyClicks has returned while it is still open, so it can be
        // found by its object name, read and closed.
        auto* box = picker.findChild<QMessageBox*>(QStringLiteral("validationError"));
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(box->isVisible());
        EXPECT_EQ(box->text(), QString::fromUtf8(c.message));
        box->close();
    }
}

TEST_F(DatePeriod, TheEmblemIsTheSharedCalendarPicture) {
    wDateSelection* dialog = wDateSelection::instance();
    const auto* canvas = dialog->findChild<PictureCanvas*>(QStringLiteral("Canvas1"));
    ASSERT_NE(canvas, nullptr);
    EXPECT_EQ(canvas->size(), QSize(64, 64));
    // Equal cache keys mean the very same shared picture, which is stricter than equal pixels.
    EXPECT_EQ(canvas->backdrop().cacheKey(), Pictures::Calendar().cacheKey());
    EXPECT_FALSE(canvas->isEnabled());
    delete dialog;
}

TEST_F(DatePeriod, OkAcceptsOrRefusesThePair) {
    struct Case {
        const char* name;
        QDate start;
        QDate end;
        QString lower; // empty: refused
        QString upper;
    };
    // The bounds lie one day outside the period: 10 March to 10 March gives the 9th and the 11th.
    // An end one day before the start still leaves a gap, from the 9th to the 10th, and is
    // accepted. Two days before, both bounds would fall on the 9th, and the pair is refused. After
    // 31 December 9999 there is no further day in range, so that bound is the day's last second.
    const Case cases[] = {
        {"one day", {2016, 3, 10}, {2016, 3, 10}, "2016-03-09 00:00:00", "2016-03-11 00:00:00"},
        {"the day before the start", {2016, 3, 10}, {2016, 3, 9}, "2016-03-09 00:00:00", "2016-03-10 00:00:00"},
        {"two days before the start", {2016, 3, 10}, {2016, 3, 8}, "", ""},
        {"a month apart", {2016, 1, 6}, {2016, 2, 4}, "2016-01-05 00:00:00", "2016-02-05 00:00:00"},
        {"across the year", {2015, 12, 31}, {2016, 1, 1}, "2015-12-30 00:00:00", "2016-01-02 00:00:00"},
        {"around a leap day", {2016, 2, 29}, {2016, 3, 1}, "2016-02-28 00:00:00", "2016-03-02 00:00:00"},
        {"the calendar's first and last days",
         {1970, 1, 1},
         {9999, 12, 31},
         "1969-12-31 00:00:00",
         "9999-12-31 23:59:59"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        wDateSelection* dialog = wDateSelection::instance();
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
        choose(*dialog->DateSelectionSource(), c.start);
        choose(*dialog->DateSelectionTarget(), c.end);
        QTest::mouseClick(dialog->btOk(), Qt::LeftButton);
        if (c.lower.isEmpty()) {
            // A refusal leaves the dialog open without bounds and puts both pickers back on today.
            EXPECT_TRUE(dialog->isVisible());
            EXPECT_TRUE(dialog->sourceDate().isEmpty());
            EXPECT_EQ(dialog->DateSelectionSource()->getDate(), today);
            EXPECT_EQ(dialog->DateSelectionTarget()->getDate(), today);
            // Both back on today: OK now takes today to today.
            QTest::mouseClick(dialog->btOk(), Qt::LeftButton);
            EXPECT_EQ(dialog->sourceDate(), QStringLiteral("2016-03-06 00:00:00"));
        } else {
            EXPECT_FALSE(dialog->isVisible());
            EXPECT_EQ(dialog->result(), QDialog::Accepted);
            EXPECT_EQ(dialog->sourceDate(), c.lower);
            EXPECT_EQ(dialog->targetDate(), c.upper);
        }
        // The next case must not inherit the days or bounds of this one.
        delete dialog;
    }
}

TEST_F(DatePeriod, ModalRunGivesThePeriodTextOrHashWhenClosed) {
    // Typed as a user would, ending with Return on the year, which presses OK.
    ModalDriver modals;
    // Queued first, because selectPeriod() below blocks until the dialog is finished.
    modals.then([](QWidget*) {
        wDateSelection* dialog = wDateSelection::instance();
        dialog->DateSelectionSource()->cbMonth()->setCurrentIndex(2);
        dialog->DateSelectionSource()->tfDay()->selectAll();
        QTest::keyClicks(dialog->DateSelectionSource()->tfDay(), QStringLiteral("1"));
        QLineEdit* year = dialog->DateSelectionTarget()->tfYear();
        year->setFocus();
        year->selectAll();
        QTest::keyClicks(year, QStringLiteral("2017"));
        QTest::keyClick(year, Qt::Key_Return);
    });
    // The start was set to 1 March 2016, so the lower bound is 29 February. The end kept today's
    // day and month with the year 2017, so the upper bound is 8 March 2017.
    EXPECT_EQ(wDateSelection::selectPeriod(), QStringLiteral("2016-02-29 00:00:00#2017-03-08 00:00:00"));

    // Hidden, not discarded: the next run shows the days chosen last time.
    wDateSelection* kept = wDateSelection::instance();
    EXPECT_EQ(kept->DateSelectionTarget()->getDate(), QDate(2017, 3, 7));

    modals.then([](QWidget*) { wDateSelection::instance()->close(); });
    EXPECT_EQ(wDateSelection::selectPeriod(), QStringLiteral("#"));
    // Deferred deletions wait for an event loop, and the test is not in one here; without this the
    // closed dialog could still be the instance.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // The close box discarded it: a fresh dialog on today, with no bounds.
    wDateSelection* fresh = wDateSelection::instance();
    EXPECT_TRUE(fresh->sourceDate().isEmpty());
    EXPECT_EQ(fresh->DateSelectionTarget()->getDate(), today);
}
