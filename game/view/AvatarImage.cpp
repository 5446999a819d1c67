/*
 * Turns an avatar id and size class into the name of an engine image, adding the picture file to
 * the scene's resource module the first time that name is asked for.
 */
#include "game/view/AvatarImage.h"

#include "app/GameApp.h"
#include "engine/core/NameKey.h"
#include "engine/host/ServiceObject.h"
#include "engine/image/ResourceModule.h"
#include "game/view/GameViewBase.h"

namespace {

const char* AvatarFileOf(int nType)
{
    switch (nType) {
    case AVATAR_TYPE_SMALL:
        return "32x32.png";
    case AVATAR_TYPE_MEDIUM:
        return "48x48.png";
    case AVATAR_TYPE_FIGURE:
        return "135x270.png";
    default:
        return nullptr;
    }
}

} // namespace

CString GetAvatarImagePath(CServiceObject* pFrom, int nAvatarId, int nType)
{
    CGameApp* pApp = GetViewApp();
    ResourceModule* pResources = pFrom ? pFrom->GetResourceModule() : nullptr;
    const char* pszFile = AvatarFileOf(nType);
    if (!pApp || !pResources || !pszFile || nAvatarId < 0) return CString();
    CString strName;
    strName.Format("Character%dType%d", nAvatarId, nType);
    CString strPath = pApp->GetCharacterDir(nAvatarId);
    strPath += pszFile;
    char szResource[RESOURCE_NAME_MAX];
    if (!MakeResourceName(strPath, strName, szResource)) return CString();
    // A name already registered is returned at once, so a picture is added once per module.
    if (pResources->HasEntry(MakeNameKey(szResource))) return strName;
    NameKey key{};
    pResources->AddFile(&key, strPath, strName);
    // A key still zero in all three fields after AddFile counts as a failed load.
    if (key.rs == 0 && key.js == 0 && key.h31 == 0) return CString();
    return strName;
}
