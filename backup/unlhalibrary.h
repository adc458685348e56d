#pragma once

#include "errors.h"

#include <QString>

#include <functional>
#include <memory>

class ModuleLibrary;

// The archiver library "UNLHA32.DLL" (libunlha32.so), loaded by file name for one procedure and released
// when the object goes. Its functions Unlha, UnlhaGetVersion and UnlhaGetRunning are bound by name.
class UnlhaLibrary {
public:
    // The library is missing or cannot be loaded.
    class Missing : public AppError {
    public:
        using AppError::AppError;
    };
    // A function cannot be bound.
    class Unbound : public AppError {
    public:
        using AppError::AppError;
    };

    UnlhaLibrary();
    ~UnlhaLibrary();
    UnlhaLibrary(const UnlhaLibrary &) = delete;
    UnlhaLibrary &operator=(const UnlhaLibrary &) = delete;

    struct Result {
        int code = 0;    // 0 for success, else the archiver's error number
        QString output;  // the text of the 60000-byte output buffer
        bool ok() const { return code == 0; }
        // The output's error lines, for telling the user what went wrong.
        QString errors() const;
    };
    Result run(const QString &commandLine);

    // Hears the file in work and the bytes done of the command's total while a command runs.
    using Progress = std::function<void(const QString &file, quint64 done, quint64 total)>;
    void setProgress(Progress progress) { m_progress = std::move(progress); }

    // The library's file name; tests point it at another library.
    static void setFileName(const QString &fileName);
    static QString fileName();

private:
    static void progressCallback(void *context, const char *fileName, unsigned long long done, unsigned long long total);

    std::unique_ptr<ModuleLibrary> m_library;
    void *m_unlha = nullptr;
    void *m_setProgress = nullptr;
    Progress m_progress;
};
