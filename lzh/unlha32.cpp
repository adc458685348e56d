/*
 * Implements the exported C entry points on top of lzh::Archiver. Unlha runs one command line,
 * copies the text output into the caller's buffer and returns the result code. A process-wide flag
 * refuses overlapping calls, and the progress callback is kept per thread and read when Unlha
 * starts.
 */
#include "unlha32.h"

#include "archiveerror.h"
#include "archiver.h"

#include <QByteArray>

#include <atomic>
#include <cstring>

namespace {

std::atomic<bool> running{false};
thread_local UnlhaProgressCallback progressCallback = nullptr;
thread_local void *progressContext = nullptr;

// Copies the text into the caller's buffer, cut before a partial UTF-8 character, always terminated.
void copyOutput(const QByteArray &text, char *output, unsigned long size)
{
    if (!output || size == 0)
        return;
    // The cut backs off over continuation bytes (10xxxxxx). Example: for "aé" (61 C3 A9) and size
    // 3, n goes from 2 to 1 and the output is "a".
    std::size_t n = std::min<std::size_t>(std::size_t(text.size()), size - 1);
    if (n < std::size_t(text.size()))
        while (n > 0 && (static_cast<unsigned char>(text[qsizetype(n)]) & 0xC0) == 0x80)
            --n;
    std::memcpy(output, text.constData(), n);
    output[n] = '\0';
}

} // namespace

int Unlha(void *window, const char *commandLine, char *output, unsigned long outputSize)
{
    (void)window;
    if (running.exchange(true)) {
        copyOutput(QByteArrayLiteral("エラー: 書庫の処理を実行中です。\n"), output, outputSize);
        return lzh::ErrorAlreadyRunning;
    }
    int result = 0;
    QByteArray text;
    try {
        lzh::Archiver archiver;
        if (progressCallback) {
            // These are copied so the lambda keeps the callback and context that were set when
            // this call began.
            const UnlhaProgressCallback callback = progressCallback;
            void *const context = progressContext;
            archiver.setProgress([callback, context](const QString &name, std::uint64_t done, std::uint64_t total) {
                callback(context, name.toUtf8().constData(), done, total);
            });
        }
        result = archiver.run(QString::fromUtf8(commandLine ? commandLine : ""));
        text = archiver.output().toUtf8();
    } catch (...) {
        result = lzh::ErrorCannotRead;
        text = QByteArrayLiteral("エラー: 書庫の処理中に予期しない問題が発生しました。\n");
    }
    copyOutput(text, output, outputSize);
    // The flag is cleared only after the output is copied. The early return never clears it,
    // because that call did not set it.
    running = false;
    return result;
}

unsigned short UnlhaGetVersion()
{
    return 100;
}

void UnlhaSetProgress(UnlhaProgressCallback callback, void *context)
{
    progressCallback = callback;
    progressContext = context;
}

int UnlhaGetRunning()
{
    return running ? 1 : 0;
}
