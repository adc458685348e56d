#pragma once

// Counting a view's rows in another thread, private to the engine.

#include <QString>
#include <QVariantMap>

#include <atomic>
#include <functional>
#include <optional>
#include <thread>

struct sqlite3;

namespace db::detail {

// Counts rows with one statement on a read-only connection of its own, in a thread of its own, while the
// caller goes on (a window being built while its table is counted). One count runs at a time. The
// connection is opened by the first count and kept until the counter is destroyed.
//
// The count is of the last state committed to the file when the count began: whoever takes it checks
// that the database was not changed since it was started. Every failure (the file busy, a statement this
// connection cannot prepare) only means there is no count: the caller counts on its own connection then,
// where an error reaches the user as usual.
class BackgroundCount {
public:
    // `openConnection` opens the connection (in the counting thread); nullptr when it cannot. `done` is
    // called in the counting thread as each count ends.
    BackgroundCount(std::function<sqlite3 *()> openConnection, std::function<void()> done);
    ~BackgroundCount(); // waits for a count under way, closes the connection
    BackgroundCount(const BackgroundCount &) = delete;
    BackgroundCount &operator=(const BackgroundCount &) = delete;

    // Starts counting: `sql` yields one number; `params` are bound by name. A count under way is waited
    // for first, and its result dropped.
    void start(const QString &sql, const QVariantMap &params);
    // The result of the count started last, when that was `sql` with `params`; waits for it. Taken once.
    std::optional<qint64> take(const QString &sql, const QVariantMap &params);
    // Waits for a count under way (its result stays to be taken).
    void wait();
    // Whether a count is under way: taking its result would wait.
    bool isRunning() const { return m_running.load(); }

private:
    void run();

    std::function<sqlite3 *()> m_openConnection;
    std::function<void()> m_done;
    std::atomic<bool> m_running{false};
    sqlite3 *m_connection = nullptr; // used by the counting thread only while it runs
    std::thread m_thread;
    QString m_sql;
    QVariantMap m_params;
    std::optional<qint64> m_result;
};

} // namespace db::detail
