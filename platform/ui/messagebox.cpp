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
        QMessageBox box(iconFor(kind), caption.isEmpty() ? defaultCaption() : caption,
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

// Every program or module that links the user-interface part shows real message boxes: the service is
// made the default as soon as this library is loaded.
const bool g_installed = [] {
    static WidgetService s;
    setDefaultService(&s);
    return true;
}();

} // namespace
} // namespace msg
