#pragma once

#include <QToolButton>

class QMenu;

// A button with a drop-down menu that counts the rows it was given (separators not counted).
class MyBevelButton : public QToolButton {
    Q_OBJECT
public:
    explicit MyBevelButton(QWidget* parent = nullptr);

    int listCount = 0;

    void deleteAllRows();
    void AddRow(const QString& text);
    // False, with nothing changed, when the index lies outside the menu.
    bool removeRow(int index);
    bool insertRow(int index, const QString& text);
    void addSeparator();

    QMenu* rowMenu() const { return m_menu; }

private:
    QMenu* m_menu;
};
