/*
 * Turns numeric result codes into the sentence shown to the player, with one table each for
 * entering a game, the safe box and the hall. The three public functions run the same linear
 * search over their own table. The tables stay apart because a code can read differently by
 * context: 60023 asks for a new login in the safe-box table but reports a lost connection in the
 * hall table.
 */
#include "net/ResultTexts.h"

#include "net/protocol/MessageIds.h"

namespace {

struct CodeText {
    DWORD dwCode;
    LPCSTR pszText;
};

// N is deduced from the array, so a new row needs no count updated. The first matching row wins,
// and the result points to a string literal the caller must not free.
template <size_t N> LPCSTR Find(const CodeText (&table)[N], DWORD dwCode)
{
    for (const CodeText& row : table) {
        if (row.dwCode == dwCode) return row.pszText;
    }
    return nullptr;
}

constexpr char ENTER_FAILED[] = "进入游戏失败，请重新开始。";

const CodeText ENTER_TEXTS[] = {
    {RC_OBJECT_NOT_FOUND, "对象不存在。"},
    {RC_OBJECT_EXISTS, "对象已存在。"},
    {RC_REQUEST_FAILED, "请求处理失败。"},
    {RC_UNSUPPORTED, "不支持的请求。"},
    {RC_AUTH_FAILED, "用户认证失败。"},
    {RC_LOOK_ON_NOT_READY, "游戏还没有准备好,请稍候再旁观。"},
    {RC_NO_LOOK_ON_SEAT, "没有空余的旁观位置。"},
    {RC_ENTER_FAILED_210060, ENTER_FAILED},
    {RC_ENTER_FAILED_210070, ENTER_FAILED},
    {RC_ENTER_FAILED_210078, ENTER_FAILED},
    {RC_ENTER_FAILED_210535, ENTER_FAILED},
};

const CodeText SAFEBOX_TEXTS[] = {
    {60017, "该功能暂不支持。"},
    {60019, "非常抱歉，系统正在维护中，请稍候再操作。"},
    {60023, "请求失败，请您重新登录大厅进行身份验证。"},
    {60027, "请求失败，请您重新登录大厅进行身份验证。"},
    {60038, "密码位数不正确。"},
    {60039, "请先登录游戏大厅。"},
    {60040, "对不起，此房间已关闭，请到别的房间。"},
    {60050, "该房间暂时关闭，请换一个房间。"},
    {60078, "房间未开放。"},
    {60087, "服务器繁忙！"},
    {60101, "帐户已被禁用，请与管理员联系。"},
};

const CodeText HALL_TEXTS[] = {
    {RC_OBJECT_NOT_FOUND, "对象不存在。"},
    {RC_OBJECT_EXISTS, "对象已存在。"},
    {RC_REQUEST_FAILED, "请求处理失败。"},
    {RC_INVALID_PARAM, "无效的参数。"},
    {RC_WRONG_PASSWORD, "密码错误。"},
    {RC_UNSUPPORTED, "不支持的请求。"},
    {60017, "该功能暂不支持。"},
    {60019, "非常抱歉，系统正在维护中，请稍候再操作。"},
    {60021, "密码太简单，容易被盗号，请换一个密码。"},
    {60023, "与服务器连接已经断开。"},
    {60027, "请求失败，请您重新登录大厅进行身份验证。"},
    {60035, "没有许可！"},
    {60038, "密码位数不正确。"},
    {60039, "请先登录游戏大厅。"},
    {60040, "对不起，此房间已关闭，请到别的房间。"},
    {60043, "用户名位数不正确。"},
    {60050, "该房间暂时关闭，请换一个房间。"},
    {60060, "身份证号码无效，请准确输入您本人的身份证号码。"},
    {60061, "真实姓名无效，请准确输入您本人的真实姓名。"},
    {60078, "房间未开放。"},
    {60087, "服务器繁忙！"},
    {60101, "帐户已被禁用，请与管理员联系。"},
};

} // namespace

LPCSTR FindEnterResultText(DWORD dwCode) { return Find(ENTER_TEXTS, dwCode); }

// An unlisted code such as 60035 gets the general failure text, so callers need no null test.
LPCSTR FindSafeBoxResultText(DWORD dwCode)
{
    LPCSTR psz = Find(SAFEBOX_TEXTS, dwCode);
    return psz ? psz : "操作失败！";
}

LPCSTR FindHallResultText(DWORD dwCode) { return Find(HALL_TEXTS, dwCode); }
