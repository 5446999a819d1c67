/*
 * Runs the side area: it creates the bars, stacks them in the area's rectangle, writes chat lines
 * and notices, and answers the buttons of the input bar. Whether the game is a match is read once
 * in OnCreate and decides between a match list and the advert and player list. Bars are remembered
 * by id and looked up at each use, so a missing bar simply makes the action do nothing. Events
 * come in through OnEvent, which passes them to one method or bar each; the texts are composed in
 * chattext and end in the chat bar, which takes the height the other bars leave.
 */
#include "panels/CSubSystem.h"

#include <algorithm>
#include <cstring>
#include <ctime>

#include "app/DesktopJpeg.h"
#include "app/GameApp.h"
#include "app/GameFrameWnd.h"
#include "engine/core/EngineFiles.h"
#include "engine/paint/CCanvasObject.h"
#include "engine/widgets/CButtonObject.h"
#include "engine/widgets/CItemList.h"
#include "engine/widgets/CTooltip.h"
#include "game/rules/RoundHistoryRecord.h"
#include "net/RequestSenderBase.h"
#include "panels/CAdvertBar.h"
#include "panels/CChatBoxBar.h"
#include "panels/CChatBoxCtrl.h"
#include "panels/CInputBar.h"
#include "panels/CMatchListBar.h"
#include "panels/COperateBar.h"
#include "panels/CUserListBar.h"
#include "panels/CUserListRows.h"
#include "panels/ChatText.h"
#include "panels/PanelApp.h"
#include "panels/PanelEvents.h"
#include "platform/base/Path.h"
#include "platform/base/Profile.h"
#include "platform/base/Time.h"

namespace {

constexpr COLORREF DEFAULT_MY_NAME = 0x408000;
constexpr COLORREF DEFAULT_OTHER_NAME = 0xF67130;
constexpr COLORREF DEFAULT_OTHER_TEXT = 0x404040;
constexpr size_t NAME_BYTES = 64;

const char* const QUICK_PHRASES[] = {
    "快点吧，我等到花儿也谢了!", "我是菜鸟，大侠手下留情!",     "小意思，这些赏你的。",
    "晕，打错牌啦!",             "不要走，再战三百回合!",       "555~~~你们都欺负我!",
    "这牌打的也太给力了吧!",     "神马都是浮云，打好牌才是关键。", "真不好意思，我要离开一会。",
    "下次再玩，我要走了。",
};

// Several bar heights are the heights of their pictures, so exchanging such a picture also changes
// the layout.
int ImageHeight(CServiceObject* from, const char* name)
{
    ImageRefState s;
    from->FindResource(&s, name, 0);
    return s.height;
}

std::string PlayerText(const CString& text)
{
    // Names are chosen by players, so they are escaped before they are set into a chat line, where
    // their characters could otherwise be read as formatting.
    return chattext::EscapePlayerText(text.GetString(), NAME_BYTES);
}

} // namespace

// --- Creation and layout ----------------------------------------------------------------------------------------

void CSubSystem::OnCreate()
{
    SetName("SubSystem");
    CGameApp* pApp = m_app.App();
    m_bMatch = pApp ? pApp->IsMatch() : FALSE;
    if (m_bMatch) {
        CreateMatchListBar();
    } else {
        // The background is added before the two bars that lie on it; LayOutRoomBars later sizes
        // it to span both.
        m_pBarBackground = CreateCanvas(100, 100, 0xff00ff);
        if (m_pBarBackground) AddChild(m_pBarBackground, 0x1);
        CreateAdvertBar();
        CreateUserListBar();
    }
    CreateChatBar();
    CreateInputBarAndButtons();
}

// Hands a new bar to the area and notes its id. If the area refuses it, the bar is deleted and the
// id is left untouched, so the Get methods go on reporting that there is none.
template <typename T> static T* AddBar(CSubSystem* area, T* bar, uint32_t* pId)
{
    if (!area->AddObject(bar)) {
        delete bar;
        return nullptr;
    }
    area->AddChild(bar, 0x1);
    *pId = bar->GetId();
    return bar;
}

void CSubSystem::CreateAdvertBar()
{
    AddBar(this, new CAdvertBar(m_app), &m_nAdvertBarId);
}

void CSubSystem::CreateOperateBar()
{
    AddBar(this, new COperateBar(), &m_nOperateBarId);
}

void CSubSystem::CreateMatchListBar()
{
    AddBar(this, new CMatchListBar(m_app), &m_nMatchListBarId);
}

void CSubSystem::CreateChatBar()
{
    AddBar(this, new CChatBoxBar(m_app), &m_nChatBarId);
}

