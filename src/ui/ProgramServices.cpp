/*
 * Keeps one pointer to the running program, which it doesn't own, and routes the static helpers
 * through it. The helpers may be called at any stage: without a program or an open library,
 * reading a preference gives an empty string and writing one does nothing.
 */
#include "ui/ProgramServices.h"

#include "store/SnippetsDatabase.h"
#include "ui/IdleLockTimer.h"

#include <QString>

namespace {

ProgramServices* s_services = nullptr;

} // namespace

ProgramServices* ProgramServices::instance() {
    return s_services;
}

void ProgramServices::setInstance(ProgramServices* services) {
    s_services = services;
}

SnippetsDatabase* ProgramServices::library() {
    return s_services ? s_services->currentLibrary() : nullptr;
}

QString ProgramServices::preference(const QString& key) {
    SnippetsDatabase* database = library();
    return database ? database->getPreferenceFor(key) : QString();
}

void ProgramServices::setPreference(const QString& key, const QString& value) {
    if (SnippetsDatabase* database = library())
        database->setPreferenceFor(key, value);
}

void ProgramServices::restartIdleTimer() {
    if (IdleLockTimer* timer = s_services ? s_services->idleLockTimer() : nullptr)
        timer->reset();
}
