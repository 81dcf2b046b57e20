/*
 * Fills the button's drop-down menu, which opens as soon as the button is pressed. Row positions
 * are positions among the menu's actions, so separators take up an index although addSeparator()
 * leaves listCount alone.
 */
#include "ui/MyBevelButton.h"

#include <QMenu>

MyBevelButton::MyBevelButton(QWidget* parent) : QToolButton(parent), m_menu(new QMenu(this)) {
    setMenu(m_menu);
    setPopupMode(QToolButton::InstantPopup);
}

void MyBevelButton::deleteAllRows() {
    m_menu->clear();
    listCount = 0;
}

void MyBevelButton::AddRow(const QString& text) {
    m_menu->addAction(text);
    ++listCount;
}

bool MyBevelButton::removeRow(int index) {
    const QList<QAction*> rows = m_menu->actions();
    if (index < 0 || index >= rows.size())
        return false;
    QAction* row = rows.at(index);
    // Taking the action out of the menu doesn't free it, hence the delete.
    m_menu->removeAction(row);
    delete row;
    --listCount;
    return true;
}

bool MyBevelButton::insertRow(int index, const QString& text) {
    const QList<QAction*> rows = m_menu->actions();
    if (index < 0 || index > rows.size())
        return false;
    auto* row = new QAction(text, m_menu);
    // At index == size, value() yields null, and inserting before null appends.
    m_menu->insertAction(rows.value(index), row);
    ++listCount;
    return true;
}

void MyBevelButton::addSeparator() {
    m_menu->addSeparator();
}