void CSubSystem::CreateUserListBar()
{
    CUserListBar* bar = AddBar(this, new CUserListBar(m_app), &m_nUserListBarId);
    if (!bar) return;
    CGameApp* pApp = m_app.App();
    // A silver room shows the silver right after the name and adds a wealth column; other rooms
    // lead with score and level. The order of the calls is the order in which the columns are
    // handed to the bar.
    if (pApp && pApp->GetSession().IsSilverRoom()) {
        bar->AddColumn(USERLIST_COLUMN_NAME, 138, "用户名");
        bar->AddColumn(USERLIST_COLUMN_SILVER, 60, "银子");
        bar->AddColumn(USERLIST_COLUMN_SCORE, 60, "积分");
        bar->AddColumn(USERLIST_COLUMN_WEALTH, 80, "财富等级");
        bar->AddColumn(USERLIST_COLUMN_LEVEL, 80, "级别");
        bar->AddColumn(USERLIST_COLUMN_WATCHED, 80, "旁观对象");
    } else {
        bar->AddColumn(USERLIST_COLUMN_NAME, 138, "用户名");
        bar->AddColumn(USERLIST_COLUMN_SCORE, 60, "积分");
        bar->AddColumn(USERLIST_COLUMN_LEVEL, 80, "级别");
        bar->AddColumn(USERLIST_COLUMN_SILVER, 60, "银子");
        bar->AddColumn(USERLIST_COLUMN_WATCHED, 80, "旁观对象");
    }
    // Laid out only after the columns are in, so that the layout can take account of them.
    bar->Layout();
}

// Makes a button that sends nCode back to this area, gives it a tooltip and places it in the input
// bar. The input bar must exist already: without it the button is created but never handed over as
// an icon.
void CSubSystem::AddSystemButton(const char* pszImage, uint32_t nCode, const char* pszName, const char* pszTip)
{
    auto* button = new CButtonObject();
    if (!AddObject(button)) {
        delete button;
        return;
    }
    AddChild(button, 0x1);
    ImageRefState image;
    FindResource(&image, pszImage, 0);
    const EventRecord click = MakeEventRecord(GetId(), nCode);
    button->Create(&image, &click, 0, 4);
    if (pszName) button->SetName(pszName);
    button->SetString(1, "SndTouchButton");
    button->SetString(2, "SndHitButton");
    button->Show();
    auto* tip = new CTooltip();
    // The tooltip is optional. If it cannot be added it is deleted, and the button works without
    // it.
    if (AddObject(tip)) {
        AddChild(tip, 0x1);
        tip->Attach(button, pszTip, 120);
    } else {
        delete tip;
    }
    if (CInputBar* input = GetInputBar()) input->AddIcon(button);
}

void CSubSystem::CreateInputBarAndButtons()
{
    // The bar comes first because each AddSystemButton call looks it up to add its icon, and the
    // menu and the phrases below are stored in it as well.
    AddBar(this, new CInputBar(m_app), &m_nInputBarId);
    AddSystemButton("btnFace", EVT_SYSBAR_FACES, "系统栏表情按钮", " 表情 ");
    AddSystemButton("zr清屏按钮", EVT_SYSBAR_CLEAR_CHAT, nullptr, "清除聊天");
    AddSystemButton("zr截屏按钮", EVT_SYSBAR_SCREENSHOT, nullptr, " 截图 ");
    AddSystemButton("zr投诉按钮", EVT_SYSBAR_ADVICE, nullptr, " 投诉 ");
    CGameApp* pApp = m_app.App();
    // The safe-box button is offered only where the application says that silver may be moved.
    if (pApp && pApp->CanMoveSilver())
        AddSystemButton("zr保险箱按钮", EVT_SYSBAR_QUICK_SILVER, "系统栏划银按钮", " 保险箱 ");
    PrepareQuickSilverMenu();
    FillQuickChatPhrases();
}

int CSubSystem::GetOperateBarHeight()
{
    // The operate bar takes room only once it exists. Without it the height is 0 and the bars
    // below start at the top of the area.
    return FindObjectByName("OpereateBar") ? ImageHeight(this, "SystemOperateBar") : 0;
}

int CSubSystem::GetAdvertBarHeight()
{
    const int chairs = m_app.GetChairCount();
    // Room is kept for at least four rows, however few chairs there are. With the default settings
    // 2 or 4 chairs give 4 * 26 + 0 + 22 + 28 + 1 = 155, and 6 chairs give 207.
    return std::max(4, chairs) * GetPanelSetting(this, SETTING_ROW_HEIGHT, 26) +
           GetPanelSetting(this, SETTING_HSCROLL_HEIGHT, 0) + GetPanelSetting(this, SETTING_HEADER_HEIGHT, 22) +
           GetPanelSetting(this, SETTING_TAB_HEIGHT, 28) + 1;
}

int CSubSystem::GetMatchListBarHeight()
{
    return ImageHeight(this, "SystemMatchListBar");
}

int CSubSystem::GetUserListRowHeight()
{
    return ImageHeight(this, "UserListBlock");
}

int CSubSystem::GetUserListBarHeight()
{
    const int header = ImageHeight(this, "SystemUserListBar");
    const int row = GetUserListRowHeight();
    const int scroll = GetPanelSetting(this, SETTING_HSCROLL_HEIGHT, 0);
    // With random seating two rows are enough; otherwise there is one row for each chair and one
    // more. With 4 chairs that makes 5 rows besides the header and the scroll bar.
    if (RandomSeating()) return header + 2 * row + scroll;
    return (m_app.GetChairCount() + 1) * row + header + scroll;
}

int CSubSystem::GetInputBarHeight()
{
    return ImageHeight(this, "SystemInputBar");
}

