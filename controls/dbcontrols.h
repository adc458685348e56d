#pragma once

#include "editmask.h"
#include "inputmode.h"

#include "datasource.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QStringList>

class FieldDataLink;
class QButtonGroup;

namespace db {
class DataSource;
class Dataset;
class Field;
} // namespace db

// The data-aware controls. Each shows its field's display text (the field's get-text event) and writes
// through the field's set-text event, only while the dataset is in edit or insert state; outside it the
// control is read-only. Typed text is written when the user leaves the control and before the dataset
// posts. Edits honour the field's accepted characters, edit mask and byte size, and select the control's
// input mode when they get the focus.

// A one-line edit of a field.
class DBEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit DBEdit(QWidget *parent = nullptr);

    void setDataSource(db::DataSource *source);
    void setDataField(const QString &fieldName);
    db::Field *field() const;
    FieldDataLink *dataLink() const { return m_link; }

    void setInputMode(InputMode mode) { applyInputMode(this, mode); }
    // Read-only regardless of the dataset's state.
    void setAlwaysReadOnly(bool readOnly);
    // Off: entering the edit leaves the text unselected with the caret at its end.
    void setSelectOnEntry(bool select) { m_selectOnEntry = select; }

    // Writes the typed text through the field when it differs from the field's text; throws what the
    // field throws (a bad date), the typed text then stays for correction.
    void commit();

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void load();
    void updateReadOnly();
    void keepCaretWhereTypingWorks();

    FieldDataLink *m_link;
    EditMask m_mask;
    QString m_fieldMask; // the field's mask that m_mask was made from
    bool m_selectOnEntry = true;
};

// A multi-line text of a field (a memo or a long text).
class DBMemo : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit DBMemo(QWidget *parent = nullptr);

    void setDataSource(db::DataSource *source);
    void setDataField(const QString &fieldName);
    FieldDataLink *dataLink() const { return m_link; }
    void setInputMode(InputMode mode) { applyInputMode(this, mode); }
    void commit();

protected:
    void focusOutEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void load();
    void keepWithinSize();

    FieldDataLink *m_link;
    bool m_modified = false;
    QString m_lastAccepted;
};

// A combo box of a field: a list of choices, and any other text may be typed.
class DBComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit DBComboBox(QWidget *parent = nullptr);

    void setDataSource(db::DataSource *source);
    void setDataField(const QString &fieldName);
    FieldDataLink *dataLink() const { return m_link; }
    void setItems(const QStringList &items);
    void setInputMode(InputMode mode) { applyInputMode(this, mode); }
    void commit();

protected:
    void focusOutEvent(QFocusEvent *event) override;

private:
    void load();

    FieldDataLink *m_link;
    bool m_loading = false;
    bool m_modified = false;
};

// Radio buttons for a field; the stored values may differ from the shown items (values default to the
// items). A stored value that matches no item checks no button.
class DBRadioGroup : public QGroupBox {
    Q_OBJECT
public:
    explicit DBRadioGroup(QWidget *parent = nullptr);

    void setDataSource(db::DataSource *source);
    void setDataField(const QString &fieldName);
    FieldDataLink *dataLink() const { return m_link; }
    void setItems(const QStringList &items, const QStringList &values = {}, int columns = 1);
    // Another stored spelling of an item's value (written elsewhere, e.g. by a grid's pick list): it
    // checks the item too. The item's own value is what a click stores.
    void addSpelling(int index, const QString &value);
    int itemIndex() const;
    QString value() const;
    // Checks the item programmatically (as a click does: only while editing).
    void setItemIndex(int index);

private:
    void load();
    void clicked(int index);

    FieldDataLink *m_link;
    QButtonGroup *m_buttons;
    QStringList m_items;
    QStringList m_values;
    QHash<QString, int> m_spellings;
};

// A check box of a flag field: checked stores "Y", unchecked "N" (the values can be changed).
class DBCheckBox : public QCheckBox {
    Q_OBJECT
public:
    explicit DBCheckBox(QWidget *parent = nullptr);

    void setDataSource(db::DataSource *source);
    void setDataField(const QString &fieldName);
    FieldDataLink *dataLink() const { return m_link; }
    void setValues(const QString &checked, const QString &unchecked);

protected:
    void nextCheckState() override;

private:
    void load();

    FieldDataLink *m_link;
    QString m_checked = QStringLiteral("Y");
    QString m_unchecked = QStringLiteral("N");
};

// A list of the records of another dataset: it shows their list field and stores their key field in
// this control's field (an insurance company's name shown, its code stored).
class DBLookupComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit DBLookupComboBox(QWidget *parent = nullptr);

    void setDataSource(db::DataSource *source);
    void setDataField(const QString &fieldName);
    FieldDataLink *dataLink() const { return m_link; }
    void setListSource(db::DataSource *listSource, const QString &keyField, const QString &listField);
    // Re-reads the list from the list dataset.
    void reloadList();

private:
    void load();
    void chosen(int index);

    FieldDataLink *m_link;
    QPointer<db::DataSource> m_listSource;
    QString m_keyField;
    QString m_listField;
    bool m_loading = false;
};

// The display text of a field, read-only.
class DBText : public QLabel {
    Q_OBJECT
public:
    explicit DBText(QWidget *parent = nullptr);

    void setDataSource(db::DataSource *source);
    void setDataField(const QString &fieldName);
    FieldDataLink *dataLink() const { return m_link; }

    // A cell of steady size: the control asks its layout for one line of that many half-width characters
    // (and at least four) whatever it shows, so a new record's text is drawn without laying out the text
    // for the window's layout again. 0 (the default): the size of the text shown, as any label.
    void setHintChars(int chars);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void changeEvent(QEvent *event) override;

private:
    QSize fixedHint() const;
    void showValue(const QString &text);

    FieldDataLink *m_link;
    int m_hintChars = 0;
    // Invalid until computed for the current font and style.
    mutable QSize m_fixedHint;
    mutable QSize m_fixedMinimumHint;
};

// The picture of a graphic field (see picturecodec.h: a bitmap, or JPEG data of type 0x0200). Stretched,
// it is scaled to the control keeping its proportions; otherwise it is shown at its own size from the
// top left corner (the control asks for that size, so a scroll area around it scrolls).
class DBImage : public QLabel {
    Q_OBJECT
public:
    explicit DBImage(QWidget *parent = nullptr);

    void setDataSource(db::DataSource *source);
    void setDataField(const QString &fieldName);
    FieldDataLink *dataLink() const { return m_link; }
    const QImage &image() const { return m_image; }

    bool stretch() const { return m_stretch; }
    void setStretch(bool stretch);

    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void load();
    void showScaled();

    bool m_stretch = true;
    FieldDataLink *m_link;
    QImage m_image;
};
