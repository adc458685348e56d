/*
 * Loads the archiver library named by a process-wide file name and binds its command entry, two
 * more required entries and an optional progress entry. Any later run passes one UTF-8 command
 * line to the bound command entry and gathers its text output in a fixed buffer; Result::errors
 * turns that output into a message. A load failure becomes Missing and a binding failure becomes
 * Unbound. The library stays loaded as long as m_library lives. Around each run the progress hook
 * is set, routed through progressCallback to the stored Progress, and cleared again.
 */
#include "unlhalibrary.h"

#include "moduleloader.h"
#include "unlha32.h"

#include <QByteArray>
#include <QStringList>

#include <dlfcn.h>

namespace {

// Shared by every instance; a change affects only libraries constructed afterwards.
QString g_fileName = QStringLiteral("UNLHA32.DLL");

// Byte size of the output buffer that run hands to the command entry.
constexpr unsigned long OutputSize = 60000;

} // namespace

void UnlhaLibrary::setFileName(const QString &fileName)
{
    g_fileName = fileName;
}

QString UnlhaLibrary::fileName()
{
    return g_fileName;
}

UnlhaLibrary::UnlhaLibrary()
{
    try {
        // A DllError from loading is turned into Missing with a message for the user.
        m_library = std::make_unique<ModuleLibrary>(g_fileName, QString());
    } catch (const DllError &) {
        throw Missing(QStringLiteral("バックアップが正常に実行できません.\n\nファイル名 UNLHA32.DLL がありません."
                                     "ディレクトリ\\WINDOWS\\SYSTEM\\にコピーしてください."));
    }
    try {
        m_unlha = reinterpret_cast<void *>(m_library->entry<UnlhaFunction>("Unlha", QString()));
        // These two entries are looked up only so that a library lacking either one fails here as
        // Unbound; their addresses are not kept.
        m_library->entry<UnlhaGetVersionFunction>("UnlhaGetVersion", QString());
        m_library->entry<UnlhaGetRunningFunction>("UnlhaGetRunning", QString());
    } catch (const DllError &) {
        throw Unbound(QString());
    }
    // Progress reports are an extra of our library; another one without them still works.
    try {
        m_setProgress = reinterpret_cast<void *>(m_library->entry<UnlhaSetProgressFunction>("UnlhaSetProgress", QString()));
    } catch (const DllError &) {
        m_setProgress = nullptr;
    }
}

UnlhaLibrary::~UnlhaLibrary() = default;

void UnlhaLibrary::progressCallback(void *context, const char *fileName, unsigned long long done, unsigned long long total)
{
    // The context is the this pointer that run registered, and the file name arrives as UTF-8.
    auto *self = static_cast<UnlhaLibrary *>(context);
    if (self->m_progress)
        self->m_progress(QString::fromUtf8(fileName), done, total);
}

UnlhaLibrary::Result UnlhaLibrary::run(const QString &commandLine)
{
    // Null when the library has no progress entry, and then both hook steps are skipped.
    auto setProgress = reinterpret_cast<UnlhaSetProgressFunction>(m_setProgress);
    if (setProgress)
        setProgress(m_progress ? &UnlhaLibrary::progressCallback : nullptr, this);
    // Zero-filled so that fromUtf8 on the raw pointer stops where the library's text ends.
    QByteArray buffer(qsizetype(OutputSize), '\0');
    const QByteArray command = commandLine.toUtf8();
    Result result;
    result.code = reinterpret_cast<UnlhaFunction>(m_unlha)(nullptr, command.constData(), buffer.data(), OutputSize);
    result.output = QString::fromUtf8(buffer.constData());
    // Cleared so the library keeps no pointer to this object once run returns.
    if (setProgress)
        setProgress(nullptr, nullptr);
    return result;
}

QString UnlhaLibrary::Result::errors() const
{
    QStringList lines;
    for (const QString &line : output.split(QLatin1Char('\n')))
        if (line.startsWith(QStringLiteral("エラー")))
            lines.append(line);
    // With no error lines, the code is shown as at least four hex digits; for example, 32775 gives
    // "0x8007".
    if (lines.isEmpty())
        return QStringLiteral("書庫の処理に失敗しました（エラー番号 0x%1）。").arg(code, 4, 16, QLatin1Char('0'));
    // Keeps only the first five error lines.
    while (lines.size() > 5)
        lines.removeLast();
    return lines.join(QLatin1Char('\n'));
}
