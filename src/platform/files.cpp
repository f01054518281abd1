// files.cpp -- file services over POSIX, shared by all the backends.
//
// Pictures live in the current directory. Names are matched without regard
// to case. A save writes the new file without a name (O_TMPFILE) in the
// destination's directory, sets its mode, flushes it, links it under a
// temporary name and renames that over the destination, then flushes the
// directory: a failing disk never costs an earlier picture, and a process
// killed part way leaves nothing behind. Where the file system has no
// unnamed files the file is named from the start; termination signals remove
// it, and a later save removes one left by a process killed outright.
#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "platform/file_faults.h"
#include "platform/platform.h"
#ifdef __EMSCRIPTEN__
#include "platform/web/web.h"
#endif

namespace {

// Temporary files start with this prefix; it can never match NAME.RAW of an
// 8-character name, so a stale one never counts as a picture.
constexpr std::string_view TEMPORARY_PREFIX = ".quarvel-save-";

// Links followed before a name counts as a loop, as the kernel's limit.
constexpr int LINK_LIMIT = 40;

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

// What each step of a save does when a test has armed it.
struct StepFaultState {
    bool armed = false;
    StepFault fault = StepFault::fail;
    int error = 0;
};

// Set only by tests, through injectStepFault; indexed by SaveStep.
std::array<StepFaultState, static_cast<std::size_t>(SaveStep::count)> stepFaults;

// Before each step: FILE_OK to go on, or the error a test asked for.
int stepFault(SaveStep step)
{
    const StepFaultState& fault = stepFaults[static_cast<std::size_t>(step)];
    if (!fault.armed)
        return FILE_OK;
    if (fault.fault == StepFault::stop) {
        std::raise(SIGSTOP);
        return FILE_OK;
    }
    return fault.error;
}

// The named temporary file of the save under way, for the signal handler: a
// plain buffer, since a handler may read nothing that allocates.
char pendingPath[PATH_MAX];
volatile std::sig_atomic_t pendingSet = 0;

void setPending(const std::string& path)
{
    pendingSet = 0;
    if (path.size() >= sizeof pendingPath)
        return;
    std::memcpy(pendingPath, path.c_str(), path.size() + 1);
    pendingSet = 1;
}

void clearPending() { pendingSet = 0; }

// SIGTERM, SIGINT, SIGHUP: no name of a save under way stays behind. Only
// what is safe in a signal handler.
void endOnSignal(int signal)
{
    if (pendingSet != 0)
        unlink(pendingPath);
    _exit(128 + signal);
}

int fileModeMask()
{
    const mode_t mask = umask(0);
    umask(mask);
    return static_cast<int>(mask);
}

// `path` with its symbolic links followed to the name that is not a link
// (which may not exist yet). Relative links are read from the link's folder.
int followLinks(const std::string& path, std::string& destination)
{
    destination = path;
    for (int links = 0;; ++links) {
        struct stat status {};
        if (lstat(destination.c_str(), &status) != 0)
            return errno == ENOENT ? FILE_OK : errno;
        if (!S_ISLNK(status.st_mode))
            return FILE_OK;
        if (links == LINK_LIMIT)
            return ELOOP;
        char text[PATH_MAX];
        const ssize_t length = readlink(destination.c_str(), text, sizeof text - 1);
        if (length < 0)
            return errno;
        const std::string link(text, static_cast<std::size_t>(length));
        destination = link.starts_with('/') ? link : directoryOf(destination) + link;
    }
}

// A name in `directory` for a temporary file, new on every call.
std::string temporaryName(const std::string& directory)
{
    static unsigned serial = 0;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    char suffix[40];
    std::snprintf(suffix, sizeof suffix, "%d-%u-%ld", static_cast<int>(getpid()), ++serial,
                  static_cast<long>(now.tv_nsec));
    std::string name = directory;
    name += TEMPORARY_PREFIX;
    name += suffix;
    return name;
}

// Remove the temporary files in `directory` that no living save holds: every
// save keeps an exclusive lock on its file until it is committed.
void removeStaleTemporaries(const std::string& directory)
{
    DIR* folder = opendir(directory.empty() ? "." : directory.c_str());
    if (folder == nullptr)
        return;
    while (const dirent* entry = readdir(folder)) {
        if (!std::string_view(entry->d_name).starts_with(TEMPORARY_PREFIX))
            continue;
        const std::string path = directory + entry->d_name;
        const int descriptor = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (descriptor < 0)
            continue;
        struct stat held {}, named {};
        if (fstat(descriptor, &held) == 0 && S_ISREG(held.st_mode) && flock(descriptor, LOCK_EX | LOCK_NB) == 0 &&
            lstat(path.c_str(), &named) == 0 && named.st_ino == held.st_ino && named.st_dev == held.st_dev)
            unlink(path.c_str());
        close(descriptor);
    }
    closedir(folder);
}

// The file without a name, locked: EOPNOTSUPP and its kin when the file
// system (or a kernel without /proc) cannot give one.
int createUnnamed(const std::string& directory, FileHandle& file)
{
    if (const int error = stepFault(SaveStep::createUnnamed); error != FILE_OK)
        return error;
    // Linking it later goes through /proc/self/fd.
    if (access("/proc/self/fd", X_OK) != 0)
        return EOPNOTSUPP;
    // Readable by nobody else until commitFile gives it its mode.
    const int descriptor =
        open(directory.empty() ? "." : directory.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (descriptor < 0)
        return errno;
    flock(descriptor, LOCK_EX);
    file.descriptor = descriptor;
    file.unnamed = true;
    return FILE_OK;
}

int createNamed(const std::string& directory, FileHandle& file)
{
    if (const int error = stepFault(SaveStep::createNamed); error != FILE_OK)
        return error;
    for (;;) {
        std::string path = directory;
        path += TEMPORARY_PREFIX;
        path += "XXXXXX";
        const int descriptor = mkostemp(path.data(), O_CLOEXEC);
        if (descriptor < 0)
            return errno;
        setPending(path);
        // Locked before anyone may take it for stale; if another save's sweep
        // came between, the name is gone and a new one is made.
        flock(descriptor, LOCK_EX);
        struct stat held {}, named {};
        if (fstat(descriptor, &held) == 0 && lstat(path.c_str(), &named) == 0 && held.st_ino == named.st_ino) {
            file.descriptor = descriptor;
            file.temporaryPath = path;
            file.unnamed = false;
            return FILE_OK;
        }
        clearPending();
        close(descriptor);
    }
}

// Link the unnamed file under a temporary name of its directory.
int linkUnnamed(FileHandle& file)
{
    if (const int error = stepFault(SaveStep::link); error != FILE_OK)
        return error;
    const std::string procPath = writablePath(file);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string path = temporaryName(directoryOf(file.destination));
        setPending(path);
        if (linkat(AT_FDCWD, procPath.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            file.temporaryPath = path;
            return FILE_OK;
        }
        clearPending();
        if (errno != EEXIST)
            return errno;
    }
    return EEXIST;
}

int syncDirectory(const std::string& directory)
{
    if (const int error = stepFault(SaveStep::syncDirectory); error != FILE_OK)
        return error;
    const int descriptor = open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return errno;
    int error = flushToDisk(descriptor) ? FILE_OK : errno;
    // Some file systems keep no directory to flush.
    if (error == EINVAL)
        error = FILE_OK;
    close(descriptor);
    return error;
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

void injectStepFault(SaveStep step, StepFault fault, int error)
{
    stepFaults[static_cast<std::size_t>(step)] = {true, fault, error};
}

void clearStepFaults() { stepFaults = {}; }

void protectFiles(bool handleTermination)
{
    std::signal(SIGXFSZ, SIG_IGN);
    if (!handleTermination)
        return;
    struct sigaction action {};
    action.sa_handler = endOnSignal;
    sigemptyset(&action.sa_mask);
    for (const int signal : {SIGTERM, SIGINT, SIGHUP})
        sigaddset(&action.sa_mask, signal);
    for (const int signal : {SIGTERM, SIGINT, SIGHUP})
        sigaction(signal, &action, nullptr);
}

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
    file = FileHandle{};
    file.descriptor = descriptor;
    return FILE_OK;
}

int openInput(const std::string& path, FileHandle& file, InputKind& kind)
{
    const int descriptor =
        path == "-" ? fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0) : open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (descriptor < 0)
        return errno;
    struct stat status {};
    if (fstat(descriptor, &status) != 0 || S_ISDIR(status.st_mode)) {
        const int error = S_ISDIR(status.st_mode) ? EISDIR : errno;
        close(descriptor);
        return error;
    }
    kind = S_ISREG(status.st_mode)                                ? InputKind::regular
           : S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode) ? InputKind::device
                                                                  : InputKind::pipe;
    file = FileHandle{};
    file.descriptor = descriptor;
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
    file = FileHandle{};
    if (const int error = followLinks(target, file.destination); error != FILE_OK)
        return error;
    struct stat status {};
    if (stat(file.destination.c_str(), &status) == 0) {
        if (S_ISDIR(status.st_mode))
            return EISDIR;
        if (S_ISREG(status.st_mode)) {
            // As a plain open for writing would refuse it.
            if (access(file.destination.c_str(), W_OK) != 0)
                return errno;
            file.replacing = true;
            // Set-user and set-group bits are not carried over to a new file.
            file.mode = status.st_mode & 01777;
            file.owner = status.st_uid;
            file.group = status.st_gid;
        }
    } else if (errno != ENOENT) {
        return errno;
    }
    if (!file.replacing)
        file.mode = 0666 & ~static_cast<std::uint32_t>(fileModeMask());

