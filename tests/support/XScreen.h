#pragma once
// An X server's screen for the tests of real programs: a private Xvfb of its own or one the test script started,
// read back whole, saved as PNG, and driven with pointer and key events sent through the server. Kept apart from the
// tests, whose headers do not mix with X11's macros.

#include <cstdint>
#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

struct ScreenShot {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> rgb; // 0x00RRGGBB, rows top-down
    uint32_t At(int x, int y) const { return rgb[static_cast<size_t>(y) * width + x]; }
};

class XScreen {
public:
    // Starts Xvfb on a display it picks itself (-displayfd); null, with why, when it cannot.
    static std::unique_ptr<XScreen> StartPrivate(int nWidth, int nHeight, std::string& strWhy);
    // A display somebody else runs (":93").
    static std::unique_ptr<XScreen> Existing(const std::string& strName);
    ~XScreen();
    XScreen(const XScreen&) = delete;
    XScreen& operator=(const XScreen&) = delete;

    const std::string& Name() const { return m_strName; }
    bool Capture(ScreenShot* pOut) const;
    // Moves the pointer to (x, y) and clicks the left button on the window there; false without one.
    bool Click(int x, int y) const { return ClickButton(x, y, 1); }
    // The same with another button of the pointer (3: the right one).
    bool ClickButton(int x, int y, unsigned int nButton) const;
    // Types printable ASCII, then presses the named keys ("Return"), into the window that has the focus.
    bool Type(const std::string& strText) const;
    bool PressKey(const char* pszKeySym) const;

private:
    explicit XScreen(std::string strName, pid_t pid) : m_strName(std::move(strName)), m_pid(pid) {}
    bool SendKey(unsigned long keysym, bool bShift) const;

    std::string m_strName;
    pid_t m_pid = 0; // the private server, or 0
};

bool SavePng(const ScreenShot& shot, const std::string& strPath);
