// The floor for the program's start: a bare Qt window with a list of 100 rows and nothing else (no library, no web
// engine), up to the list shown and a key answered; it reports as bench_start does and ends.
#include "StartSupport.h"

#include <QApplication>
#include <QListWidget>
#include <cstdlib>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QListWidget list;
    for (int row = 0; row < 100; ++row)
        list.addItem(QStringLiteral("Snippet %1").arg(row));
    list.setCurrentRow(0);
    list.resize(800, 600);
    list.show();
    waitUntilListAnswersAKey(&list);
    reportReady();
    std::_Exit(0);
}
