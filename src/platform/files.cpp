// files.cpp -- file services over POSIX, shared by both backends.
//
// Pictures live in the current directory. Names are matched without regard
// to case, and a save goes through a temporary file that is flushed and then
// renamed over the target, so a failing disk never costs an earlier picture.
#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "platform/file_faults.h"
#include "platform/platform.h"
#ifdef __EMSCRIPTEN__
#include "platform/web/web.h"
#endif

namespace {

// Temporary files start with this prefix; it can never match NAME.RAW of an
// 8-character name, so a stale one never counts as a picture.
constexpr std::string_view TEMPORARY_PREFIX = ".quarvel-save-";

std::string directoryOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string{} : path.substr(0, slash + 1);
}

// The injected write fault, if any: how many more bytes may go out, and
// whether meeting the limit kills the process.
struct WriteFaultState {
    bool active = false;
    bool crash = false;
    std::size_t bytesLeft = 0;
};

// Set only by tests, through injectWriteFault.
WriteFaultState writeFault;

// The file's bytes on the disk. In the browser there is no disk below the
// file system: its storage is written through after the rename instead
// (webPicturesChanged), and fsync there would suspend the program to write
// the storage before the picture has its name.
bool flushToDisk(int descriptor)
{
#ifdef __EMSCRIPTEN__
    (void)descriptor;
    return true;
#else
    return fsync(descriptor) == 0;
#endif
}

// A plain file, or a link to one: what a load can open. A folder or a FIFO
// of a picture's name is passed over.
bool isPlainFile(const char* path)
{
    struct stat status {};
    return stat(path, &status) == 0 && S_ISREG(status.st_mode);
}

}  // namespace

void injectWriteFault(std::size_t bytes, bool crash)
{
    writeFault = {true, crash, bytes};
}

void clearWriteFault() { writeFault = {}; }

bool findPicture(std::string_view name, std::string& found)
{
    DIR* directory = opendir(".");
    if (directory == nullptr)
        return false;
    const std::string wanted{name};
    bool match = false;
    while (const dirent* entry = readdir(directory)) {
        if (strcasecmp(entry->d_name, wanted.c_str()) != 0 || !isPlainFile(entry->d_name))
            continue;
        // The exact spelling wins, else the first in byte order: the same
        // choice whatever order the folder lists its names in.
        if (!match || entry->d_name == wanted ||
            (found != wanted && std::strcmp(entry->d_name, found.c_str()) < 0)) {
            found = entry->d_name;
            match = true;
        }
    }
    closedir(directory);
    return match;
}

int openForReading(const std::string& path, FileHandle& file)
{
    const int descriptor = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (descriptor < 0)
        return errno;
    struct stat status {};
    if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        const int error = S_ISDIR(status.st_mode) ? EISDIR : EINVAL;
        close(descriptor);
        return error;
    }
    file.descriptor = descriptor;
    file.temporaryPath.clear();
    return FILE_OK;
}

int readBlock(FileHandle& file, std::span<std::uint8_t> bytes, std::size_t& moved)
{
    moved = 0;
    while (moved < bytes.size()) {
        const ssize_t got = read(file.descriptor, bytes.data() + moved, bytes.size() - moved);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (got == 0)
            break;
        moved += static_cast<std::size_t>(got);
    }
    return FILE_OK;
}

void closeFile(FileHandle& file)
{
    if (file.descriptor >= 0)
        close(file.descriptor);
    file.descriptor = -1;
}

int createTemporary(const std::string& target, FileHandle& file)
{
    std::string path = directoryOf(target);
    path += TEMPORARY_PREFIX;
    path += "XXXXXX";
    const int descriptor = mkostemp(path.data(), O_CLOEXEC);
    if (descriptor < 0)
        return errno;
    file.descriptor = descriptor;
    file.temporaryPath = path;
    return FILE_OK;
}

int writeBlock(FileHandle& file, std::span<const std::uint8_t> bytes, std::size_t& moved)
{
    moved = 0;
    const bool cutShort = writeFault.active && bytes.size() > writeFault.bytesLeft;
    if (cutShort)
        bytes = bytes.first(writeFault.bytesLeft);
    while (moved < bytes.size()) {
        const ssize_t put = write(file.descriptor, bytes.data() + moved, bytes.size() - moved);
        if (put < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (put == 0)
            return EIO;
        moved += static_cast<std::size_t>(put);
    }
    if (writeFault.active) {
        writeFault.bytesLeft -= moved;
        if (cutShort) {
            if (writeFault.crash)
                std::raise(SIGKILL);
            return ENOSPC;
        }
    }
    return FILE_OK;
}

int commitFile(FileHandle& file, const std::string& target)
{
    // Pictures are made readable as an ordinary created file would be.
    const mode_t mask = umask(0);
    umask(mask);
    int error = FILE_OK;
    if (fchmod(file.descriptor, 0666 & ~mask) != 0 || !flushToDisk(file.descriptor))
        error = errno;
    if (close(file.descriptor) != 0 && error == FILE_OK)
        error = errno;
    file.descriptor = -1;
    if (error == FILE_OK && rename(file.temporaryPath.c_str(), target.c_str()) != 0)
        error = errno;
    if (error != FILE_OK)
        unlink(file.temporaryPath.c_str());
    file.temporaryPath.clear();
#ifdef __EMSCRIPTEN__
    // The page's storage lives in memory until written through.
    if (error == FILE_OK)
        webPicturesChanged();
#endif
    return error;
}

void discardFile(FileHandle& file)
{
    closeFile(file);
    if (!file.temporaryPath.empty())
        unlink(file.temporaryPath.c_str());
    file.temporaryPath.clear();
}
