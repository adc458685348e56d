#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;

// The rule that only one instance of the program runs. The marker is a lock file named after the
// program file in the user's runtime folder; a marker left behind by an instance that ended abnormally
// (its process is gone) is taken over. A running instance listens on a local socket beside the marker:
// a second start connects to it, which brings the running instance's window to the front, and ends.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    // folder: where the marker and the socket live; empty means the user's runtime folder.
    explicit SingleInstance(const QString &markerName, const QString &folder = {});
    ~SingleInstance() override;

    // True when this process now holds the marker; false when another instance holds it (that
    // instance has been asked to come to the front).
    bool acquire();

    // The marker could not be created for a reason other than another instance holding it.
    bool failed() const { return m_failed; }

    QString markerPath() const;
    QString socketPath() const;

Q_SIGNALS:
    // Another start asked this instance to come to the front.
    void activationRequested();

private:
    void notifyRunningInstance() const;

    QString m_folder;
    QString m_name;
    QLockFile m_lock;
    std::unique_ptr<QLocalServer> m_server;
    bool m_failed = false;
};
