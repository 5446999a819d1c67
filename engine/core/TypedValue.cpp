/*
 * Reads texts as numbers or truth values and splits comma lists into such values.
 */
#include "engine/core/TypedValue.h"

#include <cstdlib>
#include <cstring>

#include "engine/core/EngineStrings.h"

int TypedValue::ToInt() const
{
    // Leading digits count and the rest is ignored: "12abc" gives 12, "abc" gives 0.
    return std::atoi(m_strText.GetString());
}

int TypedValue::ToBool() const
{
    if (std::strcmp(m_strText.GetString(), "TRUE") == 0) return 1;
    if (std::strcmp(m_strText.GetString(), "FALSE") == 0) return 0;
    return ToInt();
}

int SplitToValues(const char* text, std::vector<TypedValue>& list)
{
    std::vector<CString> pieces;
    SplitComma(text, pieces);
    for (const CString& piece : pieces)
        list.emplace_back(piece, TYPED_VALUE_KIND_LIST_ITEM, 0);
    // The pieces are appended, so the count includes what the list held before.
    return static_cast<int>(list.size());
}
