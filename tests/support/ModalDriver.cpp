#include "support/ModalDriver.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>

ModalDriver::ModalDriver() {
    // The sheet of a library change closes itself when the change ends.
    ignoredNames << QStringLiteral("LibraryRewriteProgress");
    // So does the window of the check as the library opens.
    ignoredNames << QStringLiteral("LibraryCheckProgress");
    qApp->installEventFilter(this);
}

ModalDriver::~ModalDriver() {
    qApp->removeEventFilter(this);
    EXPECT_TRUE(m_steps.empty()) << m_steps.size() << " expected modal window(s) never came up";
}

ModalDriver& ModalDriver::then(Step step) {
    m_steps.push_back(std::move(step));
    return *this;
}

bool ModalDriver::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        if (widget->isWindow() && widget->windowModality() != Qt::NonModal) {
            QPointer<QWidget> window(widget);
            // Once the modal loop runs.
            QMetaObject::invokeMethod(
                this,
                [this, window] {
                    if (window)
                        act(window);
                },
                Qt::QueuedConnection);
        }
    }
    return QObject::eventFilter(watched, event);
}

void ModalDriver::act(QWidget* window) {
    if (!window->isVisible() || ignoredNames.contains(window->objectName()))
        return;
    seen << window->objectName();
    if (m_steps.empty()) {
        if (otherwise) {
            otherwise(window);
            return;
        }
        ADD_FAILURE() << "unexpected modal window " << window->objectName().toStdString() << " \""
                      << window->windowTitle().toStdString() << "\"";
        // A prompt that comes back after every dismissal would keep the test going until its time-out.
        if (++m_unexpected > 20) {
            std::fflush(nullptr);
            std::abort();
        }
        if (auto* dialog = qobject_cast<QDialog*>(window))
            dialog->done(QDialog::Rejected);
        else
            window->hide();
        return;
    }
    const Step step = std::move(m_steps.front());
    m_steps.pop_front();
    step(window);
}
