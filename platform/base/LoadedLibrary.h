#pragma once
// A shared library opened when its first call is wanted, by the file name its package installs (its soname), as
// LoadLibrary opens one on Windows. For the libraries most runs never call (the image decoder for other formats,
// the audio mixer, the web client): linked in, each would be mapped and its symbols resolved at every start, with
// every library it pulls in. It stays loaded until the process ends.

#include <string>

// VESK_LOADED_CALLS(Calls, LIST, prefix) declares struct Calls: a pointer for each call LIST names, typed by its
// declaration in the library's header, named without the prefix the library gives it (LIST(X, prefix) expands
// X(prefix, name) for each call), with bool ok and BindAll, which finds them all in the library.
#define VESK_LOADED_CALL_POINTER(prefix, name) decltype(&::prefix##name) name = nullptr;
#define VESK_LOADED_CALL_BIND(prefix, name) all = library.Bind(name, #prefix #name) && all;
#define VESK_LOADED_CALLS(Calls, LIST, prefix)                                                                         \
    struct Calls {                                                                                                     \
        LIST(VESK_LOADED_CALL_POINTER, prefix)                                                                         \
        bool ok = false;                                                                                               \
        bool BindAll(LoadedLibrary& library)                                                                           \
        {                                                                                                              \
            bool all = true;                                                                                           \
            LIST(VESK_LOADED_CALL_BIND, prefix)                                                                        \
            return all;                                                                                                \
        }                                                                                                              \
    };

class LoadedLibrary {
public:
    explicit LoadedLibrary(const char* pszFile);
    LoadedLibrary(const LoadedLibrary&) = delete;
    LoadedLibrary& operator=(const LoadedLibrary&) = delete;

    bool IsLoaded() const { return m_hModule != nullptr; }
    // Why the library or its last missing call could not be had.
    const std::string& GetError() const { return m_strError; }

    // Sets fn to the library's call of that name, typed as the library's header declares it (decltype of the
    // declaration); false, and fn null, when the library or the call is missing.
    template <class F> bool Bind(F*& fn, const char* pszName)
    {
        fn = reinterpret_cast<F*>(Symbol(pszName));
        return fn != nullptr;
    }

    // The calls of a library (a struct made by VESK_LOADED_CALLS) opened once for the process, by the first
    // caller, then set up by setUp(calls), which answers whether that worked. ok is false when the library or one
    // of its calls is missing or the set-up failed. Each caller passes a lambda of its own, so each has its calls.
    template <class Calls, class SetUp> static const Calls& CallsOnce(const char* pszFile, SetUp setUp)
    {
        static const Calls s_calls = [&] {
            Calls calls;
            static LoadedLibrary s_library(pszFile);
            calls.ok = s_library.IsLoaded() && calls.BindAll(s_library) && setUp(calls);
            return calls;
        }();
        return s_calls;
    }

private:
    void* Symbol(const char* pszName);

    void* m_hModule = nullptr;
    std::string m_strError;
};
