/*
 * Builds a new EngineWebView under the given parent for each call.
 */
#include "markdown/WebEnginePlugin.h"

#include "markdown/EngineWebView.h"

QWidget* WebEnginePlugin::createView(QWidget* parent) {
    return new EngineWebView(parent);
}
