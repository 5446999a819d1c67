#pragma once
// The board a winner of phone credit types the mobile number into: a background, the digit edit box and a submit
// button. Enter or the button submits: exactly 11 digits beginning with a mobile prefix go to the server as the
// phone number request, the board closes and a box tells whether the server took it; anything else keeps the
// board open with a warning and sends nothing. The number is never logged nor kept beyond the edit box. UI thread.

#include <cstdint>

#include "engine/host/PanelObject.h"

class CGameApp;
class CButtonObject;
class CDigitEdit;

constexpr uint32_t EVT_PHONE_ENTER = 80000068;
constexpr uint32_t EVT_PHONE_SUBMIT = 80000197;
constexpr double PHONE_BOARD_DEPTH = 80000.0;

class CPhoneNumberBoard : public CPanelObject {
public:
    // The application of the view that makes the board.
    explicit CPhoneNumberBoard(CGameApp* pApp) : m_pApp(pApp) {}
    ~CPhoneNumberBoard() override = default;

    void OnCreate() override;
    void Changed() override;
    uint32_t OnEvent(const EventRecord* record) override;

    virtual void Submit();
    // 1 when the text begins with one of the mobile prefixes.
    static int IsMobilePrefix(const char* pszText);
    // 1 for a number the board sends: exactly 11 ASCII digits with a mobile prefix.
    static int IsAcceptableNumber(const char* pszText);

    CDigitEdit* GetEdit() const { return m_pEdit; }
    CButtonObject* GetSubmitButton() const { return m_pSubmit; }

private:
    CDigitEdit* m_pEdit = nullptr;
    CButtonObject* m_pSubmit = nullptr;
    CGameApp* const m_pApp;
};
