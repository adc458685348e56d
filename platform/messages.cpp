/*
 * Routes every message call to one Service: the one set with install(), else the default, which
 * starts as a logging service and can be replaced with setDefaultService(). The free functions
 * info, warning, error and ask only fix the kind and buttons and pass on to show(). The default
 * caption is only stored here, and show() passes an empty caption on unchanged.
 */
#include "messages.h"

#include <QtGlobal>

namespace msg {
namespace {

// Without the user-interface part (a command-line tool, a test of the engine) nobody can answer: the
// text goes to the log and every question is answered with its "stop" button.
class LogService final : public Service {
public:
    Answer show(Kind, const QString &text, Buttons buttons, const QString &) override
    {
        qWarning("%s", qUtf8Printable(text));
        switch (buttons) {
        case Buttons::Ok: return Answer::Ok;
        case Buttons::YesNo: return Answer::No;
        case Buttons::OkCancel:
        case Buttons::YesNoCancel: return Answer::Cancel;
        }
        // Reached only by a Buttons value outside the four cases.
        return Answer::Cancel;
    }
    void beep(Beep) override {}
    void pushBusy() override {}
    void popBusy() override {}
};

// A function-local static pointer, so setDefaultService can redirect it while service() still
// starts from the logging service.
Service *&defaultService()
{
    static LogService log;
    static Service *s = &log;
    return s;
}

Service *g_service = nullptr;

} // namespace

Service &service()
{
    return g_service ? *g_service : *defaultService();
}

void install(Service *s)
{
    g_service = s;
}

// A function-local static, built on first use and empty until setDefaultCaption is called.
static QString &captionText()
{
    static QString text;
    return text;
}

void setDefaultCaption(const QString &text)
{
    captionText() = text;
}

QString defaultCaption()
{
    return captionText();
}

void setDefaultService(Service *s)
{
    defaultService() = s;
}

Answer show(Kind kind, const QString &text, Buttons buttons, const QString &caption)
{
    return service().show(kind, text, buttons, caption);
}

void info(const QString &text, const QString &caption)
{
    show(Kind::Information, text, Buttons::Ok, caption);
}

void warning(const QString &text, const QString &caption)
{
    show(Kind::Warning, text, Buttons::Ok, caption);
}

void error(const QString &text, const QString &caption)
{
    show(Kind::Error, text, Buttons::Ok, caption);
}

Answer ask(const QString &text, Buttons buttons, const QString &caption)
{
    return show(Kind::Confirmation, text, buttons, caption);
}

void beep(Beep sound)
{
    service().beep(sound);
}

} // namespace msg
