/*
 * Maps name keys to record copies built in pool pieces; whatever changes the map also keeps
 * m_itLast on a live entry or at end.
 */
#include "engine/image/ImageCache.h"

#include <new>

bool ImageCache::Create()
{
    m_itLast = m_map.end();
    return m_pool.Create(sizeof(ImageRecord), 64);
}

void ImageCache::Destroy()
{
    m_map.clear();
    m_itLast = m_map.end();
    m_pool.Reset();
    m_pool.Destroy();
}

ImageRecord* ImageCache::Find(const NameKey& key)
{
    if (m_itLast != m_map.end() && m_itLast->first == key) return m_itLast->second;
    auto it = m_map.find(key);
    if (it == m_map.end()) return nullptr;
    m_itLast = it;
    return it->second;
}

ImageRecord* ImageCache::Insert(const NameKey& key, const ImageRecord& record)
{
    if (m_map.count(key)) return nullptr;
    void* piece = m_pool.Alloc(sizeof(ImageRecord));
    if (!piece) return nullptr;
    ImageRecord* copy = new (piece) ImageRecord(record);
    m_itLast = m_map.emplace(key, copy).first;
    return copy;
}

void ImageCache::Remove(const NameKey& key)
{
    auto it = m_map.find(key);
    if (it == m_map.end()) return;
    // Erasing invalidates iterators to this entry, so a remembered one goes back to end first.
    if (it == m_itLast) m_itLast = m_map.end();
    // The piece is freed before the erase, which takes it->second away.
    m_pool.Free(it->second);
    m_map.erase(it);
}