    const std::string directory = directoryOf(file.destination);
    removeStaleTemporaries(directory);
    int error = createUnnamed(directory, file);
    if (error == EOPNOTSUPP || error == EISDIR || error == EINVAL)
        error = createNamed(directory, file);
    return error;
}

int writeBlock(FileHandle& file, std::span<const std::uint8_t> bytes, std::size_t& moved)
{
    moved = 0;
    if (const int error = stepFault(SaveStep::write); error != FILE_OK)
        return error;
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

int seekFile(FileHandle& file, std::uint64_t offset)
{
    if (offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max()))
        return EFBIG;
    return lseek(file.descriptor, static_cast<off_t>(offset), SEEK_SET) < 0 ? errno : FILE_OK;
}

int commitFile(FileHandle& file)
{
    int error = stepFault(SaveStep::setMode);
    if (error == FILE_OK && file.replacing) {
        // The owner first (that clears set-id bits); a saver who may not give
        // the file away keeps at least the group where allowed.
        if (fchown(file.descriptor, static_cast<uid_t>(file.owner), static_cast<gid_t>(file.group)) != 0)
            fchown(file.descriptor, static_cast<uid_t>(-1), static_cast<gid_t>(file.group));
    }
    if (error == FILE_OK && fchmod(file.descriptor, static_cast<mode_t>(file.mode)) != 0)
        error = errno;
    if (error == FILE_OK)
        error = stepFault(SaveStep::sync);
    if (error == FILE_OK && !flushToDisk(file.descriptor))
        error = errno;
    if (error == FILE_OK && file.unnamed)
        error = linkUnnamed(file);
    if (error == FILE_OK)
        error = stepFault(SaveStep::rename);
    if (error == FILE_OK && rename(file.temporaryPath.c_str(), file.destination.c_str()) != 0)
        error = errno;
    if (error != FILE_OK) {
        discardFile(file);
        return error;
    }
    clearPending();
    file.temporaryPath.clear();
    closeFile(file);
#ifdef __EMSCRIPTEN__
    // The page's storage lives in memory until written through.
    webPicturesChanged();
#endif
    return syncDirectory(directoryOf(file.destination));
}

