#pragma once
// The event codes of the system area and its bars. Codes of 80000000 + n mean something only to their receiver:
// the same number is another command to another bar.

#include <cstdint>

// To the system area ("SubSystem").
constexpr uint32_t EVT_SYSBAR_CLEAR_CHAT = 19840395;
constexpr uint32_t EVT_SYSBAR_FACES = 19840396;
constexpr uint32_t EVT_SYSBAR_SCREENSHOT = 19840397;
constexpr uint32_t EVT_SYSBAR_ADVICE = 19840398;
constexpr uint32_t EVT_SYSBAR_QUICK_SILVER = 19840399;
constexpr uint32_t EVT_SYSBAR_NOTHING = 19840400;
constexpr uint32_t EVT_SYSBAR_PLAYER_QUERY = 19840401;
constexpr uint32_t EVT_SUBSYS_PLAYER_ENTER = 80000014;
constexpr uint32_t EVT_SUBSYS_LOOKER_ENTER = 80000015;
constexpr uint32_t EVT_SUBSYS_PLAYER_LEAVE = 80000016;
constexpr uint32_t EVT_SUBSYS_LOOKER_LEAVE = 80000017;
constexpr uint32_t EVT_SUBSYS_RANDOM_TABLE = 80000018;
constexpr uint32_t EVT_SUBSYS_USERLIST_REFRESH = 80000019;
constexpr uint32_t EVT_SUBSYS_TABLE_CHANGED = 80000020;
constexpr uint32_t EVT_SUBSYS_SAFEBOX_NOTICE = 80000021;
constexpr uint32_t EVT_SUBSYS_MATCH_RANKS = 80000022;
constexpr uint32_t EVT_SUBSYS_MATCH_CLOCK_START = 80000025;
constexpr uint32_t EVT_SUBSYS_MATCH_CLOCK_STOP = 80000026;
constexpr uint32_t EVT_SUBSYS_MATCH_SIGNUP_COUNT = 80000028;
constexpr uint32_t EVT_SUBSYS_CHAT_TEXT = 80000057;
constexpr uint32_t EVT_SUBSYS_OTHER_CHAT = 80000058;
constexpr uint32_t EVT_SUBSYS_CHAT_RECORD = 80000059;
constexpr uint32_t EVT_SUBSYS_ADVERT_URL = 80000060;
constexpr uint32_t EVT_SUBSYS_AMULET = 80000061;
constexpr uint32_t EVT_SUBSYS_NOTICE_FILE = 80000064;
constexpr uint32_t EVT_SUBSYS_FACE_PICK = 80000065;
constexpr uint32_t EVT_SUBSYS_FACE_INSERT = 80000066;
constexpr uint32_t EVT_SUBSYS_SEND_CHAT = 80000067;
constexpr uint32_t EVT_SUBSYS_MY_CHAT = 80000068;
constexpr uint32_t EVT_SUBSYS_QUICK_CHAT = 80000069;
constexpr uint32_t EVT_SUBSYS_QUICK_PHRASE = 80000070;
constexpr uint32_t EVT_SUBSYS_CLEAR_CHAT = 80000075;

// To the player list bar ("UserListBar"), from the application.
constexpr uint32_t EVT_USERLIST_REFRESH = 80000055;
constexpr uint32_t EVT_USERLIST_RESET_LOOKON = 80000056;

// To the chat bar ("ChatBox").
constexpr uint32_t EVT_CHATBAR_FACE_FOCUS_LOST = 80001000;

// To the face panel.
constexpr uint32_t EVT_FACE_PREV_PAGE = 19840384;
constexpr uint32_t EVT_FACE_NEXT_PAGE = 19840385;

// To the input bar ("InputBar").
constexpr uint32_t EVT_INPUTBAR_KEY_RESULT = 80000017;
constexpr uint32_t EVT_INPUTBAR_OPEN_SAFEBOX = 80000071;
constexpr uint32_t EVT_INPUTBAR_OPEN_SET_DEPOSIT = 80000072;
constexpr uint32_t EVT_INPUTBAR_QUICK_AMOUNT = 80000073;
constexpr uint32_t EVT_INPUTBAR_QUICK_SET = 80000074;
constexpr uint32_t EVT_INPUTBAR_MENU_FOCUS_LOST = 80010000;

// To the advert bar ("AdvertBar").
constexpr uint32_t EVT_ADVERT_SHOW_ADVERT = 19840402;
constexpr uint32_t EVT_ADVERT_SHOW_SCORES = 19840403;
constexpr uint32_t EVT_ADVERT_AUTO_RETURN = 19840404;
constexpr uint32_t EVT_ADVERT_TABLE_PRESS = 19840405;
constexpr uint32_t EVT_ADVERT_REDRAW_SCORES = 19840406; // posted to itself: the history's one drawing before the frame
constexpr uint32_t EVT_ADVERT_REFRESH_SCORES = 80000054;

// To the tournament bar ("MatchListBar").
constexpr uint32_t EVT_MATCHBAR_CLOCK_TICK = 80000001;

// The private events of the player rows and the tournament list (param1: the row item where it names one).
constexpr uint32_t LIST_EVT_LBUTTON_DOWN = 1052;
constexpr uint32_t LIST_EVT_RBUTTON_DOWN = 1053;
constexpr uint32_t LIST_EVT_COPY_NAME = 1054;
constexpr uint32_t LIST_EVT_CLOSE_MENU = 1055;
constexpr uint32_t LIST_EVT_SHOW_DETAILS = 1056;
constexpr uint32_t LIST_EVT_CALL_PLAYER = 1057;
constexpr uint32_t LIST_EVT_ENTER = 1058;
constexpr uint32_t LIST_EVT_LEAVE = 1059;
constexpr uint32_t LIST_EVT_MENU_INFO = 1060;
constexpr uint32_t LIST_EVT_MOUSE_MOVE = 1061;
constexpr uint32_t LIST_EVT_TOGGLE_LOOKON = 1062;
constexpr uint32_t LIST_EVT_REDRAW = 1063; // posted to itself: the rows' one drawing before the next frame

// Engine settings the panels read, as the scene root and the table view set them.
constexpr uint32_t SETTING_TAB_HEIGHT = 50007;
constexpr uint32_t SETTING_HEADER_HEIGHT = 50008;
constexpr uint32_t SETTING_ROW_HEIGHT = 50009;
constexpr uint32_t SETTING_SCROLL_STEP = 50010;
constexpr uint32_t SETTING_HSCROLL_HEIGHT = 50011;
constexpr uint32_t SETTING_MY_NAME_COLOUR = 50013;
constexpr uint32_t SETTING_OTHER_NAME_COLOUR = 50014;
constexpr uint32_t SETTING_OTHER_TEXT_COLOUR = 50015;
// The engine string settings naming the scroll bars' pictures: vertical 22 to 26, horizontal 27 to 31.
constexpr uint32_t SETTING_VSCROLL_IMAGES = 22;
constexpr uint32_t SETTING_HSCROLL_IMAGES = 27;

// Link flags of the bars' children, by what the child follows. None takes its parent's size: every bar places
// and sizes its parts itself.
constexpr uint32_t LINK_BAR_PART = 0x180022;    // shown, hidden and redrawn with the bar
constexpr uint32_t LINK_EDIT_PART = 0x198022;   // and moved and raised with it
constexpr uint32_t LINK_LIST_PART = 0x180021;   // and destroyed with it
constexpr uint32_t LINK_FOLLOWER = 0x1BC02B;    // moved, raised, shown, hidden, redrawn and destroyed with it
