#pragma once

#include <QComboBox>

// The saved-search pop-up: any code of its owner asks for a refill through reloadEntries().
class pSearchMenu : public QComboBox {
    Q_OBJECT
public:
    explicit pSearchMenu(QWidget* parent = nullptr);

    // The row id of the saved search the owner has in use; this class never reads it.
    QString lastID;

public slots:
    void reloadEntries() { emit reloadRequested(); }

signals:
    // The owner refills the menu here.
    void reloadRequested();
};
