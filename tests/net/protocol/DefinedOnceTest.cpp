// Every wire id and every wire record is defined in net/protocol and nowhere else: the tree outside it (and outside
// the tests, which may spell bodies out) names ids by their names, never by their numbers, and declares none of the
// protocol's records again.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path kRoot = VESK_SOURCE_DIR;
const fs::path kProtocol = kRoot / "net" / "protocol";
// Not the program's source: the tests, the build trees and the repository's own folders.
const std::set<std::string> kOutside = {"tests", "build", ".git", ".ci", "scripts"};
// The engine's input codes are a numbering of their own that shares numbers with the card layer's sub-codes and
// this game's requests.
const std::set<std::string> kOtherNumberings = {"engine/core/EngineEvents.h"};

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The source with its comments and its string and character literals blanked, lines kept.
std::string CodeOnly(const std::string& text)
{
    std::string out = text;
    enum { CODE, LINE, BLOCK, STRING, CHAR } state = CODE;
    for (size_t i = 0; i < out.size(); ++i) {
        const char c = out[i], next = i + 1 < out.size() ? out[i + 1] : '\0';
        switch (state) {
        case CODE:
            if (c == 'R' && next == '"' &&
                (i == 0 || !(std::isalnum(static_cast<unsigned char>(out[i - 1])) || out[i - 1] == '_'))) {
                // A raw string: R"delimiter( ... )delimiter".
                const size_t open = out.find('(', i + 2);
                const std::string end = ")" + out.substr(i + 2, open - i - 2) + "\"";
                const size_t close = open == std::string::npos ? std::string::npos : out.find(end, open);
                const size_t stop = close == std::string::npos ? out.size() : close + end.size();
                for (size_t k = i; k < stop; ++k)
                    if (out[k] != '\n') out[k] = ' ';
                i = stop - 1;
                continue;
            }
            if (c == '/' && next == '/')
                state = LINE;
            else if (c == '/' && next == '*')
                state = BLOCK;
            else if (c == '"')
                state = STRING;
            else if (c == '\'' && !(i > 0 && std::isxdigit(static_cast<unsigned char>(out[i - 1]))))
                state = CHAR; // a digit separator is no character literal
            else
                continue;
            break;
        case LINE:
            if (c == '\n') state = CODE;
            break;
        case BLOCK:
            if (c == '*' && next == '/') {
                out[i] = out[i + 1] = ' ';
                ++i;
                state = CODE;
                continue;
            }
            break;
        case STRING:
        case CHAR:
            if (c == '\\') {
                out[i] = ' ';
                if (i + 1 < out.size() && out[i + 1] != '\n') out[++i] = ' ';
                continue;
            }
            if ((state == STRING && c == '"') || (state == CHAR && c == '\'')) {
                state = CODE;
                continue;
            }
            break;
        }
        if (out[i] != '\n') out[i] = ' ';
    }
    return out;
}

std::vector<fs::path> SourcesOutsideTheProtocol()
{
    std::vector<fs::path> files;
    for (auto it = fs::recursive_directory_iterator(kRoot); it != fs::recursive_directory_iterator(); ++it) {
        const fs::path& p = it->path();
        const std::string rel = fs::relative(p, kRoot).generic_string();
        if (it->is_directory()) {
            const std::string top = rel.substr(0, rel.find('/'));
            if (kOutside.count(top) || top.rfind("build", 0) == 0 || p == kProtocol) it.disable_recursion_pending();
            continue;
        }
        const std::string ext = p.extension().string();
        if ((ext == ".h" || ext == ".cpp") && !kOtherNumberings.count(rel)) files.push_back(p);
    }
    return files;
}

// The protocol's ids of six digits and more (requests, replies, notifications, the card layer's sub-codes and the
// result codes in their range), by number.
std::map<long, std::string> ProtocolIds()
{
    std::map<long, std::string> ids;
    const std::string text = ReadFile(kProtocol / "MessageIds.h");
    static const std::regex id(R"(constexpr DWORD (\w+) = (\d+);)");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), id); it != std::sregex_iterator(); ++it) {
        const long n = std::stol((*it)[2].str());
        if (n >= 100000 && !ids.count(n)) ids[n] = (*it)[1].str();
    }
    return ids;
}

// The records the protocol defines.
std::set<std::string> ProtocolRecords()
{
    std::set<std::string> records;
    static const std::regex record(R"(\bstruct (\w+)\s*(:[^{;]*)?\{)");
    for (const auto& entry : fs::directory_iterator(kProtocol)) {
        if (entry.path().extension() != ".h") continue;
        const std::string text = CodeOnly(ReadFile(entry.path()));
        for (auto it = std::sregex_iterator(text.begin(), text.end(), record); it != std::sregex_iterator(); ++it)
            records.insert((*it)[1].str());
    }
    return records;
}

