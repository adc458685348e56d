#pragma once

#include <QString>

class QWidget;

// Keeps a window's position in the registry key \Software\Vova\<section>: the value "Maximized"
// ("Max" or "Nor") with Left, Top, Width and Height, or Left and Top only for windows of fixed size.
// Missing values keep the design value of the window.
class RegistryPlacement {
public:
    enum class Values { Full, TopLeft };

    RegistryPlacement(QString section, Values values = Values::Full);

    // Applies the stored placement; "Max" maximises the window, anything else sets the values.
    void restore(QWidget *window) const;
    // A maximised window writes only "Maximized" = "Max"; otherwise "Nor" and the values.
    void save(const QWidget *window) const;

private:
    QString m_section;
    Values m_values;
};

// Keeps a window's Left, Top, Width and Height in a section of an INI file (by default the program's
// own "Vova.INI" in the home folder).
class IniPlacement {
public:
    explicit IniPlacement(QString section, QString iniPath = {});

    void restore(QWidget *window) const;
    // Throws AppError when the INI file cannot be written.
    void save(const QWidget *window) const;

private:
    QString m_section;
    QString m_path;
};
