#include "platform/base/LoadedLibrary.h"

#include <dlfcn.h>

LoadedLibrary::LoadedLibrary(const char* pszFile)
{
    // Every call bound at once, and the library's names kept to itself: nothing else resolves against it.
    m_hModule = pszFile ? dlopen(pszFile, RTLD_NOW | RTLD_LOCAL) : nullptr;
    if (!m_hModule) {
        const char* pszError = dlerror();
        m_strError = pszError ? pszError : "no library named";
    }
}

void* LoadedLibrary::Symbol(const char* pszName)
{
    if (!m_hModule) return nullptr;
    void* p = dlsym(m_hModule, pszName);
    if (!p) m_strError = std::string(pszName) + " is missing from the library";
    return p;
}
