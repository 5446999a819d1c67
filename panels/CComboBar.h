#pragma once
// An amount field with a drop button that opens the last six values entered, oldest first; choosing one puts it
// into the field. The take and deposit dialogs of the safe box use it.

#include <deque>
#include <string>

#include "panels/CEditBar.h"

class CButtonObject;
class CDropList;

constexpr uint32_t EVT_COMBO_DROP = 80000031;
constexpr uint32_t EVT_COMBO_PICK = 80000032;
constexpr size_t COMBO_ENTRIES = 6;

class CComboBar : public CEditBar {
public:
    CComboBar() = default;
    ~CComboBar() override = default;

    void OnCreate() override;
    uint32_t OnEvent(const EventRecord* record) override;

    void Layout() override;
    virtual void AddEntry(const char* pszText);
    virtual void ToggleDropList();

    CDropList* GetDropList() const { return m_pDropList; }
    CButtonObject* GetDropButton() const { return m_pDropButton; }
    const std::deque<std::string>& GetEntries() const { return m_entries; }

private:
    CButtonObject* m_pDropButton = nullptr;
    CDropList* m_pDropList = nullptr;
    // The rows point into these texts; a deque keeps each where it is while it lives.
    std::deque<std::string> m_entries;
};
