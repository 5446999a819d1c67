/*
 * The constructor makes the folder and keeps its path, which the other methods build on and the
 * destructor deletes. An empty path means that creation failed.
 */
#pragma once
// A private folder under the system's temporary folder, removed with everything in it at the end.

#include <cstdio>
#include <cstdlib>
#include <ftw.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

class TempFolder {
public:
    TempFolder()
    {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/vesk-test-XXXXXX";
        // mkdtemp writes the real name over the X's in the string's own buffer, so pattern is kept
        // only on success.
        if (mkdtemp(pattern.data())) m_path = pattern;
    }
    ~TempFolder()
    {
        // FTW_DEPTH visits a folder after its contents, as remove fails on a non-empty one;
        // FTW_PHYS doesn't follow symbolic links.
        if (!m_path.empty())
            nftw(
                m_path.c_str(), [](const char* p, const struct stat*, int, struct FTW*) { return std::remove(p); }, 16,
                FTW_DEPTH | FTW_PHYS);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& Path() const { return m_path; }
    std::string File(const std::string& name) const { return m_path + "/" + name; }
    bool Write(const std::string& name, const std::string& bytes) const
    {
        FILE* f = std::fopen(File(name).c_str(), "wb");
        if (!f) return false;
        const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
        // Closing comes first so that a short write still releases the file.
        return std::fclose(f) == 0 && ok;
    }
    bool MakeFolder(const std::string& name) const { return mkdir(File(name).c_str(), 0755) == 0; }

private:
    std::string m_path;
};
