#include "datalink.h"

#include "dataset.h"
#include "datasource.h"
#include "field.h"

#include <QEvent>
#include <QWidget>

namespace {
constexpr char kLoadOnlyWhenShown[] = "bikeLoadOnlyWhenShown";
}

FieldDataLink::FieldDataLink(QWidget *control)
    : QObject(control)
{
}

FieldDataLink::~FieldDataLink()
{
    if (m_source)
        m_source->removeCommitHandlers(this);
}

QWidget *FieldDataLink::control() const
{
    return static_cast<QWidget *>(parent());
}

void FieldDataLink::setDataSource(db::DataSource *source)
{
    if (m_source == source)
        return;
    if (m_source)
        m_source->removeCommitHandlers(this);
    m_source = source;
    m_errors.rearm();
    control()->setProperty("dataSource", QVariant::fromValue<QObject *>(source));
    connectSource();
    reload();
}

void FieldDataLink::setFieldName(const QString &name)
{
    m_fieldName = name;
    m_field = nullptr;
    m_errors.rearm();
    control()->setProperty("dataField", name);
    reload();
}

void FieldDataLink::setCommit(std::function<void()> commit)
{
    m_commit = std::move(commit);
    connectSource();
}

void FieldDataLink::connectSource()
{
    for (const auto &connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
    if (!m_source)
        return;
    m_source->removeCommitHandlers(this);
    if (m_commit) {
        m_source->addCommitHandler(this, [this] {
            if (field())
                m_commit();
        });
    }
    auto stateChanged = [this] {
        if (!dataset() || !dataset()->isOpen())
            m_errors.rearm();
        refresh();
        Q_EMIT editingChanged(canModify());
    };
    m_connections = {
        connect(m_source, &db::DataSource::stateChanged, this, stateChanged),
        connect(m_source, &db::DataSource::datasetChanged, this, [this, stateChanged] {
            m_errors.rearm();
            stateChanged();
        }),
        connect(m_source, &db::DataSource::dataChanged, this, &FieldDataLink::refresh),
        connect(m_source, &db::DataSource::scrolled, this, &FieldDataLink::refresh),
        connect(m_source, &db::DataSource::recordChanged, this, &FieldDataLink::onRecordChanged),
    };
}

void FieldDataLink::onRecordChanged(db::Field *changed)
{
    if (!changed || changed == field())
        refresh();
}

db::Dataset *FieldDataLink::dataset() const
{
    return m_source ? m_source->dataset() : nullptr;
}

db::Field *FieldDataLink::field() const
{
    db::Dataset *ds = dataset();
    if (!ds || !ds->isOpen() || m_fieldName.isEmpty())
        return nullptr;
    // Every control asks for its field several times a record: the one found is remembered for its
    // dataset and name, with the same test of a data field without a column that the dataset makes.
    if (m_field && m_fieldOf == ds) {
        if (m_field->kind() == db::FieldKind::Data && m_field->columnIndex() < 0)
            return nullptr;
        return m_field;
    }
    m_field = ds->findField(m_fieldName);
    m_fieldOf = m_field ? ds : nullptr;
    return m_field;
}

bool FieldDataLink::isEditing() const
{
    const db::Dataset *ds = dataset();
    return ds && ds->isEditing();
}

bool FieldDataLink::canModify() const
{
    const db::Field *f = field();
    return isEditing() && f && !f->isReadOnly() && !f->isLookup() && !m_readOnly;
}

bool FieldDataLink::edit()
{
    if (m_readOnly || !m_source || !field())
        return false;
    return m_source->edit() && canModify();
}

void FieldDataLink::setReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    Q_EMIT editingChanged(canModify());
}

void FieldDataLink::loadOnlyWhenShown(QWidget *window)
{
    window->setProperty(kLoadOnlyWhenShown, true);
}

void FieldDataLink::reload()
{
    if (m_waiting) {
        m_waiting = false;
        control()->removeEventFilter(this);
    }
    if (m_load)
        m_errors.run(m_load);
}

void FieldDataLink::refresh()
{
    QWidget *shownIn = control();
    if (!shownIn->isVisible()) {
        const QWidget *window = shownIn->window();
        if (!window->isVisible() && window->property(kLoadOnlyWhenShown).toBool()) {
            if (!m_waiting) {
                m_waiting = true;
                shownIn->installEventFilter(this);
            }
            return;
        }
    }
    reload();
}

bool FieldDataLink::eventFilter(QObject *watched, QEvent *event)
{
    // A control is shown before its window's own show event, so the window finds it loaded.
    if (m_waiting && watched == control() && event->type() == QEvent::Show)
        reload();
    return false;
}

QString FieldDataLink::displayText()
{
    const db::Field *f = field();
    return f ? m_errors.text([f] { return f->displayText(); }, [f] { return f->asString(); }) : QString();
}

QString FieldDataLink::editText()
{
    const db::Field *f = field();
    return f ? m_errors.text([f] { return f->editText(); }, [f] { return f->asString(); }) : QString();
}
