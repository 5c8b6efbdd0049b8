// KovaScreenshot.h: writes a frame's pixels (RGBA8, top row first) as a PNG file.
#pragma once
#include <cstdint>
#include <string>

/// False (with error) when the file cannot be written.
bool KovaWritePNG(const std::string& path, uint32_t width, uint32_t height, const uint8_t* rgba, std::string& error);
