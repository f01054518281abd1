// web.h -- the browser page's controls for the program's entry, and what the
// page's buttons hand to the picture code (which lives above the platform).
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

// Before quarvelMain: the page's parameters are read (a scripted run when the
// address has ?clock= or &keys=) and the picture storage becomes the current
// directory. False when the parameters are malformed; the result then says
// why and the program must not run.
bool webStart();

// After quarvelMain returned with `status` (Quit): a scripted run writes its
// result, an interactive one tells the user and offers to start again.
void webFinish(int status);

// Hand the browser an image to save as a PNG file of that name: rgba holds
// width x height pixels of 4 bytes, row by row.
void webOfferPng(std::span<const std::uint8_t> rgba, int width, int height, std::string_view name);

// Hand the browser bytes to save as a file of that name.
void webOfferFile(std::span<const std::uint8_t> bytes, std::string_view name);

// A line for the user beside the picture (a refused file, a missing picture).
void webNotice(std::string_view text);

// Type a key into the program's keyboard buffer, as a key press would.
void webTypeKey(std::uint8_t code);

// The picture storage changed (a save): write it through to the browser's
// database. Called by the file services.
void webPicturesChanged();
