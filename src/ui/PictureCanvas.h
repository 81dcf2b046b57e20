#pragma once

#include <QIcon>
#include <QWidget>

// A canvas whose face is one picture drawn into its whole area (its "backdrop").
class PictureCanvas : public QWidget {
    Q_OBJECT
public:
    explicit PictureCanvas(QWidget* parent = nullptr);

    void setBackdrop(const QIcon& picture);
    const QIcon& backdrop() const { return m_backdrop; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QIcon m_backdrop;
};
