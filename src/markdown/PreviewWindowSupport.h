#pragma once

#include <QString>

class QWidget;
class SnippetsDatabase;

// What the preview windows need of the rest of the program: the library that keeps their frames and
// the folder of the pages they show.
namespace PreviewWindowSupport {

// The open library; the application sets it when it opens one. Without one, frames are not kept.
SnippetsDatabase* preferenceStore();
void setPreferenceStore(SnippetsDatabase* store);

// Open step of a window that remembers its frame under key: a stored frame is applied (and brought onto
// a screen if it lies off every one); without one, the current frame is stored at once.
void restoreFrame(QWidget* window, const QString& key);
void storeFrame(const QWidget* window, const QString& key);

// A page of the resource folder: "resources" in the parent of the program's folder, else the installed
// or source copy.
QString resourcePage(const QString& name);

} // namespace PreviewWindowSupport
