/*
 * Keeps a short list of amounts in memory and moves it to and from one "|"-separated ini value.
 * Load reads the value and has Parse append its amounts; Add changes the list in memory only, so
 * Save must follow for the change to last.
 */
#include "panels/TransferHistory.h"

#include <algorithm>
#include <cstring>

#include "panels/CSafeBoxPanel.h"
#include "platform/base/Profile.h"

namespace {

constexpr int VALUE_BYTES = 1024;
constexpr int PARTS_MAX = 100;

} // namespace

void TransferHistory::Load(const char* pszIniPath, const char* pszKey)
{
    char szValue[VALUE_BYTES] = {};
    GetPrivateProfileString("DEPOSIT", pszKey, "", szValue, sizeof szValue, pszIniPath);
    Parse(szValue);
}

void TransferHistory::Parse(const char* pszValue)
{
    if (!pszValue) return;
    const std::string value = pszValue;
    size_t nStart = 0;
    for (int nPart = 0; nPart < PARTS_MAX && nStart < value.size(); ++nPart) {
        size_t nBar = value.find('|', nStart);
        // The last part needs no closing bar: "500|200" gives 500 and 200, and nStart then lies
        // past the end and stops the loop.
        if (nBar == std::string::npos) nBar = value.size();
        const int n = CSafeBoxPanel::ReadAmount(value.substr(nStart, nBar - nStart).c_str());
        if (n != 0) m_amounts.push_back(n);
        nStart = nBar + 1;
    }
}

bool TransferHistory::Add(int nAmount)
{
    // A repeated amount keeps its old place; it does not become the newest.
    if (std::find(m_amounts.begin(), m_amounts.end(), nAmount) != m_amounts.end()) return false;
    if (m_amounts.size() >= KEPT) m_amounts.erase(m_amounts.begin());
    m_amounts.push_back(nAmount);
    return true;
}

std::string TransferHistory::Format() const
{
    std::string s;
    for (int n : m_amounts)
        s += std::to_string(n) + "|";
    return s;
}

void TransferHistory::Save(const char* pszIniPath, const char* pszKey) const
{
    WritePrivateProfileString("DEPOSIT", pszKey, Format().c_str(), pszIniPath);
}