// The chat gets whatever is left of the area. In a small window the result can be zero or
// negative, which LayOutRoomBars answers by hiding the bar.
int CSubSystem::GetChatBarHeight()
{
    const int H = m_rect.bottom - m_rect.top;
    if (m_bMatch) return H - GetOperateBarHeight() - GetMatchListBarHeight() - GetInputBarHeight();
    return H - GetAdvertBarHeight() - GetOperateBarHeight() - GetUserListBarLaidHeight() - GetInputBarHeight() - 1;
}

// The player list's height as it is really laid out: the full height while the chat keeps its
// minimum, otherwise shortened in the chat's favour. GetChatBarHeight builds on this value, so the
// shortage is worked out here from the full height and not by calling that method, which would
// recurse.
int CSubSystem::GetUserListBarLaidHeight()
{
    const int full = GetUserListBarHeight();
    const int H = m_rect.bottom - m_rect.top;
    const int chat = H - GetAdvertBarHeight() - GetOperateBarHeight() - full - GetInputBarHeight() - 1;
    if (chat >= CHAT_BAR_MIN_HEIGHT) return full;
    const int least = ImageHeight(this, "SystemUserListBar") + 2 * GetUserListRowHeight() +
                      GetPanelSetting(this, SETTING_HSCROLL_HEIGHT, 0);
    // The list gives up just what the chat lacks, but not its header, two rows and scroll bar.
    // With a full height of 150 and a least height of 90, a chat 40 short leaves 110; one 80 short
    // leaves 90, and the chat stays under its minimum.
    return std::max(std::min(least, full), full - (CHAT_BAR_MIN_HEIGHT - chat));
}

void CSubSystem::OnViewResized()
{
    LayOutFixedBars();
    LayOutRoomBars();
}

void CSubSystem::OnRoomChanged()
{
    // Only the heights of the advert bar and the player list follow from the room's options and the own player's
    // looking on; the chat takes what they leave.
    const int advert = m_bMatch ? 0 : GetAdvertBarHeight();
    const int list = GetUserListBar() ? GetUserListBarLaidHeight() : 0;
    // LayOutRoomBars stores the heights it used, so calling this often costs only the measuring as
    // long as neither has changed. In a match both are 0 and nothing is laid out again.
    if (advert != m_nLaidAdvertHeight || list != m_nLaidUserListHeight) LayOutRoomBars();
}

// Places the bars whose heights do not depend on the room's options: the operate and match bars
// from the top, the input bar at the bottom. MoveTo takes centres, hence the half widths and half
// heights.
void CSubSystem::LayOutFixedBars()
{
    const int L = m_rect.left, T = m_rect.top, R = m_rect.right, B = m_rect.bottom;
    const int W = R - L;
    const int operate = GetOperateBarHeight();
    if (auto* bar = dynamic_cast<COperateBar*>(FindObjectByName("OpereateBar"))) {
        bar->SetSize(W, operate);
        bar->MoveTo(L + W / 2, T + operate / 2.0);
        bar->Layout();
        bar->Changed();
    }
    if (CMatchListBar* bar = GetMatchListBar()) {
        const int h = GetMatchListBarHeight();
        bar->MoveTo(L + W / 2, T + operate + bar->GetHeight() / 2);
        bar->SetSize(W, h);
        // The centre depends on the height, so the bar is moved again after SetSize to bring its
        // top edge to the lower edge of the operate bar.
        bar->MoveTo(L + W / 2, T + operate + h / 2.0);
        bar->Show();
        bar->Layout();
        bar->Changed();
    }
    if (CInputBar* bar = GetInputBar()) {
        const int input = GetInputBarHeight();
        bar->SetSize(W, input);
        bar->MoveTo(L + W / 2, B - input / 2.0);
        bar->Layout();
        bar->Changed();
    }
}

// Places the bars whose heights follow from the room: advert, player list with the background
// behind both, and chat. It notes the advert and list heights for OnRoomChanged to compare with,
// so any other code that changes these heights must keep the two members in step.
void CSubSystem::LayOutRoomBars()
{
    const int L = m_rect.left, T = m_rect.top, R = m_rect.right, B = m_rect.bottom;
    const int W = R - L, H = B - T;
    const int operate = GetOperateBarHeight();
    const int advert = m_bMatch ? 0 : GetAdvertBarHeight();
    m_nLaidAdvertHeight = advert;
    m_nLaidUserListHeight = 0;
    if (CAdvertBar* bar = GetAdvertBar()) {
        bar->SetSize(W - 2, advert);
        bar->MoveTo(L + W / 2, T + advert / 2.0);
        bar->Layout();
        bar->Changed();
    }
    if (CUserListBar* bar = GetUserListBar()) {
        const int h = GetUserListBarLaidHeight();
        m_nLaidUserListHeight = h;
        bar->SetSize(W - 2, h);
        bar->MoveTo(L + W / 2, T + operate + advert + h / 2.0);
        bar->Show();
        bar->Arrange();
        bar->Changed();
        if (m_pBarBackground) {
            // The background covers both bars and 2 pixels more. An advert bar of 155 and a list
            // of 120 give 277, counted from the lower edge of the operate bar.
            const int bh = h + advert + 2;
            m_pBarBackground->Clear();
            // The surface is kept at one pixel or more each way, even when the area itself has no
            // width yet.
            m_pBarBackground->ResizeSurface(std::max(1, W), std::max(1, bh));
            m_pBarBackground->Resize(std::max(1, W), std::max(1, bh));
            ImageRefState top, middle, bottom;
            FindResource(&top, "bit_SystemBar", 0);
            FindResource(&middle, "bit_SystemBar", 1);
            FindResource(&bottom, "bit_SystemBar", 2);
            if (top.record) m_pBarBackground->DrawVertical3(&top, &middle, &bottom);
            m_pBarBackground->SetDepth(GetDepth());
            m_pBarBackground->MoveTo(L + W / 2, T + operate + bh / 2.0);
            m_pBarBackground->Show();
            m_pBarBackground->Changed();
        }
    }
    if (CChatBoxBar* bar = GetChatBar()) {
        const int ch = GetChatBarHeight();
        const int input = GetInputBarHeight();
        // Half the height is taken off above the input bar, so the chat's bottom edge meets the
        // input bar's top. With no height left the chat is hidden, and a later layout with enough
        // room shows it again.
        if (ch > 0) {
            bar->MoveTo(L + (W + 1) / 2, T + H - input - ch / 2.0);
            bar->SetSize(W, ch);
            bar->Show();
            bar->Layout();
        } else {
            bar->Hide();
        }
        bar->Changed();
    }
}

