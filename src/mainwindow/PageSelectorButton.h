#pragma once

#include "ui/PictureCanvas.h"

class QStackedWidget;

// One of the page buttons under the editor pages: selecting it shows its page of the page panel.
// Every press selects it, also when it is selected already (the page is shown again and Action is
// raised again); a press never deselects it.
class PageSelectorButton : public PictureCanvas {
    Q_OBJECT
public:
    explicit PageSelectorButton(QWidget* parent = nullptr);

    QIcon normalState;
    QIcon selectedState;
    int pageAction = 0;
    QStackedWidget* pagePanelTarget = nullptr;

    // True selects the button (picture, page, Action); false only shows the normal picture.
    void setCurrentState(bool selected);
    // Always answers false: the stored state is never written, so every press selects.
    bool currentState() const { return mcurrentState; }

signals:
    void Action();

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    bool mcurrentState = false;
};
