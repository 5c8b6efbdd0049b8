// HostScreenshotTest.cpp: `kova --headless --frames 2 --screenshot FILE GAME` writes the last
// frame as a PNG; here the game only sets the view's clear colour, and every pixel has it.
#include <gtest/gtest.h>
#include <png.h>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

/// Decodes an 8-bit RGBA PNG (what the host writes) with libpng's simplified reader.
bool ReadPNG(const std::string& path, uint32_t& width, uint32_t& height, std::vector<uint8_t>& rgba) {
	png_image image = {};
	image.version = PNG_IMAGE_VERSION;
	if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
	image.format = PNG_FORMAT_RGBA;
	rgba.resize(PNG_IMAGE_SIZE(image));
	bool ok = png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr) != 0;
	width = image.width;
	height = image.height;
	return ok;
}

int RunKova(const std::string& arguments) {
	std::string command = "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy " KOVA_BINARY " " + arguments + " > /dev/null";
	int status = std::system(command.c_str());
	return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

TEST(HostScreenshot, WritesTheLastFrameAsPNG) {
	char pattern[] = "/tmp/kova-shot-XXXXXX";
	ASSERT_NE(mkdtemp(pattern), nullptr);
	std::string shot = std::string(pattern) + "/out.png";
	ASSERT_EQ(RunKova("--headless --frames 2 --screenshot " + shot + " " KOVA_GFX_FIXTURES "/clear_color"), 0);

	uint32_t width = 0, height = 0;
	std::vector<uint8_t> rgba;
	ASSERT_TRUE(ReadPNG(shot, width, height, rgba));
	EXPECT_EQ(width, 320u);
	EXPECT_EQ(height, 480u);
	for (size_t i = 0; i < rgba.size(); i += 4) {
		ASSERT_EQ(rgba[i], 255) << i;
		ASSERT_EQ(rgba[i + 1], 127) << i;
		ASSERT_EQ(rgba[i + 2], 0) << i;
		ASSERT_EQ(rgba[i + 3], 255) << i;
	}
	remove(shot.c_str());

	// A file that cannot be written fails the run.
	EXPECT_EQ(RunKova("--headless --frames 1 --screenshot " + std::string(pattern) + "/missing/out.png " KOVA_GFX_FIXTURES
	                  "/clear_color"),
	          1);
	rmdir(pattern);
}
