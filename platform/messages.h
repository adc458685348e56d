#pragma once

#include <QString>

// The one message service: every message box, question, beep and the hourglass cursor of the program
// and its modules go through it. Tests install a scripted double (tests/support) instead of the real one.
namespace msg {

enum class Kind { Information, Warning, Error, Confirmation };
enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel };
enum class Answer { Ok, Cancel, Yes, No };
enum class Beep { Default, Information, Warning, Error, Question };

class Service {
public:
    virtual ~Service() = default;
    // Shows a modal message box; the caption defaults to the application's title.
    virtual Answer show(Kind kind, const QString &text, Buttons buttons, const QString &caption) = 0;
    virtual void beep(Beep sound) = 0;
    // Hourglass cursor: calls nest; the cursor is back to normal when every push is popped.
    virtual void pushBusy() = 0;
    virtual void popBusy() = 0;
};

// The service in use: the one a test installed, else the default. The default is the message-box service
// of the user-interface part (platform/ui) wherever that library is linked, else a service that only logs.
Service &service();
// Installs a service (not owned) or, with nullptr, the default again.
void install(Service *service);
// Sets the default service (not owned); the user-interface part calls it when it is loaded.
void setDefaultService(Service *service);

// The caption of boxes shown without one: the program's title. Set once at start.
void setDefaultCaption(const QString &caption);
QString defaultCaption();

// Shortcuts for the common forms.
void info(const QString &text, const QString &caption = {});
void warning(const QString &text, const QString &caption = {});
void error(const QString &text, const QString &caption = {});
Answer ask(const QString &text, Buttons buttons = Buttons::YesNo, const QString &caption = {});
Answer show(Kind kind, const QString &text, Buttons buttons, const QString &caption = {});
void beep(Beep sound = Beep::Default);

// The hourglass for the lifetime of the object.
class BusyCursor {
public:
    BusyCursor() { service().pushBusy(); }
    ~BusyCursor() { service().popBusy(); }
    BusyCursor(const BusyCursor &) = delete;
    BusyCursor &operator=(const BusyCursor &) = delete;
};

} // namespace msg
