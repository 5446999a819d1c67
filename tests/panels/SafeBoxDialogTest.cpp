// The safe box through its dialogs on the headless bench: the box opened, a deposit confirmed, a take behind the
// challenge, the quick set to a preset, the presets and the amount histories in their files, against a sender that
// answers as the server would and a scene root that keeps the boxes it was asked to show.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/MainGameBase.h"
#include "engine/widgets/CButtonObject.h"
#include "net/protocol/MessageIds.h"
#include "panels/CComboBar.h"
#include "panels/CEditBar.h"
#include "panels/CEditField.h"
#include "panels/CInputBar.h"
#include "panels/CKeyResultDlg.h"
#include "panels/CPopupMenu.h"
#include "panels/CPopupMenuList.h"
#include "panels/CSafeBoxDlg.h"
#include "panels/CSaveDepositDlg.h"
#include "panels/CSetDepositDlg.h"
#include "panels/CTakeDepositDlg.h"
#include "panels/TransferHistory.h"
#include "platform/base/Profile.h"
#include "tests/panels/PanelFixture.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WidgetDemoScene.h"

namespace {

using panelfixture::PanelScene;

// The server's side, as far as the dialogs see it.
class SafeBoxSender : public panelfixture::RecordingSender {
public:
    // Opening succeeds every time, and the reply carries the current stored amount, so a test can
    // change it behind the dialogs' back.
    BOOL OpenSafeBox(CString& strError, SafeBoxOpenReply& reply, DWORD& dwCode) override
    {
        ++opens;
        dwCode = RC_SUCCESS;
        reply = SafeBoxOpenReply{};
        reply.nStored = stored;
        (void)strError;
        return TRUE;
    }
    // The amount is recorded before it is judged, so refused deposits count in the list too. It is
    // also an output: the gift limit writes the allowed 400 back into it. Stored silver grows only
    // on success.
    BOOL SaveSilver(CString& strError, int& nAmount, DWORD& dwCode) override
    {
        saves.push_back(nAmount);
        dwCode = saveCode;
        if (saveCode == RC_GIFT_MAX_TRANSFER) {
            strError = "gift";
            nAmount = 400;
            return FALSE;
        }
        if (saveCode != RC_SUCCESS) {
            strError = "您的划帐数额超过现在拥有的金额。";
            return FALSE;
        }
        stored += nAmount;
        return TRUE;
    }
    // A refusal leaves the reply untouched and hands over its code, by which the dialogs tell a
    // missing challenge from a real failure.
    BOOL QuerySafeBox(CString& strError, SafeBoxQueryReply& reply, DWORD& dwCode) override
    {
        ++queries;
        dwCode = queryCode;
        if (queryCode != RC_SUCCESS) {
            strError = "操作失败！";
            return FALSE;
        }
        reply = SafeBoxQueryReply{};
        reply.nCode = code;
        return TRUE;
    }
    // The key result is recorded but not checked, so tests can use whatever number they like.
    // Taking more than is stored fails and leaves the stored amount as it was.
    BOOL TakeSilver(CString& strError, int nAmount, int nKey) override
    {
        takes.emplace_back(nAmount, nKey);
        if (nAmount > stored) {
            strError = "您的保险箱里的银子不够。";
            return FALSE;
        }
        stored -= nAmount;
        return TRUE;
    }
    int stored = 3000;
    int code = 1234;
    DWORD saveCode = RC_SUCCESS;
    DWORD queryCode = RC_SUCCESS;
    int opens = 0, queries = 0;
    std::vector<int> saves;
    // Amount and key result of every take asked for, refused ones included; a result of 0 means
    // that no challenge was answered.
    std::vector<std::pair<int, int>> takes;
};

// One confirm box as it was asked for: its text, the event its OK would send, and its style.
struct Box {
    std::string text;
    EventRecord ok;
    int style;
};

class BoxRoot : public CMainGameBase {
public:
    void ShowConfirmBox(LPCSTR pszText, const EventRecord* pOk, const EventRecord*, int, int nStyle, LPCSTR) override
    {
        // The OK event is copied, so Confirm can send it after the caller's record is gone. A null
        // text or event is kept as an empty one.
        boxes.push_back({pszText ? pszText : "", pOk ? *pOk : EventRecord{}, nStyle});
    }
    // The last box answered with OK.
    void Confirm(CServiceObject* from)
    {
        ASSERT_FALSE(boxes.empty());
        // A copy, not a reference: handling the event may show another box, and the growing vector
        // would then move its elements.
        const EventRecord ok = boxes.back().ok;
        // The receiver is looked up by id from the given object; when it is not found, nothing is
        // sent.
        if (CEngineObject* target = from->FindObjectById(ok.receiver)) target->OnEvent(&ok);
    }
    std::vector<Box> boxes;
};

// Seats me with 500 silver in the game against 3000 in the box, the two numbers from which the
// tests' amounts follow.
class SafeBoxDialogTest : public ::testing::Test {
protected:
    // Done here and not in a constructor because ASSERT_NE returns from the function, which a
    // constructor does not allow. The sender, root, room and seat are set before Build, so the
    // panels are made with them in place.
    void SetUp() override
    {
        // Both folders point at the test's own temporary one, so no preset or history is carried
        // over from another test.
        setenv("VESK_PROGRAM_DIR", m_program.Path().c_str(), 1);
        setenv("VESK_PLATFORM_DIR", m_program.Path().c_str(), 1);
        s.app.SetSilverRoom();
        // The menu test later sets the options to 0 to see the six amounts disabled.
        s.app.SetRoomOptions(0x1000000);
        s.app.Seat(0, 1001, "我自己").nSilver = 500;
        std::strcpy(s.app.GetSession().Data().cmd.szGameName, "攻守大战");
        s.app.pSender = &sender;
        s.app.pRoot = &root;
        s.Build();
        input = s.area->GetInputBar();
        ASSERT_NE(input, nullptr);
    }
    // The event is handled at once; Deliver then runs what the handling left queued, so callers
    // see the finished state.
    void Event(CEngineObject* to, uint32_t code, EventParam p1 = 0)
    {
        const EventRecord r = MakeEventRecord(to->GetId(), code, p1);
        to->OnEvent(&r);
        s.bench.Deliver();
    }
    // Needs at least one box shown, as back() of an empty vector is undefined. The reference lasts
    // until the next box is added or the list is cleared.
    const std::string& LastBox() { return root.boxes.back().text; }
    std::string Name() { return s.app.GetGameName().GetString(); }
    // For a person to look at: the view as a PPM where the variable names one.
    void Snapshot(const char* pszVariable)
    {
        s.bench.Root()->RedrawAll();
        s.bench.Step(200);
        GdiSurface screen;
        ASSERT_TRUE(s.bench.Presented(&screen));
        // The screen is drawn and checked on every run; the variable decides only whether it is
        // saved.
        if (const char* shot = std::getenv(pszVariable))
            widgetdemo::SaveScreenPpm(screen, 0, 0, s.bench.Width(), s.bench.Height(), shot);
    }
    // The box is emptied first, so an amount left from an earlier step does not matter.
    void Type(CEditBar* bar, const char* text)
    {
        bar->Clear();
        bar->SetText(text);
    }

