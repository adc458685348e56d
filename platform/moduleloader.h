#pragma once

#include <QString>

// One module library loaded by its Windows file name: "Vistrel.dll" loads libVistrel.so from the
// program's folder. Loading and looking up raise DllError with the caller's message; the library is
// unloaded when the object goes unless keepLoaded() was called, so a failed load or look-up never
// leaves it behind. Loading an already loaded library only raises its use count.
class ModuleLibrary {
public:
    ModuleLibrary(const QString &fileName, const QString &loadErrorText);
    ~ModuleLibrary();
    ModuleLibrary(const ModuleLibrary &) = delete;
    ModuleLibrary &operator=(const ModuleLibrary &) = delete;

    // The address of the exported entry point; DllError(missingText) when the library lacks it.
    template <typename Entry>
    Entry entry(const char *name, const QString &missingText) const
    {
        return reinterpret_cast<Entry>(resolve(name, missingText));
    }

    // Keeps the library loaded after this object goes (the main window's modules after a good call).
    void keepLoaded() { m_keep = true; }

    // The shared-library path for a Windows library name: "Vistrel.dll" -> <program folder>/libVistrel.so.
    static QString libraryPath(const QString &fileName);

private:
    void *resolve(const char *name, const QString &missingText) const;

    void *m_handle = nullptr;
    bool m_keep = false;
};
