#pragma once
// The table view with this game's boards beside the game (counter, settings, lottery, phone) hooked in as the
// game's tier hooks them: created with the view, laid out with it, handed the boards' events first. Shared by the
// headless and the display tests.

#include <vector>

#include "game/view/TableBoards.h"
#include "tests/game/view/ViewBench.h"

namespace boardsbench {

class BoardsView : public viewbench::TestView {
public:
    void OnCreate() override
    {
        viewbench::TestView::OnCreate();
        boards.Create(this);
        boards.Layout();
    }
    void OnViewResized() override
    {
        viewbench::TestView::OnViewResized();
        boards.Layout();
    }
    void ApplySoundSetting() override { boards.StartBackgroundMusic(); }
    uint32_t OnEvent(const EventRecord* record) override
    {
        if (record) received.push_back(record->code);
        if (boards.OnEvent(record)) return 1;
        return viewbench::TestView::OnEvent(record);
    }
    size_t Received(uint32_t nCode) const
    {
        size_t n = 0;
        for (uint32_t c : received)
            n += c == nCode;
        return n;
    }
    CTableBoards boards;
    std::vector<uint32_t> received;
};

inline CCardTableView* MakeBoardsView() { return new BoardsView(); }

// Four players and, unless told otherwise, the card counter's room option.
inline void PrepareTable(viewbench::TestApp& app, bool bCounter = true, bool bVoices = false)
{
    viewbench::SeatFour(app);
    app.Session().Data().room.room.dwOptions2 = bCounter ? ROOM_OPTION2_CARD_COUNTER : 0;
    app.SetTypeFlags(bVoices ? ROOM_TYPE_VOICES : 0);
}

} // namespace boardsbench
