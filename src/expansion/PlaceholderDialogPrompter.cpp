#include "expansion/PlaceholderDialogPrompter.h"

#include "expansion/TypeAheadKeeper.h"
#include "expansion/wPlaceholdersEditor.h"

#include <QPlainTextEdit>

PlaceholderDialogPrompter::PlaceholderDialogPrompter() {
    // Keys typed ahead of the dialog are read from before it opens.
    TypeAheadKeeper::followKeyboard();
}

PlaceholderAnswer PlaceholderDialogPrompter::ask(const QString& sample, const QMap<QString, QString>& sourceData) {
    // No parent window: nothing that closes a window while the dialog waits can take it away from under
    // this call. Shown modally, it still stands over the window the user was typing in.
    wPlaceholdersEditor dialog;
    dialog.lsample->setPlainText(sample);
    dialog.SourceData = sourceData;
    dialog.exec();

    PlaceholderAnswer answer;
    answer.values = dialog.SourceData.value_or(QMap<QString, QString>());
    answer.copyToClipboard = dialog.copyToClipboard;
    return answer;
}
