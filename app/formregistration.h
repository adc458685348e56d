#pragma once

#include "formsite.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class BikeModule;
class StatusBar;

// A form's registration with the data module, for the form's lifetime: the record rules then reach the
// form's status bar, its controls (by the fields they show) and its grids, never by looking for them.
// One line in the form's constructor:
//
//   m_registration = std::make_unique<FormRegistration>(module, "KokyakuForm", this, ui->StatusBar1);
class FormRegistration final : public FormSite {
public:
    FormRegistration(BikeModule &module, QString formName, QWidget *form, StatusBar *statusBar);
    ~FormRegistration() override;
    FormRegistration(const FormRegistration &) = delete;
    FormRegistration &operator=(const FormRegistration &) = delete;

    // What the form does when the makers changed (the vehicle card empties its maker boxes).
    void setMakerListRefresh(std::function<void()> refresh) { m_makerListRefresh = std::move(refresh); }

    QString formName() const override { return m_name; }
    bool isShown() const override;
    void showStatus(int panel, const QString &text) override;
    void showProgress(int panel, const QString &text) override;
    QString statusText(int panel) const override;
    bool focusField(const db::Dataset &dataset, const QString &fieldName) override;
    void moveToColumn(const db::Dataset &dataset, int column) override;
    void refreshMakerList() override;

private:
    BikeModule &m_module;
    QString m_name;
    QPointer<QWidget> m_form;
    QPointer<StatusBar> m_statusBar;
    std::function<void()> m_makerListRefresh;
};