    // Declared first and so destroyed last: the folder is still there while the scene is taken
    // down.
    TempFolder m_program;
    PanelScene s;
    SafeBoxSender sender;
    BoxRoot root;
    CInputBar* input = nullptr;
};

// Follows a deposit from the amount box to the question, the sender, the history file and the
// refreshed safe box, and then a deposit refused by the server.
TEST_F(SafeBoxDialogTest, TheBoxShowsTheStoredSilverAndADepositGoesOutOnceConfirmed)
{
    input->OpenSafeBox();
    CSafeBoxDlg* box = input->GetSafeBoxDlg();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->IsVisible());
    EXPECT_EQ(box->GetStoredSilver(), 3000);
    // Kept to compare with the count after the second opening, which brings the same 3000.
    const int redraws = box->GetRedrawCount();
    input->OpenSafeBox();
    EXPECT_EQ(input->GetSafeBoxDlg(), box) << "the same dialog again";
    EXPECT_EQ(box->GetRedrawCount(), redraws) << "an unchanged amount is not drawn again";
    Snapshot("VESK_SCREENSHOT_SAFEBOX");

    Event(box, EVT_SAFEBOX_OPEN_SAVE);
    CSaveDepositDlg* save = box->GetSaveDialog();
    ASSERT_NE(save, nullptr);
    for (const char* bad : {"", "0"}) {
        Type(save->GetAmountBox(), bad);
        Event(save, EVT_SAVE_OK);
        EXPECT_EQ(LastBox(), "请输入银子数额。") << bad;
    }
    // More than the game holds is refused with the server's words, without asking it.
    Type(save->GetAmountBox(), "600");
    Event(save, EVT_SAVE_OK);
    EXPECT_EQ(LastBox(), "您的划帐数额超过现在拥有的金额。");
    // The refusal text equals the sender's own, so only the empty list proves that the dialog
    // decided by itself.
    EXPECT_TRUE(sender.saves.empty());
    Type(save->GetAmountBox(), "200");
    Event(save, EVT_SAVE_OK);
    EXPECT_EQ(LastBox(), "确定要从【" + Name() + "】划出【200两】银子到保险箱?");
    EXPECT_EQ(root.boxes.back().style, 0x35);
    EXPECT_FALSE(save->IsVisible());
    EXPECT_TRUE(sender.saves.empty()) << "nothing before the player confirms";
    // Confirm answers the newest box, here the question. Its handling shows the success box, which
    // is therefore the one the second Confirm below answers.
    root.Confirm(box);
    ASSERT_EQ(sender.saves, std::vector<int>{200});
    EXPECT_EQ(LastBox(), "银子已经存入保险箱！");
    char szSaved[64] = {};
    // The history is kept in the application's ini file as amounts, each followed by a bar.
    GetPrivateProfileString("DEPOSIT", "Save", "", szSaved, sizeof szSaved, s.app.GetAppIniPath());
    EXPECT_STREQ(szSaved, "200|") << "the amount goes into the history";
    EXPECT_EQ(save->GetAmountBox()->GetEntries().back(), "200");
    // 3000 stored and 200 deposited.
    EXPECT_EQ(box->GetStoredSilver(), 3200) << "refreshed at once";
    root.Confirm(box);
    EXPECT_FALSE(box->IsVisible()) << "the success box closes the safe box";

