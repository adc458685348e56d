/*
 * Saves and restores a window's position and size under a named section, RegistryPlacement in the
 * registry together with a maximised flag and IniPlacement in an INI file. Both go through
 * placementOf, which gives a maximised window's normal geometry, and both read each value with the
 * window's current one as the default, so restore keeps the design placement wherever a value is
 * missing.
 */
#include "windowplacement.h"

#include "home.h"
#include "inifile.h"
#include "registry.h"

#include <QWidget>

namespace {

const QString kMaximized = QStringLiteral("Maximized");
const QString kLeft = QStringLiteral("Left");
const QString kTop = QStringLiteral("Top");
const QString kWidth = QStringLiteral("Width");
const QString kHeight = QStringLiteral("Height");

// The window's outer position and its size, as the values are kept.
QRect placementOf(const QWidget *window)
{
    // The position comes from pos(), which includes the frame, except for a maximised window,
    // where only the normal geometry tells where it returns to.
    const QRect normal = window->isMaximized() ? window->normalGeometry() : window->geometry();
    return QRect(window->isMaximized() ? normal.topLeft() : window->pos(), normal.size());
}

} // namespace

RegistryPlacement::RegistryPlacement(QString section, Values values)
    : m_section(std::move(section))
    , m_values(values)
{
}

void RegistryPlacement::restore(QWidget *window) const
{
    const Registry registry;
    // With Full values and "Max" stored the window is only maximised; the stored normal values are
    // not applied.
    if (m_values == Values::Full && registry.readString(m_section, kMaximized) == QLatin1String("Max")) {
        window->setWindowState(window->windowState() | Qt::WindowMaximized);
        return;
    }
    const QRect design = placementOf(window);
    // A missing value falls back to the current one: with no Left stored the window keeps
    // design.x().
    window->move(registry.readInteger(m_section, kLeft, design.x()), registry.readInteger(m_section, kTop, design.y()));
    // TopLeft windows keep their own size; only their position is restored.
    if (m_values == Values::Full) {
        window->resize(registry.readInteger(m_section, kWidth, design.width()),
                       registry.readInteger(m_section, kHeight, design.height()));
    }
}

void RegistryPlacement::save(const QWidget *window) const
{
    // One write of the settings file (each is synced to the disk), whatever the number of values.
    QList<std::pair<QString, QString>> values;
    const bool full = m_values == Values::Full;
    if (full)
        values.append({kMaximized, window->isMaximized() ? QStringLiteral("Max") : QStringLiteral("Nor")});
    // A maximised window keeps the last normal values.
    if (!full || !window->isMaximized()) {
        // A TopLeft window writes its position even while maximised.
        const QRect placement = placementOf(window);
        values.append({kLeft, QString::number(placement.x())});
        values.append({kTop, QString::number(placement.y())});
        if (full) {
            values.append({kWidth, QString::number(placement.width())});
            values.append({kHeight, QString::number(placement.height())});
        }
    }
    Registry().writeStrings(m_section, values, Registry::Report::Once);
}

IniPlacement::IniPlacement(QString section, QString iniPath)
    : m_section(std::move(section))
    , m_path(iniPath.isEmpty() ? home::programIniPath() : std::move(iniPath))
{
}

void IniPlacement::restore(QWidget *window) const
{
    const IniFile ini(m_path);
    const QRect design = placementOf(window);
    window->move(ini.readInteger(m_section, kLeft, design.x()), ini.readInteger(m_section, kTop, design.y()));
    // The INI keeps no maximised flag, so a window saved while maximised comes back at its normal
    // size.
    window->resize(ini.readInteger(m_section, kWidth, design.width()), ini.readInteger(m_section, kHeight, design.height()));
}

void IniPlacement::save(const QWidget *window) const
{
    IniFile ini(m_path);
    const QRect placement = placementOf(window);
    ini.writeInteger(m_section, kLeft, placement.x());
    ini.writeInteger(m_section, kTop, placement.y());
    ini.writeInteger(m_section, kWidth, placement.width());
    ini.writeInteger(m_section, kHeight, placement.height());
}
