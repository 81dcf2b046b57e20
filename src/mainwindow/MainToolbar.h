#pragma once

#include <QList>
#include <QToolBar>

// The main window's toolbar. Its owner tells the buttons apart by caption (letter case ignored)
// in the toolbar's actionTriggered signal.
class MainToolbar : public QToolBar {
    Q_OBJECT
public:
    explicit MainToolbar(QWidget* parent = nullptr);

    // Items by position, gaps included.
    const QList<QAction*>& items() const { return m_items; }
    QAction* item(int position) const { return m_items.value(position); }

private:
    QList<QAction*> m_items;
};
