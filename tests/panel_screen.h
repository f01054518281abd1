// panel_screen.h -- reading the control panel back from screen bytes, for tests.
//
// Text is read cell by cell against the program's own glyph table, so a test
// states the text a cell range must show and a glyph redesign changes no test.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

// The cursor mark as it reads back.
inline constexpr char MARK = '\xaf';

// The characters in `count` cells from (column, row), both 1-based: each cell
// whose pixels are exactly a designed glyph in the text colour on colour 0
// reads as that code (blank as a space), anything else as '?'.
std::string readCells(std::span<const std::uint8_t> screen, int column, int row, int count);

// The colour index of pixel (x, y).
std::uint8_t pixelAt(std::span<const std::uint8_t> screen, int x, int y);

// A script's screen: quarvel-headless with the given keys and clock in a
// fresh directory, left waiting for more keys; the 64,000 screen bytes
// followed by the 768 palette bytes. Fails the test when it did not wait.
std::vector<std::uint8_t> screenAfter(const std::string& keys, const std::string& clock = "12:34:56.78");
