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
// a screen if it lies off every one); without one, nothing is stored yet.
void restoreFrame(QWidget* window, const QString& key);
// Stores where the window is, once it is shown: a hidden window has not been placed by the window manager,
// which may still move it. Windows store on showing and after every move and resize.
void storeFrame(const QWidget* window, const QString& key);
// For a show event: the event comes before the window is mapped, so the frame is stored once control is back
// in the event loop, where the platform has placed it (a window manager's own placement comes as a move).
void storeFrameOnceShown(QWidget* window, const QString& key);

} // namespace PreviewWindowSupport
