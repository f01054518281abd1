// picture_file.cpp -- placeholder.
#include "picture/picture_file.h"

bool pictureExists(std::string_view) { return false; }
bool savePicture() { return false; }
void loadPicture() {}
