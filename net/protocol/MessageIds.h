#pragma once
// Every id that travels between the client and the game server: the requests the client sends, the reply codes a
// request gets back, the notifications the server sends on its own, the result codes, and the sub-codes of the
// card layer's data. Each is defined here and nowhere else. Names carry REQ_ (a request), RPL_ (a reply code of
// one request), NTF_ (a notification) and MSG_ (a message both ways: a request the server relays under the same id).

#include "platform/base/Types.h"

// ---- Requests of the platform

constexpr DWORD REQ_SAFEBOX_OPEN = 200040;
constexpr DWORD REQ_SAFEBOX_TAKE = 200041;
constexpr DWORD REQ_SAFEBOX_SAVE = 200042;
constexpr DWORD REQ_SAFEBOX_QUERY = 200043;
constexpr DWORD REQ_LOGIN_GAME = 200110;
constexpr DWORD REQ_CHECK_VERSION = 201001;
constexpr DWORD REQ_NET_STATS = 201020;
constexpr DWORD REQ_QUIT_GAME = 201120;
constexpr DWORD REQ_QUIT_CHECK = 201125;
constexpr DWORD REQ_EXIT_QUERY = 201130;
constexpr DWORD REQ_PLATFORM_201140 = 201140;
constexpr DWORD REQ_PLATFORM_201161 = 201161;
constexpr DWORD REQ_CLIENT_STATUS = 201162;
constexpr DWORD REQ_PLATFORM_201165 = 201165;
constexpr DWORD REQ_PLATFORM_201180 = 201180;
constexpr DWORD REQ_CHAT = 201211;
constexpr DWORD REQ_ENTER_GAME = 201220;
constexpr DWORD REQ_PLATFORM_201221 = 201221; // a tournament's begin has been shown
constexpr DWORD REQ_PLATFORM_201230 = 201230; // a tournament player's standing
constexpr DWORD REQ_PLATFORM_201231 = 201231; // sign up for the tournament
constexpr DWORD REQ_PLATFORM_201232 = 201232; // withdraw from it
constexpr DWORD REQ_CHANGE_TABLE = 201300;
constexpr DWORD REQ_PLATFORM_201302 = 201302;

// ---- Requests of the card layer (ids above CARD_REQUEST_ID_FLOOR wait less and are logged when they fail)

constexpr DWORD CARD_REQUEST_ID_FLOOR = 220000;
constexpr DWORD REQ_CARD_221070 = 221070;
constexpr DWORD REQ_CARD_221080 = 221080;
constexpr DWORD REQ_CARD_223000 = 223000;
constexpr DWORD REQ_CARD_GAME_DATA = 229510;
constexpr DWORD REQ_CARD_229560 = 229560; // the answer to a looker's request to see the hand

// ---- This game's requests; each is answered by the notification one above it, but for the lottery's

constexpr DWORD REQ_PLAY_CARDS = 19840340;
constexpr DWORD REQ_GIVE_UP = 19840342;
constexpr DWORD REQ_SWAP_BOTTOM = 19840344;
constexpr DWORD REQ_PASS_CARDS = 19840346;
constexpr DWORD LOTTERY_DRAW = 19840351; // the draw request and its result notification share the id
constexpr DWORD REQ_LOTTERY_PHONE = 19840352;

// ---- Both ways: sent as a request, relayed by the server to the others under the same id

constexpr DWORD NTF_PLAYER_STARTED = 201160; // also sent: I press start
constexpr DWORD MSG_HAIL_PLAYER = 201200;
constexpr DWORD NTF_CHAT = 201210; // also sent
constexpr DWORD MSG_EXIT_REQUEST = 201212;
constexpr DWORD MSG_EXIT_ANSWER = 201213;
constexpr DWORD MSG_LOOK_ON_REQUEST = 229550;

// ---- Reply codes of particular requests

constexpr DWORD RPL_EXIT_QUERY_OK = 210030;
constexpr DWORD RPL_QUIT_WAIT_RANDOM_SEAT = 210085;
constexpr DWORD RPL_QUIT_REFUSED_PLAYING = 210086;
constexpr DWORD RPL_LOGIN_210200 = 210200; // entered a table that is not playing
constexpr DWORD RPL_LOGIN_210210 = 210210; // back at a seat whose game runs
constexpr DWORD RPL_LOGIN_210220 = 210220; // looking on at a game that runs
constexpr DWORD RPL_MATCH_SEAT = 210500;   // signed up: the player's record and the tournament's status
constexpr DWORD RPL_MATCH_NO_SIGN_UP = 210521;
constexpr DWORD RPL_MATCH_TEXT_AND_QUIT = 210530; // the body is a text; the client leaves
constexpr DWORD RPL_MATCH_WASHOUT = 210531;
constexpr DWORD RPL_MATCH_STARTED = 210533;
constexpr DWORD RPL_MATCH_END = 210534;
constexpr DWORD RPL_MATCH_SYSTEM_CANCEL = 210536;
constexpr DWORD RPL_MATCH_SELF_CANCEL = 210537;
constexpr DWORD RPL_MATCH_WAIT_SIGN_UP_CHECK = 210538;
constexpr DWORD RPL_MATCH_SYSTEM_REJECTED = 210539;
constexpr DWORD RPL_MATCH_LATE = 210540;
constexpr DWORD RPL_SEAT_210541 = 210541; // too little silver for the room
constexpr DWORD RPL_SEAT_210542 = 210542; // too much silver for the room
constexpr DWORD RPL_CHANGE_TABLE_TOO_OFTEN = 210550;