    // Refused with the gift's limit: the allowed amount is put into the box.
    sender.saveCode = RC_GIFT_MAX_TRANSFER;
    save->OnOK();
    root.Confirm(box);
    // GetText hands over a new array that the caller has to free, hence the unique_ptr.
    std::unique_ptr<char[]> text(save->GetAmountBox()->GetText());
    EXPECT_STREQ(text.get(), "400");
}

TEST_F(SafeBoxDialogTest, AmountsTypedOnTheKeyboardReachTheAmountBox)
{
    input->OpenSafeBox();
    CSafeBoxDlg* box = input->GetSafeBoxDlg();
    Event(box, EVT_SAFEBOX_OPEN_SAVE);
    CComboBar* amount = box->GetSaveDialog()->GetAmountBox();
    // Sends the whole sequence of a key press, character included. Passing the character as the
    // key code works for digits, whose virtual key codes equal their ASCII values.
    auto typeKeys = [&](const char* text) {
        for (const char* p = text; *p; ++p) {
            s.bench.Input().OnKeyDown(static_cast<uint8_t>(*p), 1, 0);
            s.bench.Input().OnChar(static_cast<uint8_t>(*p), 1, 0);
            s.bench.Deliver();
            s.bench.Input().OnKeyUp(static_cast<uint8_t>(*p), 1, 0);
        }
    };
    // The dialog gives its box the focus as it opens.
    typeKeys("25");
    std::unique_ptr<char[]> text(amount->GetText());
    EXPECT_STREQ(text.get(), "25");
    // And so does a click on it, after the focus went elsewhere.
    input->SetInputText("");
    s.bench.Click(static_cast<int32_t>(amount->GetField()->GetX()), static_cast<int32_t>(amount->GetField()->GetY()));
    typeKeys("00");
    text.reset(amount->GetText());
    // The new digits went behind the 25 already there: the click neither cleared the box nor
    // selected its text.
    EXPECT_STREQ(text.get(), "2500");
}

