#include "messages.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>

namespace msg {
namespace {

QMessageBox::Icon iconFor(Kind kind)
{
    switch (kind) {
    case Kind::Information: return QMessageBox::Information;
    case Kind::Warning: return QMessageBox::Warning;
    case Kind::Error: return QMessageBox::Critical;
    case Kind::Confirmation: return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

// Message boxes with Japanese button captions: はい(&Y) / いいえ(&N) / ｷｬﾝｾﾙ / OK.
class WidgetService final : public Service {
public:
    Answer show(Kind kind, const QString &text, Buttons buttons, const QString &caption) override
    {
        // No parent: a window that closes or frees itself while the box is open (a splash window, a
        // module's form) must not take the box with it. Application-modal keeps every window blocked.
        QMessageBox box(iconFor(kind), caption.isEmpty() ? QGuiApplication::applicationDisplayName() : caption,
                        text, QMessageBox::NoButton, nullptr);
        box.setWindowModality(Qt::ApplicationModal);
        QAbstractButton *ok = nullptr, *cancel = nullptr, *yes = nullptr, *no = nullptr;
        switch (buttons) {
        case Buttons::Ok:
            ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
            break;
        case Buttons::OkCancel:
            ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
            cancel = box.addButton(QStringLiteral("ｷｬﾝｾﾙ"), QMessageBox::RejectRole);
            break;
        case Buttons::YesNo:
            yes = box.addButton(QStringLiteral("はい(&Y)"), QMessageBox::YesRole);
            no = box.addButton(QStringLiteral("いいえ(&N)"), QMessageBox::NoRole);
            break;
        case Buttons::YesNoCancel:
            yes = box.addButton(QStringLiteral("はい(&Y)"), QMessageBox::YesRole);
            no = box.addButton(QStringLiteral("いいえ(&N)"), QMessageBox::NoRole);
            cancel = box.addButton(QStringLiteral("ｷｬﾝｾﾙ"), QMessageBox::RejectRole);
            break;
        }
        if (cancel)
            box.setEscapeButton(cancel);
        // Questions show the normal cursor even while a long command holds the hourglass.
        const bool busy = QGuiApplication::overrideCursor() != nullptr;
        if (busy)
            QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
        box.exec();
        if (busy)
            QGuiApplication::restoreOverrideCursor();
        QAbstractButton *clicked = box.clickedButton();
        if (clicked == yes)
            return Answer::Yes;
        if (clicked == no)
            return Answer::No;
        if (clicked == ok)
            return Answer::Ok;
        if (buttons == Buttons::Ok)
            return Answer::Ok;
        return buttons == Buttons::YesNo ? Answer::No : Answer::Cancel;
    }

    void beep(Beep) override { QApplication::beep(); }

    void pushBusy() override { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    void popBusy() override { QGuiApplication::restoreOverrideCursor(); }
};

WidgetService &widgetService()
{
    static WidgetService s;
    return s;
}

Service *g_service = nullptr;

} // namespace

Service &service()
{
    return g_service ? *g_service : widgetService();
}

void install(Service *s)
{
    g_service = s;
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
