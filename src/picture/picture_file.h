// picture_file.h -- pictures on disk: the 64,000 screen bytes, no header.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/platform.h"
#include "scene/scene.h"

inline constexpr std::string_view PICTURE_EXTENSION = ".RAW";

// Pictures live in the current directory only: a name holding '/' is no
// picture name, so every operation below finds nothing or fails with it.

// Whether a picture of this name exists (name + ".raw", any case).
bool pictureExists(std::string_view name);

// Write the screen to fileName + ".RAW". A failure beeps and waits for a key;
// Esc gives the save up, any other key tries again. The file is written
// without a name and put in place of the old one only when whole, so a
// failed or killed save never leaves a partial picture or destroys the
// earlier one. Returns true when the picture was written.
bool savePicture(Scene& scene);

// The first 64,000 bytes of the picture of `name` (name + ".RAW", any case);
// false, with `bytes` unspecified, when it is missing, unreadable or shorter.
bool readPicture(std::string_view name, std::span<std::uint8_t, SCREEN_BYTES> bytes);

// Store `bytes` as the picture of `name`, replacing one of that name whole;
// false when it could not be written. Nothing beeps.
bool storePicture(std::string_view name, std::span<const std::uint8_t, SCREEN_BYTES> bytes);

// Read fileName + ".RAW" into the screen and show it under the render palette
// until a key is pressed. A missing or short file beeps once and returns at
// once. The caller draws the panel again afterwards. Returns true when the
// picture was shown.
bool loadPicture(Scene& scene);
