#pragma once

#include <QObject>
#include <QStringList>
#include <deque>
#include <functional>

class QWidget;

// The one way tests answer modal windows: each showing of a modal window runs the next scripted step inside
// its modal loop, so a test can drive code that waits for the user. A modal window that no step expects goes
// to otherwise; without it, the test fails and the window is dismissed, so nothing hangs.
class ModalDriver : public QObject {
public:
    using Step = std::function<void(QWidget* window)>;

    ModalDriver();
    ~ModalDriver() override;

    ModalDriver& then(Step step);
    int pending() const { return int(m_steps.size()); }
    // The object names of the modal windows acted on, in order.
    QStringList seen;
    // Modal windows the test shows and closes itself.
    QStringList ignoredNames;
    // Meets every modal window that no step expects, in place of a failure.
    Step otherwise;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void act(QWidget* window);
    std::deque<Step> m_steps;
    int m_unexpected = 0;
};
