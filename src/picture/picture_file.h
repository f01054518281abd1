// picture_file.h -- pictures on disk: the 64,000 screen bytes, no header.
#pragma once

#include <string>
#include <string_view>

inline constexpr std::string_view PICTURE_EXTENSION = ".RAW";

// Whether a picture of this name exists (name + ".raw", any case).
bool pictureExists(std::string_view name);

// Write the screen to fileName + ".RAW". A failure beeps and waits for a key;
// Esc gives the save up, any other key tries again. The file is written under
// a temporary name and renamed over the old one, so a failed save never
// leaves a partial picture or destroys the earlier one. Returns true when the
// picture was written.
bool savePicture();

// Read fileName + ".RAW" into the screen and show it under the render palette
// until a key is pressed. A missing or short file beeps once and returns at
// once. The caller draws the panel again afterwards.
void loadPicture();
