#pragma once

#include <QColor>
#include <QWidget>
#include <functional>

// A colour well: a framed square of the current colour; a press opens the colour picker.
class ColorSelector : public QWidget {
    Q_OBJECT
public:
    explicit ColorSelector(QWidget* parent = nullptr);

    QColor currentColor() const { return mcurrentColor; }
    void setCurrentColor(const QColor& color);

    // Raised after each press, picked or cancelled, with the press position; answers whether the
    // press was consumed.
    std::function<bool(int x, int y)> MouseDown;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QColor mcurrentColor = QColor(255, 255, 255);
};
