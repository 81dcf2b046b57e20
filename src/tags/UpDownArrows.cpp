/*
 * Stacks two small auto-repeating arrow buttons and passes their clicks on as the signals Up and
 * Down, leaving what a step means to whoever connects to them.
 */
#include "tags/UpDownArrows.h"

#include <QToolButton>
#include <QVBoxLayout>

namespace {

QToolButton* arrow(Qt::ArrowType type, const QString& name, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setArrowType(type);
    button->setFocusPolicy(Qt::NoFocus);
    // While an arrow is held down the button keeps emitting clicked, so one long press gives many
    // steps.
    button->setAutoRepeat(true);
    button->setFixedSize(14, 11);
    button->setIconSize(QSize(7, 7));
    return button;
}

} // namespace

UpDownArrows::UpDownArrows(QWidget* parent)
    : QWidget(parent), m_up(arrow(Qt::UpArrow, QStringLiteral("up"), this)),
      m_down(arrow(Qt::DownArrow, QStringLiteral("down"), this)) {
    setFocusPolicy(Qt::NoFocus);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_up);
    layout->addWidget(m_down);
    connect(m_up, &QToolButton::clicked, this, &UpDownArrows::Up);
    connect(m_down, &QToolButton::clicked, this, &UpDownArrows::Down);
}
