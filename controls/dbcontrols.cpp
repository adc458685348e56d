/*
 * Implements the data-aware controls. Each one owns a FieldDataLink whose load callback refreshes
 * the control from the bound field; the editing controls also give it a commit callback that
 * writes typed text back through the field. Editing controls keep their own modified state, write
 * on focus-out through commitOnLeave, and restore the field's text on Escape. Read-only state
 * follows the link's canModify, both on editingChanged and after loads. The radio group, check box
 * and lookup combo write on a click only when m_link->edit() succeeds, inside runGuarded, then
 * reload, so a refused write is undone on screen.
 */
#include "dbcontrols.h"

#include "picturecodec.h"

#include "cp932.h"
#include "datalink.h"
#include "commandguard.h"
#include "errors.h"
#include "messages.h"

#include "datasource.h"
#include "field.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QKeyEvent>
#include <QRadioButton>
#include <QTimer>

namespace {

// Writes through the guard when the user leaves a control; a refused text (a bad date) is shown and
// the focus goes back to the control, whose typed text stays for correction.
void commitOnLeave(QWidget *control, const std::function<void()> &commit)
{
    // runGuarded reports failure when the commit throws. The focus is given back from a zero timer
    // because setting it inside a focus-out would be overridden by the focus change still under
    // way; the QPointer skips a control deleted meanwhile.
    if (!runGuarded(commit)) {
        QPointer<QWidget> guard(control);
        QTimer::singleShot(0, control, [guard] {
            if (guard)
                guard->setFocus(Qt::OtherFocusReason);
        });
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------- DBEdit

DBEdit::DBEdit(QWidget *parent)
    : QLineEdit(parent)
    , m_link(new FieldDataLink(this))
{
    // The validator asks the link for the field each time it validates, so it follows a later
    // setDataSource or setDataField without being replaced.
    setValidator(new FieldValidator([link = m_link] { return link->field(); }, this));
    m_link->setLoad([this] { load(); });
    m_link->setCommit([this] { commit(); });
    connect(m_link, &FieldDataLink::editingChanged, this, &DBEdit::updateReadOnly);
    // Starts read-only until the link reports that the field can be modified.
    setReadOnly(true);
}

void DBEdit::setDataSource(db::DataSource *source)
{
    m_link->setDataSource(source);
    updateReadOnly();
}

void DBEdit::setDataField(const QString &fieldName)
{
    m_link->setFieldName(fieldName);
    updateReadOnly();
}

db::Field *DBEdit::field() const
{
    return m_link->field();
}

void DBEdit::setAlwaysReadOnly(bool readOnly)
{
    m_link->setReadOnly(readOnly);
}

void DBEdit::updateReadOnly()
{
    setReadOnly(!m_link->canModify());
}

void DBEdit::load()
{
    const db::Field *f = m_link->field();
    // The mask is made again only when the field's mask changes, not for every record.
    const QString fieldMask = f ? f->editMask() : QString();
    // setInputMask reformats the edit's text, so it is called only when the Qt form of the mask
    // actually changes.
    if (fieldMask != m_fieldMask) {
        m_fieldMask = fieldMask;
        const QString before = m_mask.qtMask();
        m_mask = f ? EditMask(fieldMask) : EditMask();
        if (m_mask.qtMask() != before)
            setInputMask(m_mask.qtMask());
    }
    // With the focus during editing the field's edit text is shown for typing; otherwise its
    // display text.
    const QString text = hasFocus() && m_link->isEditing() ? m_link->editText() : m_link->displayText();
    // An unchanged text is not set again, which keeps caret and selection; a modified edit is
    // reset to the field's text even when the texts match.
    if (text != this->text() || isModified())
        setText(text);
    setModified(false);
    updateReadOnly();
}

void DBEdit::commit()
{
    db::Field *f = m_link->field();
    if (!f || !isModified() || !m_link->canModify())
        return;
    // With a mask, the shown text with its mask characters is turned by the mask into the text to
    // store.
    const QString typed = m_mask.isEmpty() ? text() : m_mask.storedText(displayText());
    // When the field throws here, the modified flag and typed text are kept, so leaving the
    // control can refuse and return the focus.
    f->setText(typed);
    setModified(false);
    // Shows the field's text as the field now reads it after the write.
    load();
}

void DBEdit::focusInEvent(QFocusEvent *event)
{
    // Typed but unwritten text is never overwritten on entry.
    if (!isModified() && m_link->isEditing())
        load();
    // Entered by key, QLineEdit selects the whole text in a way that lays the text out again (a window
    // that opens pays it for its first edit). Selecting it first where it is selected on entry, or
    // entering as by any other means where it is not, ends the same without that second layout.
    const Qt::FocusReason reason = event->reason();
    const bool byKey = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason
                    || reason == Qt::ShortcutFocusReason;
    if (byKey && inputMask().isEmpty()) {
        if (m_selectOnEntry) {
            if (!hasSelectedText())
                setSelection(0, int(text().size()));
            QLineEdit::focusInEvent(event);
        } else {
            // The reason is rewritten so QLineEdit does not select the whole text on a keyboard
            // entry.
            QFocusEvent plain(QEvent::FocusIn, Qt::OtherFocusReason);
            QLineEdit::focusInEvent(&plain);
        }
    } else {
        QLineEdit::focusInEvent(event);
    }
    // Applies to every way in, including a mouse click.
    if (!m_selectOnEntry) {
        deselect();
        end(false);
    }
    keepCaretWhereTypingWorks();
}

void DBEdit::mousePressEvent(QMouseEvent *event)
{
    QLineEdit::mousePressEvent(event);
    keepCaretWhereTypingWorks();
}

// In a masked edit, typing at the end of the display (behind the mask) does nothing: a caret left there
// by a click or by entering the edit goes back to where the next character belongs.
void DBEdit::keepCaretWhereTypingWorks()
{
    if (m_mask.isEmpty() || hasSelectedText())
        return;
    const int position = m_mask.typingPosition(displayText());
    if (cursorPosition() > position)
        setCursorPosition(position);
}

void DBEdit::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    // An unmodified edit is reloaded because, without the focus, load shows the display text
    // instead of the edit text.
    if (isModified())
        commitOnLeave(this, [this] { commit(); });
    else
        load();
}

void DBEdit::keyPressEvent(QKeyEvent *event)
{
    // Escape with changes discards them; an unmodified Escape goes on to QLineEdit as usual.
    if (event->key() == Qt::Key_Escape && isModified()) {
        setModified(false);
        load();
        return;
    }
    // A character the field does not accept is refused with a beep (the validator alone would be silent).
    const db::Field *f = m_link->field();
    // Only printable text without Ctrl or Alt, in an unmasked and writable edit, is checked, so
    // shortcuts and masked input pass straight through.
    if (f && !isReadOnly() && inputMask().isEmpty() && !event->text().isEmpty() && event->text().at(0).isPrint()
        && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        for (QChar c : event->text()) {
            if (!f->isValidChar(c)) {
                msg::beep();
                return;
            }
        }
    }
    QLineEdit::keyPressEvent(event);
}

// ---------------------------------------------------------------------------------------------- DBMemo

DBMemo::DBMemo(QWidget *parent)
    : QPlainTextEdit(parent)
    , m_link(new FieldDataLink(this))
{
    m_link->setLoad([this] { load(); });
    m_link->setCommit([this] { commit(); });
    // editingChanged carries canModify.
    connect(m_link, &FieldDataLink::editingChanged, this, [this](bool canModify) { setReadOnly(!canModify); });
    // Every change, typed or pasted, is checked against what the field accepts.
    connect(this, &QPlainTextEdit::textChanged, this, &DBMemo::keepWithinSize);
    setReadOnly(true);
    setTabChangesFocus(true);
}

void DBMemo::setDataSource(db::DataSource *source)
{
    m_link->setDataSource(source);
    setReadOnly(!m_link->canModify());
}

void DBMemo::setDataField(const QString &fieldName)
{
    m_link->setFieldName(fieldName);
    setReadOnly(!m_link->canModify());
}

void DBMemo::load()
{
    const QString text = m_link->displayText();
    // The loaded text is the baseline that keepWithinSize rolls back to.
    m_lastAccepted = text;
    if (toPlainText() != text) {
        // Blocked so that loading does not run keepWithinSize and mark the memo modified.
        const QSignalBlocker block(this);
        setPlainText(text);
    }
    m_modified = false;
    setReadOnly(!m_link->canModify());
}

void DBMemo::keepWithinSize()
{
    const QString text = toPlainText();
    // On a refused text the last accepted text comes back and the caret is clamped to its length.
    // Example: 10 accepted characters and a caret at 15 after a paste puts the caret at 10.
    if (!FieldValidator::accepts(m_link->field(), text, false)) {
        const int position = std::min(textCursor().position(), int(m_lastAccepted.size()));
        {
            const QSignalBlocker block(this);
            // Blocked so the restore does not re-enter this check.
            setPlainText(m_lastAccepted);
        }
        QTextCursor cursor = textCursor();
        cursor.setPosition(position);
        setTextCursor(cursor);
        msg::beep();
        return;
    }
    m_lastAccepted = text;
    m_modified = true;
}

void DBMemo::commit()
{
    db::Field *f = m_link->field();
    if (!f || !m_modified || !m_link->canModify())
        return;
    // When setText throws, m_modified stays true and the text stays for correction.
    f->setText(toPlainText());
    m_modified = false;
}

void DBMemo::focusOutEvent(QFocusEvent *event)
{
    QPlainTextEdit::focusOutEvent(event);
    if (m_modified)
        commitOnLeave(this, [this] { commit(); });
}

void DBMemo::keyPressEvent(QKeyEvent *event)
{
    // Reloading drops the typed text; load clears m_modified.
    if (event->key() == Qt::Key_Escape && m_modified) {
        load();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

// ------------------------------------------------------------------------------------------ DBComboBox

DBComboBox::DBComboBox(QWidget *parent)
    : QComboBox(parent)
    , m_link(new FieldDataLink(this))
{
    setEditable(true);
    // Typed text is never added to the list.
    setInsertPolicy(QComboBox::NoInsert);
    lineEdit()->setValidator(new FieldValidator([link = m_link] { return link->field(); }, lineEdit()));
    m_link->setLoad([this] { load(); });
    m_link->setCommit([this] { commit(); });
    connect(m_link, &FieldDataLink::editingChanged, this, [this](bool canModify) { lineEdit()->setReadOnly(!canModify); });
    // Changes made by load and setItems run with m_loading set, so only the user's changes mark
    // the box modified.
    connect(this, &QComboBox::editTextChanged, this, [this] {
        if (!m_loading)
            m_modified = true;
    });
    // Choosing from the list while the field cannot be modified would change the shown text; load
    // puts the field's text back, since a read-only line edit does not stop the list.
    connect(this, &QComboBox::activated, this, [this] {
        if (!m_link->canModify())
            load();
    });
    lineEdit()->setReadOnly(true);
}

void DBComboBox::setDataSource(db::DataSource *source)
{
    m_link->setDataSource(source);
}

void DBComboBox::setDataField(const QString &fieldName)
{
    m_link->setFieldName(fieldName);
}

void DBComboBox::setItems(const QStringList &items)
{
    m_loading = true;
    // The shown text is kept across rebuilding the list; setting the index to -1 keeps the cleared
    // list from picking an item before the text is restored.
    const QString text = currentText();
    clear();
    addItems(items);
    setCurrentIndex(-1);
    setEditText(text);
    m_loading = false;
}

void DBComboBox::load()
{
    m_loading = true;
    const QString text = m_link->displayText();
    // A record with the same text as the last one leaves the box alone.
    const int index = findText(text, Qt::MatchExactly);
    if (index != currentIndex())
        setCurrentIndex(index);
    if (text != currentText())
        setEditText(text);
    m_loading = false;
    m_modified = false;
    lineEdit()->setReadOnly(!m_link->canModify());
}

void DBComboBox::commit()
{
    db::Field *f = m_link->field();
    if (!f || !m_modified || !m_link->canModify())
        return;
    // For an editable combo the current text is the line edit's text, typed or chosen.
    f->setText(currentText());
    m_modified = false;
}

void DBComboBox::focusOutEvent(QFocusEvent *event)
{
    QComboBox::focusOutEvent(event);
    if (m_modified)
        commitOnLeave(this, [this] { commit(); });
}

// ---------------------------------------------------------------------------------------- DBRadioGroup

DBRadioGroup::DBRadioGroup(QWidget *parent)
    : QGroupBox(parent)
    , m_link(new FieldDataLink(this))
    , m_buttons(new QButtonGroup(this))
{
    m_buttons->setExclusive(true);
    // The layout installs itself on the group; setItems gets it back through layout().
    new QGridLayout(this);
    m_link->setLoad([this] { load(); });
    connect(m_buttons, &QButtonGroup::idClicked, this, &DBRadioGroup::clicked);
}

void DBRadioGroup::setDataSource(db::DataSource *source)
{
    m_link->setDataSource(source);
}

void DBRadioGroup::setDataField(const QString &fieldName)
{
    m_link->setFieldName(fieldName);
}

void DBRadioGroup::setItems(const QStringList &items, const QStringList &values, int columns)
{
    // Deleting a button also removes it from the button group.
    for (QAbstractButton *button : m_buttons->buttons())
        delete button;
    m_items = items;
    m_values = values.isEmpty() ? items : values;
    auto *grid = static_cast<QGridLayout *>(layout());
    // A column count below 1 is treated as 1. Example with 2 columns: item 3 goes to row 1, column
    // 1.
    columns = std::max(1, columns);
    for (int i = 0; i < items.size(); ++i) {
        auto *button = new QRadioButton(items[i], this);
        m_buttons->addButton(button, i);
        grid->addWidget(button, i / columns, i % columns);
    }
    load();
}

int DBRadioGroup::itemIndex() const
{
    return m_buttons->checkedId();
}

QString DBRadioGroup::value() const
{
    const int index = itemIndex();
    return index >= 0 && index < m_values.size() ? m_values[index] : QString();
}

void DBRadioGroup::setItemIndex(int index)
{
    // Out-of-range indexes are ignored; clicked writes only when m_link->edit() succeeds.
    if (index >= 0 && index < m_items.size())
        clicked(index);
}

void DBRadioGroup::addSpelling(int index, const QString &value)
{
    m_spellings.insert(value, index);
    load();
}

void DBRadioGroup::load()
{
    const db::Field *f = m_link->field();
    const QString stored = f ? f->asString() : QString();
    // The item values are matched first, then the spellings. Example: values "1" and "2" plus a
    // spelling "01" for index 0 make a stored "01" check the first button.
    int index = f ? int(m_values.indexOf(stored)) : -1;
    if (index < 0)
        index = m_spellings.value(stored, -1);
    // An exclusive group cannot be emptied directly.
    m_buttons->setExclusive(false);
    for (QAbstractButton *button : m_buttons->buttons())
        button->setChecked(m_buttons->id(button) == index);
    m_buttons->setExclusive(true);
}

void DBRadioGroup::clicked(int index)
{
    runGuarded([&] {
        // The bound check covers a values list shorter than the items.
        if (m_link->edit() && index < m_values.size())
            m_link->field()->setText(m_values[index]);
    });
    // Reloads whether or not the write happened, so the checked button shows the field's value.
    load();
}

// ------------------------------------------------------------------------------------------ DBCheckBox

DBCheckBox::DBCheckBox(QWidget *parent)
    : QCheckBox(parent)
    , m_link(new FieldDataLink(this))
{
    m_link->setLoad([this] { load(); });
}

void DBCheckBox::setDataSource(db::DataSource *source)
{
    m_link->setDataSource(source);
}

void DBCheckBox::setDataField(const QString &fieldName)
{
    m_link->setFieldName(fieldName);
}

void DBCheckBox::setValues(const QString &checked, const QString &unchecked)
{
    m_checked = checked;
    m_unchecked = unchecked;
    load();
}

void DBCheckBox::load()
{
    const db::Field *f = m_link->field();
    // A missing field, or any value other than m_checked, shows unchecked.
    setChecked(f && f->asString() == m_checked);
}

void DBCheckBox::nextCheckState()
{
    // The box does not flip itself: the opposite value is written, and load shows whatever the
    // field then holds.
    runGuarded([&] {
        if (m_link->edit())
            m_link->field()->setText(isChecked() ? m_unchecked : m_checked);
    });
    load();
}

// ------------------------------------------------------------------------------------ DBLookupComboBox

DBLookupComboBox::DBLookupComboBox(QWidget *parent)
    : QComboBox(parent)
    , m_link(new FieldDataLink(this))
{
    setEditable(false);
    m_link->setLoad([this] { load(); });
    connect(this, &QComboBox::activated, this, &DBLookupComboBox::chosen);
}

void DBLookupComboBox::setDataSource(db::DataSource *source)
{
    m_link->setDataSource(source);
}

void DBLookupComboBox::setDataField(const QString &fieldName)
{
    m_link->setFieldName(fieldName);
}

void DBLookupComboBox::setListSource(db::DataSource *listSource, const QString &keyField, const QString &listField)
{
    // Drops the previous list source's connections to this control.
    if (m_listSource)
        disconnect(m_listSource, nullptr, this, nullptr);
    m_listSource = listSource;
    m_keyField = keyField;
    m_listField = listField;
    if (m_listSource)
        connect(m_listSource, &db::DataSource::dataChanged, this, &DBLookupComboBox::reloadList);
    reloadList();
}

void DBLookupComboBox::reloadList()
{
    // m_loading keeps load and chosen idle while clear and addItem change the current index.
    m_loading = true;
    clear();
    db::Dataset *list = m_listSource ? m_listSource->dataset() : nullptr;
    m_link->displayErrors().run([&] {
        if (!list || !list->isOpen() || list->isEmpty())
            return;
        // Read every record by its distance from the current one, so the list's cursor stays put.
        const int current = list->recNo();
        for (int n = 1; n <= list->recordCount(); ++n) {
            // valueAt takes an offset from the current record. Example: current record 3, n = 1
            // gives offset -2, which is record 1.
            const auto key = list->valueAt(n - current, m_keyField);
            const auto shown = list->valueAt(n - current, m_listField);
            // A record without a key is left out; one without a list value shows an empty text.
            if (key)
                addItem(shown ? shown->toString() : QString(), *key);
        }
    });
    m_loading = false;
    load();
}

void DBLookupComboBox::load()
{
    if (m_loading)
        return;
    const db::Field *f = m_link->field();
    // The previous flag is restored rather than cleared, so a call made during reloadList leaves
    // its flag set.
    const bool wasLoading = std::exchange(m_loading, true);
    // A null or missing field, or a key not in the list, shows no item.
    setCurrentIndex(f && !f->isNull() ? findData(f->value()) : -1);
    m_loading = wasLoading;
}

void DBLookupComboBox::chosen(int index)
{
    if (m_loading)
        return;
    runGuarded([&] {
        if (m_link->edit())
            m_link->field()->setValue(itemData(index));
    });
    load();
}

// ---------------------------------------------------------------------------------------------- DBText

DBText::DBText(QWidget *parent)
    : QLabel(parent)
    , m_link(new FieldDataLink(this))
{
    setTextFormat(Qt::PlainText);
    // Each load shows the field's display text through showValue.
    m_link->setLoad([this] { showValue(m_link->displayText()); });
}

void DBText::showValue(const QString &text)
{
    // A label without hint characters, or one that is its own window, just sets its text.
    if (m_hintChars <= 0 || isWindow()) {
        setText(text);
        return;
    }
    // A label's new text makes Qt lay out its parent again (and, once that is done, every layout up to
    // the window), unless the label is hidden. The steady cell's size does not depend on its text, so
    // the text is changed as in a hidden label: it is still painted at once, and the card is not laid
    // out again at every record nor when it is shown next.
    const bool hidden = testAttribute(Qt::WA_WState_Hidden);
    setAttribute(Qt::WA_WState_Hidden, true);
    setText(text);
    // Restores the earlier hidden state, so a label that really is hidden stays hidden.
    setAttribute(Qt::WA_WState_Hidden, hidden);
}

void DBText::setDataSource(db::DataSource *source)
{
    m_link->setDataSource(source);
}

void DBText::setDataField(const QString &fieldName)
{
    m_link->setFieldName(fieldName);
}

void DBText::setHintChars(int chars)
{
    m_hintChars = chars;
    m_fixedHint = QSize();
    updateGeometry();
}

QSize DBText::fixedHint() const
{
    if (!m_fixedHint.isValid()) {
        ensurePolished();
        const QFontMetrics metrics = fontMetrics();
        const QMargins frame = contentsMargins();
        // The label's margin on both sides, any positive indent and the frame's margins are added
        // to the text size.
        const QSize extra(2 * margin() + qMax(indent(), 0) + frame.left() + frame.right(), 2 * margin() + frame.top() + frame.bottom());
        auto forChars = [&](int chars) {
            // Example: 10 hint characters ask for the width of ten '0' glyphs, one line high, plus
            // the extra, but never less than the minimum size.
            return (QSize(metrics.horizontalAdvance(QString(chars, QLatin1Char('0'))), metrics.height()) + extra)
                .expandedTo(minimumSize());
        };
        m_fixedHint = forChars(m_hintChars);
        // A narrower window may cut a long text rather than grow for it.
        m_fixedMinimumHint = forChars(qMin(m_hintChars, 4));
    }
    return m_fixedHint;
}

QSize DBText::sizeHint() const
{
    return m_hintChars > 0 ? fixedHint() : QLabel::sizeHint();
}

QSize DBText::minimumSizeHint() const
{
    if (m_hintChars <= 0)
        return QLabel::minimumSizeHint();
    // Called for its side effect: it computes both hints together, so m_fixedMinimumHint is
    // current.
    fixedHint();
    return m_fixedMinimumHint;
}

void DBText::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        m_fixedHint = QSize();
    QLabel::changeEvent(event);
}

// --------------------------------------------------------------------------------------------- DBImage

DBImage::DBImage(QWidget *parent)
    : QLabel(parent)
    , m_link(new FieldDataLink(this))
{
    setAlignment(Qt::AlignCenter);
    setMinimumSize(16, 16);
    m_link->setLoad([this] { load(); });
}

void DBImage::setDataSource(db::DataSource *source)
{
    m_link->setDataSource(source);
}

void DBImage::setDataField(const QString &fieldName)
{
    m_link->setFieldName(fieldName);
}

void DBImage::load()
{
    const db::Field *f = m_link->field();
    // A missing or null field shows no picture.
    m_image = f && !f->isNull() ? picture::fromGraphicField(f->asBytes()) : QImage();
    // The size hint depends on the image when it is not stretched.
    updateGeometry();
    showScaled();
}

void DBImage::setStretch(bool stretch)
{
    if (m_stretch == stretch)
        return;
    m_stretch = stretch;
    setAlignment(stretch ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignTop);
    // Unstretched, the minimum size is the image's size, which makes a surrounding scroll area
    // scroll.
    setMinimumSize(stretch || m_image.isNull() ? QSize(16, 16) : m_image.size());
    updateGeometry();
    showScaled();
}

QSize DBImage::sizeHint() const
{
    return m_stretch || m_image.isNull() ? QLabel::sizeHint() : m_image.size();
}

void DBImage::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    // Only a stretched picture depends on the control's size.
    if (m_stretch)
        showScaled();
}

void DBImage::showScaled()
{
    if (m_image.isNull()) {
        setMinimumSize(16, 16);
        setPixmap(QPixmap());
        return;
    }
    if (!m_stretch) {
        setMinimumSize(m_image.size());
        setPixmap(QPixmap::fromImage(m_image));
        return;
    }
    // Example: a 200×100 image in a 100×100 contents area is shown at 100×50.
    setPixmap(QPixmap::fromImage(m_image.scaled(contentsRect().size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}
