#include "datalink.h"

#include "dataset.h"
#include "datasource.h"
#include "field.h"

#include <QEvent>
#include <QHash>
#include <QPointer>
#include <QWidget>

#include <utility>

namespace {

// The loads that wait in a hidden window (FieldDataLink::loadOnlyWhenShown), run when the window asks
// for them before it shows, or else as it is shown.
class WaitingLoads : public QObject {
public:
    explicit WaitingLoads(QWidget *window)
        : QObject(window)
        , m_window(window)
    {
        windows().insert(window, this);
        window->installEventFilter(this);
    }
    ~WaitingLoads() override { windows().remove(m_window); }

    // A hidden control asks on the first move after its window was shown: a hash lookup, not a search
    // through the window's properties.
    static WaitingLoads *of(const QWidget *window) { return windows().value(window); }

    void add(FieldDataLink *link) { m_links.append(link); }

    void loadAll()
    {
        const QList<QPointer<FieldDataLink>> links = std::exchange(m_links, {});
        for (const QPointer<FieldDataLink> &link : links) {
            if (link && link->isWaiting())
                link->reload();
        }
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == parent() && event->type() == QEvent::Show)
            loadAll();
        return false;
    }

private:
    // The windows that wait, each with its list. Never destroyed: a window may outlive static objects.
    static QHash<const QWidget *, WaitingLoads *> &windows()
    {
        static auto *waiting = new QHash<const QWidget *, WaitingLoads *>;
        return *waiting;
    }

    const QWidget *m_window;
    QList<QPointer<FieldDataLink>> m_links;
};

} // namespace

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
    if (!WaitingLoads::of(window))
        new WaitingLoads(window);
}

void FieldDataLink::loadWaiting(QWidget *window)
{
    if (WaitingLoads *waiting = WaitingLoads::of(window))
        waiting->loadAll();
}

void FieldDataLink::reload()
{
    m_waiting = false;
    if (m_load)
        m_errors.run(m_load);
}

void FieldDataLink::refresh()
{
    // A control on screen loads at once; only a hidden one looks for its window (every move reaches here).
    // One that waits already is in the list of its window, which has not been shown since.
    if (!control()->isVisible()) {
        if (m_waiting)
            return;
        const QWidget *window = control()->window();
        WaitingLoads *waiting = window->isVisible() ? nullptr : WaitingLoads::of(window);
        if (waiting) {
            m_waiting = true;
            waiting->add(this);
            return;
        }
    }
    reload();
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
