#pragma once

#include <QString>
#include <functional>

class QWidget;

// The program's modal message boxes. Tests install their own presenter, so nothing blocks.
namespace UserMessage {

using Presenter = std::function<void(const QString& text, QWidget* parent)>;

void show(const QString& text, QWidget* parent = nullptr);

// Replaces how messages are shown and answers the presenter that was in place; an empty presenter
// restores the modal message box.
Presenter setPresenter(Presenter presenter);

} // namespace UserMessage
