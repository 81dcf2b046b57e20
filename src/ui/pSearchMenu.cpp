/*
 * Passes the parent on; the owner fills the list.
 */
#include "ui/pSearchMenu.h"

pSearchMenu::pSearchMenu(QWidget* parent) : QComboBox(parent) {}
