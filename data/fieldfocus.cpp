/*
 * Puts the focus on the form's control that shows a dataset's field. Each descendant is matched
 * through its "dataSource" property; a matching grid is asked through its invokable focusField,
 * and any other control is compared by its "dataField" property.
 */
#include "fieldfocus.h"

#include "datasource.h"

#include <QMetaMethod>
#include <QWidget>

namespace fieldfocus {

namespace {

// Yields nullptr for a control without the property or without a db::DataSource in it, so such a
// control never matches the non-null dataset of focusControl.
db::Dataset *boundDataset(const QWidget *control)
{
    const QVariant source = control->property("dataSource");
    if (!source.isValid())
        return nullptr;
    auto *dataSource = qobject_cast<db::DataSource *>(source.value<QObject *>());
    return dataSource ? dataSource->dataset() : nullptr;
}

bool hasFocusFieldMethod(const QWidget *control)
{
    return control->metaObject()->indexOfMethod("focusField(QString)") >= 0;
}

} // namespace

bool focusControl(QWidget *form, db::Dataset *dataset, const QString &fieldName)
{
    if (!form || !dataset)
        return false;
    // findChildren lists descendants depth first, each parent before its children, in the order the
    // children were added: the creation order of the form's controls.
    const QList<QWidget *> controls = form->findChildren<QWidget *>();
    for (QWidget *control : controls) {
        if (boundDataset(control) != dataset)
            continue;
        if (hasFocusFieldMethod(control)) {
            bool shown = false;
            QMetaObject::invokeMethod(control, "focusField", Qt::DirectConnection, Q_RETURN_ARG(bool, shown),
                                      Q_ARG(QString, fieldName));
            if (shown)
                return true;
            // A grid that has no column for the field does not end the search: a later control may
            // still show it.
            continue;
        }
        if (control->property("dataField").toString().toUpper() == fieldName.toUpper()) {
            control->setFocus(Qt::OtherFocusReason);
            return true;
        }
    }
    return false;
}

} // namespace fieldfocus
