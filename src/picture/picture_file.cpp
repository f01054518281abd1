// picture_file.cpp -- saving the screen as a picture file and showing one
// again. A picture is the 64,000 screen bytes, row by row, no header and no
// palette; it is read against the render palette.
//
// Names are matched without regard to case, so "NAME.RAW" and "name.raw" are
// the same picture. A save writes a temporary file and renames it over the
// picture, so a failed or abandoned save leaves the earlier picture whole.
#include "picture/picture_file.h"

#include <cerrno>
#include <cstring>

#include "platform/platform.h"
#include "render/render_palette.h"
#include "scene/settings.h"

namespace {

// Pictures stay in the current directory: a name holding a '/' (one that
// climbs out with "..", or starts at the root) names no picture.
bool isPictureName(std::string_view name)
{
    return name.find('/') == std::string_view::npos;
}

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

// One attempt at the save: false, with the reason in `why`, when the
// target could not be replaced.
bool writePicture(std::string_view name, std::string& why)
{
    std::string target{name};
    target += PICTURE_EXTENSION;
    if (!isPictureName(name)) {
        why = "cannot save '" + target + "': a picture name cannot hold '/'";
        return false;
    }
    target = picturePath(name);
    FileHandle file;
    int status = createTemporary(target, file);
    if (status == FILE_OK) {
        std::size_t moved = 0;
        status = writeBlock(file, screenMemory, moved);
        if (status == FILE_OK && moved != SCREEN_BYTES)
            status = EIO;
        if (status == FILE_OK)
            status = commitFile(file);
        else
            discardFile(file);
    }
    if (status != FILE_OK)
        why = "cannot save '" + target + "': " + std::strerror(status);
    return status == FILE_OK;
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

bool savePicture()
{
    for (;;) {
        // Looked up on every attempt: the user may have cleared the way.
        std::string why;
        if (writePicture(SceneSettings.fileName, why))
            return true;
        saveFailed(why);
        beep();
        // Esc gives the save up; any other key tries again.
        if (readWholeKey() == KEY_ESC || quitRequested())
            return false;
    }
}

void loadPicture()
{
    FileHandle file;
    if (!isPictureName(SceneSettings.fileName) ||
        openForReading(picturePath(SceneSettings.fileName), file) != FILE_OK) {
        beep();
    } else {
        // Straight into the screen, under the panel's palette until loaded.
        std::size_t moved = 0;
        const int status = readBlock(file, screenMemory, moved);
        closeFile(file);
        if (status != FILE_OK || moved < SCREEN_BYTES) {
            beep();
        } else {
            loadRenderPalette();
            readWholeKey();
        }
    }
}
