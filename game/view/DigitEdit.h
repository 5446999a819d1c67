#pragma once
// The phone board's edit box: a rich edit box of at most 11 characters that takes only digits typed on the main
// keyboard's or the keypad's digit keys, and shows a warning tooltip beside itself for 5 s (or until its text
// changes) when anything else is typed or the board refuses the number. UI thread.

#include <cstdint>

#include "engine/widgets/CRichEditBox.h"

class CTooltip;

constexpr uint32_t EVT_DIGIT_TIP_HIDE = 80000198;
constexpr uint32_t DIGIT_TIP_MS = 5000;
constexpr int DIGIT_EDIT_MAX_LENGTH = 11;

class CDigitEdit : public CRichEditBox {
public:
    CDigitEdit() = default;
    ~CDigitEdit() override = default;

    void Changed() override;
    uint32_t OnEvent(const EventRecord* record) override;
    using CRichEditBox::Create;
    void Create(int width, int height, uint32_t flags) override;
    void OnChar(const InputState* state) override;

    virtual void CreateWarningTip();
    virtual void ShowWarning(const char* pszText, int nMaxWidth);
    virtual void HideWarning();

    // Whether a typed character is a digit from a digit key.
    static bool IsDigitKey(uint32_t nVirtualKey, const uint8_t* pCharacter);
    CTooltip* GetWarningTip() const { return m_pWarning; }

private:
    CTooltip* m_pWarning = nullptr;
    uint64_t m_nPendingHide = 0;
};
