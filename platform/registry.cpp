#include "registry.h"

#include <QDir>
#include <QRegularExpression>
#include <QStandardPaths>

Registry::Registry()
    : m_file(storagePath(), IniFile::Encoding::Utf8)
{
}

QString Registry::storagePath()
{
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return QDir(config).filePath(QStringLiteral("Vova/Software-Vova.ini"));
}

bool Registry::sectionExists(const QString &section) const
{
    return m_file.sectionExists(section);
}

bool Registry::valueExists(const QString &section, const QString &name) const
{
    return m_file.valueExists(section, name);
}

QStringList Registry::sections() const
{
    return m_file.sections();
}

QString Registry::readString(const QString &section, const QString &name, const QString &defaultValue) const
{
    return m_file.readString(section, name, defaultValue);
}

int Registry::readInteger(const QString &section, const QString &name, int defaultValue) const
{
    return m_file.readInteger(section, name, defaultValue);
}

bool Registry::readBool(const QString &section, const QString &name, bool defaultValue) const
{
    return m_file.readInteger(section, name, defaultValue ? 1 : 0) != 0;
}

QDate Registry::readDate(const QString &section, const QString &name, const QDate &defaultValue) const
{
    const QDate date = parseDate(readString(section, name));
    return date.isValid() ? date : defaultValue;
}

void Registry::writeString(const QString &section, const QString &name, const QString &value)
{
    m_file.writeString(section, name, value);
}

void Registry::writeInteger(const QString &section, const QString &name, int value)
{
    m_file.writeInteger(section, name, value);
}

void Registry::writeBool(const QString &section, const QString &name, bool value)
{
    m_file.writeString(section, name, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void Registry::writeDate(const QString &section, const QString &name, const QDate &value)
{
    m_file.writeString(section, name, dateText(value));
}

void Registry::eraseValue(const QString &section, const QString &name)
{
    m_file.eraseKey(section, name);
}

void Registry::eraseSection(const QString &section)
{
    m_file.eraseSection(section);
}

QString Registry::dateText(const QDate &date)
{
    return date.isValid() ? date.toString(QStringLiteral("yyyy/MM/dd")) : QString();
}

QDate Registry::parseDate(const QString &text)
{
    static const QRegularExpression re(QStringLiteral("^\\s*(\\d{4})/(\\d{1,2})/(\\d{1,2})\\s*$"));
    const auto m = re.match(text);
    if (!m.hasMatch())
        return {};
    return QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
}
