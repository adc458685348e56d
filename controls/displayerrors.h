#pragma once

#include <QSet>
#include <QString>

#include <functional>

// Reading values for display where no exception may escape: painting a grid's cells, refreshing a
// data-aware control after its record moved. A value that cannot be read (an I/O error on a removed
// drive) or shown (a stored text that its field's format does not read) gives a fallback text instead,
// and the error is reported through the message service once until its owner calls rearm(); several
// owners that fail with the same text report it once between them.
//
// The report waits until control is back in the event loop, because a message box opened inside
// painting would run a nested event loop there; reports of the same text from several owners in one
// turn show one message.
class DisplayErrors {
public:
    DisplayErrors() = default;
    ~DisplayErrors();
    DisplayErrors(const DisplayErrors &) = delete;
    DisplayErrors &operator=(const DisplayErrors &) = delete;

    // The text shown for a value that cannot be read at all.
    static QString placeholder();

    // read(); when it throws, fallback() (typically the stored text without its format), or the
    // placeholder when there is no fallback or it throws too.
    QString text(const std::function<QString()> &read, const std::function<QString()> &fallback = {});
    // The same without wrapping the two in std::function (a grid reads every cell it paints so).
    template <typename Read, typename Fallback>
    QString textOr(Read &&read, Fallback &&fallback)
    {
        try {
            return read();
        } catch (...) {
            failed();
        }
        try {
            return fallback();
        } catch (...) {
            failed();
        }
        return placeholder();
    }
    // Runs work; when it throws, reports the error and returns false.
    bool run(const std::function<void()> &work);
    // Failures are reported again from now on (the owner shows another dataset, or its dataset was
    // closed).
    void rearm();

private:
    void failed();
    QSet<QString> m_reported;
};