// --- Children ---------------------------------------------------------------------------------------------------

// The area's own bar, found by the id it was made with (a look by name went through every object of the scene,
// several times an update, and in vain for the bars a kind of room has not).
template <typename T> T* CSubSystem::Bar(uint32_t nId)
{
    // Id 0 stands for a bar that was not made. An object that is gone, or that is of another
    // class, gives null as well, so every caller has to test the result.
    return nId ? dynamic_cast<T*>(FindObjectById(nId)) : nullptr;
}

CAdvertBar* CSubSystem::GetAdvertBar()
{
    return Bar<CAdvertBar>(m_nAdvertBarId);
}

CUserListBar* CSubSystem::GetUserListBar()
{
    return Bar<CUserListBar>(m_nUserListBarId);
}

CMatchListBar* CSubSystem::GetMatchListBar()
{
    return Bar<CMatchListBar>(m_nMatchListBarId);
}

CChatBoxBar* CSubSystem::GetChatBar()
{
    return Bar<CChatBoxBar>(m_nChatBarId);
}

CChatBoxCtrl* CSubSystem::GetChatCtrl()
{
    CChatBoxBar* bar = GetChatBar();
    return bar ? bar->GetCtrl() : nullptr;
}

CInputBar* CSubSystem::GetInputBar()
{
    return Bar<CInputBar>(m_nInputBarId);
}

bool CSubSystem::RandomSeating()
{
    CGameApp* pApp = m_app.App();
    // Someone looking on is treated as in a room with fixed seats: the list then has a row for
    // each chair, and the notices use their other wording.
    return pApp && pApp->IsRandomSeatRoom() && !pApp->IsLookOn();
}

// --- Chat lines -------------------------------------------------------------------------------------------------

void CSubSystem::AddText(const std::string& strText)
{
    // The application is given the line first; the chat bar is written to directly only when there
    // is no application.
    if (CGameApp* pApp = m_app.App()) {
        pApp->AddSystemText(strText.c_str());
        return;
    }
    if (CChatBoxBar* bar = GetChatBar()) bar->AddSystemText(strText.c_str());
}

void CSubSystem::AddToChat(const std::string& strText)
{
    if (CChatBoxCtrl* ctrl = GetChatCtrl()) {
        ctrl->AddText(strText.c_str());
        ctrl->ScrollToEnd();
    }
}

// Sends a line the player has typed or picked. It is cut to the permitted length, checked against
// the minimum gap, and only then is the input cleared and the line sent. A line refused as too
// soon therefore stays in the input for another try.
void CSubSystem::AddMyChatLine(const char* pszText)
{
    CGameApp* pApp = m_app.App();
    if (!pszText || !pApp) return;
    CGameSession& session = pApp->GetSession();
    const int me = pApp->GetUserId();
    const bool bMember = session.IsUserFlag1(me) != 0;
    const bool bFree = session.IsUserFlag1000(me) || pApp->IsStandalone();
    const std::string line = chattext::CutLine(pszText, bMember ? CHAT_LINE_MAX_MEMBER : CHAT_LINE_MAX);
    if (line.empty()) return;
    const DWORD now = GetTickCount();
    // The difference is unsigned, so it stays right when the tick counter wraps: from 0xFFFFFFF0
    // to 0x10 is 32 ms. m_bChatted lets the first line through, since there is no earlier time to
    // measure from.
    if (!bFree && m_bChatted && now - m_dwLastChat < CHAT_LINE_GAP_MS) {
        // Said, so that the player does not type on and send two lines joined.
        if (CChatBoxBar* bar = GetChatBar()) bar->AddSystemText(chattext::TooSoonNotice().c_str());
        return;
    }
    m_dwLastChat = now;
    m_bChatted = true;
    if (CInputBar* input = GetInputBar()) input->ClearInput();
    if (CRequestSenderBase* sender = pApp->GetRequestSender()) sender->SendChatLine(line.c_str());
    // What did not fit is not sent: the player is told, rather than finding the line shortened.
    if (std::strlen(pszText) > line.size())
        if (CChatBoxBar* bar = GetChatBar()) bar->AddSystemText(chattext::CutLineNotice().c_str());
    // With a server the work ends at sending, and nothing is written to the chat here. A
    // standalone game has no server to answer, so the line is added locally.
    if (!pApp->IsStandalone()) return;
    chattext::Sender s;
    s.bMember = bMember;
    s.bRedBold = session.IsUserFlag1000(me) != 0;
    const COLORREF crMe = static_cast<COLORREF>(GetPanelSetting(this, SETTING_MY_NAME_COLOUR, DEFAULT_MY_NAME));
    if (CChatBoxBar* bar = GetChatBar())
        bar->AddSystemText(chattext::MyLocalLine(s, crMe, chattext::EscapePlayerText(line.c_str(), line.size())).c_str());
}

