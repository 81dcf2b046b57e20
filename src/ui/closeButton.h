#pragma once

#include "ui/PictureCanvas.h"

class QLineEdit;

// The clear button at the end of a search field: a press empties the field and hides the button.
class closeButton : public PictureCanvas {
    Q_OBJECT
public:
    explicit closeButton(QWidget* parent = nullptr);

    QLineEdit* cleanControl = nullptr;
    QIcon normalStatus;
    QIcon selectedStatus;

    void doaction();
    void goNormalStatus();
    void goSelectedStatus();

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};
