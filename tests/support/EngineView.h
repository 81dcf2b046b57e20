#pragma once
// The web engine's own view inside a preview, for tests that ask the engine (its signals, scripts and title).
// A test program that includes this links Qt6::WebEngineWidgets.

#include "markdown/PreviewWebView.h"

#include <QWebEngineView>

inline QWebEngineView* engineView(const PreviewWebView* preview) {
    return preview->findChild<QWebEngineView*>();
}
