#pragma once

#include "ui/PictureCanvas.h"

#include <functional>

// The sort-direction toggle: a press flips currentState and shows the up arrow for true, the down
// arrow for false. Setting currentState from code changes no picture.
class ArrowButton : public PictureCanvas {
    Q_OBJECT
public:
    explicit ArrowButton(QWidget* parent = nullptr);

    bool currentState = false;
    QIcon DownImage;
    QIcon UpImage;

    // Raised after each press; its answer says whether the press was consumed.
    std::function<bool()> Action;

protected:
    void mousePressEvent(QMouseEvent* event) override;
};
