/*
 * A row of tool buttons that moves through and changes the dataset of a data source. The
 * constructor makes one button per Button value from First to Refresh, and each button's click
 * goes through click(), which ignores disabled buttons, runs act() inside runGuarded and then
 * refreshes the enabled states. updateButtons() recomputes those states from the dataset whenever
 * the source reports a state, data, scroll, dataset or record change. act() lets an optional
 * before-action callback veto the step, asks before deleting when confirmation is on, and emits
 * clicked() only after the step ran.
 */
#include "dbnavigator.h"

#include "commandguard.h"
#include "errors.h"
#include "hintdisplay.h"
#include "messages.h"

#include "datasource.h"

#include <QHBoxLayout>
#include <QToolButton>

QString DBNavigator::caption(Button button)
{
    // Indexed by the Button value, so the order must match the enum from First to Refresh.
    static const char *const captions[] = {"最初", "一つ前", "一つ後", "最後", "新規",
                                           "削除", "編集",   "登録",   "ｷｬﾝｾﾙ", "更新"};
    return QString::fromUtf8(captions[button]);
}

DBNavigator::DBNavigator(QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    for (int b = First; b <= Refresh; ++b) {
        auto *toolButton = new QToolButton(this);
        toolButton->setText(caption(Button(b)));
        toolButton->setObjectName(QStringLiteral("NavButton%1").arg(b));
        toolButton->setFocusPolicy(Qt::NoFocus);
        toolButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
        // Every button gets the same minimum width: one caption's advance plus 16 pixels.
        toolButton->setMinimumWidth(toolButton->fontMetrics().horizontalAdvance(QStringLiteral("ｷｬﾝｾﾙ")) + 16);
        toolButton->setAutoRaise(false);
        // b is captured by value so each lambda clicks its own button.
        connect(toolButton, &QToolButton::clicked, this, [this, b] { click(Button(b)); });
        layout->addWidget(toolButton);
        m_buttons.append(toolButton);
    }
    // Refresh starts hidden; setVisibleButtons() can show it.
    m_buttons[Refresh]->hide();
    layout->addStretch(1);
    updateButtons();
}

void DBNavigator::setDataSource(db::DataSource *source)
{
    // Dropping the old connections stops an earlier source from updating the buttons.
    for (const auto &connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
    m_source = source;
    if (m_source) {
        for (auto signal : {&db::DataSource::stateChanged, &db::DataSource::dataChanged, &db::DataSource::scrolled,
                            &db::DataSource::datasetChanged})
            m_connections.append(connect(m_source, signal, this, &DBNavigator::updateButtons));
        m_connections.append(connect(m_source, &db::DataSource::recordChanged, this, &DBNavigator::updateButtons));
    }
    // With no source or a closed dataset, active is false and every button ends up disabled.
    updateButtons();
}

void DBNavigator::setVisibleButtons(const QList<Button> &buttons)
{
    for (int b = First; b <= Refresh; ++b)
        m_buttons[b]->setVisible(buttons.contains(Button(b)));
}

void DBNavigator::setHints(const QStringList &hints)
{
    // Hints go to buttons in enum order; extra hints are ignored and buttons without one keep
    // theirs.
    for (int b = First; b <= Refresh && b < hints.size(); ++b)
        HintDisplay::setHint(m_buttons[b], hints.at(b), true);
}

void DBNavigator::updateButtons()
{
    const db::Dataset *ds = m_source ? m_source->dataset() : nullptr;
    const bool active = ds && ds->isOpen();
    const bool editing = active && ds->isEditing();
    const bool canModify = active && ds->canModify();
    const int recNo = active ? ds->recNo() : 0;
    // Whether a record follows the current one needs the records counted only as far as it.
    const int count = active ? ds->recordCountUpTo(recNo + 1) : 0;
    // While editing, all four move buttons stay enabled; otherwise recNo 1 of 3 disables First and
    // Prior and leaves Next and Last enabled.
    const bool up = active && !editing ? recNo > 1 : editing;
    const bool down = active && !editing ? recNo < count : editing;
    m_buttons[First]->setEnabled(up);
    m_buttons[Prior]->setEnabled(up);
    m_buttons[Next]->setEnabled(down);
    m_buttons[Last]->setEnabled(down);
    m_buttons[Insert]->setEnabled(canModify);
    // Delete also needs at least one record.
    m_buttons[Delete]->setEnabled(canModify && count > 0);
    m_buttons[Edit]->setEnabled(canModify && !editing);
    m_buttons[Post]->setEnabled(canModify && editing);
    m_buttons[Cancel]->setEnabled(canModify && editing);
    m_buttons[Refresh]->setEnabled(active);
}

void DBNavigator::click(Button button)
{
    // A click reaching here while the button is disabled does nothing.
    if (!m_buttons[button]->isEnabled())
        return;
    runGuarded([this, button] { act(button); });
    updateButtons();
}

void DBNavigator::act(Button button)
{
    db::Dataset *ds = m_source ? m_source->dataset() : nullptr;
    if (!ds)
        return;
    // A false answer skips the action and the clicked() signal.
    if (m_beforeAction && !m_beforeAction(button))
        return;
    switch (button) {
    case First: ds->first(); break;
    case Prior: ds->prior(); break;
    case Next: ds->next(); break;
    case Last: ds->last(); break;
    case Insert: ds->insert(); break;
    case Delete:
        // Declining returns before the delete and before clicked() is emitted.
        if (m_confirmDelete
            && msg::ask(QStringLiteral("ﾚｺｰﾄﾞを削除してもよいですか？"), msg::Buttons::OkCancel) != msg::Answer::Ok)
            return;
        ds->deleteRecord();
        break;
    case Edit: ds->edit(); break;
    case Post: ds->post(); break;
    case Cancel: ds->cancel(); break;
    case Refresh: ds->refresh(); break;
    }
    Q_EMIT clicked(button);
}
