/*
 * Stores commands in a growing array, with Push writing at the tail and Front and Pop reading from
 * the head. Popped slots are not reused until Clear sets both indexes back to 0.
 */
#include "engine/core/CommandQueue.h"

#include <algorithm>

namespace {
constexpr uint32_t INITIAL_CAPACITY = 16;
}

CommandQueue::CommandQueue()
    : m_pRecords(new ModuleCommand[INITIAL_CAPACITY]()), m_nHead(0), m_nTail(0), m_nCapacity(INITIAL_CAPACITY),
      m_nCount(0)
{
}

CommandQueue::~CommandQueue()
{
    delete[] m_pRecords;
}

void CommandQueue::Push(const ModuleCommand& cmd)
{
    if (m_nCount >= m_nCapacity - 1 || m_nTail >= m_nCapacity - 1) {
        uint32_t nNew = m_nCapacity * 2;
        ModuleCommand* pNew = new ModuleCommand[nNew]();
        // Copies from slot 0, popped records included, so head and tail stay valid. Pointers from
        // Front do not survive this. In a new queue the 16th Push finds the tail at 15 and grows
        // to 32.
        std::copy(m_pRecords, m_pRecords + m_nCapacity, pNew);
        delete[] m_pRecords;
        m_pRecords = pNew;
        m_nCapacity = nNew;
    }
    m_pRecords[m_nTail++] = cmd;
    ++m_nCount;
}

const ModuleCommand* CommandQueue::Front() const
{
    return m_nHead < m_nTail ? &m_pRecords[m_nHead] : nullptr;
}

void CommandQueue::Pop()
{
    if (m_nHead < m_nTail) {
        ++m_nHead;
        --m_nCount;
    }
}

void CommandQueue::Clear()
{
    m_nHead = 0;
    m_nTail = 0;
    m_nCount = 0;
}
