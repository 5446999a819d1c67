// vesk-assets --manifest FILE --source DIR --out DIR [--jobs N]: draws and writes every asset of the manifest
// into the program folder DIR.

#include <cairo.h>
#include <cstdio>
#include <cstdlib>
#include <fontconfig/fontconfig.h>
#include <string>
#include <thread>

#include "tools/assets/AssetBuilder.h"
#include "tools/assets/Manifest.h"

int main(int argc, char** argv)
{
    std::string manifestPath, sourceDir, outDir;
    int jobs = static_cast<int>(std::thread::hardware_concurrency());
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string key = argv[i];
        if (key == "--manifest")
            manifestPath = argv[i + 1];
        else if (key == "--source")
            sourceDir = argv[i + 1];
        else if (key == "--out")
            outDir = argv[i + 1];
        else if (key == "--jobs")
            jobs = std::atoi(argv[i + 1]);
    }
    if (manifestPath.empty() || sourceDir.empty() || outDir.empty()) {
        std::fprintf(stderr, "usage: vesk-assets --manifest FILE --source DIR --out DIR [--jobs N]\n");
        return 2;
    }
    Manifest manifest;
    std::string error;
    if (!manifest.Load(manifestPath, &error)) {
        std::fprintf(stderr, "vesk-assets: %s\n", error.c_str());
        return 1;
    }
    const bool built = AssetBuilder(sourceDir, outDir, jobs).Build(manifest, &error);
    // The drawing libraries' caches are let go, so that a sanitizer build reports only leaks of our own.
    cairo_debug_reset_static_data();
    FcFini();
    if (!built) {
        std::fprintf(stderr, "vesk-assets: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