void CSubSystem::AddOtherChatLine(const ChatBody& body)
{
    CGameApp* pApp = m_app.App();
    if (!pApp) return;
    const int sender = body.id.nUserId;
    CGameSession& session = pApp->GetSession();
    chattext::Sender s;
    s.bMember = session.IsUserFlag1(sender) != 0;
    s.bRedBold = session.IsUserFlag1000(sender) != 0;
    // The field's size goes along as the limit for reading the text. Escaping keeps the sender's
    // characters from acting as formatting in the line built around them.
    const std::string text = chattext::EscapePlayerText(body.szText, sizeof(body.szText));
    AddToChat(chattext::OtherLine(
        s, static_cast<COLORREF>(GetPanelSetting(this, SETTING_OTHER_NAME_COLOUR, DEFAULT_OTHER_NAME)),
        static_cast<COLORREF>(GetPanelSetting(this, SETTING_OTHER_TEXT_COLOUR, DEFAULT_OTHER_TEXT)),
        PlayerText(session.GetUserName(sender)), text));
}

void CSubSystem::AddChatRecord(const ChatRecordBody& body)
{
    CGameApp* pApp = m_app.App();
    if (!pApp || !GetChatBar()) return;
    const int kind = body.nKind;
    // A ready text is added as it comes, with no sender looked up. A chat line gets its name and
    // colours here, and records of other kinds are dropped.
    if (kind == CHAT_RECORD_READY_TEXT) {
        AddToChat(std::string(FieldView(body.szText)));
        return;
    }
    if (kind != CHAT_RECORD_LINE) return;
    const int sender = body.nUserId;
    CGameSession& session = pApp->GetSession();
    const CString name = session.GetUserName(sender);
    // A sender whose name the session does not know would give a line without an author, so the
    // record is left out.
    if (name.IsEmpty()) return;
    chattext::Sender s;
    s.bMember = session.IsUserFlag1(sender) != 0;
    s.bRedBold = session.IsUserFlag1000(sender) != 0;
    AddToChat(chattext::RecordLine(
        s, sender == pApp->GetUserId(),
        static_cast<COLORREF>(GetPanelSetting(this, SETTING_MY_NAME_COLOUR, DEFAULT_MY_NAME)),
        static_cast<COLORREF>(GetPanelSetting(this, SETTING_OTHER_NAME_COLOUR, DEFAULT_OTHER_NAME)), PlayerText(name),
        chattext::EscapePlayerText(body.szText, sizeof(body.szText))));
}

void CSubSystem::NoticeAmulet(const AmuletNoticeBody& body)
{
    CGameApp* pApp = m_app.App();
    if (!pApp || !(body.nFlags & 1)) return;
    CChatBoxBar* bar = GetChatBar();
    // At most four entries of the body are read, even at a table with more chairs.
    const int chairs = std::min(m_app.GetChairCount(), 4);
    for (int i = 0; i < chairs; ++i) {
        const int user = body.nUserIds[i];
        const int points = body.nPoints[i];
        // An entry gets a line only when its user has flag 1 and the points are positive; the
        // others are passed over without ending the loop.
        if (!pApp->GetSession().IsUserFlag1(user) || points <= 0 || !bar) continue;
        bar->AddSystemText(chattext::AmuletLine(static_cast<COLORREF>(GetPanelSetting(
                                                    this, SETTING_OTHER_NAME_COLOUR, DEFAULT_OTHER_NAME)),
                                                PlayerText(pApp->GetSession().GetUserName(user)), points)
                               .c_str());
    }
}

void CSubSystem::AppendNotice(const char* pszText)
{
    if (CChatBoxBar* bar = GetChatBar()) bar->AppendMessage(pszText);
}

void CSubSystem::ClearChat()
{
    if (CChatBoxCtrl* ctrl = GetChatCtrl()) ctrl->Clear();
}

void CSubSystem::ToggleFacePanel()
{
    if (CChatBoxBar* bar = GetChatBar()) bar->ToggleFacePanel();
}

