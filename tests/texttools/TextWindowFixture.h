#pragma once

#include "support/AppFixture.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

// Acts on the first visible window of type D once it shows (a modal dialog blocks the test's call
// until it closes, so the answer has to come from the event loop).
template <class D> void whenShown(std::function<void(D*)> act) {
    auto* timer = new QTimer(qApp);
    timer->setObjectName(QStringLiteral("whenShown"));
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, act] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* dialog = qobject_cast<D*>(widget); dialog && dialog->isVisible()) {
                timer->stop();
                timer->deleteLater();
                act(dialog);
                return;
            }
        }
    });
    timer->start();
}

// The program opened on a real library, with a window holding a plain editor.
class TextWindowFixture : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        openApp();
        window = std::make_unique<QWidget>();
        window->resize(400, 300);
        editor = new QPlainTextEdit(window.get());
        editor->resize(400, 300);
        window->show();
    }
    void TearDown() override {
        // A dialog a test expected but never got must not answer the next test's.
        for (QTimer* waiting : qApp->findChildren<QTimer*>(QStringLiteral("whenShown"), Qt::FindDirectChildrenOnly))
            delete waiting;
        window.reset();
        AppFixture::TearDown();
    }

    void setText(const QString& text, int selectionStart = 0, int selectionLength = 0) {
        editor->setPlainText(text);
        QTextCursor cursor = editor->textCursor();
        cursor.setPosition(selectionStart);
        cursor.setPosition(selectionStart + selectionLength, QTextCursor::KeepAnchor);
        editor->setTextCursor(cursor);
    }

    std::unique_ptr<QWidget> window;
    QPlainTextEdit* editor = nullptr;
};
