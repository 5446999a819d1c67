// The asset builder's whole run, as the build runs it (every core) and on one core: drawing every picture,
// synthesising the sounds, speaking the voices, compiling the tune and writing the packs.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <ftw.h>
#include <string>
#include <thread>
#include <unistd.h>

#include "tools/assets/AssetBuilder.h"
#include "tools/assets/Manifest.h"

namespace {

std::string MakeFolder()
{
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/vesk-assets-bench-XXXXXX";
    return mkdtemp(pattern.data()) ? pattern : "";
}

void RemoveFolder(const std::string& path)
{
    nftw(
        path.c_str(), [](const char* p, const struct stat*, int, struct FTW*) { return std::remove(p); }, 16,
        FTW_DEPTH | FTW_PHYS);
}

void BM_WholeBuild(benchmark::State& state)
{
    Manifest manifest;
    std::string error;
    if (!manifest.Load(VESK_ASSET_MANIFEST, &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    const int jobs =
        state.range(0) ? static_cast<int>(state.range(0)) : static_cast<int>(std::thread::hardware_concurrency());
    const std::string folder = MakeFolder();
    for (auto _ : state) {
        if (!AssetBuilder(VESK_ASSET_SOURCE, folder, jobs).Build(manifest, &error)) {
            state.SkipWithError(error.c_str());
            break;
        }
    }
    RemoveFolder(folder);
    state.counters["entries"] = static_cast<double>(manifest.GetEntries().size());
    state.counters["jobs"] = jobs;
}
// 0 = every core, as the build runs it.
BENCHMARK(BM_WholeBuild)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace
