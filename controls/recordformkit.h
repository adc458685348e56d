#pragma once

#include "focusmanager.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QKeyEvent;
class QWidget;
class StatusBar;

namespace db {
class Dataset;
}

// The behaviour every record form shares, owned by the form as a helper object:
//   - Enter moves to the next control (its FocusManager);
//   - F9 toggles edit mode on the current table: edit (an empty table gets a new record), or run the
//     table's required-field check and post;
//   - record keys: F11 / F12 previous and next, with exactly Ctrl first and last, with exactly Shift
//     (forms that set a page size) a screenful; Page Up / Page Down previous and next where enabled;
//   - a character typed or Delete pressed outside edit mode beeps, shows the prompt in panel 0 and is
//     discarded;
//   - the save question "データを保存しますか？" when a form or page is left while a record is edited;
//   - the roles of the three status panels: 0 hints and prompts, 1 "編集", 2 the count or position.
//
//   m_kit = new RecordFormKit(this, ui->StatusBar1);
//   m_kit->setCurrentTable([this] { return RecordFormKit::Table{table, [this] { return checkRequired(); }}; });
//   if (!m_kit->settle(m_kit->currentTable())) return; // the user chose to stay
//
// The form's own keys run first (setKeyHandler); a key it consumes goes no further.
class RecordFormKit : public QObject {
    Q_OBJECT
public:
    struct Table {
        db::Dataset *dataset = nullptr;
        // The form's required-field check; false after its message, with the focus on the field.
        std::function<bool()> checkRequired;
        // Post only a record that was typed into; an untouched one is cancelled (a family row).
        bool postOnlyWhenModified = false;
    };

    RecordFormKit(QWidget *form, StatusBar *statusBar);

    FocusManager *focusManager() const { return m_focus; }
    QWidget *form() const { return m_form; }

    // The table the keys, F9 and the save question act on, asked at every use.
    void setCurrentTable(std::function<Table()> current) { m_current = std::move(current); }
    Table currentTable() const;
    // Keys the form handles before the kit's; true when consumed.
    void setKeyHandler(FocusManager::KeyHandler handler) { m_formKeys = std::move(handler); }
    // Shift+F11 / Shift+F12 move by this many records (the rows a grid shows); unset: like F11 / F12.
    void setPageSize(std::function<int()> pageSize) { m_pageSize = std::move(pageSize); }
    // Page Up and Page Down move to the previous and next record (the cards; off in grids).
    void setPageKeysMoveRecords(bool on) { m_pageKeys = on; }

    // --- status panels
    void showStatus(int panel, const QString &text);
    QString statusText(int panel) const;
    // Panel 1: "編集" or empty.
    void showEditing(bool editing);
    // Panel 2: "12ﾚｺｰﾄﾞ" / "12ﾚｺｰﾄﾞ中,第 3ﾚｺｰﾄﾞ".
    // A position whose records are still being counted in another thread follows when they are: the
    // window does not wait for it (another text written into the panel meanwhile stays).
    void showCount(const db::Dataset &dataset);
    void showPosition(const db::Dataset &dataset);
    // Beep and the not-in-edit-mode prompt in panel 0.
    void refuseNotEditing();

    // --- edit mode
    // F9: starts editing the current table, or saves it.
    void toggleEditMode();
    // Runs the table's required-field check and posts (a row posted only when modified is cancelled when
    // nothing was typed into it); false when the check failed. Errors of the post propagate.
    bool save(const Table &table);
    // Asks the save question when the table is being edited and carries out the answer. True when the
    // caller may go on (saved, discarded, or nothing to ask); false to stay: the user chose Cancel, the
    // check failed, or the post was refused (its message shown).
    bool settle(const Table &table);

    // --- focus, for the record rules (also for forms without a kit)
    // Focuses the control that shows the dataset's field: a grid bound to the dataset with a column for
    // it (the column is selected and its editor opened), or a control whose data source is the dataset's
    // and whose data field is the field. The first in creation order wins; false when none shows it.
    static bool focusField(QWidget *form, const db::Dataset &dataset, const QString &fieldName);
    // The grid of the form that shows the dataset selects that column.
    static void moveToColumn(QWidget *form, const db::Dataset &dataset, int column);

private:
    bool formKeyPreview(QKeyEvent *event, QWidget *target);
    bool recordKey(int key, Qt::KeyboardModifiers modifiers, db::Dataset &dataset);

    QPointer<QWidget> m_form;
    QPointer<StatusBar> m_status;
    FocusManager *m_focus;
    std::function<Table()> m_current;
    FocusManager::KeyHandler m_formKeys;
    std::function<int()> m_pageSize;
    bool m_pageKeys = false;
    QMetaObject::Connection m_pendingPosition;
};
