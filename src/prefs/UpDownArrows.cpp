/*
 * Stacks two tool buttons in a column and passes their clicks on as Up and Down, leaving the
 * stepping to whoever connects to them.
 */
#include "prefs/UpDownArrows.h"

#include <QToolButton>
#include <QVBoxLayout>

namespace {
QToolButton* makeArrow(QWidget* parent, Qt::ArrowType type, const char* name) {
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setArrowType(type);
    button->setFocusPolicy(Qt::NoFocus);
    // Growing both ways from a minimum of one pixel, the two buttons share whatever frame the
    // owner gives, even one 13 by 23.
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    button->setMinimumSize(1, 1);
    return button;
}
} // namespace

UpDownArrows::UpDownArrows(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::NoFocus);
    m_up = makeArrow(this, Qt::UpArrow, "up");
    m_down = makeArrow(this, Qt::DownArrow, "down");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_up);
    column->addWidget(m_down);
    connect(m_up, &QToolButton::clicked, this, &UpDownArrows::Up);
    connect(m_down, &QToolButton::clicked, this, &UpDownArrows::Down);
}
