#pragma once

#include "store/Dictionary.h"

#include <QLabel>

// A character and line counter for an editor: shows the statistics handed in under the keys
// "Characters" and "Lines", digits grouped as the user's locale groups them.
class LabelTextInformation : public QLabel {
    Q_OBJECT
public:
    explicit LabelTextInformation(QWidget* parent = nullptr);

    Dictionary infoToShow() const { return minfoToShow; }
    void setInfoToShow(const Dictionary& info);

private:
    Dictionary minfoToShow;
};
