/*
 * Holds two process-wide tables keyed by window, one of openers and one of closers, as
 * function-local statics so they exist before any caller first uses them. add fills or clears both
 * tables, open and close look an entry up and call a copy of it, and Registration ties an entry to
 * the lifetime of an object. A closer is kept only while the same window also has an opener.
 */
#include "windowregistry.h"

#include "messages.h"

#include <QHash>

namespace windows {

namespace {

QHash<Window, Opener> &openers()
{
    static QHash<Window, Opener> registered;
    return registered;
}

QHash<Window, Closer> &closers()
{
    static QHash<Window, Closer> registered;
    return registered;
}

} // namespace

QString caption(Window window)
{
    switch (window) {
    case Window::CustomerEntry: return QStringLiteral("顧客入力");
    case Window::CustomerBrowser: return QStringLiteral("顧客情報");
    case Window::CustomerSearch: return QStringLiteral("顧客検索");
    case Window::VehicleCard: return QStringLiteral("登録カード");
    case Window::Insurance: return QStringLiteral("自賠責保険");
    case Window::VehicleBrowser: return QStringLiteral("車籍情報");
    case Window::InterestFlags: return QStringLiteral("情報");
    case Window::Picture: return QStringLiteral("顧客画像");
    case Window::OwnerCard: return QStringLiteral("自社登録カード");
    case Window::TradingPartners: return QStringLiteral("取引先登録カード");
    case Window::AutomaticSettings: return QStringLiteral("自動処理設定項目");
    case Window::PredefinedSelection: return QStringLiteral("選択");
    case Window::FlagSelection: return QStringLiteral("情報選択");
    }
    // Reached only for a value outside the listed cases; the message then shows an empty name.
    return {};
}

void add(Window window, Opener opener, Closer closer)
{
    if (opener)
        openers().insert(window, std::move(opener));
    else
        openers().remove(window);
    // A closer is stored only together with an opener; passing an empty closer also removes one
    // added earlier.
    if (opener && closer)
        closers().insert(window, std::move(closer));
    else
        closers().remove(window);
}

bool has(Window window)
{
    return openers().contains(window);
}

bool open(Window window, const Request &request)
{
    const auto found = openers().constFind(window);
    if (found == openers().constEnd()) {
        msg::info(QStringLiteral("「%1」の画面は、このバージョンではまだ使用できません。").arg(caption(window)));
        return false;
    }
    // A copy: the window may replace its own registration while it is open.
    const Opener opener = *found;
    // The window's own result comes back unchanged, so a search that chose no customer yields
    // false.
    return opener(request);
}

void close(Window window, const Request &request)
{
    const auto found = closers().constFind(window);
    if (found == closers().constEnd())
        return;
    // A copy: closing may replace the window's registration.
    const Closer closer = *found;
    closer(request);
}

Registration::Registration(Window window, Opener opener, Closer closer)
    : m_window(window)
{
    add(window, std::move(opener), std::move(closer));
}

Registration::~Registration()
{
    // Clears both the opener and the closer of this window, whichever registration last put them
    // there.
    add(m_window, {});
}

} // namespace windows
