// picture_file.cpp -- saving the screen as a picture file and showing one
// again. A picture is the 64,000 screen bytes, row by row, no header and no
// palette; it is read against the render palette.
//
// Names are matched without regard to case, so "NAME.RAW" and "name.raw" are
// the same picture. A save writes the new picture without a name and puts it
// in place of the old one only when it is whole, so a failed, abandoned or
// killed save leaves the earlier picture whole.
#include "picture/picture_file.h"

#include <cerrno>
#include <cstring>

#include "platform/platform.h"
#include "render/render_palette.h"
#include "scene/scene.h"

namespace {

// Pictures stay in the current directory: a name holding a '/' (one that
// climbs out with "..", or starts at the root) names no picture.
bool isPictureName(std::string_view name)
{
    return name.find('/') == std::string_view::npos;
}

// Why a name holding '/' is refused, after the name.
constexpr std::string_view NOT_A_PICTURE_NAME = ": a picture name cannot hold '/'";

// The file that holds the picture of `name`: the plain file that matches
// name + ".RAW" in any case (that spelling itself first, else the first in
// byte order), or name + ".RAW" itself when none does. Load, existence test
// and save all go through here, so a save replaces the picture L shows.
std::string picturePath(std::string_view name)
{
    std::string path{name};
    path += PICTURE_EXTENSION;
    std::string found;
    if (findPicture(path, found))
        return found;
    return path;
}

// Wait for a key and take all of it: an extended key's second code too, so
// none of it reaches the menu. Returns the first code.
std::uint8_t readWholeKey()
{
    const std::uint8_t key = readKey();
    if (key == KEY_EXTENDED)
        readKey();
    return key;
}

// One attempt at writing a picture: FILE_OK, or the reason the target could
// not be replaced.
int writePicture(const std::string& target, std::span<const std::uint8_t, SCREEN_BYTES> bytes)
{
    FileHandle file;
    const int created = createTemporary(target, file);
    if (created != FILE_OK)
        return created;
    std::size_t moved = 0;
    int status = writeBlock(file, bytes, moved);
    if (status == FILE_OK && moved != SCREEN_BYTES)
        status = EIO;
    if (status != FILE_OK) {
        discardFile(file);
        return status;
    }
    return commitFile(file);
}

// Say what failed before the beep, so the user sees why the program waits.
void loadFailed(const std::string& text)
{
    reportFileFailure(text);
    beep();
    endFileFailure();
}

}  // namespace

bool pictureExists(std::string_view name)
{
    FileHandle file;
    if (!isPictureName(name) || openForReading(picturePath(name), file) != FILE_OK)
        return false;
    closeFile(file);
    return true;
}

bool savePicture(Scene& scene)
{
    for (;;) {
        // Looked up on every attempt: the user may have cleared the way.
        const std::string path = picturePath(scene.settings.fileName);
        if (!isPictureName(scene.settings.fileName)) {
            reportFileFailure("cannot save " + path + std::string(NOT_A_PICTURE_NAME) +
                              "; any key retries, Esc gives up");
        } else {
            const int status = writePicture(path, scene.screen);
            if (status == FILE_OK)
                return true;
            reportFileFailure("cannot save " + path + ": " + std::strerror(status) +
                              "; any key retries, Esc gives up");
        }
        beep();
        // Esc gives the save up; any other key tries again.
        const bool givenUp = readWholeKey() == KEY_ESC || quitRequested();
        endFileFailure();
        if (givenUp)
            return false;
    }
}

bool readPicture(std::string_view name, std::span<std::uint8_t, SCREEN_BYTES> bytes)
{
    FileHandle file;
    if (!isPictureName(name) || openForReading(picturePath(name), file) != FILE_OK)
        return false;
    std::size_t moved = 0;
    const int status = readBlock(file, bytes, moved);
    closeFile(file);
    return status == FILE_OK && moved == SCREEN_BYTES;
}

bool storePicture(std::string_view name, std::span<const std::uint8_t, SCREEN_BYTES> bytes)
{
    return isPictureName(name) && writePicture(picturePath(name), bytes) == FILE_OK;
}

bool loadPicture(Scene& scene)
{
    const std::string path = picturePath(scene.settings.fileName);
    FileHandle file;
    const bool named = isPictureName(scene.settings.fileName);
    const int opened = named ? openForReading(path, file) : EINVAL;
    if (!named) {
        loadFailed("cannot load " + path + std::string(NOT_A_PICTURE_NAME));
    } else if (opened == ENOENT) {
        loadFailed("no picture " + path);
    } else if (opened != FILE_OK) {
        loadFailed("cannot load " + path + ": " + std::strerror(opened));
    } else {
        // Straight into the screen, under the panel's palette until loaded.
        std::size_t moved = 0;
        const int status = readBlock(file, scene.screen, moved);
        closeFile(file);
        if (status != FILE_OK) {
            loadFailed("cannot load " + path + ": " + std::strerror(status));
        } else if (moved < SCREEN_BYTES) {
            loadFailed(path + " is not a picture: " + std::to_string(moved) + " bytes, a picture has " +
                       std::to_string(SCREEN_BYTES));
        } else {
            loadRenderPalette(scene);
            readWholeKey();
            return true;
        }
    }
    return false;
}
