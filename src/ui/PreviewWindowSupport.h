#pragma once

#include <QString>

class QWidget;
class SnippetsDatabase;

// What the preview windows need of the rest of the program: the library that keeps their frames.
namespace PreviewWindowSupport {

// The application's open library, or the one a test set; without one, frames are not kept.
SnippetsDatabase* preferenceStore();
void setPreferenceStore(SnippetsDatabase* store);

// Open step of a window that remembers its frame under key: a stored frame is applied (and brought onto
// a screen if it lies off every one); without one, the current frame is stored at once.
void restoreFrame(QWidget* window, const QString& key);
void storeFrame(const QWidget* window, const QString& key);
// The window's frame as it is stored.
QString frameText(const QWidget* window);

} // namespace PreviewWindowSupport
