#pragma once
// The ring of commands waiting for one module. It is always emptied completely before new records are
// stored, so it never wraps; it doubles when only one free slot is left.

#include <cstdint>

#include "engine/core/ModuleCommand.h"

class CommandQueue {
public:
    CommandQueue();
    ~CommandQueue();
    CommandQueue(const CommandQueue&) = delete;
    CommandQueue& operator=(const CommandQueue&) = delete;

    void Push(const ModuleCommand& cmd);
    // The record at the head, or null when empty; Pop advances past it.
    const ModuleCommand* Front() const;
    void Pop();
    void Clear();

    uint32_t GetSize() const { return m_nTail - m_nHead; }
    uint32_t GetCapacity() const { return m_nCapacity; }

private:
    ModuleCommand* m_pRecords;
    uint32_t m_nHead;
    uint32_t m_nTail;
    uint32_t m_nCapacity;
    uint32_t m_nCount;
};
