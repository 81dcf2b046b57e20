/*
 * Shows a busy bar while a command runs and holds the dialog open until finish is called. Cancel
 * only passes the request on through onCancel; the window stays up until finish hides it.
 */
#include "texttools/wPrefixSuffixProcess.h"

#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

wPrefixSuffixProcess::wPrefixSuffixProcess(QWidget* parent) : QDialog(parent) {
    const QString title = QStringLiteral("Prefix / Postfix Process");
    setWindowTitle(title);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    setFixedSize(469, 124);
    lProcessName = new QLabel(title, this);
    lProcessName->setGeometry(20, 20, 429, 20);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setGeometry(20, 52, 429, 20);
    // An empty range turns the bar into a busy indicator, with no share of the work shown.
    ProgressBar1->setRange(0, 0);
    ProgressBar1->setTextVisible(false);
    PushButton1 = new QPushButton(QStringLiteral("Cancel"), this);
    PushButton1->setGeometry(369, 84, 80, 20);
    PushButton1->setDefault(true);
    connect(PushButton1, &QPushButton::clicked, this, &wPrefixSuffixProcess::PushButton1_Action);
}

void wPrefixSuffixProcess::PushButton1_Action() {
    // Disabled first, so a second click cannot call onCancel again.
    PushButton1->setEnabled(false);
    if (onCancel)
        onCancel();
}

void wPrefixSuffixProcess::finish() {
    m_finished = true;
    hide();
}

// QDialog sends Escape here; the empty body keeps the dialog open.
void wPrefixSuffixProcess::reject() {}

void wPrefixSuffixProcess::closeEvent(QCloseEvent* event) {
    if (!m_finished)
        event->ignore();
}