// ---- Notifications of the platform

constexpr DWORD NTF_SERVER_MESSAGE_BOX = 210530; // the same number as the entry reply RPL_MATCH_TEXT_AND_QUIT
constexpr DWORD NTF_PLATFORM_211000 = 211000;    // the table is closed
constexpr DWORD NTF_PLAYER_LEFT = 211010;
constexpr DWORD NTF_PLAYER_ENTERED = 211011;
constexpr DWORD NTF_PLATFORM_211020 = 211020; // a looker left
constexpr DWORD NTF_HALL_FORWARD = 211025;
constexpr DWORD NTF_PLATFORM_211028 = 211028; // seated at a new table by random seating
constexpr DWORD NTF_PLAYER_RECORDS = 211030;
constexpr DWORD NTF_GAME_START = 211040;
constexpr DWORD NTF_GAME_RESULT = 211080;
constexpr DWORD NTF_TABLE_END_NO_SILVER = 211110;
constexpr DWORD NTF_TABLE_END_NOT_SEATED = 211120;
constexpr DWORD NTF_TABLE_END_NO_SCORE = 211130;
constexpr DWORD NTF_TABLE_END_SCORE_LIMIT = 211132;
constexpr DWORD NTF_TABLE_END_PLAYER_ROUNDS = 211134;
constexpr DWORD NTF_TABLE_END_TABLE_ROUNDS = 211136;
constexpr DWORD NTF_TABLE_END_TIME_WINDOW = 211137;
constexpr DWORD NTF_TABLE_END_SERVER_TEXT = 211138;
constexpr DWORD NTF_PLATFORM_211150 = 211150; // a tournament round's table: its start record and players
constexpr DWORD NTF_TABLE_STATE = 211160;
constexpr DWORD NTF_PLAYER_EXTRA_FIELDS = 211170; // the tournament's ranking
constexpr DWORD NTF_PLATFORM_211190 = 211190;     // the tournament is over
constexpr DWORD NTF_PLATFORM_211191 = 211191;     // the player's tournament result
constexpr DWORD NTF_MATCH_BEGIN = 211199;
constexpr DWORD NTF_CHAT_RECORD = 211200;
constexpr DWORD NTF_MATCH_CANCELLED = 211201;
constexpr DWORD NTF_PLATFORM_211202 = 211202;
constexpr DWORD NTF_MATCH_SIGNED_UP = 211203;
constexpr DWORD NTF_MATCH_WITHDRAWN = 211204;
constexpr DWORD NTF_MATCH_SIGN_UP_FAILED = 211205;
constexpr DWORD NTF_MATCH_WITHDRAW_FAILED = 211206;
constexpr DWORD NTF_MATCH_OUT_FULL = 211210;
constexpr DWORD NTF_MATCH_PROMOTION = 211220;
constexpr DWORD NTF_MATCH_ROUND_TIMEOUT = 211230;
constexpr DWORD NTF_PLAYER_OFFLINE = 211240;
constexpr DWORD NTF_PLATFORM_211241 = 211241; // a tournament player's standing
constexpr DWORD NTF_MATCH_SIGN_UP_COUNT = 211242;
constexpr DWORD NTF_SYSTEM_BOARD_TEXT = 211243;
constexpr DWORD NTF_BOARDS_RESET = 211300;
constexpr DWORD NTF_SERVER_NOTICE = 211400;
constexpr DWORD NTF_MATCH_RESULT_BOX = 211410;
constexpr DWORD NTF_PLATFORM_211510 = 211510; // what a forced exit cost a chair
constexpr DWORD NTF_PLATFORM_211600 = 211600; // a chair's new silver or score
constexpr DWORD NTF_PLATFORM_211700 = 211700; // the player's table was changed
constexpr DWORD NTF_IDLE_ROUNDS_CHANGE_TABLE = 211800;
constexpr DWORD NTF_AMULET_NOTICE = 211900;
constexpr DWORD NTF_PLATFORM_211910 = 211910; // the chairs' texts
constexpr DWORD NTF_TEXT_EVENT = 211920;

// ---- Notifications of the card layer

constexpr DWORD NTF_CARD_NOTICE_221165 = 221165; // the turn moved on
constexpr DWORD NTF_CARD_NOTICE_221168 = 221168; // the turn begins again
constexpr DWORD NTF_CARD_TO_TABLE = 221170;
constexpr DWORD NTF_TURN_STATE = 223100;
constexpr DWORD NTF_CARD_GAME_DATA = 229500;
constexpr DWORD NTF_LOOK_ON_REPLY = 229570;
constexpr DWORD NTF_CARD_HAND_SHOWN = 229580; // also called the card voice notification

