#include "ui/QuitEnding.h"

#include <QObject>
#include <QWidget>
#include <utility>

namespace {
// The ending lives and dies with its window.
class Ending : public QObject {
public:
    Ending(QWidget* window, std::function<void()> ending) : QObject(window), m_ending(std::move(ending)) {
        setObjectName(QStringLiteral("quitEnding"));
    }
    void run() const { m_ending(); }

private:
    std::function<void()> m_ending;
};

Ending* endingOf(QWidget* window) {
    for (QObject* child : window->children()) {
        if (auto* ending = dynamic_cast<Ending*>(child))
            return ending;
    }
    return nullptr;
}
} // namespace

void QuitEnding::set(QWidget* window, std::function<void()> ending) {
    new Ending(window, std::move(ending));
}

bool QuitEnding::end(QWidget* window) {
    Ending* ending = window ? endingOf(window) : nullptr;
    if (!ending)
        return false;
    ending->run();
    return true;
}
