/*
 * Runs one counting query on a worker thread over its own connection, which m_openConnection opens
 * at the first run and which is kept until destruction. start waits for any earlier run, then
 * launches a new one. take waits and hands over the result only when sql and params match the last
 * start, clearing them so a second take gets nothing.
 */
#include "backgroundcount_p.h"

#include "sqlite_p.h"

#include <system_error>

namespace db::detail {

BackgroundCount::BackgroundCount(std::function<sqlite3 *()> openConnection, std::function<void()> done)
    : m_openConnection(std::move(openConnection)), m_done(std::move(done))
{
}

BackgroundCount::~BackgroundCount()
{
    // The worker is joined before the connection it uses is closed.
    wait();
    if (m_connection)
        sqlite3_close_v2(m_connection);
}

void BackgroundCount::start(const QString &sql, const QVariantMap &params)
{
    wait();
    m_sql = sql;
    m_params = params;
    m_result.reset();
    m_running = true;
    try {
        m_thread = std::thread([this] { run(); });
    } catch (const std::system_error &) {
        // No thread to spare: there is no count, and the caller counts itself.
        m_running = false;
        m_sql.clear();
    }
}

std::optional<qint64> BackgroundCount::take(const QString &sql, const QVariantMap &params)
{
    wait();
    // On a mismatch the stored query stays, so a later take with the same query still gets its
    // result.
    if (m_sql.isEmpty() || sql != m_sql || params != m_params)
        return std::nullopt;
    m_sql.clear();
    m_params.clear();
    return std::exchange(m_result, std::nullopt);
}

void BackgroundCount::wait()
{
    if (m_thread.joinable())
        m_thread.join();
}

void BackgroundCount::run()
{
    try {
        if (!m_connection)
            m_connection = m_openConnection();
        if (!m_connection)
            return;
        Statement counter(m_connection, m_sql);
        counter.bindNamed(m_params);
        if (counter.step())
            m_result = counter.int64(0);
    } catch (...) {
        // Nothing counted: the caller counts on its own connection and reports what goes wrong there.
    }
    // done is called on the worker thread after each run, whether or not a count came, and its
    // exceptions are swallowed.
    m_running = false;
    try {
        if (m_done)
            m_done();
    } catch (...) {
    }
}

} // namespace db::detail
