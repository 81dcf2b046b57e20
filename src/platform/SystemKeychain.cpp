#include "platform/SystemKeychain.h"

#include <QEventLoop>
#include <QTimer>
#include <memory>
#include <qt6keychain/keychain.h>

namespace {

// qtkeychain needs an account name; the item has none of its own, so it repeats the service.
const QString accountName = QStringLiteral("Verbatix");

// Runs the job to its end in a local event loop. False when the keychain did not answer in time;
// the job then deletes itself whenever it finishes, since its backend may still call it.
template <typename Job> bool runJob(std::unique_ptr<Job>& job, int timeout) {
    job->setAutoDelete(false);
    job->setKey(accountName);
    bool finished = false;
    QEventLoop loop;
    QObject::connect(job.get(), &QKeychain::Job::finished, &loop, [&finished, &loop] {
        finished = true;
        loop.quit();
    });
    QTimer::singleShot(timeout, &loop, &QEventLoop::quit);
    job->start();
    if (!finished)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (!finished) {
        QObject::disconnect(job.get(), nullptr, &loop, nullptr);
        job->setAutoDelete(true);
        job.release();
    }
    return finished;
}

Keychain::Result resultOf(const QKeychain::Job& job, bool missingIsDone) {
    switch (job.error()) {
    case QKeychain::NoError:
        return {};
    case QKeychain::EntryNotFound:
        if (missingIsDone)
            return {};
        break;
    case QKeychain::NoBackendAvailable:
    case QKeychain::OtherError: // also what a missing session bus or keyring collection gives
        return {Keychain::Outcome::Unavailable, job.errorString()};
    default:
        break;
    }
    return {Keychain::Outcome::Failed, job.errorString()};
}

Keychain::Result timedOut() {
    return {Keychain::Outcome::Failed, QStringLiteral("The keychain did not answer")};
}

} // namespace

SecretKey SystemKeychain::readPassword() {
    auto job = std::make_unique<QKeychain::ReadPasswordJob>(serviceName);
    if (!runJob(job, m_timeout) || job->error() != QKeychain::NoError)
        return {};
    const QByteArray bytes = job->binaryData();
    return SecretKey(bytes.constData(), int(bytes.size()));
}

Keychain::Result SystemKeychain::writePassword(const SecretKey& password) {
    auto job = std::make_unique<QKeychain::WritePasswordJob>(serviceName);
    job->setTextData(QString::fromUtf8(password.data(), password.size()));
    if (!runJob(job, m_timeout))
        return timedOut();
    return resultOf(*job, false);
}

Keychain::Result SystemKeychain::deletePassword() {
    auto job = std::make_unique<QKeychain::DeletePasswordJob>(serviceName);
    if (!runJob(job, m_timeout))
        return timedOut();
    return resultOf(*job, true);
}
