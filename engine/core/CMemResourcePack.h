#pragma once
// A ".kwr" pack held in memory. The block stays the caller's and must outlive the reader.

#include "engine/core/CResourcePack.h"

class CMemResourcePack : public CResourcePack {
public:
    CMemResourcePack(const void* block, size_t size);
    ~CMemResourcePack() override;

    int ReadEntry(uint32_t index, void* buffer, uint32_t bufferSize) override;
    uint8_t* ReadEntryAlloc(uint32_t index) override;
    bool IsOpen() const override;
    const uint8_t* GetBlock() const { return m_pBlock; }

private:
    const uint8_t* m_pBlock; // null when the block was refused
    size_t m_nSize;
};
