#pragma once

#include <QDialog>
#include <QString>

class DateSelection;
class QLabel;
class QFrame;
class QPushButton;

// Asks for a starting and an ending day. OK keeps the period widened by a day at each end and hides the
// dialog, which keeps its days for the next use; its close box discards it.
class wDateSelection : public QDialog {
    Q_OBJECT
public:
    // The dialog that exists, shown or hidden, else a new one; there is never more than one.
    static wDateSelection* instance(QWidget* parent = nullptr);

    // Runs the dialog modally and gives the period text: lower bound, "#", upper bound; "#" alone when
    // the dialog was closed without OK.
    static QString selectPeriod(QWidget* parent = nullptr);

    // Bounds of the last accepted period, empty until one was accepted.
    QString sourceDate() const { return m_sourceDate; }
    QString targetDate() const { return m_targetDate; }

    DateSelection* DateSelectionSource() const { return m_source; }
    DateSelection* DateSelectionTarget() const { return m_target; }
    QPushButton* btOk() const { return m_ok; }

    // Validates the two days and, when they form a period, stores its bounds.
    bool getDates();

public slots:
    // The close box and Escape: the dialog is discarded without storing anything.
    void reject() override;

private:
    explicit wDateSelection(QWidget* parent);
    void btOk_Action();

    QString m_sourceDate;
    QString m_targetDate;
    DateSelection* m_source;
    DateSelection* m_target;
    QPushButton* m_ok;
};