// Takes silver with a challenge, without one, beyond the stored amount and against a refused
// query. The steps share the sender's stored silver, so their order matters: 3000, then 2300,
// 1600, 6000 and 1000.
TEST_F(SafeBoxDialogTest, ATakeGoesOutWithTheResultOfItsOwnChallengeOnly)
{
    input->OpenSafeBox();
    CSafeBoxDlg* box = input->GetSafeBoxDlg();
    Event(box, EVT_SAFEBOX_OPEN_TAKE);
    CTakeDepositDlg* take = box->GetTakeDialog();
    ASSERT_NE(take, nullptr);
    Type(take->GetAmountBox(), "700");
    Event(take, EVT_TAKE_OK);
    CKeyResultDlg* key = input->GetKeyResultDlg();
    ASSERT_NE(key, nullptr);
    EXPECT_TRUE(key->IsVisible());
    EXPECT_FALSE(take->IsVisible());
    EXPECT_EQ(key->GetCode(), 1234);
    // The code is padded to eight digits and split in the middle, so 1234 becomes 00001234 and
    // then 0000+1234.
    EXPECT_EQ(CKeyResultDlg::CodeText(1234), "0000+1234");
    EXPECT_EQ(CKeyResultDlg::CodeText(87654321), "8765+4321");
    // Both read as 0, which is no result: the challenge stays open for another try and no take
    // goes out.
    for (const char* bad : {"", "0"}) {
        Type(key->GetResultBox(), bad);
        Event(key, EVT_KEY_OK);
        EXPECT_EQ(LastBox(), "保护密码计算结果错误。");
        EXPECT_TRUE(key->IsVisible());
    }
    EXPECT_TRUE(sender.takes.empty());
    Type(key->GetResultBox(), "5555");
    Snapshot("VESK_SCREENSHOT_CHALLENGE");
    Event(key, EVT_KEY_OK);
    ASSERT_EQ(sender.takes.size(), 1u);
    EXPECT_EQ(sender.takes[0], std::make_pair(700, 5555));
    EXPECT_FALSE(key->IsVisible());
    EXPECT_EQ(LastBox(), "银子已经成功划入 " + Name());
    EXPECT_EQ(box->GetStoredSilver(), 2300);

    // The server asks for no challenge: the take goes at once, without the last result.
    sender.queryCode = RC_NO_KEY_CHALLENGE;
    Event(take, EVT_TAKE_OK);
    ASSERT_EQ(sender.takes.size(), 2u);
    // The amount box still holds 700, but the key is 0: the 5555 of the earlier challenge is not
    // used again.
    EXPECT_EQ(sender.takes[1], std::make_pair(700, 0));

    // More than the box holds: read again first; refused only when it still holds too little.
    box->OpenTakeDialog();
    Type(take->GetAmountBox(), "5000");
    // Counted before the attempt: 5000 is more than the 1600 left, so one more opening and no
    // query are expected.
    const int opens = sender.opens, queries = sender.queries;
    Event(take, EVT_TAKE_OK);
    EXPECT_EQ(sender.opens, opens + 1);
    EXPECT_EQ(sender.queries, queries);
    EXPECT_EQ(LastBox(), "您的保险箱里的银子不够。");
    // Changed on the server's side only; the dialog learns of it by reading the box again when OK
    // is pressed.
    sender.stored = 6000;
    sender.queryCode = RC_NO_KEY_CHALLENGE;
    Event(take, EVT_TAKE_OK);
    ASSERT_EQ(sender.takes.size(), 3u);
    EXPECT_EQ(sender.takes[2], std::make_pair(5000, 0));
    // The last take left 6000 - 5000 = 1000. With 700 the amount is covered, so the next attempt
    // gets as far as the query and fails there.
    Type(take->GetAmountBox(), "700");

    // Any other refusal of the query is shown and the dialog stays.
    sender.queryCode = 60087;
    box->OpenTakeDialog();
    Event(take, EVT_TAKE_OK);
    EXPECT_EQ(sender.takes.size(), 3u);
    EXPECT_EQ(LastBox(), "操作失败！");
    EXPECT_TRUE(take->IsVisible());

    // Reopened, the challenge shows the new code and an empty box.
    input->OpenKeyResultDlg(TRUE, 42, 0);
    // The box held 5555 from the earlier challenge.
    std::unique_ptr<char[]> typed(key->GetResultBox()->GetText());
    EXPECT_STREQ(typed.get(), "");
    EXPECT_EQ(key->GetCode(), 42);
}

