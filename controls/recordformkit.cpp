/*
 * Gives every record form the shared F9 edit toggle, record-moving keys, save question and
 * status-panel texts. The FocusManager made in the constructor hands each key with its target to
 * formKeyPreview. That method offers the key to the form's own handler first, then acts on
 * whatever table the m_current callback returns at that moment, and last refuses typed characters
 * while that table is not edited. toggleEditMode, save and settle drive the dataset through
 * insert, edit, post and cancel, and settle runs them inside runGuarded. showPosition may defer
 * panel 2's text until the dataset finishes counting, through the single connection kept in
 * m_pendingPosition.
 */
#include "recordformkit.h"

#include "commandguard.h"
#include "dbgrid.h"
#include "formrules.h"
#include "messages.h"
#include "statusbar.h"
#include "statustexts.h"

#include "datasource.h"
#include "dataset.h"

#include <QKeyEvent>
#include <QWidget>

namespace {

// True for a key that would put text into an editor: Backspace, or a printable character with no
// Ctrl, Alt or Meta held. Shift alone still counts, so Shift+A is a typed character.
bool isTypedCharacter(const QKeyEvent *event)
{
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    if (event->key() == Qt::Key_Backspace)
        return true;
    return !event->text().isEmpty() && event->text().at(0).isPrint();
}

// Return and the keypad's Enter; formKeyPreview leaves both out of the refusal, so Enter is never
// refused outside edit mode.
bool isEnter(const QKeyEvent *event)
{
    return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
}

// The dataset a data-aware control is bound to, from the "dataSource" property its data link sets.
const db::Dataset *boundDataset(const QWidget *control)
{
    // Controls without the property give an invalid variant and count as bound to no dataset.
    const QVariant source = control->property("dataSource");
    if (!source.isValid())
        return nullptr;
    // qobject_cast gives null when the property holds some other kind of object, which then also
    // reads as unbound.
    auto *dataSource = qobject_cast<db::DataSource *>(source.value<QObject *>());
    return dataSource ? dataSource->dataset() : nullptr;
}

} // namespace

RecordFormKit::RecordFormKit(QWidget *form, StatusBar *statusBar)
    : QObject(form)
    , m_form(form)
    , m_status(statusBar)
    , m_focus(new FocusManager(form))
{
    // Each key the focus manager previews goes through formKeyPreview; a true result means the key
    // was consumed.
    m_focus->setKeyHandler([this](QKeyEvent *event, QWidget *target) { return formKeyPreview(event, target); });
}

RecordFormKit::Table RecordFormKit::currentTable() const
{
    // Without a setCurrentTable callback the table has a null dataset, and every key and F9 action
    // returns early.
    return m_current ? m_current() : Table{};
}

// ---------------------------------------------------------------------------------------- status panels

void RecordFormKit::showStatus(int panel, const QString &text)
{
    // Any direct write to panel 2 drops a pending deferred position, so a count finishing later
    // cannot overwrite the newer text.
    if (panel == 2)
        disconnect(m_pendingPosition);
    // A null status bar (none given, or already destroyed, as QPointer tracks) makes the call do
    // nothing.
    if (m_status)
        m_status->setPanelText(panel, text);
}

QString RecordFormKit::statusText(int panel) const
{
    return m_status ? m_status->panelText(panel) : QString();
}

void RecordFormKit::showEditing(bool editing)
{
    showStatus(1, editing ? statustexts::editing() : QString());
}

void RecordFormKit::showCount(const db::Dataset &dataset)
{
    // A closed dataset shows a count of 0 without being asked for its records.
    showStatus(2, statustexts::count(dataset.isOpen() ? dataset.recordCount() : 0));
}

void RecordFormKit::showPosition(const db::Dataset &dataset)
{
    // While another thread is still counting, panel 2 is cleared now and filled when countedAhead
    // fires.
    if (dataset.isCountingAhead()) {
        showStatus(2, QString());
        // The showStatus(2, ...) just above already disconnected any earlier pending connection,
        // so at most one stays live.
        m_pendingPosition = connect(&dataset, &db::Dataset::countedAhead, this, [this, ds = &dataset] {
            disconnect(m_pendingPosition);
            // Fills only a panel that is still empty, so other text put there meanwhile stays; a
            // dataset closed meanwhile leaves it empty.
            if (statusText(2).isEmpty() && ds->isOpen())
                showStatus(2, statustexts::position(ds->recordCount(), ds->recNo()));
        });
        return;
    }
    showStatus(2, statustexts::position(dataset.recordCount(), dataset.recNo()));
}

void RecordFormKit::refuseNotEditing()
{
    msg::beep();
    showStatus(0, statustexts::notEditingPrompt());
}

// -------------------------------------------------------------------------------------------- edit mode

void RecordFormKit::toggleEditMode()
{
    const Table table = currentTable();
    db::Dataset *dataset = table.dataset;
    if (!dataset)
        return;
    if (!dataset->isEditing()) {
        // An empty table has no record to edit, so it gets a new one instead.
        if (dataset->isEmpty())
            dataset->insert();
        else
            dataset->edit();
        showStatus(0, statustexts::endEditPrompt());
        showEditing(true);
        return;
    }
    // A failed required-field check keeps edit mode and the prompt; only a finished save clears
    // panels 0 and 1.
    if (!save(table))
        return;
    showStatus(0, QString());
    showEditing(false);
}

