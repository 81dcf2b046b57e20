/*
 * Builds a combo box that adds nothing to its base class here.
 */
#include "mainwindow/pSearchMenu.h"

pSearchMenu::pSearchMenu(QWidget* parent) : QComboBox(parent) {}