// The target is what the game should hold afterwards; the difference from the 500 it holds now is
// deposited or taken.
TEST_F(SafeBoxDialogTest, TheQuickSetMovesExactlyTheDifference)
{
    // One target with the query's answer, and the box, deposits and takes expected from it.
    struct Case {
        int target;
        DWORD query;
        std::string box;
        std::vector<int> saves;
        std::vector<std::pair<int, int>> takes;
    } cases[] = {
        {500, RC_SUCCESS, "当前银子等于设定值。", {}, {}},
        {-20, RC_SUCCESS, "请输入银子数额。", {}, {}},
        {200, RC_SUCCESS, "设定成功。\r\n\r\n(已经存入保险箱 300 两，" + Name() + "当前有银子 200 两)", {300}, {}},
        {1000, 60087, "设定成功。\r\n\r\n(已经从保险箱中取出 500 两，" + Name() + "当前有银子 1000 两)", {}, {{500, 0}}},
    };
    // The sender does not change the game's silver, so every case starts from 500: a target of 200
    // deposits 300, and 1000 takes 500. In the last case the query does not succeed, so no
    // challenge comes up and the take carries 0.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.target);
        // Emptied so that each case is compared with its own requests and boxes.
        sender.saves.clear();
        sender.takes.clear();
        sender.queryCode = k.query;
        root.boxes.clear();
        input->QuickSetSilver(k.target);
        ASSERT_FALSE(root.boxes.empty());
        EXPECT_EQ(LastBox(), k.box);
        EXPECT_EQ(sender.saves, k.saves);
        EXPECT_EQ(sender.takes, k.takes);
    }
    // Through the challenge: the room's minimum as the target, not a preset.
    sender.queryCode = RC_SUCCESS;
    sender.takes.clear();
    // The target travels in the event's parameter: 1200 - 500 = 700 has to be taken, and it waits
    // for the challenge's result.
    Event(input, EVT_INPUTBAR_QUICK_SET, 1200);
    ASSERT_TRUE(input->GetKeyResultDlg() && input->GetKeyResultDlg()->IsVisible());
    Type(input->GetKeyResultDlg()->GetResultBox(), "99");
    Event(input->GetKeyResultDlg(), EVT_KEY_OK);
    ASSERT_EQ(sender.takes.size(), 1u);
    EXPECT_EQ(sender.takes[0], std::make_pair(700, 99));
}

TEST_F(SafeBoxDialogTest, PresetsComeFromThePlayersFileAndGoBackToIt)
{
    CGameApp& app = s.app;
    // The path comes with backslashes. Its folder part is turned to forward slashes and created,
    // so that the file can be written there.
    const std::string file = app.GetUserDataPath().GetString();
    std::string folder = file.substr(0, file.rfind('\\'));
    std::replace(folder.begin(), folder.end(), '\\', '/');
    mkdir(folder.c_str(), 0700);
    // The keys stay in the file from case to case. Fix0 alone still gives the six defaults; with
    // Fix5 there as well the file is used, and a key that is missing, empty or too large for an
    // int reads as 0.
    struct Case {
        std::vector<std::pair<const char*, const char*>> keys;
        std::vector<int> amounts;
    } cases[] = {
        {{}, {100, 200, 500, 1000, 10000, 30000}},
        {{{"Fix0", "50"}}, {100, 200, 500, 1000, 10000, 30000}},
        {{{"Fix0", ""}, {"Fix5", "7"}}, {0, 0, 0, 0, 0, 7}},
        {{{"Fix0", "99999999999"}, {"Fix5", "8"}}, {0, 0, 0, 0, 0, 8}},
    };
    for (const Case& k : cases) {
        for (const auto& [key, value] : k.keys)
            WritePrivateProfileString("FIXDEPOSIT", key, value, file.c_str());
        input->LoadQuickSilverAmounts();
        EXPECT_EQ(std::vector<int>(input->GetQuickAmounts(), input->GetQuickAmounts() + 6), k.amounts);
    }
    input->OpenSetDepositDlg();
    CSetDepositDlg* dlg = input->GetSetDepositDlg();
    ASSERT_NE(dlg, nullptr);
    // Types 11, 22 and so on up to 66, values that differ from the defaults and from each other,
    // so a swapped box would show.
    for (int i = 0; i < 6; ++i)
        Type(dlg->GetEditBar(i), std::to_string((i + 1) * 11).c_str());
    Event(dlg, EVT_SET_DEPOSIT_OK);
    EXPECT_FALSE(dlg->IsVisible());
    // Loaded again so that the amounts compared have been through the file and are not just those
    // left in memory.
    input->LoadQuickSilverAmounts();
    EXPECT_EQ(std::vector<int>(input->GetQuickAmounts(), input->GetQuickAmounts() + 6),
              (std::vector<int>{11, 22, 33, 44, 55, 66}));
}

