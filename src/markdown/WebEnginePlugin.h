#pragma once

#include "markdown/WebEngineModule.h"

#include <QObject>

// The root object of the web engine module.
class WebEnginePlugin : public QObject, public WebEngineModule {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID WebEngineModule_iid)
    Q_INTERFACES(WebEngineModule)
public:
    QWidget* createView(QWidget* parent) override;
};
