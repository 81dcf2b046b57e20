#include "app/ModalWindows.h"

#include <QApplication>
#include <QEvent>
#include <QThread>
#include <QWidget>
#include <algorithm>

namespace {

ModalWindows* s_watch = nullptr;

// Short: the loop a closed window ran is about to return, or another loop its opener started is running.
constexpr int loopReturnRecheck = 10;

int loopLevel() {
    return QThread::currentThread()->loopLevel();
}

bool isModalWindow(QObject* object) {
    if (!object->isWidgetType())
        return false;
    const auto* widget = static_cast<QWidget*>(object);
    return widget->isWindow() && widget->isModal();
}

bool anyOpen() {
    if (QApplication::activeModalWidget())
        return true;
    const QWidgetList windows = QApplication::topLevelWidgets();
    return std::any_of(windows.cbegin(), windows.cend(),
                       [](const QWidget* window) { return window->isVisible() && window->isModal(); });
}

} // namespace

ModalWindows::ModalWindows() {
    Q_ASSERT(!s_watch);
    s_watch = this;
    m_check.setSingleShot(true);
    connect(&m_check, &QTimer::timeout, this, &ModalWindows::check);
    qApp->installEventFilter(this);
}

ModalWindows::~ModalWindows() {
    qApp->removeEventFilter(this);
    s_watch = nullptr;
}

bool ModalWindows::holding() {
    if (anyOpen())
        return true;
    if (!s_watch)
        return false;
    if (loopLevel() > s_watch->m_returnLevel)
        return true;
    s_watch->m_returnLevel = INT_MAX;
    return false;
}

void ModalWindows::after(QObject* context, std::function<void()> action) {
    if (!s_watch || !holding()) {
        action();
        return;
    }
    std::vector<std::pair<QPointer<QObject>, std::function<void()>>>& waiting = s_watch->m_waiting;
    const auto same =
        std::find_if(waiting.begin(), waiting.end(), [context](const auto& waiter) { return waiter.first == context; });
    if (same != waiting.end())
        same->second = std::move(action);
    else
        waiting.emplace_back(context, std::move(action));
    // A window may have closed before this was asked; no closing would then look again.
    if (!anyOpen() && !s_watch->m_check.isActive()) {
        s_watch->m_check.setInterval(loopReturnRecheck);
        s_watch->m_check.start();
    }
}

int ModalWindows::shownFrom(const QObject* window, int otherwise) {
    return s_watch ? s_watch->m_shownAt.value(const_cast<QObject*>(window), otherwise) : otherwise;
}

bool ModalWindows::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if ((type != QEvent::Show && type != QEvent::Hide) || event->spontaneous())
        return QObject::eventFilter(watched, event);
    if (type == QEvent::Show && isModalWindow(watched)) {
        if (!m_shownAt.contains(watched))
            connect(watched, &QObject::destroyed, this, &ModalWindows::closed);
        m_shownAt.insert(watched, loopLevel());
    } else if (type == QEvent::Hide && (m_shownAt.contains(watched) || isModalWindow(watched))) {
        closed(watched);
    }
    return QObject::eventFilter(watched, event);
}

void ModalWindows::closed(QObject* window) {
    if (const auto shown = m_shownAt.constFind(window); shown != m_shownAt.cend()) {
        // Closed from inside a deeper loop, its own when it ran one: its opener goes on once that loop returns.
        if (loopLevel() > *shown)
            m_returnLevel = std::min(m_returnLevel, *shown);
        m_shownAt.erase(shown);
        disconnect(window, &QObject::destroyed, this, &ModalWindows::closed);
    }
    if (!m_waiting.empty()) {
        m_check.setInterval(0);
        m_check.start();
    }
}

void ModalWindows::check() {
    if (m_waiting.empty() || anyOpen())
        return;
    if (holding()) {
        m_check.setInterval(loopReturnRecheck);
        m_check.start();
        return;
    }
    // An action may open a window of its own; those after it wait for that one in turn.
    for (auto& [context, action] : std::exchange(m_waiting, {})) {
        if (context)
            after(context, std::move(action));
    }
}
