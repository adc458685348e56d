#include "displayerrors.h"

#include "errors.h"
#include "messages.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTimer>

namespace {

// The texts reported by any owner and not yet forgotten by a rearm(): several controls and a grid that
// fail on the same value report it once between them.
QSet<QString> &reportedTexts()
{
    static QSet<QString> texts;
    return texts;
}

// The texts waiting to be shown once the event loop runs again.
QStringList &pendingReports()
{
    static QStringList texts;
    return texts;
}

void showPendingReports()
{
    const QStringList texts = std::exchange(pendingReports(), {});
    for (const QString &text : texts)
        msg::error(text);
}

void queueReport(const QString &text)
{
    QStringList &pending = pendingReports();
    if (pending.contains(text))
        return;
    pending.append(text);
    if (pending.size() == 1) {
        if (QCoreApplication::instance())
            QTimer::singleShot(0, QCoreApplication::instance(), showPendingReports);
        else
            showPendingReports();
    }
}

} // namespace

QString DisplayErrors::placeholder()
{
    return QStringLiteral("(読込ｴﾗｰ)");
}

QString DisplayErrors::text(const std::function<QString()> &read, const std::function<QString()> &fallback)
{
    try {
        return read();
    } catch (...) {
        failed();
    }
    if (fallback) {
        try {
            return fallback();
        } catch (...) {
            failed();
        }
    }
    return placeholder();
}

bool DisplayErrors::run(const std::function<void()> &work)
{
    try {
        work();
        return true;
    } catch (...) {
        failed();
    }
    return false;
}

// Called inside a catch handler: reports the exception in flight, unless this owner already did.
void DisplayErrors::failed()
{
    QString text;
    try {
        throw;
    } catch (const Abort &) {
        return;
    } catch (const AppError &e) {
        text = e.message();
    } catch (const std::exception &e) {
        text = QString::fromUtf8(e.what());
    } catch (...) {
        text = QStringLiteral("予期しないエラーが発生しました。");
    }
    if (m_reported.contains(text))
        return;
    m_reported.insert(text);
    if (reportedTexts().contains(text))
        return;
    reportedTexts().insert(text);
    queueReport(text);
}

void DisplayErrors::rearm()
{
    for (const QString &text : std::as_const(m_reported))
        reportedTexts().remove(text);
    m_reported.clear();
}

DisplayErrors::~DisplayErrors()
{
    rearm();
}