bool RecordFormKit::save(const Table &table)
{
    db::Dataset *dataset = table.dataset;
    // Nothing being edited counts as success, so callers may go on.
    if (!dataset || !dataset->isEditing())
        return true;
    if (table.postOnlyWhenModified) {
        // Without this, text still pending in a control would not count in isModified and a typed
        // record would be cancelled.
        dataset->updateRecord(); // the controls' pending text counts as typed
        if (!dataset->isModified()) {
            // An untouched row is cancelled rather than posted and still reports success.
            dataset->cancel();
            return true;
        }
    }
    // The check runs only when the table supplies one; with none the record is posted unchecked.
    if (table.checkRequired && !table.checkRequired())
        return false;
    // Errors from post are not caught here; they reach the caller.
    dataset->post();
    return true;
}

bool RecordFormKit::settle(const Table &table)
{
    db::Dataset *dataset = table.dataset;
    if (!dataset || !dataset->isEditing())
        return true;
    switch (formrules::askSave()) {
    case formrules::SaveAnswer::Save: {
        bool saved = false;
        // saved is set only when save returns, so a failed check or a post that does not complete
        // leaves the answer false.
        runGuarded([&] { saved = save(table); });
        return saved;
    }
    case formrules::SaveAnswer::Discard:
        // The result of Discard is runGuarded's own result for the cancel.
        return runGuarded([dataset] { dataset->cancel(); });
    case formrules::SaveAnswer::Stay:
        break;
    }
    // Stay falls out of the switch to false.
    return false;
}

// ------------------------------------------------------------------------------------------------- keys

bool RecordFormKit::formKeyPreview(QKeyEvent *event, QWidget *target)
{
    // A key the form consumes skips everything below, the edit-mode refusal included.
    if (m_formKeys && m_formKeys(event, target))
        return true;
    db::Dataset *dataset = currentTable().dataset;
    if (!dataset)
        return false;
    const int key = event->key();
    // The keypad flag is dropped so the exact comparisons in recordKey (modifiers == Ctrl) still
    // match keys reported with it.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;

    // Outside edit mode Delete is refused and turned into Escape for the target; in edit mode it
    // goes to the control untouched.
    if (key == Qt::Key_Delete) {
        if (dataset->isEditing())
            return false;
        refuseNotEditing();
        FocusManager::turnIntoEscape(target);
        return true;
    }

    bool consumed = false;
    // F9 is always consumed; record keys never are, since recordKey returns false.
    runGuarded([&] {
        if (key == Qt::Key_F9) {
            consumed = true;
            toggleEditMode();
        } else {
            consumed = recordKey(key, modifiers, *dataset);
        }
    });
    // The table may have changed with the key (the family panel, a closed dataset).
    db::Dataset *current = currentTable().dataset;
    const bool editing = current && current->isEditing();
    // Whatever the key did, the prompt and the editing mark do not outlive edit mode.
    if (!editing) {
        showStatus(0, QString());
        showEditing(false);
    }
    // Typed characters, Backspace included but Enter not, are refused and turned into Escape while
    // nothing is edited, so the control does not receive them.
    if (!isEnter(event) && isTypedCharacter(event) && !editing) {
        refuseNotEditing();
        FocusManager::turnIntoEscape(target);
        return true;
    }
    return consumed;
}

bool RecordFormKit::recordKey(int key, Qt::KeyboardModifiers modifiers, db::Dataset &dataset)
{
    // Record keys are not consumed: the focused control sees them too (a grid scrolls with Page Up).
    const bool shift = modifiers == Qt::ShiftModifier && m_pageSize;
    switch (key) {
    case Qt::Key_PageUp:
        // Page Up and Down move records only after setPageKeysMoveRecords(true); otherwise only
        // the control handles them.
        if (m_pageKeys)
            dataset.prior();
        break;
    case Qt::Key_PageDown:
        if (m_pageKeys)
            dataset.next();
        break;
    case Qt::Key_F11:
        // Ctrl must be the only modifier: Ctrl+Shift+F11 fails this test and the shift test, and
        // so moves one record back.
        if (modifiers == Qt::ControlModifier)
            dataset.first();
        else if (shift)
            dataset.moveBy(-m_pageSize());
        else
            dataset.prior();
        break;
    case Qt::Key_F12:
        if (modifiers == Qt::ControlModifier)
            dataset.last();
        else if (shift)
            dataset.moveBy(m_pageSize());
        else
            dataset.next();
        break;
    default:
        break;
    }
    // Always false, so the focused control also handles the key.
    return false;
}

// -------------------------------------------------------------------------------------------------- focus

bool RecordFormKit::focusField(QWidget *form, const db::Dataset &dataset, const QString &fieldName)
{
    if (!form)
        return false;
    // findChildren lists descendants depth first, each parent before its children, in the order the
    // children were added: the creation order of the form's controls.
    const QList<QWidget *> controls = form->findChildren<QWidget *>();
    for (QWidget *control : controls) {
        // Controls bound to another dataset or to none are skipped.
        if (boundDataset(control) != &dataset)
            continue;
        // A grid on the dataset without the field does not end the search; a later control may
        // still show it.
        if (auto *grid = qobject_cast<DBGrid *>(control)) {
            if (grid->focusField(fieldName))
                return true;
            continue;
        }
        // Field names match regardless of case, so "Name" finds a control whose dataField is
        // "NAME".
        if (control->property("dataField").toString().compare(fieldName, Qt::CaseInsensitive) == 0) {
            control->setFocus(Qt::OtherFocusReason);
            return true;
        }
    }
    return false;
}

void RecordFormKit::moveToColumn(QWidget *form, const db::Dataset &dataset, int column)
{
    if (!form)
        return;
    // Only the first grid bound to the dataset, in findChildren order, gets the column; with no
    // such grid nothing happens.
    const QList<DBGrid *> grids = form->findChildren<DBGrid *>();
    for (DBGrid *grid : grids) {
        if (grid->dataset() == &dataset) {
            grid->setSelectedIndex(column);
            return;
        }
    }
}
