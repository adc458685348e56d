#pragma once

#include "interestflags.h"

#include <QDialog>
#include <QList>
#include <QStringList>

class BikeModule;
class DBCheckBox;
class DBText;
class QCheckBox;
class QLabel;
class QListWidget;
class QPushButton;

// The interest flags of one customer, "情報": the ten fixed flags in three groups and "年賀・暑中", and
// the shop's own flags from the catalogue in Vova.INI, all bound to the customer's record of INFO.DB.
// The opener puts that record into edit state (or appends it) before showing the form modally; "  OK   "
// posts it, the cancel button cancels it. "項目追加(&T)" adds a flag of the shop, "項目修正(&S)" renames or
// deletes them (RevForm); both change INFO.DB's structure and first ask whether to save the ticks.
class JyouHouForm : public QDialog {
    Q_OBJECT
public:
    explicit JyouHouForm(BikeModule &module, QWidget *parent = nullptr);
    ~JyouHouForm() override; // keeps the window's placement

    void setCustomerName(const QString &name);

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    // Escape acts as the close box.
    void reject() override;

private:
    struct Group {
        QCheckBox *header;
        QList<DBCheckBox *> flags;
    };

    // Builds the shop flags' boxes from the catalogue and puts the record into edit state, with the
    // empty shop flags set to "N" and the group headers checked where a flag of theirs is set.
    void FormActivate();
    void AddButtonClick();
    void RevButtonClick();
    void OKButtonClick();
    void CancelButtonClick();
    void HeaderClick(const Group &group);

    // The save question when the user changed a flag: true to go on (saved or discarded).
    bool settleTicks();
    // The flag values as the user sees them now (to tell a change of the user's).
    QStringList flagValues() const;
    void closeInfo();

    BikeModule &m_module;
    DBText *m_id;
    QLabel *m_name;
    QList<Group> m_groups;
    DBCheckBox *m_nenga;
    QList<DBCheckBox *> m_shopFlags;
    QStringList m_shopFields;
    QStringList m_activated; // flagValues() after the activation
};

// The maintenance dialog of the shop's flags, "項目修正": rename ("変  更") and delete ("削  除") in a
// list of the flags; OK hands the list back as entries (column, new name) for FlagColumns::apply.
class RevForm : public QDialog {
    Q_OBJECT
public:
    // Throws AppError when the catalogue is missing or broken.
    explicit RevForm(const QList<interest::ShopFlag> &flags, QWidget *parent = nullptr);

    QList<interest::FlagColumns::Entry> entries() const { return m_entries; }
    bool changed() const { return m_changed; }

private:
    void RevButtonClick();
    void DelButtonClick();

    QListWidget *m_list;
    QList<interest::FlagColumns::Entry> m_entries;
    bool m_changed = false;
};
