/*
 * Runs a small panel that takes a mobile number, checks it locally and sends it to the server.
 * Creation wires the edit box's Enter and the button's click to this object's id, so both arrive
 * in OnEvent and end in Submit. Submit sends only a number that passes the check, then hides the
 * panel and reports the outcome in a timed box.
 */
#include "game/view/PhoneNumberBoard.h"

#include <cstring>
#include <memory>

#include "app/GameApp.h"
#include "engine/scene/GeometryBlock.h"
#include "engine/scene/PictureObject.h"
#include "engine/widgets/CButtonObject.h"
#include "game/view/DigitEdit.h"
#include "game/view/GameViewBase.h"
#include "game/view/TierAccess.h"
#include "net/GameRequestSender.h"
#include "net/protocol/LotteryRecords.h"
#include "net/protocol/MessageIds.h"

namespace {

constexpr char BODY_IMAGE[] = "InputPhoneNumberBG";
constexpr char WRONG_NUMBER[] = "对不起，您输入的手机号码可能不正确，请确认后再提交。";
constexpr char ACCEPTED[] = "电话号码提交成功！稍后会50元话费会打到您的手机中。";
constexpr char REFUSED[] = "电话号码提交失败，请联系客服人员领取50元话费话费。";
constexpr int BOX_SECONDS = 15;
constexpr int BOX_STYLE = 0x31;
constexpr uint32_t EDIT_LINK = 0x1980A2;
constexpr uint32_t EDIT_FLAGS = 0x42000;

const char* const MOBILE_PREFIXES[] = {"134", "135", "136", "137", "138", "139", "150", "151", "152",
                                       "157", "158", "159", "182", "183", "184", "187", "188", "178",
                                       "147", "130", "131", "132", "155", "156", "185", "186", "176",
                                       "145", "133", "153", "180", "181", "189", "177"};
// Adding or removing a prefix means changing this count too; each entry must have three
// characters, because the lookup compares exactly three.
static_assert(sizeof(MOBILE_PREFIXES) / sizeof(MOBILE_PREFIXES[0]) == 34);

} // namespace

void CPhoneNumberBoard::OnCreate()
{
    ImageRefState state;
    CPictureObject* pBody = CreatePicture(FindResource(&state, BODY_IMAGE, 0));
    if (!pBody) return;
    pBody->SetSize(state.width, state.height);
    pBody->SetTopLayer();
    pBody->MakeDraggable(TRUE);
    pBody->Changed();
    SetBody(pBody, LINK_BODY);

    // The edit box and the button are each created only once; a repeated call keeps the existing
    // ones.
    if (!m_pEdit) {
        m_pEdit = new CDigitEdit();
        AddObject(m_pEdit);
        m_pEdit->Create(225, 42, EDIT_FLAGS);
        m_pEdit->SetTextColor(0);
        m_pEdit->SetDepth(GetDepth() + 1);
        m_pEdit->MoveTo(GetX(), GetY() + 20);
        m_pEdit->Hide();
        m_pEdit->SetSubmitTarget(GetId(), EVT_PHONE_ENTER, FALSE);
        AddChild(m_pEdit, EDIT_LINK);
    }
    if (!m_pSubmit) {
        m_pSubmit = new CButtonObject();
        AddObject(m_pSubmit);
        const EventRecord click = MakeEventRecord(GetId(), EVT_PHONE_SUBMIT);
        m_pSubmit->Create(FindResource(&state, "btn提交", 0), &click, 4, 4);
        m_pSubmit->SetTopLayer();
        m_pSubmit->SetDepth(GetDepth() + 1);
        m_pSubmit->MoveTo(GetX(), GetY() + 80);
        AddChild(m_pSubmit, LINK_BODY);
    }
    pBody->SetDepth(PHONE_BOARD_DEPTH);
    pBody->Changed();
}

void CPhoneNumberBoard::Changed()
{
    CPanelObject::Changed();
    // Focus is taken only while the board is visible, so the Changed call after Hide in Submit
    // does not grab the keyboard.
    if (m_pEdit && IsVisible()) m_pEdit->TakeFocus();
}

uint32_t CPhoneNumberBoard::OnEvent(const EventRecord* record)
{
    if (!record) return 0;
    if (record->code == EVT_PHONE_ENTER) {
        // The edit box hands its text over in a block that is the receiver's.
        delete[] FromEventParam<char>(record->param1);
        // Submit reads the text from the edit box itself, so the block freed above is not needed.
        Submit();
        return 1;
    }
    if (record->code == EVT_PHONE_SUBMIT) {
        Submit();
        return 1;
    }
    return CPanelObject::OnEvent(record);
}

// Text shorter than three characters matches nothing, since strncmp stops at its terminator: "13"
// differs from "130" at the third character.
int CPhoneNumberBoard::IsMobilePrefix(const char* pszText)
{
    if (!pszText) return 0;
    for (const char* pszPrefix : MOBILE_PREFIXES)
        if (std::strncmp(pszText, pszPrefix, 3) == 0) return 1;
    return 0;
}

int CPhoneNumberBoard::IsAcceptableNumber(const char* pszText)
{
    // For example 13812345678 passes through prefix 138, while 12012345678 has the right length
    // but no listed prefix.
    return IsElevenDigits(pszText) && IsMobilePrefix(pszText) ? 1 : 0;
}

void CPhoneNumberBoard::Submit()
{
    if (!m_pEdit) return;
    // The text block belongs to the caller; the unique_ptr frees it on every return below.
    std::unique_ptr<char[]> text(m_pEdit->GetText());
    // A rejected number leaves the board open with its text, so the player can correct it.
    if (!IsAcceptableNumber(text.get())) {
        m_pEdit->ShowWarning(WRONG_NUMBER, 120);
        return;
    }
    // The extra zeroed byte terminates the string, as memcpy copies the digits alone.
    char szNumber[PHONE_NUMBER_DIGITS + 1] = {};
    std::memcpy(szNumber, text.get(), PHONE_NUMBER_DIGITS);
    auto* pSender = GetGameRequestSender(m_pApp);
    if (!pSender) return;
    const DWORD dwCode = pSender->SendPhoneNumber(szNumber);
    std::memset(szNumber, 0, sizeof(szNumber));
    // The board closes whether or not the send succeeded; the code only selects the message.
    Hide();
    Changed();
    if (dwCode == RC_SUCCESS)
        m_pApp->ShowConfirmBox(ACCEPTED, nullptr, nullptr, BOX_SECONDS, BOX_STYLE, "kwf爱钱");
    else
        m_pApp->ShowConfirmBox(REFUSED, nullptr, nullptr, BOX_SECONDS, BOX_STYLE, "kwf大哭");
}