// Puts a face code into the input or says it at once. With bInsertOnly, or when something is
// already typed, the code goes to the input; with an empty input it is sent as a chat line of its
// own, which is then subject to the same gap as typed lines.
void CSubSystem::UseFaceCode(const char* pszCode, EventParam, BOOL bInsertOnly)
{
    if (!pszCode) return;
    CInputBar* input = GetInputBar();
    if (bInsertOnly) {
        if (input) input->SetInputText(pszCode);
        return;
    }
    if (!input) return;
    if (input->GetInputLength() != 0)
        input->SetInputText(pszCode);
    else if (GetChatBar())
        AddMyChatLine(pszCode);
}

void CSubSystem::FillQuickChatPhrases()
{
    CInputBar* input = GetInputBar();
    if (!input) return;
    for (const char* phrase : QUICK_PHRASES)
        input->AddQuickChatPhrase(phrase);
}

void CSubSystem::OpenQuickSilverMenu()
{
    if (CInputBar* input = GetInputBar()) {
        input->ToggleQuickSilverMenu(TRUE);
        // The amounts are loaded at every opening, so presets saved since the last time show up in
        // the menu when it is updated.
        input->LoadQuickSilverAmounts();
        input->UpdateQuickSilverMenu();
    }
}

void CSubSystem::PrepareQuickSilverMenu()
{
    if (CInputBar* input = GetInputBar()) {
        input->LoadQuickSilverAmounts();
        input->BuildQuickSilverMenu(100, 20);
    }
}

// --- Notices ----------------------------------------------------------------------------------------------------

void CSubSystem::ClearScoreHistory()
{
    // The round history is reset together with the score display, and only where there is an
    // advert bar. In a match, which has none, the history is left as it is.
    if (CAdvertBar* bar = GetAdvertBar()) {
        m_app.ResetRoundHistory();
        bar->RefreshScores();
    }
}

void CSubSystem::NoticePlayerEnter(PlayerRecord* pRecord)
{
    CGameApp* pApp = m_app.App();
    if (!pRecord || !pApp) return;
    AddText(chattext::PlayerNotice(true, RandomSeating(), PlayerText(pApp->GetSession().GetUserLabel(pRecord->nUserId)),
                                   pRecord->nTableNo));
    if (CAdvertBar* bar = GetAdvertBar()) bar->DrawScoreHistory();
}

void CSubSystem::NoticePlayerLeave(PlayerRecord* pRecord)
{
    CGameApp* pApp = m_app.App();
    if (!pRecord || !pApp) return;
    // The label and the table number are read from the record, so the notice has to be written
    // before the record is wiped.
    AddText(chattext::PlayerNotice(false, RandomSeating(), PlayerText(pApp->GetSession().GetUserLabel(pRecord->nUserId)),
                                   pRecord->nTableNo));
    // This clears the sender's own record and not a copy; after the event the sender finds it
    // zeroed.
    std::memset(pRecord, 0, sizeof(PlayerRecord));
    ClearScoreHistory();
}

void CSubSystem::NoticeLookerEnter(PlayerRecord* pRecord)
{
    CGameApp* pApp = m_app.App();
    // Lookers with the 0x1000 flag come in without a line in the chat, and NoticeLookerLeave is
    // silent about them in the same way.
    if (!pRecord || !pApp || (pRecord->nUserFlags & 0x1000)) return;
    AddText(chattext::LookerNotice(true, PlayerText(pApp->GetSession().GetUserLabel(pRecord->nUserId))));
}

void CSubSystem::NoticeLookerLeave(PlayerRecord* pRecord)
{
    CGameApp* pApp = m_app.App();
    if (!pRecord || !pApp) return;
    if (!(pRecord->nUserFlags & 0x1000))
        AddText(chattext::LookerNotice(false, PlayerText(pApp->GetSession().GetUserLabel(pRecord->nUserId))));
    // The user leaves the look-on set whether or not a line was written; otherwise the flagged
    // ones would stay in it after they have gone.
    if (CUserListBar* bar = GetUserListBar())
        if (bar->GetRows()) bar->GetRows()->GetLookOnSet().erase(static_cast<uint32_t>(pRecord->nUserId));
}

void CSubSystem::NoticeRandomTable()
{
    CGameApp* pApp = m_app.App();
    if (!pApp) return;
    AddText(chattext::RandomTableNotice(RandomSeating(), pApp->GetTableNo()));
    ClearScoreHistory();
}

void CSubSystem::NoticeTableChanged()
{
    CGameApp* pApp = m_app.App();
    if (!pApp) return;
    AddText(chattext::TableChangedNotice(pApp->GetTableNo()));
    ClearScoreHistory();
}

void CSubSystem::NoticeSafeBox(const ChairScoreBody& body)
{
    CGameApp* pApp = m_app.App();
    if (!pApp) return;
    const int user = body.nUserId, kind = body.nKind, amount = body.nAmount;
    const int silver = body.nSilver, base = body.nBaseSilver;
    const std::string line = chattext::SafeBoxNotice(kind, PlayerText(pApp->GetSession().GetUserName(user)), amount,
                                                     silver);
    // The two notices are independent. A kind without wording gives an empty line and is skipped,
    // yet a changed base silver is still announced.
    if (!line.empty()) AddText(line);
    // The new base is compared with the one held now, so the notice appears only if this runs
    // before the held value is updated.
    if (base > 0 && base != m_app.GetHeldBaseSilver()) AddText(chattext::BaseSilverNotice(base));
}

