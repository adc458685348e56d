/*
 * Keeps one instance running by pairing a lock file with a local socket of the same base name in
 * one folder. acquire() either takes the lock and starts a server that turns each incoming
 * connection into activationRequested, or, when a live process holds the lock, connects to that
 * process's socket to wake it and returns false. The destructor closes the server and releases the
 * lock, in that order.
 */
#include "singleinstance.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

namespace {

// An explicit folder wins; otherwise the user's runtime location, or the temporary folder when the
// platform reports none.
QString runtimeFolder(const QString &folder)
{
    if (!folder.isEmpty())
        return folder;
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return runtime.isEmpty() ? QDir::tempPath() : runtime;
}

} // namespace

SingleInstance::SingleInstance(const QString &markerName, const QString &folder)
    : m_folder(runtimeFolder(folder))
    , m_name(markerName)
    , m_lock(QDir(m_folder).filePath(markerName + QStringLiteral(".lock")))
{
    // Only a marker whose owner process is gone counts as stale; a long-running instance keeps its
    // marker however old it is.
    m_lock.setStaleLockTime(0);
}

SingleInstance::~SingleInstance()
{
    if (m_server)
        m_server->close();
    m_lock.unlock();
}

QString SingleInstance::markerPath() const
{
    return QDir(m_folder).filePath(m_name + QStringLiteral(".lock"));
}

QString SingleInstance::socketPath() const
{
    return QDir(m_folder).filePath(m_name + QStringLiteral(".socket"));
}

bool SingleInstance::acquire()
{
    QDir().mkpath(m_folder);
    // tryLock(0) returns at once. LockFailedError means another live process holds the marker and
    // gets woken; any other error (permissions, unwritable folder) only sets m_failed, and nobody
    // is notified.
    if (!m_lock.tryLock(0)) {
        if (m_lock.error() == QLockFile::LockFailedError) {
            notifyRunningInstance();
        } else {
            m_failed = true;
        }
        return false;
    }
    // We hold the marker, so any socket file left is an abandoned one.
    QLocalServer::removeServer(socketPath());
    m_server = std::make_unique<QLocalServer>();
    // UserAccessOption restricts the socket to the current user.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server.get(), &QLocalServer::newConnection, this, [this] {
        // Drains every pending connection: the connection itself is the request and its bytes are
        // never read; each socket deletes itself once disconnected.
        while (QLocalSocket *socket = m_server->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            socket->disconnectFromServer();
            Q_EMIT activationRequested();
        }
    });
    m_server->listen(socketPath());
    return true;
}

void SingleInstance::notifyRunningInstance() const
{
    QLocalSocket socket;
    socket.connectToServer(socketPath());
    // Waits up to two seconds to connect; when the running instance does not answer, nothing more
    // is done and acquire still returns false.
    if (socket.waitForConnected(2000)) {
        socket.write("activate\n");
        socket.waitForBytesWritten(1000);
        socket.disconnectFromServer();
    }
}
