// The fuzz targets' main in the ordinary build: feeds every file named, or found in a folder named, to the target
// once, so that an input that once failed is run by every test run. A folder with no file is a failure. A target
// that tells what each input did (FuzzResult) gets every input again after all the others, and each must give the
// same result both times: the second run of an input comes after another one, whatever that left behind.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) __attribute__((weak));

namespace {

void Collect(const std::string& path, std::vector<std::string>& files)
{
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return;
    if (!S_ISDIR(st.st_mode)) {
        files.push_back(path);
        return;
    }
    DIR* dir = opendir(path.c_str());
    if (!dir) return;
    std::vector<std::string> names;
    while (dirent* e = readdir(dir))
        if (e->d_name[0] != '.') names.push_back(e->d_name);
    closedir(dir);
    std::sort(names.begin(), names.end());
    for (const std::string& name : names)
        Collect(path + "/" + name, files);
}

} // namespace

int main(int argc, char** argv)
{
    if (LLVMFuzzerInitialize) LLVMFuzzerInitialize(&argc, &argv);
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i)
        Collect(argv[i], files);
    if (files.empty()) {
        std::fprintf(stderr, "no inputs to run\n");
        return 1;
    }
    const auto run = [](const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // An empty vector has no data pointer; the target sees a valid one of length 0, as libFuzzer gives it.
        static const uint8_t NONE = 0;
        FuzzResult().clear();
        FuzzInputName() = file;
        LLVMFuzzerTestOneInput(bytes.empty() ? &NONE : bytes.data(), bytes.size());
        return FuzzResult();
    };
    FuzzResultsKept() = true;
    std::vector<std::string> results;
    for (const std::string& file : files)
        results.push_back(run(file));
    if (std::any_of(results.begin(), results.end(), [](const std::string& r) { return !r.empty(); })) {
        const uint32_t nObjects = FuzzObjectCount();
        for (size_t i = 0; i < files.size(); ++i) {
            const std::string again = run(files[i]);
            if (again != results[i]) {
                std::fprintf(stderr, "%s gives another result after the other inputs:\n--- first\n%s\n--- then\n%s\n",
                             files[i].c_str(), results[i].c_str(), again.c_str());
                return 1;
            }
        }
        // What the first round made once (a box shown the first time, then kept) is there already: the second
        // adds nothing.
        if (FuzzObjectCount() > nObjects) {
            std::fprintf(stderr, "the inputs leave %u objects the first time, %u the second\n", nObjects,
                         FuzzObjectCount());
            return 1;
        }
        std::printf("%zu inputs run twice, each with the same result\n", files.size());
        return 0;
    }
    std::printf("%zu inputs run\n", files.size());
    return 0;
}
