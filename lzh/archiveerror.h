#pragma once

#include <QString>

#include <exception>

namespace lzh {

// Error numbers of the common archiver interface that Unlha returns (0 is success).
enum ErrorCode : int {
    ErrorFileCrc = 0x800C,        // extracted data does not match its CRC
    ErrorFileOpen = 0x800D,       // a file to pack cannot be opened
    ErrorMoreFresh = 0x800E,      // a newer file already exists (not extracted)
    ErrorAlreadyExist = 0x8010,   // the file exists and overwriting was not allowed
    ErrorMakeDirectory = 0x8012,  // a folder cannot be created
    ErrorCannotWrite = 0x8013,    // a file cannot be written
    ErrorHeaderBroken = 0x8017,   // a damaged entry header
    ErrorArcFileOpen = 0x8018,    // the archive cannot be opened or written
    ErrorNotArcFile = 0x8019,     // not an LZH archive
    ErrorCannotRead = 0x801A,     // a file cannot be read
    ErrorCommandName = 0x801C,    // unknown command or malformed command line
    ErrorAlreadyRunning = 0x801F, // another call is still running
    ErrorNotSupport = 0x8023,     // unknown switch or compression method
    ErrorNotFindArcFile = 0x8029, // the archive does not exist
    ErrorNotFileName = 0x802B,    // an unsafe or unusable entry name
    ErrorNotFindFile = 0x8031,    // no file matches the given names
    ErrorUnexpectedEof = 0x8042,  // the archive ends inside an entry
    ErrorBrokenData = 0x8048,     // compressed data that cannot be decoded
};

// A failure with its error number and a message for the user.
class ArchiveError : public std::exception {
public:
    ArchiveError(int code, QString message) : m_code(code), m_message(std::move(message)) {}
    int code() const noexcept { return m_code; }
    const QString &message() const noexcept { return m_message; }
    const char *what() const noexcept override { return "lzh::ArchiveError"; }

private:
    int m_code;
    QString m_message;
};

} // namespace lzh
