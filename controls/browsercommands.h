#pragma once

#include "gridsearch.h"

#include <QObject>
#include <QString>

#include <functional>

class DBGrid;
class QAction;
class QKeyEvent;
class QWidget;
class RecordFormKit;

namespace db {
class Dataset;
}

// The commands the record browsers share on their menus, pop-up menu and keys, wired in one place:
// the keys shown beside the menu items (the browser's key table handles them), the Record menu's moves
// by one, by a screenful and to either end, search with find next, the filter on the current cell and the field filter
// with the states of their menu items, and the shared keys F1, Ctrl+D, Ctrl+Z and F3.
//
//   m_commands = new BrowserCommands(this, m_kit, items, [this] { return workingDataset(); },
//                                    [this] { return currentGrid(); });
//   if (m_commands->handleKey(event, helpContext, [this] { CopyPreviousValue(); })) return true;
class BrowserCommands : public QObject {
    Q_OBJECT
public:
    struct Items {
        QAction *search, *popSearch, *findNext, *popFindNext;
        QAction *filter, *popFilter, *fieldFilter, *popFieldFilter;
        QAction *prior, *next, *priorSet, *nextSet, *first, *last;
        QAction *popCopy;
        QAction *edit = nullptr; // shows F9 when given
        // The captions of the two filter items while nothing is filtered.
        QString filterText, popFilterText;
    };

    BrowserCommands(QWidget *form, RecordFormKit *kit, Items items, std::function<db::Dataset *()> working,
                    std::function<DBGrid *()> grid);

    // A column filtered on another field, and where the field and value filtered on are remembered.
    void setFilterRedirect(gridsearch::FieldRedirect redirect, QString *field = nullptr, QString *value = nullptr);
    // Runs after either filter command (the browser's count or position).
    void setAfterFilter(std::function<void()> afterFilter) { m_afterFilter = std::move(afterFilter); }

    // F1 (help at the context), Ctrl+D (copy), Ctrl+Z (search) and F3 (while find next is enabled).
    bool handleKey(QKeyEvent *event, int helpContext, const std::function<void()> &copy);

    // The Record menu's moves on the working dataset: F11 / F12 with the modifiers of the keys.
    void moveRecord(int key, Qt::KeyboardModifiers modifiers);
    void search();
    void findNext();
    void toggleFilter();
    void fieldFilter();

    void setFindNextEnabled(bool enabled);
    bool findNextEnabled() const;
    // Checked items reading "ﾌｨﾙﾀ解除(&F)" and the field filter disabled, or the unfiltered state.
    void setFilterItems(bool filtered);

    // A key that types a character (Backspace included, Enter not).
    static bool isTypedCharacter(const QKeyEvent *event);
    static bool within(const QWidget *widget, const QWidget *container);

private:
    QWidget *m_form;
    RecordFormKit *m_kit;
    Items m_items;
    std::function<db::Dataset *()> m_working;
    std::function<DBGrid *()> m_grid;
    gridsearch::FieldRedirect m_redirect;
    QString *m_filterField = nullptr;
    QString *m_filterValue = nullptr;
    std::function<void()> m_afterFilter;
};
