#pragma once

#include <QString>

// The four numbers of a file's version (major, minor, release, build). Our own binaries carry the
// program's version as a marked text ("version resource"); any other file has none and reads as zeros.
struct VersionNumbers {
    int major = 0;
    int minor = 0;
    int release = 0;
    int build = 0;

    bool isNull() const { return major == 0 && minor == 0 && release == 0 && build == 0; }
    QString text() const; // "1.0.0.0"
    friend bool operator==(const VersionNumbers &, const VersionNumbers &) = default;
};

namespace versioninfo {

// The version this build of the program was made with.
VersionNumbers program();

// The version of the file: the program's own file and every binary carrying our version mark give
// their version; missing files and other files give zeros.
VersionNumbers ofFile(const QString &path);

} // namespace versioninfo

// Puts our version mark into a binary; place once in one source file of a binary that should report
// its version (the program library and the controls library carry it already).
#define BIKE_VERSION_RESOURCE_TEXT                                                                    \
    "\nBIKE-VERSION-RESOURCE:" BIKE_VERSION_NUMBER_TEXT(BIKE_VERSION_MAJOR) "." BIKE_VERSION_NUMBER_TEXT( \
        BIKE_VERSION_MINOR) "." BIKE_VERSION_NUMBER_TEXT(BIKE_VERSION_PATCH) "." BIKE_VERSION_NUMBER_TEXT(BIKE_VERSION_TWEAK) ";"
#define BIKE_VERSION_NUMBER_TEXT(n) BIKE_VERSION_NUMBER_TEXT_(n)
#define BIKE_VERSION_NUMBER_TEXT_(n) #n
#define BIKE_VERSION_RESOURCE()                                                                       \
    [[gnu::used]] static const char bikeVersionResource[] = BIKE_VERSION_RESOURCE_TEXT
