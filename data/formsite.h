#pragma once

#include <QString>

namespace db {
class Dataset;
}

// What a data form offers to the record rules of BikeModule. A form that works on the module's shared
// tables registers one FormSite under its name (BikeModule::registerForm, usually through the program's
// FormRegistration) and unregisters it before it goes. The rules never look for windows or controls:
// they address a registered site by name, most often the one named by ActiveFormName, and do nothing
// when no form of that name is registered.
//
// The contract every form implements:
//   - status panels: 0 hints and prompts, 1 "編集" while a record is edited, 2 the record count
//     ("12ﾚｺｰﾄﾞ") or position ("12ﾚｺｰﾄﾞ中,第 3ﾚｺｰﾄﾞ"); a panel the form lacks is ignored;
//   - focusField: put the focus on the control that shows the dataset's field (in a grid: select the
//     field's column and open its editor); false when the form shows no such control;
//   - moveToColumn: the grid that shows the dataset selects that column of its current row (the rules
//     move a new record's grid past the numbered columns);
//   - refreshMakerList: the makers changed; drop any list of makers so it is read again when next needed.
class FormSite {
public:
    virtual ~FormSite() = default;

    virtual QString formName() const = 0;
    // True while the form is on the screen.
    virtual bool isShown() const = 0;

    virtual void showStatus(int panel, const QString &text) = 0;
    // The progress of a long loop that does not return to the event loop: shown at once.
    virtual void showProgress(int panel, const QString &text) { showStatus(panel, text); }
    virtual QString statusText(int panel) const = 0;

    virtual bool focusField(const db::Dataset &dataset, const QString &fieldName) = 0;
    virtual void moveToColumn(const db::Dataset &dataset, int column) = 0;
    virtual void refreshMakerList() {}
};

// ActiveFormName: the name of the form that currently works on the shared tables ("KokyakuForm",
// "KokJyoForm", "SyaJyoForm", "BikeRegistForm", "HokenForm"). Forms set it when they become active and
// around the sub-forms they open; the record rules read it to choose the form their texts go to.
namespace forms {

QString activeFormName();
void setActiveFormName(const QString &name);

// Sets ActiveFormName for its lifetime and puts the previous name back afterwards.
class ActiveFormScope {
public:
    explicit ActiveFormScope(const QString &name);
    ~ActiveFormScope();
    ActiveFormScope(const ActiveFormScope &) = delete;
    ActiveFormScope &operator=(const ActiveFormScope &) = delete;

private:
    QString m_previous;
};

} // namespace forms
