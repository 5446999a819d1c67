#include "engine/image/DeferredPixels.h"

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <utility>

#include "engine/core/RunLog.h"

namespace {

// A start queues a handful of large pictures: three workers beside the main thread decode them while it builds
// the scene, and a fourth would mostly wait for a core on a loaded machine.
constexpr int MAX_WORKERS = 3;

enum class DecodeState { Queued, Running, Done, Failed };

struct Decode {
    const uint8_t* pixels;
    std::string name;
    std::function<bool()> run;
    DecodeState state = DecodeState::Queued;
    bool reported = false;
};

class DecodeQueue {
public:
    void Add(const uint8_t* pixels, std::string name, std::function<bool()> run)
    {
        auto decode = std::make_shared<Decode>();
        decode->pixels = pixels;
        decode->name = std::move(name);
        decode->run = std::move(run);
        std::lock_guard<std::mutex> lock(m_mutex);
        m_decodes[pixels] = decode;
        m_count.store(m_decodes.size(), std::memory_order_release);
        m_queue.push_back(decode);
        if (m_nWorkers >= MAX_WORKERS) return;
        try {
            std::thread(&DecodeQueue::Work, this).detach();
            ++m_nWorkers;
        } catch (const std::system_error&) {
            // Without a worker the decode runs where its pixels are first asked for.
        }
    }

    bool Ready(const uint8_t* pixels, bool forget)
    {
        // A finished decode's pixels were written before its entry left the map under the lock, and the count
        // was stored after it: a zero count read here sees them.
        if (!pixels || m_count.load(std::memory_order_acquire) == 0) return true;
        std::unique_lock<std::mutex> lock(m_mutex);
        auto it = m_decodes.find(pixels);
        if (it == m_decodes.end()) return true;
        std::shared_ptr<Decode> decode = it->second;
        if (decode->state == DecodeState::Queued) {
            for (auto q = m_queue.begin(); q != m_queue.end(); ++q)
                if (*q == decode) {
                    m_queue.erase(q);
                    break;
                }
            // Freed before anyone read it: nothing needs the pixels.
            if (forget) {
                Erase(pixels);
                return true;
            }
            // Asked for before a worker took it: decoding it here is sooner than waiting behind the others.
            Run(decode, lock);
        }
        m_done.wait(lock, [&] { return decode->state != DecodeState::Running; });
        const bool ok = decode->state == DecodeState::Done;
        if (!ok && !decode->reported) {
            decode->reported = true;
            RunLog("res \"%s\" is damaged: its pixels could not be decoded", decode->name.c_str());
        }
        if (forget && !ok) Erase(pixels);
        return ok;
    }

    size_t Count()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_decodes.size();
    }

private:
    // Runs the decode with the lock released; on return the lock is held again and the entry is gone (whole
    // pixels) or marked failed.
    void Run(const std::shared_ptr<Decode>& decode, std::unique_lock<std::mutex>& lock)
    {
        decode->state = DecodeState::Running;
        lock.unlock();
        const bool ok = decode->run();
        decode->run = nullptr;  // what it held (the file's bytes) goes now, not with the entry
        lock.lock();
        decode->state = ok ? DecodeState::Done : DecodeState::Failed;
        if (ok) Erase(decode->pixels);
        m_done.notify_all();
    }

    void Erase(const uint8_t* pixels)
    {
        m_decodes.erase(pixels);
        m_count.store(m_decodes.size(), std::memory_order_release);
    }

    void Work()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        while (!m_queue.empty()) {
            std::shared_ptr<Decode> decode = m_queue.front();
            m_queue.pop_front();
            Run(decode, lock);
        }
        // Nothing is left: the thread ends rather than sleep beside an idle client.
        --m_nWorkers;
    }

    std::mutex m_mutex;
    std::condition_variable m_done;
    std::unordered_map<const uint8_t*, std::shared_ptr<Decode>> m_decodes;  // queued, running or failed
    std::deque<std::shared_ptr<Decode>> m_queue;
    std::atomic<size_t> m_count{0};
    int m_nWorkers = 0;
};

// Never destroyed: a worker may still be finishing while the process exits.
DecodeQueue& Queue()
{
    static DecodeQueue* queue = new DecodeQueue;
    return *queue;
}

}  // namespace

void DeferImagePixels(const uint8_t* pixels, std::string name, std::function<bool()> decode)
{
    if (!pixels || !decode) return;
    Queue().Add(pixels, std::move(name), std::move(decode));
}

bool ImagePixelsReady(const uint8_t* pixels) { return Queue().Ready(pixels, false); }

void ForgetImagePixels(const uint8_t* pixels) { Queue().Ready(pixels, true); }

size_t DeferredImageCount() { return Queue().Count(); }
