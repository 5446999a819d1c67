/*
 * Forwards captures and clicks to XScreen, builds a run's program folder mostly out of links, and
 * writes a capture to disk as a picture. The functions stand alone and share no state.
 */
#include "tests/app/display/ScreenCapture.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

bool CaptureScreen(const char* display, ScreenPixels* out)
{
    return XScreen::Existing(display ? display : "")->Capture(out);
}

bool ClickScreen(const char* display, int x, int y) { return XScreen::Existing(display ? display : "")->Click(x, y); }

bool LinkProgramFolder(const char* pszProgram, const std::string& strFolder)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path built = fs::path(pszProgram).parent_path();
    // When the built folder can't be opened, the loop body never runs and ec stays set, so the
    // last return gives false.
    for (const fs::directory_entry& e : fs::directory_iterator(built, ec)) {
        const fs::path target = fs::path(strFolder) / e.path().filename();
        if (e.path().filename() == "Vesk.ini") {
            fs::copy_file(e.path(), target, fs::copy_options::overwrite_existing, ec);
        } else {
            // Unlike the copy above, a link can't replace an entry that is already there: a second
            // run into the same folder returns false.
            fs::create_symlink(e.path(), target, ec);
        }
        if (ec) return false;
    }
    return !ec;
}

void SaveScreenPpm(const ScreenPixels& screen, const char* pszName)
{
    const char* dir = std::getenv("VESK_SCREENSHOT_DIR");
    if (!dir || !*dir) return;
    FILE* f = std::fopen((std::string(dir) + "/" + pszName).c_str(), "wb");
    if (!f) return;
    std::fprintf(f, "P6\n%d %d\n255\n", screen.width, screen.height);
    for (uint32_t p : screen.rgb) {
        // Red sits in bits 16 to 23, so 0xFF8000 is written as the bytes FF 80 00.
        const unsigned char c[3] = {static_cast<unsigned char>(p >> 16), static_cast<unsigned char>(p >> 8),
                                    static_cast<unsigned char>(p)};
        std::fwrite(c, 1, 3, f);
    }
    std::fclose(f);
}
