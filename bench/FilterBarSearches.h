#pragma once
// The ten searches the start and memory benchmarks type into the filter bar.

#include "expansion/TextFieldAutocomplete.h"
#include "mainwindow/SnippetEntriesListBox.h"
#include "mainwindow/SnippetListModel.h"
#include "mainwindow/mainWindow.h"
#include "store/SnippetsDatabase.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QStringList>

// The first word of ten titles spread over the library.
inline QStringList tenSearchWords(SnippetsDatabase& library) {
    QStringList words;
    for (int id = 500; words.size() < 10; id += 5000)
        words << library.titleForRowID(QString::number(id)).section(QLatin1Char(' '), 0, 0);
    return words;
}

// Each text typed into the filter bar in every scope with Return, waiting (without spinning) for the list to be
// refilled; the bar is hidden again afterwards.
inline void searchEach(mainWindow* window, const QStringList& texts) {
    window->showfilter(true);
    window->pmFilterMode->setCurrentIndex(window->pmFilterMode->findText(QStringLiteral("All")));
    for (const QString& text : texts) {
        window->tSearch->setText(text);
        bool refilled = false;
        const auto connection = QObject::connect(window->lEntries->entries(), &QAbstractItemModel::modelReset,
                                                 [&refilled] { refilled = true; });
        QKeyEvent down(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        QCoreApplication::sendEvent(window->tSearch, &down);
        while (!refilled)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QObject::disconnect(connection);
    }
    window->showfilter(false);
}
