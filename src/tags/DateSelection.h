#pragma once

#include <QDate>
#include <QWidget>
#include <functional>
#include <optional>

class QComboBox;
class QLineEdit;
class UpDownArrows;

// Chooses one calendar day as a day number, a month and a year, each with its own control. The day is
// kept within the month; the year within 1970 and 9999 once its editing finishes.
class DateSelection : public QWidget {
    Q_OBJECT
public:
    explicit DateSelection(QWidget* parent = nullptr);
    ~DateSelection() override;

    QLineEdit* tfDay() const { return m_day; }
    UpDownArrows* udDaySelector() const { return m_daySelector; }
    QComboBox* cbMonth() const { return m_month; }
    QLineEdit* tfYear() const { return m_year; }
    UpDownArrows* udYearSelector() const { return m_yearSelector; }

    // The chosen day; none when the fields do not form a date.
    std::optional<QDate> getDate();
    // Shows today.
    void ResetDates();
    // Keeps the day within the chosen month of the chosen year.
    void daychange();

    // "Today" for every picker; tests pin it. An empty function means the system date.
    static void setClock(std::function<QDate()> today);

private:
    void applyYear();
    void stepDay(int delta);
    void stepYear(int delta);
    void showValidationError(const QString& sentence);

    QLineEdit* m_day;
    UpDownArrows* m_daySelector;
    QComboBox* m_month;
    QLineEdit* m_year;
    UpDownArrows* m_yearSelector;
};
