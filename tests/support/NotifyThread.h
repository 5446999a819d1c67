#pragma once
// A thread with a message queue that takes a message client's UM_NET_PACKET posts, as the communication thread
// does, and keeps what arrived: the packet head, the message id and a copy of the body.

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "net/NetMessage.h"
#include "net/ZebSocketClient.h"
#include "platform/base/Thread.h"
#include "platform/window/Message.h"

struct NetNotice {
    NetPacketHead head;
    DWORD dwId;
    std::vector<BYTE> body;
};

class NotifyThread {
public:
    NotifyThread()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_thread = std::thread([this] {
            MSG msg;
            PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE);
            {
                std::lock_guard<std::mutex> guard(m_mutex);
                m_dwId = GetCurrentThreadId();
            }
            m_changed.notify_all();
            while (GetMessage(&msg, nullptr, 0, 0) > 0) {
                if (msg.message != UM_NET_PACKET) continue;
                auto* pHead = reinterpret_cast<NetPacketHead*>(msg.wParam);
                auto* pMsg = reinterpret_cast<NetMessage*>(msg.lParam);
                {
                    std::lock_guard<std::mutex> guard(m_mutex);
                    m_got.push_back(
                        {*pHead, pMsg->GetId(), std::vector<BYTE>(pMsg->pBody, pMsg->pBody + pMsg->dwBodyLength)});
                }
                FreeNetPacket(pHead, pMsg);
                m_changed.notify_all();
            }
        });
        m_changed.wait(lock, [this] { return m_dwId != 0; });
    }
    ~NotifyThread()
    {
        PostThreadMessage(m_dwId, WM_QUIT, 0, 0);
        m_thread.join();
    }
    NotifyThread(const NotifyThread&) = delete;
    NotifyThread& operator=(const NotifyThread&) = delete;

    DWORD GetId() const { return m_dwId; }
    // Waits until n notices have arrived.
    bool WaitFor(size_t n, int ms = 5000)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::milliseconds(ms), [&] { return m_got.size() >= n; });
    }
    // Waits until some notice from index nFrom on satisfies the test; returns its index or -1.
    template <class F> int WaitForMatch(size_t nFrom, F test, int ms = 15000)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        int nFound = -1;
        m_changed.wait_for(lock, std::chrono::milliseconds(ms), [&] {
            for (size_t i = nFrom; i < m_got.size(); i++) {
                if (test(m_got[i])) {
                    nFound = static_cast<int>(i);
                    return true;
                }
            }
            return false;
        });
        return nFound;
    }
    std::vector<NetNotice> Got()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_got;
    }
    size_t Count()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_got.size();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<NetNotice> m_got;
    DWORD m_dwId = 0;
    std::thread m_thread;
};