// Opens and closes the menu with the same event, checks where it lies, and picks a preset that
// needs no move.
TEST_F(SafeBoxDialogTest, TheSilverButtonsMenuOpensAndClosesWithItsButtonAndOffersThePresets)
{
    auto* button = dynamic_cast<CButtonObject*>(s.area->FindObjectByName("系统栏划银按钮"));
    ASSERT_NE(button, nullptr);
    CPopupMenu* menu = input->GetQuickSilverMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_FALSE(menu->IsVisible());
    // Six amounts and two further entries.
    EXPECT_EQ(menu->GetRowCount(), 8);
    s.Send(EVT_SYSBAR_QUICK_SILVER);
    EXPECT_TRUE(menu->IsVisible());
    EXPECT_TRUE(button->IsDown());
    // Its right edge 50 left of the area's, its bottom on the input bar.
    RECT rc{};
    s.area->GetRect(&rc);
    EXPECT_NEAR(menu->GetRight(), rc.right - 50, 1);
    EXPECT_NEAR(menu->GetBottom(), input->GetTop(), 1);
    // This test's folder holds no preset file, so the defaults stand, and index 4 is the fifth of
    // them.
    EXPECT_STREQ(menu->ItemAt(4)->GetCaption().GetString(), "10000 两");
    s.Send(EVT_SYSBAR_QUICK_SILVER);
    EXPECT_FALSE(menu->IsVisible());
    EXPECT_FALSE(button->IsDown());

    // A preset equal to the game's silver: said so, nothing sent, the menu gone.
    s.Send(EVT_SYSBAR_QUICK_SILVER);
    // The parameter is the preset's index, not an amount: index 2 is 500, just what the game
    // holds.
    Event(input, EVT_INPUTBAR_QUICK_AMOUNT, 2);
    EXPECT_EQ(LastBox(), "当前银子等于设定值。");
    EXPECT_FALSE(menu->IsVisible());
    EXPECT_TRUE(sender.saves.empty() && sender.takes.empty());

    // Where silver may not move, the six amounts are drawn disabled and take no click; the other two stay.
    s.app.SetRoomOptions(0);
    // The entries' state is set when the menu is updated, so the changed options need this call.
    input->UpdateQuickSilverMenu();
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(menu->ItemAt(i)->IsInputEnabled(), i >= 6) << i;
}

// Text that is not a positive amount is dropped on reading, and a seventh amount pushes out the
// oldest.
TEST(TransferHistoryTest, KeepsTheLatestSixAmountsOnceEach)
{
    TransferHistory h;
    h.Parse("100|abc|0|200|");
    EXPECT_EQ(h.GetAmounts(), (std::vector<int>{100, 200}));
    TransferHistory g;
    for (int n = 1; n <= 7; ++n)
        g.Add(n);
    EXPECT_EQ(g.Format(), "2|3|4|5|6|7|");
    // A repeated amount is reported as not added and keeps its place: 5 does not move to the end.
    EXPECT_FALSE(g.Add(5));
    EXPECT_EQ(g.Format(), "2|3|4|5|6|7|");
}

// 0 stands for no usable amount, whatever the cause. Digits are read up to the first other
// character, so 12abc gives 12, and 2147483648, one past the largest int, gives 0 instead of
// wrapping to a negative number.
TEST(SafeBoxAmountTest, OnlyPositiveAmountsWithinThirtyTwoBitsAreRead)
{
    const struct {
        const char* text;
        int amount;
    } cases[] = {{"", 0}, {"0", 0}, {"abc", 0}, {"-5", 0}, {"12abc", 12}, {"2147483647", 2147483647},
                 {"2147483648", 0}, {"99999999999", 0}, {nullptr, 0}};
    // The null text is replaced in the message, since it cannot be printed as a string.
    for (const auto& c : cases)
        EXPECT_EQ(CSafeBoxPanel::ReadAmount(c.text), c.amount) << (c.text ? c.text : "null");
}

} // namespace

