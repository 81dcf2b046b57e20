/*
 * Lets the user name a list of shell commands, reorder it by dragging and switch rows on or off.
 * The tree widget holds the only copy of the rows, so addEntry() and "+" write straight into it
 * and entries() reads them back. OK closes the dialog only when the name and the actions pass its
 * checks, while Cancel goes through reject(), which marks the result as canceled.
 */
#include "shell/wShellRunEditor.h"

#include "ui/UserMessage.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QToolButton>
#include <QTreeWidget>
#include <algorithm>

namespace {
// One point below the application font, but not under 7: 13 gives 12, and 7.5 gives 7. A font set
// in pixels reports -1 and also ends up at 7.
QFont smallSystemFont() {
    QFont font = QApplication::font();
    font.setPointSizeF(std::max(7.0, font.pointSizeF() - 1));
    return font;
}

constexpr int enabledColumn = 0;
constexpr int actionColumn = 1;
} // namespace

// The four buttons get no geometry here; they are placed by the resizeEvent() that Qt sends before
// the dialog is first shown.
wShellRunEditor::wShellRunEditor(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("wShellRunEditor"));
    setWindowTitle(QStringLiteral("Shell Run Editor"));
    // Without a close box the dialog ends only through OK or Cancel.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setModal(true);
    // The built size is also the minimum, so the width and height differences in resizeEvent() do
    // not go negative.
    setMinimumSize(builtWidth, builtHeight);
    resize(builtWidth, builtHeight);

    const QFont small = smallSystemFont();

    lEntries = new QTreeWidget(this);
    lEntries->setObjectName(QStringLiteral("lEntries"));
    lEntries->setColumnCount(2);
    lEntries->setHeaderLabels({QStringLiteral("Enabled"), QStringLiteral("Action")});
    lEntries->setRootIsDecorated(false);
    lEntries->setItemsExpandable(false);
    lEntries->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // The top-to-bottom order is what entries() returns, so dragging a row changes the order of
    // the commands.
    lEntries->setDragDropMode(QAbstractItemView::InternalMove);
    lEntries->setDefaultDropAction(Qt::MoveAction);
    lEntries->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                              QAbstractItemView::EditKeyPressed);
    lEntries->header()->setSectionsMovable(false);
    lEntries->header()->setSectionResizeMode(QHeaderView::Fixed);
    lEntries->header()->setStretchLastSection(true);
    lEntries->setGeometry(20, 52, 511, 254);

    Label1 = new QLabel(QStringLiteral("Name:"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Label1->setGeometry(20, 21, 41, 20);

    tTitle = new QLineEdit(this);
    tTitle->setObjectName(QStringLiteral("tTitle"));
    tTitle->setPlaceholderText(QStringLiteral("Name for Shell Run"));
    tTitle->setGeometry(73, 20, 458, 22);

    bOK = new QPushButton(QStringLiteral("OK"), this);
    bOK->setObjectName(QStringLiteral("bOK"));
    // Return in the name field presses OK; Cancel is not auto-default, so it does not take over
    // that role when it gets the focus.
    bOK->setDefault(true);
    bOK->setAutoDefault(true);

    bCancel = new QPushButton(QStringLiteral("Cancel"), this);
    bCancel->setObjectName(QStringLiteral("bCancel"));
    bCancel->setAutoDefault(false);

    bAdd = new QToolButton(this);
    bAdd->setObjectName(QStringLiteral("bAdd"));
    bAdd->setText(QStringLiteral("+"));
    bAdd->setFont(small);

    bDelete = new QToolButton(this);
    bDelete->setObjectName(QStringLiteral("bDelete"));
    bDelete->setText(QStringLiteral("-"));
    bDelete->setFont(small);
    bDelete->setEnabled(false);

    setTabOrder(lEntries, tTitle);
    setTabOrder(tTitle, bOK);
    setTabOrder(bOK, bCancel);
    setTabOrder(bCancel, bAdd);
    setTabOrder(bAdd, bDelete);

    connect(lEntries, &QTreeWidget::itemSelectionChanged, this, &wShellRunEditor::lEntries_Change);
    connect(bAdd, &QToolButton::clicked, this, &wShellRunEditor::bAdd_Action);
    connect(bDelete, &QToolButton::clicked, this, &wShellRunEditor::bDelete_Action);
    connect(bOK, &QPushButton::clicked, this, &wShellRunEditor::bOK_Action);
    connect(bCancel, &QPushButton::clicked, this, &wShellRunEditor::bCancel_Action);
}

// Starts from the places at the built size: controls at the right or bottom edge move by the
// growth, and the list and name field stretch. At a width of 700, dw is 100, so OK runs from x 600
// to 680 and keeps its margin of 20.
void wShellRunEditor::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    const int w = width();
    const int h = height();
    const int dw = w - builtWidth;
    const int dh = h - builtHeight;
    lEntries->setGeometry(20, 52, 511 + dw, 254 + dh);
    // The list's viewport is not laid out yet when the dialog first shows; its frame width is.
    lEntries->setColumnWidth(enabledColumn, (511 + dw - 2 * lEntries->frameWidth()) * 15 / 100);
    tTitle->setGeometry(73, 20, 458 + dw, 22);
    bOK->setGeometry(500 + dw, 318 + dh, 80, 20);
    bCancel->setGeometry(408 + dw, 318 + dh, 80, 20);
    bAdd->setGeometry(543 + dw, 52, 37, 22);
    bDelete->setGeometry(543 + dw, 88, 37, 22);
}