// Fills the bars when the player comes in. Match and ordinary rooms share this method: the bars
// that the room does not have are null and are passed over. The greeting and the start of the
// notify download both depend on the chat bar being there.
void CSubSystem::ShowWelcome()
{
    CGameApp* pApp = m_app.App();
    if (CMatchListBar* bar = GetMatchListBar()) bar->DrawMyAvatar();
    if (CUserListBar* bar = GetUserListBar()) bar->RefreshList();
    if (CMatchListBar* bar = GetMatchListBar()) bar->DrawMatchName();
    if (CAdvertBar* bar = GetAdvertBar()) bar->DrawScoreHistory();
    if (GetChatBar() && pApp) {
        CGameSession& session = pApp->GetSession();
        AddText(chattext::WelcomeNotice(RandomSeating(), session.GetAreaName().GetString(),
                                        session.GetRoomName().GetString(), pApp->GetTableNo()));
        if (CGameFrameWnd* frame = pApp->GetFrame()) frame->StartNotifyDownload();
    }
}

// --- The system bar's services ----------------------------------------------------------------------------------

void CSubSystem::SaveScreenshot()
{
    CGameApp* pApp = m_app.App();
    const time_t now = time(nullptr);
    struct tm local {};
    localtime_r(&now, &local);
    // struct tm counts years from 1900 and months from 0, hence the two corrections: 124 and 0
    // stand for January 2024.
    const std::string name = chattext::ScreenshotName(pApp ? pApp->GetProgramName() : "Vesk",
                                                      pApp ? pApp->GetUserId() : 0, local.tm_year + 1900,
                                                      local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                                                      local.tm_sec);
    const std::string folder = GetProgramFolder() + "temp\\";
    const std::string path = folder + name + ".jpg";
    // Paths of MAX_PATH or longer are given up before anything touches the disk, and no notice is
    // written then or when the folder cannot be made.
    if (folder.size() >= MAX_PATH || path.size() >= MAX_PATH) return;
    if (!MakeDirectoryPath(folder.c_str(), TRUE)) return;
    // A notice that names a file which was never written would send the player looking for nothing.
    if (SaveDesktopAsJpeg(path.c_str(), 75))
        AddText(chattext::ScreenshotNotice(folder));
    else
        AddText(chattext::ScreenshotFailedNotice());
}

std::string CSubSystem::GetAdvicePageUrl()
{
    CGameApp* pApp = m_app.App();
    if (!pApp) return std::string();
    char szHost[256] = {};
    GetPrivateProfileString("ADVERT", "AdviceHost", "", szHost, sizeof szHost, pApp->GetAppIniPath());
    // A host in the application's ini file takes precedence; the session's web host is used only
    // when that entry is absent or empty.
    const std::string host = szHost[0] ? szHost : pApp->GetSession().GetWebHost1().GetString();
    return "http://" + host + "/advice.aspx?gameid=" + std::to_string(pApp->GetGameId());
}

void CSubSystem::OpenAdvicePage()
{
    // The page is not opened here: its address is passed to the hall as text.
    if (CGameApp* pApp = m_app.App()) pApp->SendHallText(GetAdvicePageUrl().c_str(), 1);
}

void CSubSystem::ResumeMatchClock()
{
    if (CMatchListBar* bar = GetMatchListBar()) bar->ResumeClock();
}

// --- The application's interface --------------------------------------------------------------------------------

void CSubSystem::RefreshMatchList()
{
    if (CMatchListBar* bar = GetMatchListBar()) bar->BuildRankItems();
}

BOOL CSubSystem::IsAdvertWebShown()
{
    CAdvertBar* bar = GetAdvertBar();
    // Without an advert bar, as in a match, nothing can be showing, so the answer is FALSE.
    return bar ? bar->IsAdvertShown() : FALSE;
}

void CSubSystem::HideAdvertWeb()
{
    if (CAdvertBar* bar = GetAdvertBar()) bar->HideWebWindow();
}

void CSubSystem::ShowAdvertWeb()
{
    if (CAdvertBar* bar = GetAdvertBar()) bar->ShowWebIfAdvert();
}

void CSubSystem::LoadAdvert()
{
    if (CAdvertBar* bar = GetAdvertBar()) bar->OpenDefaultPage();
}

void CSubSystem::ClickAdvertPageElement(LPCSTR pszText)
{
    if (CAdvertBar* bar = GetAdvertBar()) bar->ClickPageLink(pszText);
}

// --- Events -----------------------------------------------------------------------------------------------------

