#pragma once

#include "expansion/PlaceholderPrompter.h"

// Asks for placeholder values with the "Expansion Text" dialog: one dialog per expansion, shown modally
// and closed once its answer has been read.
class PlaceholderDialogPrompter : public PlaceholderPrompter {
public:
    PlaceholderDialogPrompter();
    PlaceholderAnswer ask(const QString& sample, const QMap<QString, QString>& sourceData) override;
};
