#pragma once

#include "datasource.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

class QToolButton;

namespace db {
class DataSource;
class Dataset;
} // namespace db

// A record navigator with captioned buttons bound to a data source: "最初", "一つ前", "一つ後", "最後",
// "新規", "削除", "編集", "登録", "ｷｬﾝｾﾙ" and, where a window shows it, "更新". The buttons are enabled as
// the dataset allows; "削除" asks "ﾚｺｰﾄﾞを削除してもよいですか？" first (unless switched off). The window
// may refuse a button before it acts (setBeforeAction) and hears every button that acted (clicked).
// The buttons never take the keyboard focus, so the control being edited keeps it.
class DBNavigator : public QWidget {
    Q_OBJECT
public:
    enum Button { First, Prior, Next, Last, Insert, Delete, Edit, Post, Cancel, Refresh };
    Q_ENUM(Button)

    // Returns false (or throws Abort) to abandon the button's action.
    using BeforeAction = std::function<bool(Button button)>;

    explicit DBNavigator(QWidget *parent = nullptr);

    void setDataSource(db::DataSource *source);
    db::DataSource *dataSource() const { return m_source; }

    void setVisibleButtons(const QList<Button> &buttons);
    // Hints of the buttons in the order First ... Refresh, "short|long" like every hint.
    void setHints(const QStringList &hints);
    void setConfirmDelete(bool confirm) { m_confirmDelete = confirm; }
    void setBeforeAction(BeforeAction handler) { m_beforeAction = std::move(handler); }

    QToolButton *button(Button button) const { return m_buttons.at(button); }
    static QString caption(Button button);

    // Runs the button as a click does (disabled buttons do nothing).
    void click(Button button);

Q_SIGNALS:
    void clicked(DBNavigator::Button button);

private:
    void act(Button button);
    void updateButtons();

    QList<QToolButton *> m_buttons;
    QPointer<db::DataSource> m_source;
    QList<QMetaObject::Connection> m_connections;
    BeforeAction m_beforeAction;
    bool m_confirmDelete = true;
};
