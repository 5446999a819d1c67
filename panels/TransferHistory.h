#pragma once
// The last amounts of a transfer dialog, oldest first, as the program's ini file keeps them under [DEPOSIT]:
// each amount in decimal followed by "|". Loading keeps every part that reads as a number other than 0; a saved
// transfer adds its amount once, dropping the oldest when six are kept.

#include <string>
#include <vector>

class TransferHistory {
public:
    static constexpr size_t KEPT = 6;

    // Reads the key of [DEPOSIT] in the file (at most 1024 bytes, 100 parts).
    void Load(const char* pszIniPath, const char* pszKey);
    void Parse(const char* pszValue);
    // FALSE when the amount is kept already.
    bool Add(int nAmount);
    std::string Format() const;
    void Save(const char* pszIniPath, const char* pszKey) const;

    const std::vector<int>& GetAmounts() const { return m_amounts; }

private:
    std::vector<int> m_amounts;
};
