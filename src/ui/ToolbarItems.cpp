/*
 * Turns item records into toolbar actions, one for each record and in the same order, so a caller
 * can find an action by its item's index.
 */
#include "ui/ToolbarItems.h"

#include <QAction>
#include <QSizePolicy>
#include <QToolBar>
#include <QWidget>

QList<QAction*> buildToolbarItems(QToolBar* toolbar, const QList<ToolbarItem>& items) {
    QList<QAction*> actions;
    for (const ToolbarItem& item : items) {
        QAction* action = nullptr;
        switch (item.style) {
        case 0:
            // The icon function is called for this style alone, so it must be set here; calling an
            // empty std::function throws.
            action = toolbar->addAction(item.icon(), QString::fromUtf8(item.caption));
            break;
        case 1:
            action = toolbar->addSeparator();
            break;
        // Every other style becomes a blank widget: style 6 takes up spare width, the rest stay 16
        // pixels wide.
        default: {
            auto* gap = new QWidget(toolbar);
            // The suffix keeps the widget's object name apart from that of its action, which gets
            // the plain name below.
            gap->setObjectName(QString::fromUtf8(item.name) + QStringLiteral("Gap"));
            if (item.style == 6)
                gap->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
            else
                gap->setFixedWidth(16);
            action = toolbar->addWidget(gap);
            break;
        }
        }
        action->setObjectName(QString::fromUtf8(item.name));
        action->setEnabled(true);
        if (item.style != 0)
            action->setText(QString::fromUtf8(item.caption));
        action->setToolTip(QString::fromUtf8(item.helpTag));
        actions.append(action);
    }
    return actions;
}
