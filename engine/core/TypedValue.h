#pragma once
// A text with a kind and a flag; values split from a comma list have kind 5 and flag 0.

#include <cstdint>
#include <vector>

#include "platform/base/CString.h"

constexpr uint8_t TYPED_VALUE_KIND_LIST_ITEM = 5;

class TypedValue {
public:
    TypedValue() = default;
    explicit TypedValue(const CString& text, uint8_t kind = 0, uint8_t flag = 0)
        : m_strText(text), m_nKind(kind), m_nFlag(flag)
    {
    }

    CString GetString() const { return m_strText; }
    int ToInt() const;
    // 1 for exactly "TRUE", 0 for exactly "FALSE", otherwise ToInt.
    int ToBool() const;
    void SetKind(uint8_t kind, uint8_t flag)
    {
        m_nKind = kind;
        m_nFlag = flag;
    }
    uint8_t GetKind() const { return m_nKind; }
    uint8_t GetFlag() const { return m_nFlag; }

private:
    CString m_strText;
    uint8_t m_nKind = 0;
    uint8_t m_nFlag = 0;
};

// SplitComma, with each piece as a TypedValue of kind 5, flag 0.
int SplitToValues(const char* text, std::vector<TypedValue>& list);