// ---- This game's notifications

constexpr DWORD NTF_CARDS_PLAYED = 19840341;
constexpr DWORD NTF_GAVE_UP = 19840343;
constexpr DWORD NTF_BOTTOM_SWAPPED = 19840345;
constexpr DWORD NTF_CARDS_PASSED = 19840347;
constexpr DWORD NTF_LOTTERY_STATE = 19840350;

// ---- Sub-codes of the card layer's data (229500 and 229510)

constexpr DWORD CARD_SUB_PLAYER_BACK = 19840324;
constexpr DWORD CARD_SUB_PRESENCE = 19840325; // the client tells the table it is there again
constexpr DWORD CARD_SUB_CLOCK_AT_ZERO = 19840327;
constexpr DWORD CARD_SUB_AUTO_PLAY_ON = 19840329;
constexpr DWORD CARD_SUB_AUTO_PLAY_OFF = 19840330;
// The card layer's sub-codes are the two ranges player back .. last of first range and first of second range ..
// chair cards.
constexpr DWORD CARD_SUB_LAST_OF_FIRST_RANGE = 19840332;
constexpr DWORD CARD_SUB_FIRST_OF_SECOND_RANGE = 19840335;
constexpr DWORD CARD_SUB_CHAIR_CARDS = 19840337; // a chair's cards shown

// ---- Result codes

constexpr DWORD RC_SUCCESS = 10;
constexpr DWORD RC_OBJECT_NOT_FOUND = 1000;
constexpr DWORD RC_OBJECT_EXISTS = 1001;
constexpr DWORD RC_REQUEST_FAILED = 1010;
constexpr DWORD RC_INVALID_PARAM = 1011;
constexpr DWORD RC_WRONG_PASSWORD = 1020;
constexpr DWORD RC_TIMEOUT = 1030;       // local
constexpr DWORD RC_NOT_CONNECTED = 1031; // local
constexpr DWORD RC_UNSUPPORTED = 10000;
constexpr DWORD RC_GAME_REQUEST_FAILED = 10100; // local: a card or game request got no reply
constexpr DWORD RC_NO_KEY_CHALLENGE = 60000;    // a take needs no challenge
constexpr DWORD RC_NOT_ENOUGH_SILVER = 60005;
constexpr DWORD RC_FEATURE_UNSUPPORTED = 60017;
constexpr DWORD RC_MAINTENANCE = 60019;
constexpr DWORD RC_PASSWORD_TOO_SIMPLE = 60021;
constexpr DWORD RC_SESSION_LOST = 60023;
constexpr DWORD RC_REAUTH_REQUIRED = 60027;
constexpr DWORD RC_KEY_RESULT_LOCKED = 60029;
constexpr DWORD RC_SERVER_TEXT = 60031; // the reply body is the user text
constexpr DWORD RC_NO_PERMISSION = 60035;
constexpr DWORD RC_PASSWORD_LENGTH = 60038;
constexpr DWORD RC_HALL_LOGIN_FIRST = 60039;
constexpr DWORD RC_ROOM_CLOSED = 60040;
constexpr DWORD RC_SILVER_NOT_ALLOWED = 60042;
constexpr DWORD RC_USERNAME_LENGTH = 60043;
constexpr DWORD RC_ROOM_TEMP_CLOSED = 60050;
constexpr DWORD RC_ID_NUMBER_INVALID = 60060;
constexpr DWORD RC_REAL_NAME_INVALID = 60061;
constexpr DWORD RC_GIFT_MIN_ROUNDS = 60070;
constexpr DWORD RC_GIFT_MIN_MINUTES = 60071;
constexpr DWORD RC_ROOM_NOT_OPEN = 60078;
constexpr DWORD RC_DAILY_TRANSFER_LIMIT = 60086;
constexpr DWORD RC_SERVER_BUSY = 60087;
constexpr DWORD RC_GIFT_MAX_TRANSFER = 60092;
constexpr DWORD RC_ACCOUNT_DISABLED = 60101;
constexpr DWORD RC_AUTH_FAILED = 210008;
constexpr DWORD RC_LOOK_ON_NOT_READY = 210010;
constexpr DWORD RC_NO_LOOK_ON_SEAT = 210020;
constexpr DWORD RC_ENTER_FAILED_210060 = 210060;
constexpr DWORD RC_ENTER_FAILED_210070 = 210070;
constexpr DWORD RC_ENTER_FAILED_210078 = 210078;
constexpr DWORD RC_ENTER_FAILED_210535 = 210535;
constexpr DWORD RC_TRANSFER_WHILE_READY = 229600;
constexpr DWORD RC_TRANSFER_WHILE_PLAYING = 229601;
constexpr DWORD RC_BELOW_ROOM_MIN_SILVER = 229603;
constexpr DWORD RC_ABOVE_ROOM_MAX_SILVER = 229604;
