#pragma once

// The archiver library libunlha32.so, driven by text command lines like the UNLHA32 library it
// stands in for. Text is NUL-terminated UTF-8.
//
//   int Unlha(void *window, const char *commandLine, char *output, unsigned long outputSize)
//       Runs one command line (see lzh::Archiver for the commands) and writes its text output into
//       `output`, cut at a whole character to fit outputSize bytes including the final NUL.
//       Returns 0 on success or the error number of the first failure (0x8000 and up).
//   unsigned short UnlhaGetVersion()   the version times 100 (1.00 → 100)
//   int UnlhaGetRunning()              non-zero while a call of Unlha is running

#ifdef __cplusplus
extern "C" {
#endif

#define UNLHA_API __attribute__((visibility("default")))

// For programs linked with the library; the backup module loads it at run time through the types below.
UNLHA_API int Unlha(void *window, const char *commandLine, char *output, unsigned long outputSize);
UNLHA_API unsigned short UnlhaGetVersion(void);
UNLHA_API int UnlhaGetRunning(void);
// Progress of the calls that follow on this thread: the callback hears the file being packed, extracted or
// tested, with the bytes done and the total of the command's files; a null callback stops the reports.
typedef void (*UnlhaProgressCallback)(void *context, const char *fileName, unsigned long long done,
                                      unsigned long long total);
UNLHA_API void UnlhaSetProgress(UnlhaProgressCallback callback, void *context);

typedef int (*UnlhaFunction)(void *window, const char *commandLine, char *output, unsigned long outputSize);
typedef unsigned short (*UnlhaGetVersionFunction)(void);
typedef int (*UnlhaGetRunningFunction)(void);
typedef void (*UnlhaSetProgressFunction)(UnlhaProgressCallback callback, void *context);

#ifdef __cplusplus
}
#endif
