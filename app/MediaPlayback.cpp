#include "app/MediaPlayback.h"

#include <atomic>
#include <cstdint>
#include <vector>

#include "app/services/LogFile.h"
#include "engine/sound/AudioBackendSdl.h"
#include "platform/base/File.h"
#include "platform/base/Time.h"

namespace {

// Media files of the program folder are short sounds; anything larger is not one of them.
constexpr size_t MEDIA_FILE_MAX = 64u << 20;
constexpr DWORD POLL_MS = 10;

std::atomic<bool> g_bNoOutputLogged{false};
std::atomic<bool> g_bUnreadableLogged{false};

// The lottery spins dozens of these a minute: one line says what is wrong, the rest would only repeat it.
void LogOnce(std::atomic<bool>& logged, const char* pszWhat, LPCSTR pszPath)
{
    if (!logged.exchange(true)) ZebLogWrite("media file %s: %s (said once)", pszPath ? pszPath : "", pszWhat);
}

} // namespace

BOOL PlayMediaFileSync(LPCSTR pszPath)
{
    std::vector<uint8_t> bytes;
    if (!pszPath || !*pszPath || !ReadAllBytes(pszPath, bytes, MEDIA_FILE_MAX) || bytes.empty()) {
        LogOnce(g_bUnreadableLogged, "cannot be read", pszPath);
        return FALSE;
    }
    AudioBackendSdl output;
    if (!output.Open()) {
        output.EndOpeningThread();
        LogOnce(g_bNoOutputLogged, "no audio output to play it on", pszPath);
        return FALSE;
    }
    BOOL bPlayed = FALSE;
    const uint32_t hStream = output.CreateStream(bytes.data(), static_cast<uint32_t>(bytes.size()));
    if (!hStream) {
        LogOnce(g_bUnreadableLogged, "is no sound the mixer can decode", pszPath);
    } else if (output.Play(hStream, true)) {
        // The mixer has no end notice for a channel that another backend may share: the channel is watched.
        while (output.IsActive(hStream) != AUDIO_STOPPED)
            ::Sleep(POLL_MS);
        bPlayed = TRUE;
    }
    output.Close();
    output.EndOpeningThread();
    return bPlayed;
}
