#pragma once

#include <QWidget>

class QToolButton;

// A pair of small up and down arrows beside a number field; it never takes the focus.
class UpDownArrows : public QWidget {
    Q_OBJECT
public:
    explicit UpDownArrows(QWidget* parent = nullptr);
    QToolButton* upButton() const { return m_up; }
    QToolButton* downButton() const { return m_down; }

signals:
    void Up();
    void Down();

private:
    QToolButton* m_up;
    QToolButton* m_down;
};