void discardFile(FileHandle& file)
{
    closeFile(file);
    if (!file.temporaryPath.empty())
        unlink(file.temporaryPath.c_str());
    clearPending();
    file.temporaryPath.clear();
}

std::string writablePath(const FileHandle& file)
{
    return file.unnamed ? "/proc/self/fd/" + std::to_string(file.descriptor) : file.temporaryPath;
}

bool isStream(const std::string& path)
{
    struct stat status {};
    return stat(path.c_str(), &status) == 0 && (S_ISFIFO(status.st_mode) || S_ISCHR(status.st_mode));
}

int openStream(const std::string& path, FileHandle& file)
{
    const int descriptor = open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (descriptor < 0)
        return errno;
    file = FileHandle{};
    file.descriptor = descriptor;
    return FILE_OK;
}

bool sameFile(const std::string& first, const std::string& second)
{
    struct stat a {}, b {};
    const bool firstExists = stat(first.c_str(), &a) == 0;
    const bool secondExists = stat(second.c_str(), &b) == 0;
    if (firstExists || secondExists)
        return firstExists && secondExists && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
    // Neither exists yet: the resolved folders and the last names.
    const auto resolved = [](const std::string& path) {
        std::string destination;
        followLinks(path, destination);
        const std::string directory = directoryOf(destination);
        char real[PATH_MAX];
        if (realpath(directory.empty() ? "." : directory.c_str(), real) == nullptr)
            return destination;
        return std::string(real) + "/" + destination.substr(directory.size());
    };
    return resolved(first) == resolved(second);
}
