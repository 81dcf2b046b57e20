#pragma once

#include <QObject>

class QWidget;

// What the web engine module offers: its root object implements this.
class WebEngineModule {
public:
    virtual ~WebEngineModule() = default;

    // A new web view (a WebPageView), a child of parent.
    virtual QWidget* createView(QWidget* parent) = 0;
};

#define WebEngineModule_iid "org.verbatix.WebEngineModule/1"
Q_DECLARE_INTERFACE(WebEngineModule, WebEngineModule_iid)