TEST(ProtocolDefinedOnce, TheIdsAndRecordsAreFound)
{
    const std::map<long, std::string> ids = ProtocolIds();
    EXPECT_EQ(ids.at(211011), "NTF_PLAYER_ENTERED");
    EXPECT_EQ(ids.at(19840340), "REQ_PLAY_CARDS");
    EXPECT_GE(ids.size(), 130u);
    const std::set<std::string> records = ProtocolRecords();
    for (const char* name : {"CompactPlayerRecord", "PlayCardsBody", "LotteryDrawBody", "SafeBoxTransferBody",
                             "MatchRankingEntry", "LoginRecord", "VersionReply"})
        EXPECT_TRUE(records.count(name)) << name;
}

// The code of every source file outside the protocol, read once for the tests of this file.
const std::vector<std::pair<std::string, std::string>>& CodeOutside()
{
    static const std::vector<std::pair<std::string, std::string>> code = [] {
        std::vector<std::pair<std::string, std::string>> out;
        for (const fs::path& file : SourcesOutsideTheProtocol())
            out.emplace_back(fs::relative(file, kRoot).generic_string(), CodeOnly(ReadFile(file)));
        return out;
    }();
    return code;
}

// "file:line: what" for each place of the code outside the protocol that find() names on its line.
std::string FindOutside(const std::function<std::string(const std::string& line)>& find)
{
    std::ostringstream report;
    for (const auto& [name, code] : CodeOutside()) {
        std::istringstream lines(code);
        std::string line;
        for (int n = 1; std::getline(lines, line); ++n)
            if (const std::string found = find(line); !found.empty())
                report << name << ":" << n << ": " << found << "\n";
    }
    return report.str();
}

bool IsWordChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

TEST(ProtocolDefinedOnce, NoIdIsSpelledOutOfTheProtocolAsANumber)
{
    const std::map<long, std::string> ids = ProtocolIds();
    EXPECT_EQ(FindOutside([&](const std::string& line) {
                  std::string found;
                  // Whole decimal literals of six to eight digits, not parts of names or of other numbers.
                  for (size_t i = 0; i < line.size();) {
                      if (!std::isdigit(static_cast<unsigned char>(line[i])) ||
                          (i > 0 && (IsWordChar(line[i - 1]) || line[i - 1] == '.'))) {
                          ++i;
                          continue;
                      }
                      size_t j = i;
                      while (j < line.size() && std::isdigit(static_cast<unsigned char>(line[j])))
                          ++j;
                      const bool bWhole = j == line.size() || !(IsWordChar(line[j]) || line[j] == '.');
                      if (bWhole && j - i >= 6 && j - i <= 8) {
                          const auto id = ids.find(std::stol(line.substr(i, j - i)));
                          if (id != ids.end()) found += line.substr(i, j - i) + " is " + id->second + " ";
                      }
                      i = j;
                  }
                  return found;
              }),
              "");
}

TEST(ProtocolDefinedOnce, NoRecordIsDeclaredAgainOutOfTheProtocol)
{
    const std::set<std::string> records = ProtocolRecords();
    const std::regex declared(R"(\bstruct (\w+)\s*(:[^{;]*)?\{)");
    EXPECT_EQ(FindOutside([&](const std::string& line) {
                  std::string found;
                  if (line.find("struct") == std::string::npos) return found;
                  for (auto it = std::sregex_iterator(line.begin(), line.end(), declared); it != std::sregex_iterator();
                       ++it)
                      if (records.count((*it)[1].str())) found += "struct " + (*it)[1].str() + " ";
                  return found;
              }),
              "");
}

// The check itself: a number of an id, a record declared again, and what must pass unseen.
TEST(ProtocolDefinedOnce, TheCheckSeesThroughCommentsAndStrings)
{
    const std::string code =
        CodeOnly("int a = 211011; // 211040\nconst char* s = \"211080\"; /* 211160 */ x = 1'000; r = R\"x(221170)x\";");
    EXPECT_NE(code.find("211011"), std::string::npos);
    EXPECT_EQ(code.find("211040"), std::string::npos);
    EXPECT_EQ(code.find("211080"), std::string::npos);
    EXPECT_EQ(code.find("211160"), std::string::npos);
    EXPECT_NE(code.find("1'000"), std::string::npos);
    EXPECT_EQ(code.find("221170"), std::string::npos);
}

} // namespace