uint32_t CSubSystem::OnEvent(const EventRecord* record)
{
    if (!record) return 1;
    // What param1 holds depends on the code: a record, a text or a plain number. Both readings are
    // prepared here, but each may be used only in a case whose code really carries that type.
    auto* player = FromEventParam<PlayerRecord>(record->param1);
    const auto* text = FromEventParam<const char>(record->param1);
    switch (record->code) {
    case EVT_SYSBAR_CLEAR_CHAT:
        ClearChat();
        break;
    case EVT_SYSBAR_FACES:
        ToggleFacePanel();
        break;
    case EVT_SYSBAR_SCREENSHOT:
        SaveScreenshot();
        break;
    case EVT_SYSBAR_ADVICE:
        OpenAdvicePage();
        break;
    case EVT_SYSBAR_QUICK_SILVER:
        OpenQuickSilverMenu();
        break;
    case EVT_SYSBAR_PLAYER_QUERY:
        // Here param1 is the number itself and not a pointer, as it is for the sign-up count
        // below.
        if (CRequestSenderBase* sender = m_app.GetSender()) sender->SendRequest201230(static_cast<int>(record->param1));
        break;
    case EVT_SUBSYS_PLAYER_ENTER:
        NoticePlayerEnter(player);
        break;
    case EVT_SUBSYS_LOOKER_ENTER:
        NoticeLookerEnter(player);
        break;
    case EVT_SUBSYS_PLAYER_LEAVE:
        NoticePlayerLeave(player);
        break;
    case EVT_SUBSYS_LOOKER_LEAVE:
        NoticeLookerLeave(player);
        break;
    case EVT_SUBSYS_RANDOM_TABLE:
        NoticeRandomTable();
        break;
    case EVT_SUBSYS_USERLIST_REFRESH:
        if (CUserListBar* bar = GetUserListBar()) bar->RefreshList();
        break;
    case EVT_SUBSYS_TABLE_CHANGED:
        NoticeTableChanged();
        break;
    case EVT_SUBSYS_SAFEBOX_NOTICE:
        if (const auto* pScore = FromEventParam<const ChairScoreBody>(record->param1)) NoticeSafeBox(*pScore);
        break;
    case EVT_SUBSYS_MATCH_RANKS:
        if (CMatchListBar* bar = GetMatchListBar()) bar->BuildRankItems();
        break;
    case EVT_SUBSYS_MATCH_CLOCK_START:
        if (CMatchListBar* bar = GetMatchListBar()) bar->StartClock();
        break;
    case EVT_SUBSYS_MATCH_CLOCK_STOP:
        if (CMatchListBar* bar = GetMatchListBar()) bar->StopClock();
        break;
    case EVT_SUBSYS_MATCH_SIGNUP_COUNT:
        if (CMatchListBar* bar = GetMatchListBar()) bar->DrawSignUpCount(static_cast<int>(record->param1));
        break;
    case EVT_SUBSYS_CHAT_TEXT:
        // The text stays with the sender here. Only the advert address and the player's own chat
        // line are freed by this method.
        if (CChatBoxBar* bar = GetChatBar()) bar->AddSystemText(text);
        break;
    case EVT_SUBSYS_OTHER_CHAT:
        if (const auto* pChat = FromEventParam<const ChatBody>(record->param1)) AddOtherChatLine(*pChat);
        break;
    case EVT_SUBSYS_CHAT_RECORD:
        if (const auto* pRecord = FromEventParam<const ChatRecordBody>(record->param1)) AddChatRecord(*pRecord);
        break;
    case EVT_SUBSYS_ADVERT_URL:
        if (CAdvertBar* bar = GetAdvertBar())
            if (text) bar->NavigateTo(text);
        // This event hands over an array made with new[], which is freed even if there is no
        // advert bar to show the page. The sender must not touch it afterwards.
        delete[] FromEventParam<char>(record->param1);
        break;
    case EVT_SUBSYS_AMULET:
        if (const auto* pAmulet = FromEventParam<const AmuletNoticeBody>(record->param1)) NoticeAmulet(*pAmulet);
        break;
    case EVT_SUBSYS_NOTICE_FILE:
        AppendNotice(text);
        break;
    case EVT_SUBSYS_FACE_PICK:
        UseFaceCode(text, record->param2, FALSE);
        break;
    case EVT_SUBSYS_FACE_INSERT:
        UseFaceCode(text, record->param2, TRUE);
        break;
    case EVT_SUBSYS_SEND_CHAT:
        if (CInputBar* input = GetInputBar()) input->SubmitInput();
        break;
    case EVT_SUBSYS_MY_CHAT:
        AddMyChatLine(text);
        // The line is owned by the event and freed after use, so AddMyChatLine must not keep the
        // pointer. The quick phrase below goes through the same method but is not freed.
        delete[] FromEventParam<char>(record->param1);
        break;
    case EVT_SUBSYS_QUICK_CHAT:
        if (CInputBar* input = GetInputBar()) input->ToggleQuickChatList();
        break;
    case EVT_SUBSYS_QUICK_PHRASE:
        AddMyChatLine(text);
        // The list that was clicked comes along in param2 and is hidden even when the phrase was
        // refused for following the last line too soon.
        if (auto* list = FromEventParam<CItemList>(record->param2)) {
            list->Hide();
            list->Changed();
        }
        break;
    case EVT_SUBSYS_CLEAR_CHAT:
        // This goes through the chat bar's own Clear, while the clear button's event empties the
        // text control inside the bar.
        if (CChatBoxBar* bar = GetChatBar()) bar->Clear();
        break;
    default:
        break;
    }
    // The answer is 1 for every code, handled or not, and nothing is passed on to a base class; a
    // new event needs its own case above.
    return 1;
}
