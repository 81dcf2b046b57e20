#pragma once

#include <QList>
#include <QToolBar>

// The shell window's toolbar. Its owner addresses the buttons by caption and by position
// (0 Add, 1 Delete, 3 Run, 5 Edit; gaps count).
class ShellToolbar : public QToolBar {
    Q_OBJECT
public:
    explicit ShellToolbar(QWidget* parent = nullptr);

    const QList<QAction*>& items() const { return m_items; }
    QAction* item(int position) const { return m_items.value(position); }

private:
    QList<QAction*> m_items;
};