// Relies on bAdd_Action() appending at the end, since it then takes the last row as the new one.
void wShellRunEditor::addEntry(const QString& command, bool enabled) {
    bAdd_Action();
    QTreeWidgetItem* row = lEntries->topLevelItem(lEntries->topLevelItemCount() - 1);
    row->setCheckState(enabledColumn, enabled ? Qt::Checked : Qt::Unchecked);
    row->setText(actionColumn, command);
}

void wShellRunEditor::bAdd_Action() {
    auto* row = new QTreeWidgetItem;
    // A row is dragged whole; dropping onto a row must not make it a child.
    row->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsEditable |
                  Qt::ItemIsDragEnabled | Qt::ItemNeverHasChildren);
    row->setCheckState(enabledColumn, Qt::Checked);
    lEntries->addTopLevelItem(row);
}

// Runs from the last row up, because taking a row out shifts the ones below it: with rows 1 and 2
// selected, an upward count would remove 1 and skip the old 2. takeTopLevelItem() hands over
// ownership, so the row is deleted here.
void wShellRunEditor::bDelete_Action() {
    for (int index = lEntries->topLevelItemCount() - 1; index >= 0; --index) {
        QTreeWidgetItem* row = lEntries->topLevelItem(index);
        if (row->isSelected())
            delete lEntries->takeTopLevelItem(index);
    }
}

void wShellRunEditor::lEntries_Change() {
    bDelete->setEnabled(!lEntries->selectedItems().isEmpty());
}

void wShellRunEditor::commitOpenEdit() {
    // Moving the current item away closes an open cell editor and writes its text into the cell.
    lEntries->setCurrentItem(nullptr);
}

// Not const, because closing the open editor changes the current item. Without that step the text
// being typed would be missing from the result.
QList<ShellRunEntry> wShellRunEditor::entries() {
    commitOpenEdit();
    QList<ShellRunEntry> rows;
    for (int index = 0; index < lEntries->topLevelItemCount(); ++index) {
        const QTreeWidgetItem* row = lEntries->topLevelItem(index);
        rows.append({row->text(actionColumn), row->checkState(enabledColumn) == Qt::Checked});
    }
    return rows;
}

// Each failed check returns before accept(), so the dialog stays open with the rows intact.
void wShellRunEditor::bOK_Action() {
    if (tTitle->text().isEmpty()) {
        UserMessage::show(QStringLiteral("Shell Run Editor Error: Name field is empty.\n\n"
                                         "Please, introduce the text you want to use to identify this Shell Run."),
                          this);
        return;
    }
    // The stored form has no escape, so such an action would come back split into several commands.
    const qsizetype unstorable = ShellRunFormat::firstUnstorableEntry(entries());
    if (unstorable >= 0) {
        UserMessage::show(QStringLiteral("Shell Run Editor Error: The action in row %1 cannot be stored.\n\n"
                                         "An action must not contain \"%2\" or \"%3\".")
                              .arg(unstorable + 1)
                              .arg(ShellRunFormat::itemSeparator, ShellRunFormat::valueSeparator),
                          this);
        return;
    }
    accept();
}

void wShellRunEditor::bCancel_Action() {
    reject();
}

// Cancel and Escape both arrive here. The flag is set before the base class ends the modal loop,
// so the caller finds it set when exec() returns.
void wShellRunEditor::reject() {
    canceled = true;
    QDialog::reject();
}
